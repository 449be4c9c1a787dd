/*
 * Passes the open-file dialog and the opening of addresses straight to Windows, through one
 * process-wide object.
 */
#include "ShellServices.h"

#include <shellapi.h>

#include "Engine/Utils/Log.h"

namespace
{
class CSystemShell final : public IShellServices
{
public:
    bool ChooseFiles(OPENFILENAMEW& dialog) override
    {
        if (GetOpenFileNameW(&dialog))
            return true;
        // Zero here means the user cancelled, so only a real failure is logged.
        if (const DWORD nError = CommDlgExtendedError())
            g_Log.Printf("ChooseFiles: the open-file dialog failed with 0x%lX\n", nError);
        return false;
    }
    void OpenAddress(HWND hOwner, const std::string& address) override
    {
        ShellExecuteA(hOwner, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
};
} // namespace

IShellServices& GetSystemShell()
{
    // Made on the first call.
    static CSystemShell s_Shell;
    return s_Shell;
}
