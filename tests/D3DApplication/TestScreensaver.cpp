// The test screensaver as a program, started the way the renderer starts.
// "/IGNOREQUIT" leaves its quit event unanswered; "/OPENSETTINGS" starts the
// settings program after the run.

#include "Engine/Utils/Localization.h"
#include "TestScreensaverApp.h"

CLocalization& GetLocalization()
{
    static CLocalization s_Localization("", kTestScreensaverTextTable);
    return s_Localization;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR pszCommandLine, int)
{
    CTestScreensaverApp app(pszCommandLine);
    int nExitCode = 0;
    if (SUCCEEDED(app.Create(hInstance)))
        nExitCode = app.Run();
    app.ReleaseAtExit();
    return nExitCode;
}
