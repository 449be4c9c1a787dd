#pragma once
// Programs a test starts beside itself, their windows, the files they
// leave, and the power messages the system would send them.

#include <windows.h>

#include "Engine/D3DApplication/InstanceLock.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string ProgramFolder()
{
    const std::string self = D3DApp::GetProcessImagePath(nullptr);
    return self.substr(0, self.find_last_of('\\') + 1);
}

// A started program; ended by force when the test leaves it running.
class Process
{
public:
    // In the folder given, else in this one's.
    Process(const std::string& path, const std::string& arguments, const std::string& folder = "")
    {
        std::string commandLine = "\"" + path + "\" " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        if (!CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                            folder.empty() ? nullptr : folder.c_str(), &startup, &m_Info))
            m_Info = {};
        if (m_Info.hThread)
            CloseHandle(m_Info.hThread);
    }
    ~Process()
    {
        if (!m_Info.hProcess)
            return;
        if (IsRunning())
        {
            TerminateProcess(m_Info.hProcess, 1);
            WaitForSingleObject(m_Info.hProcess, 5000);
        }
        CloseHandle(m_Info.hProcess);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return m_Info.hProcess != nullptr; }
    bool IsRunning() const { return WaitForSingleObject(m_Info.hProcess, 0) == WAIT_TIMEOUT; }
    // The exit code, or -1 when it still runs after the wait.
    int WaitForExit(DWORD dwMilliseconds) const
    {
        if (WaitForSingleObject(m_Info.hProcess, dwMilliseconds) != WAIT_OBJECT_0)
            return -1;
        DWORD dwCode = 0;
        GetExitCodeProcess(m_Info.hProcess, &dwCode);
        return static_cast<int>(dwCode);
    }
    DWORD Id() const { return m_Info.dwProcessId; }

private:
    PROCESS_INFORMATION m_Info = {};
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The process's top-level windows of the class, visible or not.
inline std::vector<HWND> ProcessWindows(DWORD dwProcessId, const std::string& windowClass)
{
    struct Search
    {
        DWORD dwProcess;
        const std::string& windowClass;
        std::vector<HWND> found;
    } search = {dwProcessId, windowClass, {}};
    EnumWindows(
        [](HWND hWnd, LPARAM lParam) -> BOOL
        {
            Search& s = *reinterpret_cast<Search*>(lParam);
            DWORD dwOwner = 0;
            GetWindowThreadProcessId(hWnd, &dwOwner);
            char szClass[64] = {};
            GetClassNameA(hWnd, szClass, sizeof(szClass));
            if (dwOwner == s.dwProcess && s.windowClass == szClass)
                s.found.push_back(hWnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The main window of the process, once it exists; null after the time.
inline HWND WaitForMainWindow(const Process& process, DWORD dwMilliseconds)
{
    for (DWORD dwWaited = 0; dwWaited < dwMilliseconds; dwWaited += 50)
    {
        const std::vector<HWND> windows = ProcessWindows(process.Id(), "Direct3D Window");
        if (!windows.empty())
            return windows.front();
        if (!process.IsRunning())
            return nullptr;
        Sleep(50);
    }
    return nullptr;
}

// FakeShell.exe from this program's folder, running while the object lives.
class FakeShell
{
public:
    explicit FakeShell(const std::string& arguments = std::string())
    {
        const std::string path = ProgramFolder() + "FakeShell.exe";
        std::string commandLine = "\"" + path + "\" " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        if (!CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &m_Process))
            return;
        for (int nWait = 0; nWait < 500 && !m_hProgman; ++nWait)
        {
            Sleep(10);
            m_hProgman = FindWindowA("Progman", "Program Manager");
        }
    }
    ~FakeShell()
    {
        if (!m_Process.hProcess)
            return;
        if (m_hProgman)
            PostMessageA(m_hProgman, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(m_Process.hProcess, 5000) != WAIT_OBJECT_0)
            TerminateProcess(m_Process.hProcess, 1);
        CloseHandle(m_Process.hThread);
        CloseHandle(m_Process.hProcess);
    }
    FakeShell(const FakeShell&) = delete;
    FakeShell& operator=(const FakeShell&) = delete;

    HWND Progman() const { return m_hProgman; }

private:
    PROCESS_INFORMATION m_Process = {};
    HWND m_hProgman = nullptr;
};

inline HWND IconView(HWND hParent)
{
    return FindWindowExA(hParent, nullptr, "SHELLDLL_DefView", nullptr);
}

// The shell's worker without the icon view (hiding it may move it in the
// z-order).
inline HWND WorkerBehindIcons()
{
    for (HWND hWorker = FindWindowExA(nullptr, nullptr, "WorkerW", nullptr); hWorker;
         hWorker = FindWindowExA(nullptr, hWorker, "WorkerW", nullptr))
    {
        if (!IconView(hWorker))
            return hWorker;
    }
    return nullptr;
}

// Tells the process's window that its monitor went off or on, as the
// system does: the setting lies in the receiver's own memory.
inline bool SendMonitorPower(DWORD dwProcessId, HWND hWnd, DWORD dwOn)
{
    struct
    {
        POWERBROADCAST_SETTING header;
        BYTE rest[sizeof(DWORD)];
    } setting = {};
    setting.header.PowerSetting = GUID_MONITOR_POWER_ON;
    setting.header.DataLength = sizeof(DWORD);
    memcpy(setting.header.Data, &dwOn, sizeof(dwOn));
    const HANDLE hProcess = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, dwProcessId);
    if (!hProcess)
        return false;
    void* pRemote = VirtualAllocEx(hProcess, nullptr, sizeof(setting), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    const bool bSent = pRemote && WriteProcessMemory(hProcess, pRemote, &setting, sizeof(setting), nullptr);
    if (bSent)
        SendMessageA(hWnd, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(pRemote));
    if (pRemote)
        VirtualFreeEx(hProcess, pRemote, 0, MEM_RELEASE);
    CloseHandle(hProcess);
    return bSent;
}
