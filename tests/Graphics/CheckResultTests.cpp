/*
 * Tests how a Direct3D result becomes a bool and a line in the log. Success codes give true and
 * log nothing, while failures give false and log the call's place and text or a fixed message with
 * the result's name. A LogCapture is set up before the calls and collects what they write.
 */
#include "Engine/Graphics/CheckResult.h"

#include <gtest/gtest.h>

#include <d3d9.h>

#include <string>

#include "Support/LogCapture.h"

TEST(CheckResult, SuccessCodesPassSilentlyAndFailuresLogNameAndCode)
{
    struct Row
    {
        HRESULT hr;
        bool bPasses;
        const char* pszLogged;
    };
    const Row rows[] = {
        {D3D_OK, true, nullptr},
        {S_FALSE, true, nullptr},
        {D3DOK_NOAUTOGEN, true, nullptr},
        {D3DERR_INVALIDCALL, false, "Test::Place: Call(1, 2) failed: D3DERR_INVALIDCALL (0x8876086C)\n"},
        {static_cast<HRESULT>(0x8FFF1234), false, "failed: Unknown (0x8FFF1234)\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.hr);
        const LogCapture capture;
        EXPECT_EQ(CheckResult(row.hr, "Test::Place", "Call(1, 2)"), row.bPasses);
        // A null text stands for a row that must log nothing at all.
        if (row.pszLogged)
            EXPECT_NE(capture.Text().find(row.pszLogged), std::string::npos) << capture.Text();
        else
            EXPECT_EQ(capture.Text(), "");
    }
}

TEST(CheckResult, MacroNamesTheCallAndEvaluatesItOnce)
{
    // The macro uses its argument both as text and as a value, so the counter shows that the call
    // itself runs once.
    int nCalls = 0;
    auto fail = [&nCalls] {
        ++nCalls;
        return D3DERR_NOTAVAILABLE;
    };
    const LogCapture capture;
    EXPECT_FALSE(D3D_CHECK("Test::Macro", fail()));
    EXPECT_EQ(nCalls, 1);
    EXPECT_EQ(capture.Count("Test::Macro: fail() failed: D3DERR_NOTAVAILABLE (0x8876086A)\n"), 1u) << capture.Text();
}

TEST(CheckResult, FixedTextsOfTheLogTakeTheResultsName)
{
    const LogCapture capture;
    EXPECT_TRUE(CheckResultText(D3DOK_NOAUTOGEN, "Never %s\n"));
    EXPECT_FALSE(CheckResultText(D3DERR_DEVICELOST, "TestCooperativeLevel FAILED: %s\n"));
    EXPECT_FALSE(CheckResultText(D3DERR_INVALIDCALL, "FAILED to create buffer: Vertex (%s)\n"));
    EXPECT_FALSE(D3D_CHECK_AT("src/Graphics/Test", D3DERR_NOTAVAILABLE));
    // The last message carries the line of the D3D_CHECK_AT call, three lines above the one with
    // __LINE__, so the two must keep their distance.
    EXPECT_EQ(capture.Messages(), "TestCooperativeLevel FAILED: D3DERR_DEVICELOST\n"
                                  "FAILED to create buffer: Vertex (D3DERR_INVALIDCALL)\n"
                                  "Error in src/Graphics/Test, line " + std::to_string(__LINE__ - 3) + "\n");
}
