#include "Engine/Utils/CheckHResult.h"

#include <gtest/gtest.h>

#include <string>

#include "Engine/Utils/Log.h"

TEST(CheckHResult, SuccessPassesAndFailureLogsPlaceCallTextAndCode)
{
    const size_t nStart = g_Log.GetText().size();
    EXPECT_TRUE(HR_CHECK("Test::Ok", S_FALSE));
    EXPECT_EQ(g_Log.GetText().size(), nStart);
    EXPECT_FALSE(HR_CHECK("Test::Fail", E_ACCESSDENIED));
    const std::string logged = g_Log.GetText().substr(nStart);
    EXPECT_EQ(logged.find("Test::Fail: E_ACCESSDENIED failed: "), logged.find("Test::Fail")) << logged;
    EXPECT_NE(logged.find(" (0x80070005)\n"), std::string::npos) << logged;
    // A code the system has no text for still logs its number.
    EXPECT_FALSE(CheckHResult(static_cast<HRESULT>(0xA0001234), "Test::Odd", "Odd()"));
    EXPECT_NE(g_Log.GetText().find("Test::Odd: Odd() failed: unknown error (0xA0001234)\n"), std::string::npos);
}
