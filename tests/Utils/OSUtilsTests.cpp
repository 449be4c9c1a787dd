/*
 * Compares the Windows helper functions with answers the tests get for themselves: from the
 * system, from files they create or from worked values. Some expectations hold for Wine in
 * particular, such as the administrator check and a version of at least Windows 7. The tests
 * prepare their own input and can run in any order.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <fstream>

#include "Engine/Utils/OSUtils.h"
#include "Support/TestPaths.h"

namespace
{
constexpr float kPi = 3.14159265f;
} // namespace

TEST(OSUtilsTest, SixtyFourBitBuildIsOn64BitWindows)
{
#if defined(_WIN64)
    EXPECT_TRUE(Is64BitWindows());
#else
    GTEST_SKIP() << "32-bit build";
#endif
}

TEST(OSUtilsTest, VersionPredicatesFollowTheVersionRead)
{
    OSVERSIONINFOEXA version;
    ASSERT_TRUE(GetWindowsVersion(version));
    const DWORD dwMajor = version.dwMajorVersion;
    const DWORD dwMinor = version.dwMinorVersion;
    EXPECT_TRUE(IsWindowsVersionOrLater(dwMajor, dwMinor));
    // The major number decides first: on 10.0, version 9.1 counts as reached, while 10.1 and 11.0
    // do not.
    EXPECT_TRUE(IsWindowsVersionOrLater(dwMajor - 1, dwMinor + 1));
    EXPECT_FALSE(IsWindowsVersionOrLater(dwMajor, dwMinor + 1));
    EXPECT_FALSE(IsWindowsVersionOrLater(dwMajor + 1, 0));
    // Wine runs as Windows 7 or later.
    EXPECT_TRUE(IsWindows7OrLater());
    EXPECT_EQ(IsWindows8OrLater(), IsWindowsVersionOrLater(6, 2));
}

TEST(OSUtilsTest, FileLength)
{
    const std::string empty = TestPaths::Output("empty.bin");
    const std::string five = TestPaths::Output("five.bin");
    std::ofstream(empty, std::ios::binary).flush();
    // Binary mode keeps the line break as one byte, so the length is 5 and not 6.
    std::ofstream(five, std::ios::binary) << "12\n45";

    struct Case
    {
        std::string path;
        int32_t nExpected;
        bool bExpectedSuccess;
    };
    const Case cases[] = {
        {TestPaths::Output("missing.bin"), 0, false},
        {empty, 0, true},
        {five, 5, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Starts as the opposite of the expected value, so the check passes only if the function
        // writes it.
        bool bSuccess = !c.bExpectedSuccess;
        EXPECT_EQ(GetFileLength(c.path.c_str(), &bSuccess), c.nExpected);
        EXPECT_EQ(bSuccess, c.bExpectedSuccess);
        EXPECT_EQ(GetFileLength(c.path.c_str()), c.nExpected);
    }
}

TEST(OSUtilsTest, WrapAngleLandsInOneTurn)
{
    struct Case
    {
        float fAngle;
        float fExpected;
    };
    // -7 needs two turns added, -7 + 12.566 = 5.566, and 6 * pi + 0.5 needs three taken off.
    const Case cases[] = {
        {-kPi / 2, 3 * kPi / 2}, {7.0f, 7.0f - 2 * kPi}, {0.0f, 0.0f}, {1.0f, 1.0f},
        {-7.0f, 4 * kPi - 7.0f}, {6 * kPi + 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fAngle);
        const float fWrapped = WrapAngle(c.fAngle);
        EXPECT_NEAR(fWrapped, c.fExpected, 1e-5f);
        // The tolerance above would let a tiny negative result through for angle 0; this check
        // does not.
        EXPECT_GE(fWrapped, 0.0f);
    }
}

TEST(OSUtilsTest, CpuClockIsMeasured)
{
    // Under virtualisation the figure means little; it must only be there.
    const CCpuClock clock;
    EXPECT_GT(clock.GetClockMHz(), 0);
}

TEST(OSUtilsTest, LocaleAnswersMatchTheLocale)
{
    wchar_t timeFormat[4] = {};
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ITIME, timeFormat, 4), 0);
    // LOCALE_ITIME is "1" for a 24-hour clock and "0" for a 12-hour one.
    EXPECT_EQ(Uses24HourClock(), timeFormat[0] == L'1');

    wchar_t geoId[16] = {};
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IGEOID, geoId, 16), 0);
    const long nGeoId = std::wcstol(geoId, nullptr, 10);
    EXPECT_EQ(IsGeoOutsideUsAndBelize(), nGeoId != 24 && nGeoId != 244) << "geo id " << nGeoId;
}

TEST(OSUtilsTest, WineUserIsAnAdministrator)
{
    EXPECT_TRUE(IsUserAdmin());
}
