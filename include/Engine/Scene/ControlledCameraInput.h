#pragma once
// What a controlled camera reads of the user and the desktop: the cursor,
// the keys and mouse buttons, its window's rectangle and the mouse's moves.
// The program uses the system's; tests script their own.

#include <windows.h>

#include "Engine/Utils/MouseInput.h"

class IControlledCameraInput
{
public:
    virtual bool GetCursorPos(POINT& out) = 0;
    virtual void SetCursorPos(int x, int y) = 0;
    virtual void ShowCursor(bool bShow) = 0;
    // False when the window has no rectangle (null or gone).
    virtual bool GetWindowRect(HWND hWindow, RECT& out) = 0;
    // Held while the key's (or mouse button's) state has its high bit set.
    virtual bool IsKeyHeld(int nVirtualKey) = 0;
    // Toggled on, as Caps Lock.
    virtual bool IsKeyToggled(int nVirtualKey) = 0;
    // CMouseInput::Poll.
    virtual CMouseInput::Totals PollMouse() = 0;

    // The system's input.
    static IControlledCameraInput& System();

protected:
    ~IControlledCameraInput() = default;
};
