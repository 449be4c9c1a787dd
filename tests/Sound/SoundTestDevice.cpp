#include "SoundTestDevice.h"

#include <windows.h>

#include "Engine/Sound/DirectSound.h"
#include "Engine/Utils/Log.h"

namespace
{
std::string s_StartLog;

class SoundEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "SoundTestWindow";
        RegisterClassA(&windowClass);
        m_hWnd = CreateWindowA("SoundTestWindow", "Sound tests", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                               windowClass.hInstance, nullptr);
        const size_t nStart = g_Log.GetText().size();
        const HRESULT hr = InitDirectSound(m_hWnd);
        s_StartLog = g_Log.GetText().substr(nStart);
        // A fatal failure here fails the run before its first test: without
        // the harness's sink no sound test may pass by the no-sound path.
        ASSERT_EQ(hr, S_OK) << "no DirectSound device:\n" << s_StartLog;
    }
    void TearDown() override
    {
        ReleaseDirectSound();
        DestroyWindow(m_hWnd);
    }

private:
    HWND m_hWnd = nullptr;
};

testing::Environment* const s_pEnvironment = testing::AddGlobalTestEnvironment(new SoundEnvironment);
} // namespace

namespace SoundTestDevice
{
const std::string& StartLog()
{
    return s_StartLog;
}
} // namespace SoundTestDevice
