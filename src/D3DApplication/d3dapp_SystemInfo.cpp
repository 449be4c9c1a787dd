// The error box of a failed start and what the log says about the computer.

#include "D3DApplication/d3dapp.h"

#include "D3DApplication/D3DAppErrors.h"
#include "D3DApplication/D3DAppServices.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/OSUtils.h"
#include "Engine/Utils/TextConversion.h"
#include "Engine/Reporting/SystemInfo.h"
#include "D3DApplication/SystemInformation.h"
#include "Engine/Utils/Timer.h"

#include <powrprof.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// One processor's entry of CallNtPowerInformation(ProcessorInformation).
struct ProcessorPowerInformation
{
    ULONG Number;
    ULONG MaxMhz;
    ULONG CurrentMhz;
    ULONG MhzLimit;
    ULONG MaxIdleState;
    ULONG CurrentIdleState;
};

constexpr D3DFORMAT kTextureFormats[] = {
    D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
    D3DFMT_R3G3B2, D3DFMT_A8,       D3DFMT_A8R3G3B2, D3DFMT_X4R4G4B4, D3DFMT_A8P8,     D3DFMT_P8,       D3DFMT_L8,
    D3DFMT_A8L8,   D3DFMT_A4L4,     D3DFMT_V8U8,     D3DFMT_L6V5U5,   D3DFMT_X8L8V8U8, D3DFMT_Q8W8V8U8, D3DFMT_V16U16,
    D3DFMT_UYVY,   D3DFMT_YUY2,     D3DFMT_DXT1,     D3DFMT_DXT2,     D3DFMT_DXT3,     D3DFMT_DXT4,     D3DFMT_DXT5,
};

constexpr D3DFORMAT kDepthFormats[] = {
    D3DFMT_D16_LOCKABLE, D3DFMT_D32,     D3DFMT_D15S1,         D3DFMT_D24S8,  D3DFMT_D16,
    D3DFMT_D24X8,        D3DFMT_D24X4S4, D3DFMT_D32F_LOCKABLE, D3DFMT_D24FS8,
};

// The two floating-point depth formats have no entry in GetFormatName.
const char* DepthFormatName(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_D32F_LOCKABLE: return "D3DFMT_D32F_LOCKABLE";
    case D3DFMT_D24FS8: return "D3DFMT_D24FS8";
    default: return GetFormatName(format);
    }
}

void LogProcessorClocks(DWORD dwProcessors)
{
    std::vector<ProcessorPowerInformation> processors(dwProcessors);
    const ULONG nBytes = static_cast<ULONG>(processors.size() * sizeof(ProcessorPowerInformation));
    const LONG status = CallNtPowerInformation(ProcessorInformation, nullptr, 0, processors.data(), nBytes);
    if (status == 0)
    {
        for (size_t i = 0; i < processors.size(); ++i)
        {
            g_Log.Printf(" core %i frequency: current %u Mhz, maximum %u Mhz\n", static_cast<int>(i),
                         static_cast<unsigned>(processors[i].CurrentMhz), static_cast<unsigned>(processors[i].MaxMhz));
        }
        return;
    }
    g_Log.Printf("CallNtPowerInformation call failed (error: %x).\n", static_cast<unsigned>(status));
    g_Log.Printf("CPU ~ %i Mhz.\n", static_cast<int>(GetCpuClockMHz()));
}

} // namespace

HRESULT CD3DApplication::ReportFatalError(HRESULT hrCode)
{
    const std::string message =
        ComposeFatalErrorMessage(hrCode, [this](const std::string& text) { return TranslateText(text); });
    m_pProcessControl->ShowError(message.c_str(), m_WindowTitle.c_str());
    if (m_hWnd)
    {
        m_bActive = false;
        PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    }
    return hrCode;
}

void CD3DApplication::LogSystemInformation()
{
    SYSTEMTIME now = {};
    TimerGetLocalTime(&now);
    g_Log.Printf("Local date/time: %02u.%02u.%02u %02u %02u:%02u:%02u\n", now.wDay, now.wMonth, now.wYear,
                 now.wDayOfWeek, now.wHour, now.wMinute, now.wSecond);

    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    g_Log.Printf("%s", DescribeProcessor(ReadCpuid).c_str());
    LogProcessorClocks(system.dwNumberOfProcessors);

    g_Log.Printf("%s\n", GetWindowsVersionName().c_str());
    g_Log.Printf("User has administrative rights: %s\n", IsUserAdmin() ? "yes" : "no");

    BOOL bActive = FALSE;
    if (SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &bActive, 0))
        g_Log.Printf("Screensaver active: %s\n", bActive ? "yes" : "no");
    int nTimeout = 0;
    if (SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &nTimeout, 0))
        g_Log.Printf("Screensaver timeout: %i\n", nTimeout);
}

void CD3DApplication::LogAdapterIdentifier(const D3DADAPTER_IDENTIFIER9& identifier)
{
    const DWORD dwHigh = static_cast<DWORD>(identifier.DriverVersion.HighPart);
    const DWORD dwLow = identifier.DriverVersion.LowPart;
    g_Log.Printf("Adapter description: %s\n", BoundedText(identifier.Description).c_str());
    g_Log.Printf("Free video memory: %uMB\n", static_cast<unsigned>(GetVideoMemorySize() / 1048576u));
    g_Log.Printf("Chipset VendorId: %u(%x)\n", static_cast<unsigned>(identifier.VendorId),
                 static_cast<unsigned>(identifier.VendorId));
    g_Log.Printf("Chipset DeviceId: %u(%x)\n", static_cast<unsigned>(identifier.DeviceId),
                 static_cast<unsigned>(identifier.DeviceId));
    g_Log.Printf("Chipset SubSysId: %u(%x)\n", static_cast<unsigned>(identifier.SubSysId),
                 static_cast<unsigned>(identifier.SubSysId));
    g_Log.Printf("Chipset Revision: %u(%x)\n", static_cast<unsigned>(identifier.Revision),
                 static_cast<unsigned>(identifier.Revision));
    g_Log.Printf("Driver description: %s\n", BoundedText(identifier.Driver).c_str());
    g_Log.Printf("Driver WHQLLevel: %u\n", static_cast<unsigned>(identifier.WHQLLevel));
    g_Log.Printf("Product ID: %u\n", static_cast<unsigned>(HIWORD(dwHigh)));
    g_Log.Printf("Version: %u.%u\n", static_cast<unsigned>(LOWORD(dwHigh)), static_cast<unsigned>(HIWORD(dwLow)));
    g_Log.Printf("Build: %u\n", static_cast<unsigned>(LOWORD(dwLow)));
}

uint32_t CD3DApplication::GetVideoMemorySize() const
{
    if (m_nVideoMemorySize != -1 && m_nVideoMemorySize != 0)
        return static_cast<uint32_t>(std::min<int64_t>(m_nVideoMemorySize, UINT32_MAX));
    return SystemInfo::DefaultQueries().GetDirectDrawVideoMemory();
}

uint32_t CD3DApplication::LogTextureFormats(DWORD dwUsage, D3DFORMAT adapterFormat)
{
    if (!m_pD3D)
        return 0;
    uint32_t nCount = 0;
    for (const D3DFORMAT format : kTextureFormats)
    {
        if (SUCCEEDED(m_pD3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, dwUsage, D3DRTYPE_TEXTURE, format)))
        {
            g_Log.Printf("%s\n", GetFormatName(format));
            ++nCount;
        }
    }
    return nCount;
}

uint32_t CD3DApplication::LogDepthFormats(D3DFORMAT adapterFormat)
{
    if (!m_pD3D)
        return 0;
    uint32_t nCount = 0;
    for (const D3DFORMAT format : kDepthFormats)
    {
        if (SUCCEEDED(m_pD3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                                D3DRTYPE_SURFACE, format)))
        {
            g_Log.Printf("%s\n", DepthFormatName(format));
            ++nCount;
        }
    }
    return nCount;
}
