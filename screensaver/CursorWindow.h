#pragma once
// The window and cursor calls of the mouse look, replaced by tests.

#include <windows.h>

namespace MouseLook
{
class ICursorWindow
{
public:
    // False when the window has no rectangle (destroyed, or null).
    virtual bool GetWindowRect(HWND hWindow, RECT* pRect) = 0;
    // False when the cursor cannot be read (another desktop).
    virtual bool GetCursorPos(POINT* pPoint) = 0;
    virtual void SetCursorPos(int x, int y) = 0;

protected:
    ~ICursorWindow() = default;
};

// The system's calls.
ICursorWindow& SystemCursorWindow();
} // namespace MouseLook
