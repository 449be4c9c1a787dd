/*
 * Runs the settings store against the registry and checks what it loads, saves and reports. A
 * typical test puts raw values under the product key, calls LoadSettings, looks into the settings
 * tree, calls SaveSettings and compares what the key then holds. Stored values carry a type
 * prefix, "2: " for an integer and "3: " for a string; text without a known prefix is expected to
 * stay out of the tree and to survive a save. Saving goes through a subclass that keeps the error
 * message in memory, so a failed save can be checked without a dialog.
 */
#include <gtest/gtest.h>

#include <d3d9.h>

#include "Engine/Utils/Log.h"
#include "Engine/Utils/RegistryKeys.h"
#include "SettingsStore.h"
#include "KeySnapshot.h"

namespace
{
// Records the save error instead of showing it.
class RecordingStore : public CSettingsStore
{
public:
    int m_nErrors = 0;
    std::string m_Text;
    std::string m_Caption;

protected:
    void ShowSaveError(HWND, const char* pszText, const char* pszCaption) override
    {
        // The assignments copy both texts, so they outlive the call; neither pointer may be null.
        ++m_nErrors;
        m_Text = pszText;
        m_Caption = pszCaption;
    }
};

// Each test starts without a product key, as on a first start, and leaves
// both keys as it found them.
class SettingsStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The snapshots are members and so already constructed when SetUp runs; removing the key
        // earlier would lose the state to put back.
        m_Product.Remove();
        // A fatal failure in SetUp skips the test body, so no test runs on leftover values.
        ASSERT_FALSE(m_Product.Exists());
    }

    bool SetRawText(const char* pszName, const std::string& text) const
    {
        // The size leaves out the terminating null, so "2: 010" is stored as exactly 6 bytes. The
        // store has to cope with such unterminated text.
        return m_Product.Set(pszName, REG_SZ, text.data(), static_cast<DWORD>(text.size()));
    }

    KeySnapshot m_Maker{RegistryKeys::kMaker};
    KeySnapshot m_Product{RegistryKeys::kProduct};
};

TEST_F(SettingsStoreTest, FirstStartWritesEveryDefault)
{
    RecordingStore store;
    store.LoadSettings();
    EXPECT_NE(0u, store.GetCaps().PixelShaderVersion) << "adapter 0's capabilities were read";
    EXPECT_NE('\0', store.GetAdapterIdentifier().Description[0]);
    EXPECT_FALSE(m_Product.Exists()) << "loading creates nothing";

    store.SaveSettings(nullptr);
    EXPECT_EQ(0, store.m_nErrors);

    const auto values = m_Product.Read();
    // These sixteen defaults are the same on every machine; the two checked after the loop are
    // not.
    const struct
    {
        const char* name;
        const char* text;
    } fixed[] = {
        {"EnableMultiMonitorMode", "2: 1"},
        {"ShowBlackScreens", "2: 1"},
        {"ShowFPS", "2: 0"},
        {"GammaControl", "2: 50"},
        {"DisableOnMouseActivate", "2: 1"},
        {"SoundsVolumePercentage", "2: 50"},
        {"MusicVolumePercentage", "2: 50"},
        {"DisableSound", "2: 0"},
        {"DisableMusic", "2: 0"},
        {"MonitorAspectRatio", "2: 4"},
        {"WidescreenMode", "2: 0"},
        {"UseDesktopRes", "2: 1"},
        {"ModeFormat", "2: 22"},
        {"CameraSpeed", "2: 2"},
        {"LookAround", "2: 1"},
        {"FollowCursor", "2: 1"},
    };
    for (const auto& row : fixed)
    {
        SCOPED_TRACE(row.name);
        // Stops the test here, because at() below throws for a missing name.
        ASSERT_EQ(1u, values.count(row.name));
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), values.at(row.name).nType);
        EXPECT_EQ(row.text, values.at(row.name).Text());
    }
    ASSERT_EQ(1u, values.count("GraphicsQuality"));
    ASSERT_EQ(1u, values.count("AntialisingLevel"));
    // Two quality defaults are accepted, and the antialiasing default has to match: "2: 4" goes
    // with "2: 2", and "2: 0" with "2: 0".
    const std::string quality = values.at("GraphicsQuality").Text();
    EXPECT_TRUE(quality == "2: 0" || quality == "2: 4") << quality;
    EXPECT_EQ(quality == "2: 4" ? "2: 2" : "2: 0", values.at("AntialisingLevel").Text());
    // Sixteen rows plus the two values above make 18, so a new default needs both a row and a
    // higher count.
    EXPECT_EQ(18u, values.size()) << "nothing without a default is written";
}

TEST_F(SettingsStoreTest, StoredValuesReplaceDefaultsAndOtherFormsStay)
{
    // Builds 400 lines, 14,690 characters in all, so that a read or write through a small fixed
    // buffer would show up as a cut list.
    const std::string playList = []
    {
        std::string text;
        for (int i = 0; i < 400; ++i)
            text += "C:\\Users\\Music\\Ashgrove\\track" + std::to_string(i) + ".ogg\n";
        return text;
    }();
    const DWORD nDword = 75;
    // Numbers follow the C notation: 010 is octal and gives 8, 0x10 gives 16. Text from a tab
    // onwards is ignored, so "3: de\tGerman" gives "de".
    ASSERT_TRUE(SetRawText("GammaControl", "2: 010"));
    ASSERT_TRUE(SetRawText("ShowFPS", "2: 0x10"));
    ASSERT_TRUE(SetRawText("CameraSpeed", "2: 3\tfaster"));
    ASSERT_TRUE(SetRawText("Language", "3: de\tGerman"));
    // This row and the next two must not reach the tree. Each number differs from the default (75
    // against 50, 1 against 0), so a value taken by mistake would be seen.
    ASSERT_TRUE(SetRawText("SoundsVolumePercentage", "75"));
    ASSERT_TRUE(m_Product.Set("MusicVolumePercentage", REG_DWORD, &nDword, sizeof(nDword)));
    ASSERT_TRUE(SetRawText("DisableSound", "4: 1"));
    ASSERT_TRUE(SetRawText("ModeWidth1", "2: 1920"));
    ASSERT_TRUE(m_Product.SetText("PlayList", playList));
    ASSERT_TRUE(m_Product.SetText("AppPath", "C:\\Program Files\\Ashgrove Hall"));

    RecordingStore store;
    store.LoadSettings();
    Node& settings = store.GetSettings();
    const struct
    {
        const char* name;
        const char* setting;
        int nExpected;
    } rows[] = {
        {"octal without terminator", "GammaControl", 8},
        {"hexadecimal", "ShowFPS", 16},
        {"cut at the tab", "CameraSpeed", 3},
        {"foreign form keeps the default", "SoundsVolumePercentage", 50},
        {"not REG_SZ keeps the default", "MusicVolumePercentage", 50},
        {"unknown type keeps the default", "DisableSound", 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NodeValue::kInt, settings.GetOrCreate(row.setting).GetType());
        EXPECT_EQ(row.nExpected, settings.GetOrCreate(row.setting).GetInt());
    }
    EXPECT_EQ("de", settings.GetOrCreate("Language").GetString());
    // The digit at the end of the stored name is the monitor index: ModeWidth1 fills monitor 1,
    // while monitor 0 has nothing stored and gives 0.
    EXPECT_EQ(1920, Settings::GetMonitorSetting(settings, "ModeWidth", 1).GetInt());
    EXPECT_EQ(0, Settings::GetMonitorSetting(settings, "ModeWidth", 0).GetInt());
    // The list has no type prefix, so this lookup finds an empty node. The save below must
    // therefore leave the stored text alone.
    EXPECT_EQ(NodeValue::kEmpty, settings.GetOrCreate("PlayList").GetType());

    store.SaveSettings(nullptr);
    EXPECT_EQ(0, store.m_nErrors);
    const auto values = m_Product.Read();
    // Saving writes the parsed value, not the text it came from: 010 returns as 8, and the
    // language loses the part after its tab.
    EXPECT_EQ("2: 8", values.at("GammaControl").Text());
    EXPECT_EQ("3: de", values.at("Language").Text());
    EXPECT_EQ(playList, values.at("PlayList").Text()) << "the long list is kept whole";
    EXPECT_EQ("C:\\Program Files\\Ashgrove Hall", values.at("AppPath").Text());
}

TEST_F(SettingsStoreTest, AFailedSaveTellsTheUserAndTheLog)
{
    RecordingStore store;
    store.LoadSettings();
    // No registry takes a value name this long.
    store.GetSettings().GetOrCreate(std::string(20000, 'x')) = 1;
    store.SaveSettings(nullptr);
    // One failed save is reported exactly once.
    EXPECT_EQ(1, store.m_nErrors);
    EXPECT_EQ(CSettingsStore::kSaveErrorText, store.m_Text);
    EXPECT_EQ("Error!", store.m_Caption);
    // The log is global and may hold other entries, so only the start of the message is searched
    // for.
    EXPECT_NE(std::string::npos, g_Log.GetText().find("CSettingsStore::SaveSettings: the settings could not be"));
}
} // namespace
