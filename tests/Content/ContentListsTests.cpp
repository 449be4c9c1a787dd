// The scene's text lists and camera settings against the built manor pack:
// each reads cleanly with its reader, and every name it gives is in the pack.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "CameraGroupRules.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Scene/Object.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Utils/TuningControl.h"
#include "Graphics/SuiteDevice.h"
#include "Support/LogCapture.h"

namespace
{
class ContentLists : public SuiteDevice<64, 64>
{
protected:
    // The manor's path cameras by group, as the camera selector files them.
    std::map<int, std::set<std::string>> PathCameras()
    {
        static const std::regex kPathCamera("Camera_(\\d+)_(\\d+)");
        std::map<int, std::set<std::string>> groups;
        for (Object* pCamera : m_pScene->FindObjects("Camera_.*", Scene::kCameraType))
        {
            std::smatch match;
            const std::string& name = pCamera->GetName();
            if (std::regex_match(name, match, kPathCamera))
                groups[std::stoi(match[1])].insert(name);
        }
        return groups;
    }

    void SetUp() override
    {
        SuiteDevice::SetUp();
        m_pScene = std::make_unique<Scene>(m_pDevice);
        EffectManager::Shutdown();
        EffectManager::Instance(GetMainStorage()).SetMaterialSetName("AH");
        m_pScene->Load("AshgroveHall.SSS", nullptr);
    }
    void TearDown() override
    {
        m_pScene.reset();
        EffectManager::Shutdown();
        SuiteDevice::TearDown();
    }

    std::unique_ptr<Scene> m_pScene;
};

TEST_F(ContentLists, EveryGroupOfTheCameraRulesHasCamerasAndEveryCameraARule)
{
    const LogCapture log;
    const CameraGroupRules rules = ReadCameraGroupRules();
    EXPECT_EQ(log.Text(), "");
    std::set<int> named;
    for (const std::set<int>* pSet :
         {&rules.startGroups, &rules.fadeGroups, &rules.reversiveGroups, &rules.cycledGroups, &rules.staticGroups})
        named.insert(pSet->begin(), pSet->end());
    for (const std::vector<int>& line : rules.lockLines)
        named.insert(line.begin(), line.end());
    EXPECT_EQ(named.size(), 9u);
    EXPECT_FALSE(rules.startGroups.empty());

    const std::map<int, std::set<std::string>> cameras = PathCameras();
    for (int nGroup : named)
        EXPECT_EQ(cameras.count(nGroup), 1u) << "group " << nGroup << " has no camera";
    for (const auto& group : cameras)
        EXPECT_EQ(rules.reversiveGroups.count(group.first), 1u) << "group " << group.first << " is in no rule";
}

TEST_F(ContentLists, EveryPathCameraHasItsSettingsAndEverySettingItsCamera)
{
    TuningControl tuning;
    ASSERT_TRUE(tuning.Load(108, TuningControl::LoadMarkUnused));
    size_t nCameras = 0;
    for (const auto& group : PathCameras())
    {
        for (const std::string& name : group.second)
        {
            SCOPED_TRACE(name);
            ++nCameras;
            for (const char* pszSuffix : {".Speed", ".FOV.Start", ".FOV.End"})
                EXPECT_TRUE(tuning.Exists("CameraSettings." + name + pszSuffix)) << pszSuffix;
        }
    }
    EXPECT_EQ(nCameras, 37u);
    const TuningControl::CBranch* pSettings = tuning.GetRoot().FindBranch("CameraSettings");
    ASSERT_NE(pSettings, nullptr);
    for (const auto& camera : pSettings->GetBranches())
        EXPECT_NE(m_pScene->FindCamera(camera.first), nullptr) << camera.first;
}
} // namespace
