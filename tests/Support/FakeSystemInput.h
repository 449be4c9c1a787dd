#pragma once
// A scripted stand-in for the system's input: the cursor, a window's
// rectangle, the keys held and the mouse's totals are what the test sets,
// and every cursor move is recorded.

#include <set>
#include <vector>

#include "Engine/Utils/SystemInput.h"

class FakeSystemInput final : public Input::ISystemInput
{
public:
    bool GetCursorPos(POINT& out) override
    {
        out = m_Cursor;
        return true;
    }
    void SetCursorPos(int x, int y) override
    {
        m_Cursor = {x, y};
        m_CursorSets.push_back(m_Cursor);
    }
    void ShowCursor(bool bShow) override { m_bCursorShown = bShow; }
    // Any window has the one rectangle while m_bHasWindow is set.
    bool GetWindowRect(HWND, RECT& out) override
    {
        out = m_Window;
        return m_bHasWindow;
    }
    bool IsKeyHeld(int nVirtualKey) override { return m_Held.count(nVirtualKey) != 0; }
    bool IsKeyDown(int nVirtualKey) override { return m_Held.count(nVirtualKey) != 0; }
    bool IsKeyToggled(int nVirtualKey) override { return nVirtualKey == VK_CAPITAL && m_bCapsLock; }
    CMouseInput::Totals PollMouse() override { return m_Totals; }

    POINT m_Cursor{50, 50};
    std::vector<POINT> m_CursorSets;
    bool m_bCursorShown = true;
    RECT m_Window{0, 0, 100, 100};
    bool m_bHasWindow = true;
    std::set<int> m_Held;
    bool m_bCapsLock = false;
    CMouseInput::Totals m_Totals;
};
