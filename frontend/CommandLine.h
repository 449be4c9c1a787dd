#pragma once
// The screensaver switches Windows starts the front end with.

#include <cstdint>

enum class FrontEndMode : int32_t
{
    Settings = 0,       // none, "/c": the settings dialog, owned by the window
    Preview = 1,        // "/p": the preview inside the window
    RunRenderer = 2,    // "/s" and any other letter: start the renderer
    DoNothing = 3,      // "/t"
    ChangePassword = 4, // "/a": the system's screensaver password dialog
};

struct CommandLineArgs
{
    FrontEndMode mode = FrontEndMode::Settings;
    // The number after "/a", "/c" or "/p": a window handle, never negative;
    // 0 when there is none or it does not fit 32 bits.
    int32_t window = 0;
};

// Reads the whole command line as the process got it, its own path first.
// Never fails: whatever follows the path gives some mode.
CommandLineArgs ParseCommandLine(const char* pszCommandLine);
