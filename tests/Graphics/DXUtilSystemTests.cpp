// DXUtil's timer, registry, string and diagnostic helpers, and the error-name
// table.

#include <gtest/gtest.h>

#include <windows.h>

#include <d3dx9.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "Engine/Graphics/DXErrorString.h"
#include "Engine/Graphics/DXUtil.h"

using namespace DXUtil;

// The timer's state lives behind IntervalTimer and carries over from call to call, so the steps
// form one sequence: moving or removing one shifts the ranges of those after it.
TEST(DXUtilTimer, StoppedSpansAndAdvancesCountAsSpecified)
{
    struct Step
    {
        const char* name;
        int nCommand;
        // The sleep comes before the command, so the 300 ms pass while the timer is stopped and
        // the 20 ms before them while it runs.
        DWORD nSleepBeforeMs;
        // The lower bounds add up the counted time less 1 ms: 20 ms gives 0.019, the advance of
        // 0.1 s makes it 0.119, and sleeps of 20 and 10 ms lead to 0.139 and 0.149. Counting the
        // stopped 300 ms would give at least 0.32 in the fourth step, over its 0.3.
        float fMin;
        float fMax;
    };
    // Ranges allow for a loaded machine oversleeping; the stopped spans are
    // long so that counting one of them would leave its range.
    const Step steps[] = {
        {"reset", TIMER_RESET, 0, 0.0f, 0.0f},
        {"running time advances", TIMER_GETAPPTIME, 20, 0.019f, 0.3f},
        {"stop", TIMER_STOP, 0, 0.0f, 0.0f},
        {"stopped time stands", TIMER_GETAPPTIME, 300, 0.019f, 0.3f},
        {"elapsed while stopped", TIMER_GETELAPSEDTIME, 0, 0.0f, 0.0f},
        {"advance", TIMER_ADVANCE, 0, 0.0f, 0.0f},
        {"advanced by a tenth", TIMER_GETAPPTIME, 0, 0.119f, 0.4f},
        {"start", TIMER_START, 0, 0.0f, 0.0f},
        {"the stopped span is excluded", TIMER_GETAPPTIME, 20, 0.139f, 0.42f},
        {"elapsed since start", TIMER_GETELAPSEDTIME, 10, 0.009f, 0.3f},
        {"start while running keeps the base", TIMER_START, 0, 0.0f, 0.0f},
        {"still about the same", TIMER_GETAPPTIME, 0, 0.149f, 0.45f},
        {"unknown command", 7, 0, -1.0f, -1.0f},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        if (step.nSleepBeforeMs)
            Sleep(step.nSleepBeforeMs);
        const float fResult = IntervalTimer(step.nCommand);
        // Both bounds are inclusive, so equal bounds demand an exact value: 0 for the commands
        // that return no time, -1 for an unknown one.
        EXPECT_GE(fResult, step.fMin);
        EXPECT_LE(fResult, step.fMax);
    }
    EXPECT_GT(IntervalTimer(TIMER_GETABSOLUTETIME), 0.0f);
}

TEST(DXUtilTimer, StoppedTimerGivesTheSameTimeEveryCall)
{
    IntervalTimer(TIMER_RESET);
    IntervalTimer(TIMER_STOP);
    const float fFirst = IntervalTimer(TIMER_GETAPPTIME);
    Sleep(30);
    // Exact equality holds because a stopped timer reports the moment it was stopped and does not
    // read the clock again.
    EXPECT_EQ(IntervalTimer(TIMER_GETAPPTIME), fFirst);
    IntervalTimer(TIMER_ADVANCE);
    // An advance moves a stopped timer too, by a tenth of a second. The tolerance covers float
    // rounding.
    EXPECT_NEAR(IntervalTimer(TIMER_GETAPPTIME), fFirst + 0.1f, 1e-4f);
    // The timer outlives the test, so it is left running.
    IntervalTimer(TIMER_START);
}

// Gives a test its own key under the current user, which needs no administrator rights, and
// removes it with its values, so that no test finds what another has written.
class DXUtilRegistry : public testing::Test
{
protected:
    void SetUp() override
    {
        // An existing key is opened rather than refused, so one left by an interrupted run does
        // not stop the test.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_hKey, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        // Windows removes a deleted key once its last handle is closed, so the handle goes first.
        RegCloseKey(m_hKey);
        RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
    }

    static constexpr const char* kKey = "Software\\AshgroveTests\\DXUtil";
    HKEY m_hKey = nullptr;
};

TEST_F(DXUtilRegistry, ValuesRoundTripAndMissingOnesGiveTheDefault)
{
    char szText[32];
    EXPECT_EQ(RegWriteString(m_hKey, "Text", "Manor"), S_OK);
    EXPECT_EQ(RegReadString(m_hKey, "Text", szText, sizeof(szText), "none"), S_OK);
    EXPECT_STREQ(szText, "Manor");
    // A missing value counts as success: the result code does not tell a default from a stored
    // text.
    EXPECT_EQ(RegReadString(m_hKey, "Missing", szText, sizeof(szText), "none"), S_OK);
    EXPECT_STREQ(szText, "none");

    DWORD nValue = 0;
    EXPECT_EQ(RegWriteInt(m_hKey, "Int", 1234567), S_OK);
    // The stored number differs from the default 9, so a read that fell back would show.
    RegReadInt(m_hKey, "Int", &nValue, 9);
    EXPECT_EQ(nValue, 1234567u);
    RegReadInt(m_hKey, "Missing", &nValue, 9);
    EXPECT_EQ(nValue, 9u);

    BOOL bValue = FALSE;
    EXPECT_EQ(RegWriteBool(m_hKey, "Bool", TRUE), S_OK);
    RegReadBool(m_hKey, "Bool", &bValue, FALSE);
    EXPECT_EQ(bValue, TRUE);
    RegReadBool(m_hKey, "Missing", &bValue, FALSE);
    EXPECT_EQ(bValue, FALSE);

    const GUID written = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The members not listed are zero; the value only has to differ from the one written.
    const GUID fallback = {1, 2, 3, {4}};
    GUID read = {};
    EXPECT_EQ(RegWriteGuid(m_hKey, "Guid", written), S_OK);
    RegReadGuid(m_hKey, "Guid", &read, fallback);
    EXPECT_TRUE(IsEqualGUID(read, written));
    RegReadGuid(m_hKey, "Missing", &read, fallback);
    EXPECT_TRUE(IsEqualGUID(read, fallback));

    // A value too large for its fixed size falls back to the default.
    EXPECT_EQ(RegWriteGuid(m_hKey, "Int", written), S_OK);
    // The GUID has replaced the integer under the same name, and its 16 bytes do not fit a 4-byte
    // DWORD.
    RegReadInt(m_hKey, "Int", &nValue, 9);
    EXPECT_EQ(nValue, 9u);

    // A null key or text is reported as plain E_FAIL.
    EXPECT_EQ(RegWriteInt(nullptr, "Int", 1), E_FAIL);
    EXPECT_EQ(RegWriteString(m_hKey, "Text", nullptr), E_FAIL);
}

TEST_F(DXUtilRegistry, StringReadsAreAlwaysTerminated)
{
    // Binary data without a zero, exactly as long as the buffer.
    const char data[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    // Written with the Windows call directly, to store bytes that have no terminator.
    ASSERT_EQ(RegSetValueExA(m_hKey, "Raw", 0, REG_BINARY, reinterpret_cast<const BYTE*>(data), sizeof(data)),
              ERROR_SUCCESS);
    char szText[9];
    // The filler keeps a zero already in the buffer from passing for the terminator.
    std::memset(szText, 'x', sizeof(szText));
    // Told of 8 bytes, the read gives up the last one, the H, for the terminator.
    RegReadString(m_hKey, "Raw", szText, 8, "none");
    EXPECT_STREQ(szText, "ABCDEFG");

    // Too long for the buffer: the default, cut to fit.
    RegReadString(m_hKey, "Raw", szText, 4, "default");
    // Eight stored bytes exceed the 4 allowed, and the default gets three characters and a zero.
    EXPECT_STREQ(szText, "def");
}

TEST(DXUtilStrings, CopiesAreCutAndTerminated)
{
    struct Row
    {
        const char* name;
        const char* input;
        // Counts characters including the terminator, so 4 leaves three letters; -1 sets no limit.
        int nCount;
        const char* expected;
    };
    const Row rows[] = {
        {"fits", "tower", 16, "tower"},
        {"cut to count - 1", "tower", 4, "tow"},
        {"count 1 leaves only the terminator", "tower", 1, ""},
        {"count -1 takes the whole text", "tower", -1, "tower"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        char szAnsi[16];
        CopyAnsi(szAnsi, row.input, row.nCount);
        EXPECT_STREQ(szAnsi, row.expected);

        WCHAR szWide[16];
        AnsiToWide(szWide, row.input, row.nCount);
        char szBack[16];
        // The way back is unlimited, so a cut seen in the result comes from AnsiToWide.
        WideToAnsi(szBack, szWide, -1);
        EXPECT_STREQ(szBack, row.expected);
    }

    // A null on either side makes the call do nothing; the target keeps its old text.
    WCHAR szWide[4] = L"abc";
    WideToAnsi(nullptr, szWide, 4);
    AnsiToWide(szWide, nullptr, 4);
    EXPECT_EQ(std::wcscmp(szWide, L"abc"), 0);
}

TEST(DXUtilDiagnostics, ErrorNamesTraceAndTimeStamps)
{
    EXPECT_STREQ(DXGetErrorString(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
    EXPECT_STREQ(DXGetErrorString(D3DXERR_INVALIDDATA), "D3DXERR_INVALIDDATA");
    EXPECT_STREQ(DXGetErrorString(E_OUTOFMEMORY), "E_OUTOFMEMORY");
    // A code missing from the table still gives a printable text, not null.
    EXPECT_STREQ(DXGetErrorString(static_cast<HRESULT>(0x8FFF1234)), "Unknown");

    // The code passed in comes back unchanged, so a caller can trace and return in one statement.
    // A null file or message is accepted.
    EXPECT_EQ(DebugTrace("File.cpp", 12, E_FAIL, "message"), E_FAIL);
    EXPECT_EQ(DebugTrace(nullptr, 0, S_OK, nullptr), S_OK);

    const uint64_t nFirst = ReadTimeStampCounter();
    Sleep(1);
    EXPECT_GT(ReadTimeStampCounter(), nFirst);
}
