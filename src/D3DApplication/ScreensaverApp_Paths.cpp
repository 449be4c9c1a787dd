// Where the product is installed, and the external scene file.

#include "Engine/D3DApplication/ScreensaverApp.h"

#include "D3DApplication/D3DAppServices.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/Registry.h"

#include <shlobj.h>

#include <vector>

namespace
{
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// A failed read is not reported: callers see an empty string and treat it as a missing value.
std::string ReadMachineText(const std::string& key, const char* pszValue, bool bUse64BitView)
{
    std::string value;
    RegistryReadString(HKEY_LOCAL_MACHINE, key, pszValue, value, bUse64BitView);
    return value;
}

std::string GetCurrentFolder()
{
    // With a size of 0 the call returns the size needed, including the closing zero. The second
    // call returns the length without it, so a result that does not fit the buffer means the
    // folder changed in between, and is dropped.
    const DWORD nSize = GetCurrentDirectoryA(0, nullptr);
    if (nSize == 0)
        return std::string();
    std::vector<char> buffer(nSize + 1);
    const DWORD nLength = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    return nLength > 0 && nLength < buffer.size() ? std::string(buffer.data(), nLength) : std::string();
}
} // namespace

// Builds full paths in order of preference and does not check that they exist; FindFile does. The
// uninstall entries are consulted only when AppPath is empty.
std::vector<std::string> CScreensaverApp::GetInstallCandidates(const std::string& name)
{
    std::vector<std::string> candidates;
    // Beside the renderer.
    const std::string program = D3DApp::GetProcessImagePath(nullptr);
    const size_t nSlash = program.find_last_of('\\');
    // The backslash is kept: "C:\App\run.exe" gives "C:\App\" before the name is added.
    if (nSlash != std::string::npos)
        candidates.push_back(program.substr(0, nSlash + 1) + name);

    const std::string appPath = ReadMachineText(GetSettingsKey(), "AppPath", true);
    if (!appPath.empty())
        candidates.push_back(appPath + "\\" + name);
    else
    {
        for (const char* pszSuffix : {"_is1", " and Animated Wallpaper_is1"})
        {
            const std::string location =
                ReadMachineText(kUninstallKey + m_ScreensaverTitle + pszSuffix, "InstallLocation", false);
            if (!location.empty())
                candidates.push_back(location + "\\" + name);
        }
    }

    char szProgramFiles[MAX_PATH + 1] = {};
    if (SHGetSpecialFolderPathA(nullptr, szProgramFiles, CSIDL_PROGRAM_FILES, FALSE))
        candidates.push_back(std::string(szProgramFiles) + "\\" + GetAppTitle() + "\\" + name);

    const std::string current = GetCurrentFolder();
    if (!current.empty())
        candidates.push_back(current + "\\" + name);
    return candidates;
}

// The first candidate that exists wins, so the order in GetInstallCandidates decides between
// several installations. An empty string means none was found.
std::string CScreensaverApp::FindFile(std::string name)
{
    for (const std::string& candidate : GetInstallCandidates(name))
    {
        if (GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES)
            return candidate;
    }
    return std::string();
}

// Returns the folder of the scene file, with its closing backslash, not the file's path. When
// nothing is found, a second copy of the program is started with a switch that makes StartUp show
// the error, and this process ends. If that copy cannot start, the caller gets an empty string.
std::string CScreensaverApp::FindExternalScene()
{
    const std::string found = FindFile(GetAppTitle() + ".sss");
    if (!found.empty())
    {
        const size_t nSlash = found.find_last_of('\\');
        return nSlash == std::string::npos ? std::string() : found.substr(0, nSlash + 1);
    }

    g_Log.Printf("ERROR: Can't find external SSS file\n");
    g_Log.Close();
    if (!D3DApp::StartThisProgram(std::string(" ") + kShowNoResSwitch))
        return std::string();
    EndProcess(1);
    return std::string();
}
