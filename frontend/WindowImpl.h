#pragma once
// The front end's small window library: a modal dialog from a template and
// a child window class, each object handling its own messages, and the
// thread's message loop.

#include <windows.h>

// What every window and dialog object handles: true when it took the
// message, with the result to give back.
class CMessageMap
{
public:
    virtual bool ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) = 0;

protected:
    ~CMessageMap() = default;
};

// A modal dialog from a template in the resources. The object reaches its
// window from WM_INITDIALOG until WM_NCDESTROY; messages the system sends
// before WM_INITDIALOG get the dialog manager's defaults.
class CDialogImpl : public CMessageMap
{
public:
    CDialogImpl() = default;
    virtual ~CDialogImpl() = default;
    CDialogImpl(const CDialogImpl&) = delete;
    CDialogImpl& operator=(const CDialogImpl&) = delete;

    // Runs the dialog until EndDialog; its code, or -1 when the template
    // cannot be made into a dialog.
    INT_PTR DoModal(HINSTANCE hInstance, UINT nTemplateId, HWND hOwner);
    void EndDialog(INT_PTR nResult) { ::EndDialog(m_hWnd, nResult); }

    HWND GetHwnd() const { return m_hWnd; }

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
};

// A window of a class registered for the object's type on first use. The
// object reaches its window from WM_NCCREATE on, before WM_CREATE, until
// WM_NCDESTROY; what it does not handle goes to DefWindowProc.
class CWindowImpl : public CMessageMap
{
public:
    CWindowImpl() = default;
    // A window still alive is destroyed first; its last messages go to
    // DefWindowProc, as the derived object is gone by then.
    virtual ~CWindowImpl();
    CWindowImpl(const CWindowImpl&) = delete;
    CWindowImpl& operator=(const CWindowImpl&) = delete;

    // The window, or null when the class or the window cannot be made (a
    // parent that is no window, for one).
    HWND Create(HINSTANCE hInstance, HWND hParent, const RECT& rect, const wchar_t* pszTitle, DWORD nStyle,
                DWORD nExStyle);

    HWND GetHwnd() const { return m_hWnd; }

protected:
    // The window class of this type: one name per derived class.
    virtual const wchar_t* GetWindowClassName() const = 0;

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
};

// Takes, translates and dispatches the thread's messages until WM_QUIT;
// returns its code.
int RunMessageLoop();
