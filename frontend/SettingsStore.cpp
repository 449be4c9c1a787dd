/*
 * Builds the settings tree, loads it from the product key and writes it back. LoadSettings asks
 * Direct3D about the first adapter, derives defaults from its abilities and then lets the stored
 * values replace them. SaveSettings reports a failure through the virtual ShowSaveError, so a
 * derived class can change how the message looks. ReadLanguage works without the tree and can be
 * called before it is loaded.
 */
#include "SettingsStore.h"

#include <cstring>

#include "Engine/Utils/ComPtr.h"
#include "Engine/Utils/Localization.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/Registry.h"
#include "Engine/Utils/RegistryKeys.h"
#include "Engine/Reporting/SystemInfo.h"

namespace
{
constexpr DWORD kMinHighQualityShaders = 30; // major * 10 + minor
// The size is cut down to whole MiB before the comparison, so a card with exactly 256 MiB does not
// qualify.
constexpr uint32_t kMinHighQualityMiB = 257;
constexpr int kHighQualityAntialiasing = 2;

// The settings the dialog starts from before the product key is read.
// GraphicsQuality and AntialisingLevel depend on the machine.
const struct
{
    const char* pszName;
    int nValue;
} kDefaults[] = {
    {Settings::kEnableMultiMonitorMode, 1},
    {Settings::kShowBlackScreens, 1},
    {Settings::kShowFPS, 0},
    {Settings::kGammaControl, 50},
    {Settings::kDisableOnMouseActivate, 1},
    {Settings::kSoundsVolumePercentage, 50},
    {Settings::kMusicVolumePercentage, 50},
    {Settings::kDisableSound, 0},
    {Settings::kDisableMusic, 0},
    {Settings::kMonitorAspectRatio, 4},
    {Settings::kWidescreenMode, 0},
    {Settings::kGraphicsQuality, Settings::kHighQuality},
    {Settings::kUseDesktopRes, 1},
    {Settings::kModeFormat, D3DFMT_X8R8G8B8},
    {Settings::kCameraSpeed, 2},
};

} // namespace

namespace Settings
{
// Overwrites whatever the tree holds, so it must run before stored values are loaded. The table
// starts with high quality, which the hardware test may lower, and the antialiasing level follows
// from the outcome.
void SetDefaults(Node& settings, DWORD nPixelShaderVersion, uint32_t nVideoMemoryBytes)
{
    for (const auto& setting : kDefaults)
        settings.GetOrCreate(setting.pszName) = setting.nValue;

    // Shader model 3.0 gives 3 * 10 + 0 = 30 and just passes, while 2.0 gives 20 and fails. Zeroed
    // capabilities give 0, so a machine without Direct3D gets normal quality.
    const DWORD nShaders =
        D3DSHADER_VERSION_MAJOR(nPixelShaderVersion) * 10 + D3DSHADER_VERSION_MINOR(nPixelShaderVersion);
    const uint32_t nVideoMiB = nVideoMemoryBytes >> 20;
    if (nShaders < kMinHighQualityShaders || nVideoMiB < kMinHighQualityMiB)
        settings.GetOrCreate(kGraphicsQuality) = kNormalQuality;

    const bool bHighQuality = settings.GetOrCreate(kGraphicsQuality).GetInt() == kHighQuality;
    settings.GetOrCreate(kAntialisingLevel) = bHighQuality ? kHighQualityAntialiasing : 0;
    settings.GetOrCreate(kLookAround) = 1;
    settings.GetOrCreate(kFollowCursor) = 1;
}

NodeValue& GetMonitorSetting(Node& settings, const std::string& name, unsigned nMonitor)
{
    // The monitor's number is appended to the name: "Gamma" and 1 give "Gamma1", with plain
    // "Gamma" as the fallback.
    return settings.GetOrCreateWithFallback(name + std::to_string(nMonitor), name);
}
} // namespace Settings

CSettingsStore::CSettingsStore() : m_Caps(), m_AdapterIdentifier() {}

void CSettingsStore::LoadSettings()
{
    m_Caps = D3DCAPS9();
    m_AdapterIdentifier = D3DADAPTER_IDENTIFIER9();
    {
        ComPtr<IDirect3D9> pD3D;
        // Direct3DCreate9 returns an object that already carries a reference, so it is attached
        // instead of being counted again. The enclosing block releases it as soon as the queries
        // are done.
        pD3D.Attach(Direct3DCreate9(D3D_SDK_VERSION));
        if (pD3D)
        {
            // A failed call may leave the structure partly filled, so it is zeroed again and reads
            // as weak hardware.
            if (FAILED(pD3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &m_Caps)))
                m_Caps = D3DCAPS9();
            if (FAILED(pD3D->GetAdapterIdentifier(0, 0, &m_AdapterIdentifier)))
                m_AdapterIdentifier = D3DADAPTER_IDENTIFIER9();
        }
        else
        {
            g_Log.Printf("CSettingsStore::LoadSettings: no Direct3D; the defaults are those of weak hardware\n");
        }
    }
    // The defaults have to come first; set after the load, they would replace the user's stored
    // values.
    Settings::SetDefaults(m_Settings, m_Caps.PixelShaderVersion, SystemInfo::GetVideoMemorySize());
    // Without a product key (the first start) the defaults stay.
    m_Settings.LoadFromRegistry(HKEY_LOCAL_MACHINE, RegistryKeys::kProduct);
}

void CSettingsStore::SaveSettings(HWND hOwner)
{
    if (m_Settings.SaveToRegistry(HKEY_LOCAL_MACHINE, RegistryKeys::kProduct))
        return;
    g_Log.Printf("CSettingsStore::SaveSettings: the settings could not be written to HKEY_LOCAL_MACHINE\\%s\n",
                 RegistryKeys::kProduct);
    ShowSaveError(hOwner, kSaveErrorText, kSaveErrorCaption);
}

void CSettingsStore::ShowSaveError(HWND hOwner, const char* pszText, const char* pszCaption)
{
    MessageBoxA(hOwner, pszText, pszCaption, MB_OK | MB_ICONERROR);
}

// Reads the registry directly because the dialog needs the language for its texts before
// LoadSettings has run.
std::string ReadLanguage()
{
    std::string stored;
    RegistryReadString(HKEY_LOCAL_MACHINE, RegistryKeys::kProduct, Settings::kLanguage, stored, true);
    return LanguageCodeOfSetting(stored);
}
