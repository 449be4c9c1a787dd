// The screensaver application from its device set-up to its release: the
// settings tables of the set-up, the hot keys, input and window messages,
// sound through the recording sound system, and the release order.

#include <gtest/gtest.h>

#include "D3DApplication/MessageList.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/ControlledCamera.h"
#include "Engine/Utils/Registry.h"
#include "Engine/Utils/RegistryKeys.h"
#include "ProbeWindow.h"
#include "RecordingProcessControl.h"
#include "Support/FakeSystemInput.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"
#include "Support/TestDevice.h"
#include "Support/TestPaths.h"
#include "TestScreensaverApp.h"
#include "frontend/KeySnapshot.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

namespace
{
// One input state serves all probes of this file and outlives each test, so the fixture lets go of
// the keys both before and after a test.
FakeSystemInput s_Input;
void HoldControl(bool bHeld)
{
    if (bHeld)
        s_Input.m_Held.insert(VK_LCONTROL);
    else
        s_Input.m_Held.clear();
}

// Opens the application's protected state to the tests and puts recorders in the place of the
// process control and the system input. A test usually calls ReadSettings, changes Settings(),
// sets a device and then calls InitDeviceObjects, because the set-up turns the settings into hot
// keys, limits and sounds.
class LifecycleProbe : public CTestScreensaverApp
{
public:
    using CScreensaverApp::ApplyDistanceFactor;
    using CScreensaverApp::GetIntSetting;

    // The application's own start of sound, without the test screensaver's
    // sound.
    void StartSound() { CScreensaverApp::InitSound(); }

    explicit LifecycleProbe(std::string commandLine = std::string()) : CTestScreensaverApp(std::move(commandLine))
    {
        SetProcessControl(&m_Control);
        m_pInput = &s_Input;
        // No window activates the probe, so the flag is set by hand; the tests then watch it fall
        // to false when the application closes.
        m_bActive = true;
    }
    ~LifecycleProbe() override
    {
        // UseDevice attaches the recording device without adding a reference, so it must be
        // detached here, or the smart pointer would release an object that the test owns. A real
        // device was assigned with a reference of its own and is left to the pointer.
        if (m_pd3dDevice.Get() == m_pDevice)
            m_pd3dDevice.Detach();
    }

    // The recording device as the application's and the cache's device.
    void UseDevice(RecordingDevice& device)
    {
        m_pDevice = &device;
        m_pd3dDevice.Attach(&device);
        // The cache is a single object for the whole program, so it has to be pointed at the same
        // device as the application; TearDown clears it again.
        CDeviceStateCache::Instance().SetDevice(&device);
    }
    void UseRealDevice(IDirect3DDevice9* pDevice)
    {
        // Assignment adds a reference, unlike Attach above, so here the pointer may release the
        // device when the probe goes.
        m_pd3dDevice = pDevice;
        CDeviceStateCache::Instance().SetDevice(pDevice);
    }
    void SetDesktop(UINT nWidth, UINT nHeight) { SetDesktops({{nWidth, nHeight}}); }
    // One adapter record per desktop size, in order.
    void SetDesktops(const std::vector<std::pair<UINT, UINT>>& sizes)
    {
        // Earlier records are dropped first, so a second call replaces the adapters, and the
        // ordinals count from 0 again.
        m_Adapters.clear();
        for (const auto& [nWidth, nHeight] : sizes)
        {
            AdapterRecord adapter;
            adapter.nOrdinal = static_cast<UINT>(m_Adapters.size());
            adapter.d3ddmDesktop.Width = nWidth;
            adapter.d3ddmDesktop.Height = nHeight;
            adapter.Devices.emplace_back();
            m_Adapters.push_back(adapter);
        }
    }
    void SetCurrentAdapter(int32_t nAdapter) { m_nCurrentAdapter = nAdapter; }

    Node& Settings() { return m_Settings; }
    TuningControl& Tuning() { return m_Tuning; }
    BitmapFont& Font() { return m_Font; }
    float FontScale() const { return m_fFontScale; }
    void SetBackBuffer(UINT nWidth, UINT nHeight)
    {
        m_d3dsdBackBuffer.Width = nWidth;
        m_d3dsdBackBuffer.Height = nHeight;
    }
    std::vector<HotKey>& HotKeys() { return m_HotKeys; }
    float& MonitorAspect() { return m_fMonitorAspect; }
    float Gamma() const { return m_fGamma; }
    float& MaxFrameRate() { return m_fMaxFrameRate; }
    float& RefreshRate() { return m_fRefreshRate; }
    bool FPSKeyDisabled() const { return m_bFPSKeyDisabled; }
    int ShowFPS() const { return m_bShowFPS; }
    bool FPSToggled() const { return m_bFPSToggled; }
    bool& InputReady() { return m_bInputReady; }
    bool Active() const { return m_bActive; }
    bool OpenSettings() const { return m_bOpenSettingsAfterExit; }
    bool ResetBeforeRelease() const { return m_bResetBeforeRelease; }
    bool SoundAvailable() const { return m_bSoundAvailable; }
    bool MusicAvailable() const { return m_bMusicAvailable; }
    size_t SoundCount() const { return m_Sounds.size(); }
    void SetWindow(HWND hWnd) { m_hWnd = hWnd; }
    void SetMainScene(std::unique_ptr<Scene> pScene) { m_pMainScene = std::move(pScene); }
    Scene* MainScene() { return m_pMainScene.get(); }
    void SetGlobalClock(CTimer* pTimer) { m_pGlobalTimer = pTimer; }
    // Two monitors of one adapter group, shown as one or not.
    void SetTwoMonitors(bool bMultihead)
    {
        // Monitor 0 keeps the default record; monitor 1 is tied to adapter 1, the second head of a
        // group of two.
        m_Monitors.assign(2, MonitorRecord());
        m_Monitors[1].nAdapter = 1;
        m_d3dCaps.NumberOfAdaptersInGroup = 2;
        m_bMultihead = bMultihead;
    }

    RecordingProcessControl m_Control;
    RecordingDevice* m_pDevice = nullptr;
};

// Each test leaves the keys it touches as it found them, and has a window
// of its own to receive the application's WM_CLOSE.
class LifecycleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // With the product key emptied, a test starts from the application's defaults and not from
        // what the machine has stored.
        m_Product.Clear();
        ASSERT_NE(nullptr, m_hWnd);
        HoldControl(false);
    }
    void TearDown() override
    {
        // The recording device dies with the fixture while the cache lives on, so the cache must
        // let go of it here.
        CDeviceStateCache::Instance().SetDevice(nullptr);
        HoldControl(false);
    }
    bool TakeClose() { return m_Window.TakeClose(); }
    static bool HasHotKey(LifecycleProbe& app, int nKey)
    {
        for (const HotKey& hotKey : app.HotKeys())
        {
            if (hotKey.nKey == nKey)
                return true;
        }
        return false;
    }

    KeySnapshot m_Product{kTestScreensaverKey};
    KeySnapshot m_Maker{RegistryKeys::kMaker};
    RecordingDevice m_Device;
    ProbeWindow m_Window{"Lifecycle probe window"};
    // Taken from m_Window, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    const HWND m_hWnd = m_Window.Handle();
};

// Builds the stored text of an integer setting: 0 becomes "2: 0".
std::string Int(int n)
{
    return "2: " + std::to_string(n);
}

TEST(ScreensaverTables, MonitorAspectRatio)
{
    const std::pair<int, float> rows[] = {{0, 1.25f}, {1, 4.0f / 3.0f}, {2, 16.0f / 9.0f}, {3, 1.6f},
                                          {4, 1.5f},  {5, 7.0f / 3.0f}, {7, 4.0f / 3.0f},  {-1, 4.0f / 3.0f}};
    LifecycleProbe app;
    // 1200 by 800 gives 1.5, a shape that no other row expects, so setting 4 can reach it only
    // through the desktop's size.
    app.SetDesktop(1200, 800);
    for (const auto& [nSetting, fExpected] : rows)
    {
        app.Settings().GetOrCreate("MonitorAspectRatio") = NodeValue(nSetting);
        // Put back before each row, so a result cannot be the one left by the row before. The
        // settings 7 and -1, which stand for no shape, must give this 4:3.
        app.MonitorAspect() = 4.0f / 3.0f;
        EXPECT_FLOAT_EQ(fExpected, app.GetMonitorAspectRatio()) << nSetting;
    }
    app.Settings().GetOrCreate("MonitorAspectRatio") = NodeValue("wide");
    EXPECT_FLOAT_EQ(1.25f, app.GetMonitorAspectRatio()) << "not an integer counts as 0";
}

// The desktop's own shape is that of the monitor the scene is drawn on:
// "CurMonitor" may name another than the first.
TEST(ScreensaverTables, MonitorAspectRatioOfTheChosenMonitor)
{
    LifecycleProbe app;
    app.SetDesktops({{1280, 1024}, {1920, 1080}, {1080, 1920}});
    app.Settings().GetOrCreate("MonitorAspectRatio") = NodeValue(4);
    // Worked from the sizes above: 1280/1024 is 1.25, 1920/1080 is 16:9 and the upright 1080/1920
    // is 9:16, so width is divided by height even when the result is below 1.
    const std::pair<int32_t, float> rows[] = {{0, 1.25f}, {1, 16.0f / 9.0f}, {2, 9.0f / 16.0f}};
    for (const auto& [nAdapter, fExpected] : rows)
    {
        SCOPED_TRACE(nAdapter);
        app.SetCurrentAdapter(nAdapter);
        app.MonitorAspect() = 4.0f / 3.0f;
        EXPECT_FLOAT_EQ(fExpected, app.GetMonitorAspectRatio());
    }
}

TEST(ScreensaverTables, GammaHeldToItsRange)
{
    // The gamma is 0.5 plus a hundredth of the setting, held to 0..100: 51 gives 1.01, while -80
    // is held to 0 and gives 0.5. Exactly 50 gives 1.0 and needs no ramp; bPower is set only for a
    // gamma above 1.
    const struct
    {
        int nSetting;
        float fGamma;
        bool bRamp, bPower, bHeld;
    } rows[] = {
        {50, 1.0f, false, false, false}, {100, 1.5f, true, true, false}, {0, 0.5f, true, false, false},
        {-80, 0.5f, true, false, true},  {300, 1.5f, true, true, true},  {51, 1.01f, true, true, false},
    };
    for (const auto& row : rows)
    {
        const D3DApp::GammaChoice choice = D3DApp::ChooseGamma(row.nSetting);
        EXPECT_FLOAT_EQ(row.fGamma, choice.fGamma) << row.nSetting;
        EXPECT_EQ(row.bRamp, choice.bSetRamp) << row.nSetting;
        EXPECT_EQ(row.bPower, choice.bPower) << row.nSetting;
        EXPECT_EQ(row.bHeld, choice.bHeld) << row.nSetting;
    }
}

TEST_F(LifecycleTest, GammaRampFromTheSettingAtSetUp)
{
    // An absent value counts as 0 and gives 0.5 without a word in the log; a number outside the
    // range is held to the nearer end and reported.
    const struct
    {
        const char* name;
        std::optional<int> setting;
        float fGamma;
        bool bRamp;
        const char* pszLog;
    } rows[] = {
        {"50", 50, 1.0f, false, nullptr},
        {"100", 100, 1.5f, true, nullptr},
        {"missing", std::nullopt, 0.5f, true, nullptr},
        {"-80", -80, 0.5f, true, "GammaControl -80 lies outside 0..100; 0 is used\n"},
        {"300", 300, 1.5f, true, "GammaControl 300 lies outside 0..100; 100 is used\n"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        LifecycleProbe app;
        app.ReadSettings();
        if (row.setting)
            app.Settings().GetOrCreate("GammaControl") = NodeValue(*row.setting);
        else
            app.Settings().GetOrCreate("GammaControl") = NodeValue();
        app.UseDevice(m_Device);
        // The device is shared by all rows, so its calls are cleared for the count below to cover
        // this row's set-up alone.
        m_Device.ClearCalls();
        LogCapture log;
        app.InitDeviceObjects();
        EXPECT_FLOAT_EQ(row.fGamma, app.Gamma());
        // A gamma of 1.0 changes nothing, so for 50 the ramp must not be set at all.
        EXPECT_EQ(row.bRamp ? 1u : 0u, m_Device.CountOf("SetGammaRamp"));
        if (row.pszLog)
            EXPECT_TRUE(log.Contains(row.pszLog)) << log.Text();
        else
            EXPECT_FALSE(log.Contains("GammaControl"));
    }
}

TEST_F(LifecycleTest, GraphicsQualityDecidesTheTextureSize)
{
    // "GraphicsQuality" wins wherever it is present: quality 1 gives 256 although
    // "HighQualityTextures" is 1. The older-looking switch counts only in the rows without a
    // quality.
    const struct
    {
        const char* name;
        std::optional<int> quality;
        int nHighQuality;
        int32_t nExpected;
    } rows[] = {
        {"quality 1 over high-quality 1", 1, 1, 256},
        {"quality 2", 2, 0, 512},
        {"no quality, high-quality 1", std::nullopt, 1, 512},
        {"no quality, high-quality 0", std::nullopt, 0, 256},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        LifecycleProbe app;
        app.ReadSettings();
        // A row without a quality leaves the setting alone; SetUp has emptied the product key, so
        // no stored value can slip in.
        if (row.quality)
            app.Settings().GetOrCreate("GraphicsQuality") = NodeValue(*row.quality);
        app.Settings().GetOrCreate("HighQualityTextures") = NodeValue(row.nHighQuality);
        app.UseDevice(m_Device);
        app.InitDeviceObjects();
        // Both sizes are passed by reference and changed in place: 512 is halved to 256 at the low
        // quality and stays at the high one.
        int32_t nWidth = 512, nHeight = 512;
        app.ModifyTextureSize("a.dds", nWidth, nHeight);
        EXPECT_EQ(row.nExpected, nWidth);
        EXPECT_EQ(row.nExpected, nHeight);
    }
}

TEST_F(LifecycleTest, EnableShowFPSOnlyAsTheExactText)
{
    // The text is compared as a whole and not read as a number, so "1 " and "01" do not enable the
    // key. The command line "/w" turns it off whatever the registry holds.
    const struct
    {
        const char* name;
        std::optional<std::string> value;
        const char* pszLine;
        bool bEnabled;
    } rows[] = {
        {"1", std::string("1"), "", true},
        {"1 blank", std::string("1 "), "", false},
        {"01", std::string("01"), "", false},
        {"missing", std::nullopt, "", false},
        {"wallpaper", std::string("1"), "/w", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (row.value)
            m_Maker.SetText("EnableShowFPS", *row.value);
        else
            m_Maker.Delete("EnableShowFPS");
        LifecycleProbe app(row.pszLine);
        // The flag is decided in the constructor, before ReadSettings, so the registry value has
        // to be written before the probe is made.
        EXPECT_EQ(!row.bEnabled, app.FPSKeyDisabled());
        app.ReadSettings();
        // Set after ReadSettings, which fills the settings, and before InitDeviceObjects, which
        // reads them; at another place it would have no effect on this check.
        app.Settings().GetOrCreate("ShowFPS") = NodeValue(1);
        app.UseDevice(m_Device);
        app.InitDeviceObjects();
        EXPECT_EQ(row.bEnabled, HasHotKey(app, 'F'));
        EXPECT_EQ(row.bEnabled ? 1 : 0, app.ShowFPS()) << "\"ShowFPS\" counts only with the key";
    }
}

TEST_F(LifecycleTest, CustomFPSLimit)
{
    // The leading integer counts, so "60abc" gives 60. Zero or less gives the refresh rate, also
    // 60 here. A missing or unusable text leaves the limit as it was, and the wallpaper keeps its
    // 25 whatever the text says.
    const struct
    {
        const char* name;
        std::optional<std::string> value;
        const char* pszLine;
        float fExpected;
    } rows[] = {
        {"0", std::string("0"), "", 60.0f},
        {"60abc", std::string("60abc"), "", 60.0f},
        {" 75", std::string(" 75"), "", 75.0f},
        {"-5", std::string("-5"), "", 60.0f},
        {"missing", std::nullopt, "", 123.0f},
        {"abc", std::string("abc"), "", 123.0f},
        {"too long", std::string("99999999999"), "", 123.0f},
        {"wallpaper", std::string("60"), "/w", 25.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (row.value)
            m_Maker.SetText("CustomFPSLimit", *row.value);
        else
            m_Maker.Delete("CustomFPSLimit");
        LifecycleProbe app(row.pszLine);
        app.ReadSettings();
        app.UseDevice(m_Device);
        if (!*row.pszLine)
            app.MaxFrameRate() = 123.0f;
        app.RefreshRate() = 60.0f;
        LogCapture log;
        app.InitDeviceObjects();
        EXPECT_FLOAT_EQ(row.fExpected, app.MaxFrameRate());
        // A reason is logged for a text that is present but unusable, "abc" or one too long for an
        // integer, and not when the value is simply missing.
        EXPECT_EQ(row.fExpected == 123.0f && row.value, log.Contains("CustomFPSLimit \"")) << log.Text();
    }
}

// Whatever the text, the limit is its leading integer (or the refresh value
// for one of 0 or less) or none with a reason, and never 0 or less.
TEST(ScreensaverTables, MutatedFrameRateTexts)
{
    // The seeds lie around the edges of the rule: zero, signs, leading blanks, trailing letters
    // and the two numbers on either side of the largest 32-bit integer.
    const std::string seeds[] = {"60", "0", "-5", " 30", "60abc", "2147483647", "2147483648", "+7", "", "abc"};
    const char pieces[] = {'0', '1', '9', '-', '+', ' ', '\t', 'x', '.', 'e', '\xff'};
    // A fixed seed gives the same 10000 texts in every run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int nRound = 0; nRound < 10000; ++nRound)
    {
        std::string text = seeds[random() % std::size(seeds)];
        // Puts in 0 to 3 pieces, each anywhere from before the first character to behind the last.
        for (unsigned n = random() % 4; n > 0; --n)
        {
            const size_t nAt = text.empty() ? 0 : random() % (text.size() + 1);
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(nAt), pieces[random() % std::size(pieces)]);
        }
        std::string error;
        const std::optional<float> limit = D3DApp::ChooseFrameRateLimit(text, 60.0f, error);
        char* pszEnd = nullptr;
        // The yardstick is a wider type than the limit's integer: a number beyond 32 bits is still
        // seen as such, and one beyond 64 bits is held at the end of the range, which again lies
        // outside INT32.
        const long long nLeading = std::strtoll(text.c_str(), &pszEnd, 10);
        if (!limit)
        {
            ASSERT_FALSE(error.empty()) << text;
            // A refusal is right only when no digits were read (the end pointer has not moved) or
            // the number does not fit 32 bits.
            ASSERT_TRUE(pszEnd == text.c_str() || nLeading > INT32_MAX || nLeading < INT32_MIN) << text;
            continue;
        }
        ASSERT_GT(*limit, 0.0f) << text;
        // For instance " 30" gives 30, while "-5" and "0" give the 60 passed in as the refresh
        // rate.
        ASSERT_FLOAT_EQ(nLeading > 0 ? static_cast<float>(nLeading) : 60.0f, *limit) << text;
    }
}

TEST_F(LifecycleTest, HotKeysInOrderEachUnderItsCondition)
{
    // The labels are expected in the order of registration. "F" and "F9" need the exact text "1",
    // so "1 " leaves F9 out, and the wallpaper has no "S", as it opens no settings on exit.
    const struct
    {
        const char* name;
        const char* pszLine;
        const char* pszShowFPS;
        const char* pszRecording;
        std::vector<std::string> labels;
    } rows[] = {
        {"all", "", "1", "1", {"F1", "F", "M", "P", "S", "F9"}},
        {"no F, no F9", "", "0", "1 ", {"F1", "M", "P", "S"}},
        {"wallpaper", "/w", "1", "1", {"F1", "M", "P", "F9"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_Maker.SetText("EnableShowFPS", row.pszShowFPS);
        m_Maker.SetText("EnableVideoRecording", row.pszRecording);
        LifecycleProbe app(row.pszLine);
        app.ReadSettings();
        app.UseDevice(m_Device);
        app.InitDeviceObjects();
        std::vector<std::string> labels;
        for (const HotKey& hotKey : app.HotKeys())
        {
            labels.push_back(hotKey.label);
            EXPECT_EQ(static_cast<UINT>(WM_KEYDOWN), hotKey.nMessage);
            // The argument passed to the handler is the key itself, which is how one command
            // handler can tell the keys apart.
            EXPECT_EQ(hotKey.nKey, hotKey.nArgument);
        }
        EXPECT_EQ(row.labels, labels);
        // The screenshot entry is the third without "F" and the fourth with it, so the comparison
        // adds 0 or 1 to the index 2.
        EXPECT_EQ("- Take a screenshot to My Pictures", app.HotKeys()[2 + (labels[1] == "F")].text);
    }
}

// Adds a ready-made application to the fixture: Start runs the set-up on the recording device with
// "F" enabled and input let in, and Key sends one message to the key handler. WM_CLOSE arrives at
// the fixture's window, where TakeClose looks for it.
class InputTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        m_Maker.SetText("EnableShowFPS", "1");
        m_Maker.Delete("EnableVideoRecording");
    }
    std::unique_ptr<LifecycleProbe> Start(const char* pszLine = "")
    {
        auto pApp = std::make_unique<LifecycleProbe>(pszLine);
        pApp->ReadSettings();
        pApp->UseDevice(m_Device);
        pApp->SetWindow(m_hWnd);
        pApp->InitDeviceObjects();
        // These tests draw no frame before they send input, so the flag that lets keys end the run
        // is set by hand.
        pApp->InputReady() = true;
        // All probes of one test share the window, so a close left by an earlier one is taken away
        // before the new one is watched.
        TakeClose();
        return pApp;
    }
    // The result alone does not tell whether the run ends: Print Screen gives false and closes
    // nothing. The tests therefore check TakeClose as well.
    bool Key(LifecycleProbe& app, WPARAM key, UINT uMsg = WM_KEYDOWN) { return app.HandleKey(m_hWnd, uMsg, key, 0); }
};

TEST_F(InputTest, KeysAndTheirEnd)
{
    {
        SCOPED_TRACE("Ctrl+F skips the hot keys and closes");
        auto pApp = Start();
        // With Ctrl held the bound key is not looked up, so "F" is treated like an unbound key and
        // ends the run.
        HoldControl(true);
        EXPECT_FALSE(Key(*pApp, 'F'));
        EXPECT_EQ(0, pApp->ShowFPS());
        EXPECT_TRUE(TakeClose());
        EXPECT_FALSE(pApp->Active());
        HoldControl(false);
    }
    {
        SCOPED_TRACE("F toggles and stays");
        auto pApp = Start();
        EXPECT_TRUE(Key(*pApp, 'F'));
        EXPECT_EQ(1, pApp->ShowFPS());
        EXPECT_TRUE(pApp->FPSToggled());
        EXPECT_FALSE(TakeClose());
        EXPECT_TRUE(pApp->Active());
    }
    {
        SCOPED_TRACE("Print Screen never closes");
        auto pApp = Start();
        EXPECT_FALSE(Key(*pApp, VK_SNAPSHOT));
        HoldControl(true);
        EXPECT_FALSE(Key(*pApp, VK_SNAPSHOT));
        HoldControl(false);
        EXPECT_FALSE(TakeClose());
        EXPECT_TRUE(pApp->Active());
    }
    {
        SCOPED_TRACE("before input is ready");
        auto pApp = Start();
        // Until input is ready, a key or button that would end the run is reported as handled, so
        // it is swallowed without a close.
        pApp->InputReady() = false;
        EXPECT_TRUE(Key(*pApp, 'F')) << "the hot key still acts";
        EXPECT_EQ(1, pApp->ShowFPS());
        EXPECT_TRUE(Key(*pApp, 'Q'));
        EXPECT_TRUE(Key(*pApp, 0, WM_LBUTTONDOWN));
        EXPECT_FALSE(TakeClose());
        EXPECT_TRUE(pApp->Active());
    }
    {
        SCOPED_TRACE("S sets both flags and closes");
        auto pApp = Start();
        EXPECT_FALSE(Key(*pApp, 'S'));
        // Two flags are set before the close: one has the settings opened after the exit, the
        // other asks for a device reset before the release.
        EXPECT_TRUE(pApp->OpenSettings());
        EXPECT_TRUE(pApp->ResetBeforeRelease());
        EXPECT_TRUE(TakeClose());
    }
    {
        SCOPED_TRACE("a disabled F closes");
        // Must be written before Start, since the constructor reads it. The value stays for the
        // block below as well, which does not use "F".
        m_Maker.SetText("EnableShowFPS", "0");
        auto pApp = Start();
        EXPECT_FALSE(Key(*pApp, 'F'));
        EXPECT_FALSE(pApp->FPSToggled());
        EXPECT_TRUE(TakeClose());
    }
    {
        SCOPED_TRACE("a button closes; M mutes through the sound system");
        auto pApp = Start();
        // One key reaches both halves of the sound: the effects through the sound system and the
        // music through its player.
        EXPECT_TRUE(Key(*pApp, 'M'));
        EXPECT_TRUE(pApp->m_Sound.Has("ToggleMuteAllSounds"));
        EXPECT_TRUE(pApp->m_Sound.Has("music ToggleMute"));
        EXPECT_FALSE(TakeClose());
        EXPECT_FALSE(Key(*pApp, 0, WM_RBUTTONDOWN));
        EXPECT_TRUE(TakeClose());
    }
}

TEST_F(InputTest, KeysThroughTheWindowProcedure)
{
    auto pApp = Start();
    pApp->HandleMessage(m_hWnd, WM_KEYDOWN, 'F', 0);
    EXPECT_EQ(1, pApp->ShowFPS());
    // A result of 0 without the system's default handling keeps Windows from starting a
    // screensaver on top of this one.
    EXPECT_EQ(0, pApp->HandleMessage(m_hWnd, WM_SYSCOMMAND, SC_SCREENSAVE, 0));
    // TRUE ends the handling of the cursor message, so the default procedure does not set the
    // window's own cursor again.
    EXPECT_EQ(TRUE, pApp->HandleMessage(m_hWnd, WM_SETCURSOR, 0, 0));
    EXPECT_FALSE(TakeClose());
    pApp->HandleMessage(m_hWnd, WM_KEYDOWN, 'Q', 0);
    EXPECT_TRUE(TakeClose());

    auto pWallpaper = Start("/w");
    pWallpaper->HandleMessage(m_hWnd, WM_KEYDOWN, 'Q', 0);
    pWallpaper->HandleMessage(m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    pWallpaper->HandleMessage(m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(9, 9));
    EXPECT_FALSE(TakeClose()) << "the wallpaper ignores keys and the mouse";
}

TEST_F(InputTest, MouseMovesFromTheFirstPosition)
{
    {
        SCOPED_TRACE("DisableOnMouseActivate 1, the default");
        auto pApp = Start();
        // With the default of 1, even a move of 290 pixels each way leaves the run alone.
        EXPECT_FALSE(pApp->HandleMouseActivity(m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10)));
        pApp->HandleMouseActivity(m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(300, 300));
        EXPECT_FALSE(TakeClose());
    }
    auto pApp = Start();
    pApp->Settings().GetOrCreate("DisableOnMouseActivate") = NodeValue(0);
    pApp->InputReady() = false;
    // A move before input is ready is swallowed and must not be kept as the first place: otherwise
    // the next move, far from (500, 500), would close the application.
    EXPECT_TRUE(pApp->HandleMouseActivity(m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(500, 500)));
    pApp->InputReady() = true;
    // Each coordinate is packed into 16 bits, so -3 travels as 0xFFFD and must be read back as a
    // signed number. Such values occur on a monitor left of the main one.
    const LPARAM origin = MAKELPARAM(static_cast<WORD>(-3), 40);
    pApp->HandleMouseActivity(m_hWnd, WM_MOUSEMOVE, 0, origin);
    pApp->HandleMouseActivity(m_hWnd, WM_MOUSEMOVE, 0, origin);
    EXPECT_FALSE(TakeClose()) << "the same place, a negative coordinate among it";
    // Any difference from the first place counts; here it is a single pixel in y.
    pApp->HandleMouseActivity(m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(-3), 41));
    EXPECT_TRUE(TakeClose());
    EXPECT_FALSE(pApp->Active());
}

TEST_F(InputTest, MuteMessageSetsSoundsAndMusic)
{
    auto pApp = Start();
    pApp->Settings().GetOrCreate("SoundsVolumePercentage") = NodeValue(50);
    pApp->Settings().GetOrCreate("MusicVolumePercentage") = NodeValue(70);
    // The set-up has already recorded calls, so they are dropped and the comparison covers this
    // message only.
    pApp->m_Sound.Calls.clear();
    pApp->HandleMessage(m_hWnd, WM_USER, 1, 0);
    EXPECT_EQ((std::vector<std::string>{"Rain.ogg SetVolume 0", "music SetVolume 0"}), pApp->m_Sound.Calls);
    pApp->m_Sound.Calls.clear();
    // wParam 0 brings the sound back at the percentages in the settings, not at a remembered
    // volume: 50 for the effects and 70 for the music.
    EXPECT_FALSE(pApp->HandleMuteMessage(m_hWnd, WM_USER, 0, 0));
    EXPECT_EQ((std::vector<std::string>{"Rain.ogg SetVolume 50", "music SetVolume 70"}), pApp->m_Sound.Calls);

    // A text in place of an integer counts as 0, so unmuting leaves the music silent.
    pApp->Settings().GetOrCreate("MusicVolumePercentage") = NodeValue("loud");
    pApp->m_Sound.Calls.clear();
    pApp->HandleMuteMessage(m_hWnd, WM_USER, 0, 0);
    EXPECT_TRUE(pApp->m_Sound.Has("music SetVolume 0"));
}

TEST_F(InputTest, DeactivationLogsTheNewForegroundTitleAndCloses)
{
    auto pApp = Start();
    const HWND hOther = CreateWindowA("STATIC", "The other program", WS_POPUP | WS_VISIBLE, 20, 20, 10, 10, nullptr,
                                      nullptr, nullptr, nullptr);
    SetForegroundWindow(hOther);
    char szTitle[2048] = {};
    // Windows may refuse the change of foreground, so the title is read from the window that
    // really is in front, and the log is checked only if it has one.
    const HWND hForeground = GetForegroundWindow();
    if (hForeground)
        GetWindowTextA(hForeground, szTitle, sizeof(szTitle));
    LogCapture log;
    // wParam 0 says that the application is losing its activation, which ends the run; 1, sent
    // further down, says that it gains it and must not.
    pApp->HandleMessage(m_hWnd, WM_ACTIVATEAPP, 0, 0);
    EXPECT_TRUE(TakeClose());
    EXPECT_FALSE(pApp->Active());
    if (*szTitle)
    {
        EXPECT_TRUE(log.Contains(std::string("WM_ACTIVATE received. New foreground window: ") + szTitle + "\n"))
            << log.Text();
    }
    DestroyWindow(hOther);

    auto pActive = Start();
    pActive->HandleMessage(m_hWnd, WM_ACTIVATEAPP, 1, 0);
    EXPECT_FALSE(TakeClose());
}

TEST_F(InputTest, DebugCameraKeyTakesTheFirstCameraFromCamera01)
{
    auto pApp = Start();
    auto pScene = std::make_unique<Scene>(nullptr);
    // A plain object bears the name the search starts from. It is no camera, so the next real one,
    // "Camera02", must be taken. "Aardvark" would come first by name, which shows that the scene's
    // order decides.
    pScene->AddObject(new Object("Camera01"));
    Camera* pSecond = new Camera("Camera02");
    pScene->AddObject(pSecond);
    pScene->AddObject(new Camera("Aardvark"));
    pApp->SetMainScene(std::move(pScene));
    EXPECT_TRUE(pApp->HandleDebugCameraKeys(m_hWnd, WM_KEYDOWN, VK_F1, 0));
    EXPECT_EQ(pSecond, pApp->MainScene()->GetCurrentCamera());
    EXPECT_FALSE(pApp->HandleDebugCameraKeys(m_hWnd, WM_KEYUP, VK_F1, 0));
    EXPECT_FALSE(pApp->HandleDebugCameraKeys(m_hWnd, WM_KEYDOWN, 'Q', 0));
}

// F2 flies the current view; the free camera then takes its own keys
// before they can end the screensaver.
TEST_F(InputTest, DebugCameraF2HandsTheViewToTheFreeCameraAndItsKeys)
{
    // The path for the camera's states is static and outlives the application, so it is noted
    // here, turned to a test folder and put back at the end.
    const std::string previousStates = CControlledCamera::GetStatesPath();
    CControlledCamera::SetStatesPath(TestPaths::FreshFolder("FreeCamera") + "\\States.bin");
    auto pApp = Start();
    auto pScene = std::make_unique<Scene>(nullptr);
    Camera* pPath = new Camera("Camera01");
    pScene->AddObject(pPath);
    pApp->SetMainScene(std::move(pScene));
    pApp->MainScene()->SetCurrentCamera(pPath);
    EXPECT_FALSE(Key(*pApp, VK_LEFT)) << "a path camera lets the arrow end the screensaver";
    EXPECT_TRUE(TakeClose());

    EXPECT_TRUE(pApp->HandleDebugCameraKeys(m_hWnd, WM_KEYDOWN, VK_F2, 0));
    Camera* pFree = pApp->MainScene()->GetCurrentCamera();
    ASSERT_NE(nullptr, pFree);
    EXPECT_EQ(CControlledCamera::GetInstance(), pFree);
    EXPECT_TRUE(Key(*pApp, VK_LEFT));
    EXPECT_FALSE(TakeClose()) << "the free camera steers with the arrow";
    // The free camera takes only the keys it steers with; another key still ends the run while it
    // is in use.
    EXPECT_FALSE(Key(*pApp, 'Q'));
    EXPECT_TRUE(TakeClose());
    // The instance is static as well, so it is cleared for the tests that follow.
    CControlledCamera::SetInstance(nullptr);
    CControlledCamera::SetStatesPath(previousStates);
}

// The Russian font's resource, else the file beside the program, else the
// Latin font's resource; the scale makes a line 15 units of a 768-line
// screen, times the width factor.
TEST_F(LifecycleTest, InterfaceFontByLanguageAndItsScale)
{
    TestDevice device;
    ASSERT_NE(nullptr, device.Device()) << device.Error();
    CDeviceStateCache::Instance().SetDevice(device.Device());
    // Loaded here as the yardsticks: the application's own font is recognised by comparing its
    // measures with these two.
    BitmapFont latin, cyrillic;
    ASSERT_TRUE(latin.LoadFromResource("newfont.fnt"));
    ASSERT_TRUE(cyrillic.LoadFromResource("rusfont.fnt"));
    const struct
    {
        const char* name;
        const char* pszLanguage;
        BitmapFont* pExpected;
        UINT nWidth, nHeight;
        float fFactor;
    } rows[] = {
        {"en at 1024x768", "3: en", &latin, 1024, 768, 1.2f},   {"ru at 640x480", "3: ru", &cyrillic, 640, 480, 1.5f},
        {"de at 1920x1080", "3: de", &latin, 1920, 1080, 1.0f}, {"fr at 800x600", "3: fr", &latin, 800, 600, 1.35f},
        {"1280 wide", "3: en", &latin, 1280, 1024, 1.1f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_Product.SetText("Language", row.pszLanguage);
        LifecycleProbe app;
        app.ReadSettings();
        app.UseRealDevice(device.Device());
        app.SetBackBuffer(row.nWidth, row.nHeight);
        app.InitDeviceObjects();
        EXPECT_EQ(row.pExpected->GetLineHeight(), app.Font().GetLineHeight());
        // The advance of character 0xC0, a letter in both the Latin and the Cyrillic code pages,
        // is compared too, since two fonts may share a line height.
        EXPECT_EQ(row.pExpected->GetGlyph(0xC0)->m_fXAdvance, app.Font().GetGlyph(0xC0)->m_fXAdvance);
        // At 640x480 a line becomes 480/768 * 15 * 1.5, or 14.0625 pixels high; dividing by the
        // font's own line height turns this into a scale.
        const float fExpected = row.nHeight / 768.0f * 15.0f / row.pExpected->GetLineHeight() * row.fFactor;
        EXPECT_FLOAT_EQ(fExpected, app.FontScale());
    }
    // The border belongs to the narrower step: 640 still gives 1.5, while 641 already gives 1.35.
    EXPECT_EQ(1.5f, LoadingScreen::HelpTextScale(640));
    EXPECT_EQ(1.35f, LoadingScreen::HelpTextScale(641));
}

TEST_F(InputTest, TuningKeysOnlyWithTheEditorEnabled)
{
    const std::string folder = TestPaths::FreshFolder("TuningKeys");
    char szPrevious[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, szPrevious);
    // The tuning values are written to "values.txt" in the current directory, so the test moves to
    // a fresh folder and goes back at its end.
    SetCurrentDirectoryA(folder.c_str());
    auto pApp = Start();
    *pApp->Tuning().GetOrCreateValuePointer("EnableControl", 0.0f) = 0.0f;
    // With the switch at 0 the handler leaves the key (27 is Escape) to the others.
    EXPECT_FALSE(pApp->HandleTuningKeys(m_hWnd, WM_KEYDOWN, 27, 0));
    *pApp->Tuning().GetValuePointer("EnableControl") = 1.0f;
    // With the editor on, the release of the key is taken too but does nothing more; only the
    // press further down saves and closes.
    EXPECT_TRUE(pApp->HandleTuningKeys(m_hWnd, WM_KEYUP, 27, 0));
    EXPECT_FALSE(TakeClose());
    const std::string values = folder + "\\values.txt";
    ASSERT_TRUE(pApp->Tuning().HasModifiedValues()) << "EnableControl moved from its default";
    EXPECT_TRUE(pApp->HandleTuningKeys(m_hWnd, WM_KEYDOWN, 27, 0));
    EXPECT_TRUE(TakeClose());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(values.c_str()));
    SetCurrentDirectoryA(szPrevious);
}

TEST(MessageList, AddedMessagesStartAfterTheirDelayAndGiveTheAlpha)
{
    CMessageList& list = CScreensaverApp::GetMessageList();
    // The list is static and shared by all applications of the process, so messages of earlier
    // tests are removed first, and these at the end.
    list.GetMessages().clear();
    LifecycleProbe app;
    EXPECT_EQ(0, app.GetMessageAlpha());
    const float colour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    const double fNow = list.GetTime();
    list.Add("F1", 0.5f, 7.0f, 37.0f, 100.0f, colour, 1.2f);
    list.GetMessages().back().nOpacity = 200;
    list.Add("- Help", 0.5f, 7.0f, 57.0f, 100.0f, colour, 1.2f);
    EXPECT_EQ(200, app.GetMessageAlpha());
    // The start is the list's time at the call plus the delay of 0.5 s. The clock runs on between
    // the two readings, hence the tolerance.
    EXPECT_NEAR(fNow + 0.5, list.GetMessages().front().fStart, 0.1);
    EXPECT_EQ(0.25f, list.GetFadeInTime());
    EXPECT_EQ(0.25f, list.GetFadeOutTime());
    list.GetMessages().clear();
}

namespace
{
// The loading screen and frames on a real device: the picture is read back
// as the loading overlay is drawn (before the present) or after the frame.
class DrawingProbe : public LifecycleProbe
{
public:
    // What the managers made on the device goes with it: the next test
    // has a device of its own.
    ~DrawingProbe() override { DeleteResources(); }

    // The application's frame, not the test screensaver's.
    HRESULT RenderAppScene() { return CScreensaverApp::RenderScene(); }

    void DrawLoadingOverlay() override
    {
        // Called while the loading picture stands in the back buffer, so it can be read here
        // before the present. The application's own overlay is not called; this override only
        // takes the picture and its texts.
        m_Pixels = ReadBackBufferPixels(m_pd3dDevice.Get(), m_d3dsdBackBuffer.Width, m_d3dsdBackBuffer.Height);
        m_Texts.clear();
        for (const CachedText::TextEntry& entry : m_Text.GetEntries())
            m_Texts.push_back(entry.m_Text);
    }
    void UseClock(float* pNow)
    {
        // The progress reads the time through the pointer, so a test moves it by changing its
        // variable. That variable must outlive the probe and is therefore declared before it.
        m_LoadingProgress = LoadingScreen::CProgress([pNow] { return *pNow; });
    }
    uint32_t& LoadingSteps() { return m_nLoadingSteps; }
    bool& WallpaperMode() { return m_bWallpaperMode; }
    int& ShowFPSFlag() { return m_bShowFPS; }
    float& FrameRate() { return m_fFPS; }
    ISplashPicture* Splash() { return m_pSplash.get(); }

    // The picture and the texts as the last loading picture drew them.
    std::vector<uint32_t> m_Pixels;
    std::vector<std::string> m_Texts;
};

// The probe on the recording device after its device set-up, with a
// quarter of its loading steps done and its loading clock at *pNow.
void StartLoading(DrawingProbe& app, RecordingDevice& device, HWND hWnd, float* pNow)
{
    app.ReadSettings();
    app.UseDevice(device);
    app.SetWindow(hWnd);
    app.UseClock(pNow);
    // The clock and the number of steps have to be set before InitDeviceObjects, because the
    // set-up itself advances the loading screen.
    app.LoadingSteps() = 400000;
    app.InitDeviceObjects();
    device.ClearCalls();
}

// Whether some pixel of the rectangle is near the colour.
bool HasColour(const std::vector<uint32_t>& pixels, UINT nWidth, const RECT& rect, uint32_t colour)
{
    // The right and bottom edges are outside the rectangle, and it must lie within the picture, as
    // no index is checked. Pixels are stored row by row, nWidth to a row.
    for (LONG y = rect.top; y < rect.bottom; ++y)
        for (LONG x = rect.left; x < rect.right; ++x)
        {
            const uint32_t pixel = pixels[y * nWidth + x];
            int nDiff = 0;
            // The largest difference among blue, green and red decides; the top byte, alpha, is
            // left out. A difference of 24 still counts as near.
            for (int nShift : {0, 8, 16})
                nDiff = std::max(nDiff, std::abs(static_cast<int>((pixel >> nShift) & 0xFF) -
                                                 static_cast<int>((colour >> nShift) & 0xFF)));
            if (nDiff <= 24)
                return true;
        }
    return false;
}

// A picture drawn on the test device against its reference under
// tests/data/D3DApplication; the drawn one goes to the test output.
void ExpectLikeReference(IDirect3DDevice9* pDevice, const std::vector<uint32_t>& pixels, UINT nWidth,
                         const std::string& name)
{
    // Glyph and bar edges may fall apart on another rasteriser.
    constexpr size_t kStrayPixels = 40;
    // Saved before the reference is loaded, so the picture is there to look at even when the
    // reference is missing or differs.
    ASSERT_TRUE(SavePictureFile(pDevice, pixels, nWidth, TestPaths::Output(name)));
    const TestPicture reference = LoadPictureFile(pDevice, TestPaths::Data("D3DApplication/" + name));
    ASSERT_EQ(reference.Pixels.size(), pixels.size()) << name << " is missing; the picture drawn is in the test output";
    // A pixel counts as apart beyond a tolerance of 12, and up to 40 such pixels are let through.
    EXPECT_LE(CountPixelsApart(pixels, reference, 12), kStrayPixels) << name;
}

// The test device, its presented picture kept in the back buffer.
void KeepPresentedPictures(TestDevice& device)
{
    D3DPRESENT_PARAMETERS parameters = WindowedParameters(device.Width(), device.Height(), device.Window());
    // With this swap effect the back buffer keeps its picture after Present, so it can still be
    // read; with the discarding one its content would be undefined. The reset happens before the
    // application makes anything on the device.
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    ASSERT_EQ(D3D_OK, device.Device()->Reset(&parameters));
}
} // namespace

TEST_F(LifecycleTest, LoadingScreenAndFrameOverlaysOnTheDevice)
{
    // The hot keys shown: help, mute, screenshot and settings.
    m_Maker.Delete("EnableShowFPS");
    m_Maker.Delete("EnableVideoRecording");
    TestDevice device(800, 600);
    ASSERT_NE(nullptr, device.Device()) << device.Error();
    KeepPresentedPictures(device);
    RECT window = {};
    GetWindowRect(device.Window(), &window);
    // The places below are meant for a window of 800 by 600. The real one may differ in size, so
    // they are scaled by its measured width and height.
    const float fScaleX = static_cast<float>(window.right - window.left) / 800.0f;
    const float fScaleY = static_cast<float>(window.bottom - window.top) / 600.0f;

    float fNow = 10.0f;
    DrawingProbe app;
    app.ReadSettings();
    app.UseRealDevice(device.Device());
    app.SetWindow(device.Window());
    app.SetBackBuffer(800, 600);
    app.UseClock(&fNow);
    // The device set-up ends with 100000 steps: half of these.
    app.LoadingSteps() = 200000;
    app.InitDeviceObjects();
    ASSERT_EQ(800u * 600u, app.m_Pixels.size());
    // Pixel centres lie on whole coordinates.
    const UINT nBarY = static_cast<UINT>(std::ceil(499.0f * fScaleY));
    const auto bar = [&](float x)
    { return device.PixelAt(app.m_Pixels, static_cast<UINT>(x * fScaleX), nBarY) & 0xFFFFFF; };
    EXPECT_EQ(0xF21906u, bar(332.0f)) << "filled";
    // Just left of the middle and just right of it: at 50% the fill must end at 400, halfway along
    // a bar that is checked from 332 to 468.
    EXPECT_EQ(0xF21906u, bar(398.0f)) << "filled up to 400";
    EXPECT_EQ(0x0B2A49u, bar(402.0f)) << "background beyond";
    EXPECT_EQ(0x0B2A49u, bar(468.0f));
    EXPECT_EQ(0x000000u, bar(320.0f));
    EXPECT_EQ(0x000000u, device.PixelAt(app.m_Pixels, static_cast<UINT>(400.0f * fScaleX), nBarY + 4) & 0xFFFFFF);
    ASSERT_FALSE(app.m_Texts.empty());
    EXPECT_EQ("Loading... 50%", app.m_Texts[0]);
    // The first text is the percentage and the others are the hot keys. The check for an empty
    // list above keeps this unsigned subtraction from wrapping.
    const size_t nKeyLines = app.m_Texts.size() - 1;
    EXPECT_GT(nKeyLines, 0u) << "the hot-key lines";
    ExpectLikeReference(device.Device(), device.ReadPixels(), 800, "LoadingScreen50.png");

    // In wallpaper mode only the text and the bar; 100 % goes into the
    // splash picture 10 ms later, not to the screen.
    app.WallpaperMode() = true;
    fNow += 0.01f;
    ASSERT_NE(nullptr, app.Splash());
    EXPECT_FALSE(app.Splash()->IsReady());
    // These steps bring the count from 100000 to 200000 of 200000, which is 100%.
    app.DrawLoadingScreen(100000);
    EXPECT_EQ(1u, app.m_Texts.size());
    EXPECT_EQ("Loading... 100%", app.m_Texts[0]);
    EXPECT_TRUE(app.Splash()->IsReady());
    // In this mode the finished picture is read from the splash texture, since the screen does not
    // receive it.
    const std::vector<uint32_t> splash = ReadTexturePixels(device.Device(), app.Splash()->GetTexture());
    ASSERT_EQ(800u * 600u, splash.size());
    EXPECT_EQ(0xF21906u, splash[nBarY * 800 + static_cast<UINT>(468.0f * fScaleX)]) << "filled to the end";
    ExpectLikeReference(device.Device(), splash, 800, "LoadingScreenWallpaper100.png");
    app.WallpaperMode() = false;

    // A frame with the frame-rate text in the logo colour and a message.
    *app.Tuning().GetOrCreateValuePointer("LogoColorR", 0.0f) = 255.0f;
    *app.Tuning().GetOrCreateValuePointer("LogoColorG", 0.0f) = 0.0f;
    *app.Tuning().GetOrCreateValuePointer("LogoColorB", 0.0f) = 0.0f;
    // The texts lie up and left of their black shadows.
    *app.Tuning().GetOrCreateValuePointer("NamesTextShadowShiftX", 0.0f) = 2.0f;
    *app.Tuning().GetOrCreateValuePointer("NamesTextShadowShiftY", 0.0f) = 2.0f;
    app.ShowFPSFlag() = 1;
    app.FrameRate() = 42.0f;
    // The quad's place follows the global clock.
    GetGlobalTimer()->Reset(1.0f);
    CMessageList& list = CScreensaverApp::GetMessageList();
    list.GetMessages().clear();
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // A delay of -1 puts the start one second back, past the fade-in of 0.25 s, so both messages
    // are fully opaque in this very frame. That is the 255 checked below.
    list.Add("Message", -1.0f, 60.0f, 300.0f, 300.0f, green, 1.0f);
    list.Add("Another", -1.0f, 60.0f, 300.0f, 400.0f, green, 1.0f);
    EXPECT_EQ(0, app.RenderAppScene());
    const std::vector<uint32_t> frame = device.ReadPixels();
    ASSERT_EQ(800u * 600u, frame.size());
    EXPECT_TRUE(HasColour(frame, 800, {6, 6, 120, 40}, 0xFF0000)) << "the frame-rate text";
    // The same height further right must hold no red, so the red found above comes from the text
    // and not from the background.
    EXPECT_FALSE(HasColour(frame, 800, {200, 6, 300, 40}, 0xFF0000));
    EXPECT_TRUE(HasColour(frame, 800, {296, 296, 420, 330}, 0x00FF00)) << "the first message";
    EXPECT_TRUE(HasColour(frame, 800, {296, 396, 420, 430}, 0x00FF00)) << "the second message";
    EXPECT_EQ(255, app.GetMessageAlpha());
    ExpectLikeReference(device.Device(), frame, 800, "FrameOverlays.png");
    // The list is shared, so these messages would otherwise be drawn in a later test's frames.
    list.GetMessages().clear();
}

namespace
{
// The drawing probe on the test device, set up as the framework does, its
// frame-rate text and the tuning values of its overlays set.
void StartOnDevice(DrawingProbe& app, TestDevice& device, float fEnableControl)
{
    // Everything from here to the last value has to precede the first frame: the overlays read
    // their tuning values then and keep them, as the next test shows.
    app.ReadSettings();
    app.UseRealDevice(device.Device());
    app.SetWindow(device.Window());
    app.SetBackBuffer(device.Width(), device.Height());
    app.InitDeviceObjects();
    TuningControl& tuning = app.Tuning();
    *tuning.GetOrCreateValuePointer("Tuning.EnableDraw", 0.0f) = 1.0f;
    *tuning.GetOrCreateValuePointer("EnableControl", 0.0f) = fEnableControl;
    *tuning.GetOrCreateValuePointer("LogoColorR", 0.0f) = 255.0f;
    *tuning.GetOrCreateValuePointer("LogoColorG", 0.0f) = 0.0f;
    *tuning.GetOrCreateValuePointer("LogoColorB", 0.0f) = 0.0f;
    *tuning.GetOrCreateValuePointer("NamesTextShadowShiftX", 0.0f) = 2.0f;
    *tuning.GetOrCreateValuePointer("NamesTextShadowShiftY", 0.0f) = 2.0f;
    app.ShowFPSFlag() = 1;
    app.FrameRate() = 42.0f;
}

TestPicture PictureOf(const std::vector<uint32_t>& pixels, const TestDevice& device)
{
    // Gives raw pixels the shape of a loaded picture, so one frame can serve as the reference for
    // another.
    TestPicture picture;
    picture.nWidth = device.Width();
    picture.nHeight = device.Height();
    picture.Pixels = pixels;
    return picture;
}
} // namespace

TEST_F(LifecycleTest, TheOverlaysValuesAreReadAtTheFirstFrameAndTheMemoryLoggedOnce)
{
    TestDevice device(800, 600);
    ASSERT_NE(nullptr, device.Device()) << device.Error();
    // The quad's place follows this clock, so it must stand still for the frames below to match
    // pixel by pixel.
    GetGlobalTimer()->Reset(1.0f);
    CScreensaverApp::GetMessageList().GetMessages().clear();

    DrawingProbe app;
    StartOnDevice(app, device, 0.0f);
    const LogCapture log;
    EXPECT_EQ(0, app.RenderAppScene());
    const std::vector<uint32_t> first = device.ReadPixels();
    ASSERT_EQ(800u * 600u, first.size());
    EXPECT_TRUE(HasColour(first, 800, {6, 6, 120, 40}, 0xFF0000)) << "the frame-rate text in the logo colour";
    EXPECT_EQ(1u, log.Count("Total video memory used: "));

    // Later changes leave the drawing as it was.
    TuningControl& tuning = app.Tuning();
    *tuning.GetValuePointer("EnableControl") = 1.0f;
    *tuning.GetValuePointer("LogoColorR") = 0.0f;
    *tuning.GetValuePointer("LogoColorG") = 255.0f;
    *tuning.GetValuePointer("NamesTextShadowShiftX") = 6.0f;
    *tuning.GetValuePointer("NamesTextShadowShiftY") = -6.0f;
    for (int nFrame = 0; nFrame < 2; ++nFrame)
    {
        EXPECT_EQ(0, app.RenderAppScene());
        // The tolerance is 0: a shifted shadow, another colour or the editor's lines would show at
        // once.
        EXPECT_EQ(0u, CountPixelsApart(device.ReadPixels(), PictureOf(first, device), 0)) << nFrame;
    }
    EXPECT_EQ(1u, log.Count("Total video memory used: ")) << "once per run";
    EXPECT_EQ(1u, log.Count(" loaded textures: "));

    // Both switches set at the first frame: the tuning editor is drawn.
    DrawingProbe editor;
    // A second probe is needed, since the first has already fixed its values. The frame must
    // differ from the first one in more than 200 pixels.
    StartOnDevice(editor, device, 1.0f);
    EXPECT_EQ(0, editor.RenderAppScene());
    EXPECT_GT(CountPixelsApart(device.ReadPixels(), PictureOf(first, device), 12), 200u) << "the editor's lines";
}

TEST_F(LifecycleTest, F1PostsTheHelpFadesItOutAndPostsItAgain)
{
    m_Maker.Delete("EnableShowFPS");
    m_Maker.Delete("EnableVideoRecording");
    TestDevice device(800, 600);
    ASSERT_NE(nullptr, device.Device()) << device.Error();
    CTimer* pClock = GetGlobalTimer();
    pClock->Reset(0.0f);
    CMessageList& list = CScreensaverApp::GetMessageList();
    list.GetMessages().clear();
    DrawingProbe app;
    StartOnDevice(app, device, 0.0f);
    // The frame-rate text uses the same logo colour, so it is switched off and green pixels can
    // come only from the help.
    app.ShowFPSFlag() = 0;
    *app.Tuning().GetValuePointer("LogoColorR") = 0.0f;
    *app.Tuning().GetValuePointer("LogoColorG") = 255.0f;
    const auto press = [&](float fTime)
    {
        // The clock is set to an exact time before each press, so the phases of the help do not
        // depend on the speed of the machine.
        pClock->Reset(fTime);
        app.HandleMessage(device.Window(), WM_KEYDOWN, VK_F1, 0);
    };

    // F1, M, P and S: a label and a text each, in the logo colour.
    press(10.0f);
    const std::vector<CMessageList::Message> posted = list.GetMessages();
    // Four hot keys with two messages each make 8, the labels at the even places: "F1" at 0 and
    // "S" at 6.
    ASSERT_EQ(8u, posted.size());
    EXPECT_EQ("F1", posted[0].text);
    EXPECT_EQ("S", posted[6].text);
    // The logo colour is kept as 0..255 and the message's as 0..1, so 255 becomes 1.
    EXPECT_FLOAT_EQ(1.0f, posted[0].colour[1]);
    EXPECT_FLOAT_EQ(0.0f, posted[0].colour[0]);
    pClock->Reset(11.0f);
    EXPECT_EQ(0, app.RenderAppScene());
    const std::vector<uint32_t> frame = device.ReadPixels();
    EXPECT_TRUE(HasColour(frame, 800, {20, 50, 300, 140}, 0x00FF00)) << "the help lines";
    EXPECT_FALSE(HasColour(frame, 800, {20, 200, 300, 300}, 0x00FF00));

    // While the lines fade in a press does nothing.
    press(10.3f);
    ASSERT_EQ(8u, list.GetMessages().size());
    // The start times must be unchanged too: the same number of lines could also come from a press
    // that posted the help again.
    for (size_t n = 0; n < posted.size(); ++n)
        EXPECT_DOUBLE_EQ(posted[n].fStart, list.GetMessages()[n].fStart) << n;

    // Fully shown: every line moves on, the last to its fade-out.
    press(12.0f);
    const double fMoved = posted[0].fStart - list.GetMessages()[0].fStart;
    // The sum is 4.3 s: 2.0 is the time since the press at 10 and 0.25 the fade-out. Starting that
    // much earlier, the last line begins to fade at 12.0.
    EXPECT_NEAR(0.3 + 6.25 - 0.25 - 2.0, fMoved, 1e-4);
    pClock->Reset(12.125f);
    EXPECT_EQ(0, app.RenderAppScene());
    // At 12.125 half of the 0.25 s fade-out has gone, so the opacity is about 255/2.
    EXPECT_NEAR(127, list.GetMessages()[6].nOpacity, 1) << "the last line halfway out";
    EXPECT_EQ(255, list.GetMessages()[0].nOpacity) << "the first line lasts longest";

    // During the fade-out nothing; past 7 s on the help clock the help is
    // posted again, in the logo colour of now.
    press(12.2f);
    // With the lines moved by 4.3 s, this press comes 2.2 + 4.3 = 6.5 s into the help, still short
    // of 7.
    EXPECT_EQ(8u, list.GetMessages().size());
    *app.Tuning().GetValuePointer("LogoColorB") = 255.0f;
    // Now 2.8 + 4.3 = 7.1 s have passed, so this press posts the help again.
    press(12.8f);
    ASSERT_GT(list.GetMessages().size(), 8u);
    // Old lines may still be in the list, as no frame was drawn since, so the new eight are
    // counted from its end.
    EXPECT_EQ("F1", list.GetMessages()[list.GetMessages().size() - 8].text);
    EXPECT_FLOAT_EQ(1.0f, list.GetMessages().back().colour[2]);
    list.GetMessages().clear();
}

TEST_F(LifecycleTest, TheLoadingScreenGoesToOtherMonitorsOnlyInMultiMonitorMode)
{
    for (const bool bMultihead : {false, true})
    {
        SCOPED_TRACE(bMultihead ? "multi-monitor mode" : "main monitor only");
        float fNow = 10.0f;
        DrawingProbe app;
        StartLoading(app, m_Device, m_hWnd, &fNow);
        app.SetTwoMonitors(bMultihead);
        const LogCapture log;
        // Moves the loading clock well on, so the next step is really drawn and not held back as
        // too soon after the last one.
        fNow += 1.0f;
        app.DrawLoadingScreen(100000);
        // The main monitor gets its picture exactly once in both modes; the mode only decides
        // whether the copy to the second follows.
        EXPECT_EQ(1u, m_Device.CountOf("Present"));
        if (bMultihead)
            EXPECT_LT(0u, m_Device.CountOf("GetSwapChain")) << "copied as a frame is";
        else
        {
            EXPECT_EQ(0u, m_Device.CountOf("GetSwapChain"));
            EXPECT_EQ(0u, m_Device.CountOf("StretchRect"));
            EXPECT_EQ(0u, log.Count("m_pd3dDevice->GetSwapChain FAILED: D3DERR_INVALIDCALL\n")) << log.Text();
        }
    }
}

// The copy to the other monitors logs a chain it cannot get in the system's
// own lines: the recording device has no chain for the second monitor, and
// the main chain's failure ends the copy before the loop.
TEST_F(LifecycleTest, TheCopyToOtherMonitorsLogsTheChainsItCannotGet)
{
    const struct
    {
        const char* pszCase;
        // Results forced on the first calls of GetSwapChain, one for each call. An empty list
        // forces none, so the main chain is found and the failure comes from the second monitor.
        std::vector<HRESULT> mainChain;
        const char* pszLine;
    } cases[] = {
        {"the second monitor's chain", {}, "m_pd3dDevice->GetSwapChain FAILED: D3DERR_INVALIDCALL\n"},
        {"the main chain", {D3DERR_NOTAVAILABLE}, "m_pd3dDevice->GetSwapChain FAILED: D3DERR_NOTAVAILABLE\n"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.pszCase);
        float fNow = 10.0f;
        DrawingProbe app;
        StartLoading(app, m_Device, m_hWnd, &fNow);
        app.SetTwoMonitors(true);
        m_Device.SetResultsOnce("GetSwapChain", row.mainChain);
        const LogCapture log;
        fNow += 1.0f;
        app.DrawLoadingScreen(100000);
        // Exactly one line in either case: the failure must neither be repeated nor lead on to a
        // back buffer that is not there, which the next check shows.
        EXPECT_EQ(1u, log.Count(row.pszLine)) << log.Text();
        EXPECT_EQ(0u, log.Count("GetBackBuffer FAILED")) << log.Text();
        EXPECT_EQ(0u, m_Device.CountOf("StretchRect"));
        // The device is shared by the rows, so a result left over would reach into the next one.
        m_Device.ClearResults();
    }
}

TEST_F(LifecycleTest, ALostDeviceSkipsPicturesAndFramesAndIsResetWhenItCan)
{
    float fNow = 10.0f;
    DrawingProbe app;
    StartLoading(app, m_Device, m_hWnd, &fNow);
    const LogCapture log;

    // The loading screen: nothing while lost; reset, then drawn.
    m_Device.SetResult("TestCooperativeLevel", D3DERR_DEVICELOST);
    fNow += 1.0f;
    app.DrawLoadingScreen(100000);
    EXPECT_EQ(1u, log.Count("DrawLoadingScreen FAILED: D3DERR_DEVICELOST\n"));
    EXPECT_EQ(0u, m_Device.CountOf("Clear"));
    EXPECT_EQ(0u, m_Device.CountOf("Present"));
    // The device may now be reset: the same call has to reset it, restore its objects and then
    // draw, all in one go.
    m_Device.SetResult("TestCooperativeLevel", D3DERR_DEVICENOTRESET);
    fNow += 1.0f;
    app.DrawLoadingScreen(100000);
    EXPECT_EQ(1u, log.Count("DrawLoadingScreen: RestoreDeviceObjects\n"));
    EXPECT_EQ(1u, m_Device.CountOf("Reset"));
    EXPECT_EQ(1u, m_Device.CountOf("Present"));
    ASSERT_FALSE(app.m_Texts.empty());
    // The set-up did 100000 of 400000 steps and this call adds 100000, which makes 50%. Had the
    // lost call counted, it would be 75%.
    EXPECT_EQ("Loading... 50%", app.m_Texts[0]) << "the lost call's steps were not counted";

    // A frame: skipped while lost, the clock paused; the reset frame draws
    // nothing either; then the scene is drawn and time runs again.
    CTimer* pClock = GetGlobalTimer();
    // The global clock is shared, and an earlier test may have left it paused.
    pClock->Resume();
    m_Device.SetResult("TestCooperativeLevel", D3DERR_DEVICELOST);
    EXPECT_EQ(S_OK, app.RenderFrame());
    EXPECT_EQ(0u, app.m_nFramesDrawn);
    // Noted after the skipped frame: once real time has passed and the clock was updated, an equal
    // reading proves the pause.
    const double fPaused = pClock->GetTime();
    Sleep(20);
    pClock->UpdateFrame();
    EXPECT_EQ(fPaused, pClock->GetTime());
    m_Device.SetResult("TestCooperativeLevel", D3DERR_DEVICENOTRESET);
    EXPECT_EQ(S_OK, app.RenderFrame());
    // The count goes on from the loading screen's reset, so this frame adds the second.
    EXPECT_EQ(2u, m_Device.CountOf("Reset"));
    EXPECT_EQ(0u, app.m_nFramesDrawn);
    // The device answers normally again, and only this third frame is drawn and lets the clock run
    // on.
    m_Device.ClearResults();
    EXPECT_EQ(S_OK, app.RenderFrame());
    EXPECT_EQ(1u, app.m_nFramesDrawn);
    EXPECT_EQ(m_Device.CountOf("BeginScene"), m_Device.CountOf("EndScene"));
    Sleep(20);
    pClock->UpdateFrame();
    EXPECT_GT(pClock->GetTime(), fPaused);
}

class SoundTest : public LifecycleTest
{
};

TEST_F(SoundTest, DisableSoundStartsNothingAndStillAppends)
{
    LifecycleProbe app;
    app.ReadSettings();
    app.Settings().GetOrCreate("DisableSound") = NodeValue(1);
    app.Settings().GetOrCreate("DisableMusic") = NodeValue(1);
    LogCapture log;
    // The switch for sound keeps DirectSound from starting at all, and no warning appears, since
    // nothing has failed.
    app.StartSound();
    EXPECT_FALSE(app.SoundAvailable());
    EXPECT_FALSE(app.MusicAvailable());
    EXPECT_FALSE(app.m_Sound.Has("InitDirectSound"));
    EXPECT_TRUE(app.m_Sound.Has("CreateMusicPlayer")) << "the player exists, music stays off";
    EXPECT_FALSE(log.Contains("Warning"));
    // The caller still gets an object, only one without a buffer, and it is kept in the list like
    // any other.
    D3DApp::ISound* pSound = app.LoadSound(7, "Wind.ogg", true, false);
    ASSERT_NE(nullptr, pSound);
    EXPECT_FALSE(pSound->HasBuffer());
    EXPECT_EQ(1u, app.SoundCount());
    EXPECT_FALSE(app.m_Sound.Has("Wind.ogg GetVolume")) << "no warm-up without a buffer";
    // A second start must change nothing: the music player made by the first is kept.
    app.StartSound();
    EXPECT_EQ(1u, app.m_Sound.Count("CreateMusicPlayer")) << "each half once";
}

TEST_F(SoundTest, AFailedStartWarnsAndSwitchesSoundOffInMemoryOnly)
{
    // Both switches are stored as 0, so the check at the end can tell the value in memory from the
    // one in the registry.
    m_Product.SetText("DisableSound", Int(0));
    m_Product.SetText("DisableMusic", Int(0));
    LifecycleProbe app;
    app.ReadSettings();
    app.m_Sound.hrInitDirectSound = E_FAIL;
    LogCapture log;
    app.StartSound();
    // Sound and music each try to start DirectSound and each warn on failure, hence 2.
    EXPECT_EQ(2u, log.Count("Warning: DirectSound init failed!\n"));
    EXPECT_EQ(1, app.GetIntSetting("DisableSound"));
    EXPECT_EQ(1, app.GetIntSetting("DisableMusic"));
    EXPECT_EQ(2u, app.m_Sound.Count("InitDirectSound")) << "music tries again";
    std::string stored;
    // The failure sets the switch to 1 in memory only; if it were stored, one failed start would
    // silence every later run.
    RegistryReadString(HKEY_LOCAL_MACHINE, kTestScreensaverKey, "DisableSound", stored, true);
    EXPECT_EQ(Int(0), stored);

    LifecycleProbe silent;
    silent.SetSoundSystem(nullptr);
    silent.ReadSettings();
    LogCapture none;
    silent.StartSound();
    EXPECT_EQ(2u, none.Count("Warning: DirectSound init failed!\n")) << "no system is no DirectSound";
    // Without a sound system not even an empty object can be made, so here the caller does get
    // null.
    EXPECT_EQ(nullptr, silent.LoadSound(1, "a.ogg", false, false));
}

TEST_F(SoundTest, FormsByNameAndTheWarmUpOfTheFirstSound)
{
    // The ending counts in all small or all capital letters, so "rain.Wav" is not a wave. A bare
    // ".wav" has no name before the ending and does not count either.
    const std::pair<const char*, bool> names[] = {{"rain.wav", true}, {"RAIN.WAV", true}, {"rain.Wav", false},
                                                  {".wav", false},    {"a.ogg", false},   {"rain.wavx", false},
                                                  {"x.WaV", false}};
    for (const auto& [pszName, bWave] : names)
        EXPECT_EQ(bWave, D3DApp::IsWaveSoundName(pszName)) << pszName;
    EXPECT_FALSE(D3DApp::IsWaveSoundName(nullptr));

    LifecycleProbe app;
    app.ReadSettings();
    app.Settings().GetOrCreate("SoundsVolumePercentage") = NodeValue(80);
    app.StartSound();
    EXPECT_TRUE(app.SoundAvailable());
    app.m_Sound.Calls.clear();
    LogCapture log;
    app.LoadSound(0, "rain.Wav", true, false);
    app.LoadSound(0, "thunder.WAV", false, false);
    app.LoadSound(12, nullptr, false, false);
    // The first sound is played and stopped at volume 0 and then set back to 80; the sounds after
    // it skip this. The name decides between WAVE and Ogg, and a sound without a name goes by its
    // id, "Sound id 12".
    const std::vector<std::string> expected = {
        "rain.Wav Create Ogg 3D",
        "rain.Wav SetVolume 80",
        "rain.Wav GetVolume",
        "rain.Wav SetVolume 0",
        "rain.Wav Play",
        "rain.Wav Stop",
        "rain.Wav SetVolume 80",
        "thunder.WAV Create WAVE",
        "thunder.WAV SetVolume 80",
        "Sound id 12 Create Ogg",
        "Sound id 12 SetVolume 80",
    };
    EXPECT_EQ(expected, app.m_Sound.Calls);
    EXPECT_TRUE(log.Contains("Loading sound rain.Wav\n"));
    EXPECT_FALSE(log.Contains("Loading sound (null)"));
}

TEST_F(SoundTest, ABufferAtSilenceComesBackFromTheWarmUpAtZero)
{
    LifecycleProbe app;
    app.ReadSettings();
    app.StartSound();
    app.m_Sound.ReportedVolume = 0; // -10000 in the buffer
    app.m_Sound.Calls.clear();
    // The warm-up puts back the volume it has read, here 0, and not the 100 set just before, so
    // the last call is "SetVolume 0".
    app.LoadSound(0, "a.ogg", false, false);
    const std::vector<std::string> expected = {"a.ogg Create Ogg",  "a.ogg SetVolume 100", "a.ogg GetVolume",
                                               "a.ogg SetVolume 0", "a.ogg Play",          "a.ogg Stop",
                                               "a.ogg SetVolume 0"};
    EXPECT_EQ(expected, app.m_Sound.Calls);
}

TEST_F(SoundTest, AFailedBufferIsAppendedAndLogged)
{
    LifecycleProbe app;
    app.ReadSettings();
    app.m_Sound.hrCreateSound = E_FAIL;
    app.StartSound();
    LogCapture log;
    app.m_Sound.Calls.clear();
    EXPECT_NE(nullptr, app.LoadSound(0, "broken.ogg", false, false));
    EXPECT_TRUE(log.Contains("Error in ")) << log.Text();
    // After the failed creation nothing else may touch the sound: no volume is set and no warm-up
    // is played.
    EXPECT_EQ(std::vector<std::string>{"broken.ogg Create Ogg"}, app.m_Sound.Calls);
}

TEST_F(SoundTest, SoundsVolumeScalesBySetting)
{
    LifecycleProbe app;
    app.ReadSettings();
    app.StartSound();
    // The switch applies to buffers created from now on, so "a.ogg" is 3D and "b.ogg" is not.
    app.m_Sound.b3DBuffers = true;
    app.LoadSound(0, "a.ogg", true, false);
    app.m_Sound.b3DBuffers = false;
    app.LoadSound(0, "b.ogg", false, false);
    app.Settings().GetOrCreate("SoundsVolumePercentage") = NodeValue(90);
    app.m_Sound.Calls.clear();
    // The volume is scaled by the setting: 50 * 90 / 100 is 45. With true only the 3D sound is
    // changed.
    app.SetSoundsVolume(50, true);
    EXPECT_EQ(std::vector<std::string>{"a.ogg SetVolume 45"}, app.m_Sound.Calls);
    app.m_Sound.Calls.clear();
    app.SetSoundsVolume(33, false);
    // 33 * 90 / 100 is 29.7, and the fraction is cut off, not rounded.
    EXPECT_EQ((std::vector<std::string>{"a.ogg SetVolume 29", "b.ogg SetVolume 29"}), app.m_Sound.Calls);
}

Object* Dummy(const char* pszName, float x, float y, float z)
{
    Object* pObject = new Object(pszName);
    pObject->SetLocalPosition(x, y, z);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Update carries the local position into the world matrix. Without it, a distance measured in
    // the world would not see the position just set.
    pObject->Update(identity, nullptr);
    return pObject;
}

TEST_F(SoundTest, DistanceFactorFromTheTwoDummies)
{
    // The factor is 1 over the distance between the two: four units give 0.25. Without the second
    // dummy nothing is set, and at distance 0 the division is avoided and the reason logged.
    const struct
    {
        const char* name;
        bool bSecond;
        float fSecondX;
        const char* pszCall;
        const char* pszLog;
    } rows[] = {
        {"four units", true, 4.0f, "SetDistanceFactor 0.250000", " SetDistanceFactor: 0.250000\n"},
        {"no Dummy_meter02", false, 0.0f, nullptr, nullptr},
        {"one place", true, 0.0f, nullptr, "\"Dummy_meter01\" and \"Dummy_meter02\" lie at one place"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        LifecycleProbe app;
        app.ReadSettings();
        auto pScene = std::make_unique<Scene>(nullptr);
        pScene->AddObject(Dummy("Dummy_meter01", 1.0f, 2.0f, 3.0f));
        if (row.bSecond)
            pScene->AddObject(Dummy("Dummy_meter02", 1.0f + row.fSecondX, 2.0f, 3.0f));
        // The scene must be in place before StartSound, which measures the distance.
        app.SetMainScene(std::move(pScene));
        LogCapture log;
        app.StartSound();
        EXPECT_EQ(row.pszCall != nullptr, app.m_Sound.Has(row.pszCall ? row.pszCall : "")) << log.Text();
        EXPECT_EQ(0u, app.m_Sound.Count("SetDistanceFactor inf"));
        if (row.pszLog)
            EXPECT_TRUE(log.Contains(row.pszLog)) << log.Text();
        else
            EXPECT_FALSE(log.Contains("SetDistanceFactor")) << log.Text();
    }
}

TEST_F(SoundTest, ListenerFollowsTheCurrentCamera)
{
    LifecycleProbe app;
    app.ReadSettings();
    app.StartSound();
    auto pScene = std::make_unique<Scene>(nullptr);
    Camera* pCamera = new Camera("Camera01");
    D3DXMATRIX rotation, world;
    // The camera is turned, so its axes do not fall on those of the world and a mixed-up component
    // shows.
    D3DXMatrixRotationZ(&rotation, 0.5f);
    D3DXMatrixTranslation(&world, 10.0f, 20.0f, 30.0f);
    world = rotation * world;
    pCamera->SetLocalMatrix(world);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    pCamera->Update(identity, nullptr);
    pScene->AddObject(pCamera);
    pScene->SetCurrentCamera(pCamera);
    app.SetMainScene(std::move(pScene));

    for (bool bSwap : {false, true})
    {
        SCOPED_TRACE(bSwap ? "axis swap" : "plain");
        pCamera->SetAxisSwap(bSwap);
        app.m_Sound.Calls.clear();
        app.UpdateSounds();
        EXPECT_EQ((std::vector<std::string>{"UpdateSounds", "SetListener"}), app.m_Sound.Calls);
        const D3DXMATRIX& view = pCamera->GetViewMatrix();
        const D3DXVECTOR3& up = pCamera->GetUp();
        // The front is the third column of the view matrix, the direction the camera looks in
        // world space, and is passed on as it stands in both rounds.
        EXPECT_FLOAT_EQ(view._13, app.m_Sound.Front.x);
        EXPECT_FLOAT_EQ(view._23, app.m_Sound.Front.y);
        EXPECT_FLOAT_EQ(view._33, app.m_Sound.Front.z);
        EXPECT_FLOAT_EQ(up.x, app.m_Sound.Top.x);
        // With the axis swap, y and z change places in the up vector and in the position: (10, 20,
        // 30) is heard at y 30.
        EXPECT_FLOAT_EQ(bSwap ? up.z : up.y, app.m_Sound.Top.y);
        EXPECT_FLOAT_EQ(bSwap ? up.y : up.z, app.m_Sound.Top.z);
        EXPECT_FLOAT_EQ(10.0f, app.m_Sound.Position.x);
        EXPECT_FLOAT_EQ(bSwap ? 30.0f : 20.0f, app.m_Sound.Position.y);
    }

    // The pure rule on a known matrix.
    D3DXMATRIX view;
    // Fills each element with its index, 4 * row + column, so the third column reads 2, 6, 10 and
    // a row taken by mistake would read 8, 9, 10.
    for (int n = 0; n < 16; ++n)
        view.m[n / 4][n % 4] = static_cast<float>(n);
    D3DVECTOR front, top;
    D3DApp::ChooseListenerAxes(view, D3DXVECTOR3(1.0f, 2.0f, 3.0f), true, front, top);
    EXPECT_EQ(2.0f, front.x);
    EXPECT_EQ(6.0f, front.y);
    EXPECT_EQ(10.0f, front.z);
    // The up vector (1, 2, 3) with y and z exchanged is (1, 3, 2).
    EXPECT_EQ(3.0f, top.y);
    EXPECT_EQ(2.0f, top.z);
}

TEST_F(LifecycleTest, ReleaseOrderAndTheShowFPSValue)
{
    m_Maker.SetText("EnableShowFPS", "1");
    for (bool bToggle : {false, true})
    {
        SCOPED_TRACE(bToggle ? "toggled" : "not toggled");
        // Cleared in each round, so a value found at the end was written by this round's release.
        m_Product.Clear();
        LifecycleProbe app;
        app.ReadSettings();
        app.UseDevice(m_Device);
        app.SetWindow(m_hWnd);
        app.InitDeviceObjects();
        if (bToggle)
            app.HandleCommandKey('F');
        LogCapture log;
        // Called while the probe still lives, so the log can be read before the destructor runs.
        app.DeleteResources();
        const std::vector<std::string> order = {
            "Deleting resources...\n",     "Delete m_pMainScene\n",     "Delete sounds\n",
            "Sound: Rain.ogg Stop\n",      "Sound: Rain.ogg Release\n", "Sound: music StopAndRemoveTracks\n",
            "Sound: music Release\n",      "Sound: music deleted\n",    "Releasing DirectSound\n",
            "Sound: ReleaseDirectSound\n", "Releasing managers\n",      "Deleting resources completed\n",
        };
        const std::string text = log.Text();
        size_t nAt = 0;
        for (const std::string& line : order)
        {
            const size_t nFound = text.find(line, nAt);
            ASSERT_NE(std::string::npos, nFound) << line << text;
            // The next search starts behind the line just found, so the lines must follow one
            // another without sharing text.
            nAt = nFound + line.size();
        }
        EXPECT_FALSE(log.Contains("Average FPS")) << "no frame was drawn";
        std::string stored;
        const bool bStored =
            SUCCEEDED(RegistryReadString(HKEY_LOCAL_MACHINE, kTestScreensaverKey, "ShowFPS", stored, true));
        // "ShowFPS" is written only after a toggle; otherwise the key stays empty and the user's
        // choice is not touched.
        EXPECT_EQ(bToggle, bStored);
        if (bToggle)
        {
            EXPECT_EQ("2: 1", stored);
        }
    }
}

TEST_F(LifecycleTest, LoadingProgressEndsTheProcessOnAClose)
{
    LifecycleProbe app;
    // A harmless message comes first: it may not end the load, so only the WM_CLOSE below does.
    PostMessageA(m_hWnd, WM_NULL, 0, 0);
    app.OnLoadingProgress(0, 0);
    EXPECT_TRUE(app.m_Control.ExitCodes.empty());
    PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    app.OnLoadingProgress(3, 9);
    // The recorder notes the exit code instead of ending the process, which would end the test run
    // as well.
    EXPECT_EQ(std::vector<UINT>{0}, app.m_Control.ExitCodes);
    // Dispatched, the close would reach the default handling and destroy the window, so the window
    // still being there shows that the message was only taken from the queue.
    EXPECT_TRUE(IsWindow(m_hWnd)) << "the close was not dispatched";
}
} // namespace
