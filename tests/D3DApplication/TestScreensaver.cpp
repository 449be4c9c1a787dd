// The test screensaver as a program, started the way the renderer starts.
// "/IGNOREQUIT" leaves its quit event unanswered; "/OPENSETTINGS" starts the
// settings program after the run; "/HOLDWALLPAPER" only takes the
// wallpaper's instance mutex and sleeps, a wallpaper of the same program;
// "/ERRORBOXTOLOG" logs error boxes instead of showing them. It shows its
// frame count and processor time in the mapping named by CountersName.
// "/CRASHATFRAME" and "/FAILATFRAME" end it at its third frame; crash
// reports go to 127.0.0.1 at the port in ASHGROVE_TEST_SMTP_PORT.

#include "D3DApplication/CrashReport.h"
#include "D3DApplication/D3DAppServices.h"
#include "Engine/D3DApplication/InstanceLock.h"
#include "Engine/Utils/Log.h"
#include "TestScreensaverApp.h"

#include <cstdlib>
#include <cstring>

namespace
{
// No one clicks an error box under the tests' display.
class LoggedErrorBoxes : public D3DApp::IProcessControl
{
public:
    void ShowError(const char* pszText, const char* pszCaption, UINT) override
    {
        g_Log.Printf("Error box \"%s\": %s\n", pszCaption, pszText);
    }
    void EndProcess(UINT nExitCode) override { ExitProcess(nExitCode); }
};

void UseTestMailServer()
{
    char szPort[16] = {};
    if (!GetEnvironmentVariableA("ASHGROVE_TEST_SMTP_PORT", szPort, sizeof(szPort)))
        return;
    CrashReportConfig config;
    config.host = "127.0.0.1";
    config.port = static_cast<unsigned short>(std::strtoul(szPort, nullptr, 10));
    config.recipient = "support@example.test";
    config.senderDomain = "example.test";
    config.senderName = "Night Owl";
    CrashReport::SetConfig(config);
}
} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR pszCommandLine, int)
{
    UseTestMailServer();
    if (std::strstr(pszCommandLine, "/HOLDWALLPAPER"))
    {
        D3DApp::CInstanceLock lock;
        if (!lock.Acquire(D3DApp::GetInstanceNames(true)))
            return 2;
        Sleep(60000);
        return 0;
    }
    CTestScreensaverApp app(pszCommandLine);
    const HANDLE hCounters =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(TestScreensaverCounters),
                           CountersName(GetCurrentProcessId()).c_str());
    if (hCounters)
        app.m_pCounters = static_cast<TestScreensaverCounters*>(
            MapViewOfFile(hCounters, FILE_MAP_WRITE, 0, 0, sizeof(TestScreensaverCounters)));
    LoggedErrorBoxes loggedBoxes;
    if (std::strstr(pszCommandLine, "/ERRORBOXTOLOG"))
        app.SetProcessControl(&loggedBoxes);
    int nExitCode = 0;
    if (SUCCEEDED(app.Create(hInstance)))
        nExitCode = app.Run();
    app.ReleaseAtExit();
    if (app.m_pCounters)
        UnmapViewOfFile(app.m_pCounters);
    if (hCounters)
        CloseHandle(hCounters);
    return nExitCode;
}
