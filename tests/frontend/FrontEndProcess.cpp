#include "FrontEndProcess.h"

#include <shellapi.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "Engine/Utils/TextConversion.h"

namespace
{
struct TWindowSearch
{
    DWORD nProcessId;
    const std::string* pCaption;
    HWND hFound;
};

// Read wide, as the user sees it, whatever the system's code page.
std::string WindowText(HWND hWnd)
{
    wchar_t szText[1024] = {};
    const int nLength = GetWindowTextW(hWnd, szText, static_cast<int>(std::size(szText)));
    return FromWide(std::wstring(szText, nLength > 0 ? nLength : 0), CP_UTF8);
}

BOOL CALLBACK MatchWindow(HWND hWnd, LPARAM lParam)
{
    auto* pSearch = reinterpret_cast<TWindowSearch*>(lParam);
    DWORD nProcessId = 0;
    GetWindowThreadProcessId(hWnd, &nProcessId);
    if (nProcessId == pSearch->nProcessId && IsWindowVisible(hWnd) && WindowText(hWnd) == *pSearch->pCaption)
    {
        pSearch->hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK LongestStatic(HWND hWnd, LPARAM lParam)
{
    auto* pText = reinterpret_cast<std::string*>(lParam);
    char szClass[64] = {};
    GetClassNameA(hWnd, szClass, sizeof(szClass));
    const std::string text = WindowText(hWnd);
    if (lstrcmpiA(szClass, "Static") == 0 && text.size() > pText->size())
        *pText = text;
    return TRUE;
}
} // namespace

namespace FrontEndProcess
{
std::string FrontEndPath()
{
    return WindowsPath(ASHGROVE_FRONTEND_SCR);
}

std::string StubRendererPath()
{
    return WindowsPath(ASHGROVE_STUB_RENDERER);
}

std::string FakeMprPath()
{
    return WindowsPath(ASHGROVE_FAKE_MPR);
}

CEnvironmentVariable::CEnvironmentVariable(const char* pszName, const std::string& value) : m_Name(pszName)
{
    char szPrevious[4096] = {};
    const DWORD nLength = GetEnvironmentVariableA(pszName, szPrevious, sizeof(szPrevious));
    m_bHadValue = nLength > 0 && nLength < sizeof(szPrevious);
    m_Previous.assign(szPrevious, m_bHadValue ? nLength : 0);
    SetEnvironmentVariableA(pszName, value.c_str());
}

CEnvironmentVariable::~CEnvironmentVariable()
{
    SetEnvironmentVariableA(m_Name.c_str(), m_bHadValue ? m_Previous.c_str() : nullptr);
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string WindowsPath(std::string path)
{
    for (char& c : path)
    {
        if (c == '/')
            c = '\\';
    }
    return path;
}

void RemoveTree(const std::string& folder)
{
    if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    // The shell wants a list ending in two zeros.
    std::string from = folder;
    from.push_back('\0');
    SHFILEOPSTRUCTA operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationA(&operation);
}

void MakeEmptyFolder(const std::string& folder)
{
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFileText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

CProcess::CProcess(const std::string& program, const std::string& arguments, const std::string& folder)
{
    std::string commandLine = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &m_Info))
        m_Info = {};
}

CProcess::~CProcess()
{
    if (!m_Info.hProcess)
        return;
    // A test that failed midway must not leave the program running.
    if (!WaitForEnd(0))
        TerminateProcess(m_Info.hProcess, 1);
    CloseHandle(m_Info.hThread);
    CloseHandle(m_Info.hProcess);
}

bool CProcess::WaitForEnd(DWORD nMilliseconds) const
{
    return m_Info.hProcess && WaitForSingleObject(m_Info.hProcess, nMilliseconds) == WAIT_OBJECT_0;
}

DWORD CProcess::ExitCode() const
{
    DWORD nCode = STILL_ACTIVE;
    if (m_Info.hProcess)
        GetExitCodeProcess(m_Info.hProcess, &nCode);
    return nCode;
}

HWND WaitForWindow(DWORD nProcessId, const std::string& caption, DWORD nMilliseconds)
{
    const DWORD nStart = GetTickCount();
    for (;;)
    {
        TWindowSearch search = {nProcessId, &caption, nullptr};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.hFound || GetTickCount() - nStart > nMilliseconds)
            return search.hFound;
        Sleep(20);
    }
}

std::string MessageBoxText(HWND hBox)
{
    std::string text;
    EnumChildWindows(hBox, LongestStatic, reinterpret_cast<LPARAM>(&text));
    return text;
}
} // namespace FrontEndProcess
