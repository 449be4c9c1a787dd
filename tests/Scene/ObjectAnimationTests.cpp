// Key tables and playback of node animations on a driven clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Engine/Scene/Object.h"
#include "Engine/Scene/KeySlotTable.h"
#include "SceneNodeTestSupport.h"
#include "Support/LogCapture.h"

using namespace SceneNodeTestSupport;

namespace
{
// Checks how a node turns its key times into equal slots, and how it plays those keys on a clock
// the test moves. The table tests build nodes from path records and read back slots, key times and
// log lines. The playback tests start an animation, move the clock and run a pass over the
// hierarchy, which writes the local matrix. Key k sits at x = k, so the x read here from the
// translation row tells both the key reached and the blend toward the next.
float X(const Object& node)
{
    return node.GetLocalMatrix()._41;
}

// File-wide because the key callback is a plain function without arguments, so a test must zero it
// before it counts.
int s_nKeyCalls = 0;
void CountKeyCall()
{
    ++s_nKeyCalls;
}

// A one-second path of 31 keys at 30 a second, key k at x = k, under a root.
class PlaybackTest : public DrivenClockTest
{
protected:
    void SetUp() override
    {
        DrivenClockTest::SetUp();
        m_pNode = std::make_unique<Object>(PathRecord("Raven", ThirtyPerSecond(31)));
        m_Root.AddChild(m_pNode.get());
    }
    // One step is one pass, however long: a key, an event or a wrap that the clock crosses is
    // handled by that single update.
    void Step(float fSeconds)
    {
        Advance(fSeconds);
        m_Root.UpdateHierarchy();
    }

    // Declared before the node and so destroyed after it: the dying node leaves a root that still
    // exists.
    Object m_Root{"Root"};
    std::unique_ptr<Object> m_pNode;
};
} // namespace

// A slot names the last key reached by its start. Keys at 0, 40, 120 and 160 ms give 40-ms slots;
// slot 2 starts at 80 ms, before key 2, so it repeats key 1. Key 2 belongs to slot 3, at 3 x 40 ms
// = 0.12 s.
TEST(KeyTableTest, SlotsAndKeyTimesFollowTheSmallestGap)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> times;
        int32_t nAnimTimeEnd;
        float fSlotMs;
        std::vector<int32_t> table;
        std::vector<float> keyTimes;
    };
    const Case cases[] = {
        {"33-ms gaps", {0, 33, 66, 100}, 100, 33.333332f, {0, 1, 2, 3}, {0, 0.033f, 0.067f, 0.1f}},
        {"mixed 32 and 34 ms", {0, 32, 66, 100}, 100, 100.0f / 3, {0, 1, 2, 3}, {0, 0.033f, 0.067f, 0.1f}},
        {"40 ms with a double gap", {0, 40, 120, 160}, 160, 40.0f, {0, 1, 1, 2, 3}, {0, 0.04f, 0.12f, 0.16f}},
        {"the first time is ignored", {5, 38, 71}, 71, 33.333332f, {0, 1, 2}, {0, 0.033f, 0.067f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Object node(PathRecord("Node", c.times, c.nAnimTimeEnd));
        EXPECT_FLOAT_EQ(node.GetFrameSlotDuration(), c.fSlotMs);
        EXPECT_EQ(node.GetFrameTable(), c.table);
        // Stops on a wrong count, since the loop would otherwise ask for keys that are not there.
        ASSERT_EQ(node.GetKeyFrameCount(), int(c.keyTimes.size()));
        for (size_t k = 0; k < c.keyTimes.size(); ++k)
            EXPECT_FLOAT_EQ(node.GetKeyTime(int(k)), c.keyTimes[k]) << "key " << k;
    }
}

TEST(KeyTableTest, TimesWithoutAStepLeaveTheNodeAtItsFirstKey)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> times;
        int32_t nAnimTimeEnd;
        const char* line;
    };
    const Case cases[] = {
        {"duplicate times", {0, 33, 33, 66}, 66, "Object \"Node\": key times do not rise; it keeps its first key\n"},
        {"falling times", {0, 66, 33}, 66, "Object \"Node\": key times do not rise; it keeps its first key\n"},
        {"end time 0", {0, 40, 80}, 0, "Object \"Node\": its key slots have no length; it keeps its first key\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Object node(PathRecord("Node", c.times, c.nAnimTimeEnd));
        EXPECT_EQ(log.Count(c.line), 1u);
        EXPECT_EQ(node.GetKeyFrameCount(), 1);
        EXPECT_FALSE(node.HasAnimation());
        // The range itself has a length, so the refusal comes from the node having a single key.
        node.StartAnimation(0, 0, 100, 1, -1, false, false);
        EXPECT_FALSE(node.IsRunning());
    }
}

TEST(KeyTableTest, KeyAccessorsAndReversal)
{
    Object node(PathRecord("Node", ThirtyPerSecond(31)));
    EXPECT_FLOAT_EQ(node.GetKeyFrameMatrix(30).matrix._41, 30.0f);
    EXPECT_FLOAT_EQ(node.GetKeyFrameMatrix(30).fTime, 1.0f);
    // One past the last of 31 keys: the answer is time 0 and the identity matrix.
    const KeyFrameRecord outside = node.GetKeyFrameMatrix(31);
    EXPECT_EQ(outside.fTime, 0.0f);
    EXPECT_EQ(outside.matrix._41, 0.0f);
    EXPECT_EQ(outside.matrix._11, 1.0f);

    Object copy(node, "Copy");
    // Reversal turns the order of the matrices while time still rises: key 0 now holds x = 30 and
    // key 30 stays at 1 s.
    node.SetReversed(true);
    EXPECT_FLOAT_EQ(node.GetKeyFrameMatrix(0).matrix._41, 30.0f);
    EXPECT_FLOAT_EQ(node.GetKeyTime(30), 1.0f);
    EXPECT_EQ(node.GetFrameTable().size(), 31u);
    EXPECT_FLOAT_EQ(copy.GetKeyFrameMatrix(0).matrix._41, 0.0f) << "the copy keeps its own order";

    node.ClearKeyFrames();
    EXPECT_EQ(node.GetKeyFrameCount(), 0);
    EXPECT_EQ(node.GetKeyTime(0), 0.0f);
    EXPECT_EQ(node.GetFrameTable().size(), 1u);
    EXPECT_FALSE(node.IsReversed());
}

TEST(KeyTableTest, ReversingAndReversingBackGivesTheSameKeys)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> times;
        int32_t nAnimTimeEnd;
    };
    const Case cases[] = {
        {"30 a second", ThirtyPerSecond(31), -1},
        {"snapped times that collapse", {0, 40, 80}, 1},
        {"a day-long path of three keys", {0, 33, 86399000}, 86399000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Object node(PathRecord("Node", c.times, c.nAnimTimeEnd));
        // Taken from the node, since a record with unusable times leaves fewer keys than it lists.
        const int nKeys = node.GetKeyFrameCount();
        std::vector<float> times;
        for (int k = 0; k < nKeys; ++k)
            times.push_back(node.GetKeyTime(k));
        const std::vector<int32_t> table = node.GetFrameTable();
        node.SetReversed(true);
        ASSERT_EQ(node.GetKeyFrameCount(), nKeys);
        EXPECT_FLOAT_EQ(node.GetKeyFrameMatrix(0).matrix._41, float(nKeys - 1));
        node.SetReversed(false);
        ASSERT_EQ(node.GetKeyFrameCount(), nKeys);
        EXPECT_EQ(node.GetFrameTable(), table);
        for (int k = 0; k < nKeys; ++k)
        {
            EXPECT_FLOAT_EQ(node.GetKeyFrameMatrix(k).matrix._41, float(k)) << "key " << k;
            // The tolerance grows with the time because floats near 86,399 s lie 1/128 s apart;
            // there it is about 0.086 s.
            EXPECT_NEAR(node.GetKeyTime(k), times[size_t(k)], 1e-6f * std::max(1.0f, times[size_t(k)])) << "key " << k;
        }
    }
}

TEST(KeyTableTest, ATableIsBoundedByTheKeysAndCopiesShareIt)
{
    // Three keys a day apart on the 30-a-second grid: 2 + 2,591,969 slots.
    LogCapture log;
    // The one-slot table every node starts with is shared and made at its
    // first use: it is counted before, so the test runs alone as well.
    const KeySlotTable one;
    const int64_t nBefore = KeySlotTable::GetLiveDenseSlots();
    Object node(PathRecord("Day", {0, 33, 86399000}, 86399000));
    EXPECT_LE(node.GetFrameTable().size(), size_t(KeySlotTable::kDenseSlotsFloor + 3 * KeySlotTable::kDenseSlotsPerKey));
    EXPECT_TRUE(node.IsKeyedBySearch());
    // 86,399,000 ms at 30 slots a second make 2,591,970 steps, and the slot at time 0 adds one.
    // The count is reported although no table of that size is built.
    EXPECT_EQ(node.GetFrameSlotCount(), 2591971);
    EXPECT_EQ(KeySlotTable::GetLiveDenseSlots(), nBefore);
    EXPECT_EQ(log.Count("Object \"Day\": 2591971 key slots for 3 keys; its keys are found by search\n"), 1u)
        << log.Text();
    EXPECT_NEAR(node.GetKeyTime(2), 86399.0f, 0.01f);

    // Within the bound the table is dense, and a copy takes no table of its own.
    Object path(PathRecord("Path", ThirtyPerSecond(31)));
    EXPECT_FALSE(path.IsKeyedBySearch());
    const int64_t nOne = KeySlotTable::GetLiveDenseSlots();
    EXPECT_EQ(nOne, nBefore + 31);
    Object copy(path, "Copy");
    EXPECT_EQ(KeySlotTable::GetLiveDenseSlots(), nOne);
    EXPECT_EQ(copy.GetFrameTable(), path.GetFrameTable());
}

TEST_F(DrivenClockTest, AKeyFoundBySearchPlaysAsATableWould)
{
    Object root("Root");
    Object node(PathRecord("Day", {0, 33, 86399000}, 86399000));
    root.AddChild(&node);
    node.StartAnimation(0, 0, 86399000, 1, -1, false, false);
    struct Step
    {
        float fSeconds; // advanced
        float x;
    };
    // The advances add up. The second check is at 1 s, 0.967 s past key 1 on a stretch of
    // 86,398.967 s, so x has barely left 1; the third is at 43,200 s, where x is about 1.5.
    const Step steps[] = {
        {0.02f, 0.02f / 0.033f},                        // slot 0: key 0 toward key 1
        {0.98f, 1.0f + (1.0f - 0.033f) / 86398.967f},   // slot 30: key 1 toward key 2
        {43199.0f, 1.0f + 43199.967f / 86398.967f},     // half a day
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.fSeconds);
        Advance(step.fSeconds);
        root.UpdateHierarchy();
        EXPECT_NEAR(X(node), step.x, 2e-3f);
    }
    root.RemoveChild(&node);
}

TEST_F(PlaybackTest, BlendsBetweenKeysAndCallsKeyCallbacks)
{
    s_nKeyCalls = 0;
    m_pNode->AddKeyCallback(1, &CountKeyCall);
    m_pNode->StartAnimation(0, 0, 1000, 1, -1, false, false);
    Step(0.05f);
    EXPECT_NEAR(X(*m_pNode), 1.5f, 0.02f);
    EXPECT_EQ(s_nKeyCalls, 1);
    EXPECT_NEAR(m_pNode->GetAnimationTimeMs(), 50.0f, 0.01f);
    EXPECT_NEAR(m_pNode->GetAnimationProgress(), 0.05f, 1e-4f);

    // The clock not moving changes nothing.
    m_pNode->SetLocalMatrix(Translation(-5, 0, 0));
    m_Root.UpdateHierarchy();
    EXPECT_EQ(X(*m_pNode), -5.0f);
    EXPECT_EQ(s_nKeyCalls, 1);
}

TEST_F(PlaybackTest, RepeatsEndOnTheLastKeyOrRewind)
{
    for (const bool bRewind : {false, true})
    {
        SCOPED_TRACE(bRewind);
        m_pNode->StartAnimation(0, 0, 1000, 1, 2, false, bRewind);
        // Five half seconds make 2.5 s, past the two runs of 1 s, so the node has stopped by
        // itself in both cases.
        for (int i = 0; i < 5; ++i)
            Step(0.5f);
        EXPECT_FALSE(m_pNode->IsRunning());
        EXPECT_NEAR(X(*m_pNode), bRewind ? 0.0f : 30.0f, 1e-4f);
    }
}

TEST_F(PlaybackTest, FromAfterToRunsToTheLastKeyLess)
{
    // With the start after the end, the length is the path less the difference: 1000 - (500 - 200)
    // = 700 ms. At 0.75 s in all the second run is 50 ms old, which is 550 ms on the path and x =
    // 16.5.
    m_pNode->StartAnimation(0, 500, 200, 1, -1, false, false);
    Step(0.1f);
    EXPECT_NEAR(X(*m_pNode), 18.0f, 0.05f) << "the range starts at 500 ms";
    Step(0.65f);
    EXPECT_NEAR(X(*m_pNode), 16.5f, 0.05f) << "0.7 s long: wrapped to 0.05 s in";
}

TEST_F(PlaybackTest, AnEventAtTheRangeStartFiresOnlyAtWraps)
{
    int nFired = 0;
    float fFiredAt = -1;
    m_pNode->AddAnimationEvent(
        0.0f,
        [&](int32_t nValue, Object* pNode, float fTime)
        {
            nFired += nValue;
            EXPECT_EQ(pNode, m_pNode.get());
            fFiredAt = fTime;
        },
        1);
    m_pNode->AddAnimationEvent(0.3f, nullptr, 1); // no callable: skipped
    m_pNode->StartAnimation(0, 0, 1000, 1, -1, false, false);
    Step(0.5f);
    EXPECT_EQ(nFired, 0);
    // Now 1.1 s in all, so the range has wrapped once. The event receives the time reached after
    // the wrap, 0.1 s, and not its own time of 0.
    Step(0.6f);
    EXPECT_EQ(nFired, 1);
    EXPECT_NEAR(fFiredAt, 0.1f, 1e-4f);
    Step(0.5f);
    EXPECT_EQ(nFired, 1);
}

TEST_F(PlaybackTest, ABlendedStartRunsFromThePoseToTheNextKey)
{
    m_pNode->SetLocalMatrix(Translation(100, 0, 0));
    m_pNode->StartAnimationBlended(0, 0, 1000, 1, 0.5f, -1, false, false);
    Step(0.25f);
    EXPECT_NEAR(X(*m_pNode), 50.5f, 0.01f) << "half way from the pose to key 1";
    // The blend took 0.5 s of the 0.75 s so far, and the path starts only after it: 0.25 s at 30
    // keys a second is x = 7.5.
    Step(0.5f);
    EXPECT_NEAR(X(*m_pNode), 7.5f, 0.05f) << "then the path from its start";

    m_pNode->StartAnimationBlended(0, 0, 1000, 1, 0.004f, -1, false, false);
    Step(0.05f);
    EXPECT_NEAR(X(*m_pNode), 1.5f, 0.02f) << "a blend under 5 ms is a plain start";
}

TEST_F(PlaybackTest, ANegativeSpeedPlaysFromTheEndBack)
{
    m_pNode->StartAnimation(-0.1f, 0, 1000, -1, -1, false, false);
    m_Root.UpdateHierarchy();
    EXPECT_NEAR(X(*m_pNode), 30.0f, 0.01f);
    // Time runs down from the last key: 0.1 s before the end is 0.9 s, so x = 27.
    Step(0.1f);
    EXPECT_NEAR(X(*m_pNode), 27.0f, 0.01f);
    Step(0.1f);
    EXPECT_NEAR(X(*m_pNode), 24.0f, 0.01f);
}

TEST_F(PlaybackTest, ARangeOfNoLengthIsRefused)
{
    LogCapture log;
    // By the rule for a start after the end, 1000 - (1000 - 0) leaves 0 ms.
    m_pNode->StartAnimation(0, 1000, 0, 1, -1, false, false);
    EXPECT_FALSE(m_pNode->IsRunning());
    EXPECT_EQ(log.Count("has no length; not started"), 1u);
}

TEST_F(PlaybackTest, RecursiveStartsReachEnabledChildren)
{
    Object enabled(PathRecord("Enabled", ThirtyPerSecond(31))), disabled(PathRecord("Disabled", ThirtyPerSecond(31)));
    m_pNode->AddChild(&enabled);
    m_pNode->AddChild(&disabled);
    // Has to come before the recursive start, which passes over children whose animation is
    // disabled.
    disabled.SetAnimationEnabled(false, false);
    m_pNode->StartAnimation(0, 0, 1000, 1, -1, true, false);
    EXPECT_TRUE(enabled.IsRunning());
    EXPECT_FALSE(disabled.IsRunning());
    m_pNode->SetAnimationSpeed(2.0f);
    EXPECT_EQ(enabled.GetAnimationSpeed(), 2.0f);
    m_pNode->StopAnimation(true, true);
    EXPECT_FALSE(m_pNode->IsAnimating());
}
