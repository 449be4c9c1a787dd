// The monitors, the main window and the device on the main monitor. Black
// windows on the other monitors, multihead, the desktop-child window, the
// device fallbacks and the framework's messages build on these.

#include "Engine/d3dapp.h"

#include "Engine/DXErrorString.h"
#include "Engine/DeviceStateCache.h"
#include "Engine/Log.h"
#include "Engine/Timer.h"

#include <cstring>

namespace
{
constexpr const char* kWindowClass = "Direct3D Window";
constexpr WORD kIconResource = 100;
constexpr uint32_t kMaxMonitors = 9;
// Xvfb and some drivers report no refresh rate.
constexpr uint32_t kAssumedRefreshRate = 60;
constexpr UINT kDesktopWorkerMessage = 0x052C;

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

void LogTextureMemory(IDirect3DDevice9* pDevice)
{
    g_Log.Printf("Available texture memory: %.2f MB\n", pDevice->GetAvailableTextureMem() / 1048576.0);
}
} // namespace

LRESULT CD3DApplication::HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

void CD3DApplication::EnumerateMonitors()
{
    m_Monitors.clear();
    DISPLAY_DEVICEA device = {};
    device.cb = sizeof(device);
    for (DWORD dwDevice = 0; m_Monitors.size() < kMaxMonitors && EnumDisplayDevicesA(nullptr, dwDevice, &device, 0);
         ++dwDevice, device.cb = sizeof(device))
    {
        if (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER)
            continue;
        // A display device not attached to the desktop drives no monitor.
        if (!(device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP))
            continue;

        MonitorRecord monitor;
        monitor.AdapterDescription = device.DeviceString;
        DISPLAY_DEVICEA attached = {};
        attached.cb = sizeof(attached);
        if (EnumDisplayDevicesA(device.DeviceName, 0, &attached, 0))
            monitor.MonitorDescription = attached.DeviceString;
        for (size_t nAdapter = 0; nAdapter < m_Adapters.size(); ++nAdapter)
        {
            if (std::strcmp(m_Adapters[nAdapter].d3dAdapterIdentifier.DeviceName, device.DeviceName) == 0)
            {
                monitor.nAdapter = static_cast<int32_t>(nAdapter);
                break;
            }
        }

        DEVMODEA mode = {};
        mode.dmSize = sizeof(mode);
        EnumDisplaySettingsA(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode);
        if (!(device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE))
        {
            monitor.rcMonitor.left = mode.dmPosition.x;
            monitor.rcMonitor.top = mode.dmPosition.y;
        }
        monitor.rcMonitor.right = monitor.rcMonitor.left + static_cast<LONG>(mode.dmPelsWidth);
        monitor.rcMonitor.bottom = monitor.rcMonitor.top + static_cast<LONG>(mode.dmPelsHeight);
        monitor.hMonitor = MonitorFromRect(&monitor.rcMonitor, MONITOR_DEFAULTTONULL);
        monitor.nRefreshRate = mode.dmDisplayFrequency;
        g_Log.Printf("Monitor %u found. l: %i r: %i t: %i b: %i %u Hz\n", static_cast<unsigned>(m_Monitors.size()),
            static_cast<int>(monitor.rcMonitor.left), static_cast<int>(monitor.rcMonitor.right),
            static_cast<int>(monitor.rcMonitor.top), static_cast<int>(monitor.rcMonitor.bottom),
            static_cast<unsigned>(monitor.nRefreshRate));
        m_Monitors.push_back(std::move(monitor));
    }
}

HRESULT CD3DApplication::CreateMainWindow()
{
    const HINSTANCE hInstance = GetModuleInstance();
    RegisterFrameworkClass(hInstance);

    // The wallpaper's own window stays hidden unless it lives on the desktop.
    const DWORD dwStyle = (m_bWallpaperMode && !m_bDesktopChildMode) ? WS_POPUP : WS_POPUP | WS_VISIBLE;
    RECT rcWindowed = {0, 0, static_cast<LONG>(m_dwCreationWidth), static_cast<LONG>(m_dwCreationHeight)};
    AdjustWindowRect(&rcWindowed, dwStyle, FALSE);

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

        const uint32_t nRefreshRate = monitor.nRefreshRate ? monitor.nRefreshRate : kAssumedRefreshRate;
        m_fMaxFrameRate = nRefreshRate % 25 == 0 ? 25.0f : 30.0f;
        m_fRefreshRate = static_cast<float>(nRefreshRate);

        const DWORD dwExStyle = m_bWindowed ? 0 : WS_EX_TOPMOST;
        m_hWnd = CreateWindowExA(dwExStyle, kWindowClass, m_WindowTitle.c_str(), dwStyle, rect.left, rect.top,
            rect.right - rect.left, rect.bottom - rect.top, m_hDesktopParent, nullptr, hInstance, nullptr);
        if (!m_hWnd)
            break;
        monitor.hWnd = m_hWnd;
        m_rcMainWindow = rect;
        SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, static_cast<LPARAM>(GetClassLongPtrA(m_hWnd, GCLP_HICON)));
        break;
    }
    return S_OK;
}

HRESULT CD3DApplication::InitializeDevice()
{
    BeforeCreateDevice();

    AdapterRecord& adapter = m_Adapters[static_cast<size_t>(m_nCurrentAdapter)];
    DeviceRecord& device = adapter.Devices[adapter.dwCurrentDevice];
    const DisplayModeRecord& mode = device.Modes[device.dwCurrentMode];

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
    m_pPresentParameters = &m_d3dpp;

    const DWORD dwBehavior = mode.dwBehavior | D3DCREATE_MULTITHREADED;
    const HRESULT hrCreate = m_pD3D->CreateDevice(adapter.nOrdinal, device.DeviceType, m_hWndFocus, dwBehavior,
        m_pPresentParameters, m_pd3dDevice.ReleaseAndGetAddressOf());
    if (FAILED(hrCreate))
    {
        g_Log.Printf("Can't CreateDevice: %s!\n", DXGetErrorString(hrCreate));
        return hrCreate;
    }

    CDeviceStateCache::Instance().SetDevice(m_pd3dDevice.Get());

    m_pd3dDevice->GetDeviceCaps(&m_d3dCaps);
    m_dwCreateFlags = dwBehavior;
    m_fWidthScale = m_d3dpp.BackBufferWidth / 1024.0f;
    m_fHeightScale = m_d3dpp.BackBufferHeight / 768.0f;

    m_DeviceStats = DescribeDevice(device.DeviceType, dwBehavior, adapter.d3dAdapterIdentifier.Description);
    g_Log.Printf("Using device: %s\n", m_DeviceStats.c_str());
    LogTextureMemory(m_pd3dDevice.Get());
    g_Log.Printf("\n");

    ComPtr<IDirect3DSurface9> pBackBuffer;
    if (SUCCEEDED(m_pd3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, pBackBuffer.GetAddressOf())))
        pBackBuffer->GetDesc(&m_d3dsdBackBuffer);

    const HRESULT hrObjects = InitDeviceObjects();
    m_pGlobalTimer->Reset(0.0f);
    m_pGlobalTimer->Pause();
    LogTextureMemory(m_pd3dDevice.Get());

    if (FAILED(hrObjects))
    {
        g_Log.Write("Error: InitDeviceObjects FAILED!\n");
        InvalidateResources();
        DeleteResources();
        CDeviceStateCache::Instance().SetDevice(nullptr);
        m_pd3dDevice.Reset();
        return hrObjects;
    }
    m_bActive = true;
    return S_OK;
}

void CD3DApplication::RefreshDesktopWorker()
{
    const HWND hProgman = FindWindowA("Progman", "Program Manager");
    if (hProgman)
        SendMessageA(hProgman, kDesktopWorkerMessage, 13, 1);
}

#define LOG_CAPS_U(member) g_Log.Printf(#member " = %u\n", static_cast<unsigned>(caps.member))
#define LOG_CAPS_I(member) g_Log.Printf(#member " = %i\n", static_cast<int>(caps.member))
#define LOG_CAPS_F(member) g_Log.Printf(#member " = %f\n", static_cast<double>(caps.member))
#define LOG_CAPS_VERSION(member)                                                                            \
    g_Log.Printf(#member " = %u.%u\n", static_cast<unsigned>(D3DSHADER_VERSION_MAJOR(caps.member)),        \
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
