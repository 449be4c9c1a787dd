/*
 * Sends key codes to a TuningControl and checks what they do to the cursor, values, filter and
 * open branches, and what the change handler is told. The fixture parses one small tree and
 * attaches a recording handler and a fake input that stands in for held Control and Shift keys.
 * Most tests select a node, press keys, then compare values, row numbers and the recorded
 * announcements in order. The fake input is shared by the tests, so it is cleared before each one
 * that uses it. The last test needs no tree: it checks the choice of action for a key as a plain
 * table.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cfloat>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Utils/TuningControl.h"
#include "Support/FakeSystemInput.h"
#include "TuningTestText.h"
#include "Utils/TuningKeyAction.h"

using TuningTestText::Parse;
using TuningTestText::Rows;

namespace
{
// Drawing is on from the start, so keys act at once. With the branches closed there are five rows:
// the root, Tuning, Cam, Water and Top. Many checks below count on the values, the order of the
// items and the number of leaves under Water.
constexpr const char* kTree = "Tuning.EnableDraw 1 (bool)\n"
                              "Cam.Aspect 1.6 {AR_4_3=1.3333} {AR_5_4=1.25} {AR_16_9=1.7778} {AR_16_10=1.6}\n"
                              "Cam.Mode 0 {A=0} {B=1} {C=2}\n"
                              "Cam.Count 3 (int)\n"
                              "Cam.Near 1 <0, 10>\n"
                              "Cam.Fov 45\n"
                              "Water.Waves[] 1;2;3\n"
                              "Water.Single[] 7\n"
                              "Water.Speed 4\n"
                              "Water.Refraction 2\n"
                              "Top 5";

// Outlives the single tests, so keys held at the end of one would still be held in the next if
// they were not cleared.
FakeSystemInput s_Keys;

// The key stays held for every later OnKey until it is released here or the set is cleared.
void Hold(int nVirtualKey, bool bHeld)
{
    if (bHeld)
        s_Keys.m_Held.insert(nVirtualKey);
    else
        s_Keys.m_Held.erase(nVirtualKey);
}

using Announcements = std::vector<std::pair<std::string, float>>;

class RecordingHandler : public TuningControl::CChangeHandler
{
public:
    void OnTuningValueChanged(const std::string& name, const float& fValue) override
    {
        // Appends in call order and never clears by itself, so a test sees everything since the
        // start unless it empties the list.
        announced.emplace_back(name, fValue);
    }

    Announcements announced;
};

using Strings = std::vector<std::string>;

class TuningKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Keys.m_Held.clear();
        tree.SetInput(&s_Keys);
        tree.SetChangeHandler(&handler);
        // The handler is already attached here, yet several tests compare its full list without
        // clearing it, so they rely on parsing to announce nothing. A failure here is fatal and
        // skips the test body.
        ASSERT_TRUE(Parse(tree, kTree));
    }

    void Keys(std::initializer_list<int> keys)
    {
        for (const int nKey : keys)
            tree.OnKey(nKey);
    }

    // Without an element number, -1 selects the node's own row; 0 and up select a value of an open
    // vector.
    void Select(const Strings& path, int nElement = -1) { tree.SelectPath(path, nElement); }

    float Value(const std::string& name, size_t nIndex = 0)
    {
        // The name must belong to a leaf in the tree, and nIndex must be below its number of
        // values.
        return tree.FindNode(name)->PeekValues()[nIndex].GetFloat();
    }

    std::string Text(const std::string& name, size_t nIndex = 0)
    {
        // Unlike Value, this gives what the editor shows: an item name, a number with ten
        // decimals, or a candidate still being typed.
        return tree.FindNode(name)->PeekValues()[nIndex].GetText();
    }

    TuningControl tree;
    RecordingHandler handler;
};
} // namespace

TEST(TuningKeysGate, OnlyXActsUntilDrawingIsOn)
{
    // Uses its own tree without Tuning.EnableDraw, because the fixture's tree already has drawing
    // switched on.
    TuningControl tree;
    tree.SetInput(&s_Keys);
    s_Keys.m_Held.clear();
    ASSERT_TRUE(Parse(tree, "A.B 1\nA.C 2"));
    std::vector<float> told;
    tree.Bind("Tuning.EnableDraw", [&told](float fValue) { told.push_back(fValue); });
    // Drops anything reported while binding, so only changes made by keys are counted.
    told.clear();

    // The casts give all list entries one type, since VK_F5 is an int and 'A' a char. Letter and
    // digit key codes equal their upper-case ASCII codes. These four would move the cursor, open
    // branches, hide details and create the background switch if the gate let them through.
    for (const int nKey : {int('A'), VK_F5, int('I'), int('Z')})
        tree.OnKey(nKey);
    EXPECT_EQ(tree.GetCursorRow(), 0);
    EXPECT_TRUE(tree.GetShowDetails());
    EXPECT_FALSE(tree.Exists("Tuning.EnableBackground"));

    // X passes the gate in both directions: the first press reports 1 and lets A move the cursor,
    // the second reports 0, after which Q no longer moves it back.
    tree.OnKey('X');
    EXPECT_EQ(told, std::vector<float>{1.0f});
    tree.OnKey('A');
    EXPECT_EQ(tree.GetCursorRow(), 1);
    tree.OnKey('X');
    EXPECT_EQ(told, (std::vector<float>{1.0f, 0.0f}));
    tree.OnKey('Q');
    EXPECT_EQ(tree.GetCursorRow(), 1);
}

TEST_F(TuningKeys, CursorStaysWithinTheRows)
{
    Keys({'Q', 'Q'});
    EXPECT_EQ(tree.GetCursorRow(), 0);
    Keys({VK_F5});
    const int nLastRow = tree.GetRoot().GetRowCount() - 1;
    // Presses A five times more than needed to reach the last row, so the cursor has to stop
    // there.
    for (int i = 0; i < nLastRow + 5; ++i)
        tree.OnKey('A');
    EXPECT_EQ(tree.GetCursorRow(), nLastRow);
    EXPECT_EQ(tree.GetSelection().path, "Top");

    // A filter leaves fewer rows; the next move limits the cursor to them.
    tree.GetFilter().SetText("CAM.FOV");
    tree.OnKey('A');
    // The rows left are the root, Cam and Cam.Fov, numbered 0 to 2, so the cursor drops from the
    // last row of the open tree to 2. The upper-case filter also shows that matching ignores case.
    EXPECT_EQ(tree.GetCursorRow(), 2);
    EXPECT_EQ(tree.GetSelection().path, "Cam.Fov");
}

TEST_F(TuningKeys, StepsWrapThroughItems)
{
    struct Case
    {
        const char* name;
        const char* leaf;
        float fStart;
        int nKey;
        const char* result;
    };
    // Items follow their order in the text, not their values: 1.6 is the last of the four, so a
    // step up wraps to AR_4_3, though 1.7778 is larger. The value 7 matches no item and behaves
    // like place -1: up gives 0, which is A, and down gives -2, which wraps by three to 1, which
    // is B.
    const Case cases[] = {
        {"last up", "Aspect", 1.6f, 'W', "AR_4_3"},          {"first down", "Aspect", 1.3333f, 'S', "AR_16_10"},
        {"three items, first down", "Mode", 0.0f, 'S', "C"}, {"no match up", "Mode", 7.0f, 'W', "A"},
        {"no match down", "Mode", 7.0f, 'S', "B"},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string name = std::string("Cam.") + row.leaf;
        TuningControl::CValue& value = tree.FindNode(name)->GetValues()[0];
        value.SetValue(row.fStart);
        // Makes GetText return the item's name, which the result column holds.
        value.SetEnumShown(true);
        Select({"Cam", row.leaf});
        // Must come after the setup and before the key, so that the comparison below sees exactly
        // one announcement from one press.
        handler.announced.clear();
        tree.OnKey(row.nKey);
        EXPECT_EQ(Text(name), row.result);
        EXPECT_EQ(handler.announced, (Announcements{{name, Value(name)}}));
    }
}

TEST_F(TuningKeys, StepExponents)
{
    Select({"Cam", "Count"});
    // An integer's exponent does not go below 0, so D changes nothing and W adds 1: 3 becomes 4.
    // After E the step is 10, giving 14.
    Keys({'D', 'W'});
    EXPECT_EQ(tree.FindNode("Cam.Count")->GetDesc().nStepExp, 0);
    EXPECT_EQ(Value("Cam.Count"), 4.0f);
    Keys({'E', 'W'});
    EXPECT_EQ(Value("Cam.Count"), 14.0f);

    Select({"Cam", "Fov"});
    // Two presses of D bring the step from 1 to 0.01, so 45 becomes 44.99.
    Keys({'D', 'D', 'S'});
    EXPECT_FLOAT_EQ(Value("Cam.Fov"), 44.99f);
    // Stepping is limited like any other change.
    Select({"Cam", "Near"});
    Keys({'E', 'E', 'W'});
    EXPECT_EQ(Value("Cam.Near"), 10.0f);

    // Steps never leave the finite range, whatever the step.
    Select({"Water", "Speed"});
    // 38 presses of E make the step 1e38, and -3e38 less 1e38 would pass the lowest float, so the
    // value stops at -FLT_MAX.
    tree.FindNode("Water.Speed")->GetValues()[0].SetValue(-3e38f);
    for (int i = 0; i < 38; ++i)
        tree.OnKey('E');
    Keys({'S'});
    EXPECT_EQ(Value("Water.Speed"), -FLT_MAX);
    // The exponent has to go beyond 38 here: one step of 1e38 from -FLT_MAX would only reach about
    // -2.4e38. A step of 1e40 does not fit a float, yet the result is the finite FLT_MAX.
    Keys({'E', 'E', 'W'});
    EXPECT_EQ(Value("Water.Speed"), FLT_MAX);
}

TEST_F(TuningKeys, TypedValuesApplyOnReturn)
{
    Select({"Cam", "Near"});
    Keys({'1', '2', VK_OEM_PERIOD, '5'});
    // While typing, the text shows the candidate but the value is still 1 and nothing is
    // announced. Return then limits 12.5 to the upper bound of 10 and announces that limited
    // number.
    EXPECT_EQ(Text("Cam.Near"), "12.5");
    EXPECT_EQ(Value("Cam.Near"), 1.0f);
    EXPECT_TRUE(handler.announced.empty());
    Keys({'A', 'Q'}); // the candidate stays on its value
    tree.OnKey(VK_RETURN);
    EXPECT_EQ(Value("Cam.Near"), 10.0f);
    EXPECT_EQ(handler.announced, (Announcements{{"Cam.Near", 10.0f}}));

    // An empty candidate changes nothing, yet announces.
    tree.OnKey(VK_RETURN);
    EXPECT_EQ(Value("Cam.Near"), 10.0f);
    EXPECT_EQ(handler.announced.size(), 2u);

    struct Case
    {
        std::initializer_list<int> keys;
        float fValue;
    };
    // The rows run in order on the same leaf and the last depends on the one before: a lone minus
    // is no number, so the 7 stays. "7-1" also gives 7, neither 71 nor 6.
    const Case cases[] = {
        {{VK_SUBTRACT, '3'}, -3.0f},
        {{VK_OEM_MINUS, '2', VK_OEM_PERIOD}, -2.0f},
        {{VK_OEM_PERIOD, '2', '5'}, 0.25f},
        {{'7', VK_OEM_MINUS, '1'}, 7.0f},
        {{VK_OEM_MINUS}, 7.0f},
    };
    Select({"Cam", "Fov"});
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.fValue);
        Keys(row.keys);
        tree.OnKey(VK_RETURN);
        EXPECT_FLOAT_EQ(Value("Cam.Fov"), row.fValue);
        // The sign must lead the text exactly when the value is negative. After the lone minus
        // this shows that the candidate is gone and the text comes from the value again.
        EXPECT_EQ(Text("Cam.Fov").find('-') == 0, row.fValue < 0.0f);
    }

    // Applying switches the item names off.
    Select({"Cam", "Mode"});
    Keys({'1', VK_RETURN});
    // Without the switch this would read "B", the item whose value is 1.
    EXPECT_EQ(Text("Cam.Mode"), "1.0000000000");
}

TEST_F(TuningKeys, ControlTypesTheFilter)
{
    Hold(VK_CONTROL, true);
    Keys({'W', 'A', 'T', 'E', 'R', VK_OEM_PERIOD, 'R'});
    EXPECT_EQ(tree.GetFilter().GetText(), "WATER.R");
    // Each entry is a path and an element number: -1 for the root and for a branch, 0 for the
    // single value of a scalar. The root's path is empty, so its entry starts with a space.
    EXPECT_EQ(Rows(tree), (Strings{" -1", "Water -1", "Water.Refraction 0"}));
    // Other keys do nothing while Control is held.
    Keys({VK_F5, VK_BACK});
    EXPECT_EQ(tree.GetFilter().GetText(), "WATER.R");
    EXPECT_EQ(tree.GetCursorRow(), 0);

    Keys({VK_OEM_MINUS});
    EXPECT_EQ(tree.GetFilter().GetText(), "WATER.R_");

    // Back and Delete edit the filter and keep the cursor on its node.
    Hold(VK_CONTROL, false);
    // Back removes the underscore, which matched nothing here, and two moves down lead from the
    // root over Water to Water.Refraction.
    Keys({VK_BACK, 'A', 'A'});
    EXPECT_EQ(tree.GetSelection().path, "Water.Refraction");
    // A shorter filter can let more rows in above the cursor, so the row number may change while
    // the selected node must not.
    Keys({VK_BACK});
    EXPECT_EQ(tree.GetFilter().GetText(), "WATER.");
    EXPECT_EQ(tree.GetSelection().path, "Water.Refraction");
    Keys({VK_DELETE});
    EXPECT_EQ(tree.GetFilter().GetText(), "");
    EXPECT_EQ(tree.GetSelection().path, "Water.Refraction");
    // Looks the row up again without a filter, so the cursor's row number and the remembered
    // selection must name the same node.
    EXPECT_EQ(tree.GetRoot().GetRow(tree.GetCursorRow(), std::string()).path, "Water.Refraction");
}

TEST_F(TuningKeys, ShiftDeleteRemovesOrHides)
{
    Hold(VK_SHIFT, true);
    // Both vectors are opened first so that their elements have rows that can be selected.
    tree.FindNode("Water.Waves")->SetOpen(true);
    tree.FindNode("Water.Single")->SetOpen(true);

    // The only value stays, and is announced.
    Select({"Water", "Single"}, 0);
    tree.OnKey(VK_DELETE);
    EXPECT_EQ(tree.FindNode("Water.Single")->PeekValues().size(), 1u);
    EXPECT_EQ(handler.announced, (Announcements{{"Water.Single", 7.0f}}));

    Select({"Water", "Waves"}, 1);
    tree.OnKey(VK_DELETE);
    // Removing element 1 turns 1;2;3 into 1;3, so index 1 now holds 3. The reference is used again
    // below to show that W leaves the value alone while Shift is held.
    const auto& waves = tree.FindNode("Water.Waves")->PeekValues();
    ASSERT_EQ(waves.size(), 2u);
    EXPECT_EQ(waves[1].GetFloat(), 3.0f);
    EXPECT_FALSE(tree.FindNode("Water.Waves")->IsUnused());

    // Other keys do nothing with Shift held.
    Keys({'A', 'W'});
    EXPECT_EQ(waves[1].GetFloat(), 3.0f);

    // A scalar leaf disappears and is written with "#".
    Select({"Water", "Speed"});
    tree.OnKey(VK_DELETE);
    // The leaf is only marked: it can still be found by name and is still saved, but Rows no
    // longer lists it.
    EXPECT_TRUE(tree.FindNode("Water.Speed")->IsUnused());
    EXPECT_NE(tree.GetSaveText().find("#Water.Speed"), std::string::npos);
    for (const std::string& row : Rows(tree))
        EXPECT_NE(row, "Water.Speed 0");

    // A vector's own row hides the whole leaf, a branch all below it.
    Select({"Water", "Waves"}, -1);
    tree.OnKey(VK_DELETE);
    EXPECT_TRUE(tree.FindNode("Water.Waves")->IsUnused());
    Select({"Cam"});
    tree.OnKey(VK_DELETE);
    EXPECT_TRUE(tree.GetRoot().FindBranch("Cam")->IsUnused());
    // The two come from the vectors' elements, Single keeping its value and Waves losing one.
    // Hiding a scalar, a whole vector or a branch adds none.
    EXPECT_EQ(handler.announced.size(), 2u);
}

TEST_F(TuningKeys, OpenInsertAndToggles)
{
    // Tab opens branches and vectors' own rows, nothing else.
    Select({"Water"});
    // Taken while Water is still closed, as the base for the row count further down.
    const int nRows = tree.GetRoot().GetRowCount();
    tree.OnKey(VK_TAB);
    EXPECT_TRUE(tree.GetRoot().FindBranch("Water")->IsOpen());
    Select({"Water", "Speed"});
    tree.OnKey(VK_TAB);
    EXPECT_FALSE(tree.FindNode("Water.Speed")->GetOpenFlag());
    Select({"Water", "Waves"});
    Keys({VK_ADD}); // a closed vector takes no new value
    EXPECT_EQ(tree.FindNode("Water.Waves")->PeekValues().size(), 3u);
    tree.OnKey(VK_TAB);
    EXPECT_TRUE(tree.FindNode("Water.Waves")->GetOpenFlag());
    // Opening Water adds its four leaves, and opening Waves adds a row for each of its three
    // values.
    EXPECT_EQ(tree.GetRoot().GetRowCount(), nRows + 4 + 3);

    // Insert after the selected element, announce, move onto the new value.
    Keys({'A', VK_ADD});
    const auto& waves = tree.FindNode("Water.Waves")->PeekValues();
    ASSERT_EQ(waves.size(), 4u);
    EXPECT_EQ(waves[1].GetFloat(), 0.0f);
    EXPECT_EQ(tree.GetSelection().nElement, 1);
    EXPECT_EQ(handler.announced, (Announcements{{"Water.Waves", 1.0f}}));
    // Editing another element announces the first value.
    Keys({'W'});
    EXPECT_EQ(waves[1].GetFloat(), 1.0f);
    EXPECT_EQ(handler.announced.back(), (std::make_pair(std::string("Water.Waves"), 1.0f)));

    Keys({'I'});
    EXPECT_FALSE(tree.GetShowDetails());
    Keys({'Z'});
    // The parsed text has no such parameter, so the first press of Z creates it with 1 and the
    // next sets it to 0.
    EXPECT_EQ(Value("Tuning.EnableBackground"), 1.0f);
    Keys({'Z'});
    EXPECT_EQ(Value("Tuning.EnableBackground"), 0.0f);
    EXPECT_EQ(handler.announced.size(), 2u);

    // N switches item names on only where the parameter has items.
    Select({"Cam", "Mode"});
    // Names are shown from the start where there are items, so the first press switches to the
    // number and the second back to the name.
    Keys({'N'});
    EXPECT_EQ(Text("Cam.Mode"), "0.0000000000");
    Keys({'N'});
    EXPECT_EQ(Text("Cam.Mode"), "A");
    Select({"Cam", "Fov"});
    Keys({'N'});
    EXPECT_FALSE(tree.FindNode("Cam.Fov")->PeekValues()[0].IsEnumShown());

    Keys({VK_F5});
    EXPECT_TRUE(tree.GetRoot().FindBranch("Cam")->GetOpenFlag());
    EXPECT_EQ(tree.GetCursorRow(), 0);
    Keys({VK_F6});
    // The root, Tuning, Cam, Water and Top. The parameter that Z created lies inside the closed
    // Tuning and adds no row.
    EXPECT_EQ(tree.GetRoot().GetRowCount(), 5);
}

// The key decision on its own: every key the editor knows, with and without
// its modifiers, and the gate while the editor is not drawn.
TEST(TuningKeyAction, EachKeyAsksForItsAction)
{
    using A = ETuningKeyAction;
    constexpr TuningKeyModifiers kNone{};
    // The first member is Control and the second Shift.
    constexpr TuningKeyModifiers kControl{true, false};
    constexpr TuningKeyModifiers kShift{false, true};
    const struct
    {
        const char* pszName;
        int nKey;
        bool bDrawn;
        TuningKeyModifiers modifiers;
        A action;
        // Zero for actions that carry no character. It is compared in every row, so a decision
        // without a character must return 0 as well.
        char c;
    } rows[] = {
        {"hidden: a plain key does nothing", 'A', false, kNone, A::kNone, 0},
        {"hidden: X shows", 'X', false, kNone, A::kToggleDraw, 0},
        {"hidden: Control+X types X into the filter", 'X', false, kControl, A::kFilterChar, 'X'},
        {"Backspace", VK_BACK, true, kNone, A::kFilterBackspace, 0},
        {"Tab", VK_TAB, true, kNone, A::kToggleOpen, 0},
        {"Return", VK_RETURN, true, kNone, A::kApplyCandidate, 0},
        {"Delete", VK_DELETE, true, kNone, A::kClearFilter, 0},
        {"numpad minus", VK_SUBTRACT, true, kNone, A::kTypeChar, '-'},
        {"minus", VK_OEM_MINUS, true, kNone, A::kTypeChar, '-'},
        {"period", VK_OEM_PERIOD, true, kNone, A::kTypeChar, '.'},
        {"digit", '7', true, kNone, A::kTypeChar, '7'},
        {"A", 'A', true, kNone, A::kMoveDown, 0},
        {"Q", 'Q', true, kNone, A::kMoveUp, 0},
        {"W", 'W', true, kNone, A::kStepUp, 0},
        {"S", 'S', true, kNone, A::kStepDown, 0},
        {"E", 'E', true, kNone, A::kStepExponentUp, 0},
        {"D", 'D', true, kNone, A::kStepExponentDown, 0},
        {"N", 'N', true, kNone, A::kToggleNames, 0},
        {"I", 'I', true, kNone, A::kToggleDetails, 0},
        {"X", 'X', true, kNone, A::kToggleDraw, 0},
        {"Z", 'Z', true, kNone, A::kToggleBackground, 0},
        {"numpad plus", VK_ADD, true, kNone, A::kInsertValue, 0},
        {"F5", VK_F5, true, kNone, A::kOpenAll, 0},
        {"F6", VK_F6, true, kNone, A::kCloseAll, 0},
        {"an unknown letter", 'B', true, kNone, A::kNone, 0},
        {"Control+letter", 'W', true, kControl, A::kFilterChar, 'W'},
        {"Control+digit", '3', true, kControl, A::kFilterChar, '3'},
        {"Control+period", VK_OEM_PERIOD, true, kControl, A::kFilterChar, '.'},
        {"Control+minus is the underscore", VK_OEM_MINUS, true, kControl, A::kFilterChar, '_'},
        {"Control+Tab", VK_TAB, true, kControl, A::kNone, 0},
        {"Shift+Delete", VK_DELETE, true, kShift, A::kRemoveSelected, 0},
        {"Shift+letter", 'W', true, kShift, A::kNone, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        const TuningKeyDecision decision = ChooseTuningKeyAction(row.nKey, row.bDrawn, row.modifiers);
        EXPECT_EQ(decision.action, row.action);
        EXPECT_EQ(decision.c, row.c);
    }
}
