#pragma once
// Drives a dialog of this process or of another as a user would, through
// its controls' messages, and reads their states back. CDialogThread runs
// a dialog of this process on a thread of its own for the test to drive.

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "WindowImpl.h"

namespace DialogDriver
{
constexpr DWORD kWait = 20000;

struct TSearch
{
    DWORD nProcessId;
    DWORD nThreadId;
    HWND hExcept;
    HWND hFound;
};

inline BOOL CALLBACK MatchDialog(HWND hWnd, LPARAM lParam)
{
    auto& search = *reinterpret_cast<TSearch*>(lParam);
    DWORD nProcessId = 0;
    const DWORD nThreadId = GetWindowThreadProcessId(hWnd, &nProcessId);
    char szClass[16] = {};
    GetClassNameA(hWnd, szClass, sizeof(szClass));
    if ((search.nProcessId && nProcessId != search.nProcessId) || (search.nThreadId && nThreadId != search.nThreadId) ||
        hWnd == search.hExcept || !IsWindowVisible(hWnd) || std::string(szClass) != "#32770")
        return TRUE;
    search.hFound = hWnd;
    return FALSE;
}

// A visible dialog window of the process or thread (0: any) other than the
// one given, waited for; null when none came.
inline HWND WaitForDialog(DWORD nProcessId, DWORD nThreadId, HWND hExcept = nullptr, DWORD nMilliseconds = kWait)
{
    const DWORD nStart = GetTickCount();
    for (;;)
    {
        TSearch search = {nProcessId, nThreadId, hExcept, nullptr};
        EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
        if (search.hFound || GetTickCount() - nStart > nMilliseconds)
            return search.hFound;
        Sleep(20);
    }
}

inline HWND Item(HWND hDialog, UINT nId)
{
    return GetDlgItem(hDialog, static_cast<int>(nId));
}
inline void Click(HWND hDialog, UINT nId)
{
    SendMessageW(Item(hDialog, nId), BM_CLICK, 0, 0);
}
// Moves the slider as a drag would: the position, then the notification.
inline void MoveSlider(HWND hDialog, UINT nId, int nPosition)
{
    const HWND hSlider = Item(hDialog, nId);
    SendMessageW(hSlider, TBM_SETPOS, TRUE, nPosition);
    SendMessageW(hDialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, nPosition), reinterpret_cast<LPARAM>(hSlider));
}
// Chooses the combo's item as the drop-down list would.
inline void ChooseItem(HWND hDialog, UINT nId, int nItem)
{
    const HWND hCombo = Item(hDialog, nId);
    SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nItem), 0);
    SendMessageW(hDialog, WM_COMMAND, MAKEWPARAM(nId, CBN_SELENDOK), reinterpret_cast<LPARAM>(hCombo));
}
inline void Press(HWND hDialog, UINT nId)
{
    SendMessageW(hDialog, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), reinterpret_cast<LPARAM>(Item(hDialog, nId)));
}

inline bool IsChecked(HWND hDialog, UINT nId)
{
    return SendMessageW(Item(hDialog, nId), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
inline bool IsEnabled(HWND hDialog, UINT nId)
{
    return IsWindowEnabled(Item(hDialog, nId)) != FALSE;
}
inline int SliderPosition(HWND hDialog, UINT nId)
{
    return static_cast<int>(SendMessageW(Item(hDialog, nId), TBM_GETPOS, 0, 0));
}
inline int SliderMax(HWND hDialog, UINT nId)
{
    return static_cast<int>(SendMessageW(Item(hDialog, nId), TBM_GETRANGEMAX, 0, 0));
}
inline std::wstring TextOf(HWND hWnd)
{
    wchar_t szText[512] = {};
    GetWindowTextW(hWnd, szText, 512);
    return szText;
}
inline std::wstring Text(HWND hDialog, UINT nId)
{
    return TextOf(Item(hDialog, nId));
}
inline int ComboCount(HWND hDialog, UINT nId)
{
    return static_cast<int>(SendMessageW(Item(hDialog, nId), CB_GETCOUNT, 0, 0));
}
inline int ComboSelection(HWND hDialog, UINT nId)
{
    return static_cast<int>(SendMessageW(Item(hDialog, nId), CB_GETCURSEL, 0, 0));
}
inline std::wstring ComboText(HWND hCombo, int nItem)
{
    wchar_t szText[512] = {};
    if (SendMessageW(hCombo, CB_GETLBTEXTLEN, static_cast<WPARAM>(nItem), 0) < 512)
        SendMessageW(hCombo, CB_GETLBTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(szText));
    return szText;
}
} // namespace DialogDriver

// Runs the dialog's modal loop from the template of this program on a
// thread of its own; the end closes a dialog still open and waits.
class CDialogThread
{
public:
    CDialogThread(CDialogImpl& dialog, UINT nTemplateId) : m_Dialog(dialog), m_nTemplateId(nTemplateId)
    {
        m_hThread = CreateThread(nullptr, 0, Run, this, 0, &m_nThreadId);
        m_hWindow = DialogDriver::WaitForDialog(0, m_nThreadId);
    }
    ~CDialogThread()
    {
        if (!WaitForEnd(0) && m_hWindow)
            PostMessageW(m_hWindow, WM_CLOSE, 0, 0);
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
    }
    CDialogThread(const CDialogThread&) = delete;
    CDialogThread& operator=(const CDialogThread&) = delete;

    HWND Window() const { return m_hWindow; }
    DWORD ThreadId() const { return m_nThreadId; }
    // Whether the dialog ended (and its thread with it) within the time.
    bool WaitForEnd(DWORD nMilliseconds) const
    {
        return WaitForSingleObject(m_hThread, nMilliseconds) == WAIT_OBJECT_0;
    }

private:
    static DWORD WINAPI Run(void* pThis)
    {
        auto& self = *static_cast<CDialogThread*>(pThis);
        self.m_Dialog.DoModal(GetModuleHandleW(nullptr), self.m_nTemplateId, nullptr);
        return 0;
    }

    CDialogImpl& m_Dialog;
    UINT m_nTemplateId;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadId = 0;
    HWND m_hWindow = nullptr;
};
