/*
 * Checks how CDisplayAdapters turns Direct3D 9 adapters into lists of modes, devices and monitors.
 * Most tests fill FakeDirect3D9 with adapters and FakeSystemQueries with monitors, call Enumerate
 * and compare the records it leaves. The fake adapter and the fake monitor are tied together by
 * device name and monitor handle, so both must be set up before Enumerate runs. The settings tree
 * is input and output at once: stored modes are looked up in it and the current monitor may be
 * corrected in it. The last test uses the real display instead of the fakes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DisplayAdapters.h"
#include "Engine/Utils/SettingsTree.h"
#include "SettingsStore.h"
#include "Support/FakeDirect3D9.h"
#include "Support/FakeSystemQueries.h"

namespace
{
// Writes the modes in list order as width x height / format number, separated by blanks, so one
// string comparison covers order, count and format. D3DFMT_X8R8G8B8 is 22 and D3DFMT_R5G6B5 is 23,
// as in "1024x768/23 800x600/23".
std::string Describe(const std::vector<ModeRecord>& modes)
{
    std::string text;
    for (const ModeRecord& mode : modes)
        text += (text.empty() ? "" : " ") + std::to_string(mode.width) + "x" + std::to_string(mode.height) + "/" +
                std::to_string(mode.format);
    return text;
}

// An adapter on its own monitor, \\.\DISPLAY<n>, with the given modes.
FakeDirect3D9::Adapter AdapterWith(unsigned nNumber, std::vector<D3DDISPLAYMODE> modes)
{
    FakeDirect3D9::Adapter adapter;
    adapter.DeviceName = "\\\\.\\DISPLAY" + std::to_string(nNumber);
    adapter.hMonitor = FakeSystemQueries::Monitor(nNumber);
    adapter.Modes = std::move(modes);
    return adapter;
}

// Holds the fakes, the settings and the object under test, built afresh for each test. A test
// fills m_D3D.Adapters first, because AddMonitors derives the monitors from that list.
class DisplayAdaptersTest : public testing::Test
{
protected:
    // Gives each adapter its monitor, a rectangle side by side and one
    // active monitor device without a friendly name.
    void AddMonitors()
    {
        for (size_t i = 0; i < m_D3D.Adapters.size(); ++i)
        {
            const FakeDirect3D9::Adapter& adapter = m_D3D.Adapters[i];
            // Each monitor starts where the one before ends: adapter 0 covers 0 to 1920, adapter 1
            // covers 1920 to 3840. The left edge therefore tells which adapter a monitor record
            // came from.
            const LONG nLeft = static_cast<LONG>(i) * 1920;
            m_Queries.AddMonitor(adapter.hMonitor, adapter.DeviceName, {nLeft, 0, nLeft + 1920, 1080});
            m_Queries.AddMonitorDevice(adapter.DeviceName, "MONITOR\\PLAIN\\{x}\\0000",
                                       ("Monitor of " + adapter.DeviceName).c_str(), DISPLAY_DEVICE_ACTIVE);
        }
    }
    // Registers the monitors anew on each call, so it suits tests that enumerate once. Tests that
    // enumerate repeatedly call m_Adapters.Enumerate directly and add monitors themselves, if they
    // need them.
    bool Enumerate()
    {
        AddMonitors();
        return m_Adapters.Enumerate(&m_D3D, m_Settings, m_Queries);
    }

    FakeDirect3D9 m_D3D;
    FakeSystemQueries m_Queries;
    Node m_Settings;
    CDisplayAdapters m_Adapters;
};

// A mode needs at least 640 in width and 480 in height, which is why 640x479 is dropped. The
// 16-bit modes go as soon as the adapter reports a 32-bit one, even one too small to be kept:
// 800x600 in 16 bits beside 320x200 in 32 bits leaves nothing. No monitors are registered here,
// and an adapter with usable modes is kept all the same.
TEST_F(DisplayAdaptersTest, ModesAreFilteredSortedAndCapped)
{
    const D3DFORMAT X = D3DFMT_X8R8G8B8;
    const D3DFORMAT R = D3DFMT_R5G6B5;
    const struct
    {
        const char* name;
        std::vector<D3DDISPLAYMODE> modes;
        const char* expected; // empty: no record
    } rows[] = {
        {"all below 640x480", {{320, 240, 60, X}, {639, 480, 60, X}, {640, 479, 60, X}}, ""},
        {"32-bit modes hide 16-bit ones", {{800, 600, 60, R}, {640, 480, 60, X}}, "640x480/22"},
        {"16-bit without 32-bit", {{800, 600, 60, R}, {1024, 768, 60, R}}, "1024x768/23 800x600/23"},
        {"small 32-bit modes still hide 16-bit ones", {{800, 600, 60, R}, {320, 200, 60, X}}, ""},
        {"sorted by width, then height",
         {{1280, 720, 60, X}, {1920, 1080, 60, X}, {1280, 1024, 60, X}},
         "1920x1080/22 1280x1024/22 1280x720/22"},
        {"refresh rates count once", {{1024, 768, 60, X}, {1024, 768, 75, X}, {1024, 768, 85, X}}, "1024x768/22"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_D3D.Adapters = {AdapterWith(1, row.modes)};
        const bool bKept = m_Adapters.Enumerate(&m_D3D, m_Settings, m_Queries);
        EXPECT_EQ(*row.expected != '\0', bKept);
        if (!bKept)
        {
            // The same object serves all rows, so a failed Enumerate must also drop the records
            // that an earlier successful row left.
            EXPECT_TRUE(m_Adapters.GetAdapters().empty());
            EXPECT_TRUE(m_Adapters.GetMonitors().empty());
            continue;
        }
        ASSERT_EQ(1u, m_Adapters.GetAdapters().size());
        EXPECT_EQ(row.expected, Describe(m_Adapters.GetAdapters()[0].device.modes));
    }

    // The widths run from 640 to 789 in ascending order. The cap applies while enumerating, before
    // the sort: the first 100 are 640 to 739, and sorting then puts 739 in front. Sorting before
    // the cap would leave 690 at the back instead of 640.
    std::vector<D3DDISPLAYMODE> many;
    for (UINT i = 0; i < 150; ++i)
        many.push_back({640 + i, 480, 60, X});
    m_D3D.Adapters = {AdapterWith(1, many)};
    ASSERT_TRUE(m_Adapters.Enumerate(&m_D3D, m_Settings, m_Queries));
    const std::vector<ModeRecord>& modes = m_Adapters.GetAdapters()[0].device.modes;
    ASSERT_EQ(CDisplayAdapters::kMaxModes, modes.size());
    EXPECT_EQ(739u, modes.front().width) << "the first 100 enumerated are kept";
    EXPECT_EQ(640u, modes.back().width);
}

// The depth format follows a fixed preference and not the order in which the adapter lists its
// formats: D32 wins although D16 comes first in the row, and D24X8 wins over D24S8. Without a
// depth format the mode is unusable, and as it is the adapter's only one, Enumerate fails.
TEST_F(DisplayAdaptersTest, FormatsNeedTheDeviceChecksAndADepthFormat)
{
    const struct
    {
        const char* name;
        std::vector<D3DFORMAT> depthFormats;
        DWORD dwDevCaps;
        D3DFORMAT expectedDepth; // D3DFMT_UNKNOWN: unusable
        DWORD expectedBehavior;
    } rows[] = {
        {"the first of the order",
         {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D32},
         D3DDEVCAPS_HWTRANSFORMANDLIGHT,
         D3DFMT_D32,
         D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {"D24X8 before D24S8",
         {D3DFMT_D24S8, D3DFMT_D24X8},
         D3DDEVCAPS_HWTRANSFORMANDLIGHT,
         D3DFMT_D24X8,
         D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {"only D16", {D3DFMT_D16}, D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DFMT_D16, D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {"no depth format", {}, D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DFMT_UNKNOWN, 0},
        {"no hardware T&L", {D3DFMT_D24X8}, 0, D3DFMT_D24X8, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_D3D.Adapters = {AdapterWith(1, {{1024, 768, 60, D3DFMT_X8R8G8B8}})};
        m_D3D.Adapters[0].DepthFormats = row.depthFormats;
        // The capability bit decides the vertex processing: with D3DDEVCAPS_HWTRANSFORMANDLIGHT
        // the mode gets hardware processing, with 0 it gets software processing.
        m_D3D.Adapters[0].Caps.DevCaps = row.dwDevCaps;
        const bool bKept = m_Adapters.Enumerate(&m_D3D, m_Settings, m_Queries);
        ASSERT_EQ(row.expectedDepth != D3DFMT_UNKNOWN, bKept);
        if (!bKept)
            continue;
        const DeviceRecord& device = m_Adapters.GetAdapters()[0].device;
        ASSERT_EQ(1u, device.modes.size());
        EXPECT_EQ(row.expectedDepth, device.modes[0].depthStencilFormat);
        EXPECT_EQ(row.expectedBehavior, device.modes[0].behavior);
        EXPECT_TRUE(device.windowedCapable);
        EXPECT_EQ("HAL", device.name);
    }
}

// A dialog that refuses hardware vertex processing.
class SoftwareOnlyAdapters : public CDisplayAdapters
{
protected:
    // Fails only for behavior flags that contain hardware vertex processing, so an enumeration
    // that asks again with software processing succeeds.
    HRESULT ConfirmDevice(const D3DCAPS9&, DWORD dwBehavior, D3DFORMAT) override
    {
        return (dwBehavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) ? E_FAIL : S_OK;
    }
};

TEST_F(DisplayAdaptersTest, ARefusedHardwareDeviceFallsBackToSoftwareProcessing)
{
    m_D3D.Adapters = {AdapterWith(1, {{1024, 768, 60, D3DFMT_X8R8G8B8}})};
    SoftwareOnlyAdapters adapters;
    ASSERT_TRUE(adapters.Enumerate(&m_D3D, m_Settings, m_Queries));
    EXPECT_EQ(static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING),
              adapters.GetAdapters()[0].device.modes[0].behavior);
}

TEST_F(DisplayAdaptersTest, ADesktopFormatTheDeviceRefusesIsNotWindowedCapable)
{
    m_D3D.Adapters = {AdapterWith(1, {{1024, 768, 60, D3DFMT_X8R8G8B8}})};
    // The desktop runs in 16 bits while the device accepts only the 32-bit format. That costs the
    // adapter its windowed mode but not its full-screen mode, which stays in the list.
    m_D3D.Adapters[0].Desktop.Format = D3DFMT_R5G6B5;
    m_D3D.Adapters[0].DisplayFormats = {D3DFMT_X8R8G8B8};
    ASSERT_TRUE(Enumerate());
    EXPECT_FALSE(m_Adapters.GetAdapters()[0].device.windowedCapable);
    EXPECT_EQ("1024x768/22", Describe(m_Adapters.GetAdapters()[0].device.modes));
}

// The first adapter has just 320x240, below the minimum, and gets no record. The second must then
// fill index 0 of both lists with its own data: its monitor handle, its names and the left edge
// 1920, which AddMonitors gave to adapter index 1. A gap or a mixed record would pair one card
// with another's monitor.
TEST_F(DisplayAdaptersTest, AnAdapterWithoutModesLeavesRecordZeroToTheNext)
{
    m_D3D.Adapters = {AdapterWith(1, {{320, 240, 60, D3DFMT_X8R8G8B8}}),
                      AdapterWith(2, {{1280, 1024, 60, D3DFMT_X8R8G8B8}})};
    m_D3D.Adapters[1].Description = "Second card";
    ASSERT_TRUE(Enumerate());
    ASSERT_EQ(1u, m_Adapters.GetAdapters().size());
    ASSERT_EQ(1u, m_Adapters.GetMonitors().size());
    const MonitorRecord& monitor = m_Adapters.GetMonitors()[0];
    EXPECT_EQ(FakeSystemQueries::Monitor(2), monitor.monitor);
    EXPECT_EQ("Second card", monitor.adapterName);
    EXPECT_EQ("Monitor of \\\\.\\DISPLAY2", monitor.displayName);
    EXPECT_EQ(1920, monitor.area.left);
    EXPECT_EQ(1u, m_Adapters.GetAdapters()[0].deviceCount);
}

TEST_F(DisplayAdaptersTest, NineAdaptersAtMost)
{
    for (unsigned i = 1; i <= 11; ++i)
        m_D3D.Adapters.push_back(AdapterWith(i, {{1024, 768, 60, D3DFMT_X8R8G8B8}}));
    ASSERT_TRUE(Enumerate());
    EXPECT_EQ(CDisplayAdapters::kMaxAdapters, m_Adapters.GetAdapters().size());
    ASSERT_EQ(CDisplayAdapters::kMaxAdapters, m_Adapters.GetMonitors().size());
    // With eleven adapters offered, monitor 9 at the end shows that the first nine were kept, in
    // their order.
    EXPECT_EQ(FakeSystemQueries::Monitor(9), m_Adapters.GetMonitors().back().monitor);
}

// Two active devices and an inactive one hang on the same adapter. The second must win: the later
// active device replaces the earlier, and the inactive one is passed over though it comes last.
TEST_F(DisplayAdaptersTest, TheLastActiveMonitorDeviceNamesTheMonitor)
{
    m_D3D.Adapters = {AdapterWith(1, {{1024, 768, 60, D3DFMT_X8R8G8B8}})};
    const std::string adapterName = m_D3D.Adapters[0].DeviceName;
    m_Queries.AddMonitor(m_D3D.Adapters[0].hMonitor, adapterName, {0, 0, 1024, 768});
    m_Queries.AddMonitorDevice(adapterName, "MONITOR\\ABC1234\\{x}\\0001", "First", DISPLAY_DEVICE_ACTIVE);
    m_Queries.AddMonitorDevice(adapterName, "MONITOR\\DEF5678\\{x}\\0002", "Second", DISPLAY_DEVICE_ACTIVE);
    m_Queries.AddMonitorDevice(adapterName, "MONITOR\\GHI9012\\{x}\\0003", "Inactive", 0);
    SystemInfo::MonitorId wmi;
    // The instance name and the device ID "MONITOR\\DEF5678\\{x}\\0002" have only the part DEF5678
    // in common, so the friendly name has to be found through it.
    wmi.instanceName = L"DISPLAY\\DEF5678\\5&1234&0&UID0_0";
    // The friendly name is held as one number per character, with its length in a field of its own
    // that has to be set as well.
    for (const char c : std::string("Big Screen"))
        wmi.friendlyName.push_back(static_cast<unsigned char>(c));
    wmi.nFriendlyNameLength = static_cast<uint32_t>(wmi.friendlyName.size());
    m_Queries.m_MonitorIds = {wmi};

    ASSERT_TRUE(m_Adapters.Enumerate(&m_D3D, m_Settings, m_Queries));
    EXPECT_EQ("Big Screen", m_Adapters.GetMonitors()[0].displayName);

    m_Queries.m_MonitorIds.clear();
    ASSERT_TRUE(m_Adapters.Enumerate(&m_D3D, m_Settings, m_Queries));
    EXPECT_EQ("Second", m_Adapters.GetMonitors()[0].displayName) << "no friendly name: the device text";
}

TEST_F(DisplayAdaptersTest, TheStoredModeIsLookedUpPerMonitor)
{
    m_D3D.Adapters = {AdapterWith(1, {{1024, 768, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}}),
                      AdapterWith(2, {{1280, 1024, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}})};
    // Keys without a suffix belong to monitor 0, and keys ending in 1 to monitor 1. Modes are
    // sorted by descending width, so for monitor 0 the stored 800x600 is index 1, behind 1024x768.
    m_Settings.GetOrCreate("ModeWidth") = 800;
    m_Settings.GetOrCreate("ModeHeight") = 600;
    m_Settings.GetOrCreate("ModeFormat") = static_cast<int>(D3DFMT_X8R8G8B8);
    m_Settings.GetOrCreate("ModeWidth1") = 1280;
    m_Settings.GetOrCreate("ModeHeight1") = 1024;
    ASSERT_TRUE(Enumerate());
    EXPECT_EQ(1u, m_Adapters.GetAdapters()[0].device.currentMode);
    EXPECT_EQ(0u, m_Adapters.GetAdapters()[1].device.currentMode);
    EXPECT_EQ(1u, m_Adapters.FindModeIndex(1, 800, 600, D3DFMT_X8R8G8B8));
    // A failed lookup answers 0, which is also the index of the first and largest mode, so the
    // result is usable as an index for an adapter with modes but doesn't tell whether a match was
    // found.
    EXPECT_EQ(0u, m_Adapters.FindModeIndex(1, 640, 480, D3DFMT_X8R8G8B8)) << "no such mode";
    EXPECT_EQ(0u, m_Adapters.FindModeIndex(2, 800, 600, D3DFMT_X8R8G8B8)) << "no such adapter";
}

TEST_F(DisplayAdaptersTest, ACurMonitorPastTheListBecomesZero)
{
    m_D3D.Adapters = {AdapterWith(1, {{1024, 768, 60, D3DFMT_X8R8G8B8}}),
                      AdapterWith(2, {{1024, 768, 60, D3DFMT_X8R8G8B8}})};
    // Added once ahead of the loop, because the loop enumerates three times over the same two
    // adapters.
    AddMonitors();
    // With two monitors 1 is the last valid index and must survive, while 5 and -1 lie outside the
    // list on either side and become 0.
    for (const int nStored : {1, 5, -1})
    {
        m_Settings.GetOrCreate(Settings::kCurMonitor) = nStored;
        ASSERT_TRUE(m_Adapters.Enumerate(&m_D3D, m_Settings, m_Queries));
        EXPECT_EQ(nStored == 1 ? 1 : 0, m_Settings.GetOrCreate(Settings::kCurMonitor).GetInt()) << nStored;
    }

    // With no adapter kept there is no valid index to correct to, so the stored choice must stay
    // as it was.
    m_D3D.Adapters = {AdapterWith(1, {{320, 240, 60, D3DFMT_X8R8G8B8}})};
    m_Settings.GetOrCreate(Settings::kCurMonitor) = 5;
    EXPECT_FALSE(m_Adapters.Enumerate(&m_D3D, m_Settings, m_Queries));
    EXPECT_EQ(5, m_Settings.GetOrCreate(Settings::kCurMonitor).GetInt()) << "nothing kept: left unchanged";
}

TEST_F(DisplayAdaptersTest, NoDirect3DGivesEmptyLists)
{
    m_D3D.Adapters = {AdapterWith(1, {{1024, 768, 60, D3DFMT_X8R8G8B8}})};
    // Fills the lists first; otherwise the checks for empty lists after the null interface would
    // hold without anything having been cleared.
    ASSERT_TRUE(Enumerate());
    EXPECT_FALSE(m_Adapters.Enumerate(nullptr, m_Settings, m_Queries));
    EXPECT_TRUE(m_Adapters.GetAdapters().empty());
    EXPECT_TRUE(m_Adapters.GetMonitors().empty());
}

// The adapter Wine shows on the test display.
TEST(DisplayAdaptersLive, OneMonitorAt1280x1024)
{
    Node settings;
    CDisplayAdapters adapters;
    // This overload takes only the settings, so the values expected below depend on the display
    // the test runs on.
    ASSERT_TRUE(adapters.Enumerate(settings));
    ASSERT_EQ(1u, adapters.GetAdapters().size());
    const DeviceRecord& device = adapters.GetAdapters()[0].device;
    ASSERT_EQ(1u, device.modes.size());
    EXPECT_EQ("1280x1024/22", Describe(device.modes));
    EXPECT_EQ(D3DFMT_D24X8, device.modes[0].depthStencilFormat);
    EXPECT_TRUE(device.windowedCapable);
    ASSERT_EQ(1u, adapters.GetMonitors().size());
    const MonitorRecord& monitor = adapters.GetMonitors()[0];
    EXPECT_EQ("Generic Non-PnP Monitor", monitor.displayName);
    EXPECT_NE(nullptr, monitor.monitor);
    EXPECT_EQ(1280, monitor.area.right - monitor.area.left);
    EXPECT_FALSE(monitor.adapterName.empty());
}
} // namespace
