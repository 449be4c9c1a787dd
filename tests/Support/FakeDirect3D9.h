/*
 * Answers IDirect3D9 calls from public fields that a test fills in first, so code that picks an
 * adapter, mode and format can run without real hardware. Query methods look up the entry of
 * Adapters at the given ordinal and read its lists; an ordinal past the end gives an error, a zero
 * count or a null monitor. CreateDevice logs the call in Attempts, takes its result from the same
 * position in CreateResults, and on success hands out pDevice. The fields are read afresh on each
 * call, so a test may change them between calls.
 */
#pragma once
// A Direct3D object with made-up adapters: their modes, the formats each
// check accepts, the multisampling they offer and their caps. Device
// creation is recorded and answers with scripted results, handing out a
// device the test owns when it succeeds.

#include <windows.h>

#include <d3d9.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

class FakeDirect3D9 : public IDirect3D9
{
public:
    // An adapter's ordinal is its index in Adapters, so the order in which a test adds entries
    // matters.
    struct Adapter
    {
        std::string DeviceName = "\\\\.\\DISPLAY1";
        std::string Description; // "Fake adapter <n>" when empty
        D3DDISPLAYMODE Desktop = {1280, 1024, 60, D3DFMT_X8R8G8B8};
        // While this is empty, the adapter reports zero modes for every format.
        std::vector<D3DDISPLAYMODE> Modes;
        std::vector<D3DFORMAT> DisplayFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}; // CheckDeviceType
        std::vector<D3DFORMAT> DepthFormats = {D3DFMT_D24X8, D3DFMT_D16};
        // Empty by default, so CheckDeviceFormat refuses all formats without depth-stencil usage
        // until the test lists some.
        std::vector<D3DFORMAT> TextureFormats;
        D3DCAPS9 Caps = HardwareCaps();
        HMONITOR hMonitor = nullptr; // what GetAdapterMonitor answers
        // Multisample type to its quality levels; other types fail.
        std::map<D3DMULTISAMPLE_TYPE, DWORD> Multisampling;
    };

    // One CreateDevice call.
    struct CreateAttempt
    {
        // These are copies of the arguments, so a caller that later changes its parameters for a
        // retry does not alter an earlier record.
        UINT nAdapter;
        D3DDEVTYPE DeviceType;
        HWND hFocus;
        DWORD dwBehavior;
        // One per adapter of the group for an adapter-group device.
        std::vector<D3DPRESENT_PARAMETERS> Parameters;
    };

    // An adapter with 640x480 to 1024x768 modes and that desktop.
    static Adapter UsableAdapter(const char* pszDeviceName = "\\\\.\\DISPLAY1")
    {
        Adapter adapter;
        adapter.DeviceName = pszDeviceName;
        adapter.Desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
        // The mixed formats give the mode filter something to do: D3DFMT_X8R8G8B8 yields four of
        // these modes and D3DFMT_R5G6B5 yields one.
        adapter.Modes = {
            {640, 480, 60, D3DFMT_R5G6B5},    {640, 480, 60, D3DFMT_X8R8G8B8},  {800, 600, 60, D3DFMT_X8R8G8B8},
            {1024, 768, 60, D3DFMT_X8R8G8B8}, {1024, 768, 75, D3DFMT_X8R8G8B8},
        };
        return adapter;
    }

    static D3DCAPS9 HardwareCaps()
    {
        // Zero-filled first, so a capability not set below reads as unsupported.
        D3DCAPS9 caps = {};
        caps.DeviceType = D3DDEVTYPE_HAL;
        caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
        caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
        caps.NumberOfAdaptersInGroup = 1;
        return caps;
    }

    std::vector<Adapter> Adapters;
    // Results of the CreateDevice calls in order; D3D_OK after the last.
    std::vector<HRESULT> CreateResults;
    // Handed out (with a reference) when creation succeeds; null fails it.
    IDirect3DDevice9* pDevice = nullptr;
    // Entry n is the call that was answered by CreateResults[n], if there is such an entry.
    std::vector<CreateAttempt> Attempts;

    // IUnknown: the object lives on the test's stack.
    HRESULT WINAPI QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG WINAPI AddRef() override { return ++m_nReferences; }
    // Only counts; reaching zero deletes nothing.
    ULONG WINAPI Release() override { return --m_nReferences; }

    HRESULT WINAPI RegisterSoftwareDevice(void*) override { return D3DERR_NOTAVAILABLE; }
    UINT WINAPI GetAdapterCount() override { return static_cast<UINT>(Adapters.size()); }
    HRESULT WINAPI GetAdapterIdentifier(UINT nAdapter, DWORD, D3DADAPTER_IDENTIFIER9* pIdentifier) override
    {
        if (nAdapter >= Adapters.size())
            return D3DERR_INVALIDCALL;
        *pIdentifier = {};
        if (Adapters[nAdapter].Description.empty())
            std::snprintf(pIdentifier->Description, sizeof(pIdentifier->Description), "Fake adapter %u", nAdapter);
        else
            std::snprintf(pIdentifier->Description, sizeof(pIdentifier->Description), "%s",
                          Adapters[nAdapter].Description.c_str());
        // snprintf cuts a name that is too long for the fixed array and still terminates it.
        std::snprintf(pIdentifier->DeviceName, sizeof(pIdentifier->DeviceName), "%s",
                      Adapters[nAdapter].DeviceName.c_str());
        return D3D_OK;
    }
    UINT WINAPI GetAdapterModeCount(UINT nAdapter, D3DFORMAT format) override
    {
        return static_cast<UINT>(ModesOf(nAdapter, format).size());
    }
    HRESULT WINAPI EnumAdapterModes(UINT nAdapter, D3DFORMAT format, UINT nMode, D3DDISPLAYMODE* pMode) override
    {
        const std::vector<D3DDISPLAYMODE> modes = ModesOf(nAdapter, format);
        // nMode counts within the filtered list, not within Modes. With UsableAdapter and
        // D3DFMT_X8R8G8B8, mode 0 is Modes[1] and mode 3 is Modes[4], the 75 Hz one.
        if (nMode >= modes.size())
            return D3DERR_INVALIDCALL;
        *pMode = modes[nMode];
        return D3D_OK;
    }
    HRESULT WINAPI GetAdapterDisplayMode(UINT nAdapter, D3DDISPLAYMODE* pMode) override
    {
        if (nAdapter >= Adapters.size())
            return D3DERR_INVALIDCALL;
        *pMode = Adapters[nAdapter].Desktop;
        return D3D_OK;
    }
    HRESULT WINAPI CheckDeviceType(UINT nAdapter, D3DDEVTYPE, D3DFORMAT display, D3DFORMAT, BOOL) override
    {
        // Only the display format decides; device type, back buffer format and windowed flag are
        // ignored.
        return Accepts(nAdapter, &Adapter::DisplayFormats, display);
    }
    HRESULT WINAPI CheckDeviceFormat(UINT nAdapter, D3DDEVTYPE, D3DFORMAT, DWORD dwUsage, D3DRESOURCETYPE,
                                     D3DFORMAT format) override
    {
        // Depth-stencil usage selects the depth list. Any other usage, render targets included, is
        // checked against TextureFormats.
        if (dwUsage & D3DUSAGE_DEPTHSTENCIL)
            return Accepts(nAdapter, &Adapter::DepthFormats, format);
        return Accepts(nAdapter, &Adapter::TextureFormats, format);
    }
    HRESULT WINAPI CheckDeviceMultiSampleType(UINT nAdapter, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE type,
                                              DWORD* pQualityLevels) override
    {
        if (nAdapter >= Adapters.size())
            return D3DERR_INVALIDCALL;
        const auto found = Adapters[nAdapter].Multisampling.find(type);
        if (found == Adapters[nAdapter].Multisampling.end())
            return D3DERR_NOTAVAILABLE;
        if (pQualityLevels)
            *pQualityLevels = found->second;
        return D3D_OK;
    }
    HRESULT WINAPI CheckDepthStencilMatch(UINT nAdapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT depth) override
    {
        return Accepts(nAdapter, &Adapter::DepthFormats, depth);
    }
    HRESULT WINAPI CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) override
    {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT WINAPI GetDeviceCaps(UINT nAdapter, D3DDEVTYPE, D3DCAPS9* pCaps) override
    {
        if (nAdapter >= Adapters.size())
            return D3DERR_INVALIDCALL;
        *pCaps = Adapters[nAdapter].Caps;
        // Filled in from the argument, so a test need not keep Caps.AdapterOrdinal in step with
        // the position in Adapters.
        pCaps->AdapterOrdinal = nAdapter;
        return D3D_OK;
    }
    HMONITOR WINAPI GetAdapterMonitor(UINT nAdapter) override
    {
        return nAdapter < Adapters.size() ? Adapters[nAdapter].hMonitor : nullptr;
    }
    HRESULT WINAPI CreateDevice(UINT nAdapter, D3DDEVTYPE type, HWND hFocus, DWORD dwBehavior,
                                D3DPRESENT_PARAMETERS* pParameters, IDirect3DDevice9** ppDevice) override
    {
        *ppDevice = nullptr;
        size_t nCount = 1;
        // For an adapter-group device pParameters is an array with one entry per adapter in the
        // group, so the caller must supply that many. With NumberOfAdaptersInGroup at 2, two
        // entries are copied; a count of 0 is raised to 1.
        if ((dwBehavior & D3DCREATE_ADAPTERGROUP_DEVICE) && nAdapter < Adapters.size())
            nCount = std::max<UINT>(1, Adapters[nAdapter].Caps.NumberOfAdaptersInGroup);
        // Logged before the result is chosen, so failed attempts appear too.
        Attempts.push_back({nAdapter, type, hFocus, dwBehavior, {pParameters, pParameters + nCount}});
        const size_t nAttempt = Attempts.size() - 1;
        // With one failing entry in CreateResults, the first call fails and the second gets
        // D3D_OK.
        const HRESULT hr = nAttempt < CreateResults.size() ? CreateResults[nAttempt] : D3D_OK;
        if (FAILED(hr))
            return hr;
        if (!pDevice)
            return D3DERR_NOTAVAILABLE;
        // The caller receives a reference of its own to release, which leaves the test's reference
        // intact.
        pDevice->AddRef();
        *ppDevice = pDevice;
        return hr;
    }

private:
    std::vector<D3DDISPLAYMODE> ModesOf(UINT nAdapter, D3DFORMAT format) const
    {
        std::vector<D3DDISPLAYMODE> modes;
        if (nAdapter < Adapters.size())
            std::copy_if(Adapters[nAdapter].Modes.begin(), Adapters[nAdapter].Modes.end(), std::back_inserter(modes),
                         [format](const D3DDISPLAYMODE& mode) { return mode.Format == format; });
        return modes;
    }

    // The member pointer chooses which of the adapter's format lists to search, so the format
    // checks share one bounds test and one pair of results.
    HRESULT Accepts(UINT nAdapter, std::vector<D3DFORMAT> Adapter::*pList, D3DFORMAT format) const
    {
        if (nAdapter >= Adapters.size())
            return D3DERR_INVALIDCALL;
        const std::vector<D3DFORMAT>& list = Adapters[nAdapter].*pList;
        return std::find(list.begin(), list.end(), format) != list.end() ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    // Starts at 1 for the creator's reference, as a real COM object would.
    ULONG m_nReferences = 1;
};
