// Stands in for the renderer in the launcher's tests. It writes its command
// line and working folder to the file named by ASHGROVE_STUB_RECORD, sets
// the event named by ASHGROVE_STUB_STARTED, waits for the one named by
// ASHGROVE_STUB_RELEASE and exits with 7. With ASHGROVE_STUB_LOAD it first
// loads that library by its bare name, as a program open to a planted DLL
// does.

#include <windows.h>

#include <cstdio>
#include <string>

namespace
{
constexpr UINT kExitCode = 7;
constexpr DWORD kLongestWait = 60000;

std::string Environment(const char* pszName)
{
    char szValue[1024] = {};
    const DWORD nLength = GetEnvironmentVariableA(pszName, szValue, sizeof(szValue));
    return nLength > 0 && nLength < sizeof(szValue) ? std::string(szValue, nLength) : std::string();
}
} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const std::string library = Environment("ASHGROVE_STUB_LOAD");
    if (!library.empty())
    {
        if (const HMODULE hLibrary = LoadLibraryA(library.c_str()))
            FreeLibrary(hLibrary);
    }
    char szFolder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, szFolder);
    if (FILE* pFile = std::fopen(Environment("ASHGROVE_STUB_RECORD").c_str(), "wb"))
    {
        std::fprintf(pFile, "%s\n%s\n", GetCommandLineA(), szFolder);
        std::fclose(pFile);
    }
    if (const HANDLE hStarted = OpenEventA(EVENT_MODIFY_STATE, FALSE, Environment("ASHGROVE_STUB_STARTED").c_str()))
    {
        SetEvent(hStarted);
        CloseHandle(hStarted);
    }
    if (const HANDLE hRelease = OpenEventA(SYNCHRONIZE, FALSE, Environment("ASHGROVE_STUB_RELEASE").c_str()))
    {
        WaitForSingleObject(hRelease, kLongestWait);
        CloseHandle(hRelease);
    }
    return kExitCode;
}
