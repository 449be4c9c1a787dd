#pragma once
// The system's open-file dialog and the shell's open, behind one interface:
// tests hand in what the system would return, and no test starts a browser.

#include <windows.h>

#include <commdlg.h>

#include <string>

class IShellServices
{
public:
    // GetOpenFileNameW; false when the user cancelled or the dialog failed
    // (its extended error is then logged).
    virtual bool ChooseFiles(OPENFILENAMEW& dialog) = 0;
    // Opens the address with the shell, shown normally; the result is not
    // looked at.
    virtual void OpenAddress(HWND hOwner, const std::string& address) = 0;

protected:
    ~IShellServices() = default;
};

// GetOpenFileNameW and ShellExecuteA.
IShellServices& GetSystemShell();
