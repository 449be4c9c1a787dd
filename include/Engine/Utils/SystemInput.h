#pragma once
// What the programs read of the user and the desktop, in one place: the
// cursor, the keys and mouse buttons, a window's rectangle and the mouse's
// moves. The programs use the system's; tests script their own
// (tests/Support/FakeSystemInput.h), so no test moves the real cursor.

#include <windows.h>

#include "Engine/Utils/MouseInput.h"

namespace Input
{
class ISystemInput
{
public:
    // False when the cursor cannot be read (another desktop).
    virtual bool GetCursorPos(POINT& out) = 0;
    virtual void SetCursorPos(int x, int y) = 0;
    virtual void ShowCursor(bool bShow) = 0;
    // False when the window has no rectangle (null or gone).
    virtual bool GetWindowRect(HWND hWindow, RECT& out) = 0;
    // Held now (or a mouse button): GetAsyncKeyState's high bit.
    virtual bool IsKeyHeld(int nVirtualKey) = 0;
    // Held as of the message being handled: GetKeyState's high bit.
    virtual bool IsKeyDown(int nVirtualKey) = 0;
    // Toggled on, as Caps Lock.
    virtual bool IsKeyToggled(int nVirtualKey) = 0;
    // CMouseInput::Poll.
    virtual CMouseInput::Totals PollMouse() = 0;

protected:
    ~ISystemInput() = default;
};

// The system's input, for the program's lifetime.
ISystemInput& System();
} // namespace Input
