#include "Engine/D3DApplication/ScreensaverApp.h"

#include "D3DApplication/D3DAppServices.h"
#include "D3DApplication/RendererUsage.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Graphics/FormatNames.h"
#include "Engine/Reporting/UsageReportingConfig.h"
#include "Engine/Utils/Localization.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/OSUtils.h"
#include "Engine/Utils/Registry.h"
#include "Engine/Utils/RegistryKeys.h"
#include "Engine/Utils/SystemInput.h"
#include "Engine/Utils/Timer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

namespace
{
constexpr float kWallpaperFrameRate = 25.0f;

// A maker-key switch: whether it reads "1"; none when it cannot be read.
std::optional<bool> ReadMakerSwitch(const char* pszValue)
{
    std::string value;
    if (FAILED(RegistryReadString(HKEY_LOCAL_MACHINE, RegistryKeys::kMaker, pszValue, value, true)))
        return std::nullopt;
    return value == "1";
}

// Adapters whose linear mip filtering is not to be trusted.
constexpr DWORD kPointMipDeviceIds[] = {0x0020, 0x0028, 0x0029, 0x002C, 0x002D, 0x00A0};

struct FilterChoice
{
    D3DSAMPLERSTATETYPE Type;
    DWORD dwAnisotropic, dwLinear, dwPoint;
};
constexpr FilterChoice kFilters[] = {
    {D3DSAMP_MAGFILTER, D3DPTFILTERCAPS_MAGFANISOTROPIC, D3DPTFILTERCAPS_MAGFLINEAR, D3DPTFILTERCAPS_MAGFPOINT},
    {D3DSAMP_MINFILTER, D3DPTFILTERCAPS_MINFANISOTROPIC, D3DPTFILTERCAPS_MINFLINEAR, D3DPTFILTERCAPS_MINFPOINT},
};
constexpr DWORD kSamplers = 8;

constexpr CDeviceStateCache::TRenderStateValue kFixedRenderStates[] = {
    {D3DRS_NORMALIZENORMALS, TRUE}, {D3DRS_DITHERENABLE, FALSE},         {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_ZENABLE, TRUE},          {D3DRS_LOCALVIEWER, TRUE},           {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_FOGENABLE, FALSE},       {D3DRS_COLORVERTEX, TRUE},           {D3DRS_RANGEFOGENABLE, TRUE},
    {D3DRS_ALPHATESTENABLE, TRUE},  {D3DRS_ALPHAFUNC, D3DCMP_GREATER},   {D3DRS_ALPHAREF, 0},
};

// The settings' base defaults, all integers.
constexpr struct
{
    const char* pszKey;
    int nValue;
} kDefaultSettings[] = {
    {"EnableMultiMonitorMode", 1},  {"ShowBlackScreens", 1},       {"ShowFPS", 0},
    {"GammaControl", 50},           {"DisableOnMouseActivate", 1}, {"SoundsVolumePercentage", 100},
    {"MusicVolumePercentage", 100}, {"DisableSound", 0},           {"DisableMusic", 0},
    {"MonitorAspectRatio", 4},      {"WidescreenMode", 0},         {"HighQualityTextures", 1},
};
} // namespace

CScreensaverApp::CScreensaverApp(std::string commandLine)
    : CD3DApplication(commandLine), m_Clock(GetGlobalTimer(), 1.0f), m_pInput(&Input::System()),
      m_CommandLine(std::move(commandLine)),
      m_pUsageEvent(std::make_unique<CRendererUsageEvent>(BuiltInUsageReportingConfig()))
{
    m_bWallpaperMode = m_CommandLine.find("/w") != std::string::npos;
    m_bAutorunSwitch = m_CommandLine.find("/a") != std::string::npos;
    m_ScreensaverTitle = m_AppName + " 3D Screensaver";
    m_b64BitWindows = Is64BitWindows();

    m_dwCreationWidth = static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN));
    m_dwCreationHeight = static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN));
    if (m_bWallpaperMode)
        m_fMaxFrameRate = kWallpaperFrameRate;

    // Only the exact text "1" enables the F key and the FPS text.
    m_bFPSKeyDisabled = m_bWallpaperMode || ReadMakerSwitch("EnableShowFPS") != std::optional<bool>(true);
    if (const std::optional<bool> vsync = ReadMakerSwitch("EnableVSync"))
        m_bVSync = *vsync;
    ReadVersion();
    if (m_bWallpaperMode && m_bAutorunSwitch)
    {
        m_bRunAtStartup = true;
        m_bRunAtStartupChanged = true;
        WriteRunAtStartup();
        m_bRunAtStartup = false;
        m_bRunAtStartupChanged = false;
    }

    SetPowerSystem(&D3DApp::GetSystemPower());
    SetUsageEvent(m_pUsageEvent.get());
}

void CScreensaverApp::ReadVersion()
{
    const std::string program = D3DApp::GetProcessImagePath(nullptr);
    DWORD dwHandle = 0;
    const DWORD dwSize = program.empty() ? 0 : GetFileVersionInfoSizeA(program.c_str(), &dwHandle);
    if (dwSize == 0)
        return;
    std::vector<BYTE> data(dwSize);
    VS_FIXEDFILEINFO* pInfo = nullptr;
    UINT nLength = 0;
    if (!GetFileVersionInfoA(program.c_str(), 0, dwSize, data.data()) ||
        !VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&pInfo), &nLength) || !pInfo ||
        nLength < sizeof(VS_FIXEDFILEINFO))
        return;
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%u", static_cast<unsigned>(HIWORD(pInfo->dwFileVersionMS)),
                  static_cast<unsigned>(LOWORD(pInfo->dwFileVersionMS)));
    m_Version = text;
}

CScreensaverApp::~CScreensaverApp()
{
    // Texture loading must not reach this object once it is gone.
    Map::SetTextureSizeModifier(nullptr);
    for (HANDLE hEvent : {m_hQuitEvent, m_hPauseEvent})
    {
        if (hEvent)
            CloseHandle(hEvent);
    }
}

std::string CScreensaverApp::GetSettingsKey() const
{
    return std::string(RegistryKeys::kMaker) + "\\" + m_ScreensaverTitle;
}

const AdapterRecord* CScreensaverApp::GetCurrentAdapterRecord() const
{
    if (m_nCurrentAdapter < 0 || static_cast<size_t>(m_nCurrentAdapter) >= m_Adapters.size())
        return nullptr;
    return &m_Adapters[static_cast<size_t>(m_nCurrentAdapter)];
}

int32_t CScreensaverApp::GetIntSetting(const std::string& key)
{
    try
    {
        const NodeValue& value = m_Settings.GetOrCreate(key);
        return value.GetType() == NodeValue::kInt ? value.GetInt() : 0;
    }
    catch (const Node::KeyNotFound&)
    {
        return 0;
    }
}

HRESULT CScreensaverApp::ReadSettings()
{
    g_Log.Printf("Reading m_Settings\n");
    SetDefaultSettings();
    const NodeValue& quality = m_Settings.GetOrCreate("GraphicsQuality");
    if (quality.GetType() == NodeValue::kInt)
        g_Log.Printf("Autodetected graphics quality: %i\n", quality.GetInt());
    if (!m_Settings.LoadFromRegistry(HKEY_LOCAL_MACHINE, GetSettingsKey()))
        g_Log.Printf("Warning: Can't load m_Settings!\n");
    KeepUsableDefaults();
    return S_OK;
}

void CScreensaverApp::KeepUsableDefaults()
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, GetSettingsKey().c_str(), 0, RegistryAccess(KEY_QUERY_VALUE, true), &hKey) !=
        ERROR_SUCCESS)
        return;
    for (const auto& row : kDefaultSettings)
    {
        DWORD nType = 0;
        DWORD nSize = 0;
        LONG nResult = RegQueryValueExA(hKey, row.pszKey, nullptr, &nType, nullptr, &nSize);
        if (nResult == ERROR_FILE_NOT_FOUND)
            continue;
        // The whole text, as long as the tree read it, with its end.
        std::vector<char> data(static_cast<size_t>(nSize) + 1, '\0');
        if (nResult == ERROR_SUCCESS)
            nResult = RegQueryValueExA(hKey, row.pszKey, nullptr, &nType, reinterpret_cast<BYTE*>(data.data()), &nSize);
        // Read as the tree reads it: the integer after "2: ", the rest ignored.
        int nValue = 0;
        NodeValue& value = m_Settings.GetOrCreate(row.pszKey);
        const bool bUsable = nResult == ERROR_SUCCESS && nType == REG_SZ && value.GetType() == NodeValue::kInt &&
                             std::sscanf(data.data(), "2: %i", &nValue) == 1;
        if (bUsable)
            continue;
        value = NodeValue(row.nValue);
        if (m_ReportedSettings.insert(row.pszKey).second)
            g_Log.Printf("Setting \"%s\": the stored value cannot be used; the default %i stays\n", row.pszKey,
                         row.nValue);
    }
    RegCloseKey(hKey);
}

void CScreensaverApp::SetDefaultSettings()
{
    for (const auto& row : kDefaultSettings)
        m_Settings.GetOrCreate(row.pszKey) = NodeValue(row.nValue);
}

HRESULT CScreensaverApp::PrepareApplication()
{
    ReadSettings();
    const NodeValue& quality = m_Settings.GetOrCreate("GraphicsQuality");
    if (quality.GetType() == NodeValue::kInt)
        g_Log.Printf("Setting graphics quality: %i\n", quality.GetInt());
    if (m_bWallpaperMode)
        g_Log.Printf("Switching to windowed mode\n");
    m_bWindowed = m_bWallpaperMode;
    // The window was made before full screen was chosen: a screensaver
    // stays above every other window, the taskbar included.
    if (!m_bWindowed && m_hWnd)
        SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetDisplayModes(static_cast<uint32_t>(m_nCurrentAdapter));
    return S_OK;
}

void CScreensaverApp::SetDisplayModes(uint32_t nAdapter)
{
    if (nAdapter >= m_Adapters.size() || m_Adapters[nAdapter].Devices.empty())
    {
        g_Log.Printf("CScreensaverApp::SetDisplayModes: no adapter %u\n", nAdapter);
        return;
    }
    AdapterRecord& adapter = m_Adapters[nAdapter];
    adapter.dwCurrentDevice = 0;

    const auto read = [&](const char* pszKey)
    {
        char indexed[64];
        std::snprintf(indexed, sizeof(indexed), "%s%u", pszKey, nAdapter);
        const NodeValue& value = m_Settings.GetOrCreateWithFallback(indexed, pszKey);
        return value.GetType() == NodeValue::kInt ? value.GetInt() : 0;
    };
    const bool bUseDesktop = read("UseDesktopRes") != 0;
    D3DDISPLAYMODE mode = {static_cast<UINT>(read("ModeWidth")), static_cast<UINT>(read("ModeHeight")), 0,
                           static_cast<D3DFORMAT>(read("ModeFormat"))};
    if ((bUseDesktop || m_bWallpaperMode) && m_pD3D)
        m_pD3D->GetAdapterDisplayMode(adapter.nOrdinal, &mode);

    DeviceRecord& device = adapter.Devices[0];
    device.dwCurrentMode = FindModeIndex(nAdapter, mode.Width, mode.Height, mode.Format);

    for (const MonitorRecord& monitor : m_Monitors)
    {
        if (monitor.nAdapter == static_cast<int32_t>(nAdapter))
        {
            g_Log.Printf("Monitor %s:\n", monitor.DeviceName.c_str());
            break;
        }
    }
    g_Log.Printf("%s: %ux%ux%s\n", bUseDesktop ? "Setting desktop resolution" : "Setting video mode", mode.Width,
                 mode.Height, GetFormatName(mode.Format));
    if (device.dwCurrentMode < device.Modes.size())
    {
        const DisplayModeRecord& used = device.Modes[device.dwCurrentMode];
        if (used.Width != mode.Width || used.Height != mode.Height || used.Format != mode.Format)
            g_Log.Printf("The mode %ux%ux%s is not offered; using %ux%ux%s\n", mode.Width, mode.Height,
                         GetFormatName(mode.Format), used.Width, used.Height, GetFormatName(used.Format));
    }

    const char* pszFormat = GetFormatName(mode.Format);
    g_Log.Printf("Supported texture formats for %s:\n", pszFormat);
    LogTextureFormats(0, mode.Format);
    g_Log.Printf("Supported depth/stencil buffer formats for %s:\n", pszFormat);
    LogDepthFormats(mode.Format);
    g_Log.Printf("Supported render target texture formats for %s:\n", pszFormat);
    LogTextureFormats(D3DUSAGE_RENDERTARGET, mode.Format);
    g_Log.Printf("\n");
}

void CScreensaverApp::ApplyTextureSettings()
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    const D3DCAPS9& caps = m_d3dCaps;
    const bool bAnisotropic = GetIntSetting("DisableAnisotropicFiltering") == 0;
    for (DWORD nSampler = 0; nSampler < kSamplers; ++nSampler)
    {
        for (const FilterChoice& filter : kFilters)
        {
            if (bAnisotropic && (caps.TextureFilterCaps & filter.dwAnisotropic))
                cache.SetSamplerState(nSampler, filter.Type, D3DTEXF_ANISOTROPIC);
            else if (caps.TextureFilterCaps & filter.dwLinear)
                cache.SetSamplerState(nSampler, filter.Type, D3DTEXF_LINEAR);
            else if (caps.TextureFilterCaps & filter.dwPoint)
                cache.SetSamplerState(nSampler, filter.Type, D3DTEXF_POINT);
        }
    }

    if (caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP)
    {
        const AdapterRecord* pAdapter = GetCurrentAdapterRecord();
        const DWORD dwDeviceId = pAdapter ? pAdapter->d3dAdapterIdentifier.DeviceId : 0;
        const bool bPointOnly = std::find(std::begin(kPointMipDeviceIds), std::end(kPointMipDeviceIds), dwDeviceId) !=
                                std::end(kPointMipDeviceIds);
        DWORD dwMip = 0;
        if ((caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR) && !bPointOnly)
            dwMip = D3DTEXF_LINEAR;
        else if (caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFPOINT)
            dwMip = D3DTEXF_POINT;
        for (DWORD nSampler = 0; dwMip && nSampler < kSamplers; ++nSampler)
            cache.SetSamplerState(nSampler, D3DSAMP_MIPFILTER, dwMip);
    }

    cache.SetRenderStates(kFixedRenderStates);

    const float* pMipMapNumber = m_Tuning.GetValuePointer("MipMapNumber");
    SetMapMipLevels(pMipMapNumber && std::isfinite(*pMipMapNumber) && std::fabs(*pMipMapNumber) < 1e9f
                        ? static_cast<int>(*pMipMapNumber)
                        : 0);
}

void CScreensaverApp::SetMapMipLevels(int nLevels)
{
    m_nMapMipLevels = nLevels > 0 ? nLevels : 0;
    const UINT nCount = static_cast<UINT>(m_nMapMipLevels);
    DiffuseMap::SetMipLevels(nCount);
    DiffuseAlphaMap::SetMipLevels(nCount);
    LightMap::SetMipLevels(nCount);
    AlphaMap::SetMipLevels(nCount);
}

HRESULT CScreensaverApp::HandleDeviceReset()
{
    if (CDeviceStateCache::Instance().ResetDevice(m_pPresentParameters))
        m_pGlobalTimer->Resume();
    ApplyTextureSettings();
    return S_OK;
}

std::string CScreensaverApp::GetLanguage()
{
    std::string stored;
    RegistryReadString(HKEY_LOCAL_MACHINE, GetSettingsKey(), "Language", stored, true);
    return LanguageCodeOfSetting(stored);
}

std::string CScreensaverApp::TranslateText(const std::string& text)
{
    GetTextCodePage();
    return g_Localization.Translate(text);
}

UINT CScreensaverApp::GetTextCodePage()
{
    // The notification menu's thread may be the first caller.
    std::call_once(m_LanguageOnce,
                   [this]
                   {
                       g_Localization.SetLanguage(GetLanguage());
                       g_Localization.SetTextBlock("Screensaver");
                   });
    return g_Localization.GetCodePage() ? g_Localization.GetCodePage() : CP_ACP;
}
