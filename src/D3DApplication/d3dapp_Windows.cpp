// The monitors, the framework's windows (the main one, black ones on the
// other monitors, or a child of the desktop behind the icons) and the
// device with its fallbacks.

#include "D3DApplication/d3dapp.h"

#include "D3DApplication/D3DAppErrors.h"
#include "D3DApplication/D3DAppServices.h"
#include "Engine/Graphics/DXErrorString.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/MouseInput.h"
#include "Engine/Reporting/SystemInfo.h"
#include "Engine/Utils/Timer.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
constexpr const char* kWindowClass = "Direct3D Window";
constexpr WORD kIconResource = 100;
constexpr size_t kMaxMonitors = 9;
// The shell's message that makes the window behind the desktop icons.
constexpr UINT kDesktopWorkerMessage = 0x052C;
constexpr DWORD kDesktopMessageTimeout = 1000;
constexpr DWORD kDesktopSearchMilliseconds = 5000;
constexpr DWORD kDesktopSearchStep = 10;

LRESULT CALLBACK FrameworkWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    CD3DApplication* pApplication = CD3DApplication::GetApplication();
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

// A text field of a structure the system or a driver filled.
template <size_t N>
std::string BoundedText(const char (&text)[N])
{
    return std::string(text, strnlen(text, N));
}

void LogTextureMemory(IDirect3DDevice9* pDevice)
{
    g_Log.Printf("Available texture memory: %.2f MB\n", pDevice->GetAvailableTextureMem() / 1048576.0);
}

bool IsWindows8OrLater()
{
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    version.dwMajorVersion = 6;
    version.dwMinorVersion = 2;
    version.wServicePackMajor = 0;
    DWORDLONG dwlCondition = 0;
    dwlCondition = VerSetConditionMask(dwlCondition, VER_MAJORVERSION, VER_GREATER_EQUAL);
    dwlCondition = VerSetConditionMask(dwlCondition, VER_MINORVERSION, VER_GREATER_EQUAL);
    dwlCondition = VerSetConditionMask(dwlCondition, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, dwlCondition) !=
           FALSE;
}

HWND FindProgman()
{
    return FindWindowA("Progman", "Program Manager");
}

// The windows the device presents to must be up to date before it takes
// them over.
void DispatchWaitingMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The video memory of the monitor's adapter from the system's inventory; 0
// (DirectDraw is asked then) when it has none. The inventory is a WMI query
// of a noticeable fraction of a second and does not change while the
// program runs.
uint32_t AdapterMemoryOfMonitor(const MonitorRecord& monitor)
{
    static std::map<std::string, uint32_t> s_Answers;
    const auto known = s_Answers.find(monitor.DeviceName);
    if (known != s_Answers.end())
        return known->second;
    uint32_t nBytes = 0;
    SystemInfo::QueryVideoControllers(monitor.hMonitor, nBytes);
    s_Answers[monitor.DeviceName] = nBytes;
    return nBytes;
}

D3DPRESENT_PARAMETERS* FirstOf(std::vector<D3DPRESENT_PARAMETERS>& parameters)
{
    return parameters.empty() ? nullptr : parameters.data();
}
} // namespace

std::vector<MonitorRecord> BuildMonitorRecords(const std::vector<DisplayDeviceEntry>& devices,
                                               const std::vector<AdapterRecord>& adapters)
{
    std::vector<MonitorRecord> monitors;
    for (const DisplayDeviceEntry& entry : devices)
    {
        if (monitors.size() >= kMaxMonitors)
            break;
        const DISPLAY_DEVICEA& device = entry.Device;
        if (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER)
            continue;
        // A display device not attached to the desktop drives no monitor.
        if (!(device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP))
            continue;

        MonitorRecord monitor;
        monitor.DeviceName = BoundedText(device.DeviceName);
        monitor.AdapterDescription = BoundedText(device.DeviceString);
        monitor.MonitorDescription = entry.MonitorDescription;
        for (size_t nAdapter = 0; nAdapter < adapters.size(); ++nAdapter)
        {
            if (BoundedText(adapters[nAdapter].d3dAdapterIdentifier.DeviceName) == monitor.DeviceName)
            {
                monitor.nAdapter = static_cast<int32_t>(nAdapter);
                break;
            }
        }
        if (!(device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE))
        {
            monitor.rcMonitor.left = entry.Position.x;
            monitor.rcMonitor.top = entry.Position.y;
        }
        monitor.rcMonitor.right = monitor.rcMonitor.left + static_cast<LONG>(entry.nWidth);
        monitor.rcMonitor.bottom = monitor.rcMonitor.top + static_cast<LONG>(entry.nHeight);
        monitor.nRefreshRate = entry.nFrequency;
        g_Log.Printf("Monitor %u found. l: %i r: %i t: %i b: %i %u Hz\n", static_cast<unsigned>(monitors.size()),
                     static_cast<int>(monitor.rcMonitor.left), static_cast<int>(monitor.rcMonitor.right),
                     static_cast<int>(monitor.rcMonitor.top), static_cast<int>(monitor.rcMonitor.bottom),
                     static_cast<unsigned>(monitor.nRefreshRate));
        monitors.push_back(std::move(monitor));
    }
    return monitors;
}

std::string DescribeDevice(D3DDEVTYPE deviceType, DWORD dwBehavior, const char* pszAdapter)
{
    std::string text = deviceType == D3DDEVTYPE_REF ? "REF" : deviceType == D3DDEVTYPE_HAL ? "HAL" : "SW";
    const bool bSimulated = deviceType != D3DDEVTYPE_HAL;
    if ((dwBehavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) && (dwBehavior & D3DCREATE_PUREDEVICE))
        text += bSimulated ? " (simulated pure hw vp)" : " (pure hw vp)";
    else if (dwBehavior & D3DCREATE_HARDWARE_VERTEXPROCESSING)
        text += bSimulated ? " (simulated hw vp)" : " (hw vp)";
    else if (dwBehavior & D3DCREATE_MIXED_VERTEXPROCESSING)
        text += bSimulated ? " (simulated mixed vp)" : " (mixed vp)";
    else if (dwBehavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        text += " (sw vp)";
    if (deviceType == D3DDEVTYPE_HAL)
    {
        text += ": ";
        text += pszAdapter;
    }
    return text;
}

MultisampleChoice ChooseMultisampling(IDirect3D9& d3d, UINT nAdapter, D3DDEVTYPE deviceType, D3DFORMAT format,
                                      bool bWindowed, uint32_t nMode, uint32_t nLevel)
{
    MultisampleChoice choice;
    if (nMode == 1)
    {
        DWORD dwQualityLevels = 0;
        // A failed query leaves no level to choose from.
        if (SUCCEEDED(d3d.CheckDeviceMultiSampleType(nAdapter, deviceType, format, bWindowed,
                                                     D3DMULTISAMPLE_NONMASKABLE, &dwQualityLevels)) &&
            dwQualityLevels > 0)
        {
            choice.Type = D3DMULTISAMPLE_NONMASKABLE;
            choice.dwQuality = std::min<DWORD>(nLevel, dwQualityLevels - 1);
        }
    }
    else if (nMode == 2 && nLevel >= 1)
    {
        const D3DMULTISAMPLE_TYPE type = nLevel == 1   ? D3DMULTISAMPLE_2_SAMPLES
                                         : nLevel == 2 ? D3DMULTISAMPLE_4_SAMPLES
                                                       : D3DMULTISAMPLE_8_SAMPLES;
        if (SUCCEEDED(d3d.CheckDeviceMultiSampleType(nAdapter, deviceType, format, bWindowed, type, nullptr)))
            choice.Type = type;
    }
    const bool bWanted = nMode == 1 || (nMode == 2 && nLevel >= 1);
    if (bWanted && choice.Type == D3DMULTISAMPLE_NONE)
        g_Log.Printf("Antialiasing mode %u level %u is not supported by the device: no multisampling\n",
                     static_cast<unsigned>(nMode), static_cast<unsigned>(nLevel));
    return choice;
}

DesktopParentSearch FindDesktopParentWindow(HWND hCurrent, bool bUseFallback, bool bWindows8OrLater,
                                            DWORD dwSearchMilliseconds)
{
    DesktopParentSearch search;
    search.hParent = hCurrent;
    search.bFallback = bUseFallback;
    const HWND hProgman = FindProgman();
    if (!hProgman)
        return search;
    DWORD_PTR dwAnswer = 0;
    SendMessageTimeoutA(hProgman, kDesktopWorkerMessage, 13, 0, SMTO_NORMAL, kDesktopMessageTimeout, &dwAnswer);
    SendMessageTimeoutA(hProgman, kDesktopWorkerMessage, 13, 1, SMTO_NORMAL, kDesktopMessageTimeout, &dwAnswer);
    if (search.bFallback)
    {
        search.hParent = hProgman;
        return search;
    }

    // The window behind the icons is the worker that follows the one
    // holding the icon view.
    HWND hWorker = nullptr;
    HWND hBehindIcons = nullptr;
    const DWORD dwStart = GetTickCount();
    while (!hBehindIcons && GetTickCount() - dwStart < dwSearchMilliseconds)
    {
        Sleep(kDesktopSearchStep);
        hWorker = FindWindowExA(nullptr, hWorker, "WorkerW", nullptr);
        if (hWorker && FindWindowExA(hWorker, nullptr, "SHELLDLL_DefView", nullptr))
            hBehindIcons = FindWindowExA(nullptr, hWorker, "WorkerW", nullptr);
    }
    if (!hBehindIcons)
        return FindDesktopParentWindow(hCurrent, true, bWindows8OrLater, dwSearchMilliseconds);
    if (bWindows8OrLater)
        search.hParent = hBehindIcons;
    else
    {
        // Windows 7 draws the desktop in Progman; its worker would cover us.
        ShowWindow(hBehindIcons, SW_HIDE);
        search.hParent = hProgman;
    }
    return search;
}

LRESULT CD3DApplication::HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_CLOSE)
    {
        ReleaseDevice();
        // A closing wallpaper must not end the running screensaver's state.
        if (!m_bWallpaperMode && m_pPowerSystem)
            m_pPowerSystem->SetScreensaverRunning(false);
        DestroyWindow(hWnd);
        if (hWnd == m_hWnd)
            m_hWnd = nullptr;
        for (MonitorRecord& monitor : m_Monitors)
        {
            if (monitor.hWnd == hWnd)
                monitor.hWnd = nullptr;
        }
        PostQuitMessage(0);
        return 0;
    }

    if (m_bDesktopChildMode)
    {
        // A window behind the desktop icons never takes focus or clicks.
        switch (uMsg)
        {
        case WM_ACTIVATE:
        case WM_SETFOCUS:
        case WM_NCACTIVATE: return 0;
        case WM_PAINT: ValidateRect(hWnd, nullptr); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_WINDOWPOSCHANGING:
            reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOZORDER | SWP_NOACTIVATE;
            return 0;
        case WM_NCHITTEST: return HTTRANSPARENT;
        default: return DefWindowProcA(hWnd, uMsg, wParam, lParam);
        }
    }

    LRESULT powerResult = 0;
    if (HandlePowerMessage(uMsg, wParam, lParam, powerResult))
        return powerResult;

    switch (uMsg)
    {
    case WM_SETCURSOR:
        if (m_bActive && m_bReady && !m_bWindowed)
        {
            if (!m_bWallpaperMode && !m_bShowCursorWhenFullscreen)
                SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_NCHITTEST:
        if (!m_bWindowed)
            return HTCLIENT;
        break;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0)
        {
        case SC_KEYMENU:
        case SC_SIZE:
        case SC_MOVE:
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

void CD3DApplication::EnumerateMonitors()
{
    std::vector<DisplayDeviceEntry> devices;
    DISPLAY_DEVICEA device = {};
    device.cb = sizeof(device);
    for (DWORD dwDevice = 0; EnumDisplayDevicesA(nullptr, dwDevice, &device, 0); ++dwDevice, device.cb = sizeof(device))
    {
        DisplayDeviceEntry entry;
        entry.Device = device;
        DISPLAY_DEVICEA attached = {};
        attached.cb = sizeof(attached);
        if (EnumDisplayDevicesA(device.DeviceName, 0, &attached, 0))
            entry.MonitorDescription = BoundedText(attached.DeviceString);
        DEVMODEA mode = {};
        mode.dmSize = sizeof(mode);
        if ((device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) &&
            EnumDisplaySettingsA(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode))
        {
            entry.Position = mode.dmPosition;
            entry.nWidth = mode.dmPelsWidth;
            entry.nHeight = mode.dmPelsHeight;
            entry.nFrequency = mode.dmDisplayFrequency;
        }
        devices.push_back(entry);
    }
    m_Monitors = BuildMonitorRecords(devices, m_Adapters);
    for (MonitorRecord& monitor : m_Monitors)
        monitor.hMonitor = MonitorFromRect(&monitor.rcMonitor, MONITOR_DEFAULTTONULL);
}

HRESULT CD3DApplication::CreateMainWindow()
{
    const HINSTANCE hInstance = GetModuleInstance();
    RegisterFrameworkClass(hInstance);

    // The wallpaper's own window stays hidden unless it lives on the desktop.
    const DWORD dwStyle = (m_bWallpaperMode && !m_bDesktopChildMode) ? WS_POPUP : WS_POPUP | WS_VISIBLE;
    RECT rcWindowed = {0, 0, static_cast<LONG>(m_dwCreationWidth), static_cast<LONG>(m_dwCreationHeight)};
    AdjustWindowRect(&rcWindowed, dwStyle, FALSE);

    // A child of the desktop is placed in its parent's coordinates, which
    // start at the virtual desktop's top-left corner.
    POINT origin = {0, 0};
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
        if (m_nCurrentAdapter == 0 && m_bWindowed && !m_bWallpaperMode)
        {
            rect.right = rect.left + (rcWindowed.right - rcWindowed.left);
            rect.bottom = rect.top + (rcWindowed.bottom - rcWindowed.top);
        }

        m_fMaxFrameRate = MaxFrameRateForRefreshRate(monitor.nRefreshRate);
        m_fRefreshRate = static_cast<float>(KnownRefreshRate(monitor.nRefreshRate));

        DWORD dwWindowStyle = dwStyle;
        DWORD dwExStyle = m_bWindowed ? 0 : WS_EX_TOPMOST;
        HWND hParent = nullptr;
        if (m_bWindowed && m_bDesktopChildMode)
        {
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
            g_Log.Printf("CreateWindowExA FAILED for monitor %s: error %u\n", monitor.DeviceName.c_str(),
                         static_cast<unsigned>(GetLastError()));
            return S_OK;
        }
        monitor.hWnd = m_hWnd;
        m_rcMainWindow = rect;

        if (m_bDesktopChildMode && m_bDesktopParentFallback)
        {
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

void CD3DApplication::FindDesktopParent(bool bUseFallback)
{
    const DesktopParentSearch search = FindDesktopParentWindow(
        m_hDesktopParent, m_bDesktopParentFallback || bUseFallback, IsWindows8OrLater(), kDesktopSearchMilliseconds);
    m_hDesktopParent = search.hParent;
    m_bDesktopParentFallback = search.bFallback;
}

void CD3DApplication::RefreshDesktopWorker()
{
    const HWND hProgman = FindProgman();
    if (hProgman)
        SendMessageA(hProgman, kDesktopWorkerMessage, 13, 1);
}

HRESULT CD3DApplication::InitializeDevice()
{
    BeforeCreateDevice();

    AdapterRecord& adapter = m_Adapters[static_cast<size_t>(m_nCurrentAdapter)];
    DeviceRecord& device = adapter.Devices[adapter.dwCurrentDevice];
    const DisplayModeRecord& mode = device.Modes[device.dwCurrentMode];

    // One device over several monitors cannot wait for each one's retrace.
    if (m_bMultihead)
        m_bVSync = false;

    m_d3dpp = {};
    m_d3dpp.Windowed = m_bWindowed;
    m_d3dpp.BackBufferCount = 1;
    m_d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_d3dpp.EnableAutoDepthStencil = !m_bMultihead && m_bUseDepthBuffer;
    m_d3dpp.AutoDepthStencilFormat = mode.DepthStencilFormat;
    m_d3dpp.hDeviceWindow = m_hWnd;
    m_d3dpp.PresentationInterval = m_bVSync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    if (m_bWindowed)
    {
        m_d3dpp.BackBufferWidth = static_cast<UINT>(m_rcWindowClient.right - m_rcWindowClient.left);
        m_d3dpp.BackBufferHeight = static_cast<UINT>(m_rcWindowClient.bottom - m_rcWindowClient.top);
        m_d3dpp.BackBufferFormat = adapter.d3ddmDesktop.Format;
    }
    else
    {
        m_d3dpp.BackBufferWidth = mode.Width;
        m_d3dpp.BackBufferHeight = mode.Height;
        m_d3dpp.BackBufferFormat = mode.Format;
    }
    const MultisampleChoice multisample =
        ChooseMultisampling(*m_pD3D.Get(), adapter.nOrdinal, device.DeviceType, m_d3dpp.BackBufferFormat, m_bWindowed,
                            m_nMultisampleMode, m_nMultisampleLevel);
    m_d3dpp.MultiSampleType = multisample.Type;
    m_d3dpp.MultiSampleQuality = multisample.dwQuality;

    UINT nAdapter = adapter.nOrdinal;
    D3DDEVTYPE deviceType = device.DeviceType;
    DWORD dwBehavior = mode.dwBehavior;
    for (const AdapterRecord& other : m_Adapters)
    {
        // The performance tool's adapter works only with the reference type.
        if (BoundedText(other.d3dAdapterIdentifier.Description).find("PerfHUD") != std::string::npos)
        {
            nAdapter = other.nOrdinal;
            deviceType = D3DDEVTYPE_REF;
            dwBehavior = D3DCREATE_HARDWARE_VERTEXPROCESSING;
            break;
        }
    }

    if (m_bShowBlackScreens || m_bMultihead)
    {
        for (MonitorRecord& monitor : m_Monitors)
        {
            if (!monitor.hMonitor || monitor.hWnd)
                continue;
            const RECT& rect = monitor.rcMonitor;
            // Shown once the device exists.
            monitor.hWnd = CreateWindowExA(WS_EX_TOPMOST, kWindowClass, m_WindowTitle.c_str(),
                                           m_dwWindowStyle & ~WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                                           rect.bottom - rect.top, nullptr, nullptr, GetModuleInstance(), nullptr);
        }
    }

    HWND hFocus = m_hWndFocus;
    if (m_bMultihead)
    {
        dwBehavior |= D3DCREATE_ADAPTERGROUP_DEVICE;
        const UINT nGroup = std::max<UINT>(1, device.d3dCaps.NumberOfAdaptersInGroup);
        m_GroupPresentParameters.assign(nGroup, m_d3dpp);
        for (UINT nOther = 0; nOther < nGroup; ++nOther)
        {
            if (static_cast<int32_t>(nOther) == m_nCurrentAdapter)
                continue;
            SetDisplayModes(nOther);
            D3DPRESENT_PARAMETERS& parameters = m_GroupPresentParameters[nOther];
            parameters.hDeviceWindow = AdapterWindow(nOther);
            if (nOther < m_Adapters.size())
            {
                const AdapterRecord& record = m_Adapters[nOther];
                const DeviceRecord& otherDevice = record.Devices[record.dwCurrentDevice];
                const DisplayModeRecord& otherMode = otherDevice.Modes[otherDevice.dwCurrentMode];
                parameters.BackBufferWidth = otherMode.Width;
                parameters.BackBufferHeight = otherMode.Height;
                parameters.BackBufferFormat = otherMode.Format;
            }
        }
        hFocus = AdapterWindow(0);
        m_pPresentParameters = FirstOf(m_GroupPresentParameters);
    }
    else
    {
        m_GroupPresentParameters.clear();
        m_pPresentParameters = &m_d3dpp;
    }

    D3DDEVTYPE createdType = deviceType;
    const HRESULT hrCreate = CreateDeviceWithFallbacks(nAdapter, deviceType, dwBehavior, hFocus, createdType);
    if (FAILED(hrCreate))
        return hrCreate;

    for (const MonitorRecord& monitor : m_Monitors)
    {
        if (monitor.hWnd && monitor.hWnd != m_hWnd)
            ShowWindow(monitor.hWnd, SW_SHOWMAXIMIZED);
    }

    CDeviceStateCache::Instance().SetDevice(m_pd3dDevice.Get());

    if (IDirectInputDevice8A* pMouse = CMouseInput::Instance().GetDevice())
    {
        pMouse->SetDataFormat(&c_dfDIMouse);
        pMouse->Acquire();
    }

    m_pd3dDevice->GetDeviceCaps(&m_d3dCaps);
    m_fWidthScale = m_d3dpp.BackBufferWidth / 1024.0f;
    m_fHeightScale = m_d3dpp.BackBufferHeight / 768.0f;

    m_DeviceStats = DescribeDevice(createdType, m_dwCreateFlags, adapter.d3dAdapterIdentifier.Description);
    g_Log.Printf("Using device: %s\n", m_DeviceStats.c_str());
    LogTextureMemory(m_pd3dDevice.Get());
    g_Log.Printf("\n");

    ComPtr<IDirect3DSurface9> pBackBuffer;
    if (SUCCEEDED(m_pd3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, pBackBuffer.GetAddressOf())))
        pBackBuffer->GetDesc(&m_d3dsdBackBuffer);

    if (m_bMultihead)
    {
        const HRESULT hrTargets = SetUpMultiheadTargets(mode.DepthStencilFormat);
        if (FAILED(hrTargets))
            return hrTargets;
    }

    if (m_bWallpaperMode && m_bDesktopChildMode)
        m_bWallpaperRenderingActive = true;

    const HRESULT hrObjects = InitDeviceObjects();
    m_pGlobalTimer->Reset(0.0f);
    m_pGlobalTimer->Pause();
    LogTextureMemory(m_pd3dDevice.Get());

    if (FAILED(hrObjects))
    {
        g_Log.Write("Error: InitDeviceObjects FAILED!\n");
        InvalidateResources();
        DeleteResources();
        ForgetDevice();
        return hrObjects;
    }
    m_bActive = true;
    return S_OK;
}

HRESULT CD3DApplication::CreateDeviceWithFallbacks(UINT nAdapter, D3DDEVTYPE deviceType, DWORD dwBehavior, HWND hFocus,
                                                   D3DDEVTYPE& createdType)
{
    AdapterRecord& adapter = m_Adapters[static_cast<size_t>(m_nCurrentAdapter)];
    DeviceRecord& device = adapter.Devices[adapter.dwCurrentDevice];
    const DisplayModeRecord& mode = device.Modes[device.dwCurrentMode];
    const HWND hMainWindow = m_hWnd;

    const auto create =
        [&](UINT nOrdinal, D3DDEVTYPE type, HWND hWindow, DWORD dwFlags, D3DPRESENT_PARAMETERS* pParameters)
    {
        m_dwCreateFlags = dwFlags;
        createdType = type;
        return m_pD3D->CreateDevice(nOrdinal, type, hWindow, dwFlags, pParameters,
                                    m_pd3dDevice.ReleaseAndGetAddressOf());
    };
    // No other set-up helps a device that is lost.
    const auto isLost = [](HRESULT hr)
    {
        if (hr != D3DERR_DEVICELOST)
            return false;
        g_Log.Printf("Can't CreateDevice: %s!\n", DXGetErrorString(hr));
        return true;
    };
    const auto announce = [](HRESULT hrFailed, const char* pszWhat)
    {
        g_Log.Printf("ERROR: Failed to create device %s\n", DXGetErrorString(hrFailed));
        g_Log.Printf("       Trying to create device %s\n", pszWhat);
    };

    HRESULT hr = create(nAdapter, deviceType, hFocus, dwBehavior | D3DCREATE_MULTITHREADED, m_pPresentParameters);

    if (FAILED(hr) && m_bMultihead)
    {
        if (isLost(hr))
            return hr;
        g_Log.Printf("ERROR: Failed to create multihead device %s\n", DXGetErrorString(hr));
        m_bWindowed = true;
        DispatchWaitingMessages();
        const UINT nAdapters = m_pD3D->GetAdapterCount();
        if (m_GroupPresentParameters.size() < nAdapters)
            m_GroupPresentParameters.resize(nAdapters, m_d3dpp);
        for (UINT nOrdinal = 0; nOrdinal < nAdapters; ++nOrdinal)
        {
            D3DDISPLAYMODE desktop = {};
            m_pD3D->GetAdapterDisplayMode(nOrdinal, &desktop);
            D3DPRESENT_PARAMETERS& parameters = m_GroupPresentParameters[nOrdinal];
            parameters.hDeviceWindow = AdapterWindow(nOrdinal);
            if (parameters.hDeviceWindow)
                SetWindowPos(parameters.hDeviceWindow, nullptr, 0, 0, static_cast<int>(desktop.Width),
                             static_cast<int>(desktop.Height),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER |
                                 SWP_NOSENDCHANGING);
            parameters.Windowed = TRUE;
            parameters.BackBufferWidth = desktop.Width;
            parameters.BackBufferHeight = desktop.Height;
            parameters.BackBufferFormat = desktop.Format;
            parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
        }

        RECT rcClient = {};
        GetClientRect(hMainWindow, &rcClient);
        D3DPRESENT_PARAMETERS windowed = m_d3dpp;
        windowed.Windowed = TRUE;
        windowed.EnableAutoDepthStencil = m_bUseDepthBuffer;
        windowed.BackBufferWidth = static_cast<UINT>(rcClient.right - rcClient.left);
        windowed.BackBufferHeight = static_cast<UINT>(rcClient.bottom - rcClient.top);
        windowed.BackBufferFormat = adapter.d3ddmDesktop.Format;
        windowed.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
        windowed.MultiSampleType = D3DMULTISAMPLE_NONE;
        windowed.MultiSampleQuality = 0;
        windowed.hDeviceWindow = hMainWindow;
        hr = create(adapter.nOrdinal, device.DeviceType, hMainWindow,
                    (dwBehavior & ~D3DCREATE_ADAPTERGROUP_DEVICE) | D3DCREATE_MULTITHREADED, &windowed);
        for (UINT nOrdinal = 0; nOrdinal < nAdapters && SUCCEEDED(hr); ++nOrdinal)
        {
            if (nOrdinal == adapter.nOrdinal)
                continue;
            ComPtr<IDirect3DSwapChain9> pSwapChain;
            hr =
                m_pd3dDevice->CreateAdditionalSwapChain(&m_GroupPresentParameters[nOrdinal], pSwapChain.GetAddressOf());
            if (SUCCEEDED(hr))
                m_SwapChains.push_back(pSwapChain);
            else
            {
                g_Log.Printf("ERROR: Failed to create additional swap chain\n");
                m_SwapChains.clear();
            }
        }
        if (SUCCEEDED(hr))
        {
            m_d3dpp = windowed;
            m_pPresentParameters = &m_d3dpp;
        }
    }

    if (FAILED(hr) && m_bMultihead)
    {
        if (isLost(hr))
            return hr;
        g_Log.Printf("ERROR: Failed to create device in multi head mode: %s\n", DXGetErrorString(hr));
        g_Log.Printf("       Trying to create device when multi head mode is disabled\n");
        m_bMultihead = false;
        m_SwapChains.clear();
        m_GroupPresentParameters.clear();
        nAdapter = adapter.nOrdinal;
        deviceType = device.DeviceType;
        dwBehavior &= ~D3DCREATE_ADAPTERGROUP_DEVICE;
        hFocus = hMainWindow;
        m_d3dpp.EnableAutoDepthStencil = m_bUseDepthBuffer;
        m_pPresentParameters = &m_d3dpp;
        hr = create(nAdapter, deviceType, hFocus, dwBehavior | D3DCREATE_MULTITHREADED, m_pPresentParameters);
    }

    const struct
    {
        bool (*pfnApplies)(const D3DPRESENT_PARAMETERS&);
        void (*pfnChange)(D3DPRESENT_PARAMETERS&);
        const char* pszWhat;
    } fallbacks[] = {
        // Antialiasing is the first thing to give up.
        {[](const D3DPRESENT_PARAMETERS& pp) { return pp.MultiSampleType != D3DMULTISAMPLE_NONE; },
         [](D3DPRESENT_PARAMETERS& pp)
         {
             pp.MultiSampleType = D3DMULTISAMPLE_NONE;
             pp.MultiSampleQuality = 0;
         },
         "without multisampling"},
        {[](const D3DPRESENT_PARAMETERS& pp) { return pp.PresentationInterval != D3DPRESENT_INTERVAL_ONE; },
         [](D3DPRESENT_PARAMETERS& pp) { pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE; },
         "with D3DPRESENT_INTERVAL_ONE"},
        {[](const D3DPRESENT_PARAMETERS& pp) { return !pp.Windowed; },
         [](D3DPRESENT_PARAMETERS& pp) { pp.Windowed = TRUE; }, "in windowed mode"},
    };
    for (const auto& fallback : fallbacks)
    {
        if (SUCCEEDED(hr) || !fallback.pfnApplies(*m_pPresentParameters))
            continue;
        if (isLost(hr))
            return hr;
        announce(hr, fallback.pszWhat);
        fallback.pfnChange(*m_pPresentParameters);
        hr = create(nAdapter, deviceType, hFocus, dwBehavior | D3DCREATE_MULTITHREADED, m_pPresentParameters);
    }

    if (FAILED(hr))
    {
        if (isLost(hr))
            return hr;
        announce(hr, "in 640x480x16 mode");
        m_d3dpp.BackBufferWidth = 640;
        m_d3dpp.BackBufferHeight = 480;
        m_d3dpp.BackBufferFormat = D3DFMT_R5G6B5;
        m_d3dpp.SwapEffect = D3DSWAPEFFECT_COPY;
        m_pPresentParameters = &m_d3dpp;
        hr = create(adapter.nOrdinal, device.DeviceType, hFocus, mode.dwBehavior, &m_d3dpp);
        if (FAILED(hr))
        {
            g_Log.Printf("Can't CreateDevice: %s!\n", DXGetErrorString(hr));
            return hr;
        }
        device.dwCurrentMode = FindModeIndex(static_cast<uint32_t>(m_nCurrentAdapter), 640, 480, D3DFMT_R5G6B5);
    }
    m_bWindowed = m_pPresentParameters->Windowed != FALSE;
    return S_OK;
}

HWND CD3DApplication::AdapterWindow(UINT nAdapter) const
{
    for (const MonitorRecord& monitor : m_Monitors)
    {
        if (monitor.nAdapter == static_cast<int32_t>(nAdapter))
            return monitor.hWnd;
    }
    return nullptr;
}

HRESULT CD3DApplication::SetUpMultiheadTargets(D3DFORMAT depthFormat)
{
    if (m_bUseDepthBuffer)
    {
        const RECT& rcMain = m_rcMainWindow;
        const HRESULT hr = CDeviceStateCache::Instance().CreateDepthStencilSurface(
            static_cast<UINT>(rcMain.right - rcMain.left), static_cast<UINT>(rcMain.bottom - rcMain.top), depthFormat,
            m_d3dpp.MultiSampleType, m_d3dpp.MultiSampleQuality, TRUE,
            m_pMultiheadDepthStencil.ReleaseAndGetAddressOf());
        if (FAILED(hr))
        {
            g_Log.Printf("ERROR: Failed to create depth stencil surface: %s\n", DXGetErrorString(hr));
            m_pProcessControl->EndProcess(0);
            return hr;
        }
        m_pd3dDevice->SetDepthStencilSurface(m_pMultiheadDepthStencil.Get());
    }
    if (m_nCurrentAdapter == 0)
        return S_OK;

    // The main monitor's picture is drawn into its own swap chain.
    ComPtr<IDirect3DSurface9> pBackBuffer;
    if (FAILED(GetMainBackBuffer(pBackBuffer, "ERROR: Failed to get main swap chain: ",
                                 "ERROR: Failed to get main swap chain back buffer: ")))
        return S_OK;
    const HRESULT hr = m_pd3dDevice->SetRenderTarget(0, pBackBuffer.Get());
    if (FAILED(hr))
        g_Log.Printf("ERROR: Failed to set render target for main chain: %s\n", DXGetErrorString(hr));
    return S_OK;
}

HRESULT CD3DApplication::GetMainBackBuffer(ComPtr<IDirect3DSurface9>& pBackBuffer, const char* pszChainFailure,
                                           const char* pszBufferFailure)
{
    ComPtr<IDirect3DSwapChain9> pMainChain;
    HRESULT hr = m_pd3dDevice->GetSwapChain(m_SwapChains.empty() ? static_cast<UINT>(m_nCurrentAdapter) : 0,
                                            pMainChain.GetAddressOf());
    if (FAILED(hr))
    {
        g_Log.Printf("%s%s\n", pszChainFailure, DXGetErrorString(hr));
        return hr;
    }
    hr = pMainChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, pBackBuffer.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        g_Log.Printf("%s%s\n", pszBufferFailure, DXGetErrorString(hr));
    return hr;
}

#define LOG_CAPS_U(member) g_Log.Printf(#member " = %u\n", static_cast<unsigned>(caps.member))
#define LOG_CAPS_I(member) g_Log.Printf(#member " = %i\n", static_cast<int>(caps.member))
#define LOG_CAPS_F(member) g_Log.Printf(#member " = %f\n", static_cast<double>(caps.member))
#define LOG_CAPS_VERSION(member)                                                                                       \
    g_Log.Printf(#member " = %u.%u\n", static_cast<unsigned>(D3DSHADER_VERSION_MAJOR(caps.member)),                    \
                 static_cast<unsigned>(D3DSHADER_VERSION_MINOR(caps.member)))

void CD3DApplication::LogDeviceCaps(const D3DCAPS9& caps)
{
    LOG_CAPS_U(Caps);
    LOG_CAPS_U(Caps2);
    LOG_CAPS_U(Caps3);
    LOG_CAPS_U(CursorCaps);
    LOG_CAPS_U(DevCaps);
    LOG_CAPS_U(PrimitiveMiscCaps);
    LOG_CAPS_U(RasterCaps);
    LOG_CAPS_U(ZCmpCaps);
    LOG_CAPS_U(SrcBlendCaps);
    LOG_CAPS_U(DestBlendCaps);
    LOG_CAPS_U(AlphaCmpCaps);
    LOG_CAPS_U(ShadeCaps);
    LOG_CAPS_U(TextureCaps);
    LOG_CAPS_U(TextureFilterCaps);
    LOG_CAPS_U(CubeTextureFilterCaps);
    LOG_CAPS_U(VolumeTextureFilterCaps);
    LOG_CAPS_U(TextureAddressCaps);
    LOG_CAPS_U(VolumeTextureAddressCaps);
    LOG_CAPS_U(LineCaps);
    LOG_CAPS_U(MaxTextureWidth);
    LOG_CAPS_U(MaxTextureHeight);
    LOG_CAPS_U(MaxVolumeExtent);
    LOG_CAPS_U(MaxTextureRepeat);
    LOG_CAPS_U(MaxTextureAspectRatio);
    LOG_CAPS_U(MaxAnisotropy);
    LOG_CAPS_F(MaxVertexW);
    g_Log.Printf("GuardBand Left,Top,Right,Botton = %f,%f,%f,%f\n", static_cast<double>(caps.GuardBandLeft),
                 static_cast<double>(caps.GuardBandTop), static_cast<double>(caps.GuardBandRight),
                 static_cast<double>(caps.GuardBandBottom));
    LOG_CAPS_F(ExtentsAdjust);
    LOG_CAPS_U(StencilCaps);
    LOG_CAPS_U(FVFCaps);
    LOG_CAPS_U(TextureOpCaps);
    LOG_CAPS_U(MaxTextureBlendStages);
    LOG_CAPS_U(MaxSimultaneousTextures);
    LOG_CAPS_U(VertexProcessingCaps);
    LOG_CAPS_U(MaxActiveLights);
    LOG_CAPS_U(MaxUserClipPlanes);
    LOG_CAPS_U(MaxVertexBlendMatrices);
    LOG_CAPS_U(MaxVertexBlendMatrixIndex);
    LOG_CAPS_F(MaxPointSize);
    LOG_CAPS_U(MaxPrimitiveCount);
    LOG_CAPS_U(MaxVertexIndex);
    LOG_CAPS_U(MaxStreams);
    LOG_CAPS_U(MaxStreamStride);
    LOG_CAPS_VERSION(VertexShaderVersion);
    LOG_CAPS_U(MaxVertexShaderConst);
    LOG_CAPS_VERSION(PixelShaderVersion);
    LOG_CAPS_F(PixelShader1xMaxValue);
    LOG_CAPS_U(DevCaps2);
    LOG_CAPS_U(MasterAdapterOrdinal);
    LOG_CAPS_U(AdapterOrdinalInGroup);
    LOG_CAPS_U(NumberOfAdaptersInGroup);
    LOG_CAPS_U(DeclTypes);
    LOG_CAPS_U(NumSimultaneousRTs);
    LOG_CAPS_U(StretchRectFilterCaps);
    LOG_CAPS_U(VS20Caps.Caps);
    LOG_CAPS_I(VS20Caps.DynamicFlowControlDepth);
    LOG_CAPS_I(VS20Caps.NumTemps);
    LOG_CAPS_I(VS20Caps.StaticFlowControlDepth);
    LOG_CAPS_U(PS20Caps.Caps);
    LOG_CAPS_I(PS20Caps.DynamicFlowControlDepth);
    LOG_CAPS_I(PS20Caps.NumTemps);
    LOG_CAPS_I(PS20Caps.StaticFlowControlDepth);
    LOG_CAPS_I(PS20Caps.NumInstructionSlots);
    LOG_CAPS_U(VertexTextureFilterCaps);
    LOG_CAPS_U(MaxVShaderInstructionsExecuted);
    LOG_CAPS_U(MaxPShaderInstructionsExecuted);
    LOG_CAPS_U(MaxVertexShader30InstructionSlots);
    LOG_CAPS_U(MaxPixelShader30InstructionSlots);
}

#undef LOG_CAPS_U
#undef LOG_CAPS_I
#undef LOG_CAPS_F
#undef LOG_CAPS_VERSION
