// The framework's windows: the main one (or a child of the desktop behind
// the icons), black ones on the other monitors, and their messages.

#include "Engine/D3DApplication/d3dapp.h"

#include "D3DApplication/D3DAppErrors.h"
#include "D3DApplication/D3DAppServices.h"
#include "Engine/Reporting/SystemInfo.h"
#include "Engine/Utils/CheckHResult.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/TextConversion.h"

#include <algorithm>
#include <map>

namespace
{
constexpr const char* kWindowClass = "Direct3D Window";
constexpr WORD kIconResource = 100;

LRESULT CALLBACK FrameworkWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // A window procedure is a plain function with no object behind it, so the application is
    // looked up for every message. Windows sends the first messages from inside CreateWindowExA,
    // before CreateMainWindow has stored the handle in m_hWnd; code in HandleMessage must
    // therefore use its hWnd argument.
    CD3DApplication* pApplication = CD3DApplication::GetApplication();
    // Without an application object the window still needs the system's handling, or its creation
    // would fail.
    if (!pApplication)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    return pApplication->HandleMessage(hWnd, uMsg, wParam, lParam);
}

void RegisterFrameworkClass(HINSTANCE hInstance)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FrameworkWindowProc;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(hInstance, MAKEINTRESOURCEA(kIconResource));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kWindowClass;
    // A second application object in the process finds the class there.
    RegisterClassA(&wc);
}

// The video memory of the monitor's adapter. The system's inventory is a
// WMI query of a noticeable fraction of a second and does not change while
// the program runs.
uint32_t AdapterMemoryOfMonitor(const MonitorRecord& monitor)
{
    // The answers live as long as the process and are keyed by display device name. An answer of
    // zero is kept too, so it is not asked again.
    static std::map<std::string, uint32_t> s_Answers;
    const auto known = s_Answers.find(monitor.DeviceName);
    if (known != s_Answers.end())
        return known->second;
    const uint32_t nBytes = SystemInfo::GetMonitorVideoMemory(monitor.hMonitor);
    s_Answers[monitor.DeviceName] = nBytes;
    return nBytes;
}
} // namespace

// The order of the tests matters: WM_CLOSE is handled alike in all modes, then a desktop child
// answers everything inside its own block, and only the other windows reach the full-screen rules
// at the end.
LRESULT CD3DApplication::HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_CLOSE)
    {
        // The device goes before the window it presents to is destroyed.
        ReleaseDevice();
        // A closing wallpaper must not end the running screensaver's state.
        if (!m_bWallpaperMode && m_pPowerSystem)
            m_pPowerSystem->SetScreensaverRunning(false);
        m_bScreensaverRunningSet = false;
        DestroyWindow(hWnd);
        if (hWnd == m_hWnd)
            m_hWnd = nullptr;
        // The main window's handle is stored both in m_hWnd and in its monitor record, so both
        // must be cleared. A handle left in a record would make CreateOtherMonitorWindows pass
        // over that monitor.
        for (MonitorRecord& monitor : m_Monitors)
        {
            if (monitor.hWnd == hWnd)
                monitor.hWnd = nullptr;
        }
        // Closing one window, even a black one on another monitor, ends the message loop for the
        // program.
        PostQuitMessage(0);
        return 0;
    }

    LRESULT powerResult = 0;
    if (m_bDesktopChildMode)
    {
        // The monitor's power state reaches a wallpaper behind the icons
        // too: it must not draw while the monitor is off.
        if (uMsg == WM_POWERBROADCAST && HandlePowerMessage(uMsg, wParam, lParam, powerResult))
            return powerResult;
        // A window behind the desktop icons never takes focus or clicks.
        switch (uMsg)
        {
        case WM_ACTIVATE:
        case WM_SETFOCUS:
        case WM_NCACTIVATE: return 0;
        // An update region that is not validated would make Windows send WM_PAINT again and again.
        case WM_PAINT: ValidateRect(hWnd, nullptr); return 0;
        // A nonzero answer says the background is erased, which keeps the class's black brush off
        // the picture.
        case WM_ERASEBKGND: return 1;
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        // The structure is changed before the system acts on it: moves and size changes go
        // through, but stacking order and activation stay as they are.
        case WM_WINDOWPOSCHANGING:
            reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOZORDER | SWP_NOACTIVATE;
            return 0;
        case WM_NCHITTEST: return HTTRANSPARENT;
        // Each branch of this switch returns, so nothing below runs for a desktop child.
        default: return DefWindowProcA(hWnd, uMsg, wParam, lParam);
        }
    }

    if (HandlePowerMessage(uMsg, wParam, lParam, powerResult))
        return powerResult;

    switch (uMsg)
    {
    case WM_SETCURSOR:
        if (m_bActive && m_bReady && !m_bWindowed)
        {
            if (!m_bWallpaperMode && !m_bShowCursorWhenFullscreen)
                SetCursor(nullptr);
            // TRUE ends the handling here. DefWindowProcA would otherwise set the class's arrow
            // and undo the hidden cursor.
            return TRUE;
        }
        break;
    case WM_NCHITTEST:
        // Full screen counts every point as client area, so no part can act as a border or
        // caption.
        if (!m_bWindowed)
            return HTCLIENT;
        break;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself. A drag by the caption arrives as
        // 0xF012, and the mask turns it into 0xF010, which is SC_MOVE.
        switch (wParam & 0xFFF0)
        {
        case SC_KEYMENU:
        case SC_SIZE:
        case SC_MOVE:
            // Returning without DefWindowProcA drops the command, so a full-screen window can't be
            // moved, resized or put into menu mode by key.
            if (!m_bWindowed)
                return 1;
            break;
        default: break;
        }
        break;
    default: break;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// Creates one window, on the first monitor that belongs to the current adapter; the loop returns
// within that monitor's turn. The code after the loop runs only when no monitor matched.
HRESULT CD3DApplication::CreateMainWindow()
{
    const HINSTANCE hInstance = GetModuleInstance();
    RegisterFrameworkClass(hInstance);

    // The wallpaper's own window stays hidden unless it lives on the desktop.
    const DWORD dwStyle = (m_bWallpaperMode && !m_bDesktopChildMode) ? WS_POPUP : WS_POPUP | WS_VISIBLE;
    // The creation size is meant for the client area. AdjustWindowRect may move the left and top
    // edges below zero, so later code takes the differences of the edges, not right and bottom
    // alone.
    RECT rcWindowed = {0, 0, static_cast<LONG>(m_dwCreationWidth), static_cast<LONG>(m_dwCreationHeight)};
    AdjustWindowRect(&rcWindowed, dwStyle, FALSE);

    // A child of the desktop is placed in its parent's coordinates, which
    // start at the virtual desktop's top-left corner.
    POINT origin = {0, 0};
    // With a second monitor to the left at x = -1920, origin.x becomes -1920. OffsetRect then
    // moves that monitor's rectangle to start at 0 and the primary's to start at 1920. Starting
    // from 0 is enough, since the primary monitor's corner is at (0, 0).
    if (m_bDesktopChildMode)
    {
        for (const MonitorRecord& monitor : m_Monitors)
        {
            if (!monitor.hMonitor)
                continue;
            origin.x = std::min(origin.x, monitor.rcMonitor.left);
            origin.y = std::min(origin.y, monitor.rcMonitor.top);
        }
    }

    for (MonitorRecord& monitor : m_Monitors)
    {
        if (!monitor.hMonitor || monitor.nAdapter != m_nCurrentAdapter)
            continue;
        RECT rect = monitor.rcMonitor;
        // Only a plain window on the first adapter takes the creation size; all other cases cover
        // the whole monitor.
        if (m_nCurrentAdapter == 0 && m_bWindowed && !m_bWallpaperMode)
        {
            rect.right = rect.left + (rcWindowed.right - rcWindowed.left);
            rect.bottom = rect.top + (rcWindowed.bottom - rcWindowed.top);
        }

        // A wallpaper keeps the rate the application chose for it.
        if (!m_bWallpaperMode)
            m_fMaxFrameRate = MaxFrameRateForRefreshRate(monitor.nRefreshRate);
        m_fRefreshRate = static_cast<float>(KnownRefreshRate(monitor.nRefreshRate));

        DWORD dwWindowStyle = dwStyle;
        DWORD dwExStyle = m_bWindowed ? 0 : WS_EX_TOPMOST;
        HWND hParent = nullptr;
        if (m_bWindowed && m_bDesktopChildMode)
        {
            // False does not cancel an earlier fallback, because FindDesktopParent joins it with
            // the stored flag. The search polls the shell and can hold this thread for several
            // seconds.
            FindDesktopParent(false);
            if (!m_hDesktopParent)
            {
                g_Log.Printf("No desktop window to place the wallpaper behind the icons\n");
                ReportFatalError(D3DAppError::ErrWallpaperInit);
                return E_FAIL;
            }
            dwWindowStyle = WS_CHILD | WS_VISIBLE;
            dwExStyle = m_bDesktopParentFallback ? WS_EX_LAYERED : 0;
            OffsetRect(&rect, -origin.x, -origin.y);
            hParent = m_hDesktopParent;
        }

        m_hWnd = CreateWindowExA(dwExStyle, kWindowClass, m_WindowTitle.c_str(), dwWindowStyle, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, hParent, nullptr, hInstance, nullptr);
        if (!m_hWnd)
        {
            // A window that refuses its WM_CREATE leaves no error code.
            const DWORD dwError = GetLastError();
            CheckHResult(dwError ? HRESULT_FROM_WIN32(dwError) : E_FAIL, "CD3DApplication::CreateMainWindow",
                         ("CreateWindowExA for monitor " + monitor.DeviceName).c_str());
            return S_OK;
        }
        // Marks the monitor as taken for CreateOtherMonitorWindows.
        monitor.hWnd = m_hWnd;
        // For a desktop child this rectangle is in the parent's coordinates, otherwise in screen
        // coordinates.
        m_rcMainWindow = rect;

        if (m_bDesktopChildMode && m_bDesktopParentFallback)
        {
            // A layered window is not shown until its attributes are set; 255 makes it fully
            // opaque.
            SetLayeredWindowAttributes(m_hWnd, 0, 255, LWA_ALPHA);
            const HWND hIcons = FindWindowExA(m_hDesktopParent, nullptr, "SHELLDLL_DefView", nullptr);
            SetWindowPos(m_hWnd, hIcons, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
            RedrawWindow(nullptr, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        }
        SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, static_cast<LPARAM>(GetClassLongPtrA(m_hWnd, GCLP_HICON)));

        m_nVideoMemorySize = AdapterMemoryOfMonitor(monitor);
        return S_OK;
    }

    // The adapter index may lie outside the list, and the log then shows an empty device name.
    const std::string adapterDevice = static_cast<size_t>(m_nCurrentAdapter) < m_Adapters.size()
                                          ? BoundedText(m_Adapters[m_nCurrentAdapter].d3dAdapterIdentifier.DeviceName)
                                          : std::string();
    g_Log.Printf("No monitor on the desktop belongs to adapter %i (display device \"%s\")\n",
                 static_cast<int>(m_nCurrentAdapter), adapterDevice.c_str());
    for (size_t nMonitor = 0; nMonitor < m_Monitors.size(); ++nMonitor)
        g_Log.Printf("Monitor %u: display device \"%s\", adapter record %i\n", static_cast<unsigned>(nMonitor),
                     m_Monitors[nMonitor].DeviceName.c_str(), static_cast<int>(m_Monitors[nMonitor].nAdapter));
    return S_OK;
}

// Must run after CreateMainWindow, whose monitor is recognised by its stored handle. A second call
// creates only windows that are absent, including those whose creation failed before.
void CD3DApplication::CreateOtherMonitorWindows()
{
    for (MonitorRecord& monitor : m_Monitors)
    {
        if (!monitor.hMonitor || monitor.hWnd)
            continue;
        const RECT& rect = monitor.rcMonitor;
        // The windows are created hidden, whatever the main style says.
        monitor.hWnd = CreateWindowExA(WS_EX_TOPMOST, kWindowClass, m_WindowTitle.c_str(),
                                       m_dwWindowStyle & ~WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                                       rect.bottom - rect.top, nullptr, nullptr, GetModuleInstance(), nullptr);
    }
}
