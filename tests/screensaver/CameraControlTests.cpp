// The camera selector over many cuts with the shipped rules and a seeded
// generator, its fades and its speed factor.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "CameraGroupsLoader.h"
#include "Engine/Utils/SettingsTree.h"
#include "Engine/Utils/TuningControl.h"
#include "FrostvaleCameraControl.h"
#include "ScreensaverTestSupport.h"

using namespace ScreensaverTestSupport;

namespace
{
// What one cut chose; the direction is the sign of the animation speed right after the cut.
struct Cut
{
    int nGroup;
    int nKind;
    bool bForward;
};

class CameraSelection : public LoadedCamerasTest
{
protected:
    // Hides the base class's Load to start from a fresh state and a fixed seed, which makes the
    // sequence of cuts repeatable.
    void Load(const CameraGroupRules& rules, unsigned nSeed = 35)
    {
        Reset(nSeed);
        LoadedCamerasTest::Load(rules);
    }

    // Shows each camera for its whole time and records what every cut chose.
    std::vector<Cut> RunCuts(int nCuts)
    {
        std::vector<Cut> cuts;
        for (int i = 0; i < nCuts; ++i)
        {
            Camera* pCamera = m_pControl->Update();
            const CameraInfo& info = *m_pControl->GetCurrent();
            EXPECT_EQ(pCamera, info.pCamera);
            cuts.push_back({info.nGroup, info.nKind, pCamera->GetAnimationSpeed() > 0.0f});
            // Steps just past the end of the shown camera, so the next Update has to cut. One pass
            // of the loop is therefore one cut, the first Update making the first.
            Advance(m_pControl->GetCurrentDuration() + 0.01f);
        }
        return cuts;
    }
};

// Turns lock lines into a map from a group to the groups that may not follow it. A line locks its
// groups both ways, and several lines add up: {2, 3} and {2, 6, 8} give 2 the set {3, 6, 8}. A
// group in no line has no entry, so at() suits rules that name all the groups, as the shipped ones
// do.
std::map<int, std::set<int>> LockedFollowers(const CameraGroupRules& rules)
{
    std::map<int, std::set<int>> locked;
    for (const std::vector<int>& line : rules.lockLines)
        for (const int a : line)
            for (const int b : line)
                if (a != b)
                    locked[a].insert(b);
    return locked;
}

// The lengths of the runs of one direction, in order.
std::vector<std::pair<bool, int>> DirectionRuns(const std::vector<Cut>& cuts)
{
    std::vector<std::pair<bool, int>> runs;
    for (const Cut& cut : cuts)
        if (!runs.empty() && runs.back().first == cut.bForward)
            ++runs.back().second;
        else
            runs.push_back({cut.bForward, 1});
    return runs;
}
} // namespace

TEST_F(CameraSelection, TenThousandCutsWithTheShippedRules)
{
    const CameraGroupRules rules = ShippedRules();
    Load(rules);
    const std::vector<Cut> cuts = RunCuts(10000);

    EXPECT_TRUE(rules.startGroups.count(cuts[0].nGroup)) << cuts[0].nGroup;
    EXPECT_TRUE(cuts[0].bForward);

    const std::map<int, std::set<int>> locked = LockedFollowers(rules);
    EXPECT_EQ(locked.at(1), (std::set<int>{5, 6, 7}));
    EXPECT_EQ(locked.at(2), (std::set<int>{3, 6, 8}));
    EXPECT_EQ(locked.at(8), (std::set<int>{2, 4, 6, 9}));
    // Counts the uses before the cut under test, so the first cut is entered here and later ones
    // after their check.
    std::map<int, int> uses{{cuts[0].nGroup, 1}};
    for (size_t i = 1; i < cuts.size(); ++i)
    {
        const int nPrevious = cuts[i - 1].nGroup, nGroup = cuts[i].nGroup;
        ASSERT_FALSE(locked.at(nPrevious).count(nGroup)) << "cut " << i << ": " << nPrevious << " -> " << nGroup;
        ASSERT_NE(nGroup, nPrevious) << "cut " << i;
        // Least used among the groups that may follow.
        int nFewest = INT32_MAX;
        // The expected minimum is worked out anew from the lock map. After a first cut to group 1,
        // the groups 5, 6 and 7 are locked and 1 may not repeat, so the second cut must take one
        // of 2, 3, 4, 8 and 9, all still at 0.
        for (int g = 1; g <= 9; ++g)
            if (g != nPrevious && !locked.at(nPrevious).count(g))
                nFewest = std::min(nFewest, uses[g]);
        ASSERT_EQ(uses[nGroup], nFewest) << "cut " << i << ": group " << nGroup;
        ++uses[nGroup];
    }

    bool bBothDirections[2] = {false, false};
    for (const auto& [bForward, nLength] : DirectionRuns(cuts))
    {
        // At most three plays forward and two backward in a row. Upper bounds also hold for a last
        // run that was cut short.
        EXPECT_LE(nLength, bForward ? 3 : 2);
        bBothDirections[bForward] = true;
    }
    EXPECT_TRUE(bBothDirections[0] && bBothDirections[1]);
}

TEST_F(CameraSelection, EveryGroupIsShownAsOftenWithoutLocks)
{
    CameraGroupRules rules = ShippedRules();
    rules.lockLines.clear();
    Load(rules, 7);
    const std::vector<Cut> cuts = RunCuts(9 * 300);
    // Picking the least used group evens out the counts after nine cuts, so each block of nine
    // must hold all nine groups once. 2700 cuts make 300 such blocks.
    for (size_t nStart = 0; nStart < cuts.size(); nStart += 9)
    {
        std::set<int> groups;
        for (size_t i = nStart; i < nStart + 9; ++i)
            groups.insert(cuts[i].nGroup);
        ASSERT_EQ(groups.size(), 9u) << "cuts from " << nStart;
    }
}

TEST_F(CameraSelection, MinimumBackwardsDoublesABackwardPlay)
{
    // Set before Load, so the value is there when the cameras are loaded.
    m_Tuning.GetOrCreateValue("CameraSelector.MinConsecutiveBackwards", 2.0f);
    Load(ShippedRules(), 11);
    const auto runs = DirectionRuns(RunCuts(3000));
    size_t nBackwardRuns = 0;
    // Leaves out the last run, which the end of the recording may have cut to 1. Writing i + 1
    // avoids the wrap of size() - 1 on an empty list.
    for (size_t i = 0; i + 1 < runs.size(); ++i)
        if (!runs[i].first)
        {
            ++nBackwardRuns;
            EXPECT_EQ(runs[i].second, 2) << "run " << i;
        }
    // Without a good number of backward runs the check in the loop would prove nothing.
    EXPECT_GT(nBackwardRuns, 100u);
}

TEST_F(CameraSelection, NonReversiveCamerasPlayForward)
{
    CameraGroupRules rules = ShippedRules();
    rules.reversiveGroups = {1, 2, 3, 4};
    Load(rules, 3);
    const std::vector<Cut> cuts = RunCuts(3000);
    int nForwardRun = 0;
    for (const Cut& cut : cuts)
    {
        // A non-reversive play counts as a forward one.
        if (cut.nKind != kCameraReversive)
        {
            ASSERT_TRUE(cut.bForward) << "group " << cut.nGroup;
        }
        else if (nForwardRun >= 3)
        {
            ASSERT_FALSE(cut.bForward);
        }
        nForwardRun = cut.bForward ? nForwardRun + 1 : 0;
    }
}

TEST_F(CameraSelection, StaticAndMovingCamerasAlternate)
{
    CameraGroupRules rules = ShippedRules();
    rules.staticGroups = {1, 2};
    Load(rules, 5);
    const std::vector<Cut> cuts = RunCuts(2000);
    // Groups 1 and 2 are static here and also among the shipped start groups, yet the first cut
    // has to show a moving camera.
    EXPECT_NE(cuts[0].nKind, kCameraStatic);
    // Of two neighbouring cuts exactly one is static, which the unequal truth values express.
    for (size_t i = 1; i < cuts.size(); ++i)
        ASSERT_NE(cuts[i].nKind == kCameraStatic, cuts[i - 1].nKind == kCameraStatic) << "cut " << i;
}

namespace
{
// Two cameras of ten seconds in groups 1 and 2.
class CameraFades : public SceneNodeTestSupport::DrivenClockTest
{
protected:
    void SetUp() override
    {
        // The base class comes first, because the control made next runs on the clock it drives.
        DrivenClockTest::SetUp();
        m_pControl = std::make_unique<FrostvaleCameraControl>(SeededRandom(1));
        m_pFirst = PathCamera("Camera_01_01");
        m_pSecond = PathCamera("Camera_02_01");
        m_pControl->AddCamera({m_pFirst.get(), 1.0f, 10.0f, 1, 0, kCameraNormal, true});
        m_pControl->AddCamera({m_pSecond.get(), 1.0f, 10.0f, 2, 0, kCameraNormal, true});
    }

    // Takes times counted from the call, in rising order, and advances by the differences: 0, 0.5,
    // 1 become steps of 0, 0.5, 0.5. Update is not called in between, so no cut happens, even at
    // 10.
    std::vector<float> FactorsAt(const std::vector<float>& times)
    {
        std::vector<float> factors;
        float fNow = 0.0f;
        for (const float t : times)
        {
            Advance(t - fNow);
            fNow = t;
            factors.push_back(m_pControl->GetFadeFactor());
        }
        return factors;
    }

    // The control holds plain pointers to these cameras. Declared after them, it is destroyed
    // before them.
    std::unique_ptr<Camera> m_pFirst, m_pSecond;
    std::unique_ptr<FrostvaleCameraControl> m_pControl; // on the driven clock
};

void ExpectFactors(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // Leaves the helper on unequal sizes, before the loop could index past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "time " << i;
}
} // namespace

TEST_F(CameraFades, BothGroupsFade)
{
    m_pControl->SetFadeGroups({1, 2});
    ASSERT_NE(m_pControl->Update(), nullptr);
    // The fade takes one second at either end of ten: half a second in gives 0.5, and at 9.5 half
    // a second is left, again 0.5.
    ExpectFactors(FactorsAt({0, 0.5f, 1, 9, 9.5f, 10}), {0, 0.5f, 1, 1, 0.5f, 0});
}

TEST_F(CameraFades, OnlyTheComingGroupFadesOut)
{
    ASSERT_NE(m_pControl->Update(), nullptr);
    ASSERT_NE(m_pControl->GetNext(), nullptr);
    // Which camera comes first is the generator's choice, so the group is read from the control.
    // The other camera's group does not fade: the shown one fades in by its own group, but stays
    // at 1 to the end because the group that follows decides the fade out.
    m_pControl->SetFadeGroups({m_pControl->GetCurrent()->nGroup});
    ExpectFactors(FactorsAt({0, 0.5f, 1, 9, 9.5f, 10}), {0, 0.5f, 1, 1, 1, 1});
}

TEST_F(CameraFades, NoFadeTimeNoFade)
{
    m_pControl->SetFadeGroups({1, 2});
    // A fade of no length must give a factor of 1 throughout, with no division by the zero time.
    m_pControl->SetFadeTime(0.0f);
    m_pControl->Update();
    ExpectFactors(FactorsAt({0, 0.5f, 9.9f, 10}), {1, 1, 1, 1});
}

TEST_F(CameraFades, WithoutPathCamerasNothingIsShownOrFaded)
{
    FrostvaleCameraControl empty(SeededRandom(2));
    empty.SetFadeGroups({1});
    // Several frames, because an empty control must stay harmless on later updates as well as on
    // the first.
    for (int nFrame = 0; nFrame < 3; ++nFrame)
    {
        EXPECT_EQ(empty.Update(), nullptr);
        EXPECT_EQ(empty.UpdateInOrder(), nullptr);
        EXPECT_EQ(empty.GetFadeFactor(), 1.0f);
        Advance(0.5f);
    }
}

TEST_F(CameraFades, SpeedFactorKeepsTheFractionShownAndTheDirection)
{
    // One reversive camera: its third play runs backward.
    FrostvaleCameraControl control(SeededRandom(3));
    control.AddCamera({m_pFirst.get(), 1.0f, 10.0f, 1, 0, kCameraReversive, false});
    for (const bool bForward : {true, true, false})
    {
        // Nothing is shown before the first Update, so there is no duration to step over yet.
        if (control.GetSwitchCount() > 0)
            Advance(control.GetCurrentDuration() + 0.01f);
        Camera* pCamera = control.Update();
        ASSERT_EQ(pCamera, m_pFirst.get());
        EXPECT_EQ(pCamera->GetAnimationSpeed() > 0.0f, bForward);
    }
    // Four of ten seconds are 40 % of the play. At factor 2 the play lasts 5 seconds, and the
    // clock moves to 40 % of that, 2 seconds.
    Advance(4.0f);
    control.SetSpeedFactor(2.0f);
    EXPECT_FLOAT_EQ(control.GetCurrentDuration(), 5.0f);
    EXPECT_NEAR(control.GetClockTime(), 2.0, 1e-4);
    EXPECT_FLOAT_EQ(m_pFirst->GetAnimationSpeed(), -2.0f) << "still backward, twice as fast";
    // 2 + 2.9 = 4.9 seconds lies before the new end at 5, and the 0.2 added below goes past it to
    // 5.1.
    Advance(2.9f);
    EXPECT_EQ(control.Update(), m_pFirst.get());
    EXPECT_EQ(control.GetSwitchCount(), 3) << "no cut before the rescaled end";
    Advance(0.2f);
    control.Update();
    EXPECT_EQ(control.GetSwitchCount(), 4);
}

TEST_F(CameraFades, InOrderTakesTheCamerasAsAdded)
{
    m_pControl->SetSpeedFactor(2.0f);
    for (Camera* pExpected : {m_pFirst.get(), m_pSecond.get(), m_pFirst.get()})
    {
        EXPECT_EQ(m_pControl->UpdateInOrder(), pExpected);
        EXPECT_EQ(m_pControl->GetNext()->pCamera, pExpected == m_pFirst.get() ? m_pSecond.get() : m_pFirst.get());
        // This scene's order ignores the speed factor.
        EXPECT_FLOAT_EQ(m_pControl->GetCurrentDuration(), 10.0f);
        EXPECT_FLOAT_EQ(pExpected->GetAnimationSpeed(), 1.0f);
        // 9.9 seconds are still within the play and the 0.2 after the check takes it to 10.1, so
        // the next pass starts with a cut.
        Advance(9.9f);
        EXPECT_EQ(m_pControl->UpdateInOrder(), pExpected);
        Advance(0.2f);
    }
    // The first camera was shown in the first and third pass; its second play already counts
    // although no cut has followed it.
    EXPECT_EQ(m_pControl->GetCameras()[0]->nPlayCount, 2);
}
