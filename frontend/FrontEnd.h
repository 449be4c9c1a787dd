#pragma once
// The front end's modes: what WinMain runs for the parsed command line.

#include <windows.h>

#include "CommandLine.h"

// Runs the mode and returns the process's exit code, 0 in every mode.
int RunFrontEnd(HINSTANCE hInstance, const CommandLineArgs& args);

// The system's screensaver password dialog, from "MPR.DLL" of the system
// folder; nothing when the library or its function is missing.
void ChangeScreensaverPassword();

// A window number of the command line as a handle.
inline HWND WindowFromNumber(int32_t nWindow)
{
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(nWindow));
}
