// The test screensaver as a program, started the way the renderer starts.
// "/IGNOREQUIT" leaves its quit event unanswered; "/OPENSETTINGS" starts the
// settings program after the run; "/HOLDWALLPAPER" only takes the
// wallpaper's instance mutex and sleeps, a wallpaper of the same program.

#include "D3DApplication/InstanceLock.h"
#include "TestScreensaverApp.h"

#include <cstring>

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
    int nExitCode = 0;
    if (SUCCEEDED(app.Create(hInstance)))
        nExitCode = app.Run();
    app.ReleaseAtExit();
    return nExitCode;
}
