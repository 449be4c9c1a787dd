/*
 * Ties C++ objects to Windows dialogs and windows. Creation passes the object's address along, the
 * first message that carries it stores it in the window's own data, and later messages are looked
 * up there and go to ProcessWindowMessage. WM_NCDESTROY cuts the link in both directions after the
 * handler has run.
 */
#include "WindowImpl.h"

namespace
{
// Messages whose result a dialog procedure returns itself instead of
// through DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT uMsg)
{
    switch (uMsg)
    {
    case WM_INITDIALOG:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_QUERYDRAGICON:
    case WM_VKEYTOITEM: return true;
    default: return false;
    }
}
} // namespace

INT_PTR CDialogImpl::DoModal(HINSTANCE hInstance, UINT nTemplateId, HWND hOwner)
{
    // Returns only once the dialog has ended, so the object outlives its window; its address
    // arrives as the lParam of WM_INITDIALOG.
    return DialogBoxParamW(hInstance, MAKEINTRESOURCEW(nTemplateId), hOwner, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CDialogImpl::DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_INITDIALOG)
    {
        auto* pDialog = reinterpret_cast<CDialogImpl*>(lParam);
        SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        pDialog->m_hWnd = hWnd;
    }
    // Null for messages such as WM_SETFONT that come before WM_INITDIALOG.
    auto* pDialog = reinterpret_cast<CDialogImpl*>(GetWindowLongPtrW(hWnd, DWLP_USER));
    if (!pDialog)
        return FALSE;

    LRESULT lResult = 0;
    const bool bHandled = pDialog->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult);
    // Done after the handler, which can still use m_hWnd in this last message. The object must not
    // be deleted inside that handler, as it is written to here.
    if (uMsg == WM_NCDESTROY)
    {
        SetWindowLongPtrW(hWnd, DWLP_USER, 0);
        pDialog->m_hWnd = nullptr;
    }
    if (!bHandled)
        return uMsg == WM_INITDIALOG; // the default focus, as without a handler
    if (ReturnsResultDirectly(uMsg))
        return static_cast<INT_PTR>(lResult);
    // The dialog manager takes the result from this slot when the procedure returns TRUE.
    SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, lResult);
    return TRUE;
}

CWindowImpl::~CWindowImpl()
{
    if (!m_hWnd)
        return;
    // Detached first: the derived part is already destroyed.
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
    // Sends WM_DESTROY and WM_NCDESTROY before it returns; WindowProc then finds no object and
    // leaves them to DefWindowProc.
    DestroyWindow(m_hWnd);
}

HWND CWindowImpl::Create(HINSTANCE hInstance, HWND hParent, const RECT& rect, const wchar_t* pszTitle, DWORD nStyle,
                         DWORD nExStyle)
{
    const wchar_t* pszClass = GetWindowClassName();
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    // Only the first window of a class registers it; later ones find it here.
    if (!GetClassInfoExW(hInstance, pszClass, &windowClass))
    {
        windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = hInstance;
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        // A system colour given as a class brush must be its index plus one.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = pszClass;
        if (!RegisterClassExW(&windowClass))
            return nullptr;
    }
    // The rectangle's edges become a position and a size, and the object travels as the creation
    // parameter.
    return CreateWindowExW(nExStyle, pszClass, pszTitle, nStyle, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, hParent, nullptr, hInstance, this);
}

LRESULT CALLBACK CWindowImpl::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_NCCREATE)
    {
        auto* pWindow = static_cast<CWindowImpl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pWindow));
        pWindow->m_hWnd = hWnd;
    }
    // Null before WM_NCCREATE, for instance during WM_GETMINMAXINFO, and after the destructor has
    // detached the object.
    auto* pWindow = reinterpret_cast<CWindowImpl*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    LRESULT lResult = 0;
    const bool bHandled = pWindow && pWindow->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult);
    if (!bHandled)
        lResult = DefWindowProcW(hWnd, uMsg, wParam, lParam);
    if (uMsg == WM_NCDESTROY && pWindow)
    {
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
        pWindow->m_hWnd = nullptr;
    }
    return lResult;
}

int RunMessageLoop()
{
    MSG msg;
    for (;;)
    {
        // Despite its type the result has three cases: 0 for WM_QUIT, -1 for an error, otherwise a
        // message.
        const BOOL nGot = GetMessageW(&msg, nullptr, 0, 0);
        if (nGot == 0)
            return static_cast<int>(msg.wParam);
        // A failed take (an invalid filter) is skipped, as the loop has none.
        if (nGot == -1)
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
