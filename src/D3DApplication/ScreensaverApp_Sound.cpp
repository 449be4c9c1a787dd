// The screensaver application's side of sound: DirectSound and the music
// player started once, the sound objects the scene asks for, their volume,
// the listener that follows the camera, and their release.

#include "Engine/D3DApplication/ScreensaverApp.h"

#include "Engine/Scene/Camera.h"
#include "Engine/Utils/CheckHResult.h"
#include "Engine/Utils/Log.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int kWaveSuffixLength = 4;
// Two dummies of the scene one metre apart.
constexpr const char* kDistanceDummy1 = "Dummy_meter01";
constexpr const char* kDistanceDummy2 = "Dummy_meter02";
} // namespace

// Needs at least one character before the suffix, so ".wav" alone is refused. Only all-lower and
// all-upper spellings count; LoadSound treats any other name, and a null one, as Ogg.
bool D3DApp::IsWaveSoundName(const char* pszName)
{
    if (!pszName)
        return false;
    const size_t nLength = std::strlen(pszName);
    if (nLength <= kWaveSuffixLength)
        return false;
    const char* pszSuffix = pszName + nLength - kWaveSuffixLength;
    return std::strcmp(pszSuffix, ".wav") == 0 || std::strcmp(pszSuffix, ".WAV") == 0;
}

// The two points are taken as one metre apart, so the result is metres per scene unit: a distance
// of 2 units gives 0.5.
std::optional<float> D3DApp::ChooseDistanceFactor(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const D3DXVECTOR3 between = b - a;
    const float fDistance = D3DXVec3Length(&between);
    // The negated comparison also catches NaN, which a plain "<= 0" would let through.
    if (!(fDistance > 0.0f) || !std::isfinite(fDistance))
        return std::nullopt;
    return 1.0f / fDistance;
}

// The third column of the view matrix is the camera's z axis in world space, as Direct3D
// multiplies row vectors. With bAxisSwap, y and z of the up vector change places: (0, 0, 1)
// becomes (0, 1, 0).
void D3DApp::ChooseListenerAxes(const D3DXMATRIX& view, const D3DXVECTOR3& up, bool bAxisSwap, D3DVECTOR& front,
                                D3DVECTOR& top)
{
    front = {view._13, view._23, view._33};
    top = bAxisSwap ? D3DVECTOR{up.x, up.z, up.y} : D3DVECTOR{up.x, up.y, up.z};
}

void D3DApp::ListenerFromCamera(Camera& camera, D3DVECTOR& position, D3DVECTOR& front, D3DVECTOR& top)
{
    const D3DXVECTOR3* pPosition = camera.GetWorldPosition();
    position = {pPosition->x, pPosition->y, pPosition->z};
    // The view is updated before its matrix is read, so that front does not come from an earlier
    // frame.
    camera.UpdateView();
    ChooseListenerAxes(camera.GetViewMatrix(), camera.GetUp(), camera.GetAxisSwap(), front, top);
}

// Each pending flag is cleared before the attempt, so a start is tried once whatever its outcome.
// A failure turns the matching Disable setting to 1.
void CScreensaverApp::InitSound()
{
    if (m_bSoundStartPending)
    {
        m_bSoundStartPending = false;
        const bool bDisabled = GetIntSetting("DisableSound") != 0;
        if (!bDisabled && m_pSoundSystem && SUCCEEDED(m_pSoundSystem->InitDirectSound(m_hWnd)))
        {
            m_bSoundAvailable = true;
            ApplyDistanceFactor();
        }
        else if (!bDisabled)
        {
            g_Log.Printf("Warning: DirectSound init failed!\n");
            m_Settings.GetOrCreate("DisableSound") = NodeValue(1);
        }
    }

    if (m_bMusicStartPending)
    {
        m_bMusicStartPending = false;
        // The player is made even when music is disabled; m_bMusicAvailable is what tells whether
        // it may be heard.
        if (m_pSoundSystem)
            m_pMusicPlayer = m_pSoundSystem->CreateMusicPlayer();
        if (GetIntSetting("DisableMusic") != 0)
            return;
        // If sound effects already started DirectSound, it is shared. Otherwise, for example with
        // DisableSound set, music starts it by itself.
        if (m_bSoundAvailable || (m_pSoundSystem && SUCCEEDED(m_pSoundSystem->InitDirectSound(m_hWnd))))
            m_bMusicAvailable = true;
        else
        {
            g_Log.Printf("Warning: DirectSound init failed!\n");
            m_Settings.GetOrCreate("DisableMusic") = NodeValue(1);
        }
    }
}

void CScreensaverApp::ApplyDistanceFactor()
{
    if (!m_pMainScene)
        return;
    Object* pFirst = m_pMainScene->FindObject(kDistanceDummy1, Scene::kAnyType);
    Object* pSecond = m_pMainScene->FindObject(kDistanceDummy2, Scene::kAnyType);
    if (!pFirst || !pSecond)
        return;
    const std::optional<float> factor =
        D3DApp::ChooseDistanceFactor(*pFirst->GetWorldPosition(), *pSecond->GetWorldPosition());
    if (!factor)
    {
        g_Log.Printf("\"%s\" and \"%s\" lie at one place: no distance factor is set\n", kDistanceDummy1,
                     kDistanceDummy2);
        return;
    }
    // A sound step that fails is logged; the run goes on without it.
    if (HR_CHECK_AT(__FILE__, m_pSoundSystem->SetDistanceFactor(*factor)))
        g_Log.Printf(" SetDistanceFactor: %f\n", *factor);
}

// Without a sound system the result is null. With one, the caller gets an object even if the
// device is unavailable or loading failed, so scene code can keep its pointer. The pointer belongs
// to m_Sounds and is valid until ReleaseSounds.
D3DApp::ISound* CScreensaverApp::LoadSound(int nId, const char* pszName, bool b3D, bool bFrequencyControl)
{
    if (!m_pSoundSystem)
        return nullptr;
    std::unique_ptr<D3DApp::ISound> pSound = m_pSoundSystem->CreateSound();
    if (m_bSoundAvailable)
    {
        if (pszName)
            g_Log.Printf("Loading sound %s\n", pszName);
        const bool bOgg = !D3DApp::IsWaveSoundName(pszName);
        if (HR_CHECK_AT(__FILE__, pSound->Create(static_cast<WORD>(nId), pszName, bOgg, b3D, bFrequencyControl)))
            HR_CHECK_AT(__FILE__, pSound->SetVolume(GetIntSetting("SoundsVolumePercentage")));
    }
    // The first sound is played once silently, so that the first audible
    // one starts without the device's delay.
    if (m_Sounds.empty() && pSound->HasBuffer())
    {
        const int nVolume = pSound->GetVolume();
        pSound->SetVolume(0);
        pSound->Play(false);
        pSound->Stop();
        pSound->SetVolume(nVolume);
    }
    m_Sounds.push_back(std::move(pSound));
    return m_Sounds.back().get();
}

// Scales the user's volume instead of replacing it: 50 percent of a setting of 75 is 37.5, cut to
// 37. With b3DOnly, sounds without a 3D buffer keep their volume.
void CScreensaverApp::SetSoundsVolume(int nPercent, bool b3DOnly)
{
    const int nVolume = static_cast<int>(nPercent / 100.0 * GetIntSetting("SoundsVolumePercentage"));
    for (const std::unique_ptr<D3DApp::ISound>& pSound : m_Sounds)
    {
        if (!b3DOnly || pSound->Has3DBuffer())
            pSound->SetVolume(nVolume);
    }
}

// Pointers handed out by LoadSound are dead after this call. It may run again: the list is then
// empty and the player null.
void CScreensaverApp::ReleaseSounds()
{
    for (std::unique_ptr<D3DApp::ISound>& pSound : m_Sounds)
    {
        if (!pSound)
            continue;
        pSound->Stop();
        pSound.reset();
    }
    m_Sounds.clear();
    if (!m_pMusicPlayer)
        return;
    m_pMusicPlayer->StopAndRemoveTracks();
    m_pMusicPlayer->Release();
    m_pMusicPlayer.reset();
}

// The sound system is updated even without a camera; the listener then stays where it was.
// Velocity is passed as zero, so the listener's own movement is not reported.
void CScreensaverApp::UpdateSounds()
{
    if (!m_pSoundSystem)
        return;
    m_pSoundSystem->UpdateSounds();
    Camera* pCamera = m_pMainScene ? m_pMainScene->GetCurrentCamera() : nullptr;
    if (!pCamera)
        return;
    D3DVECTOR position, front, top;
    D3DApp::ListenerFromCamera(*pCamera, position, front, top);
    m_pSoundSystem->SetListener(position, D3DVECTOR{0.0f, 0.0f, 0.0f}, front, top, 0.0f);
}
