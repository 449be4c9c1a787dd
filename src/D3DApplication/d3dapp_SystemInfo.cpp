// The error box of a failed start and what the log says about the computer,
// its adapter, its device caps and formats.

#include "Engine/D3DApplication/d3dapp.h"

#include "D3DApplication/D3DAppErrors.h"
#include "D3DApplication/D3DAppServices.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/OSUtils.h"
#include "Engine/Utils/TextConversion.h"
#include "Engine/Reporting/SystemInfo.h"
#include "D3DApplication/SystemDescription.h"
#include "Engine/Graphics/FormatNames.h"
#include "Engine/Utils/Timer.h"

#include <powrprof.h>

#include <algorithm>
#include <vector>

namespace
{
// One processor's entry of CallNtPowerInformation(ProcessorInformation).
struct ProcessorPowerInformation
{
    // Writes to the log what a maintainer needs to know about the computer, and shows the error
    // box when the start fails. Each Log method stands alone and reads its facts from Windows,
    // from Direct3D or from the structure it is given. The format methods also return how many
    // formats were accepted, and need m_pD3D for that. GetVideoMemorySize serves the adapter's
    // entry and falls back to DirectDraw while no size is stored.
    ULONG Number;
    // Windows fills an array of these records directly, so the order and width of the six fields
    // must stay as they are.
    ULONG MaxMhz;
    ULONG CurrentMhz;
    ULONG MhzLimit;
    ULONG MaxIdleState;
    ULONG CurrentIdleState;
};

// The formats are tried and logged in this order. The list decides what can appear in the log: a
// format missing here is not asked for.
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

// Logs the clock of each processor, or one estimated figure when Windows does not tell.
void LogProcessorClocks(DWORD dwProcessors)
{
    std::vector<ProcessorPowerInformation> processors(dwProcessors);
    // The buffer must hold one record per processor. At 24 bytes each, eight processors need 192
    // bytes.
    const ULONG nBytes = static_cast<ULONG>(processors.size() * sizeof(ProcessorPowerInformation));
    const LONG status = CallNtPowerInformation(ProcessorInformation, nullptr, 0, processors.data(), nBytes);
    // The function returns an NTSTATUS, where 0 is success, and not a Win32 error code.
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

// Gives back the code it was handed, so a failing step can report and return in one statement.
HRESULT CD3DApplication::ReportFatalError(HRESULT hrCode)
{
    const std::string message =
        ComposeFatalErrorMessage(hrCode, [this](const std::string& text) { return TranslateText(text); });
    // The box comes before the close is asked for, so the message appears while the window still
    // exists.
    m_pProcessControl->ShowError(message.c_str(), m_WindowTitle.c_str(), GetTextCodePage());
    // A start that failed before the window was made has nothing to close.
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
    // The order is day, month, year, then the day of the week with 0 for Sunday, then the time.
    g_Log.Printf("Local date/time: %02u.%02u.%02u %02u %02u:%02u:%02u\n", now.wDay, now.wMonth, now.wYear,
                 now.wDayOfWeek, now.wHour, now.wMinute, now.wSecond);

    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    g_Log.Printf("%s", DescribeProcessor(ReadCpuid).c_str());
    LogProcessorClocks(system.dwNumberOfProcessors);

    g_Log.Printf("%s\n", GetWindowsVersionName().c_str());
    g_Log.Printf("User has administrative rights: %s\n", IsUserAdmin() ? "yes" : "no");

    BOOL bActive = FALSE;
    // When the query fails the line is left out, so that a missing answer is not logged as "no".
    // The time-out below is treated alike.
    if (SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &bActive, 0))
        g_Log.Printf("Screensaver active: %s\n", bActive ? "yes" : "no");
    int nTimeout = 0;
    if (SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &nTimeout, 0))
        g_Log.Printf("Screensaver timeout: %i\n", nTimeout);
}

// Takes the driver version apart into four 16-bit numbers. A high part of 0x0006000E and a low
// part of 0x000A1234 are logged as product 6, version 14.10 and build 4660.
void CD3DApplication::LogAdapterIdentifier(const D3DADAPTER_IDENTIFIER9& identifier)
{
    const DWORD dwHigh = static_cast<DWORD>(identifier.DriverVersion.HighPart);
    const DWORD dwLow = identifier.DriverVersion.LowPart;
    g_Log.Printf("Adapter description: %s\n", BoundedText(identifier.Description).c_str());
    // Whole megabytes, rounded down: 268435456 bytes are logged as 256.
    g_Log.Printf("Free video memory: %uMB\n", static_cast<unsigned>(GetVideoMemorySize() / 1048576u));
    // The identifiers appear in decimal and, in brackets, in hexadecimal.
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

// These macros expect a variable called caps where they are used. The member's name becomes part
// of the format string, so the label in the log matches the field, and the cast makes the value
// fit the format.
#define LOG_CAPS_U(member) g_Log.Printf(#member " = %u\n", static_cast<unsigned>(caps.member))
#define LOG_CAPS_I(member) g_Log.Printf(#member " = %i\n", static_cast<int>(caps.member))
#define LOG_CAPS_F(member) g_Log.Printf(#member " = %f\n", static_cast<double>(caps.member))
// Shader versions keep the major number in the second byte and the minor in the lowest: 0xFFFE0300
// is logged as 3.0.
#define LOG_CAPS_VERSION(member)                                                                                       \
    g_Log.Printf(#member " = %u.%u\n", static_cast<unsigned>(D3DSHADER_VERSION_MAJOR(caps.member)),                    \
                 static_cast<unsigned>(D3DSHADER_VERSION_MINOR(caps.member)))

// Logs the fields one per line in the order of the structure. Sets of flags appear as one decimal
// number, which has to be split into bits by the reader.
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
    // Nested members work too, and the label then shows the whole path, as in "VS20Caps.Caps = ".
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

// Returns bytes. A stored size of 0 or less counts as unknown.
uint32_t CD3DApplication::GetVideoMemorySize() const
{
    // Sizes beyond 32 bits are capped instead of wrapping round. For 6 GB the result is
    // 4294967295, which LogAdapterIdentifier shows as 4095MB.
    if (m_nVideoMemorySize > 0)
        return static_cast<uint32_t>(std::min<int64_t>(m_nVideoMemorySize, UINT32_MAX));
    // Before the main window no monitor is chosen.
    return SystemInfo::DefaultQueries().GetDirectDrawVideoMemory();
}

// Logs and counts the textures the first adapter's hardware device accepts for this usage. Without
// a Direct3D object the result is 0, the same as when no format is accepted.
uint32_t CD3DApplication::LogTextureFormats(DWORD dwUsage, D3DFORMAT adapterFormat)
{
    if (!m_pD3D)
        return 0;
    uint32_t nCount = 0;
    for (const D3DFORMAT format : kTextureFormats)
    {
        // The answer holds for this adapter format and usage only; a different display format may
        // give another list.
        if (SUCCEEDED(m_pD3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, dwUsage, D3DRTYPE_TEXTURE, format)))
        {
            g_Log.Printf("%s\n", GetFormatName(format));
            ++nCount;
        }
    }
    return nCount;
}

// Does the same for depth-stencil surfaces, with the usage fixed.
uint32_t CD3DApplication::LogDepthFormats(D3DFORMAT adapterFormat)
{
    if (!m_pD3D)
        return 0;
    uint32_t nCount = 0;
    for (const D3DFORMAT format : kDepthFormats)
    {
        // Tests the depth format against the adapter format alone; whether it can be paired with a
        // given render target is a separate question to Direct3D.
        if (SUCCEEDED(m_pD3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                                D3DRTYPE_SURFACE, format)))
        {
            g_Log.Printf("%s\n", GetFormatName(format));
            ++nCount;
        }
    }
    return nCount;
}
