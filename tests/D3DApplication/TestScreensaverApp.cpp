#include "TestScreensaverApp.h"

#include "Engine/Utils/Localization.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/Timer.h"
#include "MovingQuadApp.h"

#include <cmath>

namespace
{
constexpr unsigned kQuitKeyFrame = 2;

void PostQuitKey(HWND hWnd)
{
    PostMessageA(hWnd, WM_KEYDOWN, 'Q', 0);
}

// Read through a volatile pointer so that the write stays a real one.
int* volatile s_pNowhere = nullptr;
} // namespace

// Every program of the test screensaver translates through its own table.
CLocalization& GetLocalization()
{
    static CLocalization s_Localization("", kTestScreensaverTextTable);
    return s_Localization;
}

void CLoggedPowerSystem::SetScreensaverRunning(bool bRunning)
{
    FakePowerSystem::SetScreensaverRunning(bRunning);
    g_Log.Printf("Test screensaver: screensaver running %d\n", bRunning ? 1 : 0);
}

CTestScreensaverApp::CTestScreensaverApp(std::string commandLine) : CScreensaverApp(commandLine)
{
    m_bIgnoreQuit = commandLine.find("/IGNOREQUIT") != std::string::npos;
    m_bOpenSettingsAfterExit = commandLine.find("/OPENSETTINGS") != std::string::npos;
    m_bCrashAtFrame = commandLine.find("/CRASHATFRAME") != std::string::npos;
    m_bFailAtFrame = commandLine.find("/FAILATFRAME") != std::string::npos;
    m_bQuitKeys = commandLine.find("/QUITKEYS") != std::string::npos;
    m_ClearColour = CMovingQuadApp::kBackground;
    SetPowerSystem(&m_Power);
    SetUsageEvent(&m_Usage);
    SetSoundSystem(&m_Sound);
}

void CTestScreensaverApp::InitSound()
{
    CScreensaverApp::InitSound();
    LoadSound(0, "Rain.ogg", true, false);
}

void CTestScreensaverApp::OnIdle()
{
    FILETIME created, exited, kernel, user;
    if (m_pCounters && GetTickCount() - m_dwCountersTime >= 100 &&
        GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
    {
        m_dwCountersTime = GetTickCount();
        const auto units = [](const FILETIME& time)
        { return static_cast<LONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime; };
        m_pCounters->nProcessorTime = units(kernel) + units(user);
    }
    if (!m_bIgnoreQuit)
        CScreensaverApp::OnIdle();
}

HRESULT CTestScreensaverApp::LoadScene()
{
    if (m_bQuitKeys)
        PostQuitKey(m_hWnd);
    return S_OK;
}

HRESULT CTestScreensaverApp::ReleaseSceneResources()
{
    g_Log.Printf("Test screensaver: %u frames drawn\n", m_nFramesDrawn);
    return S_OK;
}

HRESULT CTestScreensaverApp::RenderScene()
{
    if (!m_pd3dDevice)
        return E_FAIL;
    ++m_nFramesDrawn;
    if (m_pCounters)
        m_pCounters->nFrames = static_cast<LONG>(m_nFramesDrawn);
    if (m_nFramesDrawn == 3)
    {
        if (m_bCrashAtFrame)
            *s_pNowhere = 1;
        if (m_bFailAtFrame)
            ReportInternalError(__FILE__, __LINE__);
    }
    const HRESULT hr = CScreensaverApp::RenderScene();
    if (m_bQuitKeys && m_nFramesDrawn == kQuitKeyFrame)
        PostQuitKey(m_hWnd);
    return hr;
}

HRESULT CTestScreensaverApp::DrawScene()
{
    struct ScreenVertex
    {
        float x, y, z, rhw;
    };
    const float fSize = CMovingQuadApp::kQuadSize;
    const float fTravel = static_cast<float>(m_d3dsdBackBuffer.Width) - fSize;
    const float fLeft =
        fTravel > 0.0f ? std::fmod(static_cast<float>(GetGlobalTimer()->GetTime()) * CMovingQuadApp::kSpeed, fTravel)
                       : 0.0f;
    const float fTop = (static_cast<float>(m_d3dsdBackBuffer.Height) - fSize) * 0.5f;
    const ScreenVertex quad[4] = {{fLeft, fTop, 0.5f, 1.0f},
                                  {fLeft + fSize, fTop, 0.5f, 1.0f},
                                  {fLeft, fTop + fSize, 0.5f, 1.0f},
                                  {fLeft + fSize, fTop + fSize, 0.5f, 1.0f}};
    CMovingQuadApp::ApplyStates();
    m_pd3dDevice->SetTexture(0, nullptr);
    m_pd3dDevice->SetFVF(D3DFVF_XYZRHW);
    return m_pd3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
}
