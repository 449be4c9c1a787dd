/* A planted "MPR.DLL": when it loads, it leaves the file named by
   ASHGROVE_FAKE_MPR_MARK, which shows that a program took it instead of the
   system's. */

#include <windows.h>

#include <stdio.h>

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD nReason, LPVOID pReserved)
{
    (void)hInstance;
    (void)pReserved;
    if (nReason == DLL_PROCESS_ATTACH)
    {
        char szPath[MAX_PATH];
        const DWORD nLength = GetEnvironmentVariableA("ASHGROVE_FAKE_MPR_MARK", szPath, MAX_PATH);
        if (nLength > 0 && nLength < MAX_PATH)
        {
            FILE* pFile = fopen(szPath, "wb");
            if (pFile)
                fclose(pFile);
        }
    }
    return TRUE;
}

__declspec(dllexport) DWORD WINAPI
    PwdChangePasswordA(LPCSTR pszRegistryKey, HWND hOwner, UINT nReserved1, UINT nReserved2)
{
    (void)pszRegistryKey;
    (void)hOwner;
    (void)nReserved1;
    (void)nReserved2;
    return 0;
}
