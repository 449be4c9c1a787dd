#pragma once
// Programs a test starts beside itself, and the files they leave.

#include <windows.h>

#include "Engine/D3DApplication/InstanceLock.h"

#include <fstream>
#include <sstream>
#include <string>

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
