/*
 * Checks the text form of tuning parameters in both directions: how lines become leaves, open
 * flags and a selection, and what the tree writes back. Most tests parse lines, mark the leaves
 * used and compare the save text exactly, so number format, line order and trailing blanks all
 * count. The later ones go through files, resources and the main storage, and check what is
 * logged, what is returned and what survives when a line cannot be read or a file cannot be
 * replaced. A load that returns false has still taken in the good lines.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cfloat>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Utils/TextFiles.h"
#include "Engine/Utils/TuningControl.h"
#include "Utils/TuningStructLoader.h"
#include "TuningTestText.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"
#include "UtilsTestFiles.h"

using TuningTestText::Parse;

namespace
{
// Logged once for each value beyond the first on a name without []: "2;3" gives it once, "2;3;4"
// twice.
constexpr const char* kNonVector = "Ошибка файла настроек: невекторный параметр содержит более одного значения.\n";
constexpr const char* kRedefined = "ошибка файла настроек: неуникальное имя параметра ...A.B\n";

// Columns count from 0 and a tab advances to column 4: the x in "A.B 1 x" is at 6, and with a tab
// in front at 4 + 6 = 10. The line is 1 because the parser gets one line at a time.
std::string ColumnError(unsigned nColumn)
{
    return "Get : Error: Expected command or object tag [Line: 1; Column: " + std::to_string(nColumn) + "]\n";
}

// The file as written in text mode.
std::string OnDisk(const std::string& text)
{
    std::string result;
    for (const char c : text)
        result += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return result;
}

// Counts matches that do not overlap. The part must not be empty, since an empty one would be
// found again at the same place without end.
size_t Count(const std::string& text, const std::string& part)
{
    size_t nCount = 0;
    for (size_t nAt = text.find(part); nAt != std::string::npos; nAt = text.find(part, nAt + part.size()))
        ++nCount;
    return nCount;
}

// Every leaf marked used, as after the program has bound them all.
void UseAll(TuningControl::CBranch& branch)
{
    for (auto& child : branch.GetBranches())
        UseAll(child.second);
    // Leaves marked unused are skipped, so that the '#' of their lines can still be checked in the
    // saved text.
    for (auto& child : branch.GetLeaves())
        if (!child.second.IsUnused())
            child.second.GetValuePointers();
}
} // namespace

TEST(TuningText, LinesDefineParametersAndWriteBack)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> lines;
        bool bParsed; // of the last line
        std::string saved;
        // Empty means that nothing at all may be logged; otherwise one message, repeated as often
        // as it is expected.
        std::string logged;
    };
    // A trailing error does not undo a line: "A.B 1 x" logs column 6 but still returns true and
    // keeps 1. On a scalar the last value wins, so "2;3;4" leaves 4. Steps come back as powers of
    // ten, 0.05 as 0.1, while 0.5 and -1 leave no step in the text. Numbers too big for a float
    // become the largest float, yet "0e999" stays 0. "%Nope" and "%A.B" are accepted without
    // effect, as only branches and vectors can be open. Text after a leading line break is not
    // read.
    const Case cases[] = {
        {"plain value", {"A.B 2"}, true, "A.B 2.0000000000\n", ""},
        {"two values on a scalar", {"A.B 2;3"}, true, "A.B 3.0000000000\n", kNonVector},
        {"three values on a scalar", {"A.B 2;3;4"}, true, "A.B 4.0000000000\n", std::string(kNonVector) + kNonVector},
        {"vector", {"A.B[] 2;3"}, true, "A.B[] 2.0000000000; 3.0000000000\n", ""},
        {"blank inside []", {"  A.B  [ ]  2 ; 3"}, false, "", ""},
        {"tabs and spaces",
         {"\tA.B[]\t2 ;\t3  <  0 , 4 >  ( -3 )  { X = 1 }\r"},
         true,
         "A.B[] 2.0000000000; 3.0000000000 <0.0000000000, 4.0000000000> (-3) {X = 1.000000}\n",
         ""},
        {"inf is zero", {"A.B inf"}, true, "A.B 0.0000000000\n", ""},
        {"step 0.5", {"A.B 1 0.5"}, true, "A.B 1.0000000000\n", ""},
        {"step -1", {"A.B 1 -1"}, true, "A.B 1.0000000000\n", ""},
        {"step 0.05", {"A.B 1 0.05"}, true, "A.B 1.0000000000 0.1000000015\n", ""},
        {"step 0.1 as written", {"A.B 1 0.1000000015"}, true, "A.B 1.0000000000 0.1000000015\n", ""},
        {"step 1e11 as written", {"A.B 1 99999997952"}, true, "A.B 1.0000000000 99999997952.0000000000\n", ""},
        {"step 0.01", {"A.B 1 0.01"}, true, "A.B 1.0000000000 0.0099999998\n", ""},
        {"step 1000", {"A.B 1 1000"}, true, "A.B 1.0000000000 1000.0000000000\n", ""},
        {"minimum only", {"A.B 1 <0, >"}, true, "A.B 1.0000000000 <0.0000000000, >\n", ""},
        {"maximum only", {"A.B 1 <, 5>"}, true, "A.B 1.0000000000 <, 5.0000000000>\n", ""},
        {"int", {"A.B 1.5 (int)"}, true, "A.B 1.5000000000 (int)\n", ""},
        {"bool", {"A.B 1 (bool)"}, true, "A.B 1.0000000000 (bool)\n", ""},
        {"float word", {"A.B 1 (float)"}, true, "A.B 1.0000000000\n", ""},
        {"precision", {"A.B 1 (+2)"}, true, "A.B 1.0000000000 (2)\n", ""},
        {"unknown type word",
         {"A.B 1 (widget)"},
         true,
         "A.B 1.0000000000\n",
         "Ошибка файла настроек: неизвестный тип параметра: widget \n"},
        {"items",
         {"A.B 1 {One = 1} {_Two2 = 2.5e0}"},
         true,
         "A.B 1.0000000000 {One = 1.000000} {_Two2 = 2.500000}\n",
         ""},
        {"number forms",
         {"A.B[] .5;5.;-1e2;+2E-1"},
         true,
         "A.B[] 0.5000000000; 5.0000000000; -100.0000000000; 0.2000000030\n",
         ""},
        {"too large for a float",
         {"A.B 1e39;"},
         true,
         "A.B 340282346638528859811704183484516925440.0000000000\n",
         ColumnError(9)},
        {"beyond a double", {"A.B 1e999"}, true, "A.B 340282346638528859811704183484516925440.0000000000\n", ""},
        {"zero to a huge power", {"A.B 0e999"}, true, "A.B 0.0000000000\n", ""},
        {"redefined with another type", {"A.B 1 (int)", "A.B 2"}, true, "A.B 2.0000000000\n", kRedefined},
        {"word after the value", {"A.B 1 x"}, true, "A.B 1.0000000000\n", ColumnError(6)},
        {"tab before the word", {"\tA.B 1 x"}, true, "A.B 1.0000000000\n", ColumnError(10)},
        {"exponent without digits", {"A.B 1e"}, true, "A.B 1.0000000000\n", ColumnError(6)},
        {"unclosed type keeps its word", {"A.B 1 (int"}, true, "A.B 1.0000000000 (int)\n", ColumnError(6)},
        {"name only", {"A.B"}, false, "", ""},
        {"blanks only", {"   "}, false, "", ""},
        {"digits as a name", {"45 3"}, true, "45 3.0000000000\n", ""},
        {"empty line", {""}, true, "", ""},
        {"line break first", {"\r\nA.B 1"}, true, "", ""},
        {"comments", {"; x", "/ y", "\\ z"}, true, "", ""},
        {"open line of a branch", {"A.B 1", "%A"}, true, "A.B 1.0000000000\n%A \n", ""},
        {"open line of a vector", {"A.B[] 1", "%A.B[]"}, true, "A.B[] 1.0000000000\n%A.B[] \n", ""},
        {"open line of nothing", {"A.B 1", "%Nope", "%A.B"}, true, "A.B 1.0000000000\n", ""},
        {"open line with trailing text", {"A.B 1", "%A junk"}, true, "A.B 1.0000000000\n%A \n", ColumnError(3)},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        TuningControl tree;
        const LogCapture watch;
        // Overwritten for each line, so only the result of the last one is compared; the lines
        // before it just prepare the tree.
        bool bParsed = false;
        for (const std::string& line : row.lines)
            bParsed = tree.GetLoader().ParseLine(line, TuningControl::LoadMarkUnused);
        EXPECT_EQ(bParsed, row.bParsed);
        UseAll(tree.GetRoot());
        EXPECT_EQ(tree.GetSaveText(), row.saved);
        const std::string logged = watch.Text();
        if (row.logged.empty())
        {
            EXPECT_EQ(logged, "");
        }
        else
        {
            // Compares how often the first expected message occurs in the log with how often the
            // row repeats it. For three values on a scalar both counts are 2. Other messages in
            // the log do not fail the row, which is why the whole log is printed on a mismatch.
            EXPECT_EQ(Count(logged, row.logged.substr(0, row.logged.find('\n') + 1)),
                      Count(row.logged, row.logged.substr(0, row.logged.find('\n') + 1)))
                << logged;
        }
    }
}

TEST(TuningText, NonFiniteNumbersAreWrittenAsNumbersTheReaderTakes)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const std::string largest = "340282346638528859811704183484516925440.0000000000";
    // Both limit flags are set, so when the maximum is missing from the saved text, its NaN value
    // is the reason and not an absent flag.
    TuningControl::CParamDesc limited;
    limited.bHasMin = limited.bHasMax = true;
    limited.fMin = -kInf;
    limited.fMax = kNaN;
    limited.items = {{"Far", kInf}, {"None", kNaN}};
    const struct
    {
        const char* pszName;
        float fValue;
        TuningControl::CParamDesc desc;
        std::string saved;
        float fReadBack;
        bool bLogged;
    } rows[] = {
        {"largest", FLT_MAX, {}, "A.B " + largest + "\n", FLT_MAX, false},
        {"plus infinity", kInf, {}, "A.B " + largest + "\n", FLT_MAX, false},
        {"minus infinity", -kInf, {}, "A.B -" + largest + "\n", -FLT_MAX, false},
        {"not a number", kNaN, {}, "A.B 0.0000000000\n", 0.0f, true},
        // A NaN limit limits nothing.
        {"limits and items", 1.0f, limited,
         "A.B 1.0000000000 <-" + largest +
             ", > {Far = 340282346638528859811704183484516925440.000000} {None = 0.000000}\n",
         1.0f, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        TuningControl tree;
        // The leaf is added directly because text cannot produce these values: the reader turns
        // "inf" into 0 and "1e999" into the largest float.
        tree.GetRoot().AddLeaf({"A", "B"}, row.desc, {row.fValue});
        UseAll(tree.GetRoot());
        const LogCapture watch;
        const std::string saved = tree.GetSaveText();
        EXPECT_EQ(saved, row.saved);
        // Infinities are replaced by the largest float silently; only NaN is reported, as it has
        // no nearest number.
        EXPECT_EQ(watch.Contains("TuningControl: 'A.B' holds no number; written as 0\n"), row.bLogged);

        TuningControl reread;
        ASSERT_TRUE(Parse(reread, saved));
        // An exact comparison is right here: the digits written for the largest float read back as
        // that same float.
        EXPECT_EQ(reread.FindNode("A.B")->PeekValues()[0].GetFloat(), row.fReadBack);
    }
}

TEST(TuningText, PlainValueHasTheDefaultDescription)
{
    TuningControl tree;
    ASSERT_TRUE(Parse(tree, "A.B 2"));
    const TuningControl::CParamDesc& desc = tree.FindNode("A.B")->GetDesc();
    EXPECT_EQ(desc.type, TuningControl::TypeFloat);
    // The step is held as a power of ten, so 0 stands for a step of 1. This is what a line without
    // a step gets.
    EXPECT_EQ(desc.nStepExp, 0);
    EXPECT_EQ(desc.nPrecisionExp, -5);
    EXPECT_FALSE(desc.bHasMin || desc.bHasMax || desc.bVector || desc.bUnused);
    EXPECT_TRUE(desc.items.empty());
}

TEST(TuningText, MarkedLinesByLoadMode)
{
    struct Case
    {
        TuningControl::ELoadMode mode;
        bool bDefined;
        bool bUnused;
        const char* saved;
    };
    // The mode decides what a '#' line becomes: nothing, an ordinary leaf, or a leaf that keeps
    // its mark and is saved with '#' again. A dropped line still counts as parsed. A.B is saved
    // before Plain although it was read later, because the root's own leaves come last.
    const Case cases[] = {
        {TuningControl::LoadDropUnused, false, false, "Plain 1.0000000000\n"},
        {TuningControl::LoadAsUsed, true, false, "A.B 2.0000000000\nPlain 1.0000000000\n"},
        {TuningControl::LoadMarkUnused, true, true, "#A.B 2.0000000000\nPlain 1.0000000000\n"},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.mode);
        TuningControl tree;
        ASSERT_TRUE(tree.GetLoader().ParseLine("Plain 1", row.mode));
        ASSERT_TRUE(tree.GetLoader().ParseLine("#A.B 2", row.mode));
        EXPECT_EQ(tree.Exists("A.B"), row.bDefined);
        // FindNode's result is dereferenced, so it is asked only in the modes where the leaf
        // exists.
        if (row.bDefined)
        {
            EXPECT_EQ(tree.FindNode("A.B")->IsUnused(), row.bUnused);
        }
        UseAll(tree.GetRoot());
        EXPECT_EQ(tree.GetSaveText(), row.saved);
    }
}

TEST(TuningText, ExampleLinesWriteBackByteForByte)
{
    // The text must already be in the writer's own form for this to hold: ten decimals for values,
    // steps and limits, six for items, numbers rounded to a float (0.79 as 0.7900000215), and
    // lines in tree order.
    const std::string text = "#Tuning.Colors.ActiveAdd.r 0.7900000215 0.0099999998 <0.0000000000, 1.0000000000> (-3)\n"
                             "Tuning.Pos.x 10.0000000000 10.0000000000 <0.0000000000, > (int)\n"
                             "ControlledCamera.AspectRatio 1.7799999714 {AR_4_3 = 1.330000} {AR_5_4 = 1.250000} "
                             "{AR_16_9 = 1.780000} {AR_16_10 = 1.600000}\n";
    TuningControl tree;
    ASSERT_TRUE(Parse(tree, text));
    UseAll(tree.GetRoot());
    EXPECT_EQ(tree.GetSaveText(), text);
    EXPECT_EQ(tree.FindNode("Tuning.Pos.x")->GetDesc().nStepExp, 1);
    // 0.0099999998 is the float nearest to 0.01 and lies slightly below it; it must still give -2
    // and not slip to -3, or the step would shrink with each save and load.
    EXPECT_EQ(tree.FindNode("Tuning.Colors.ActiveAdd.r")->GetDesc().nStepExp, -2);
}

TEST(TuningText, WriterOrderOpenLinesAndSelection)
{
    TuningControl tree;
    // B comes before A, and the '%' lines are not in tree order, so the expected text shows that
    // leaves and open lines follow the order in which the tree got its branches, neither the
    // alphabet nor the order of the '%' lines. B.Closed.Open is opened while B.Closed stays shut.
    ASSERT_TRUE(Parse(tree, "Top 1\nB.Inner.Deep 2\nB.Leaf 3\nA.Vec[] 4;5\nB.Closed.Open.X 6\n"
                            "%B\n%A.Vec[]\n%B.Closed.Open\n(B.Leaf)"));
    UseAll(tree.GetRoot());
    // Branches before leaves, depth first, the root's own leaves last;
    // branches opened only by the filter are not written.
    tree.GetFilter().SetText("DEEP");
    // Makes sure the filter really has opened B.Inner; without that, its absence from the '%'
    // lines below would prove nothing.
    ASSERT_TRUE(tree.GetRoot().FindBranch("B")->FindBranch("Inner")->IsFilterOpened());
    // The filter hides most leaves at this point, but saving ignores it and writes them all. The
    // open root gets no '%' line, and an open branch is listed even when its parent is closed. The
    // selection comes last.
    EXPECT_EQ(tree.GetSaveText(), "B.Inner.Deep 2.0000000000\n"
                                  "B.Closed.Open.X 6.0000000000\n"
                                  "B.Leaf 3.0000000000\n"
                                  "A.Vec[] 4.0000000000; 5.0000000000\n"
                                  "Top 1.0000000000\n"
                                  "%B \n"
                                  "%B.Closed.Open \n"
                                  "%A.Vec[] \n"
                                  "(B.Leaf) \n");
}

TEST(TuningText, SaveThenLoadGivesTheSameTree)
{
    std::string values;
    // Builds "0.000000;1.250000;..." up to 248.750000, with no separator before the first value.
    // Steps of 1.25 are exact in a float, so the vector loses nothing on the way.
    for (int i = 0; i < 200; ++i)
        values += (i ? ";" : "") + std::to_string(i * 1.25);
    const std::string text = "#Water.Old 3 0.01\nWater.Speed -0.125 0.1 <-1, 1> (-2)\nWater.Waves[] " + values +
                             " 10 (int)\nWater.On 1 (bool)\nCam.Aspect 1.6 {AR_4_3 = 1.33} {AR_16_10 = 1.6}\n"
                             "Tiny 1e-20\nRoot 5\n%Water\n%Water.Waves[]\n(Water.Speed)";
    TuningControl first;
    ASSERT_TRUE(Parse(first, text));
    // Only two leaves are asked for, and the same two again in the second tree, so that both trees
    // have the same leaves in use when their save texts are compared.
    first.GetValuePointer("Water.Speed");
    first.GetValuePointers("Water.Waves");
    const std::string folder = TestPaths::FreshFolder("TuningRoundTrip") + "\\";
    ASSERT_TRUE(first.Save(folder + "values.txt"));
    EXPECT_EQ(UtilsTestFiles::ReadFile(folder + "values.txt"), OnDisk(first.GetSaveText()));

    TuningControl second;
    const LogCapture watch;
    ASSERT_TRUE(second.LoadFile(folder + "values.txt", TuningControl::LoadMarkUnused));
    // A silent log shows that the reader takes everything the writer produces, including the blank
    // left after '%' and selection lines.
    EXPECT_EQ(watch.Text(), "");
    second.GetValuePointer("Water.Speed");
    second.GetValuePointers("Water.Waves");
    EXPECT_EQ(second.GetSaveText(), first.GetSaveText());
    EXPECT_EQ(second.FindNode("Water.Waves")->PeekValues().size(), 200u);
    // LoadFile applies the selection line itself; no SelectPath call is needed afterwards.
    EXPECT_EQ(second.GetSelection().path, "Water.Speed");
}

TEST(TuningText, SaveKeepsFiveRotatedBackups)
{
    const std::string folder = TestPaths::FreshFolder("TuningBackups") + "\\";
    const std::string file = folder + "values.txt";
    UtilsTestFiles::WriteFile(file, "current");
    // All five backup places are filled, so the save has to push the oldest out: the file becomes
    // .bak1, .bak1 becomes .bak2, and "backup 5" is gone.
    for (int i = 1; i <= 5; ++i)
        UtilsTestFiles::WriteFile(file + ".bak" + std::to_string(i), "backup " + std::to_string(i));

    TuningControl tree;
    // Asking for a name that does not exist creates it with the value 0, which gives the tree one
    // line to save.
    tree.GetValuePointer("Saved");
    ASSERT_TRUE(tree.Save(file));
    EXPECT_EQ(UtilsTestFiles::ReadFile(file), "Saved 0.0000000000\r\n");
    EXPECT_EQ(UtilsTestFiles::ReadFile(file + ".bak1"), "current");
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(UtilsTestFiles::ReadFile(file + ".bak" + std::to_string(i)), "backup " + std::to_string(i - 1));
    EXPECT_FALSE(FileExists((file + ".tmp").c_str()));

    // A first save with no file and no backups yet.
    const std::string fresh = folder + "fresh.txt";
    ASSERT_TRUE(tree.Save(fresh));
    EXPECT_EQ(UtilsTestFiles::ReadFile(fresh), "Saved 0.0000000000\r\n");
    // With no earlier file there is nothing to keep, so no backup is made.
    EXPECT_FALSE(FileExists((fresh + ".bak1").c_str()));
}

TEST(TuningText, FailedSavesSayFalseAndLoseNothing)
{
    const std::string folder = TestPaths::FreshFolder("TuningFailedSave") + "\\";
    TuningControl tree;
    tree.GetValuePointer("Kept");

    const std::string readOnly = folder + "locked.txt";
    UtilsTestFiles::WriteFile(readOnly, "old values");
    UtilsTestFiles::WriteFile(readOnly + ".bak1", "old backup");
    // A read-only target has to be refused before the backups are rotated; otherwise "old backup"
    // would be pushed on by a save that then fails.
    ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    {
        const LogCapture watch;
        EXPECT_FALSE(tree.Save(readOnly));
        EXPECT_TRUE(watch.Contains("TuningControl::Save: '" + readOnly + "' is read-only"));
    }
    // Windows does not delete a file while this attribute is set, so it is taken off once the save
    // has been tried.
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(UtilsTestFiles::ReadFile(readOnly), "old values");
    EXPECT_EQ(UtilsTestFiles::ReadFile(readOnly + ".bak1"), "old backup");
    // The new text stays behind in the .tmp file, so the values that could not be put in place are
    // not lost.
    EXPECT_EQ(UtilsTestFiles::ReadFile(readOnly + ".tmp"), "Kept 0.0000000000\r\n");

    // A file held open without sharing cannot be replaced.
    const std::string held = folder + "held.txt";
    UtilsTestFiles::WriteFile(held, "held values");
    // Share mode 0 keeps others from opening, renaming or deleting the file until this handle is
    // closed, which makes the replacement fail although the file is not read-only.
    const HANDLE hHeld = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    {
        const LogCapture watch;
        EXPECT_FALSE(tree.Save(held));
        EXPECT_TRUE(watch.Contains("TuningControl::Save: cannot replace '" + held + "'"));
    }
    // Must come before the reads below, as the open handle would refuse them too.
    CloseHandle(hHeld);
    EXPECT_EQ(UtilsTestFiles::ReadFile(held), "held values");
    EXPECT_EQ(UtilsTestFiles::ReadFile(held + ".tmp"), "Kept 0.0000000000\r\n");

    // No folder for the .tmp file: nothing is touched.
    const LogCapture watch;
    EXPECT_FALSE(tree.Save(folder + "missing\\values.txt"));
    EXPECT_TRUE(watch.Contains("TuningControl::Save: cannot create"));
}

TEST(TuningText, ResourceLoadLogsABadLineAndGoesOn)
{
    TuningControl tree;
    // Loading a resource does what a file load does: it opens the root, applies the open lines and
    // ends by selecting the node of the selection line.
    ASSERT_TRUE(tree.Load(201, TuningControl::LoadMarkUnused));
    EXPECT_EQ(*tree.GetValuePointer("Fog.Density"), 0.5f);
    EXPECT_EQ(tree.FindNode("Water.Waves")->PeekValues().size(), 2u);
    EXPECT_TRUE(tree.FindNode("Water.Old")->IsUnused());
    EXPECT_TRUE(tree.GetRoot().GetOpenFlag());
    EXPECT_TRUE(tree.GetRoot().FindBranch("Fog")->GetOpenFlag());
    EXPECT_TRUE(tree.FindNode("Water.Waves")->GetOpenFlag());
    // The selection line puts the cursor on its node.
    EXPECT_EQ(tree.GetSelection().path, "Fog.Color.r");
    EXPECT_EQ(tree.GetSelection().pNode, tree.FindNode("Fog.Color.r"));

    TuningControl broken;
    {
        const LogCapture watch;
        // The result is false because of the line without a value, yet the parameters before and
        // after it exist.
        EXPECT_FALSE(broken.Load(202, TuningControl::LoadMarkUnused));
        EXPECT_TRUE(watch.Contains("TuningControl: a line of resource 202 cannot be read: 'Second.Value'\n"));
    }
    EXPECT_TRUE(broken.Exists("First.Value"));
    EXPECT_TRUE(broken.Exists("Third.Value"));

    // Here a resource that does not exist is a failure, unlike in LoadFileOrResource, where having
    // neither source is accepted.
    EXPECT_FALSE(broken.Load(999, TuningControl::LoadMarkUnused));
    EXPECT_FALSE(broken.Load(0, TuningControl::LoadMarkUnused));
}

TEST(TuningText, FileLoadLogsEveryBadLineAndGoesOn)
{
    const std::string folder = TestPaths::FreshFolder("TuningLoadFile") + "\\";
    const std::string file = folder + "values.txt";
    UtilsTestFiles::WriteFile(file, "One 1\r\nTwo\r\n   \nThree 3");
    TuningControl tree;
    const LogCapture watch;
    EXPECT_FALSE(tree.LoadFile(file, TuningControl::LoadMarkUnused));
    // The line keeps its line break.
    EXPECT_TRUE(watch.Contains("ошибка описания параметра в строке 2 'Two\r\n"));
    EXPECT_TRUE(watch.Contains("ошибка описания параметра в строке 3 '   \n"));
    EXPECT_TRUE(tree.Exists("Three"));

    const LogCapture missing;
    EXPECT_FALSE(tree.LoadFile(folder + "none.txt", TuningControl::LoadMarkUnused));
    EXPECT_TRUE(missing.Contains("ERROR: File '" + folder + "none.txt' not found\n"));
}

TEST(TuningText, FileOrResourceLoadLogsABadLineAndGoesOn)
{
    const std::string folder = TestPaths::FreshFolder("TuningFileOrResource") + "\\";
    const std::string file = folder + "values.txt";
    UtilsTestFiles::WriteFile(file, "One 1\nTwo\nThree 3\n");

    TuningControl tree;
    {
        const LogCapture watch;
        // A file that exists is used even if it has a bad line: the result is false, but the
        // resource is not loaded in its place, so Fog.Density stays undefined.
        EXPECT_FALSE(tree.LoadFileOrResource(file, 201, TuningControl::LoadMarkUnused));
        EXPECT_TRUE(watch.Contains("TuningControl: a line of '" + file + "' cannot be read: 'Two'\n"));
    }
    EXPECT_TRUE(tree.Exists("One"));
    EXPECT_TRUE(tree.Exists("Three"));
    EXPECT_FALSE(tree.Exists("Fog.Density"));

    // No file: the resource.
    EXPECT_TRUE(tree.LoadFileOrResource(folder + "none.txt", 201, TuningControl::LoadMarkUnused));
    EXPECT_TRUE(tree.Exists("Fog.Density"));
    // With the file missing, the result is that of the resource, and 202 has a line that cannot be
    // read.
    EXPECT_FALSE(tree.LoadFileOrResource(folder + "none.txt", 202, TuningControl::LoadMarkUnused));
    // Neither: nothing failed.
    EXPECT_TRUE(tree.LoadFileOrResource(folder + "none.txt", 999, TuningControl::LoadMarkUnused));
}

TEST(TuningText, StorageLoadReadsThroughTheMainStorage)
{
    TuningControl tree;
    // False reports a line that could not be read; the values checked next show that loading went
    // on regardless.
    EXPECT_FALSE(tree.LoadStorageFile("TuningStorage.txt", TuningControl::LoadMarkUnused));
    EXPECT_EQ(*tree.GetValuePointer("Storage.B"), 2.0f);
    EXPECT_EQ(*tree.GetValuePointer("Storage.C"), 3.0f);

    const LogCapture watch;
    // A missing file is logged but returns true, where LoadFile returns false for one. A caller
    // cannot tell from the result that nothing was loaded.
    EXPECT_TRUE(tree.LoadStorageFile("NoSuchTuning.txt", TuningControl::LoadMarkUnused));
    EXPECT_TRUE(watch.Contains("Error: Failed to open strings file name \"NoSuchTuning.txt\".\n"));
}

TEST(TuningText, SelectionSurvivesLoadsWithoutOne)
{
    TuningControl tree;
    ASSERT_TRUE(Parse(tree, "A.X 1\nA.Y 2\n(A.Y)"));
    EXPECT_EQ(tree.GetSelection().path, "A.Y");
    // Resource 202 brings no selection line, so the earlier choice has to stay, even though this
    // load returns false. Resource 201 has one, and it replaces A.Y.
    EXPECT_FALSE(tree.Load(202, TuningControl::LoadMarkUnused));
    EXPECT_EQ(tree.GetSelection().path, "A.Y");
    ASSERT_TRUE(tree.Load(201, TuningControl::LoadMarkUnused));
    EXPECT_EQ(tree.GetSelection().path, "Fog.Color.r");
}

// The loader finds what it or anyone else added before, wherever in a
// branch's list it lies: nothing is added twice, a name defined twice is
// reported once it exists, and the lines keep their order.
TEST(TuningText, LoadsFindWhatTheTreeHoldsAlreadyAndKeepTheOrder)
{
    TuningControl tree;
    // The first load leaves A with First and Second. The two calls after it add a leaf to that
    // branch and a whole new branch C, which the second load has to find rather than create again.
    ASSERT_TRUE(Parse(tree, "A.First 1\nA.Second 2\nB.Value 3"));
    // Added between loads, not by a load.
    tree.GetOrCreateValue("A.Between", 4.0f);
    tree.GetOrCreateValue("C.Other", 5.0f);
    const LogCapture log;
    ASSERT_TRUE(Parse(tree, "A.Between 6\nA.Third 7\nC.Other 8\nA.First 9"));
    // Between, Other and First exist already and are reported, one message each; Third is new and
    // is not. A count of 1 or 2 would mean that a leaf was missed.
    EXPECT_EQ(log.Count("неуникальное имя параметра"), 3u) << log.Text();
    const TuningControl::CBranch* pA = tree.GetRoot().FindBranch("A");
    ASSERT_NE(pA, nullptr);
    std::vector<std::string> names;
    for (const auto& leaf : pA->GetLeaves())
        names.push_back(leaf.first);
    // Redefining First does not move it to the end, and Third goes after Between, which was added
    // outside a load.
    EXPECT_EQ(names, (std::vector<std::string>{"First", "Second", "Between", "Third"}));
    EXPECT_EQ(tree.GetRoot().GetBranches().size(), 3u);
    // The later line wins over both an earlier line and a value set by the program: 4 becomes 6
    // here, and A.First goes from 1 to 9.
    EXPECT_EQ(*tree.GetValuePointer("A.Between"), 6.0f);
    EXPECT_EQ(*tree.GetValuePointer("A.First"), 9.0f);
    EXPECT_EQ(*tree.GetValuePointer("C.Other"), 8.0f);
}
