#pragma once
// A plain window of a test's own, made with the fixture and destroyed with
// it, to receive what the application posts to its window (WM_CLOSE).

#include <windows.h>

class ProbeWindow
{
public:
    explicit ProbeWindow(const char* pszTitle)
        : m_hWnd(CreateWindowA("STATIC", pszTitle, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr))
    {
    }
    ~ProbeWindow()
    {
        if (m_hWnd)
            DestroyWindow(m_hWnd);
    }
    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;

    // Null when no window could be made.
    HWND Handle() const { return m_hWnd; }
    // Whether a WM_CLOSE waits for the window; takes them all.
    bool TakeClose() const
    {
        bool bClosed = false;
        MSG msg;
        while (PeekMessageA(&msg, m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE))
            bClosed = true;
        return bClosed;
    }

private:
    HWND m_hWnd;
};
