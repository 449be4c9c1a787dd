/*
 * Runs result codes through the checking calls and compares the captured log with the expected
 * text. The capture is created first in both tests, so its text holds just what that test logged.
 */
#include "Engine/Utils/CheckHResult.h"

#include <gtest/gtest.h>

#include <string>

#include "Support/LogCapture.h"

TEST(CheckHResult, SuccessPassesAndFailureLogsPlaceCallTextAndCode)
{
    const LogCapture log;
    // S_FALSE is a success code although it is not S_OK, so it must pass without logging.
    EXPECT_TRUE(HR_CHECK("Test::Ok", S_FALSE));
    EXPECT_EQ(log.Text(), "");
    EXPECT_FALSE(HR_CHECK("Test::Fail", E_ACCESSDENIED));
    const std::string logged = log.Text();
    EXPECT_EQ(logged.find("Test::Fail: E_ACCESSDENIED failed: "), logged.find("Test::Fail")) << logged;
    EXPECT_NE(logged.find(" (0x80070005)\n"), std::string::npos) << logged;
    // A code the system has no text for still logs its number.
    EXPECT_FALSE(CheckHResult(static_cast<HRESULT>(0xA0001234), "Test::Odd", "Odd()"));
    EXPECT_TRUE(log.Contains("Test::Odd: Odd() failed: unknown error (0xA0001234)\n")) << log.Text();
}

TEST(CheckHResult, FixedErrorLineNamesTheSourceAndTheCheckingLine)
{
    const LogCapture log;
    EXPECT_TRUE(HR_CHECK_AT("src/Test/Place", S_FALSE));
    EXPECT_EQ(log.Text(), "");
    // The expected numbers count on three adjacent lines: the check must directly follow this one,
    // and LOG_ERROR_AT must directly follow the check.
    const unsigned nLine = __LINE__ + 1;
    EXPECT_FALSE(HR_CHECK_AT("src/Test/Place", E_OUTOFMEMORY));
    LOG_ERROR_AT("src/Test/Other");
    const std::string expected = "Error in src/Test/Place, line " + std::to_string(nLine) +
                                 "\nError in src/Test/Other, line " + std::to_string(nLine + 1) + "\n";
    EXPECT_EQ(log.Messages(), expected);
}
