// The device: its presentation parameters, multisampling, creation with
// its fallbacks and the multihead set-up.

#include "Engine/D3DApplication/d3dapp.h"

#include "D3DApplication/D3DAppServices.h"
#include "D3DApplication/DeviceCursor.h"
#include "Engine/Graphics/CheckResult.h"
#include "Engine/Graphics/DXErrorString.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/MouseInput.h"
#include "Engine/Utils/TextConversion.h"
#include "Engine/Utils/Timer.h"

#include <algorithm>

namespace
{
// GetAvailableTextureMem reports bytes, and 1048576.0 is one megabyte as a double, so the fraction
// survives: 268435456 bytes is logged as 256.00 MB.
void LogTextureMemory(IDirect3DDevice9* pDevice)
{
    g_Log.Printf("Available texture memory: %.2f MB\n", pDevice->GetAvailableTextureMem() / 1048576.0);
}

// The windows the device presents to must be up to date before it takes
// them over.
void DispatchWaitingMessages()
{
    MSG msg;
    // The null window takes messages for every window of the calling thread. PeekMessageA does not
    // wait, so the loop ends as soon as the queue is empty.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

D3DPRESENT_PARAMETERS* FirstOf(std::vector<D3DPRESENT_PARAMETERS>& parameters)
{
    // data() on an empty vector need not be null, so the empty case is spelled out for callers
    // that test the pointer.
    return parameters.empty() ? nullptr : parameters.data();
}
} // namespace

// Builds the text kept in m_DeviceStats. A HAL device with hardware and pure flags gives "HAL
// (pure hw vp): " followed by the adapter name, while a REF device with the hardware flag alone
// gives "REF (simulated hw vp)" and no name.
std::string DescribeDevice(D3DDEVTYPE deviceType, DWORD dwBehavior, const char* pszAdapter)
{
    std::string text = deviceType == D3DDEVTYPE_REF ? "REF" : deviceType == D3DDEVTYPE_HAL ? "HAL" : "SW";
    const bool bSimulated = deviceType != D3DDEVTYPE_HAL;
    // A pure device carries the hardware flag as well, so this pair is tested first; otherwise the
    // plain hardware branch would catch it.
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

// Turns the two user settings into a sample type and quality the device has confirmed for this
// format and window mode. Mode 1 selects a quality level of the nonmaskable type and mode 2 a
// fixed sample count; in other modes the device is not asked.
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
            // Valid qualities run from 0 to dwQualityLevels - 1, so a level set too high is
            // lowered to the best one: level 5 with 3 quality levels gives 2. The check for more
            // than 0 above keeps the subtraction from wrapping.
            choice.dwQuality = std::min<DWORD>(nLevel, dwQualityLevels - 1);
        }
    }
    else if (nMode == 2 && nLevel >= 1)
    {
        // Level 1 means 2 samples, level 2 means 4, and 3 or more means 8. An unsupported count is
        // not lowered to a smaller one; the choice stays without multisampling.
        const D3DMULTISAMPLE_TYPE type = nLevel == 1   ? D3DMULTISAMPLE_2_SAMPLES
                                         : nLevel == 2 ? D3DMULTISAMPLE_4_SAMPLES
                                                       : D3DMULTISAMPLE_8_SAMPLES;
        if (SUCCEEDED(d3d.CheckDeviceMultiSampleType(nAdapter, deviceType, format, bWindowed, type, nullptr)))
            choice.Type = type;
    }
    // Mode 2 with level 0 counts as switched off, so it ends without multisampling and without a
    // message.
    const bool bWanted = nMode == 1 || (nMode == 2 && nLevel >= 1);
    if (bWanted && choice.Type == D3DMULTISAMPLE_NONE)
        g_Log.Printf("Antialiasing mode %u level %u is not supported by the device: no multisampling\n",
                     static_cast<unsigned>(nMode), static_cast<unsigned>(nLevel));
    return choice;
}

// Depends on the request alone, which keeps the rules for windowed, full-screen and multihead
// presentation in one place. The multisampling fields stay zero here and are filled in by
// InitializeDevice, because the query for them needs the back buffer format chosen below.
D3DPRESENT_PARAMETERS ChoosePresentParameters(const PresentRequest& request)
{
    D3DPRESENT_PARAMETERS d3dpp = {};
    d3dpp.Windowed = request.bWindowed;
    d3dpp.BackBufferCount = 1;
    // Direct3D 9 allows a multisampled back buffer with the discard swap effect alone, so changing
    // this would make the antialiasing settings fail at device creation.
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // A multihead device gets no automatic depth buffer; SetUpMultiheadTargets creates and binds
    // one for it after the device exists.
    d3dpp.EnableAutoDepthStencil = !request.bMultihead && request.bUseDepthBuffer;
    d3dpp.AutoDepthStencilFormat = request.DepthStencilFormat;
    d3dpp.hDeviceWindow = request.hWnd;
    // One device over several monitors cannot wait for each one's retrace.
    d3dpp.PresentationInterval =
        request.bVSync && !request.bMultihead ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    // A window uses its client size and the desktop format, and full screen uses the enumerated
    // mode. With an 800x600 client area and a 1920x1080 mode, windowed gives 800x600 and full
    // screen 1920x1080.
    d3dpp.BackBufferWidth = request.bWindowed ? request.nClientWidth : request.nModeWidth;
    d3dpp.BackBufferHeight = request.bWindowed ? request.nClientHeight : request.nModeHeight;
    d3dpp.BackBufferFormat = request.bWindowed ? request.DesktopFormat : request.ModeFormat;
    return d3dpp;
}

// The first adapter whose description contains the searched text replaces the chosen one, together
// with the device type and vertex processing flags. With no such adapter the caller's choice comes
// back unchanged.
DeviceTarget ChooseDeviceTarget(const std::vector<AdapterRecord>& adapters, const DeviceTarget& chosen)
{
    for (const AdapterRecord& adapter : adapters)
        if (BoundedText(adapter.d3dAdapterIdentifier.Description).find("PerfHUD") != std::string::npos)
            return {adapter.nOrdinal, D3DDEVTYPE_REF, D3DCREATE_HARDWARE_VERTEXPROCESSING};
    return chosen;
}

// Brings the device up in a fixed order: parameters, creation, device-dependent state, multihead
// targets, wallpaper, then the application's own objects. m_bActive is set at the very end, so a
// failure on the way returns without marking the application as running.
HRESULT CD3DApplication::InitializeDevice()
{
    BeforeCreateDevice();

    // These lookups are unchecked, so the adapter records must be in place first.
    // EnumerateAdapters keeps an adapter only if it has a device and a device only if it has a
    // mode, which makes index 0 valid at each level.
    AdapterRecord& adapter = m_Adapters[static_cast<size_t>(m_nCurrentAdapter)];
    DeviceRecord& device = adapter.Devices[adapter.dwCurrentDevice];
    const DisplayModeRecord& mode = device.Modes[device.dwCurrentMode];

    // The switch stays off for the device's life, resets included.
    if (m_bMultihead)
        m_bVSync = false;

    PresentRequest request;
    request.bWindowed = m_bWindowed;
    request.bMultihead = m_bMultihead;
    request.bVSync = m_bVSync;
    request.bUseDepthBuffer = m_bUseDepthBuffer;
    request.hWnd = m_hWnd;
    request.nClientWidth = static_cast<UINT>(m_rcWindowClient.right - m_rcWindowClient.left);
    request.nClientHeight = static_cast<UINT>(m_rcWindowClient.bottom - m_rcWindowClient.top);
    request.DesktopFormat = adapter.d3ddmDesktop.Format;
    request.nModeWidth = mode.Width;
    request.nModeHeight = mode.Height;
    request.ModeFormat = mode.Format;
    request.DepthStencilFormat = mode.DepthStencilFormat;
    m_d3dpp = ChoosePresentParameters(request);
    // The query needs the final back buffer format, so it has to follow ChoosePresentParameters.
    const MultisampleChoice multisample =
        ChooseMultisampling(*m_pD3D.Get(), adapter.nOrdinal, device.DeviceType, m_d3dpp.BackBufferFormat, m_bWindowed,
                            m_nMultisampleMode, m_nMultisampleLevel);
    m_d3dpp.MultiSampleType = multisample.Type;
    m_d3dpp.MultiSampleQuality = multisample.dwQuality;

    const DeviceTarget target =
        ChooseDeviceTarget(m_Adapters, {adapter.nOrdinal, device.DeviceType, mode.dwBehavior});
    const UINT nAdapter = target.nAdapter;
    const D3DDEVTYPE deviceType = target.DeviceType;
    DWORD dwBehavior = target.dwBehavior;

    if (m_bShowBlackScreens || m_bMultihead)
        CreateOtherMonitorWindows();

    HWND hFocus = m_hWndFocus;
    if (m_bMultihead)
    {
        dwBehavior |= D3DCREATE_ADAPTERGROUP_DEVICE;
        SetUpAdapterGroupParameters(device);
        hFocus = AdapterWindow(0);
    }
    else
    {
        m_GroupPresentParameters.clear();
        // m_pPresentParameters points either at m_d3dpp or at the first element of
        // m_GroupPresentParameters. Whoever clears or resizes that vector must also set the
        // pointer again.
        m_pPresentParameters = &m_d3dpp;
    }

    D3DDEVTYPE createdType = deviceType;
    // This may change m_bMultihead, m_bWindowed, m_d3dpp and the current mode, so the code below
    // reads those members again instead of relying on the request.
    const HRESULT hrCreate = CreateDeviceWithFallbacks(nAdapter, deviceType, dwBehavior, hFocus, createdType);
    if (FAILED(hrCreate))
        return hrCreate;

    // The windows on the other monitors are shown once the device exists, so a failed creation
    // does not bring them up. The main window is left out because it may be in the same list.
    for (const MonitorRecord& monitor : m_Monitors)
    {
        if (monitor.hWnd && monitor.hWnd != m_hWnd)
            ShowWindow(monitor.hWnd, SW_SHOWMAXIMIZED);
    }

    // The state cache needs the device before SetUpMultiheadTargets runs, since that method
    // creates its depth surface through the cache.
    CDeviceStateCache::Instance().SetDevice(m_pd3dDevice.Get());

    if (IDirectInputDevice8A* pMouse = CMouseInput::Instance().GetDevice())
    {
        // DirectInput refuses to acquire a device that has no data format, and refuses to change
        // the format while it is acquired, so the order of these two calls matters.
        pMouse->SetDataFormat(&c_dfDIMouse);
        pMouse->Acquire();
    }

    m_pd3dDevice->GetDeviceCaps(&m_d3dCaps);
    // The scales are relative to a 1024x768 layout and use the size the device was really created
    // with. After the 640x480 fallback both are 0.625; at 1280x720 they are 1.25 and 0.9375.
    m_fWidthScale = m_d3dpp.BackBufferWidth / 1024.0f;
    m_fHeightScale = m_d3dpp.BackBufferHeight / 768.0f;

    m_DeviceStats = DescribeDevice(createdType, m_dwCreateFlags, adapter.d3dAdapterIdentifier.Description);
    g_Log.Printf("Using device: %s\n", m_DeviceStats.c_str());
    LogTextureMemory(m_pd3dDevice.Get());
    g_Log.Printf("\n");

    // The reference is local so that it is dropped on return. A back buffer reference kept for
    // longer would make a later device Reset fail.
    ComPtr<IDirect3DSurface9> pBackBuffer;
    if (SUCCEEDED(m_pd3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, pBackBuffer.GetAddressOf())))
        pBackBuffer->GetDesc(&m_d3dsdBackBuffer);

    if (m_bMultihead)
    {
        const HRESULT hrTargets = SetUpMultiheadTargets(mode.DepthStencilFormat);
        if (FAILED(hrTargets))
            return hrTargets;
    }

    // Desktop child mode just needs the flag, whereas the other wallpaper mode must first set up
    // drawing to the desktop. If that fails, the user is told and the process is ended.
    if (m_bWallpaperMode && m_bDesktopChildMode)
        m_bWallpaperRenderingActive = true;
    else if (m_bWallpaperMode)
    {
        const HRESULT hrDesktop = SetUpRenderToDesktop();
        if (FAILED(hrDesktop))
        {
            m_pProcessControl->ShowError("Failed to setup wallpaper", "Error", CP_ACP);
            return EndProcessAfterFailure(hrDesktop);
        }
    }

    ShowDeviceCursor(m_pd3dDevice.Get(), m_hWnd, m_bShowCursorWhenFullscreen, m_bWindowed);

    // The result is kept and tested after the timer has been reset and paused, so the timer is in
    // the same state whether or not the objects were created.
    const HRESULT hrObjects = InitDeviceObjects();
    m_pGlobalTimer->Reset(0.0f);
    m_pGlobalTimer->Pause();
    LogTextureMemory(m_pd3dDevice.Get());

    if (FAILED(hrObjects))
    {
        g_Log.Write("Error: InitDeviceObjects FAILED!\n");
        // Resources are released while the device still exists, and the device is forgotten last.
        InvalidateResources();
        DeleteResources();
        ForgetDevice();
        return hrObjects;
    }
    m_bActive = true;
    return S_OK;
}

// Direct3D takes an array with one entry for each adapter of the group. Each entry starts as a
// copy of m_d3dpp, so shared settings such as multisampling carry over, and the entries of the
// other adapters then get their own window, size and format.
void CD3DApplication::SetUpAdapterGroupParameters(const DeviceRecord& device)
{
    // The caps report 0 adapters for one that is not the master of its group. Taking at least 1
    // keeps the array from being empty, so FirstOf does not return null below.
    const UINT nGroup = std::max<UINT>(1, device.d3dCaps.NumberOfAdaptersInGroup);
    m_GroupPresentParameters.assign(nGroup, m_d3dpp);
    for (UINT nOther = 0; nOther < nGroup; ++nOther)
    {
        if (static_cast<int32_t>(nOther) == m_nCurrentAdapter)
            continue;
        SetDisplayModes(nOther);
        D3DPRESENT_PARAMETERS& parameters = m_GroupPresentParameters[nOther];
        parameters.hDeviceWindow = AdapterWindow(nOther);
        // Enumeration may have dropped adapters, leaving fewer records than the group has members.
        // An entry without a record keeps the size and format copied from m_d3dpp.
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
    m_pPresentParameters = FirstOf(m_GroupPresentParameters);
}

// Flags and type are stored before the call, so after a series of attempts they describe the
// latest one, and after success the device in use. The old device reference is released before the
// new one is written.
HRESULT CD3DApplication::TryCreateDevice(UINT nOrdinal, D3DDEVTYPE type, HWND hWindow, DWORD dwFlags,
                                         D3DPRESENT_PARAMETERS* pParameters, D3DDEVTYPE& createdType)
{
    m_dwCreateFlags = dwFlags;
    createdType = type;
    return m_pD3D->CreateDevice(nOrdinal, type, hWindow, dwFlags, pParameters, m_pd3dDevice.ReleaseAndGetAddressOf());
}

// Works down a ladder of simpler set-ups until one succeeds: the requested one, separate swap
// chains and then a single head if multihead was asked for, the changes in the fallbacks table,
// and finally 640x480 in 16 bits. A lost device ends the search at once.
HRESULT CD3DApplication::CreateDeviceWithFallbacks(UINT nAdapter, D3DDEVTYPE deviceType, DWORD dwBehavior, HWND hFocus,
                                                   D3DDEVTYPE& createdType)
{
    AdapterRecord& adapter = m_Adapters[static_cast<size_t>(m_nCurrentAdapter)];
    DeviceRecord& device = adapter.Devices[adapter.dwCurrentDevice];
    const DisplayModeRecord& mode = device.Modes[device.dwCurrentMode];
    const HWND hMainWindow = m_hWnd;

    const auto create =
        [&](UINT nOrdinal, D3DDEVTYPE type, HWND hWindow, DWORD dwFlags, D3DPRESENT_PARAMETERS* pParameters)
    { return TryCreateDevice(nOrdinal, type, hWindow, dwFlags, pParameters, createdType); };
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
        hr = CreateMultiheadSwapChains(dwBehavior, createdType);
    }

    if (FAILED(hr) && m_bMultihead)
    {
        if (isLost(hr))
            return hr;
        g_Log.Printf("ERROR: Failed to create device in multi head mode: %s\n", DXGetErrorString(hr));
        g_Log.Printf("       Trying to create device when multi head mode is disabled\n");
        // Everything multihead is undone before the retry. The automatic depth buffer is switched
        // back on here, because SetUpMultiheadTargets will not run once m_bMultihead is false.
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

    // Each entry pairs a test with a change, so an attempt is made only if it differs from the one
    // that failed. The changes add up: a full-screen request with 4 samples and no vertical sync
    // is retried without samples, then also with interval one, then also windowed.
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
        // After a success the remaining entries are passed over, so the device keeps the first
        // set-up that worked.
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
        // The copy swap effect demands one back buffer and no multisampling.
        // ChoosePresentParameters set the count to 1, and the first fallback has already removed
        // any multisampling by this point.
        m_d3dpp.SwapEffect = D3DSWAPEFFECT_COPY;
        m_pPresentParameters = &m_d3dpp;
        hr = create(adapter.nOrdinal, device.DeviceType, hFocus, mode.dwBehavior, &m_d3dpp);
        if (FAILED(hr))
        {
            g_Log.Printf("Can't CreateDevice: %s!\n", DXGetErrorString(hr));
            return hr;
        }
        // The current mode has to follow the new size and format. If the adapter lists no such
        // mode, FindModeIndex answers 0 and the first mode becomes current.
        device.dwCurrentMode = FindModeIndex(static_cast<uint32_t>(m_nCurrentAdapter), 640, 480, D3DFMT_R5G6B5);
    }
    // A fallback may have turned full screen into a window, so the member is taken from the
    // parameters that worked. InitializeDevice passes it on to the cursor set-up.
    m_bWindowed = m_pPresentParameters->Windowed != FALSE;
    return S_OK;
}

// Replaces the adapter group device with one windowed device on the current adapter plus an
// additional swap chain for each other monitor. On success m_SwapChains is filled and m_d3dpp
// describes the main window; on failure m_d3dpp is left untouched for the next fallback.
HRESULT CD3DApplication::CreateMultiheadSwapChains(DWORD dwBehavior, D3DDEVTYPE& createdType)
{
    const AdapterRecord& adapter = m_Adapters[static_cast<size_t>(m_nCurrentAdapter)];
    const DeviceRecord& device = adapter.Devices[adapter.dwCurrentDevice];
    const HWND hMainWindow = m_hWnd;

    // Set before the outcome is known; if a later attempt succeeds, CreateDeviceWithFallbacks sets
    // it again from the parameters used.
    m_bWindowed = true;
    DispatchWaitingMessages();
    const UINT nAdapters = m_pD3D->GetAdapterCount();
    // The group may hold fewer adapters than the system has, and the loop below writes an entry
    // for each adapter. With a group of 1 and 3 adapters, two copies of m_d3dpp are added.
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
        // Direct3D 9 creates additional swap chains for windowed devices only, so full screen is
        // imitated by a window and back buffer of the desktop's size.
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
    HRESULT hr = TryCreateDevice(adapter.nOrdinal, device.DeviceType, hMainWindow,
                                 (dwBehavior & ~D3DCREATE_ADAPTERGROUP_DEVICE) | D3DCREATE_MULTITHREADED, &windowed,
                                 createdType);
    for (UINT nOrdinal = 0; nOrdinal < nAdapters && SUCCEEDED(hr); ++nOrdinal)
    {
        // The device's own implicit swap chain already serves the current adapter.
        if (nOrdinal == adapter.nOrdinal)
            continue;
        ComPtr<IDirect3DSwapChain9> pSwapChain;
        hr = m_pd3dDevice->CreateAdditionalSwapChain(&m_GroupPresentParameters[nOrdinal], pSwapChain.GetAddressOf());
        if (SUCCEEDED(hr))
            m_SwapChains.push_back(pSwapChain);
        else
        {
            g_Log.Printf("ERROR: Failed to create additional swap chain\n");
            // One missing monitor fails the whole set-up. The chains made so far are released too,
            // since they would otherwise keep references to a device that is about to be replaced.
            m_SwapChains.clear();
        }
    }
    if (SUCCEEDED(hr))
    {
        m_d3dpp = windowed;
        m_pPresentParameters = &m_d3dpp;
    }
    return hr;
}

// Needs the device to be registered with the state cache and, when separate chains are used,
// m_SwapChains to be filled. It binds a depth surface of the main window's size, then points
// rendering at the main monitor's back buffer.
HRESULT CD3DApplication::SetUpMultiheadTargets(D3DFORMAT depthFormat)
{
    if (m_bUseDepthBuffer)
    {
        const RECT& rcMain = m_rcMainWindow;
        const HRESULT hr = CDeviceStateCache::Instance().CreateDepthStencilSurface(
            static_cast<UINT>(rcMain.right - rcMain.left), static_cast<UINT>(rcMain.bottom - rcMain.top), depthFormat,
            m_d3dpp.MultiSampleType, m_d3dpp.MultiSampleQuality, TRUE,
            m_pMultiheadDepthStencil.ReleaseAndGetAddressOf());
        if (!CheckResultText(hr, "ERROR: Failed to create depth stencil surface: %s\n"))
        {
            EndProcess(0);
            return hr;
        }
        m_pd3dDevice->SetDepthStencilSurface(m_pMultiheadDepthStencil.Get());
    }
    // A new device already renders to the back buffer of its first swap chain, which is the right
    // one for adapter 0.
    if (m_nCurrentAdapter == 0)
        return S_OK;

    // The main monitor's picture is drawn into its own swap chain.
    ComPtr<IDirect3DSurface9> pBackBuffer;
    if (FAILED(GetMainBackBuffer(pBackBuffer, "ERROR: Failed to get main swap chain: %s\n",
                                 "ERROR: Failed to get main swap chain back buffer: %s\n")))
        return S_OK;
    CheckResultText(m_pd3dDevice->SetRenderTarget(0, pBackBuffer.Get()),
                    "ERROR: Failed to set render target for main chain: %s\n");
    return S_OK;
}

HRESULT CD3DApplication::GetMainBackBuffer(ComPtr<IDirect3DSurface9>& pBackBuffer, const char* pszChainFailure,
                                           const char* pszBufferFailure)
{
    ComPtr<IDirect3DSwapChain9> pMainChain;
    // An empty m_SwapChains means an adapter group device, whose implicit chains are numbered by
    // adapter: current adapter 2 uses chain 2. With separate chains the device was created on the
    // main window, so its implicit chain 0 is the main one.
    HRESULT hr = m_pd3dDevice->GetSwapChain(m_SwapChains.empty() ? static_cast<UINT>(m_nCurrentAdapter) : 0,
                                            pMainChain.GetAddressOf());
    if (!CheckResultText(hr, pszChainFailure))
        return hr;
    hr = pMainChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, pBackBuffer.ReleaseAndGetAddressOf());
    CheckResultText(hr, pszBufferFailure);
    return hr;
}
