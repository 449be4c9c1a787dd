/*
 * Checks the SystemInfo queries for display adapters, video memory, monitor names and language
 * codes, most of them against a FakeSystemQueries filled by the test. The fixture's data forms a
 * chain: a monitor leads to a DirectDraw device name, the name to a display device's PnP
 * identifier, and the identifier to a controller's memory. Tests break one link at a time to see
 * which fallback answers. The LiveSystemInfo tests leave the queries argument out and ask the
 * machine itself, so they mostly check forms and limits instead of fixed values.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <regex>
#include <thread>

#include "Engine/Reporting/SystemInfo.h"
#include "Support/FakeSystemQueries.h"

using namespace SystemInfo;

namespace
{
constexpr uint32_t kMiB = 1024 * 1024;
constexpr DWORD kAttached = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;

// Two adapters, each with its monitor, plus a mirroring driver and a
// detached device that carry the second adapter's name.
class TwoAdapters : public testing::Test
{
protected:
    void SetUp() override
    {
        // The second name is in lower case here and in upper case among the display devices, so
        // the lookup succeeds only if it ignores case.
        m_Queries.AddDirectDrawDevice(m_hFirst, "\\\\.\\DISPLAY1");
        m_Queries.AddDirectDrawDevice(m_hSecond, "\\\\.\\display2");
        m_Queries.AddDisplayDevice("\\\\.\\DISPLAY1", "PCI\\VEN_10DE&DEV_1234&SUBSYS_00000000&REV_A1", kAttached);
        // The mirroring driver and the detached device come before the real second adapter. A
        // search that stopped at the first equal name would return the wrong identifier.
        m_Queries.AddDisplayDevice("\\\\.\\DISPLAY2", "MIRROR\\DRIVER", kAttached | DISPLAY_DEVICE_MIRRORING_DRIVER);
        m_Queries.AddDisplayDevice("\\\\.\\DISPLAY2", "DETACHED\\DEVICE", 0);
        m_Queries.AddDisplayDevice("\\\\.\\DISPLAY2", "PCI\\VEN_1002&DEV_5678&SUBSYS_00000000&REV_00", kAttached);
        // Controllers stand in the opposite order to the adapters, so matching by position would
        // swap 512 and 1024 MiB. Each identifier is the display device's one followed by an
        // instance part, so a test for equality would find nothing.
        m_Queries.m_Controllers = {
            {L"PCI\\VEN_1002&DEV_5678&SUBSYS_00000000&REV_00\\4&2C3E&0&0008", 1024 * kMiB},
            {L"PCI\\VEN_10DE&DEV_1234&SUBSYS_00000000&REV_A1\\4&1A2B&0&0010", 512 * kMiB},
        };
        m_Queries.m_AdapterMonitors = {m_hFirst, m_hSecond};
        // The amount differs from both controllers', so a result of 256 MiB shows that DirectDraw
        // answered.
        m_Queries.m_nDirectDrawMemory = 256 * kMiB;
    }

    const HMONITOR m_hFirst = FakeSystemQueries::Monitor(0x1001);
    const HMONITOR m_hSecond = FakeSystemQueries::Monitor(0x1002);
    FakeSystemQueries m_Queries;
};

TEST_F(TwoAdapters, DeviceIdComesFromTheAttachedAdapterOfTheMonitor)
{
    std::wstring deviceId;
    EXPECT_EQ(S_OK, GetDisplayDeviceId(m_hSecond, deviceId, m_Queries));
    EXPECT_EQ(L"PCI\\VEN_1002&DEV_5678&SUBSYS_00000000&REV_00", deviceId);

    // Old text in the output shows that a failed lookup clears it.
    deviceId = L"stale";
    EXPECT_EQ(E_FAIL, GetDisplayDeviceId(FakeSystemQueries::Monitor(0x2000), deviceId, m_Queries));
    EXPECT_TRUE(deviceId.empty());
}

TEST_F(TwoAdapters, VideoMemoryIsThatOfTheChosenMonitorsAdapter)
{
    // The number after the colon is a zero-based adapter index: "2: 1" picks m_hSecond and so 1024
    // MiB. A setting that gives no usable index falls back to the first adapter's 512 MiB, not to
    // DirectDraw's 256.
    const struct
    {
        const char* name;
        const char* curMonitor;
        uint32_t nExpected;
    } rows[] = {
        {"no setting", "", 512 * kMiB},        {"second monitor", "2: 1", 1024 * kMiB},
        {"first monitor", "2: 0", 512 * kMiB}, {"past the last adapter", "2: 5", 512 * kMiB},
        {"negative", "2: -1", 512 * kMiB},     {"one character", "1", 512 * kMiB},
        {"no number", "2: x", 512 * kMiB},     {"beyond 32 bits", "2: 99999999999999999999", 512 * kMiB},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.nExpected, GetVideoMemorySize(row.curMonitor, m_Queries));
    }
}

TEST_F(TwoAdapters, VideoMemoryOfAMonitorIsItsAdaptersElseDirectDraws)
{
    EXPECT_EQ(1024 * kMiB, GetMonitorVideoMemory(m_hSecond, m_Queries));
    // A monitor that belongs to no adapter gets DirectDraw's amount; the first adapter does not
    // step in here as it does for a bad setting.
    EXPECT_EQ(256 * kMiB, GetMonitorVideoMemory(FakeSystemQueries::Monitor(0x2000), m_Queries)) << "no adapter";
}

TEST_F(TwoAdapters, VideoMemoryFallsBackToDirectDraw)
{
    // Starting at 1 makes the later 0 proof that the failing query wrote to its output. The
    // changes to the fake below add up from step to step.
    uint32_t nBytes = 1;
    // Entry 1 is the first adapter's controller. The new identifier keeps the vendor and changes
    // the device, so agreement on the vendor alone must not count as a match.
    m_Queries.m_Controllers[1].pnpDeviceId = L"PCI\\VEN_10DE&DEV_06CD";
    EXPECT_EQ(E_FAIL, QueryVideoControllers(m_hFirst, nBytes, m_Queries));
    EXPECT_EQ(0u, nBytes);
    EXPECT_EQ(256 * kMiB, GetVideoMemorySize("2: 0", m_Queries)) << "no controller matches";

    // Entry 0 is the second adapter's controller. It still matches, but an amount of 0 counts as
    // unknown and leads on to DirectDraw.
    m_Queries.m_Controllers[0].nAdapterRam = 0;
    EXPECT_EQ(256 * kMiB, GetVideoMemorySize("2: 1", m_Queries)) << "the controller tells no memory";

    m_Queries.m_bWmi = false;
    EXPECT_EQ(256 * kMiB, GetVideoMemorySize("2: 1", m_Queries)) << "no WMI";

    m_Queries.m_bDirect3D = false;
    m_Queries.m_nDirectDrawMemory = 0;
    EXPECT_EQ(0u, GetVideoMemorySize("2: 1", m_Queries)) << "neither";
}

TEST_F(TwoAdapters, AnEmptyDeviceIdMatchesNoController)
{
    FakeSystemQueries queries;
    queries.AddDirectDrawDevice(m_hFirst, "\\\\.\\DISPLAY1");
    queries.AddDisplayDevice("\\\\.\\DISPLAY1", "", kAttached);
    queries.m_Controllers = m_Queries.m_Controllers;
    uint32_t nBytes = 1;
    EXPECT_EQ(E_FAIL, QueryVideoControllers(m_hFirst, nBytes, queries));
    EXPECT_EQ(0u, nBytes);
    // No controller query at all: the function gives up on the identifier before it asks for the
    // list, though the list holds entries.
    EXPECT_EQ(0, queries.m_nControllerQueries);
}

// The length is passed apart from the name so that rows can make the two disagree, such as length
// 20 with the four characters of "DELL".
MonitorId MakeMonitorId(const wchar_t* pszInstance, uint32_t nLength, const std::wstring& name)
{
    MonitorId monitor;
    monitor.instanceName = pszInstance;
    monitor.nFriendlyNameLength = nLength;
    monitor.friendlyName.assign(name.begin(), name.end());
    return monitor;
}

DISPLAY_DEVICEA MonitorDevice(const char* pszId)
{
    DISPLAY_DEVICEA device = {};
    device.cb = sizeof(device);
    // At most size - 1 characters are copied into a zeroed structure, so the identifier stays
    // terminated even when it is cut.
    std::strncpy(device.DeviceID, pszId, sizeof(device.DeviceID) - 1);
    return device;
}

TEST(MonitorFriendlyName, ComesFromTheInstanceOfTheSameHardware)
{
    const DISPLAY_DEVICEA monitor = MonitorDevice("MONITOR\\DEL4062\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0001");
    const std::wstring longName(70, L'N');
    const struct
    {
        const char* name;
        // Only the second path segment links an instance to the monitor, here DEL4062. It must be
        // equal as a whole: DEL40621 merely begins with it and gives no name.
        std::vector<MonitorId> instances;
        // The name ends at the stated length, the end of the array or 63 characters, whichever
        // comes first, and padding zeros are dropped. Each code keeps its low byte: 0x0141 and
        // 0x0241 both become 0x41, "A".
        std::string expected;
    } rows[] = {
        {"name padded with zeros",
         {MakeMonitorId(L"DISPLAY\\DEL4062\\5&2D3A&0&UID4352_0", 13, std::wstring(L"DELL U2412M\0\0", 13))},
         "DELL U2412M"},
        {"length 0", {MakeMonitorId(L"DISPLAY\\DEL4062\\5&2D3A&0&UID4352_0", 0, L"DELL")}, ""},
        {"longer than 63", {MakeMonitorId(L"DISPLAY\\DEL4062\\1", 70, longName)}, std::string(63, 'N')},
        {"length past the array", {MakeMonitorId(L"DISPLAY\\DEL4062\\1", 20, L"DELL")}, "DELL"},
        {"low byte of wide codes", {MakeMonitorId(L"DISPLAY\\DEL4062\\1", 2, L"\x0141\x0241")}, "AA"},
        {"another monitor", {MakeMonitorId(L"DISPLAY\\DEL40621\\1", 4, L"DELL")}, ""},
        {"a later match wins",
         {MakeMonitorId(L"DISPLAY\\DEL4062\\1", 5, L"First"), MakeMonitorId(L"DISPLAY\\ACR0001\\1", 5, L"Other"),
          MakeMonitorId(L"DISPLAY\\DEL4062\\2", 6, L"Second")},
         "Second"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        FakeSystemQueries queries;
        queries.m_MonitorIds = row.instances;
        EXPECT_EQ(row.expected, GetMonitorFriendlyName(monitor, queries));
    }

    FakeSystemQueries queries;
    // These instances would match DEL4062, so the empty results below come from the malformed
    // identifier and from the missing WMI.
    queries.m_MonitorIds = rows[0].instances;
    EXPECT_EQ("", GetMonitorFriendlyName(MonitorDevice("DEL4062"), queries)) << "no second segment";
    queries.m_bWmi = false;
    EXPECT_EQ("", GetMonitorFriendlyName(monitor, queries)) << "no WMI";
}

TEST(SecondPathSegment, IsTheTextBetweenTheFirstTwoBackslashes)
{
    // Without a second backslash the segment runs to the end of the text. Two adjacent backslashes
    // enclose an empty segment, and a text with no backslash has none.
    const struct
    {
        const wchar_t* path;
        const wchar_t* expected;
    } rows[] = {
        {L"MONITOR\\DEL4062\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0001", L"DEL4062"},
        {L"DISPLAY\\DEL4062", L"DEL4062"},
        {L"\\DEL4062\\x", L"DEL4062"},
        {L"DISPLAY\\\\DEL4062", L""},
        {L"DEL4062", L""},
        {L"", L""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.path)));
        EXPECT_EQ(row.expected, SecondPathSegment(row.path));
    }
}

TEST(LanguageCode, NamesTheLanguageUnlessItIsTheCustomDefault)
{
    EXPECT_EQ("de", GetLanguageCode(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)));
    EXPECT_EQ("ru", GetLanguageCode(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT)));
    // The low ten bits of 0x1400, the primary language, are 0, so there is no language to name.
    EXPECT_EQ("", GetLanguageCode(0x1400));
}

// What this machine says, through the system itself.
TEST(LiveSystemInfo, AnswersInTheirForms)
{
    EXPECT_TRUE(std::regex_match(GetOsVersionText(), std::regex("\\d+\\.\\d+\\.\\d+"))) << GetOsVersionText();
    // The country may be empty, but the language below must have two or three letters.
    EXPECT_TRUE(std::regex_match(GetCountryCode(), std::regex("([A-Z]{2})?"))) << GetCountryCode();
    EXPECT_TRUE(std::regex_match(GetOsLanguageCode(), std::regex("[a-z]{2,3}"))) << GetOsLanguageCode();
    EXPECT_EQ(std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" + std::to_string(GetSystemMetrics(SM_CYSCREEN)),
              GetPrimaryScreenResolution());
}

// Under Wine the memory comes from DirectDraw: WMI's controller carries
// another PnP identifier than the display device.
TEST(LiveSystemInfo, VideoMemoryIsKnown)
{
    EXPECT_GT(GetVideoMemorySize(), 0u);
    // Index 7 lies past the last adapter on a machine with fewer than eight, which then takes the
    // first adapter's path.
    EXPECT_GT(GetVideoMemorySize("2: 7"), 0u);
}

TEST(LiveSystemInfo, PrimaryMonitorHasAnAdapterAndANameQueryReturns)
{
    const HMONITOR hPrimary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    std::wstring deviceId;
    EXPECT_EQ(S_OK, GetDisplayDeviceId(hPrimary, deviceId));
    EXPECT_FALSE(deviceId.empty());

    DISPLAY_DEVICEA adapter = {};
    // EnumDisplayDevicesA needs cb set before the call.
    adapter.cb = sizeof(adapter);
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &adapter, 0));
    DISPLAY_DEVICEA monitor = {};
    monitor.cb = sizeof(monitor);
    // Given an adapter's name instead of null, the same function lists that adapter's monitors.
    ASSERT_TRUE(EnumDisplayDevicesA(adapter.DeviceName, 0, &monitor, 0));
    // The name depends on the machine and may be empty, so only the limit of 63 characters is
    // checked.
    EXPECT_LE(GetMonitorFriendlyName(monitor).size(), 63u);
}

// COM on a thread that had none is ended again; COM that the thread had
// stays.
TEST(LiveSystemInfo, VideoControllerQueryBalancesCom)
{
    const HMONITOR hPrimary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    // A failure code to begin with, so neither check below can pass unless a thread stored its
    // result. Each thread is joined before the value is read.
    HRESULT hAfter = E_UNEXPECTED;
    std::thread(
        [&]
        {
            uint32_t nBytes = 0;
            QueryVideoControllers(hPrimary, nBytes);
            // CoInitializeEx serves as the probe: S_OK means the thread had no COM at this point,
            // S_FALSE that it was already initialised.
            hAfter = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            // S_FALSE is a success too and also has to be paired with a CoUninitialize.
            if (SUCCEEDED(hAfter))
                CoUninitialize();
        })
        .join();
    EXPECT_EQ(S_OK, hAfter) << "the query left COM initialised";

    std::thread(
        [&]
        {
            // A failed ASSERT leaves only this lambda. hAfter then keeps the first thread's value,
            // and the S_FALSE check fails as well.
            ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
            uint32_t nBytes = 0;
            QueryVideoControllers(hPrimary, nBytes);
            hAfter = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            if (SUCCEEDED(hAfter))
                CoUninitialize();
            // Pairs with the thread's own first call; the one before it pairs with the probe.
            CoUninitialize();
        })
        .join();
    EXPECT_EQ(S_FALSE, hAfter) << "the query ended the thread's own COM";
}
} // namespace
