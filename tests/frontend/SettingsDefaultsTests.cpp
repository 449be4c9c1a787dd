/*
 * Checks the default settings against made-up graphics card data, so no device is needed.
 * SetDefaults fills an empty settings tree from a pixel shader version and a video memory size,
 * and the tests read the tree back directly or through its text file. A last test covers how a
 * value for one monitor is looked up.
 */
#include <gtest/gtest.h>

#include <d3d9.h>

#include <fstream>
#include <string>

#include "SettingsStore.h"
#include "Support/TestPaths.h"

namespace
{
constexpr uint32_t kMiB = 1024 * 1024;

TEST(SettingsDefaults, GraphicsQualityNeedsShaderModel3AndVideoMemory)
{
    // Both conditions must hold for quality 4 and antialiasing 2. The memory limit is inclusive:
    // 257 MiB passes, one byte less gives 0 and 0.
    const struct
    {
        const char* name;
        DWORD nPixelShaderVersion;
        uint32_t nVideoMemory;
        int nQuality;
        int nAntialiasing;
    } rows[] = {
        {"ps 2.0, 512 MiB", D3DPS_VERSION(2, 0), 512 * kMiB, 0, 0},
        {"ps 3.0, exactly 257 MiB", D3DPS_VERSION(3, 0), 257 * kMiB, 4, 2},
        {"ps 3.0, a byte short of 257 MiB", D3DPS_VERSION(3, 0), 257 * kMiB - 1, 0, 0},
        {"ps 3.0, 4 GiB", D3DPS_VERSION(3, 0), 0xFFFFFFFFu, 4, 2},
        {"ps 2.0b reports 2.1", D3DPS_VERSION(2, 1), 512 * kMiB, 0, 0},
        {"ps 3.0, no memory known", D3DPS_VERSION(3, 0), 0, 0, 0},
        {"no device", 0, 512 * kMiB, 0, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A fresh tree for each row, so that no value is left from the row before.
        Node settings;
        Settings::SetDefaults(settings, row.nPixelShaderVersion, row.nVideoMemory);
        EXPECT_EQ(row.nQuality, settings.GetOrCreate(Settings::kGraphicsQuality).GetInt());
        EXPECT_EQ(row.nAntialiasing, settings.GetOrCreate(Settings::kAntialisingLevel).GetInt());
    }
}

TEST(SettingsDefaults, EveryDefaultIsAnIntegerAndTheMachineValuesStayUnset)
{
    Node settings;
    Settings::SetDefaults(settings, D3DPS_VERSION(3, 0), 512 * kMiB);
    // The tree as its text file: a name, a type and a value line per setting.
    const std::string path = TestPaths::Output("SettingsDefaults.txt");
    // Saved before the lookups below, because GetOrCreate would add the unset names to the tree.
    settings.SaveToTextFile(path);
    std::ifstream lines(path);
    std::string name, type, value;
    size_t nDefaults = 0;
    while (std::getline(lines, name) && std::getline(lines, type) && std::getline(lines, value))
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(type, std::to_string(NodeValue::kInt));
        ++nDefaults;
    }
    // An empty or unreadable file would skip the loop and pass unnoticed.
    EXPECT_GT(nDefaults, 0u);

    for (const char* pszUnset : {"UsePlaylist", "CurMonitor", "ModeWidth", "ModeHeight", "Language"})
    {
        SCOPED_TRACE(pszUnset);
        EXPECT_EQ(NodeValue::kEmpty, settings.GetOrCreate(pszUnset).GetType());
        // An unset value still reads as 0, so only its type tells it from a stored 0.
        EXPECT_EQ(0, settings.GetOrCreate(pszUnset).GetInt());
    }
}

TEST(SettingsDefaults, MonitorValuesFallBackToThePlainName)
{
    Node settings;
    settings.GetOrCreate("ModeWidth") = 1024;
    settings.GetOrCreate("ModeWidth1") = 1920;
    // The monitor number is appended to the name: 1 finds "ModeWidth1", while 2 has no entry of
    // its own and gets the plain "ModeWidth".
    EXPECT_EQ(1920, Settings::GetMonitorSetting(settings, "ModeWidth", 1).GetInt());
    EXPECT_EQ(1024, Settings::GetMonitorSetting(settings, "ModeWidth", 2).GetInt());
    // Neither name exists, so the result reads as 0.
    EXPECT_EQ(0, Settings::GetMonitorSetting(settings, "ModeHeight", 0).GetInt());
}
} // namespace
