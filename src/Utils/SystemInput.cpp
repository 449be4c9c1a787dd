#include "Engine/Utils/SystemInput.h"

namespace Input
{
namespace
{
class CSystemInput final : public ISystemInput
{
public:
    bool GetCursorPos(POINT& out) override { return ::GetCursorPos(&out) != FALSE; }
    void SetCursorPos(int x, int y) override { ::SetCursorPos(x, y); }
    void ShowCursor(bool bShow) override { ::ShowCursor(bShow ? TRUE : FALSE); }
    bool GetWindowRect(HWND hWindow, RECT& out) override { return hWindow && ::GetWindowRect(hWindow, &out); }
    bool IsKeyHeld(int nVirtualKey) override { return (::GetAsyncKeyState(nVirtualKey) & 0x8000) != 0; }
    bool IsKeyDown(int nVirtualKey) override { return (::GetKeyState(nVirtualKey) & 0x8000) != 0; }
    bool IsKeyToggled(int nVirtualKey) override { return (::GetKeyState(nVirtualKey) & 1) != 0; }
    CMouseInput::Totals PollMouse() override { return CMouseInput::Instance().Poll(); }
};
} // namespace

ISystemInput& System()
{
    static CSystemInput s_Input;
    return s_Input;
}
} // namespace Input
