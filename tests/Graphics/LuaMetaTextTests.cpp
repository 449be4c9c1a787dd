// Lua meta text: splitting, the host functions, the variable table, one
// fresh state per update, and the sandbox and its limits.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "EffectTestSupport.h"
#include "LuaHoldingBlocks.h"
#include "Graphics/Effects/LuaMetaText.h"
#include "Graphics/Effects/LuaScriptHost.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"
#include "Engine/Utils/DiskStorage.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace
{
class LuaMetaText : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Storage.SetRootPath(TestPaths::Data("Effects/Lua"));
        ConfigureMetaEffectHost(m_Host, &m_Storage);
        // Small limits keep the runaway cases quick.
        m_Host.SetLimits(2000000, 4u << 20);
    }

    // The result of one update of the text.
    std::string Run(const std::string& text, const LuaVariableTable& variables = {})
    {
        m_Text.SetHost(&m_Host);
        m_Text.SetText(text.data(), text.size());
        m_Text.Prepare();
        m_Missing = m_Text.Update(variables).first;
        return m_Text.GetResult();
    }

    Storage::CDiskStorage m_Storage;
    LuaScriptHost m_Host;
    CLuaMetaText m_Text;
    std::set<std::string> m_Missing;
};

TEST_F(LuaMetaText, BlocksAreReplacedByWhatTheyPrint)
{
    EXPECT_EQ(Run("a<lua>print(\"x\")</lua>b<lua>print(1,2)</lua>"), "axb12");
    EXPECT_EQ(m_Text.GetBlocks().size(), 2u);
    EXPECT_TRUE(m_Text.IsUpdated());
    // Line feeds become CR LF, and an existing CR LF stays one.
    EXPECT_EQ(Run("<lua>print(\"one\\ntwo\\r\\n\")</lua>"), "one\r\ntwo\r\n");
    // No nesting; an unclosed tag is plain text.
    EXPECT_EQ(Run("<lua>print('<lua>')</lua></lua> <lua>print(1)"), "<lua></lua> <lua>print(1)");
}

TEST_F(LuaMetaText, ATextWithoutBlocksKeepsTheState)
{
    lua_State* pBefore = m_Host.GetState();
    EXPECT_EQ(Run("<Effect/>\n"), "<Effect/>\n");
    EXPECT_EQ(m_Host.GetState(), pBefore);
    EXPECT_FALSE(m_Text.HasBlocks());
}

TEST_F(LuaMetaText, ABadPrintIsLoggedAndKeepsWhatCameBefore)
{
    LogCapture log;
    EXPECT_EQ(Run("[<lua>print('before') print({}) print('after')</lua>]"), "[before]");
    EXPECT_THAT(Unstamped(log.Text()), testing::MatchesRegex("Error CLuaMetaText::Update in block:\n"
                                                             "print\\('before'\\) print\\(\\{\\}\\) "
                                                             "print\\('after'\\)\n"
                                                             "Error message: .*incorrect argument\n"));
    LogCapture objectLog;
    Run("<lua>error({})</lua>");
    EXPECT_THAT(objectLog.Text(), HasSubstr("Error message: (the error value is not a text)\n"));
}

TEST_F(LuaMetaText, VariablesReadTheTableAndReportWhatIsMissing)
{
    const int32_t nMix = 7;
    const LuaVariableTable variables = {{"MatDiffMixType", &nMix}, {"Unset", nullptr}};
    EXPECT_EQ(Run("<lua>print(Variable.MatDiffMixType, Variable.Unset, Variable.Other, Variable[1])</lua>", variables),
              "7000");
    EXPECT_THAT(m_Missing, ElementsAre("1", "Other"));
    // A key of another type comes back as it is.
    EXPECT_EQ(Run("<lua>local k = {} print(Variable[k] == k and 'same' or 'other')</lua>"), "same");
}

TEST_F(LuaMetaText, BlocksShareAStateThatTheNextUpdateReplaces)
{
    EXPECT_EQ(Run("<lua>Shared = 5</lua><lua>print(Shared)</lua>"), "5");
    m_Text.SetText("<lua>print(tostring(Shared))</lua>", 34);
    m_Text.Prepare();
    m_Text.Update({});
    EXPECT_EQ(m_Text.GetResult(), "nil");
}

TEST_F(LuaMetaText, RequireLoadsALibraryOncePerUpdate)
{
    const std::string text =
        "<lua>require('Utils') require('utils', 'Utils')</lua><lua>print(LoadCount, Tag('b'))</lua>";
    EXPECT_EQ(Run(text), "1<b>");
    EXPECT_EQ(Run(text), "1<b>");

    LogCapture log;
    EXPECT_EQ(Run("<lua>require('Broken') print('on')</lua>"), "on");
    EXPECT_THAT(Unstamped(log.Text()), testing::StartsWith("Error LoadLuaLibraries in file 'Broken.lua' = 1: "));
    EXPECT_THAT(log.Text(), HasSubstr(": Broken.lua:1:"));
}

TEST_F(LuaMetaText, TheSandboxHasNoWayOutAndItsLimitsEndRunawayScripts)
{
    EXPECT_EQ(Run("<lua>print(type(os), type(io), type(dofile), type(loadfile), type(package))</lua>"),
              "nilnilnilnilnil");

    struct Row
    {
        const char* pszName;
        const char* pszCode;
        const char* pszMessage;
    };
    const Row rows[] = {
        {"endless loop", "while true do end", "ran too long"},
        {"runaway allocation", "local t = {} local s = string.rep('x', 4096) for i = 1, 1e9 do t[i] = s .. i end",
         "not enough memory"},
        {"deep recursion", "local function f() return 1 + f() end f()", "stack overflow"},
        {"endless output", "local s = string.rep('x', 65536) while true do print(s) end", "the output is too long"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        LogCapture log;
        // What the block printed before it was stopped stays, within bounds.
        const std::string result =
            Run(std::string("<lua>print('a')") + row.pszCode + "</lua>-<lua>print('next')</lua>");
        EXPECT_EQ(result.substr(0, 1), "a");
        EXPECT_EQ(result.substr(result.size() - 5), "-next");
        EXPECT_LE(result.size(), (16u << 20) + 6);
        EXPECT_THAT(log.Text(), HasSubstr(row.pszMessage));
    }

    // Names given to require are names, never patterns.
    LogCapture log;
    EXPECT_EQ(Run("<lua>require('.*') require('(') require('Other.*') print(tostring(OtherLoaded))</lua>"), "nil");
    EXPECT_EQ(log.Text(), "");

    // A long block runs and splits without trouble.
    std::string longBlock = "<lua>local n = 0\n";
    while (longBlock.size() < 100 * 1024)
        longBlock += "n = n + 1 -- a line of padding to make the block long\n";
    longBlock += "print(n)</lua>";
    EXPECT_NE(Run(longBlock), "");
    EXPECT_EQ(m_Text.GetBlocks().size(), 1u);
}

// Each block that once held the host ends within a second with its line in
// the log, and the text around it is still made.
class LuaSandboxHold : public LuaMetaText, public testing::WithParamInterface<HoldingBlock>
{
};

TEST_P(LuaSandboxHold, EndsWithinASecondWithItsLogLine)
{
    const HoldingBlock& row = GetParam();
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    const std::string result = Run(std::string("[<lua>print('a')") + row.pszCode + "</lua>-<lua>print('next')</lua>]");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(1));
    EXPECT_EQ(result, "[a-next]");
    EXPECT_EQ(log.Count("Error CLuaMetaText::Update in block:\n"), 1u) << log.Text();
    EXPECT_THAT(log.Text(), HasSubstr(row.pszMessage));
}

INSTANTIATE_TEST_SUITE_P(Blocks, LuaSandboxHold, testing::ValuesIn(kHoldingBlocks),
                         [](const testing::TestParamInfo<HoldingBlock>& info) { return info.param.pszName; });

TEST_F(LuaMetaText, GuardedLibraryFunctionsStillWork)
{
    // An empty text repeated any number of times is empty at once.
    EXPECT_EQ(Run("<lua>print(#string.rep('', 1e15), string.rep('ab', 3))</lua>"), "0ababab");
    EXPECT_EQ(Run("<lua>print(string.find('a.b', '.', 1, true), string.match('key = 12', '(%w+)%s*=%s*(%d+)'))</lua>"),
              "2key12");
    EXPECT_EQ(Run("<lua>print((string.gsub('0.500000000', '0+$', '')), ('x'):rep(2))</lua>"), "0.5xx");
    EXPECT_EQ(Run("<lua>local ok, e = pcall(error, 'caught') print(tostring(ok), e)</lua>"), "falsecaught");
    EXPECT_EQ(Run("<lua>print(select(2, coroutine.resume(coroutine.create(function() return 7 end))))</lua>"), "7");
    EXPECT_EQ(Run("<lua>print(loadstring('return 1 + 2')())</lua>"), "3");
    // A binary chunk is refused as a block too.
    LogCapture log;
    EXPECT_EQ(Run("<lua>\x1bLua</lua>-"), "-");
    EXPECT_THAT(log.Text(), HasSubstr("binary chunks are refused"));
}
} // namespace
