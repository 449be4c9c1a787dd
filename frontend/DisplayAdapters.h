#pragma once
// The Direct3D adapters that can show the scene full screen, with their
// display modes and the monitors they drive: the monitor list of the
// settings dialog and the screens of the usage reports. Built once per
// dialog and not refreshed while it runs.

#include <windows.h>

#include <d3d9.h>

#include <string>
#include <vector>

#include "Engine/Reporting/SystemInfo.h"

class Node;

// A full-screen mode the scene can run in.
struct ModeRecord
{
    UINT width = 0;
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD behavior = 0; // D3DCREATE_HARDWARE_ or D3DCREATE_SOFTWARE_VERTEXPROCESSING
    D3DFORMAT depthStencilFormat = D3DFMT_UNKNOWN;
};

// The hardware device of an adapter.
struct DeviceRecord
{
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    D3DCAPS9 caps = {};
    std::string name = "HAL";
    // Larger width first, then larger height, then the smaller format.
    std::vector<ModeRecord> modes;
    // Index in modes of the stored display mode; 0 when it is not there.
    UINT currentMode = 0;
    // The desktop's format passed the device checks.
    bool windowedCapable = false;
};

struct AdapterRecord
{
    D3DADAPTER_IDENTIFIER9 identifier = {};
    D3DDISPLAYMODE desktopMode = {};
    // 1 when the device has a usable mode; only such adapters are kept.
    UINT deviceCount = 0;
    DeviceRecord device;
};

// The monitor of the adapter of the same index.
struct MonitorRecord
{
    std::string adapterName; // at most 127 characters
    std::string displayName; // at most 127 characters
    HMONITOR monitor = nullptr;
    RECT area = {}; // on the virtual desktop
};

class CDisplayAdapters
{
public:
    static constexpr size_t kMaxAdapters = 9;
    static constexpr size_t kMaxModes = 100;
    static constexpr UINT kMinWidth = 640;
    static constexpr UINT kMinHeight = 480;

    CDisplayAdapters() = default;
    virtual ~CDisplayAdapters() = default;
    CDisplayAdapters(const CDisplayAdapters&) = delete;
    CDisplayAdapters& operator=(const CDisplayAdapters&) = delete;

    // Builds the lists from a Direct3D object of its own; false, with empty
    // lists, when there is none or no adapter is usable.
    bool Enumerate(Node& settings);
    // The same over the given Direct3D object (null: none). Reads the
    // per-monitor ModeWidth, ModeHeight and ModeFormat and resets a
    // CurMonitor that names no kept monitor to 0.
    bool Enumerate(IDirect3D9* pD3D, Node& settings, SystemInfo::ISystemQueries& queries);

    const std::vector<AdapterRecord>& GetAdapters() const { return m_Adapters; }
    const std::vector<MonitorRecord>& GetMonitors() const { return m_Monitors; }

    // The first mode of the kept adapter with that size and format; 0 when
    // none matches or the index names no kept adapter.
    UINT FindModeIndex(UINT nAdapter, UINT nWidth, UINT nHeight, D3DFORMAT format) const;
    // The first of D32, D24X8, D24S8, D24X4S4 and D16 that the adapter
    // offers as depth-stencil surface for the format; false when none.
    static bool FindDepthStencilFormat(IDirect3D9& d3d, UINT nAdapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                       D3DFORMAT& depthStencilFormat);

protected:
    // Whether the scene can run with this vertex processing and format; a
    // failure rejects the combination. Every combination is accepted here.
    virtual HRESULT ConfirmDevice(const D3DCAPS9& caps, DWORD dwBehavior, D3DFORMAT format);

private:
    bool EnumerateAdapter(IDirect3D9& d3d, UINT nAdapter, Node& settings, SystemInfo::ISystemQueries& queries);

    std::vector<AdapterRecord> m_Adapters;
    std::vector<MonitorRecord> m_Monitors;
};
