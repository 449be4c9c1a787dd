/*
 * Builds two lists side by side, the usable adapters and their monitors, in which the same index
 * means the same screen. The short Enumerate only creates a Direct3D object and passes it to the
 * longer one, which clears both lists, runs EnumerateAdapter for the adapters in turn and then
 * corrects the stored monitor number. EnumerateAdapter collects the modes, tests their formats,
 * joins the two results into mode records and adds to both lists only when at least one mode is
 * left. That index counts kept adapters, not Direct3D's own numbers, and the per-monitor settings
 * are read by it.
 */
#include "DisplayAdapters.h"

#include <algorithm>
#include <cstring>

#include "Engine/Utils/ComPtr.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/SettingsTree.h"
#include "SettingsStore.h"

namespace
{
constexpr size_t kMaxNameLength = 127;

const D3DFORMAT kDepthStencilFormats[] = {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D16};

// A format that passed the device checks, with what it runs with.
struct UsableFormat
{
    D3DFORMAT format;
    DWORD behavior;
    D3DFORMAT depthStencilFormat;
};

// Adds the adapter's modes of the format that are large enough and not yet
// collected (the refresh rate does not count), up to the cap; returns how
// many modes of the format the adapter listed, kept or not.
UINT CollectModes(IDirect3D9& d3d, UINT nAdapter, D3DFORMAT format, std::vector<D3DDISPLAYMODE>& modes)
{
    // Counted before the size test, so that the caller can tell an adapter with only small modes
    // from one with none: a lone 320x200 mode gives 1 and adds nothing.
    UINT nListed = 0;
    const UINT nCount = d3d.GetAdapterModeCount(nAdapter, format);
    for (UINT i = 0; i < nCount && modes.size() < CDisplayAdapters::kMaxModes; ++i)
    {
        D3DDISPLAYMODE mode = {};
        if (FAILED(d3d.EnumAdapterModes(nAdapter, format, i, &mode)))
            continue;
        ++nListed;
        if (mode.Width < CDisplayAdapters::kMinWidth || mode.Height < CDisplayAdapters::kMinHeight)
            continue;
        // A size offered at 60 and at 75 Hz becomes one entry, the one listed first; ModeRecord
        // has no field for the rate.
        const bool bKnown = std::any_of(modes.begin(), modes.end(),
                                        [&mode](const D3DDISPLAYMODE& known) {
                                            return known.Width == mode.Width && known.Height == mode.Height &&
                                                   known.Format == mode.Format;
                                        });
        if (!bKnown)
            modes.push_back(mode);
    }
    return nListed;
}

std::string Bounded(const char* pszText)
{
    // Looks at no more than 127 characters for the ending zero, so a 200-character text gives its
    // first 127.
    return std::string(pszText, strnlen(pszText, kMaxNameLength));
}
} // namespace

bool CDisplayAdapters::Enumerate(Node& settings)
{
    ComPtr<IDirect3D9> pD3D;
    pD3D.Attach(Direct3DCreate9(D3D_SDK_VERSION));
    return Enumerate(pD3D.Get(), settings, SystemInfo::DefaultQueries());
}

bool CDisplayAdapters::Enumerate(IDirect3D9* pD3D, Node& settings, SystemInfo::ISystemQueries& queries)
{
    // Cleared before anything can fail, so a repeated call does not append to old lists and a
    // failed one leaves them empty.
    m_Adapters.clear();
    m_Monitors.clear();
    if (!pD3D)
    {
        g_Log.Printf("CDisplayAdapters::Enumerate: no Direct3D; the monitor list stays empty\n");
        return false;
    }
    const UINT nCount = pD3D->GetAdapterCount();
    // A refused adapter leaves no gap: when adapter 1 of 0, 1 and 2 is refused, adapter 2 gets
    // index 1. The limit of 9 counts kept adapters.
    for (UINT nAdapter = 0; nAdapter < nCount && m_Adapters.size() < kMaxAdapters; ++nAdapter)
        EnumerateAdapter(*pD3D, nAdapter, settings, queries);
    if (m_Adapters.empty())
        return false;

    // There is at least one monitor here, so 0 is a valid choice. With two monitors a stored 1
    // stays and a stored 2 becomes 0. When no adapter is usable the setting is left as it was.
    NodeValue& curMonitor = settings.GetOrCreate(Settings::kCurMonitor);
    if (curMonitor.GetInt() < 0 || static_cast<size_t>(curMonitor.GetInt()) >= m_Monitors.size())
        curMonitor = 0;
    return true;
}

UINT CDisplayAdapters::FindModeIndex(UINT nAdapter, UINT nWidth, UINT nHeight, D3DFORMAT format) const
{
    if (nAdapter >= m_Adapters.size())
        return 0;
    const std::vector<ModeRecord>& modes = m_Adapters[nAdapter].device.modes;
    for (size_t i = 0; i < modes.size(); ++i)
    {
        if (modes[i].width == nWidth && modes[i].height == nHeight && modes[i].format == format)
            return static_cast<UINT>(i);
    }
    // The same value as a match on the first entry, so a caller cannot tell the two apart; in a
    // sorted list it stands for the largest mode.
    return 0;
}

bool CDisplayAdapters::FindDepthStencilFormat(IDirect3D9& d3d, UINT nAdapter, D3DDEVTYPE deviceType,
                                              D3DFORMAT adapterFormat, D3DFORMAT& depthStencilFormat)
{
    for (const D3DFORMAT candidate : kDepthStencilFormats)
    {
        // The first check asks whether the surface format exists under this display format, the
        // second whether it works with a render target of that same format. Both must pass, and
        // the output stays untouched when no candidate does.
        if (FAILED(d3d.CheckDeviceFormat(nAdapter, deviceType, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                         candidate)))
            continue;
        if (FAILED(d3d.CheckDepthStencilMatch(nAdapter, deviceType, adapterFormat, adapterFormat, candidate)))
            continue;
        depthStencilFormat = candidate;
        return true;
    }
    return false;
}

HRESULT CDisplayAdapters::ConfirmDevice(const D3DCAPS9&, DWORD, D3DFORMAT)
{
    return S_OK;
}

bool CDisplayAdapters::EnumerateAdapter(IDirect3D9& d3d, UINT nAdapter, Node& settings,
                                        SystemInfo::ISystemQueries& queries)
{
    // Filled locally, so that each early return leaves the member lists unchanged.
    AdapterRecord adapter;
    if (FAILED(d3d.GetAdapterIdentifier(nAdapter, 0, &adapter.identifier)) ||
        FAILED(d3d.GetAdapterDisplayMode(nAdapter, &adapter.desktopMode)))
        return false;

    // 16-bit modes only for an adapter that lists no 32-bit mode at all: one
    // whose 32-bit modes are all too small keeps none. The desktop's format
    // is tested first.
    std::vector<D3DFORMAT> formats = {adapter.desktopMode.Format};
    std::vector<D3DDISPLAYMODE> modes;
    for (const D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
    {
        const size_t nBefore = modes.size();
        const UINT nListed = CollectModes(d3d, nAdapter, format, modes);
        // Only the desktop's format and one that brought a kept mode go on to the device checks.
        // With an R5G6B5 desktop and large enough 32-bit modes, formats becomes R5G6B5, X8R8G8B8;
        // the first then matters for windowedCapable alone, as no 16-bit mode was collected.
        if (modes.size() > nBefore && std::find(formats.begin(), formats.end(), format) == formats.end())
            formats.push_back(format);
        if (nListed > 0)
            break;
    }
    std::sort(modes.begin(), modes.end(),
              [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
              {
                  if (a.Width != b.Width)
                      return a.Width > b.Width;
                  if (a.Height != b.Height)
                      return a.Height > b.Height;
                  return a.Format < b.Format;
              });

    DeviceRecord& device = adapter.device;
    if (FAILED(d3d.GetDeviceCaps(nAdapter, device.deviceType, &device.caps)))
        return false;
    std::vector<UsableFormat> usable;
    for (const D3DFORMAT format : formats)
    {
        if (FAILED(d3d.CheckDeviceType(nAdapter, device.deviceType, format, format, FALSE)))
            continue;
        // Hardware vertex processing needs both the capability bit and ConfirmDevice's consent;
        // otherwise software is asked for, and a format refused there too is dropped.
        DWORD behavior = 0;
        if ((device.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0 &&
            SUCCEEDED(ConfirmDevice(device.caps, D3DCREATE_HARDWARE_VERTEXPROCESSING, format)))
            behavior = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        else if (SUCCEEDED(ConfirmDevice(device.caps, D3DCREATE_SOFTWARE_VERTEXPROCESSING, format)))
            behavior = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        else
            continue;
        D3DFORMAT depthStencilFormat = D3DFMT_UNKNOWN;
        if (!FindDepthStencilFormat(d3d, nAdapter, device.deviceType, format, depthStencilFormat))
            continue;
        usable.push_back({format, behavior, depthStencilFormat});
    }

    // A mode whose format failed the checks finds no partner here and disappears. No format is in
    // usable twice, so a mode gives one record at most.
    for (const D3DDISPLAYMODE& mode : modes)
    {
        for (const UsableFormat& format : usable)
        {
            if (format.format == mode.Format)
                device.modes.push_back(
                    {mode.Width, mode.Height, mode.Format, format.behavior, format.depthStencilFormat});
        }
    }
    // The usable formats keep the order of formats, where the desktop's is first, so a look at the
    // front is enough: had the desktop's been rejected, another format or nothing would stand
    // there.
    device.windowedCapable = !usable.empty() && usable.front().format == formats.front();
    if (device.modes.empty())
        return false;
    adapter.deviceCount = 1;

    // The stored mode of the monitor this adapter becomes, looked up in its
    // own list.
    const UINT nIndex = static_cast<UINT>(m_Adapters.size());
    // Added before the lookup, because FindModeIndex searches m_Adapters by index. This stores a
    // copy, so later changes have to go through kept.
    m_Adapters.push_back(adapter);
    AdapterRecord& kept = m_Adapters.back();
    kept.device.currentMode = FindModeIndex(
        nIndex, Settings::GetMonitorSetting(settings, Settings::kModeWidth, nIndex).GetUInt(),
        Settings::GetMonitorSetting(settings, Settings::kModeHeight, nIndex).GetUInt(),
        static_cast<D3DFORMAT>(Settings::GetMonitorSetting(settings, Settings::kModeFormat, nIndex).GetInt()));

    MonitorRecord monitor;
    monitor.adapterName = Bounded(kept.identifier.Description);
    monitor.monitor = d3d.GetAdapterMonitor(nAdapter);
    MONITORINFOEXA info = {};
    // The system reads this size to see that the larger structure, the one with the device name,
    // is wanted.
    info.cbSize = sizeof(info);
    if (queries.GetMonitorInfo(monitor.monitor, info))
    {
        monitor.area = info.rcMonitor;
        // Ended by force, since the name is read as a zero-terminated text below. It is the
        // display name unless an active device replaces it.
        info.szDevice[sizeof(info.szDevice) - 1] = '\0';
        monitor.displayName = Bounded(info.szDevice);
        // The last active display device on that adapter names the monitor.
        DISPLAY_DEVICEA attached = {};
        attached.cb = sizeof(attached);
        for (DWORD i = 0; queries.GetMonitorDevice(info.szDevice, i, attached); ++i)
        {
            if ((attached.StateFlags & DISPLAY_DEVICE_ACTIVE) == 0)
                continue;
            const std::string friendlyName = SystemInfo::GetMonitorFriendlyName(attached, queries);
            attached.DeviceString[sizeof(attached.DeviceString) - 1] = '\0';
            monitor.displayName = Bounded(friendlyName.empty() ? attached.DeviceString : friendlyName.c_str());
        }
    }
    else
    {
        g_Log.Printf("CDisplayAdapters::Enumerate: adapter %u drives no monitor Windows knows\n", nAdapter);
    }
    // Reached without monitor information too: the entry then has an empty area and display name,
    // but the two lists stay equally long.
    m_Monitors.push_back(monitor);
    return true;
}
