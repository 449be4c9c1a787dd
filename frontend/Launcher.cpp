/*
 * Finds the renderer's program file, starts it and blocks until it ends. RunRenderer selects the
 * language first, because both of its error messages are translated, then takes the first existing
 * path from FindRendererFile and picks a working folder separately, so the program may run in a
 * folder other than its own. Failures are logged and shown through the error box passed in, and
 * the result is 0 either way.
 */
#include "Launcher.h"

#include <shlobj.h>

#include <vector>

#include "Engine/Utils/Format.h"
#include "Engine/Utils/Localization.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/OSUtils.h"
#include "Engine/Utils/Registry.h"
#include "Engine/Utils/RegistryKeys.h"
#include "SettingsStore.h"
#include "TranslatedText.h"

namespace
{
constexpr const char* kAppPath = "AppPath";
constexpr const char* kInstallLocation = "InstallLocation";
// The text block of the front end's texts, its dialogs' and the launcher's.
constexpr const char* kTextBlock = "Screensaver Settings Dialog";

class CSystemErrorBox : public Launcher::IErrorBox
{
public:
    void Show(const std::string& text, const std::string& caption) override
    {
        ShowTranslatedError(nullptr, text, caption);
    }
};

bool Exists(const std::string& path)
{
    return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path)
{
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so it must be ruled
    // out before that bit is tested.
    const DWORD nAttributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
    return nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A value of the native view, "" when it is missing, empty or no text.
std::string ReadNative(const char* pszKey, const char* pszValue)
{
    std::string value;
    RegistryReadString(HKEY_LOCAL_MACHINE, pszKey, pszValue, value, true);
    return value;
}

// The same in the 32-bit view, where a 32-bit installer writes.
std::string ReadInstallerView(const char* pszKey, const char* pszValue)
{
    std::string value;
    RegistryReadString32BitView(HKEY_LOCAL_MACHINE, pszKey, pszValue, value);
    return value;
}

std::string ProgramFilesFolder()
{
    char szPath[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, szPath)))
        return std::string();
    return szPath;
}

std::string CurrentFolder()
{
    // With no buffer the call returns the size including the ending zero, with one the length
    // without it: "C:\Temp" gives 8, then 7. If the folder became longer between the calls, the
    // second result is not below nSize and the text ends up empty, as it does on failure.
    const DWORD nSize = GetCurrentDirectoryA(0, nullptr);
    if (nSize == 0)
        return std::string();
    std::string folder(nSize, '\0');
    const DWORD nLength = GetCurrentDirectoryA(nSize, &folder[0]);
    folder.resize(nLength < nSize ? nLength : 0);
    return folder;
}

// A folder value gets its "\" even when it ends with one: the file system
// takes the doubled separator.
void AddCandidate(std::vector<std::string>& candidates, const std::string& folder, const std::string& fileName)
{
    // An empty folder would turn into "\" and the file name, which means the root of the current
    // drive.
    if (!folder.empty())
        candidates.push_back(folder + "\\" + fileName);
}

// The installation's folder when it names one, else the renderer's own:
// a stale "AppPath" must not keep a renderer that was found from starting.
std::string ChooseWorkingFolder(const std::string& rendererPath)
{
    // "InstallLocation" is read only when "AppPath" is empty. The folder test then applies to
    // whichever was found, so an "AppPath" that no longer exists leads straight to the renderer's
    // folder.
    std::string folder = ReadNative(RegistryKeys::kProduct, kAppPath);
    if (folder.empty())
        folder = ReadNative(Launcher::kUninstallEntry, kInstallLocation);
    if (folder.empty() || !IsFolder(folder))
        folder = GetFolderOfPath(rendererPath);
    return folder;
}

// The launcher's texts in the user's language.
void SelectLanguage()
{
    g_Localization.SetLanguage(ReadLanguage());
    g_Localization.SetTextBlock(kTextBlock);
}
} // namespace

namespace Launcher
{
IErrorBox& GetSystemErrorBox()
{
    // Lives until the program ends, so the reference stays valid as RunRenderer's default
    // argument.
    static CSystemErrorBox s_ErrorBox;
    return s_ErrorBox;
}
} // namespace Launcher

std::string FindRendererFile(const std::string& fileName)
{
    // The order of adding is the order of preference, as the loop below returns the first hit.
    // Places that cannot be determined are left out.
    std::vector<std::string> candidates;
    const std::string ownFolder = GetProgramFolder();
    // Joined without a separator: this relies on GetProgramFolder ending its result with a
    // backslash.
    if (!ownFolder.empty())
        candidates.push_back(ownFolder + fileName);
    AddCandidate(candidates, ReadNative(RegistryKeys::kProduct, kAppPath), fileName);
    AddCandidate(candidates, ReadInstallerView(Launcher::kUninstallEntry, kInstallLocation), fileName);
    AddCandidate(candidates, ReadInstallerView(Launcher::kPackageUninstallEntry, kInstallLocation), fileName);
    const std::string programFiles = ProgramFilesFolder();
    if (!programFiles.empty())
        candidates.push_back(programFiles + "\\" + Launcher::kProductName + "\\" + fileName);
    AddCandidate(candidates, CurrentFolder(), fileName);

    for (const std::string& candidate : candidates)
    {
        if (Exists(candidate))
            return candidate;
    }
    return std::string();
}

std::string GetFolderOfPath(const std::string& path)
{
    // "C:\Games\a.exe" gives "C:\Games\". Only backslashes count, so a path written with "/" gives
    // "".
    const size_t nSlash = path.rfind('\\');
    return nSlash == std::string::npos ? std::string() : path.substr(0, nSlash + 1);
}

int RunRenderer(Launcher::IErrorBox& errorBox)
{
    SelectLanguage();
    const std::string path = FindRendererFile(Launcher::kRendererFileName);
    // Covers an empty result as well, since Exists is false for "".
    if (!Exists(path))
    {
        g_Log.Printf("RunRenderer: \"%s\" was not found\n", Launcher::kRendererFileName);
        errorBox.Show(g_Localization.Translate(Launcher::kNotFoundText),
                      g_Localization.Translate(Launcher::kErrorCaption));
        return 0;
    }

    const std::string workingFolder = ChooseWorkingFolder(path);
    // The quoted path alone: the renderer's default mode is the screensaver.
    std::string commandLine = "\"" + path + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // With no program name given, the system takes it from the command line, where the quotes hold
    // a path with blanks together. The call wants a writable buffer, so commandLine must not be
    // const.
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, workingFolder.c_str(), &startup,
                        &process))
    {
        // Fetched before logging and translating, either of which may make system calls that
        // replace the error code.
        const DWORD nError = GetLastError();
        g_Log.Printf("RunRenderer: CreateProcess of \"%s\" in \"%s\" failed with %lu\n", path.c_str(),
                     workingFolder.c_str(), nError);
        const std::string format = g_Localization.TranslateFormat(Launcher::kStartFailedText);
        errorBox.Show(FormatString(format.c_str(), static_cast<unsigned>(nError)),
                      g_Localization.Translate(Launcher::kErrorCaption));
        return 0;
    }
    // Waits without a time limit, so the front end lives as long as the renderer. The process
    // handle is needed until then; the renderer's own exit code is not read.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
