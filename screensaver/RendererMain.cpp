// The renderer: "Ashgrove Hall 3D Screensaver.exe", started by the front end
// as the screensaver, its preview or the wallpaper ("/w"). One scene
// application runs; its exit code is the program's.

#include <windows.h>

#include "Engine/D3DApplication/DirectSoundSystem.h"
#include "Engine/Utils/Localization.h"
#include "GloomspireApp.h"

namespace
{
// The interface texts of "Languages.xml".
constexpr unsigned kLanguagesResource = 111;
} // namespace

CLocalization& GetLocalization()
{
    static CLocalization s_Localization("", kLanguagesResource);
    return s_Localization;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR pszCommandLine, int)
{
    // Outlives the application, which releases its sounds and the device.
    D3DApp::CDirectSoundSystem soundSystem;
    CGloomspireApp app(pszCommandLine ? pszCommandLine : "");
    app.SetSoundSystem(&soundSystem);
    int nExitCode = 0;
    if (SUCCEEDED(app.Create(hInstance)))
        nExitCode = app.Run();
    app.ReleaseAtExit();
    return nExitCode;
}
