#pragma once
// Runs the real front end (and the stub renderer) as processes of their own
// for the tests, and finds the boxes and windows they show.

#include <windows.h>

#include <string>

namespace FrontEndProcess
{
// The built programs, as Windows paths.
std::string FrontEndPath();
std::string StubRendererPath();
std::string FakeMprPath();

// Sets an environment variable of this process, which its children
// inherit, and puts the old value back at the end.
class CEnvironmentVariable
{
public:
    CEnvironmentVariable(const char* pszName, const std::string& value);
    ~CEnvironmentVariable();
    CEnvironmentVariable(const CEnvironmentVariable&) = delete;
    CEnvironmentVariable& operator=(const CEnvironmentVariable&) = delete;

private:
    std::string m_Name;
    std::string m_Previous;
    bool m_bHadValue = false;
};

bool FileExists(const std::string& path);

// The path with backslashes.
std::string WindowsPath(std::string path);
// An empty folder of that path (what was there is removed).
void MakeEmptyFolder(const std::string& folder);
void RemoveTree(const std::string& folder);
std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);

// A started process; its handles close with it.
class CProcess
{
public:
    // Starts the program with the arguments after its quoted path, in the
    // folder ("" for this one's).
    CProcess(const std::string& program, const std::string& arguments, const std::string& folder);
    ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    bool Started() const { return m_Info.hProcess != nullptr; }
    HANDLE Handle() const { return m_Info.hProcess; }
    DWORD Id() const { return m_Info.dwProcessId; }
    // Whether it ended within the time.
    bool WaitForEnd(DWORD nMilliseconds) const;
    // The exit code, STILL_ACTIVE while it runs.
    DWORD ExitCode() const;

private:
    PROCESS_INFORMATION m_Info = {};
};

// Captions and texts here are UTF-8, read through the wide calls: what the
// user sees, whatever the system's code page.
// A visible top-level window of the process with this caption, waited for
// up to the time; null when none came.
HWND WaitForWindow(DWORD nProcessId, const std::string& caption, DWORD nMilliseconds);
// The longest text among a message box's static controls: its message.
std::string MessageBoxText(HWND hBox);
} // namespace FrontEndProcess
