/*
 * Checks how the screensaver turns stored settings, its command line and the device's abilities
 * into modes, render states, log files and file paths. A test writes values to the registry keys,
 * builds a probe and calls ReadSettings, which fills the settings tree that the later steps
 * consult; some tests write to the tree directly. Fixtures hold snapshots that put the keys back.
 * Texture tests send their calls through the process-wide state cache to a recording device, so
 * that cache must be given the device first and released at the end. Start-up tests share the
 * global log and close it themselves.
 */
#include <gtest/gtest.h>

#include "Engine/D3DApplication/InstanceLock.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Timer.h"
#include "Engine/Utils/RegistryKeys.h"
#include "RecordingProcessControl.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"
#include "Support/TestPaths.h"
#include "TestScreensaverApp.h"
#include "frontend/KeySnapshot.h"

#include <fstream>
#include <iterator>
#include <random>

namespace
{
// Counts the resumes and keeps the time at zero, so no test depends on a running clock.
class ResumeCountingTimer : public CTimer
{
public:
    double GetTime() override { return 0.0; }
    void Resume() override { ++nResumes; }
    int nResumes = 0;
};

// The test screensaver with its insides in reach.
class ScreensaverProbe : public CTestScreensaverApp
{
public:
    using CScreensaverApp::FindFile;
    using CScreensaverApp::GetInstallCandidates;
    using CScreensaverApp::GetIntSetting;
    using CScreensaverApp::StartUp;

    // From here on message boxes and exits are recorded in m_Control, so a failing start neither
    // blocks the run nor ends the process.
    explicit ScreensaverProbe(std::string commandLine = std::string()) : CTestScreensaverApp(std::move(commandLine))
    {
        SetProcessControl(&m_Control);
    }

    // One adapter record per entry, each offering 800x600 and 1024x768 in
    // X8R8G8B8.
    void AddAdapters(UINT nCount)
    {
        // Records are appended, so a second call adds to the adapters already there.
        for (UINT n = 0; n < nCount; ++n)
        {
            AdapterRecord adapter;
            adapter.nOrdinal = n;
            DeviceRecord device;
            // The order matters: 800x600 is each device's first mode, the one taken when a stored
            // mode is not offered.
            for (UINT nWidth : {800u, 1024u})
            {
                DisplayModeRecord mode;
                mode.Width = nWidth;
                // Three quarters of the width: 800 gives 600 and 1024 gives 768.
                mode.Height = nWidth * 3 / 4;
                mode.Format = D3DFMT_X8R8G8B8;
                device.Modes.push_back(mode);
            }
            adapter.Devices.push_back(device);
            m_Adapters.push_back(adapter);
        }
    }
    // Attach takes over the reference that Direct3DCreate9 returns; a plain assignment would add a
    // second one that nobody releases.
    void UseDirect3D() { m_pD3D.Attach(Direct3DCreate9(D3D_SDK_VERSION)); }
    const DisplayModeRecord& CurrentMode(UINT nAdapter) const
    {
        const DeviceRecord& device = m_Adapters[nAdapter].Devices[0];
        return device.Modes[device.dwCurrentMode];
    }
    void RunStartupSettings() { ApplyStartupSettings(); }

    Node& Settings() { return m_Settings; }
    TuningControl& Tuning() { return m_Tuning; }
    D3DCAPS9& Caps() { return m_d3dCaps; }
    AdapterRecord& Adapter(UINT n) { return m_Adapters[n]; }
    void SetCurrentAdapter(int32_t nAdapter) { m_nCurrentAdapter = nAdapter; }
    D3DPRESENT_PARAMETERS& Parameters() { return m_d3dpp; }
    void SetGlobalTimer(CTimer* pTimer) { m_pGlobalTimer = pTimer; }
    uint32_t MultisampleMode() const { return m_nMultisampleMode; }
    uint32_t MultisampleLevel() const { return m_nMultisampleLevel; }
    int MapMipLevels() const { return m_nMapMipLevels; }

    RecordingProcessControl m_Control;
};

// The stored form of an integer setting. The number before the colon names the type, 2 for an
// integer and 3 for a text, so Int(80) is "2: 80" and a language is "3: de".
std::string Int(int n)
{
    return "2: " + std::to_string(n);
}

// Each test leaves the keys it touches as it found them.
class ScreensaverSettingsTest : public testing::Test
{
protected:
    KeySnapshot m_Product{kTestScreensaverKey};
    KeySnapshot m_Maker{RegistryKeys::kMaker};
};

TEST_F(ScreensaverSettingsTest, NoKeyGivesTheDefaultsAndTheWarning)
{
    // The key itself goes, not just its values, since the warning belongs to a key that cannot be
    // loaded.
    m_Product.Remove();
    ScreensaverProbe app;
    LogCapture log;
    app.ReadSettings();
    EXPECT_TRUE(log.Contains("Reading m_Settings\n"));
    EXPECT_TRUE(log.Contains("Warning: Can't load m_Settings!\n"));
    EXPECT_FALSE(log.Contains("Autodetected graphics quality")) << "the base has no quality default";
    const std::pair<const char*, int> defaults[] = {
        {"EnableMultiMonitorMode", 1},  {"ShowBlackScreens", 1},       {"ShowFPS", 0},
        {"GammaControl", 50},           {"DisableOnMouseActivate", 1}, {"SoundsVolumePercentage", 100},
        {"MusicVolumePercentage", 100}, {"DisableSound", 0},           {"DisableMusic", 0},
        {"MonitorAspectRatio", 4},      {"WidescreenMode", 0},         {"HighQualityTextures", 1},
    };
    for (const auto& [pszKey, nValue] : defaults)
    {
        // The type is checked besides the value because GetIntSetting also gives 0 for a missing
        // key or a text. A default of 0 would prove nothing by its value alone.
        EXPECT_EQ(NodeValue::kInt, app.Settings().GetOrCreate(pszKey).GetType()) << pszKey;
        EXPECT_EQ(nValue, app.GetIntSetting(pszKey)) << pszKey;
    }
}

TEST_F(ScreensaverSettingsTest, StoredValuesOverTheDefaultsAndUnusableOnesLoggedOnce)
{
    m_Product.Clear();
    m_Product.SetText("GammaControl", Int(80));
    // A text by its type, although it looks like a number; the next value claims to be an integer
    // but holds none.
    m_Product.SetText("ShowFPS", "3: 1");
    m_Product.SetText("MonitorAspectRatio", "2: wide");
    const DWORD dwVolume = 30;
    // The registry type is wrong here: settings are stored as text, so the 30 is not taken and the
    // default of 100 stays.
    m_Product.Set("SoundsVolumePercentage", REG_DWORD, &dwVolume, sizeof(dwVolume));
    // Also a text where an integer is expected, but this key has no default to keep. It reads as
    // 0.
    m_Product.SetText("CurMonitor", "3: 1");
    // A valid integer with a long tail the tree ignores.
    m_Product.SetText("DisableOnMouseActivate", Int(0) + std::string(6000, ' ') + "x");
    ScreensaverProbe app;
    LogCapture log;
    app.ReadSettings();
    // The second reading meets the same unusable values again; each must still have exactly one
    // line in the log.
    app.ReadSettings();
    EXPECT_FALSE(log.Contains("Warning"));
    EXPECT_EQ(80, app.GetIntSetting("GammaControl"));
    // The default is 1, so the 0 can only come from the stored value.
    EXPECT_EQ(0, app.GetIntSetting("DisableOnMouseActivate")) << "a long text is no unusable value";
    EXPECT_FALSE(log.Contains("Setting \"DisableOnMouseActivate\""));
    const std::pair<const char*, int> kept[] = {
        {"ShowFPS", 0}, {"MonitorAspectRatio", 4}, {"SoundsVolumePercentage", 100}};
    for (const auto& [pszKey, nDefault] : kept)
    {
        EXPECT_EQ(nDefault, app.GetIntSetting(pszKey)) << pszKey;
        EXPECT_EQ(1u,
                  log.Count(std::string("Setting \"") + pszKey + "\": the stored value cannot be used; the default " +
                            std::to_string(nDefault) + " stays\n"))
            << log.Text();
    }
    EXPECT_EQ(0, app.GetIntSetting("CurMonitor")) << "a text where an integer belongs, no default";
    EXPECT_EQ(0, app.GetIntSetting("NoSuchKey"));
}

// Each of the three mode keys is looked up with the adapter's number first and without it second,
// one by one. Adapter 0 thus takes its width and height from the indexed keys and its format from
// the plain one.
TEST_F(ScreensaverSettingsTest, AnIndexedModeFallsBackToThePlainKeys)
{
    m_Product.Clear();
    m_Product.SetText("UseDesktopRes", Int(0));
    m_Product.SetText("ModeWidth", Int(1024));
    m_Product.SetText("ModeHeight", Int(768));
    m_Product.SetText("ModeFormat", Int(D3DFMT_X8R8G8B8));
    m_Product.SetText("ModeWidth0", Int(800));
    m_Product.SetText("ModeHeight0", Int(600));
    ScreensaverProbe app;
    app.AddAdapters(2);
    app.ReadSettings();
    LogCapture log;
    app.SetDisplayModes(1);
    EXPECT_EQ(1024u, app.CurrentMode(1).Width) << "adapter 1 has no indexed keys";
    EXPECT_TRUE(log.Contains("Setting video mode: 1024x768x")) << log.Text();
    app.SetDisplayModes(0);
    EXPECT_EQ(800u, app.CurrentMode(0).Width);
    EXPECT_FALSE(log.Contains("not offered"));

    // Only the width gets an indexed key, so the height still comes from the plain one. The
    // mixture 1000x768 is in no list, and the first mode offered, 800x600, takes its place.
    m_Product.SetText("ModeWidth1", Int(1000));
    // Needed because SetDisplayModes works from the tree; a value stored after the last reading is
    // not seen.
    app.ReadSettings();
    LogCapture unknown;
    app.SetDisplayModes(1);
    EXPECT_TRUE(unknown.Contains("The mode 1000x768x")) << unknown.Text();
    EXPECT_TRUE(unknown.Contains("is not offered; using 800x600x")) << unknown.Text();
}

// The stored 800x600 with UseDesktopRes off would count for a screensaver. As a wallpaper the
// program passes over it and takes the desktop's size.
TEST_F(ScreensaverSettingsTest, WallpaperTakesTheDesktopModeButSaysVideoMode)
{
    m_Product.Clear();
    m_Product.SetText("UseDesktopRes", Int(0));
    m_Product.SetText("ModeWidth", Int(800));
    m_Product.SetText("ModeHeight", Int(600));
    ScreensaverProbe app("/w");
    ASSERT_TRUE(app.IsWallpaperMode());
    // The desktop's mode is asked of Direct3D, so this test needs a real object where others do
    // with the made-up adapters.
    app.UseDirect3D();
    app.AddAdapters(1);
    D3DDISPLAYMODE desktop = {};
    ASSERT_TRUE(Direct3DCreate9(D3D_SDK_VERSION)->GetAdapterDisplayMode(0, &desktop) == D3D_OK);
    LogCapture log;
    ASSERT_EQ(S_OK, app.PrepareApplication());
    EXPECT_TRUE(log.Contains("Switching to windowed mode\n"));
    // Ends after the second "x": the pixel format that follows is left open.
    const std::string expected =
        "Setting video mode: " + std::to_string(desktop.Width) + "x" + std::to_string(desktop.Height) + "x";
    EXPECT_TRUE(log.Contains(expected)) << log.Text();
    EXPECT_TRUE(log.Contains("Supported depth/stencil buffer formats for ")) << log.Text();
}

// The stored text has to match to the letter. A trailing space, capitals or a missing type prefix
// all lead to English.
TEST_F(ScreensaverSettingsTest, LanguageIsOneOfThreeExactTexts)
{
    ScreensaverProbe app;
    const std::pair<const char*, const char*> rows[] = {
        {"3: de", "de"}, {"3: fr", "fr"}, {"3: ru", "ru"}, {"3: de ", "en"}, {"3: DE", "en"}, {"de", "en"},
    };
    for (const auto& [pszStored, pszExpected] : rows)
    {
        // There is no ReadSettings between the rows: GetLanguage must see the key as it is at the
        // moment of the call.
        m_Product.SetText("Language", pszStored);
        EXPECT_EQ(pszExpected, app.GetLanguage()) << pszStored;
    }
    m_Product.Delete("Language");
    EXPECT_EQ("en", app.GetLanguage());
}

// The key is spelled "AntialisingLevel" in the registry, and its mere presence as an integer
// selects mode 2, even with level 0 and EnableAntialiasing set. Without it EnableAntialiasing
// chooses between modes 1 and 0, and the level comes from AntialiasingQualityLevel. That level is
// kept even when antialiasing is off.
TEST_F(ScreensaverSettingsTest, AntialiasingLevelTakesPrecedence)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, std::string>> stored;
        uint32_t nMode, nLevel;
    } rows[] = {
        {"level 0 present", {{"AntialisingLevel", Int(0)}, {"EnableAntialiasing", Int(1)}}, 2, 0},
        {"level 4", {{"AntialisingLevel", Int(4)}}, 2, 4},
        {"quality levels", {{"EnableAntialiasing", Int(1)}, {"AntialiasingQualityLevel", Int(3)}}, 1, 3},
        {"switched off", {{"EnableAntialiasing", Int(0)}, {"AntialiasingQualityLevel", Int(3)}}, 0, 3},
        {"level as text", {{"AntialisingLevel", "3: 4"}}, 0, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Without this a row would inherit the keys of the row before, and a leftover
        // AntialisingLevel would override the rest.
        m_Product.Clear();
        for (const auto& [pszKey, text] : row.stored)
            m_Product.SetText(pszKey, text);
        ScreensaverProbe app;
        app.ReadSettings();
        app.RunStartupSettings();
        EXPECT_EQ(row.nMode, app.MultisampleMode());
        EXPECT_EQ(row.nLevel, app.MultisampleLevel());
    }

    // Mode 2 with level 0 asks for no multisampling.
    ComPtr<IDirect3D9> pD3D;
    pD3D.Attach(Direct3DCreate9(D3D_SDK_VERSION));
    const MultisampleChoice choice = ChooseMultisampling(*pD3D.Get(), 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, 2, 0);
    EXPECT_EQ(D3DMULTISAMPLE_NONE, choice.Type);
}

class TextureSettingsTest : public ScreensaverSettingsTest
{
protected:
    void SetUp() override
    {
        m_App.AddAdapters(1);
        D3DCAPS9& caps = m_App.Caps();
        // The abilities are made up here, with every filter allowed, so that a test can take
        // single ones away.
        caps.TextureCaps = D3DPTEXTURECAPS_MIPMAP;
        caps.TextureFilterCaps = D3DPTFILTERCAPS_MAGFANISOTROPIC | D3DPTFILTERCAPS_MAGFLINEAR |
                                 D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFANISOTROPIC |
                                 D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MIPFLINEAR |
                                 D3DPTFILTERCAPS_MIPFPOINT;
        CDeviceStateCache::Instance().SetDevice(&m_Device);
    }
    // The cache outlives the fixture, and m_Device does not. Without this the cache would keep a
    // pointer to a destroyed device.
    void TearDown() override { CDeviceStateCache::Instance().SetDevice(nullptr); }

    // From the device's default states, so every change reaches it.
    std::vector<std::string> Apply()
    {
        CDeviceStateCache::Instance().SetDevice(&m_Device);
        // Drops what has been recorded so far, so the returned list holds only the calls of
        // ApplyTextureSettings.
        m_Device.ClearCalls();
        m_App.ApplyTextureSettings();
        return m_Device.CallTexts();
    }
    static bool Has(const std::vector<std::string>& calls, const std::string& text)
    {
        return std::find(calls.begin(), calls.end(), text) != calls.end();
    }

    RecordingDevice m_Device;
    ScreensaverProbe m_App;
};

// In the recorded texts the first number is the sampler and the second the state: 5 magnification,
// 6 minification, 7 mip filter. The third is the filter: 1 point, 2 linear, 3 anisotropic.
// "SetSamplerState(7, 6, 3)" is thus anisotropic minification on the last of eight samplers.
TEST_F(TextureSettingsTest, FiltersFollowTheCapsAndTheSetting)
{
    m_App.Settings().GetOrCreate("DisableAnisotropicFiltering") = NodeValue(0);
    std::vector<std::string> calls = Apply();
    EXPECT_TRUE(Has(calls, "SetSamplerState(0, 5, 3)")) << "anisotropic magnification";
    EXPECT_TRUE(Has(calls, "SetSamplerState(7, 6, 3)")) << "anisotropic minification";
    EXPECT_TRUE(Has(calls, "SetSamplerState(7, 7, 2)")) << "linear mip";

    // With the setting on, linear filtering takes over although the caps still allow anisotropy.
    m_App.Settings().GetOrCreate("DisableAnisotropicFiltering") = NodeValue(1);
    calls = Apply();
    EXPECT_TRUE(Has(calls, "SetSamplerState(3, 5, 2)"));
    EXPECT_TRUE(Has(calls, "SetSamplerState(3, 6, 2)"));

    // The setting asks for anisotropy again, but the next line takes the ability away, so the
    // result must still be linear.
    m_App.Settings().GetOrCreate("DisableAnisotropicFiltering") = NodeValue(0);
    m_App.Caps().TextureFilterCaps &= ~(D3DPTFILTERCAPS_MAGFANISOTROPIC | D3DPTFILTERCAPS_MINFANISOTROPIC);
    // The caps still offer linear mip filtering; the device identifier alone forces the point
    // filter.
    m_App.Adapter(0).d3dAdapterIdentifier.DeviceId = 0x0028;
    calls = Apply();
    EXPECT_FALSE(Has(calls, "SetSamplerState(0, 5, 3)")) << "no anisotropy without the caps";
    EXPECT_TRUE(Has(calls, "SetSamplerState(0, 5, 2)"));
    EXPECT_TRUE(Has(calls, "SetSamplerState(0, 7, 1)")) << "point mip on device 0x0028";
}

// The caps are the device's, on the adapter "CurMonitor" chose: the device
// identifier that rules out linear mip filtering is that adapter's too.
TEST_F(TextureSettingsTest, PointMipFilteringByTheChosenAdaptersDevice)
{
    m_App.AddAdapters(1);
    // Each pair of identifiers is tried with both adapters as the current one. With 0x0028 first
    // and adapter 1 current, the second identifier, 0x1234, counts and the mip filter is linear.
    // Looking at adapter 0 alone would fail two of the four rows.
    const struct
    {
        DWORD dwFirst, dwSecond;
        int32_t nCurrent;
        const char* pszMip;
    } rows[] = {
        {0x0028, 0x1234, 0, "SetSamplerState(7, 7, 1)"},
        {0x0028, 0x1234, 1, "SetSamplerState(7, 7, 2)"},
        {0x1234, 0x0028, 1, "SetSamplerState(7, 7, 1)"},
        {0x1234, 0x0028, 0, "SetSamplerState(7, 7, 2)"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "device ids " << row.dwFirst << ", " << row.dwSecond << ", adapter "
                                        << row.nCurrent);
        m_App.Adapter(0).d3dAdapterIdentifier.DeviceId = row.dwFirst;
        m_App.Adapter(1).d3dAdapterIdentifier.DeviceId = row.dwSecond;
        m_App.SetCurrentAdapter(row.nCurrent);
        EXPECT_TRUE(Has(Apply(), row.pszMip));
    }
}

TEST_F(TextureSettingsTest, FifteenFixedRenderStatesInOrderAndTheMipCount)
{
    // The fraction is cut off, not rounded: 3.7 must give 3 mip levels.
    m_App.Tuning().GetOrCreateValue("MipMapNumber", 3.7f);
    Apply();
    // The bare numbers are Direct3D values: shade mode 2 is Gouraud, blends 5 and 6 are source
    // alpha and its inverse, and alpha function 5 is "greater".
    const std::pair<D3DRENDERSTATETYPE, DWORD> expected[] = {
        {D3DRS_NORMALIZENORMALS, TRUE}, {D3DRS_DITHERENABLE, FALSE}, {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_ZENABLE, TRUE},          {D3DRS_LOCALVIEWER, TRUE},   {D3DRS_SHADEMODE, 2},
        {D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_SRCBLEND, 5},         {D3DRS_DESTBLEND, 6},
        {D3DRS_FOGENABLE, FALSE},       {D3DRS_COLORVERTEX, TRUE},   {D3DRS_RANGEFOGENABLE, TRUE},
        {D3DRS_ALPHATESTENABLE, TRUE},  {D3DRS_ALPHAFUNC, 5},        {D3DRS_ALPHAREF, 0},
    };
    // The cache holds all fifteen; those the device did not already hold
    // reach it in this order.
    std::vector<std::string> changed;
    for (const auto& [state, nValue] : expected)
    {
        EXPECT_EQ(nValue, CDeviceStateCache::Instance().GetRenderState(state)) << state;
        // Builds the text the way the device records a call, so the two can be compared as
        // strings.
        RecordedCall call{"SetRenderState", {static_cast<uint64_t>(state), nValue}, {}};
        changed.push_back(call.Text());
    }
    // Holds the expected calls that reached the device, in the expected order. Being equal to the
    // device's own list proves two things at once: the order is right, and no other render state
    // was set.
    std::vector<std::string> reached;
    for (const std::string& text : changed)
    {
        if (m_Device.CountOf("SetRenderState") && Has(m_Device.CallTexts("SetRenderState"), text))
            reached.push_back(text);
    }
    EXPECT_EQ(reached, m_Device.CallTexts("SetRenderState"));
    EXPECT_EQ(3, m_App.MapMipLevels());
}

// HandleDeviceReset reports S_OK in both halves, so its result tells nothing about the reset; the
// count of resumes does.
TEST_F(TextureSettingsTest, DeviceResetResumesTheClockOnlyOnSuccess)
{
    ResumeCountingTimer timer;
    m_App.SetGlobalTimer(&timer);
    // Scripts the device so that its Reset fails as it does while the device is lost.
    m_Device.SetResult("Reset", D3DERR_DEVICELOST);
    m_Device.ClearCalls();
    EXPECT_EQ(S_OK, m_App.HandleDeviceReset());
    EXPECT_EQ(0, timer.nResumes);
    EXPECT_GT(m_Device.CountOf("SetSamplerState"), 0u) << "the texture settings are applied anyway";

    // Reset succeeds again from here, and one resume must follow.
    m_Device.ClearResults();
    EXPECT_EQ(S_OK, m_App.HandleDeviceReset());
    EXPECT_EQ(1, timer.nResumes);
}

// Only the exact text "1" turns logging off, which gives an empty path; "true" and "1 " do not. A
// folder that ends in a backslash gets no second one, and without a folder the system folder is
// used. A folder of more than 300 characters must come through uncut.
TEST(LogFilePath, DisableLoggingAndTheFolderRule)
{
    const std::string longFolder = "C:\\" + std::string(300, 'l');
    const struct
    {
        const char* disable;
        std::string root;
        std::string expected;
    } rows[] = {
        {"1", "C:\\logs", ""},
        {"0", "C:\\logs", "C:\\logs\\Simple.log"},
        {"true", "C:\\logs\\", "C:\\logs\\Simple.log"},
        {"", "", "C:\\sys\\Simple.log"},
        {"1 ", "", "C:\\sys\\Simple.log"},
        {"", longFolder, longFolder + "\\Simple.log"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.expected, D3DApp::ChooseLogFilePath(row.disable, row.root, "C:\\sys", "Simple"))
            << row.disable << " " << row.root;
}

TEST(LogFilePath, AFolderThatCannotTakeTheFileFallsBackToTheSystemFolder)
{
    const std::string systemFolder = D3DApp::GetSystemFolder();
    ASSERT_FALSE(systemFolder.empty());
    CLogFile log;
    // Returns true although the requested folder does not exist, because the file of the same name
    // in the system folder could be opened.
    ASSERT_TRUE(D3DApp::OpenRendererLog(log, "C:\\no such folder\\FallbackProbe.log", systemFolder));
    EXPECT_EQ(systemFolder + "\\FallbackProbe.log", log.GetFileName());
    // The fallback log itself names the path that failed, so whoever finds it there can learn why.
    const std::string text = log.GetText();
    EXPECT_NE(std::string::npos, text.find("could not take \"C:\\no such folder\\FallbackProbe.log\"")) << text;
    // Comes before the deletion, since Windows refuses to delete a file that is open without
    // delete sharing.
    log.Close();
    DeleteFileA((systemFolder + "\\FallbackProbe.log").c_str());
}

TEST_F(ScreensaverSettingsTest, StartUpOpensTheLogUnlessDisabledAndWritesTheHeader)
{
    const std::string folder = TestPaths::FreshFolder("StartUpLogs");
    // The folder is tried with and without a closing backslash, and both must lead to the same
    // file.
    for (const char* pszRoot : {"", "\\"})
    {
        for (const char* pszDisable : {"1", "0", "true", ""})
        {
            SCOPED_TRACE(std::string(pszDisable) + " " + pszRoot);
            const std::string path = folder + "\\Simple.log";
            // Removes the file of the pass before; otherwise its presence would say nothing about
            // this pass.
            DeleteFileA(path.c_str());
            m_Maker.SetText("DisableLogging", pszDisable);
            m_Maker.SetText("LogsRootDir", folder + pszRoot);
            {
                ScreensaverProbe app;
                LogCapture log;
                // The header has to reach the capture in every pass, also with "1", where no file
                // is written.
                ASSERT_EQ(S_OK, app.StartUp());
                EXPECT_TRUE(log.Contains("Simple 3D Screensaver 1.0 (")) << log.Text();
                EXPECT_TRUE(log.Contains("Architecture: x64\n"));
                EXPECT_TRUE(log.Contains("Installation directory: "));
                // The log is global and does not close with the probe. Left open, the file could
                // not be deleted in the next pass.
                g_Log.Close();
            }
            const bool bExists = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
            EXPECT_EQ(std::string(pszDisable) != "1", bExists);
        }
    }
}

std::string ReadText(const std::string& path)
{
    // Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives
    // an empty string.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(ScreensaverSettingsTest, TheWallpaperKeepsALogOfItsOwn)
{
    const std::string folder = TestPaths::FreshFolder("WallpaperLogs");
    m_Maker.SetText("DisableLogging", "");
    m_Maker.SetText("LogsRootDir", folder);
    {
        ScreensaverProbe wallpaper("/w");
        ASSERT_EQ(S_OK, wallpaper.StartUp());
        g_Log.Close();
    }
    const std::string wallpaperLog = ReadText(folder + "\\Simple Wallpaper.log");
    EXPECT_NE(std::string::npos, wallpaperLog.find("Architecture: x64")) << wallpaperLog;
    // The folder is fresh, so a Simple.log in it could only have come from the wallpaper.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((folder + "\\Simple.log").c_str()));

    // A screensaver starting while the wallpaper runs leaves its log alone.
    {
        ScreensaverProbe screensaver;
        ASSERT_EQ(S_OK, screensaver.StartUp());
        g_Log.Close();
    }
    // The whole text is compared, so even one line added by the screensaver would show.
    EXPECT_EQ(wallpaperLog, ReadText(folder + "\\Simple Wallpaper.log"));
    EXPECT_NE(std::string::npos, ReadText(folder + "\\Simple.log").find("Architecture: x64"));
}

// The switch counts anywhere in the line, next to /w as well as straight after a quoted word
// without a space. One box is shown, and one exit with code 0 is asked for.
TEST_F(ScreensaverSettingsTest, ShowNoResAnywhereShowsItsBoxAndTakesNoMutex)
{
    m_Product.Delete("Language");
    for (const char* pszLine : {"/SHOWNORES", "x /w /SHOWNORES y", "\"a b\"/SHOWNORES/s"})
    {
        ScreensaverProbe app(pszLine);
        EXPECT_EQ(E_FAIL, app.StartUp());
        ASSERT_EQ(1u, app.m_Control.Boxes.size()) << pszLine;
        EXPECT_EQ("Error!: Can't find the resource file! Please reinstall screensaver.", app.m_Control.Boxes[0]);
        EXPECT_EQ(std::vector<UINT>{0}, app.m_Control.ExitCodes);
        // Both names are tried, since one of the lines also asks for the wallpaper. The probe is
        // still alive here, so a mutex it had taken would be found.
        for (bool bWallpaper : {false, true})
        {
            const HANDLE hMutex = OpenMutexA(SYNCHRONIZE, FALSE, D3DApp::GetInstanceNames(bWallpaper).pszMutex);
            EXPECT_EQ(nullptr, hMutex) << pszLine;
            // A handle left open would keep the mutex in existence and upset the passes that
            // follow.
            if (hMutex)
                CloseHandle(hMutex);
        }
    }

    // In the user's language, with the code page its letters need.
    const struct
    {
        const char* pszStored;
        const char* pszBox;
    } languages[] = {
        {"3: de", "Fehler!: Die Ressourcendatei fehlt! Bitte installieren Sie den Bildschirmschoner neu."},
        {"3: ru", "Ошибка!: Не удаётся найти файл ресурсов!"},
    };
    for (const auto& language : languages)
    {
        SCOPED_TRACE(language.pszStored);
        m_Product.SetText("Language", language.pszStored);
        ScreensaverProbe app("/SHOWNORES");
        EXPECT_EQ(E_FAIL, app.StartUp());
        ASSERT_EQ(1u, app.m_Control.Boxes.size());
        EXPECT_EQ(language.pszBox, app.m_Control.Boxes[0]);
    }
    m_Product.Delete("Language");
}

class FindFileTest : public ScreensaverSettingsTest
{
protected:
    // The tests below write to this key as well, so it needs a snapshot of its own.
    KeySnapshot m_Uninstall{"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Simple 3D Screensaver_is1"};
};

// The order under test is the renderer's own folder, then the install folder, then the current
// directory. The install folder is AppPath; the uninstall entry's InstallLocation stands in when
// AppPath is absent or empty.
TEST_F(FindFileTest, CandidatesInTheirOrder)
{
    const std::string appPath = TestPaths::FreshFolder("FindFileApp");
    const std::string install = TestPaths::FreshFolder("FindFileInstall");
    const std::string current = TestPaths::FreshFolder("FindFileCurrent");
    const std::string name = "findfile-probe.txt";
    // The folder of AppPath gets no file yet, so the first search has to move past it.
    for (const std::string& folder : {install, current})
        std::ofstream(folder + "\\" + name) << "x";
    // The current directory belongs to the whole process, so it is remembered here and set back at
    // the end.
    char szPrevious[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, szPrevious);
    SetCurrentDirectoryA(current.c_str());
    m_Uninstall.SetText("InstallLocation", install);
    ScreensaverProbe app;

    m_Product.SetText("AppPath", appPath);
    EXPECT_EQ(current + "\\" + name, app.FindFile(name)) << "with AppPath the uninstall entry is not asked";
    // Now the file exists in all three folders, and AppPath wins over the current directory.
    std::ofstream(appPath + "\\" + name) << "x";
    EXPECT_EQ(appPath + "\\" + name, app.FindFile(name));

    m_Product.SetText("AppPath", "");
    EXPECT_EQ(install + "\\" + name, app.FindFile(name));
    m_Product.Delete("AppPath");
    EXPECT_EQ(install + "\\" + name, app.FindFile(name));

    // The test program's own file is one that surely lies in the renderer's folder, so nothing has
    // to be written there.
    const std::string beside = D3DApp::GetProcessImagePath(nullptr);
    const std::string besideName = beside.substr(beside.find_last_of('\\') + 1);
    EXPECT_EQ(beside, app.FindFile(besideName)) << "the renderer's folder comes first";
    EXPECT_EQ("", app.FindFile("no-such-file.txt"));
    SetCurrentDirectoryA(szPrevious);
}

// The ANSI file calls stop at 260 characters, so long folders show in the
// candidates only.
TEST_F(FindFileTest, FoldersOverThreeHundredCharactersAreUsedWhole)
{
    const std::string folder = "C:\\" + std::string(310, 'f');
    ScreensaverProbe app;
    m_Product.SetText("AppPath", folder);
    std::vector<std::string> candidates = app.GetInstallCandidates("a.txt");
    // Checked before indexing. Entry 1 is the install folder's; the renderer's folder stands
    // before it.
    ASSERT_EQ(4u, candidates.size());
    EXPECT_EQ(folder + "\\a.txt", candidates[1]);
    m_Product.Delete("AppPath");
    // The added "i" tells this folder from the one AppPath held, so a leftover of the first half
    // cannot pass here.
    m_Uninstall.SetText("InstallLocation", folder + "i");
    candidates = app.GetInstallCandidates("a.txt");
    ASSERT_EQ(4u, candidates.size());
    EXPECT_EQ(folder + "i\\a.txt", candidates[1]);
}

// Replaces the search by a fixed answer, so FindExternalScene can be tested without files on the
// disk.
class ExternalSceneProbe : public ScreensaverProbe
{
public:
    std::string FindFile(std::string) override { return m_Found; }
    std::string m_Found;
};

// The folder keeps its closing backslash, ready for a file name to be appended. A result without
// any backslash has no folder and gives an empty string.
TEST(ExternalScene, TheFolderOfTheFoundFile)
{
    ExternalSceneProbe app;
    app.m_Found = "C:\\Scenes\\simple.sss";
    EXPECT_EQ("C:\\Scenes\\", app.FindExternalScene());
    app.m_Found = "simple.sss";
    EXPECT_EQ("", app.FindExternalScene());
}

// Settings keys full of damage: whatever is stored, reading, preparing and
// the start's settings neither crash nor write, and every well-formed
// integer reads as stored.
TEST_F(ScreensaverSettingsTest, MutatedSettingsKeys)
{
    const char* keys[] = {"CurMonitor",
                          "EnableMultiMonitorMode",
                          "ShowBlackScreens",
                          "AntialisingLevel",
                          "EnableAntialiasing",
                          "AntialiasingQualityLevel",
                          "DisableMonitorSleep",
                          "UseDesktopRes",
                          "ModeWidth",
                          "ModeHeight",
                          "ModeFormat",
                          "ModeWidth0",
                          "GraphicsQuality",
                          "GammaControl",
                          "Language",
                          "DisableAnisotropicFiltering"};
    // Some are well formed; the others are broken in one way each, such as a number far beyond an
    // int, a missing number, an unknown or missing type, an extra space or a hexadecimal form.
    const std::string seeds[] = {"2: 1", "2: -7", "1: 0.5",  "3: de", "2: 99999999999999999999", "2:", "9: 4",
                                 ": 2",  "2:  3", "2: 0x10", ""};
    // The fixed seed makes every run draw the same values, so a failure can be repeated.
    std::mt19937 random(42);
    const int nRounds = 10000;
    m_Product.Clear();
    ScreensaverProbe app;
    app.AddAdapters(1);
    for (int nRound = 0; nRound < nRounds; ++nRound)
    {
        const char* pszKey = keys[random() % std::size(keys)];
        std::string text = seeds[random() % std::size(seeds)];
        DWORD nType = REG_SZ;
        // Cases 4 and 5 fall to the default, which leaves about a third of the seeds as they are.
        // The very long text comes about once in 300 rounds, in one out of 50 draws of case 3.
        switch (random() % 6)
        {
        case 0: // random bytes
            text.assign(random() % 24, '\0');
            for (char& c : text)
                c = static_cast<char>(random());
            break;
        case 1: // cut short, terminator gone
            text = text.substr(0, random() % (text.size() + 1));
            break;
        // Keeps the text's bytes but labels them as another registry type, so their size need not
        // fit the type.
        case 2: nType = (random() % 2) ? REG_DWORD : REG_BINARY; break;
        case 3:
            if (random() % 50 == 0)
                text = "3: " + std::string(65536, 'x');
            break;
        default: break;
        }
        // The registry does not add a missing terminator, so half of the values are stored without
        // one.
        const bool bTerminated = random() % 2;
        m_Product.Set(pszKey, nType, text.c_str(), static_cast<DWORD>(text.size() + (bTerminated ? 1 : 0)));
        // Fifty values gather in the key before it is read once, which makes 200 readings in all.
        // A name drawn again overwrites its earlier value, so several damaged settings meet in one
        // reading.
        if (nRound % 50 != 49)
            continue;

        // Taken right before the three calls, so any difference afterwards was made by them.
        const std::map<std::string, KeySnapshot::Value> before = m_Product.Read();
        app.ReadSettings();
        app.RunStartupSettings();
        app.PrepareApplication();
        const std::map<std::string, KeySnapshot::Value> after = m_Product.Read();
        ASSERT_EQ(before.size(), after.size()) << "nothing written";
        for (const auto& [name, value] : before)
            ASSERT_TRUE(after.count(name) && after.at(name).nType == value.nType && after.at(name).data == value.data)
                << name;
        // Only integers in their exact stored form are compared. The search for a zero character
        // is needed because sscanf would stop there. The limit of 16 admits the longest int, "2:
        // -2147483648" with 14 characters, and keeps out the seed with twenty digits. A result of
        // 1 means that nothing follows the number. The final comparison drops forms such as "2:
        // 3", which sscanf accepts but Int never writes.
        for (const auto& [name, value] : before)
        {
            int nStored = 0;
            char cRest = 0;
            const std::string stored = value.Text();
            if (value.nType == REG_SZ && stored.find('\0') == std::string::npos && stored.size() < 16 &&
                std::sscanf(stored.c_str(), "2: %d%c", &nStored, &cRest) == 1 && stored == Int(nStored))
            {
                EXPECT_EQ(nStored, app.GetIntSetting(name)) << name << " = " << stored;
            }
        }
        // The next fifty start from an empty key, while the probe stays the same and must not hold
        // on to old values.
        m_Product.Clear();
    }
}

// A lower-case "/w" anywhere makes a wallpaper, even inside another argument or quotes; "/W", "-w"
// and "\w" do not.
TEST(ScreensaverCommandLine, TheModeIsTheSubstringRuleAlone)
{
    std::mt19937 random(7);
    // The single "/" and "w" are there to form "/w" when they happen to be drawn one after the
    // other, which no list of whole switches would cover.
    const std::string pieces[] = {"/w", "/W", "/a",     "/s", "/p 123", "/TESTINGMODE=1,2,3", "\"",  " ",
                                  "w",  "/",  "/c:456", "-w", "\\w",    "/SHOWEXCEPTION",     "\xff"};
    for (int nRound = 0; nRound < 10000; ++nRound)
    {
        std::string line;
        // Joins none to five pieces, so the empty line is tried as well.
        for (unsigned n = random() % 6; n > 0; --n)
            line += pieces[random() % std::size(pieces)];
        CTestScreensaverApp app(line);
        ASSERT_EQ(line.find("/w") != std::string::npos, app.IsWallpaperMode()) << line;
    }
}
} // namespace
