#include "Engine/D3DApplication/d3dapp.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
TEST(TestingModeSwitch, FoundAnywhereWithThreeBoundedNumbers)
{
    constexpr int32_t kMax = INT32_MAX / 25;
    const struct
    {
        const char* pszCommandLine;
        bool bFound;
        int32_t nScreenshots, nFirst, nInterval;
    } rows[] = {
        {"/TESTINGMODE=3,10,5", true, 3, 10, 5},
        {"\"C:\\Ashgrove Hall 3D Screensaver.exe\" /s /TESTINGMODE=3,10,5 /w", true, 3, 10, 5},
        {"x/TESTINGMODE=0,0,0y", true, 0, 0, 0},
        {"/TESTINGMODE=3,10", false, 0, 0, 0},
        {"/TESTINGMODE=3,,5", false, 0, 0, 0},
        {"/testingmode=3,10,5", false, 0, 0, 0},
        {"/TESTINGMODE=-3,10,5", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"/TESTINGMODE=99999999999999999999,85899345,85899346", true, kMax, kMax, kMax},
        {"/TESTINGMODE=0000000000000000000000012,1,2", true, 12, 1, 2},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszCommandLine);
        const TestingModeSwitch testing = ParseTestingModeSwitch(row.pszCommandLine);
        EXPECT_EQ(testing.bFound, row.bFound);
        EXPECT_EQ(testing.nScreenshots, row.nScreenshots);
        EXPECT_EQ(testing.nFirstDelay, row.nFirst);
        EXPECT_EQ(testing.nInterval, row.nInterval);
    }
    // The frame counts are 25 times the numbers.
    EXPECT_LE(static_cast<int64_t>(kMax) * 25, INT32_MAX);
}

D3DDISPLAYMODE Mode(UINT nWidth, UINT nHeight, D3DFORMAT format, UINT nRefresh = 60)
{
    return {nWidth, nHeight, nRefresh, format};
}

TEST(AdapterModeList, KeepsOneSortedEntryPerSizeAndFormat)
{
    const D3DFORMAT X8 = D3DFMT_X8R8G8B8;
    const D3DFORMAT R5 = D3DFMT_R5G6B5;
    const std::vector<D3DDISPLAYMODE> offered = {
        Mode(800, 600, R5, 60),  Mode(800, 600, R5, 75),  Mode(640, 480, R5),  Mode(800, 400, R5),
        Mode(1024, 768, X8, 60), Mode(1024, 768, X8, 85), Mode(800, 600, X8),  Mode(640, 480, X8),
        Mode(639, 480, X8),      Mode(1920, 1080, X8),    Mode(1024, 600, X8),
    };

    const AdapterModeList list = BuildAdapterModeList(X8, offered);

    const std::vector<D3DDISPLAYMODE> expected = {
        Mode(640, 480, R5, 0),  Mode(640, 480, X8, 0),  Mode(800, 600, R5, 0),   Mode(800, 600, X8, 0),
        Mode(1024, 600, X8, 0), Mode(1024, 768, X8, 0), Mode(1920, 1080, X8, 0),
    };
    ASSERT_EQ(list.Modes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.Modes[i].Width, expected[i].Width);
        EXPECT_EQ(list.Modes[i].Height, expected[i].Height);
        EXPECT_EQ(list.Modes[i].Format, expected[i].Format);
        EXPECT_EQ(list.Modes[i].RefreshRate, 0u);
    }
    EXPECT_EQ(list.Formats, (std::vector<D3DFORMAT>{X8, R5}));
}

TEST(AdapterModeList, KeepsTheDesktopModeAmongHundredsOfModes)
{
    std::vector<D3DDISPLAYMODE> offered;
    for (UINT nWidth = 640; nWidth < 640 + 300; ++nWidth)
        offered.push_back(Mode(nWidth, 480, D3DFMT_X8R8G8B8));
    offered.push_back(Mode(2560, 1440, D3DFMT_X8R8G8B8));

    const AdapterModeList list = BuildAdapterModeList(D3DFMT_X8R8G8B8, offered);

    ASSERT_EQ(list.Modes.size(), 301u);
    EXPECT_EQ(list.Modes.back().Width, 2560u);
}
} // namespace
