#pragma once
// Path cameras made in code, the shipped camera-group rules read through the
// main storage, and a seeded random source in rand()'s range.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CameraGroupRules.h"
#include "CameraGroupsLoader.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Utils/SettingsTree.h"
#include "Engine/Utils/TuningControl.h"
#include "FrostvaleCameraControl.h"
#include "RandomSelector.h"
#include "Scene/SceneNodeTestSupport.h"

namespace ScreensaverTestSupport
{
// A camera whose n keys run 1,000 units apart along x, 30 keys a second.
inline std::unique_ptr<Camera> PathCamera(const std::string& name, int nKeys = 11)
{
    std::vector<int32_t> times;
    for (int k = 0; k < nKeys; ++k)
        times.push_back(k * 1000);
    ScenePack::Camera message;
    *message.mutable_object() = SceneNodeTestSupport::PathRecord(name, times);
    for (int k = 0; k < nKeys; ++k)
        SceneNodeTestSupport::SetValues(*message.mutable_object()->mutable_matrixframe(k)->mutable_matrix(),
                                        SceneNodeTestSupport::Translation(1000.0f * float(k), 0, 0));
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 16.0f / 9.0f, 250.0f, 600000.0f);
    SceneNodeTestSupport::SetValues(*message.mutable_projectionmatrix(), projection);
    return std::make_unique<Camera>(message);
}

// The shipped scene's 37 path cameras: five in group 1, four in groups 2 to 9.
inline std::vector<std::unique_ptr<Camera>> ShippedCameras()
{
    std::vector<std::unique_ptr<Camera>> cameras;
    for (int g = 1; g <= 9; ++g)
        for (int i = 1; i <= (g == 1 ? 5 : 4); ++i)
        {
            char szName[32];
            std::snprintf(szName, sizeof szName, "Camera_%02d_%02d", g, i);
            cameras.push_back(PathCamera(szName));
        }
    return cameras;
}

// "CameraGroups.txt" as the renderer ships it.
CameraGroupRules ShippedRules();

inline RandomSource SeededRandom(unsigned nSeed)
{
    auto pEngine = std::make_shared<std::mt19937>(nSeed);
    return [pEngine] { return int((*pEngine)() % 32768u); };
}

// A control over the shipped cameras on the driven clock, loaded by the test
// after it has set its tuning values; the user's camera speed is 1x.
class LoadedCamerasTest : public SceneNodeTestSupport::DrivenClockTest
{
protected:
    void SetUp() override
    {
        DrivenClockTest::SetUp();
        Reset(9);
        m_Settings.GetOrCreate("CameraSpeed") = NodeValue(2);
    }

    // A fresh control drawing from the seed, over fresh cameras.
    void Reset(unsigned nSeed)
    {
        m_pControl = std::make_unique<FrostvaleCameraControl>(SeededRandom(nSeed));
        m_Cameras = ShippedCameras();
    }

    void Load(const CameraGroupRules& rules)
    {
        const CameraFinder finder = [this](const std::string& pattern)
        {
            EXPECT_EQ(pattern, ".*");
            std::vector<Camera*> cameras;
            for (const auto& pCamera : m_Cameras)
                cameras.push_back(pCamera.get());
            return cameras;
        };
        LoadCameraGroups(finder, m_Tuning, m_Settings, *m_pControl, 1.5f, m_FieldsOfView, m_FadeColour, rules);
    }

    TuningControl m_Tuning;
    Node m_Settings;
    std::unique_ptr<FrostvaleCameraControl> m_pControl;
    std::vector<std::unique_ptr<Camera>> m_Cameras;
    FieldOfViewTable m_FieldsOfView;
    D3DXCOLOR m_FadeColour{0, 0, 0, 1};
};
} // namespace ScreensaverTestSupport
