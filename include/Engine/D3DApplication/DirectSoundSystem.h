#pragma once
// The sound module the renderer hands to its application: the process's
// DirectSound device, its sound objects and music players. One per process;
// main thread only.

#include <functional>
#include <memory>
#include <string>

#include "Engine/D3DApplication/SoundSystem.h"

class CTimer;

namespace D3DApp
{
class CDirectSoundSystem final : public ISoundSystem
{
public:
    // Each music player loads BASS from the path and runs its fades on the
    // clock (which must outlive the players); null takes the performance
    // counter.
    explicit CDirectSoundSystem(std::string bassPath = "bass.dll", CTimer* pClock = nullptr);
    ~CDirectSoundSystem();
    CDirectSoundSystem(const CDirectSoundSystem&) = delete;
    CDirectSoundSystem& operator=(const CDirectSoundSystem&) = delete;

    HRESULT InitDirectSound(HWND hWnd) override;
    HRESULT SetDistanceFactor(float fFactor) override;
    HRESULT SetListener(const D3DVECTOR& vPosition, const D3DVECTOR& vVelocity, const D3DVECTOR& vFront,
                        const D3DVECTOR& vTop, float fDopplerFactor) override;
    std::unique_ptr<ISound> CreateSound() override;
    std::unique_ptr<IMusicPlayer> CreateMusicPlayer() override;
    void UpdateSounds() override;
    void ToggleMuteAllSounds() override;
    void SetLoadingProgressHandler(std::function<void()> handler) override;
    void ReleaseDirectSound() override;

private:
    class CProgressAdapter;

    std::string m_BassPath;
    // Borrowed; the caller owns it.
    CTimer* m_pClock;
    std::unique_ptr<CProgressAdapter> m_pProgress;
};
} // namespace D3DApp
