// Loading the path cameras: names, groups, the bindings of speed, field of
// view, planes, speed factor and fade colour, the user's camera speed, and
// the guards against durations of no length.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "CameraGroupsLoader.h"
#include "Engine/Utils/SettingsTree.h"
#include "Engine/Utils/TuningControl.h"
#include "FrostvaleCameraControl.h"
#include "ScreensaverTestSupport.h"
#include "Support/LogCapture.h"

using namespace ScreensaverTestSupport;

namespace
{
class CameraLoading : public LoadedCamerasTest
{
protected:
    void Load(const CameraGroupRules& rules = ShippedRules()) { LoadedCamerasTest::Load(rules); }

    // Writes the value whether or not the variable existed, then sends the notice by which bound
    // values follow. The tests read the result right after this call, without an Update between.
    void SetTuning(const std::string& name, float fValue)
    {
        m_Tuning.GetOrCreateValue(name, fValue).SetValue(fValue);
        m_Tuning.NotifyVariable(name);
    }
};
} // namespace

TEST_F(CameraLoading, PathCamerasByName)
{
    m_Cameras.push_back(PathCamera("Camera01"));
    m_Cameras.push_back(PathCamera("Camera_00_01"));
    m_Cameras.push_back(PathCamera("Camera_1_2x"));
    m_Cameras.push_back(PathCamera("Camera_99999_01"));
    m_Cameras.push_back(PathCamera("Camera_" + std::string(60, '7') + "_01"));
    const LogCapture log;
    Load();

    // Two names do not fit the pattern: one lacks the underscores, the other has a letter after
    // its last number.
    EXPECT_EQ(log.Count("FAILED to match camera name: Camera01\n"), 1u);
    EXPECT_EQ(log.Count("FAILED to match camera name: Camera_1_2x\n"), 1u);
    // Two cameras lie above the cap, 99999 and the sixty sevens, but they share one entry.
    EXPECT_EQ(log.Count("groups above 1000 are not shown"), 1u);
    EXPECT_EQ(m_pControl->GetCameras().size(), 37u);
    EXPECT_EQ(m_pControl->GetMovingGroupCount(), 9);
    EXPECT_EQ(m_pControl->GetGroupSet(CameraControl::kStaticSet)->GetCount(), 0);
    // Group 0 and the groups above the cap still have their field of view.
    EXPECT_EQ(m_FieldsOfView.size(), 40u);
    // The aspect goes to all cameras, even those whose names were refused.
    for (const auto& pCamera : m_Cameras)
        EXPECT_FLOAT_EQ(pCamera->GetAspect(), 1.5f) << pCamera->GetName();
    for (const std::shared_ptr<CameraInfo>& pInfo : m_pControl->GetCameras())
    {
        EXPECT_EQ(pInfo->nKind, kCameraReversive);
        // "Camera_" has seven characters, so the two digits at position 7 are the group:
        // Camera_03_02 gives 3.
        EXPECT_EQ(pInfo->nGroup, std::stoi(pInfo->pCamera->GetName().substr(7, 2)));
        // 10,000 units at the created speed of 1 are held at an hour.
        EXPECT_FLOAT_EQ(pInfo->fDuration, 3600.0f);
        // The rate stretches the ten-second animation over the time shown, here an hour.
        EXPECT_FLOAT_EQ(pInfo->fRate, 10.0f / 3600.0f);
    }
}

TEST_F(CameraLoading, BindingsFollowTheTuning)
{
    // Values set before Load must be picked up by it: 10,000 units at 1000 a second take 10
    // seconds, and the ten-second animation then runs at rate 1.
    m_Tuning.GetOrCreateValue("CameraSettings.Camera_03_02.Speed", 1000.0f);
    m_Tuning.GetOrCreateValue("CameraSettings.Camera_03_02.FOV.End", 1.2f);
    m_Tuning.GetOrCreateValue("CameraSelector.FadeColor.g", 0.25f);
    m_Tuning.GetOrCreateValue("ControlledCamera.NearPlane", 250.0f);
    m_Tuning.GetOrCreateValue("ControlledCamera.FarPlane", 600000.0f);
    m_Tuning.GetOrCreateValue("CameraSelector.InitialCameraGroup", 4.0f);
    CameraGroupRules rules = ShippedRules();
    // With no start groups in the rules, the tuning's initial group decides the first camera.
    rules.startGroups.clear();
    Load(rules);

    Camera* pCamera = m_pControl->Update();
    ASSERT_NE(pCamera, nullptr);
    EXPECT_EQ(m_pControl->GetCurrent()->nGroup, 4) << "the initial group starts";
    const auto pInfo = std::find_if(m_pControl->GetCameras().begin(), m_pControl->GetCameras().end(),
                                    [](const auto& p) { return p->pCamera->GetName() == "Camera_03_02"; });
    ASSERT_NE(pInfo, m_pControl->GetCameras().end());
    EXPECT_FLOAT_EQ((*pInfo)->fDuration, 10.0f);
    EXPECT_FLOAT_EQ((*pInfo)->fRate, 1.0f);
    const auto fov = m_FieldsOfView.at((*pInfo)->pCamera);
    EXPECT_NEAR(fov.first, 1.0f, 1e-5f) << "the camera's own";
    EXPECT_FLOAT_EQ(fov.second, 1.2f);
    EXPECT_FLOAT_EQ(m_FadeColour.g, 0.25f);
    EXPECT_FLOAT_EQ(m_FadeColour.a, 0.0f);
    EXPECT_NEAR(pCamera->GetNear(), 250.0f, 1e-3f);
    EXPECT_NEAR(pCamera->GetFar(), 600000.0f, 1.0f);

    // Planes that fit no projection leave the cameras' own.
    SetTuning("ControlledCamera.NearPlane", 0.0f);
    EXPECT_NEAR(pCamera->GetNear(), 250.0f, 1e-3f);

    // The shown camera's speed: its remaining time and animation at once.
    const std::string speed = "CameraSettings." + pCamera->GetName() + ".Speed";
    SetTuning(speed, 2000.0f);
    EXPECT_FLOAT_EQ(m_pControl->GetCurrentDuration(), 5.0f);
    // The absolute value leaves the direction open, as a backward play has a negative speed.
    EXPECT_NEAR(std::fabs(pCamera->GetAnimationSpeed()), 2.0f, 1e-5f);
    SetTuning(speed, 0.0f);
    EXPECT_FLOAT_EQ(m_pControl->GetCurrentDuration(), 10.0f) << "a speed of 0 takes the animation's own length";

    // The factor divides the time shown: 10 seconds at factor 2 leave 5.
    SetTuning("Camera.SpeedFactor", 2.0f);
    EXPECT_FLOAT_EQ(m_pControl->GetSpeedFactor(), 2.0f);
    EXPECT_FLOAT_EQ(m_pControl->GetCurrentDuration(), 5.0f);
}

// A field of view outside 0 to pi makes no picture (0 divides by zero, pi
// and beyond turn it over): the camera keeps the pair it had, or its own.
TEST_F(CameraLoading, FieldsOfViewThatMakeNoPictureAreRefusedAndLogged)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInfinity = std::numeric_limits<float>::infinity();
    const std::string start = "CameraSettings.Camera_02_01.FOV.Start";
    const std::string end = "CameraSettings.Camera_02_01.FOV.End";
    m_Tuning.GetOrCreateValue("CameraSettings.Camera_03_01.FOV.Start", 0.0f);
    const LogCapture loadLog;
    Load();
    // The name must belong to a camera in m_Cameras, since the iterator found is dereferenced at
    // once.
    const auto camera = [this](const char* pszName)
    {
        return std::find_if(m_Cameras.begin(), m_Cameras.end(),
                            [pszName](const auto& p) { return p->GetName() == pszName; })
            ->get();
    };
    EXPECT_EQ(m_FieldsOfView.count(camera("Camera_03_01")), 0u) << "a text's 0 leaves the camera its own";
    EXPECT_EQ(loadLog.Count("CameraSettings.Camera_03_01.FOV"), 1u);

    // Writes both ends before the single notice, so the binding sees the finished pair. With a
    // notice after each write it would also judge a mix of old and new values, and the log count
    // of one per row would no longer fit.
    const auto setPair = [&](float fStart, float fEnd)
    {
        m_Tuning.GetOrCreateValue(start, fStart).SetValue(fStart);
        m_Tuning.GetOrCreateValue(end, fEnd).SetValue(fEnd);
        m_Tuning.NotifyVariable(start);
    };
    setPair(0.8f, 1.1f);
    const std::pair<float, float> usable(0.8f, 1.1f);
    ASSERT_EQ(m_FieldsOfView.at(camera("Camera_02_01")), usable);
    // One end is bad in each row: zero, negative, just above pi (3.1416 against 3.14159), well
    // above it, not a number, and infinite. The pair 0.8, 1.1 has to survive them all, including
    // the usable half of a refused pair.
    const struct
    {
        float fStart, fEnd;
    } rows[] = {{0.0f, 0.9f}, {-0.5f, 0.9f}, {0.9f, 3.1416f}, {0.9f, 4.0f}, {fNaN, 0.9f}, {0.9f, fInfinity}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.fStart << ", " << row.fEnd);
        const LogCapture log;
        setPair(row.fStart, row.fEnd);
        EXPECT_EQ(m_FieldsOfView.at(camera("Camera_02_01")), usable);
        EXPECT_EQ(log.Count("CameraSettings.Camera_02_01.FOV"), 1u);
    }
    // A usable pair is still taken after the refusals, even with an end of 3.0, close below pi.
    setPair(0.5f, 3.0f);
    EXPECT_EQ(m_FieldsOfView.at(camera("Camera_02_01")), std::make_pair(0.5f, 3.0f));
}

TEST_F(CameraLoading, TheUsersCameraSpeed)
{
    struct Row
    {
        const char* pszName;
        NodeValue (*make)();
        float fFactor;
    };
    // Integers 0 to 4 choose a factor, and integers outside that range give 1. A value of another
    // type, or none, gives 0.5, the same as setting 0: the float 3.0 and the text "3" are not
    // converted.
    const Row rows[] = {
        {"0", [] { return NodeValue(0); }, 0.5f},        {"1", [] { return NodeValue(1); }, 0.75f},
        {"2", [] { return NodeValue(2); }, 1.0f},        {"3", [] { return NodeValue(3); }, 1.5f},
        {"4", [] { return NodeValue(4); }, 2.0f},        {"7", [] { return NodeValue(7); }, 1.0f},
        {"-1", [] { return NodeValue(-1); }, 1.0f},      {"a float", [] { return NodeValue(3.0f); }, 0.5f},
        {"a text", [] { return NodeValue("3"); }, 0.5f}, {"missing", [] { return NodeValue(); }, 0.5f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        Node settings;
        settings.GetOrCreate("CameraSpeed") = row.make();
        EXPECT_FLOAT_EQ(CameraSpeedFactor(settings), row.fFactor);
    }
    m_Settings.GetOrCreate("CameraSpeed") = NodeValue(3);
    Load();
    EXPECT_FLOAT_EQ(m_pControl->GetSpeedFactor(), 1.5f) << "the setting is in force after loading";
}

TEST_F(CameraLoading, DurationsAndRatesAlwaysUsable)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInfinity = std::numeric_limits<float>::infinity();
    struct Row
    {
        float fPathLength, fSpeed, fAnimSeconds, fDuration;
    };
    // Path length over speed gives the time, 5000 / 500 = 10, held between 1 second and 3600.
    // Where length or speed is zero, negative, infinite or not a number, the animation's own
    // length steps in, 12 for instance, and if that is 0 as well, 10 seconds.
    const Row rows[] = {
        {5000, 500, 10, 10},     {5000, 0, 12, 12},      {5000, -50, 12, 12},       {5000, fNaN, 12, 12},
        {0, 500, 12, 12},        {0, 500, 0, 10},        {5000, 500, 0, 10},        {1, 1e9f, 10, 1},
        {1e9f, 1e-9f, 10, 3600}, {fInfinity, 1, 10, 10}, {5000, fInfinity, 10, 10},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.fPathLength << " / " << row.fSpeed << ", " << row.fAnimSeconds);
        const float fDuration = PathDuration(row.fPathLength, row.fSpeed, row.fAnimSeconds);
        const float fRate = PathRate(row.fAnimSeconds, fDuration);
        EXPECT_FLOAT_EQ(fDuration, row.fDuration);
        // An animation of 0 seconds must still give a rate above 0, so a plain division of
        // animation by duration would not pass.
        EXPECT_TRUE(std::isfinite(fRate) && fRate > 0.0f) << fRate;
    }

    // A one-key camera is shown for its time, not cut every frame.
    m_Cameras.clear();
    // A single key leaves the animation without length. The ten frames below cover one second of
    // the ten shown, so the switch count has to stay at the first cut.
    m_Cameras.push_back(PathCamera("Camera_01_01", 1));
    Load();
    EXPECT_NE(m_pControl->Update(), nullptr);
    for (int nFrame = 0; nFrame < 10; ++nFrame)
    {
        Advance(0.1f);
        m_pControl->Update();
    }
    EXPECT_EQ(m_pControl->GetSwitchCount(), 1);
    EXPECT_FLOAT_EQ(m_pControl->GetCurrentDuration(), 10.0f);
}
