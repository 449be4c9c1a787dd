#include "Engine/D3DApplication/InstanceLock.h"

#include "Engine/Utils/Log.h"
#include "Engine/Utils/OSUtils.h"

#include <vector>

namespace D3DApp
{
namespace
{
constexpr InstanceNames kScreensaverNames = {"Brindlecot Screensaver mutex", "Brindlecot Screensaver event",
                                             "Brindlecot Screensaver holder"};
constexpr InstanceNames kWallpaperNames = {"Brindlecot Animated Wallpaper mutex", "Brindlecot Animated Wallpaper event",
                                           "Brindlecot Animated Wallpaper holder"};

// The process id the holder of the mode published; 0 when none did.
DWORD ReadHolder(const char* pszName)
{
    const HANDLE hMapping = OpenFileMappingA(FILE_MAP_READ, FALSE, pszName);
    if (!hMapping)
        return 0;
    DWORD dwProcessId = 0;
    if (const void* pView = MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, sizeof(DWORD)))
    {
        dwProcessId = *static_cast<const volatile DWORD*>(pView);
        UnmapViewOfFile(pView);
    }
    CloseHandle(hMapping);
    return dwProcessId;
}
} // namespace

const InstanceNames& GetInstanceNames(bool bWallpaperMode)
{
    return bWallpaperMode ? kWallpaperNames : kScreensaverNames;
}

CInstanceLock::~CInstanceLock()
{
    if (m_hHolder)
        CloseHandle(m_hHolder);
    if (m_hMutex)
        CloseHandle(m_hMutex);
}

HANDLE CInstanceLock::TakeMutex(const char* pszName, DWORD dwWaitMilliseconds)
{
    const HANDLE hMutex = CreateMutexA(nullptr, TRUE, pszName);
    if (!hMutex)
        return nullptr;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return hMutex;
    // Another handle keeps the mutex alive; it is ours once nobody owns it
    // (an abandoned one included).
    const DWORD dwWait = WaitForSingleObject(hMutex, dwWaitMilliseconds);
    if (dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED)
        return hMutex;
    CloseHandle(hMutex);
    return nullptr;
}

bool CInstanceLock::Acquire(const InstanceNames& names)
{
    m_hMutex = TakeMutex(names.pszMutex, 0);
    if (!m_hMutex)
    {
        // A missing event (the holder may be closing) makes the request a
        // no-op; the wait and the forced end still follow.
        if (const HANDLE hQuit = OpenEventA(EVENT_MODIFY_STATE, FALSE, names.pszQuitEvent))
        {
            SetEvent(hQuit);
            CloseHandle(hQuit);
        }
        m_hMutex = TakeMutex(names.pszMutex, kQuitWaitMilliseconds);
    }
    if (!m_hMutex)
    {
        TerminateOtherRenderers(names);
        for (int nTry = 0; nTry < kRetries && !m_hMutex; ++nTry)
        {
            m_hMutex = TakeMutex(names.pszMutex, 0);
            if (!m_hMutex)
                Sleep(kRetryMilliseconds);
        }
    }
    if (!m_hMutex)
        return false;
    PublishHolder(names.pszHolder);
    return true;
}

void CInstanceLock::PublishHolder(const char* pszName)
{
    m_hHolder = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD), pszName);
    if (!m_hHolder)
        return;
    if (void* pView = MapViewOfFile(m_hHolder, FILE_MAP_WRITE, 0, 0, sizeof(DWORD)))
    {
        *static_cast<volatile DWORD*>(pView) = GetCurrentProcessId();
        UnmapViewOfFile(pView);
    }
}

std::string GetProcessImagePath(HANDLE hProcess)
{
    if (!hProcess)
        return GetProgramPath();
    for (DWORD nSize = MAX_PATH + 1; nSize <= 65536; nSize *= 4)
    {
        std::vector<char> path(nSize);
        DWORD nLength = nSize;
        if (QueryFullProcessImageNameA(hProcess, 0, path.data(), &nLength))
            return std::string(path.data(), nLength);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return std::string();
    }
    return std::string();
}

bool StartThisProgram(const std::string& switches)
{
    const std::string program = GetProcessImagePath(nullptr);
    if (program.empty())
        return false;
    std::string commandLine = "\"" + program + "\"" + switches;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

void TerminateOtherRenderers(const InstanceNames& names)
{
    const DWORD dwHolder = ReadHolder(names.pszHolder);
    if (dwHolder == 0 || dwHolder == GetCurrentProcessId())
        return;
    const HANDLE hProcess = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dwHolder);
    if (!hProcess)
        return;
    const std::string ours = GetProcessImagePath(nullptr);
    const std::string theirs = GetProcessImagePath(hProcess);
    if (!ours.empty() && lstrcmpiA(ours.c_str(), theirs.c_str()) == 0)
    {
        g_Log.Printf("Ending the renderer that holds \"%s\" (process %lu)\n", names.pszMutex,
                     static_cast<unsigned long>(dwHolder));
        TerminateProcess(hProcess, 9);
        WaitForSingleObject(hProcess, CInstanceLock::kQuitWaitMilliseconds);
    }
    CloseHandle(hProcess);
}
} // namespace D3DApp
