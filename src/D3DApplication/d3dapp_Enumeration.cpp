// The records of the adapters, their HAL devices and full-screen modes.

#include "Engine/D3DApplication/d3dapp.h"

#include "D3DApplication/D3DAppErrors.h"

#include <algorithm>
#include <iterator>

#include "Engine/Graphics/CheckResult.h"

namespace
{
constexpr uint32_t kMinModeWidth = 640;
constexpr uint32_t kMinModeHeight = 480;

// The adapter formats whose full-screen modes are offered.
constexpr D3DFORMAT kModeFormats[] = {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8};

// One depth format with its bit counts, written out so that they can be compared with the
// application's minimum.
struct DepthCandidate
{
    D3DFORMAT Format;
    uint32_t nDepthBits;
    uint32_t nStencilBits;
};

// Deepest first; a candidate serves when it has at least the minimum bits.
constexpr DepthCandidate kDepthCandidates[] = {
    {D3DFMT_D32, 32, 0},     {D3DFMT_D24X8, 24, 0}, {D3DFMT_D24S8, 24, 8},
    {D3DFMT_D24X4S4, 24, 4}, {D3DFMT_D16, 16, 0},   {D3DFMT_D15S1, 15, 1},
};

// What the device can do with one adapter format.
struct FormatChoice
{
    // bConfirmed becomes true once vertex processing was accepted and, if a depth buffer is
    // wanted, a matching depth format was found. The other two fields have meaning only then.
    D3DFORMAT Format;
    bool bConfirmed = false;
    DWORD dwBehavior = 0;
    D3DFORMAT DepthStencilFormat = D3DFMT_UNKNOWN;
};

// The refresh rate is left out on purpose, so modes that differ in nothing else count as the same.
bool SameMode(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
{
    return a.Width == b.Width && a.Height == b.Height && a.Format == b.Format;
}

std::vector<D3DDISPLAYMODE> ReadOfferedModes(IDirect3D9* pD3D, UINT nOrdinal)
{
    std::vector<D3DDISPLAYMODE> offered;
    for (const D3DFORMAT format : kModeFormats)
    {
        const UINT nModes = pD3D->GetAdapterModeCount(nOrdinal, format);
        for (UINT nMode = 0; nMode < nModes; ++nMode)
        {
            D3DDISPLAYMODE mode = {};
            // A mode that cannot be read is left out, and the rest of the list is still collected.
            if (SUCCEEDED(pD3D->EnumAdapterModes(nOrdinal, format, nMode, &mode)))
                offered.push_back(mode);
        }
    }
    return offered;
}
} // namespace

bool CompareDisplayModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
{
    if (a.Width != b.Width)
        return a.Width < b.Width;
    if (a.Height != b.Height)
        return a.Height < b.Height;
    // Format is the last criterion and sorts downwards. D3DFMT_R5G6B5 is 23 and D3DFMT_X8R8G8B8 is
    // 22, so at 800x600 the 16-bit mode comes before the 32-bit one.
    return a.Format > b.Format;
}

AdapterModeList BuildAdapterModeList(D3DFORMAT desktopFormat, const std::vector<D3DDISPLAYMODE>& offered)
{
    AdapterModeList list;
    // The desktop format is always the first entry, even if no offered mode uses it.
    // EnumerateAdapters relies on this position to decide about windowed mode.
    list.Formats.push_back(desktopFormat);
    for (D3DDISPLAYMODE mode : offered)
    {
        if (mode.Width < kMinModeWidth || mode.Height < kMinModeHeight)
            continue;
        // Modes are kept once whatever their rate: 1024x768 at 60 and at 75 Hz become one entry.
        // The zero means the default rate instead of the rate of whichever came first.
        mode.RefreshRate = 0;
        const auto sameMode = [&mode](const D3DDISPLAYMODE& kept) { return SameMode(kept, mode); };
        if (std::any_of(list.Modes.begin(), list.Modes.end(), sameMode))
            continue;
        list.Modes.push_back(mode);
        if (std::find(list.Formats.begin(), list.Formats.end(), mode.Format) == list.Formats.end())
            list.Formats.push_back(mode.Format);
    }
    std::sort(list.Modes.begin(), list.Modes.end(), CompareDisplayModes);
    return list;
}

// Rebuilds m_Adapters from nothing, so references into the old records are invalid afterwards. An
// adapter that fails a test is skipped, which means a position in m_Adapters can differ from
// nOrdinal: if adapter 0 is dropped, adapter 1 sits at position 0.
HRESULT CD3DApplication::EnumerateAdapters()
{
    m_Adapters.clear();
    const UINT nAdapters = m_pD3D->GetAdapterCount();
    for (UINT nOrdinal = 0; nOrdinal < nAdapters; ++nOrdinal)
    {
        AdapterRecord adapter;
        adapter.nOrdinal = nOrdinal;
        m_pD3D->GetAdapterIdentifier(nOrdinal, 0, &adapter.d3dAdapterIdentifier);
        m_pD3D->GetAdapterDisplayMode(nOrdinal, &adapter.d3ddmDesktop);
        const AdapterModeList modeList =
            BuildAdapterModeList(adapter.d3ddmDesktop.Format, ReadOfferedModes(m_pD3D.Get(), nOrdinal));

        DeviceRecord device;
        device.DeviceType = D3DDEVTYPE_HAL;
        device.pszDescription = "HAL";
        if (!D3D_CHECK("CD3DApplication::EnumerateAdapters",
                       m_pD3D->GetDeviceCaps(nOrdinal, device.DeviceType, &device.d3dCaps)))
            continue;
        const D3DCAPS9& caps = device.d3dCaps;
        // Major times ten plus minor gives a number that can be compared: shader version 1.4
        // becomes 14 and 3.0 becomes 30.
        const int32_t nPixelShader = static_cast<int32_t>(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion) * 10 +
                                                          D3DSHADER_VERSION_MINOR(caps.PixelShaderVersion));
        if (m_nMinPixelShaderVersion > nPixelShader)
            continue;

        const bool bHardwareVertexProcessing =
            (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) &&
            (!m_bHwVertexProcessingNeedsShaders || D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion) >= 1);
        std::vector<FormatChoice> choices;
        for (const D3DFORMAT format : modeList.Formats)
        {
            FormatChoice choice{format};
            if (SUCCEEDED(m_pD3D->CheckDeviceType(nOrdinal, device.DeviceType, format, format, FALSE)))
            {
                // Hardware vertex processing is offered to AcceptDevice first and software is the
                // second choice. If both are turned down, dwBehavior stays 0 and the format is not
                // confirmed.
                if (bHardwareVertexProcessing &&
                    SUCCEEDED(AcceptDevice(caps, D3DCREATE_HARDWARE_VERTEXPROCESSING, format)))
                    choice.dwBehavior = D3DCREATE_HARDWARE_VERTEXPROCESSING;
                else if (SUCCEEDED(AcceptDevice(caps, D3DCREATE_SOFTWARE_VERTEXPROCESSING, format)))
                    choice.dwBehavior = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
                choice.bConfirmed = choice.dwBehavior != 0;
                if (choice.bConfirmed && m_bUseDepthBuffer)
                    choice.bConfirmed =
                        ChooseDepthFormat(nOrdinal, device.DeviceType, format, choice.DepthStencilFormat);
            }
            choices.push_back(choice);
        }

        // Modes is the outer loop so that the sorted order carries over to the device. Formats are
        // unique in the list, so a mode is added at most once.
        for (const D3DDISPLAYMODE& mode : modeList.Modes)
        {
            for (const FormatChoice& choice : choices)
            {
                if (choice.bConfirmed && choice.Format == mode.Format)
                    device.Modes.push_back(
                        {mode.Width, mode.Height, mode.Format, choice.dwBehavior, choice.DepthStencilFormat});
            }
        }
        // The front choice belongs to the desktop format, the one a window's back buffer uses.
        if (choices.front().bConfirmed)
        {
            device.bCanDoWindowed = true;
            device.bWindowed = true;
        }
        // Without a full-screen mode the device is dropped, even when it could run in a window.
        // Other methods index Modes directly and need at least one entry.
        if (!device.Modes.empty())
            adapter.Devices.push_back(std::move(device));
        if (!adapter.Devices.empty())
            m_Adapters.push_back(std::move(adapter));
    }

    if (m_Adapters.empty())
        return D3DAppError::ErrNoCompatibleDevice;

    AdapterRecord& first = m_Adapters[0];
    D3DDISPLAYMODE desktop = first.d3ddmDesktop;
    m_pD3D->GetAdapterDisplayMode(first.nOrdinal, &desktop);
    m_dwAdapter = 0;
    first.dwCurrentDevice = 0;
    DeviceRecord& device = first.Devices[0];
    device.dwCurrentMode = FindModeIndex(0, desktop.Width, desktop.Height, desktop.Format);
    m_bWindowed = device.bWindowed;
    return S_OK;
}

// Takes the first candidate that meets both minimums and that the device supports. With a minimum
// of 24 depth and 8 stencil bits, D32 and D24X8 fail on stencil and D24S8 is the first one tried.
// On false, depthFormat is not written.
bool CD3DApplication::ChooseDepthFormat(UINT nAdapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                        D3DFORMAT& depthFormat) const
{
    for (const DepthCandidate& candidate : kDepthCandidates)
    {
        if (m_dwMinDepthBits > candidate.nDepthBits || m_dwMinStencilBits > candidate.nStencilBits)
            continue;
        // Two questions are needed: whether the format can be a depth surface at all, and whether
        // it works with this render target. The adapter format is passed twice because the back
        // buffer has the same format.
        if (SUCCEEDED(m_pD3D->CheckDeviceFormat(nAdapter, deviceType, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                                D3DRTYPE_SURFACE, candidate.Format)) &&
            SUCCEEDED(
                m_pD3D->CheckDepthStencilMatch(nAdapter, deviceType, adapterFormat, adapterFormat, candidate.Format)))
        {
            depthFormat = candidate.Format;
            return true;
        }
    }
    return false;
}

// The result is an index into the Modes of the device that matched. EnumerateAdapters stores one
// device per adapter, so the caller need not be told which.
uint32_t CD3DApplication::FindModeIndex(uint32_t nAdapter, uint32_t nWidth, uint32_t nHeight, D3DFORMAT format) const
{
    if (nAdapter >= m_Adapters.size())
        return 0;
    for (const DeviceRecord& device : m_Adapters[nAdapter].Devices)
    {
        for (size_t nMode = 0; nMode < device.Modes.size(); ++nMode)
        {
            const DisplayModeRecord& mode = device.Modes[nMode];
            if (mode.Width == nWidth && mode.Height == nHeight && mode.Format == format)
                return static_cast<uint32_t>(nMode);
        }
    }
    // No match also gives 0, so the result cannot be told from a match on the first mode; callers
    // get a usable index either way.
    return 0;
}
