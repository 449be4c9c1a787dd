/*
 * Forwards the mouse look's window and cursor calls to Win32 through one stateless object, created
 * on first use and shared by all callers.
 */
#include "CursorWindow.h"

namespace MouseLook
{
namespace
{
class CSystemCursorWindow final : public ICursorWindow
{
public:
    // The leading :: is required; without it the name would find this method itself.
    bool GetWindowRect(HWND hWindow, RECT* pRect) override { return ::GetWindowRect(hWindow, pRect) != FALSE; }
    bool GetCursorPos(POINT* pPoint) override { return ::GetCursorPos(pPoint) != FALSE; }
    void SetCursorPos(int x, int y) override { ::SetCursorPos(x, y); }
};
} // namespace

ICursorWindow& SystemCursorWindow()
{
    static CSystemCursorWindow s_Window;
    return s_Window;
}
} // namespace MouseLook
