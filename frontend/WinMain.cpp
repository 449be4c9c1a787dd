// The entry of the front end, the file Windows starts as the screensaver.

#include <windows.h>

#include <string>

#include "CommandLine.h"
#include "Engine/Reporting/GoogleAnalytics4.h"
#include "Engine/Utils/Localization.h"
#include "Engine/Utils/OSUtils.h"
#include "FrontEnd.h"
#include "FrontEndResources.h"
#include "Launcher.h"

CLocalization& GetLocalization()
{
    // A "Languages.xml" beside the program comes before its own copy.
    static const std::string s_Folder = GetProgramFolder();
    static CLocalization s_Localization(s_Folder.empty() ? "" : s_Folder + "Languages.xml", IDR_LANGUAGES);
    return s_Localization;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    // The command line as the process got it: the entry's argument lacks
    // the program's path that the parser skips.
    const int nExitCode = RunFrontEnd(hInstance, ParseCommandLine(GetCommandLineA()));
    // Its "end" goes out now, while the system still runs, not during the
    // runtime's exit.
    UsageReporter::Release();
    return nExitCode;
}
