/*
 * Feeds damaged text and extreme numbers to TuningControl and checks that reading, row handling
 * and writing still agree. The first test mutates one seed text thousands of times, parses each
 * result into a new tree, moves the cursor, and sends the writer's output through two more trees.
 * The second builds random trees, saves them, and compares what three loaders read back in both
 * values and text, then does the same for one tree held as a resource. Both draw from a generator
 * with a fixed seed that the helpers take by reference, so adding, removing or reordering a draw
 * changes all the data that follows it.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Engine/Utils/Log.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Utils/TuningControl.h"
#include "TuningTestText.h"
#include "Support/TestPaths.h"
#include "Engine/Utils/DiskStorage.h"
#include "UtilsTestFiles.h"

using TuningTestText::Parse;

namespace
{
// The other numbers of the damage test depend on this one: with 10000 texts, more than 500 must
// have a bad line, and every 500th text, 20 in all, also goes through files.
constexpr int kTexts = 10000;

// Mixes "\r\n" and "\n" line ends, names with and without "[]", limits with a side left out, item
// lists, type marks and lines with no value, so one damaged byte can land in many kinds of syntax.
const char* const kSeed = "#Tuning.Colors.ActiveAdd.r 0.7900000215 0.0099999998 <0.0000000000, 1.0000000000> (-3)\r\n"
                          "Tuning.Pos.x 10.0000000000 10.0000000000 <0.0000000000, > (int)\r\n"
                          "ControlledCamera.AspectRatio 1.7799999714 {AR_4_3 = 1.330000} {AR_16_10 = 1.600000}\r\n"
                          "Fog.Controller.Points.45.Density[] 0.5; 0.25; inf 0.001 <, 2> (bool)\n"
                          "Water.Speed -1.5e3 (float)\n"
                          "; a comment\n"
                          "/ another\n"
                          "\\ and one more\n"
                          "Tuning.EnableDraw 1 (bool)\n"
                          "%Tuning\n"
                          "%Fog.Controller.Points.45.Density[]\n"
                          "(Water.Speed)\n";

// Pieces that mean something to the parser, and numbers at the edge of what it can hold: 1e39 is
// too large for a float, 1e400 for a double as well, and 99999999999 for a 32-bit integer.
// "\xC3\xA9" is one two-byte UTF-8 character, while "\x80" alone is not valid UTF-8.
const char* const kTokens[] = {"#",
                               "%",
                               "(",
                               ")",
                               "[]",
                               "[",
                               "]",
                               "{",
                               "}",
                               "<",
                               ">",
                               ",",
                               ";",
                               ".",
                               "e",
                               "E",
                               "-",
                               "+",
                               "=",
                               " ",
                               "\t",
                               "\r",
                               "\n",
                               "inf",
                               "1e39",
                               "1e400",
                               "-0",
                               "0.",
                               ".5",
                               "(int)",
                               "(bool)",
                               "(-2147483648)",
                               "(99999999999)",
                               "{X = 1}",
                               "A.B",
                               "Fog",
                               "_",
                               "\xC3\xA9",
                               "\x80"};

// Applies one to six random edits, each to the result of the one before. The text is taken by
// value, so the caller's seed stays whole and damage does not add up from one text to the next.
std::string Mutate(std::string text, std::mt19937& random)
{
    // Gives 0 to nLimit - 1. A limit of zero gives 0, because nLimit - 1 would wrap around to the
    // largest size_t.
    const auto pick = [&random](size_t nLimit)
    { return nLimit ? std::uniform_int_distribution<size_t>(0, nLimit - 1)(random) : 0; };
    const size_t nOperations = 1 + pick(6);
    for (size_t i = 0; i < nOperations; ++i)
    {
        // May equal text.size(), the end position, which insert, erase, substr and resize accept.
        // Only the overwrite in case 0 needs a real character there and tests for it. An emptied
        // text still works: pick(1) gives 0.
        const size_t nAt = pick(text.size() + 1);
        switch (pick(7))
        {
        case 0:
            if (nAt < text.size())
                text[nAt] = static_cast<char>(pick(256));
            break;
        case 1: text.insert(nAt, kTokens[pick(sizeof(kTokens) / sizeof(kTokens[0]))]); break;
        // The count and character form is needed here, since a "\0" literal passed as a C string
        // would insert nothing.
        case 2: text.insert(nAt, 1, '\0'); break;
        case 3: text.erase(nAt, pick(40)); break;
        // Copies up to 79 characters from elsewhere in the text. substr returns a separate string,
        // so inserting it into its own source is well defined.
        case 4: text.insert(nAt, text.substr(pick(text.size() + 1), pick(80))); break;
        // Repeats one of seven characters 1 to 3000 times, giving very long numbers, names or runs
        // of opening brackets.
        case 5: text.insert(nAt, std::string(1 + pick(3000), "9;.A[{<"[pick(7)])); break;
        // Cuts the text off at nAt, often in the middle of a line. With nAt at 0 nothing is left.
        default: text.resize(nAt); break;
        }
    }
    return text;
}

// Thousands of expected complaints: the log keeps only the last few while
// this lives.
struct CQuietLog
{
    CQuietLog() { g_Log.SetHeldLines(0); }
    // Also runs when a failed ASSERT returns early from the test body, so the setting does not
    // leak into later tests.
    ~CQuietLog() { g_Log.SetHeldLines(-1); }
};

// Numbers at and beyond the ends of the float range, and ordinary ones.
float ExtremeNumber(std::mt19937& random)
{
    constexpr float kSpecial[] = {std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::quiet_NaN(),
                                  FLT_MAX,
                                  -FLT_MAX,
                                  -3e38f,
                                  FLT_MIN,
                                  std::numeric_limits<float>::denorm_min(),
                                  -0.0f,
                                  0.0f};
    // Twice the table size makes half of the draws special: with ten entries, 0 to 9 pick one and
    // 10 to 19 fall through to an ordinary number.
    const size_t nPick = random() % (2 * std::size(kSpecial));
    if (nPick < std::size(kSpecial))
        return kSpecial[nPick];
    const float fMantissa = std::uniform_real_distribution<float>(-10.0f, 10.0f)(random);
    // The exponent runs from -33 to 36, so the product is at most about 1e37 in size and stays
    // finite. Infinity comes only from the table.
    return fMantissa * std::pow(10.0f, static_cast<float>(static_cast<int>(random() % 70) - 33));
}

// A tree of scalar and vector leaves with extreme values, limits and items.
void AddExtremeLeaves(TuningControl& tree, std::mt19937& random)
{
    const int nLeaves = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < nLeaves; ++i)
    {
        TuningControl::CParamDesc desc;
        desc.bVector = random() % 3 == 0;
        // Steps written from 1e-10 to the largest float read back.
        desc.nStepExp = static_cast<int>(random() % 49) - 10;
        desc.bHasMin = random() % 4 == 0;
        desc.bHasMax = random() % 4 == 0;
        // Both limits are drawn whether or not they are switched on. They are independent, so the
        // lower may lie above the upper, and either may be infinite or not a number.
        desc.fMin = ExtremeNumber(random);
        desc.fMax = ExtremeNumber(random);
        if (random() % 4 == 0)
            desc.items = {{"One", ExtremeNumber(random)}, {"Two", ExtremeNumber(random)}};
        // A scalar has exactly one value, a vector one to five.
        std::vector<float> values(desc.bVector ? 1 + random() % 5 : 1);
        for (float& fValue : values)
            fValue = ExtremeNumber(random);
        // Three group names make leaves share branches, while the index keeps each leaf name
        // unique, so no leaf is added twice.
        tree.GetRoot().AddLeaf({"Group" + std::to_string(random() % 3), "Leaf" + std::to_string(i)}, desc, values);
    }
}

// The value the writer's text stands for.
float Written(float fValue)
{
    // NaN is written as 0 and an infinity as the largest float of the same sign, so -infinity is
    // expected back as -FLT_MAX.
    if (std::isnan(fValue))
        return 0.0f;
    return std::isinf(fValue) ? std::copysign(FLT_MAX, fValue) : fValue;
}

// Every value of the leaves of two trees, in order.
void ExpectSameValues(const TuningControl::CBranch& written, const TuningControl::CBranch& read)
{
    // Both iterators advance together but only the first is tested for the end, so the sizes must
    // match before the loop. A failed ASSERT leaves just this call, and the caller goes on with
    // the next branch.
    ASSERT_EQ(written.GetBranches().size(), read.GetBranches().size());
    for (auto one = written.GetBranches().begin(), two = read.GetBranches().begin(); one != written.GetBranches().end();
         ++one, ++two)
        ExpectSameValues(one->second, two->second);
    ASSERT_EQ(written.GetLeaves().size(), read.GetLeaves().size());
    for (auto one = written.GetLeaves().begin(), two = read.GetLeaves().begin(); one != written.GetLeaves().end();
         ++one, ++two)
    {
        const auto& values = one->second.PeekValues();
        const auto& readValues = two->second.PeekValues();
        ASSERT_EQ(values.size(), readValues.size()) << one->first;
        for (size_t i = 0; i < values.size(); ++i)
        {
            // Ten decimals, then the nearest float.
            const float fExpected = Written(values[i].GetFloat());
            // 5e-11 is half a unit of the tenth decimal and covers small numbers: FLT_MIN may come
            // back as 0. The relative part covers large ones, where neighbouring floats lie far
            // apart; near FLT_MAX it allows about 4e31.
            EXPECT_NEAR(readValues[i].GetFloat(), fExpected, 5e-11f + std::fabs(fExpected) * FLT_EPSILON)
                << one->first << "[" << i << "]";
        }
    }
}

// What the writer gave for the tree read back from its own text.
std::string Rewritten(const std::string& text, bool& bAllParsed)
{
    // A new tree each time, so the result depends on the text alone and not on nodes left from an
    // earlier reading.
    TuningControl tree;
    bAllParsed = Parse(tree, text);
    return tree.GetSaveText();
}
} // namespace

TEST(TuningFuzz, DamagedTextsNeverBreakTheLoaderOrTheWriter)
{
    std::mt19937 random(20240611);
    const std::string folder = TestPaths::FreshFolder("TuningFuzz") + "\\";
    const CQuietLog quiet;

    int nFailedTexts = 0;
    for (int i = 0; i < kTexts; ++i)
    {
        const std::string text = Mutate(kSeed, random);
        TuningControl tree;
        nFailedTexts += Parse(tree, text) ? 0 : 1;

        // The editor's rows stay consistent on whatever was read.
        const int nRows = tree.GetRoot().GetRowCount();
        ASSERT_GE(nRows, 1);
        // Moves by -20 to 19 rows, often past either end of a small tree, so the two checks below
        // test the limits on the cursor.
        tree.MoveCursor(static_cast<int>(random() % 40) - 20);
        ASSERT_LT(tree.GetCursorRow(), nRows);
        ASSERT_GE(tree.GetCursorRow(), 0);
        if (i % 7 == 0)
        {
            // A filter of up to six characters cut from the damaged text itself, so it can hold
            // broken bytes or be empty. The + 1 also keeps the modulo from dividing by zero when
            // the text is empty.
            tree.GetFilter().SetText(text.substr(random() % (text.size() + 1), 6));
            tree.SetAllOpen(i % 2 == 0);
            ASSERT_EQ(tree.GetCursorRow(), 0);
        }

        // Whatever was read, the writer's text reads back without a bad line
        // and is stable from its first reading on.
        const std::string written = tree.GetSaveText();
        bool bParsed = false;
        const std::string once = Rewritten(written, bParsed);
        ASSERT_TRUE(bParsed) << "text " << i << ":\n" << written;
        const std::string twice = Rewritten(once, bParsed);
        ASSERT_TRUE(bParsed);
        ASSERT_EQ(once, twice) << "text " << i;

        if (i % 500 == 0)
        {
            const std::string file = folder + "damaged.txt";
            UtilsTestFiles::WriteFile(file, text);
            TuningControl fromFile;
            // The results of both loads are ignored, since damaged text may well be reported as
            // bad. The second load goes into the tree the first one filled, so it meets existing
            // nodes; only the saving afterwards must succeed.
            fromFile.LoadFile(file, TuningControl::LoadMarkUnused);
            fromFile.LoadFileOrResource(file, 201, TuningControl::LoadDropUnused);
            ASSERT_TRUE(fromFile.Save(folder + "saved.txt"));
        }
    }
    // The damage reached the parser: some texts had unreadable lines, not all.
    EXPECT_GT(nFailedTexts, kTexts / 20);
    // If every text failed, the round trips above would say little about lines that do parse.
    EXPECT_LT(nFailedTexts, kTexts);
}

TEST(TuningFuzz, ExtremeValuesReadBackThroughEveryLoader)
{
    std::mt19937 random(20261230);
    const std::string folder = TestPaths::FreshFolder("TuningExtremes") + "\\";
    const std::string file = folder + "values.txt";
    Storage::CDiskStorage disk;
    // The root is the folder that receives values.txt, so the storage loader below finds the same
    // file by its bare name.
    disk.SetRootPath(folder);
    GetMainStorage().AddStorage(&disk, true);
    const CQuietLog quiet;

    for (int i = 0; i < 300; ++i)
    {
        // Adds the round to failures reported inside ExpectSameValues, which knows nothing of it.
        SCOPED_TRACE(i);
        TuningControl tree;
        AddExtremeLeaves(tree, random);
        ASSERT_TRUE(tree.Save(file));
        const std::string written = tree.GetSaveText();

        TuningControl fromFile, fromFileOrResource, fromStorage;
        ASSERT_TRUE(fromFile.LoadFile(file, TuningControl::LoadMarkUnused)) << written;
        ASSERT_TRUE(fromFileOrResource.LoadFileOrResource(file, 201, TuningControl::LoadMarkUnused));
        ASSERT_TRUE(fromStorage.LoadStorageFile("values.txt", TuningControl::LoadMarkUnused));
        for (const TuningControl* pRead : {&fromFile, &fromFileOrResource, &fromStorage})
        {
            // Values are compared with a tolerance because the text has ten decimals; the text
            // itself must match exactly.
            ExpectSameValues(tree.GetRoot(), pRead->GetRoot());
            // The text read back is written again byte for byte.
            ASSERT_EQ(pRead->GetSaveText(), written);
        }
    }
    GetMainStorage().RemoveStorage(&disk);

    // The resource holds the writer's text of this tree.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    TuningControl tree;
    TuningControl::CParamDesc desc;
    // The leaves here and the text in resource 203 must stay in step: a change to a name, value,
    // limit or step on one side needs the same change on the other.
    tree.GetRoot().AddLeaf({"Extreme", "Plus"}, desc, {kInf});
    tree.GetRoot().AddLeaf({"Extreme", "NotANumber"}, desc, {std::numeric_limits<float>::quiet_NaN()});
    tree.GetRoot().AddLeaf({"Extreme", "Tiny"}, desc, {1e-10f});
    // desc is reused, so these settings reach only the leaf added after them. The three leaves
    // above keep the defaults.
    desc.bVector = desc.bHasMin = desc.bHasMax = true;
    desc.fMin = -kInf;
    desc.fMax = kInf;
    desc.nStepExp = 38;
    tree.GetRoot().AddLeaf({"Extreme", "Vector"}, desc, {-kInf, FLT_MIN, 3e38f});
    TuningControl fromResource;
    ASSERT_TRUE(fromResource.Load(203, TuningControl::LoadMarkUnused));
    EXPECT_EQ(fromResource.GetSaveText(), tree.GetSaveText());
    ExpectSameValues(tree.GetRoot(), fromResource.GetRoot());
}
