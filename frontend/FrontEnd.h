#pragma once
// The front end's modes: what WinMain runs for the parsed command line.

#include <windows.h>

#include "CommandLine.h"

// Runs the mode and returns the process's exit code, 0 in every mode.
int RunFrontEnd(HINSTANCE hInstance, const CommandLineArgs& args);

class CDialogImpl;

// Runs the modal dialog owned by the window. A number that is no window is
// logged and the dialog runs without an owner, as with no number at all.
// Returns the dialog's end code; -1, logged, when it could not be shown.
INT_PTR RunOwnedDialog(CDialogImpl& dialog, HINSTANCE hInstance, UINT nTemplateId, HWND hOwner);

// The system's screensaver password dialog, from "MPR.DLL" of the system
// folder; nothing when the library or its function is missing.
void ChangeScreensaverPassword();

// A window number of the command line as a handle.
inline HWND WindowFromNumber(int32_t nWindow)
{
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(nWindow));
}
