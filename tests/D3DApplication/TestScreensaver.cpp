// The test screensaver as a program, started the way the renderer starts.
// "/IGNOREQUIT" leaves its quit event unanswered; "/OPENSETTINGS" starts the
// settings program after the run; "/HOLDWALLPAPER" only takes the
// wallpaper's instance mutex and sleeps, a wallpaper of the same program;
// "/ERRORBOXTOLOG" logs error boxes instead of showing them.

#include "D3DApplication/D3DAppServices.h"
#include "D3DApplication/InstanceLock.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/Localization.h"
#include "TestScreensaverApp.h"

#include <cstring>

namespace
{
// No one clicks an error box under the tests' display.
class LoggedErrorBoxes : public D3DApp::IProcessControl
{
public:
    void ShowError(const char* pszText, const char* pszCaption) override
    {
        g_Log.Printf("Error box \"%s\": %s\n", pszCaption, pszText);
    }
    void EndProcess(UINT nExitCode) override { ExitProcess(nExitCode); }
};
} // namespace

CLocalization& GetLocalization()
{
    static CLocalization s_Localization("", kTestScreensaverTextTable);
    return s_Localization;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR pszCommandLine, int)
{
    if (std::strstr(pszCommandLine, "/HOLDWALLPAPER"))
    {
        D3DApp::CInstanceLock lock;
        if (!lock.Acquire(D3DApp::GetInstanceNames(true)))
            return 2;
        Sleep(60000);
        return 0;
    }
    CTestScreensaverApp app(pszCommandLine);
    LoggedErrorBoxes loggedBoxes;
    if (std::strstr(pszCommandLine, "/ERRORBOXTOLOG"))
        app.SetProcessControl(&loggedBoxes);
    int nExitCode = 0;
    if (SUCCEEDED(app.Create(hInstance)))
        nExitCode = app.Run();
    app.ReleaseAtExit();
    return nExitCode;
}
