/*
 * Runs ParseCommandLine over a table of command lines and then over random mutations of four
 * seeds. The table fixes the exact mode and window for each text. The mutation loop can't know the
 * right answer, so it checks only that the mode lies in its range and that the window isn't
 * negative. Neither test starts a front end or opens a window.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "CommandLine.h"

namespace
{
constexpr const char* kPath = "C:\\Screensavers\\Ashgrove Hall 3D Screensaver.scr";
// The hyphen in the folder name is deliberate: a parser that looked for switches inside the quoted
// path would take "-s" from "Screen-savers" as one.
constexpr const char* kQuotedPath = "\"C:\\Screen-savers\\Ashgrove Hall 3D Screensaver.scr\"";
} // namespace

TEST(CommandLineTest, SwitchesGiveTheirModesAndWindows)
{
    struct Case
    {
        std::string commandLine;
        FrontEndMode mode;
        int32_t window;
    };
    const std::string path = kPath;
    const std::string quoted = kQuotedPath;
    // Text without a switch means Settings, while an unknown or bare switch means RunRenderer. The
    // window is the first run of digits after the switch, so "/p 12 34" gives 12 and "/p -1234"
    // gives 1234, the minus being skipped. 2147483647 still fits int32_t; one more gives 0. In the
    // unquoted "Program Files" row the scan resumes after the blank and meets "-g" in "Ash-grove",
    // an unknown switch, hence RunRenderer.
    const Case cases[] = {
        {path, FrontEndMode::Settings, 0},
        {quoted, FrontEndMode::Settings, 0},
        {quoted + " ", FrontEndMode::Settings, 0},
        {"C:\\saver.scr", FrontEndMode::Settings, 0},
        {quoted + " /s", FrontEndMode::RunRenderer, 0},
        {"\"C:\\a-b/c\\saver.scr\" /s", FrontEndMode::RunRenderer, 0},
        {"\"C:\\a-b/c\\saver.scr\" /p 77", FrontEndMode::Preview, 77},
        {quoted + " /c:0", FrontEndMode::Settings, 0},
        {quoted + " /c", FrontEndMode::Settings, 0},
        {quoted + " -c", FrontEndMode::Settings, 0},
        {quoted + " /C:13245", FrontEndMode::Settings, 13245},
        {quoted + " /p", FrontEndMode::Preview, 0},
        {quoted + " /p 1234", FrontEndMode::Preview, 1234},
        {quoted + " /p:1234", FrontEndMode::Preview, 1234},
        {quoted + " /P1234", FrontEndMode::Preview, 1234},
        {quoted + " /p -1234", FrontEndMode::Preview, 1234},
        {quoted + " /p:-5", FrontEndMode::Preview, 5},
        {quoted + " /p 12 34", FrontEndMode::Preview, 12},
        {quoted + " /p 2147483647", FrontEndMode::Preview, 2147483647},
        {quoted + " /p 2147483648", FrontEndMode::Preview, 0},
        {quoted + " /p 123456789012345678901234567890", FrontEndMode::Preview, 0},
        {quoted + " /a 55", FrontEndMode::ChangePassword, 55},
        {quoted + " /A", FrontEndMode::ChangePassword, 0},
        {quoted + " /s", FrontEndMode::RunRenderer, 0},
        {quoted + " /S", FrontEndMode::RunRenderer, 0},
        {quoted + " /x", FrontEndMode::RunRenderer, 0},
        {quoted + " -s", FrontEndMode::RunRenderer, 0},
        {quoted + " /s 123", FrontEndMode::RunRenderer, 0},
        {quoted + " /", FrontEndMode::RunRenderer, 0},
        {quoted + " -", FrontEndMode::RunRenderer, 0},
        {quoted + " /t", FrontEndMode::DoNothing, 0},
        {quoted + " /T 99", FrontEndMode::DoNothing, 0},
        {quoted + " words without a switch", FrontEndMode::Settings, 0},
        {quoted + " x/p 5", FrontEndMode::Preview, 5},
        {quoted + " /\xE9", FrontEndMode::RunRenderer, 0},
        {quoted + " /p \xD0\xB9 9", FrontEndMode::Preview, 9},
        {"\"C:\\never closed /s", FrontEndMode::Settings, 0},
        {"C:\\Screen-savers\\saver.scr /p 8", FrontEndMode::Preview, 8},
        // An unquoted path ends at its first blank, as Windows never passes.
        {"C:\\Program Files\\Ash-grove\\saver.scr", FrontEndMode::RunRenderer, 0},
        {"", FrontEndMode::Settings, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.commandLine);
        const CommandLineArgs args = ParseCommandLine(c.commandLine.c_str());
        EXPECT_EQ(args.mode, c.mode);
        EXPECT_EQ(args.window, c.window);
    }
    // A null pointer must be accepted and count as a line without switches.
    EXPECT_EQ(ParseCommandLine(nullptr).mode, FrontEndMode::Settings);
}

TEST(CommandLineTest, MutatedCommandLinesGiveAModeAndNoNegativeWindow)
{
    const std::string seeds[] = {
        std::string(kQuotedPath) + " /p 1234",
        std::string(kQuotedPath) + " /c:13245",
        std::string(kPath) + " /s",
        std::string(kQuotedPath) + " -a 99999999999",
    };
    // Quotes, blanks, switch signs, digits and switch letters make it likely that a mutation
    // changes the parse; \xE9 and \xFF add bytes outside ASCII.
    const char kAlphabet[] = "\"/- :0123456789acpstxACPST\xE9\xFF\t";
    // The fixed seed repeats the same 10000 texts in every run, so a failure can be reproduced.
    std::mt19937 random(38);
    for (int i = 0; i < 10000; ++i)
    {
        std::string text = seeds[i % std::size(seeds)];
        const int nMutations = 1 + static_cast<int>(random() % 6);
        for (int m = 0; m < nMutations; ++m)
        {
            // The position may equal the length, which lets an insertion append. Erasing and
            // replacing skip that position, because there is no character to change.
            const size_t nAt = text.empty() ? 0 : random() % (text.size() + 1);
            const char c = kAlphabet[random() % (sizeof(kAlphabet) - 1)];
            switch (random() % 3)
            {
            case 0: text.insert(nAt, 1, c); break;
            case 1:
                if (nAt < text.size())
                    text.erase(nAt, 1);
                break;
            default:
                if (nAt < text.size())
                    text[nAt] = c;
                break;
            }
        }
        const CommandLineArgs args = ParseCommandLine(text.c_str());
        const int32_t nMode = static_cast<int32_t>(args.mode);
        // The table above names five modes, which the bounds 0 to 4 cover.
        ASSERT_GE(nMode, 0) << text;
        ASSERT_LE(nMode, 4) << text;
        ASSERT_GE(args.window, 0) << text;
    }
}
