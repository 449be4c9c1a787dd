#pragma once
// The test screensaver: the screensaver application with a quad crossing
// the screen as its scene, drawn in the application's frame, its own settings key, tuning resource and text
// table, one sound ("Rain.ogg"), and the recording power and sound systems
// and a silent usage event in place of the real ones.

#include "Engine/D3DApplication/ScreensaverApp.h"
#include "FakePowerSystem.h"
#include "RecordingSoundSystem.h"

#include <string>

// The test program's text table and the settings key's screensaver title.
constexpr unsigned kTestScreensaverTextTable = 300;
constexpr const char* kTestScreensaverTitle = "Simple 3D Screensaver";
constexpr const char* kTestScreensaverKey = "Software\\Brindlecot\\Simple 3D Screensaver";

// What the test screensaver program shows other processes, in the mapping
// named by CountersName.
struct TestScreensaverCounters
{
    volatile LONG nFrames;
    // Its own processor time (user and kernel, 100 ns units), taken at most
    // every 100 ms by the idle passes.
    volatile LONGLONG nProcessorTime;
};

inline std::string CountersName(DWORD dwProcessId)
{
    return "Test screensaver counters " + std::to_string(dwProcessId);
}

class CSilentUsageEvent : public D3DApp::IUsageEvent
{
public:
    bool IsDisabledByUser() override { return true; }
    void SendStartupEvent(CD3DApplication&) override {}
    void SendKeepAlive(bool) override {}
};

// The recording power system that also logs the system's "screensaver
// running" state it is told, so that a test sees it after the process ended.
class CLoggedPowerSystem : public FakePowerSystem
{
public:
    void SetScreensaverRunning(bool bRunning) override;
};

class CTestScreensaverApp : public CScreensaverApp
{
public:
    explicit CTestScreensaverApp(std::string commandLine = std::string());
    // The sounds go before the sound system they were made by.
    ~CTestScreensaverApp() override { ReleaseSounds(); }

    // Leaves the quit event unanswered ("/IGNOREQUIT").
    bool m_bIgnoreQuit = false;
    // At the third frame: an access violation ("/CRASHATFRAME") or a
    // failed internal step ("/FAILATFRAME").
    bool m_bCrashAtFrame = false;
    bool m_bFailAtFrame = false;
    // A quit key posted to its window while the scene loads and again
    // after its second frame ("/QUITKEYS").
    bool m_bQuitKeys = false;
    unsigned m_nFramesDrawn = 0;
    // Where the counts are shown to other processes; may be null.
    TestScreensaverCounters* m_pCounters = nullptr;
    DWORD m_dwCountersTime = 0;

    CLoggedPowerSystem m_Power;
    CSilentUsageEvent m_Usage;
    RecordingSoundSystem m_Sound;

protected:
    HRESULT AdvanceScene() override { return S_OK; }
    HRESULT RenderScene() override;
    HRESULT LoadScene() override;
    HRESULT ReleaseSceneResources() override;
    HRESULT DrawScene() override;
    void OnIdle() override;
    void InitSound() override;
};
