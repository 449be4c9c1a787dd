#include <gtest/gtest.h>

#include <boost/bind/bind.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "Engine/Utils/TuningControl.h"
#include "TuningTestText.h"
#include "Support/LogCapture.h"
#include "UtilsTestFiles.h"

using TuningTestText::Parse;

namespace
{
using Calls = std::vector<std::vector<float>>;

struct CRecorder
{
    Calls calls;
    void One(float a) { calls.push_back({a}); }
    void Two(float a, float b) { calls.push_back({a, b}); }
};

// Records the change handler's calls and, in the same list, the bindings'.
class CEventLog : public TuningControl::CChangeHandler
{
public:
    void OnTuningValueChanged(const std::string& name, const float& fValue) override
    {
        events.push_back("handler " + name + " " + std::to_string(fValue));
    }
    std::vector<std::string> events;
};

// The line the writer gives the leaf, without its line break.
std::string SavedLine(const TuningControl& tree, const std::string& path)
{
    const std::string text = tree.GetSaveText();
    for (size_t nStart = 0; nStart < text.size();)
    {
        const size_t nEnd = text.find('\n', nStart);
        const std::string line = text.substr(nStart, nEnd - nStart);
        const std::string name = line.substr(line[0] == '#' ? 1 : 0, path.size() + 1);
        if (name == path + " " || name == path + "[")
            return line;
        nStart = nEnd + 1;
    }
    return "<none>";
}
} // namespace

TEST(TuningTree, LookupCreatesMissingLeavesAtZeroOnly)
{
    TuningControl tree;
    EXPECT_FALSE(tree.Exists("Fog.Controller.Points.45.Density"));
    EXPECT_FALSE(tree.Exists("Fog.Controller.Points.45.Density"));

    TuningControl::CLeaf* pLeaf = tree.FindNode("Fog.Controller.Points.45.Density");
    ASSERT_NE(pLeaf, nullptr);
    EXPECT_TRUE(tree.Exists("Fog.Controller.Points.45.Density"));
    EXPECT_FALSE(tree.Exists("Fog.Controller"));
    EXPECT_EQ(pLeaf, tree.FindNode("Fog.Controller.Points.45.Density"));
    ASSERT_EQ(pLeaf->PeekValues().size(), 1u);
    EXPECT_EQ(pLeaf->PeekValues()[0].GetFloat(), 0.0f);
    EXPECT_EQ(pLeaf->GetDesc().nStepExp, 0);
    EXPECT_EQ(pLeaf->GetDesc().nPrecisionExp, -5);
    EXPECT_EQ(pLeaf->GetDesc().type, TuningControl::TypeFloat);

    // Names are exact, and a branch and a leaf may share one.
    tree.FindNode("Fog");
    tree.FindNode("fog.Controller");
    const auto& root = tree.GetRoot();
    ASSERT_EQ(root.GetBranches().size(), 2u);
    EXPECT_EQ(root.GetBranches().front().first, "Fog");
    EXPECT_EQ(root.GetBranches().back().first, "fog");
    ASSERT_EQ(root.GetLeaves().size(), 1u);
    EXPECT_EQ(root.GetLeaves().front().first, "Fog");

    // Empty components name nodes called "".
    tree.FindNode("A..B");
    EXPECT_TRUE(tree.Exists("A..B"));
    EXPECT_NE(root.FindBranch("A")->FindBranch(""), nullptr);
}

TEST(TuningTree, ValuePointersMarkUseAndStayPut)
{
    TuningControl tree;
    ASSERT_TRUE(Parse(tree, "#Group.Speed 2.5\nGroup.Path[] 1;2;3"));
    TuningControl::CLeaf* pSpeed = tree.FindNode("Group.Speed");
    EXPECT_TRUE(pSpeed->IsUnused());

    float* pValue = tree.GetValuePointer("Group.Speed");
    EXPECT_EQ(*pValue, 2.5f);
    EXPECT_FALSE(pSpeed->IsUnused());
    EXPECT_TRUE(pSpeed->PeekValues()[0].IsUsed());
    EXPECT_EQ(pValue, tree.GetValuePointer("Group.Speed"));

    const std::vector<float*> path = tree.GetValuePointers("Group.Path");
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(*path[2], 3.0f);
    for (const auto& value : tree.FindNode("Group.Path")->PeekValues())
        EXPECT_TRUE(value.IsUsed());

    // A thousand siblings, a redefinition with as many values and editor
    // inserts and removals leave every pointer on its own live value.
    for (int i = 0; i < 1000; ++i)
    {
        tree.FindNode("Group.Sibling" + std::to_string(i));
        tree.FindNode("Group" + std::to_string(i) + ".Leaf");
    }
    ASSERT_TRUE(Parse(tree, "Group.Speed 4\nGroup.Path[] 5;6;7"));
    EXPECT_EQ(pValue, tree.GetValuePointer("Group.Speed"));
    EXPECT_EQ(*pValue, 4.0f);
    EXPECT_EQ(*path[0], 5.0f);

    TuningControl::CLeaf* pPath = tree.FindNode("Group.Path");
    pPath->InsertValue(-1);
    pPath->InsertValue(1);
    *path[1] = 60.0f;
    EXPECT_EQ(pPath->PeekValues().size(), 5u);
    EXPECT_EQ(pPath->PeekValues()[0].GetFloat(), 0.0f);
    EXPECT_EQ(pPath->PeekValues()[1].GetFloat(), 5.0f);
    EXPECT_EQ(pPath->PeekValues()[2].GetFloat(), 0.0f);
    EXPECT_EQ(pPath->PeekValues()[3].GetFloat(), 60.0f);
    EXPECT_TRUE(pPath->RemoveValue(3));
    EXPECT_EQ(pPath->PeekValues()[3].GetFloat(), 7.0f);
    // The removed value is still there for its old reader.
    *path[1] = 61.0f;
    EXPECT_EQ(*path[1], 61.0f);
    EXPECT_EQ(*path[2], 7.0f);

    // Fewer values on a redefinition: the first ones are reused.
    const std::vector<float*> now = tree.GetValuePointers("Group.Path");
    ASSERT_TRUE(Parse(tree, "Group.Path[] 8"));
    ASSERT_EQ(pPath->PeekValues().size(), 1u);
    EXPECT_EQ(tree.GetValuePointers("Group.Path")[0], now[0]);
    EXPECT_EQ(*now[0], 8.0f);
    EXPECT_EQ(*now[3], 7.0f);
}

TEST(TuningTree, BindingAMissingNameCreatesItUsedAtZero)
{
    TuningControl tree;
    CRecorder recorder;
    tree.Bind("Boids.Count", boost::bind(&CRecorder::One, &recorder, boost::placeholders::_1));
    EXPECT_EQ(recorder.calls, (Calls{{0.0f}}));
    EXPECT_TRUE(tree.Exists("Boids.Count"));
    // Used, so written without "#".
    EXPECT_EQ(SavedLine(tree, "Boids.Count"), "Boids.Count 0.0000000000");
}

TEST(TuningTree, TwoNameBindingIsCalledOncePerEvent)
{
    TuningControl tree;
    ASSERT_TRUE(Parse(tree, "a.x 1\na.y 2"));
    CRecorder recorder;
    tree.Bind("a.x", "a.y", boost::bind(&CRecorder::Two, &recorder, boost::placeholders::_1, boost::placeholders::_2));
    EXPECT_EQ(recorder.calls, (Calls{{1.0f, 2.0f}}));

    *tree.GetValuePointer("a.y") = 5.0f;
    tree.NotifyChanged(5.0f, "a.y");
    EXPECT_EQ(recorder.calls, (Calls{{1.0f, 2.0f}, {1.0f, 5.0f}}));

    recorder.calls.clear();
    tree.NotifyAll();
    EXPECT_EQ(recorder.calls, (Calls{{1.0f, 5.0f}, {1.0f, 5.0f}}));

    recorder.calls.clear();
    tree.NotifyChanged(9.0f, "a.z");
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(TuningTree, NotificationOrderAndValues)
{
    TuningControl tree;
    CEventLog log;
    std::vector<std::string>& events = log.events;
    tree.Bind("n.a", [&](float a) { events.push_back("one " + std::to_string(a)); });
    tree.Bind("n.a", [&](float a) { events.push_back("one again " + std::to_string(a)); });
    tree.Bind("n.b", "n.a", "n.c",
              [&](float b, float a, float c)
              { events.push_back("three " + std::to_string(b) + " " + std::to_string(a) + " " + std::to_string(c)); });
    tree.Bind("n.a", "n.b", "n.c", "n.d", "n.e",
              [&](float a, float, float, float, float e)
              { events.push_back("five " + std::to_string(a) + " " + std::to_string(e)); });
    *tree.GetValuePointer("n.e") = 4.0f;
    events.clear();

    // The handler first; one-name bindings get the given value even when the
    // stored one differs, the others the stored values.
    tree.NotifyChanged(3.5f, "n.a");
    tree.SetChangeHandler(&log);
    tree.NotifyChanged(3.5f, "n.a");
    const std::vector<std::string> once = {"one 3.500000", "one again 3.500000", "three 0.000000 0.000000 0.000000",
                                           "five 0.000000 4.000000"};
    std::vector<std::string> expected = once;
    expected.push_back("handler n.a 3.500000");
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(events, expected);

    events.clear();
    *tree.GetValuePointer("n.a") = 2.0f;
    tree.NotifyVariable("n.a");
    EXPECT_EQ(events, (std::vector<std::string>{"one 2.000000", "one again 2.000000",
                                                "three 0.000000 2.000000 0.000000", "five 2.000000 4.000000"}));

    // Table by table, each in name order, a binding once per name.
    events.clear();
    tree.NotifyAll();
    EXPECT_EQ(events.size(), 2u + 3u + 5u);
    EXPECT_EQ(events[0], "one 2.000000");
    EXPECT_EQ(events[2], "three 0.000000 2.000000 0.000000");
    EXPECT_EQ(events[5], "five 2.000000 4.000000");
}

TEST(TuningTree, CallbacksMayBindAndRemoveBindings)
{
    TuningControl tree;
    int nCalls = 0;
    tree.Bind("r.a",
              [&](float)
              {
                  ++nCalls;
                  tree.RemoveBindings("r\\.");
                  tree.Bind("r.b", [&](float) { ++nCalls; });
              });
    EXPECT_EQ(nCalls, 2);
    tree.NotifyAll();
    EXPECT_EQ(nCalls, 3);

    // An empty function is refused instead of failing at every notification.
    const LogCapture watch;
    tree.Bind("r.c", TuningControl::Callback1());
    EXPECT_TRUE(watch.Contains("TuningControl::Bind: no callback for 'r.c'\n"));
    tree.NotifyAll();
    EXPECT_EQ(nCalls, 4);
}

TEST(TuningTree, SetValueClampsAndTurnsBoolsToZeroOrOne)
{
    struct Case
    {
        const char* name;
        const char* line;
        float fSet;
        float fExpected;
    };
    const Case cases[] = {
        {"above the maximum", "p 0.5 <0, 1>", 7.0f, 1.0f},
        {"below the minimum", "p 0.5 <0, 1>", -2.0f, 0.0f},
        {"bool below a half", "p 0 (bool)", 0.4f, 0.0f},
        {"bool at a half", "p 0 (bool)", 0.5f, 1.0f},
        {"bool negative", "p 0 (bool)", -0.7f, 1.0f},
        {"bool tiny", "p 1 (bool)", 1e-9f, 0.0f},
        {"only a maximum", "p 0 <, 10>", -3.0f, -3.0f},
        {"only a minimum", "p 0 <2, >", 30.0f, 30.0f},
        {"no limits", "p 0", -1e30f, -1e30f},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        TuningControl tree;
        ASSERT_TRUE(Parse(tree, row.line));
        TuningControl::CValue& value = tree.FindNode("p")->GetValues()[0];
        value.SetValue(row.fSet);
        EXPECT_EQ(value.GetFloat(), row.fExpected);
    }

    // Loaded values are not clamped.
    TuningControl tree;
    ASSERT_TRUE(Parse(tree, "q 7 <0, 1>"));
    EXPECT_EQ(*tree.GetValuePointer("q"), 7.0f);
    EXPECT_FALSE(tree.HasModifiedValues());
}

TEST(TuningTree, ValueTextByTypeAndItem)
{
    TuningControl tree;
    ASSERT_TRUE(Parse(tree, "Cam.Aspect 1.6 {AR_4_3 = 1.33} {AR_16_10 = 1.6}\n"
                            "Cam.Count -7.9 (int)\nCam.On 0.00000000001 (bool)\nCam.Fov 45.25\n"
                            "Cam.Huge 1e30 (int)\nCam.Coarse 2 (-1) {Two = 2.04}"));
    TuningControl::CValue& aspect = tree.FindNode("Cam.Aspect")->GetValues()[0];
    EXPECT_TRUE(aspect.IsEnumShown());
    EXPECT_EQ(aspect.GetText(), "AR_16_10");
    aspect.SetValue(1.7f);
    EXPECT_EQ(aspect.GetText(), "--Undefined--");
    EXPECT_FALSE(aspect.SetEnumShown(false));
    EXPECT_EQ(aspect.GetText(), "1.7000000477");

    TuningControl::CValue& count = tree.FindNode("Cam.Count")->GetValues()[0];
    EXPECT_EQ(count.GetText(), "-7");
    EXPECT_EQ(count.GetInt(), -7);
    EXPECT_FALSE(count.SetEnumShown(true));
    EXPECT_EQ(tree.FindNode("Cam.On")->GetValues()[0].GetText(), "false");
    EXPECT_FALSE(tree.FindNode("Cam.On")->GetValues()[0].GetBool());
    EXPECT_EQ(tree.FindNode("Cam.Fov")->GetValues()[0].GetText(), "45.2500000000");
    EXPECT_EQ(tree.FindNode("Cam.Huge")->GetValues()[0].GetInt(), 2147483647);
    // Precision 10^-1: 2 and 2.04 count as equal.
    EXPECT_EQ(tree.FindNode("Cam.Coarse")->GetValues()[0].GetText(), "Two");
}

TEST(TuningTree, DescriptionsAreNormalisedByType)
{
    TuningControl tree;
    TuningControl::CParamDesc desc;
    desc.nStepExp = -2;
    desc.nPrecisionExp = -3;
    desc.type = TuningControl::TypeInt;
    const TuningControl::CLeaf& count = tree.GetRoot().AddLeaf({"A", "Count"}, desc, {1.0f});
    EXPECT_EQ(count.GetDesc().nStepExp, 0);
    EXPECT_EQ(count.GetDesc().nPrecisionExp, 0);

    desc.nStepExp = 3;
    desc.type = TuningControl::TypeBool;
    const TuningControl::CLeaf& flag = tree.GetRoot().AddLeaf({"A", "Flag"}, desc, {});
    EXPECT_EQ(flag.GetDesc().nStepExp, 0);
    EXPECT_EQ(flag.GetDesc().nPrecisionExp, 0);
    EXPECT_EQ(flag.PeekValues().size(), 1u);
}

TEST(TuningTree, GetOrCreateSetsOnlyTheCurrentValueOfANewVariable)
{
    TuningControl tree;
    ASSERT_TRUE(Parse(tree, "Old 3"));
    EXPECT_EQ(*tree.GetOrCreateValuePointer("Old", 9.0f), 3.0f);
    const TuningControl::CValue& fresh = tree.GetOrCreateValue("Fresh", 9.0f);
    EXPECT_EQ(fresh.GetFloat(), 9.0f);
    EXPECT_EQ(fresh.GetInitial(), 0.0f);
    EXPECT_TRUE(fresh.IsUsed());
    EXPECT_TRUE(tree.HasModifiedValues());
}

TEST(TuningTree, ModifiedValuesHiddenByTheFilterStillCount)
{
    TuningControl tree;
    ASSERT_TRUE(Parse(tree, "Water.Speed 1\nFog.Density 2"));
    tree.GetFilter().SetText("FOG");
    EXPECT_FALSE(tree.FindNode("Water.Speed")->GetFilterMatch());
    *tree.GetValuePointer("Water.Speed") = 5.0f;
    EXPECT_TRUE(tree.HasModifiedValues());
}

TEST(TuningTree, RenameRulesMoveOneNameBindings)
{
    TuningControl tree;
    ASSERT_TRUE(Parse(tree, "Lake.Speed 4\nWater.Depth 1"));
    std::vector<std::string> events;
    tree.Bind("Water.Speed", [&](float v) { events.push_back("speed " + std::to_string(v)); });
    tree.Bind("MyWater.Speed", [&](float v) { events.push_back("mine " + std::to_string(v)); });
    tree.Bind("Water.Speed", "Water.Depth", [&](float, float) { events.push_back("pair"); });
    events.clear();

    ASSERT_TRUE(tree.AddRenameRule("Water\\.(.*)", "Lake.\\1"));
    EXPECT_EQ(tree.ApplyRenameRules("Water.Speed"), "Lake.Speed");
    EXPECT_EQ(tree.ApplyRenameRules("MyWater.Speed"), "");
    // The moved binding gets the target's value at once.
    EXPECT_EQ(events, (std::vector<std::string>{"speed 4.000000"}));
    EXPECT_TRUE(tree.FindNode("Water.Speed")->IsUnused());
    EXPECT_TRUE(tree.FindNode("Lake.Speed")->PeekValues()[0].IsUsed());

    events.clear();
    tree.NotifyChanged(6.0f, "Water.Speed");
    EXPECT_EQ(events, (std::vector<std::string>{"pair"}));
    events.clear();
    tree.NotifyChanged(7.0f, "Lake.Speed");
    EXPECT_EQ(events, (std::vector<std::string>{"speed 7.000000"}));

    // A search: both names contain Water.
    EXPECT_TRUE(tree.RemoveBindings("Water"));
    events.clear();
    tree.NotifyAll();
    EXPECT_EQ(events, (std::vector<std::string>{"speed 4.000000"}));

    // The same rule again is kept once and moves what was bound since.
    tree.Bind("Water.Width", [&](float v) { events.push_back("width " + std::to_string(v)); });
    ASSERT_TRUE(tree.AddRenameRule("Water\\.(.*)", "Lake.\\1"));
    events.clear();
    tree.NotifyChanged(2.0f, "Lake.Width");
    EXPECT_EQ(events, (std::vector<std::string>{"width 2.000000"}));
    ASSERT_TRUE(tree.AddRenameRule("Water\\.(.*)", "Lake.\\1"));
    events.clear();
    tree.NotifyChanged(3.0f, "Lake.Width");
    EXPECT_EQ(events, (std::vector<std::string>{"width 3.000000"})) << "moved once";
}

// Scene packs name lights and materials, and a damaged one may give a name of
// thousands of characters: matching it against a rule with ".*" would
// recurse once per character and end the process.
TEST(TuningTree, NamesTooLongToMatchAreNotRenamedAndTheRestAre)
{
    TuningControl tree;
    const std::string longName = "P." + std::string(10000, 'a') + ".Range";
    std::vector<std::string> events;
    tree.Bind(longName, [&](float v) { events.push_back("long " + std::to_string(v)); });
    tree.Bind("P.Materials.Bump_Stone_01.Shininess", [&](float v) { events.push_back("bump " + std::to_string(v)); });
    ASSERT_TRUE(Parse(tree, "BumpMaterials.Stone.Shininess 0.5"));
    events.clear();

    const LogCapture watch;
    ASSERT_TRUE(tree.AddRenameRule(".*Materials\\.[Bb]ump_(.+?)_.+\\.(.+)", "BumpMaterials.\\1.\\2"));
    EXPECT_EQ(events, (std::vector<std::string>{"bump 0.500000"}));
    EXPECT_EQ(tree.CountBindings("BumpMaterials.Stone.Shininess"), 1u);
    EXPECT_EQ(tree.CountBindings(longName), 1u) << "left where it was bound";
    EXPECT_EQ(tree.ApplyRenameRules(longName), "");
    EXPECT_TRUE(watch.Contains("TuningControl::ApplyRenameRules: \"P.aaaa"));
    EXPECT_TRUE(watch.Contains("(10008 characters)\" is longer than 1000 characters; no rule applies"));

    events.clear();
    tree.NotifyChanged(2.0f, longName);
    EXPECT_EQ(events, (std::vector<std::string>{"long 2.000000"}));
}

TEST(TuningTree, RenameFormatsAndBadExpressions)
{
    struct Case
    {
        const char* pattern;
        const char* format;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"Mat\\.(\\w+)\\.(\\w+)", "Shared.\\2.\\1", "Mat.Stone.Gloss", "Shared.Gloss.Stone"},
        {"Mat\\..*", "Copy.&", "Mat.Wood", "Copy.Mat.Wood"},
        {"Mat\\.(.*)", "\\&\\\\\\x\\1", "Mat.Q", "&\\xQ"},
        {"Mat\\.(.*)", "A\\7", "Mat.Q", "A"},
        {"Mat", "B", "Mat.Q", ""},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.format);
        TuningControl tree;
        ASSERT_TRUE(tree.AddRenameRule(row.pattern, row.format));
        EXPECT_EQ(tree.ApplyRenameRules(row.name), row.expected);
    }

    // The first rule that matches wins.
    TuningControl tree;
    ASSERT_TRUE(tree.AddRenameRule("A\\.(.*)", "First.\\1"));
    ASSERT_TRUE(tree.AddRenameRule("A\\.B", "Second"));
    EXPECT_EQ(tree.ApplyRenameRules("A.B"), "First.B");

    const LogCapture watch;
    EXPECT_FALSE(tree.AddRenameRule("Water(", "x"));
    EXPECT_FALSE(tree.RemoveBindings("[z-a]"));
    EXPECT_TRUE(watch.Contains("TuningControl::AddRenameRule: bad expression 'Water('"));
    EXPECT_TRUE(watch.Contains("TuningControl::RemoveBindings: bad expression '[z-a]'"));
    EXPECT_EQ(tree.ApplyRenameRules("A.B"), "First.B");
}
