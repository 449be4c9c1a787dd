/*
 * Checks which nodes of a tuning tree get a row in the list, in what order, and how the cursor,
 * the open flags and the filter change that. Each test parses a small text into a fresh tree,
 * changes flags, selection or filter, and compares the listing, where a path is paired with an
 * element index. The steps inside a test build on each other, so moving one changes the rows
 * expected after it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Engine/Utils/TuningControl.h"
#include "TuningTestText.h"

using TuningTestText::Parse;
using TuningTestText::Rows;

namespace
{
// Fully open, this gives 13 rows: root 0, Fog 1, Color 2, r 3, g 4, Density 5, Water 6, Waves 7,
// its three values 8 to 10, Speed 11 and Top 12.
constexpr const char* kTree = "Fog.Density 1\nFog.Color.r 0.2\nFog.Color.g 0.3\n#Fog.Old 2\n"
                              "Water.Waves[] 1;2;3\nWater.Speed 4\nTop 5";

using Strings = std::vector<std::string>;
} // namespace

TEST(TuningRows, VisibleNodesInDisplayOrder)
{
    TuningControl tree;
    ASSERT_TRUE(Parse(tree, kTree));
    EXPECT_EQ(Rows(tree), (Strings{" -1", "Fog -1", "Water -1", "Top 0"}));

    TuningControl::CBranch& root = tree.GetRoot();
    root.FindBranch("Fog")->SetOpen(true);
    root.FindBranch("Fog")->FindBranch("Color")->SetOpen(true);
    root.FindBranch("Water")->SetOpen(true);
    tree.FindNode("Water.Waves")->SetOpen(true);
    // The unused leaf has no row; the open vector lists its values.
    EXPECT_EQ(Rows(tree),
              (Strings{" -1", "Fog -1", "Fog.Color -1", "Fog.Color.r 0", "Fog.Color.g 0", "Fog.Density 0", "Water -1",
                       "Water.Waves -1", "Water.Waves 0", "Water.Waves 1", "Water.Waves 2", "Water.Speed 0", "Top 0"}));
    // Valid rows end at 12 here; a number outside the list gives a null node, not the nearest row.
    EXPECT_EQ(root.GetRow(13, std::string()).pNode, nullptr);
    EXPECT_EQ(root.GetRow(-1, std::string()).pNode, nullptr);

    // Rows of paths agree with the listing; hidden or missing names give the
    // smallest integer, a missing leaf its branch's row.
    struct Case
    {
        Strings path;
        int nElement;
        int nRow;
    };
    // Waves has row 7, so its element 1 is at 7 + 1 + 1 = 9. Hidden Fog.Old gives INT_MIN plus
    // Fog's own row 1, so a hidden path shows by a negative row, not by INT_MIN alone.
    const Case cases[] = {
        {{}, -1, 0},       {{"Fog", "Color", "g"}, -1, 4},    {{"Water", "Waves"}, -1, 7},  {{"Water", "Waves"}, 1, 9},
        {{"Top"}, -1, 12}, {{"Fog", "Old"}, -1, INT_MIN + 1}, {{"Nope", "X"}, -1, INT_MIN}, {{"Fog", "Nope"}, -1, 1},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.nRow);
        EXPECT_EQ(root.RowOf(row.path, row.nElement), row.nRow);
    }

    // A branch whose leaves are all unused disappears with them.
    tree.FindNode("Fog.Color.r")->MarkUnused();
    tree.FindNode("Fog.Color.g")->MarkUnused();
    EXPECT_TRUE(root.FindBranch("Fog")->FindBranch("Color")->IsUnused());
    EXPECT_EQ(Rows(tree)[2], "Fog.Density 0");
}

TEST(TuningRows, CursorStaysOnVisibleRowsAndMarksTheSelection)
{
    TuningControl tree;
    ASSERT_TRUE(Parse(tree, kTree));
    tree.SetAllOpen(true);
    ASSERT_EQ(tree.GetRoot().GetRowCount(), 13);

    tree.MoveCursor(-5);
    EXPECT_EQ(tree.GetCursorRow(), 0);
    EXPECT_TRUE(tree.GetRoot().IsActive());

    // Row 9 is the second value of Waves. Two rows up, row 7 is the vector's own line, which
    // selects element -1.
    tree.MoveCursor(9);
    EXPECT_EQ(tree.GetSelection().path, "Water.Waves");
    EXPECT_EQ(tree.GetSelection().nElement, 1);
    TuningControl::CLeaf* pWaves = tree.FindNode("Water.Waves");
    EXPECT_TRUE(pWaves->IsActive());
    EXPECT_EQ(pWaves->GetSelectedElement(), 1);
    EXPECT_FALSE(tree.GetRoot().IsActive());

    tree.MoveCursor(-2);
    EXPECT_EQ(pWaves->GetSelectedElement(), -1);
    tree.MoveCursor(100);
    EXPECT_EQ(tree.GetCursorRow(), 12);
    EXPECT_EQ(tree.GetSelection().path, "Top");
    EXPECT_FALSE(pWaves->IsActive());

    // Rows hidden by the filter: the next move keeps the cursor on the list.
    tree.GetFilter().SetText("FOG.COLOR.G");
    // Only the root, Fog, Color and g are left, so row 12 is gone and a move by 0 lands on row 3.
    tree.MoveCursor(0);
    EXPECT_EQ(tree.GetCursorRow(), tree.GetRoot().GetRowCount() - 1);
    EXPECT_EQ(tree.GetSelection().path, "Fog.Color.g");

    tree.SetAllOpen(false);
    tree.GetFilter().Clear();
    // Fog.Color.g now lies inside closed branches, and a hidden selection counts as row 0.
    EXPECT_EQ(tree.GetCursorRow(), 0);
    EXPECT_EQ(Rows(tree), (Strings{" -1", "Fog -1", "Water -1", "Top 0"}));
}

TEST(TuningRows, SelectPathOpensTheWayToTheNode)
{
    TuningControl tree;
    ASSERT_TRUE(Parse(tree, kTree));
    tree.SelectPath({"Fog", "Color", "g"}, -1);
    EXPECT_TRUE(tree.GetRoot().FindBranch("Fog")->GetOpenFlag());
    EXPECT_TRUE(tree.GetRoot().FindBranch("Fog")->FindBranch("Color")->GetOpenFlag());
    EXPECT_EQ(tree.GetCursorRow(), 4);
    EXPECT_EQ(tree.GetSelection().pNode, tree.FindNode("Fog.Color.g"));

    // A hidden node puts the cursor on the first row; a missing path opens
    // what exists of it.
    tree.SelectPath({"Fog", "Old"}, -1);
    EXPECT_EQ(tree.GetCursorRow(), 0);
    tree.SelectPath({"Water", "Nope", "X"}, -1);
    EXPECT_TRUE(tree.GetRoot().FindBranch("Water")->GetOpenFlag());
    EXPECT_EQ(tree.GetCursorRow(), 0);
}

TEST(TuningRows, FilterShowsMatchingPathsAndOpensTheirBranches)
{
    TuningControl tree;
    ASSERT_TRUE(Parse(tree, "Water.Reflection 1\nWater.Speed 2\nLake.Water.Rain 3\nFog.Range 4"));
    TuningControl::CVisibleFilter& filter = tree.GetFilter();
    for (const char c : std::string("WATER.R"))
        EXPECT_TRUE(filter.AppendChar(c));
    EXPECT_EQ(filter.GetText(), "WATER.R");
    EXPECT_EQ(filter.GetWords(), (Strings{"WATER", "R"}));
    EXPECT_EQ(Rows(tree),
              (Strings{" -1", "Water -1", "Water.Reflection 0", "Lake -1", "Lake.Water -1", "Lake.Water.Rain 0"}));
    // The filter shows what is below Lake without setting its open flag; the two states are kept
    // apart.
    EXPECT_FALSE(tree.GetRoot().FindBranch("Lake")->GetOpenFlag());

    // A word matched by a branch shows its whole subtree under it.
    EXPECT_TRUE(filter.Backspace());
    EXPECT_EQ(filter.GetText(), "WATER.");
    // Water matches the word itself, so it is listed but stays closed. Lake is opened because its
    // match lies deeper.
    EXPECT_EQ(Rows(tree), (Strings{" -1", "Water -1", "Lake -1", "Lake.Water -1"}));
    tree.GetRoot().FindBranch("Water")->SetOpen(true);
    EXPECT_EQ(Rows(tree).size(), 6u);

    // Opening a branch ends what the filter opened below it.
    tree.GetRoot().SetOpen(true);
    // Water stays open by its own flag, while Lake, which only the filter had opened, shuts.
    EXPECT_EQ(Rows(tree), (Strings{" -1", "Water -1", "Water.Reflection 0", "Water.Speed 0", "Lake -1"}));

    struct Case
    {
        const char* text;
        const char* rewritten;
        size_t nWords;
    };
    // Empty words vanish, the text ends at the '-', and a single trailing dot is kept without
    // adding a word.
    const Case cases[] = {{"..", "", 0}, {".WATER..R", "WATER.R", 2}, {"FOG-X.Y", "FOG", 1}, {"A_1.", "A_1.", 1}};
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.text);
        EXPECT_TRUE(filter.SetText(row.text));
        EXPECT_EQ(filter.GetText(), row.rewritten);
        EXPECT_EQ(filter.GetWords().size(), row.nWords);
    }
    EXPECT_TRUE(filter.Clear());
    EXPECT_FALSE(filter.Backspace());
    EXPECT_TRUE(tree.FindNode("Fog.Range")->GetFilterMatch());
}
