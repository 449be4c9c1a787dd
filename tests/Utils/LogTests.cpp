/*
 * Runs the log with a fixed clock and compares its whole text, in memory and on disk. Printf
 * formats a message and stamps the lines that start in it, while Write adds raw text without a
 * stamp. The text collects in memory with or without a file; a file receives just what is written
 * while it is open. The main log, the extern log that forwards to it and the text formatting
 * helpers are covered as well.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "Engine/Utils/Format.h"
#include "Engine/Utils/Log.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"

namespace
{
constexpr const char* S = "01:02:03:0456 - ";

LogTime FixedTime()
{
    return LogTime{1, 2, 3, 456};
}

class LogTest : public testing::Test
{
protected:
    // The time source is static and shared by the logs, so TearDown must take the fixed clock out
    // again, or later tests would run with it.
    void SetUp() override { CLog::SetTimeSource(&FixedTime); }
    void TearDown() override { CLog::SetTimeSource(nullptr); }
};

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the CR LF pairs as they are on disk, which is what OnDisk builds for
    // comparison.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log file is opened in text mode, so each line break is CR LF on disk.
std::string OnDisk(const std::string& text)
{
    std::string result;
    for (const char c : text)
        result += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return result;
}

std::string Repeat(const std::string& text, int nTimes)
{
    std::string result;
    for (int i = 0; i < nTimes; ++i)
        result += text;
    return result;
}

// Logged by a static initialiser of this file, before main.
const bool s_bLoggedBeforeMain = g_Log.Printf("static initialiser reached the log\n");
} // namespace

TEST_F(LogTest, StampsLinesThatStartInAMessage)
{
    struct Step
    {
        bool bRaw;
        const char* pszText;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::string expected;
    };
    // A stamp is due when the log is new or the last character Printf added was a line break.
    // "a\n\nb" followed by "c\n" gives three stamps, for a, the empty line and b; c continues b's
    // line. Write does not touch that state: after "a" and a raw "raw\n", "b\n" still gets no
    // stamp.
    const Case cases[] = {
        {"one line", {{false, "Release m_pD3D\n"}}, std::string(S) + "Release m_pD3D\n"},
        {"empty message leaves the line open", {{false, ""}, {false, "x\n"}}, std::string(S) + "x\n"},
        {"lone line break", {{false, "\n"}, {false, "y\n"}}, std::string(S) + "\n" + S + "y\n"},
        {"two lines", {{false, "a\nb\n"}}, std::string(S) + "a\n" + S + "b\n"},
        {"empty inner line, open end",
         {{false, "a\n\nb"}, {false, "c\n"}},
         std::string(S) + "a\n" + S + "\n" + S + "bc\n"},
        {"raw write between lines",
         {{false, "one\n"}, {true, "raw"}, {false, "two\n"}},
         std::string(S) + "one\nraw" + S + "two\n"},
        {"raw line break keeps the line open",
         {{false, "a"}, {true, "raw\n"}, {false, "b\n"}},
         std::string(S) + "araw\nb\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLogFile log;
        for (const Step& step : c.steps)
        {
            if (step.bRaw)
                EXPECT_TRUE(log.Write(step.pszText));
            else
                EXPECT_TRUE(log.Printf("%s", step.pszText));
        }
        EXPECT_EQ(log.GetText(), c.expected);
    }
}

TEST_F(LogTest, BudgetWarnsOnceThenHoldsTheLastTenUntilLifted)
{
    const std::string path = TestPaths::Output("budget.log");
    CLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), "w+"));
    log.SetHeldLines(3);
    // The third message uses up the budget, and the warning follows it at once, before a fourth
    // message arrives.
    for (int i = 1; i <= 3; ++i)
        log.Printf("m%d\n", i);
    const std::string written = std::string(S) + "m1\n" + S + "m2\n" + S + "m3\n" + CLogFile::kSuspendedWarning;
    EXPECT_EQ(log.GetText(), written);

    // Twelve messages arrive while the log is holding, but ten are kept, so m4 and m5 drop out and
    // m6 to m15 remain.
    for (int i = 4; i <= 15; ++i)
        log.Printf("m%d\n", i);
    EXPECT_EQ(log.GetText(), written) << "held messages reach neither the text nor the file";
    // The file is still open here, so the written text must have reached it without waiting for
    // Close.
    EXPECT_EQ(ReadFile(path), OnDisk(written));

    log.SetHeldLines(-1);
    std::string released = written;
    for (int i = 6; i <= 15; ++i)
        released += std::string(S) + "m" + std::to_string(i) + "\n";
    EXPECT_EQ(log.GetText(), released);
    EXPECT_EQ(ReadFile(path), OnDisk(released));
    EXPECT_TRUE(log.Close());
}

TEST_F(LogTest, SuspendingAtOnceHoldsEveryMessage)
{
    CLogFile log;
    // With 0, holding starts at the first message, and no warning is written.
    log.SetHeldLines(0);
    log.Printf("held\n");
    EXPECT_EQ(log.GetText(), "");
    log.SetHeldLines(-1);
    EXPECT_EQ(log.GetText(), std::string(S) + "held\n");
}

TEST_F(LogTest, OpenReportsAnAbsolutePathAndFailsCleanly)
{
    CLogFile log;
    EXPECT_EQ(log.GetFileName(), "");
    EXPECT_TRUE(log.Close()) << "closing without a file";

    EXPECT_FALSE(log.Open("Z:/no/such/folder/x.log", "w+"));
    EXPECT_EQ(log.GetFileName(), "");
    log.Printf("still in memory\n");
    EXPECT_EQ(log.GetText(), std::string(S) + "still in memory\n");

    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(TestPaths::Output("").c_str()));
    // The result is stored so that the directory is restored before the assertion, which leaves
    // the test on failure.
    const bool bOpened = log.Open("relative.log", "w+");
    SetCurrentDirectoryA(previous);
    ASSERT_TRUE(bOpened);

    const std::string name = log.GetFileName();
    EXPECT_EQ(name.substr(1, 2), ":\\") << name;
    EXPECT_EQ(name.substr(name.size() - std::strlen("\\relative.log")), "\\relative.log") << name;

    log.Printf("after open\n");
    log.Close();
    log.Printf("after close\n");
    EXPECT_EQ(ReadFile(name), OnDisk(std::string(S) + "after open\n")) << "only what came while the file was open";
}

TEST_F(LogTest, LongMessagesAreCutNotOverrun)
{
    CLogFile log;
    const std::string big(20000, 'x');
    log.Printf("%s", big.c_str());
    // The limit counts the formatted message without its stamp: 14996 of the 20000 characters
    // remain.
    EXPECT_EQ(log.GetText(), std::string(S) + std::string(14996, 'x'));

    // Stamps after many line breaks make the text far longer than formatted.
    CLogFile breaks;
    // Each of the 14996 breaks gets a stamp of 16 characters, so the result is 14996 * 17 = 254932
    // characters long.
    const std::string manyBreaks(14996, '\n');
    breaks.Printf("%s", manyBreaks.c_str());
    EXPECT_EQ(breaks.GetText(), Repeat(std::string(S) + "\n", 14996));
}

TEST_F(LogTest, LinesFromTwoThreadsNeitherInterleaveNorVanish)
{
    CLogFile log;
    constexpr int kLines = 10000;
    auto writer = [&log](char id)
    {
        for (int i = 0; i < kLines; ++i)
            log.Printf("thread %c line %d\n", id, i);
    };
    std::thread a(writer, 'A');
    std::thread b(writer, 'B');
    a.join();
    b.join();

    std::istringstream text(log.GetText());
    std::string line;
    int nNext[2] = {0, 0};
    int nLines = 0;
    while (std::getline(text, line))
    {
        ++nLines;
        char id = 0;
        int n = -1;
        char rest = 0;
        // Two conversions must succeed, the id and the number; a third means that something
        // follows the number, as when two lines ran together.
        ASSERT_EQ(std::sscanf(line.c_str(), "01:02:03:0456 - thread %c line %d%c", &id, &n, &rest), 2) << line;
        // Must come before the next check, which uses id - 'A' as an index into the two counters.
        ASSERT_TRUE(id == 'A' || id == 'B') << line;
        ASSERT_EQ(n, nNext[id - 'A']++) << line;
    }
    EXPECT_EQ(nLines, 2 * kLines);
}

TEST_F(LogTest, ExternLogForwardsTextUnformattedToTheMainLog)
{
    const LogCapture log;
    // The text has % signs but comes without arguments; used as a format, it would be changed or
    // read arguments that are not there.
    GetExternLog().LogMessage(0, 0, "source", "100% %d done\n");
    EXPECT_EQ(log.Text(), std::string(S) + "100% %d done\n");
    EXPECT_EQ(GetExternLog().GetText(), "") << "nothing is written to the extern log itself";
}

TEST(MainLog, IsUsableFromStaticInitialisers)
{
    EXPECT_TRUE(s_bLoggedBeforeMain);
    EXPECT_NE(g_Log.GetText().find("static initialiser reached the log\n"), std::string::npos);
}

TEST(FormatStringTest, LimitsAndRotation)
{
    EXPECT_EQ(FormatString("%s %u", "value", 7u), "value 7");
    EXPECT_EQ(FormatString("%s", std::string(4090, 'a').c_str()).size(), 4090u);
    // FormatString gives an empty text when the result does not fit, while FormatTempString below
    // cuts it at 14996 characters.
    EXPECT_EQ(FormatString("%s", std::string(4091, 'a').c_str()), "") << "over the limit gives an empty text";

    const char* first = FormatTempString("%d", 0);
    std::vector<const char*> texts = {first};
    for (int i = 1; i < 10; ++i)
        texts.push_back(FormatTempString("%d", i));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(std::string(texts[i]), std::to_string(i)) << "ten texts stay valid together";
    // Comparing two char pointers here compares addresses, so this proves that the buffer is the
    // same, not merely the text.
    EXPECT_EQ(FormatTempString("%s", "eleventh"), first) << "the eleventh call reuses the first buffer";
    EXPECT_EQ(std::strlen(FormatTempString("%s", std::string(20000, 'b').c_str())), 14996u);
}
