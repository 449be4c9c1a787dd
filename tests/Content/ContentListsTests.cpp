// The scene's text lists and camera settings against the built manor pack:
// each reads cleanly with its reader, and every name it gives is in the pack.
// (The manor pack has no skinned object: the water lists cannot name one.)

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>
#include <set>

#include "CameraGroupRules.h"
#include "CameraGroupsLoader.h"
#include "FrostvaleCameraControl.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/Object.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Utils/SettingsTree.h"
#include "Engine/Utils/TextFiles.h"
#include "Engine/Utils/Timer.h"
#include "Engine/Utils/TuningControl.h"
#include "Support/SuiteDevice.h"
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

// The selector over the pack's path cameras with the shipped rules and
// tuning, each camera shown for its whole time: 10,000 cuts pick every group,
// and none follows itself or a group it is locked against.
TEST_F(ContentLists, TenThousandCutsOverThePackPickEveryGroup)
{
    SetGlobalTimerMode(kTimerModeDebug);
    GetGlobalTimer()->Reset(0.0f);
    const auto advance = [](float fSeconds)
    {
        GetGlobalTimer()->SetSpeed(fSeconds);
        GetGlobalTimer()->UpdateFrame();
    };
    TuningControl tuning;
    ASSERT_TRUE(tuning.Load(108, TuningControl::LoadMarkUnused));
    Node settings;
    const CameraGroupRules rules = ReadCameraGroupRules();
    std::mt19937 engine(48);
    FrostvaleCameraControl control([&engine] { return int(engine() % 32768u); });
    FieldOfViewTable fieldsOfView;
    D3DXCOLOR fadeColour;
    const CameraFinder finder = [this](const std::string& pattern)
    {
        std::vector<Camera*> cameras;
        for (Object* pObject : m_pScene->FindObjects(pattern, Scene::kCameraType))
            cameras.push_back(static_cast<Camera*>(pObject));
        return cameras;
    };
    LoadCameraGroups(finder, tuning, settings, control, 16.0f / 9, fieldsOfView, fadeColour, rules);
    EXPECT_EQ(control.GetCameras().size(), 37u);

    std::set<std::pair<int, int>> locked;
    for (const std::vector<int>& line : rules.lockLines)
        for (const int a : line)
            for (const int b : line)
                locked.insert({a, b});
    std::map<int, int> uses;
    int nPrevious = 0;
    for (int i = 0; i < 10000; ++i)
    {
        ASSERT_NE(control.Update(), nullptr) << "cut " << i;
        const int nGroup = control.GetCurrent()->nGroup;
        ASSERT_EQ(locked.count({nPrevious, nGroup}), 0u) << "cut " << i << ": " << nPrevious << " -> " << nGroup;
        ++uses[nGroup];
        nPrevious = nGroup;
        advance(control.GetCurrentDuration() + 0.01f);
    }
    SetGlobalTimerMode(kTimerModeReal);
    EXPECT_EQ(uses.size(), 9u);
    for (const auto& [nGroup, nUses] : uses)
        EXPECT_GT(nUses, 10000 / 9 / 3) << "group " << nGroup;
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

// The multi-materials' ramps as the set-up loads them (mode 2, through the
// storage): a Min below a Max in 0 to 1 for every material with a Diffuse2
// map, and no ramp for anything else. A material name with a space could not
// be written in the text, so the multi-materials have none.
TEST_F(ContentLists, ColourRampsTuneEveryMultiMaterialOfThePack)
{
    const LogCapture log;
    TuningControl ramps;
    ASSERT_TRUE(ramps.LoadStorageFile("ColorRamp.txt", TuningControl::LoadMarkUnused));
    EXPECT_EQ(log.Text(), "");
    constexpr int kDiffuse2 = 1;
    std::set<std::string> multiMaterials;
    for (int i = 0; i < m_pScene->GetMaterialCount(); ++i)
        if (m_pScene->GetMaterial(i)->IsMapEnabled(kDiffuse2))
            multiMaterials.insert(m_pScene->GetMaterial(i)->GetName());
    EXPECT_EQ(multiMaterials.size(), 3u);
    for (const std::string& name : multiMaterials)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(name.find(' '), std::string::npos);
        const std::string prefix = "MultiMaterials." + name + ".ColorRamp.";
        ASSERT_TRUE(ramps.Exists(prefix + "Min"));
        ASSERT_TRUE(ramps.Exists(prefix + "Max"));
        const float fMin = *ramps.GetValuePointer(prefix + "Min"), fMax = *ramps.GetValuePointer(prefix + "Max");
        EXPECT_GE(fMin, 0.0f);
        EXPECT_LT(fMin, fMax);
        EXPECT_LE(fMax, 1.0f);
    }
    const TuningControl::CBranch* pBranch = ramps.GetRoot().FindBranch("MultiMaterials");
    ASSERT_NE(pBranch, nullptr);
    EXPECT_EQ(pBranch->GetBranches().size(), multiMaterials.size());
    for (const auto& material : pBranch->GetBranches())
        EXPECT_EQ(multiMaterials.count(material.first), 1u) << material.first << " is no multi-material";
}

// Each list's patterns as the set-up matches them: the lines of the file in
// the main storage, each matching at least one geometry object of the pack.
std::map<std::string, std::set<GeomObject*>> ListedObjects(const Scene& scene, const char* pszList)
{
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadStringsFile(pszList, lines)) << pszList;
    std::map<std::string, std::set<GeomObject*>> listed;
    for (const std::string& pattern : lines)
    {
        if (pattern.empty())
            continue;
        EXPECT_NO_THROW(std::regex(pattern, std::regex::ECMAScript)) << pattern;
        for (Object* pObject : scene.FindObjects(pattern, Scene::kGeomObjectType))
            listed[pattern].insert(static_cast<GeomObject*>(pObject));
        EXPECT_FALSE(listed[pattern].empty()) << pszList << ": " << pattern << " matches no object";
    }
    return listed;
}

TEST_F(ContentLists, ObjectListsNameObjectsOfThePackOnTheirSideOfTheWater)
{
    const LogCapture log;
    GeomObject* pWater = m_pScene->FindGeomObject("Water_01");
    ASSERT_NE(pWater, nullptr);
    const float fWaterLevel = pWater->GetWorldPosition()->z;

    std::set<GeomObject*> blended;
    for (const auto& line : ListedObjects(*m_pScene, "alphablend_enable.txt"))
        blended.insert(line.second.begin(), line.second.end());
    for (const auto& line : ListedObjects(*m_pScene, "custom_fog.txt"))
        for (GeomObject* pObject : line.second)
            EXPECT_EQ(blended.count(pObject), 0u) << pObject->GetName() << " is blended and custom-fogged";

    static const struct
    {
        const char* pszList;
        bool bUnder;
    } kWaterLists[] = {{"UnderwaterObjects.txt", true}, {"AbovewaterObjects.txt", false}};
    for (const auto& list : kWaterLists)
    {
        SCOPED_TRACE(list.pszList);
        for (const auto& line : ListedObjects(*m_pScene, list.pszList))
        {
            for (GeomObject* pObject : line.second)
            {
                const std::string& name = pObject->GetName();
                // These join the water by their names already.
                EXPECT_NE(name.rfind("Underwater_", 0), 0u) << name;
                EXPECT_NE(name.rfind("Abovewater_", 0), 0u) << name;
                D3DXVECTOR3 lo, hi;
                pObject->GetWorldBoundsMin(lo, false);
                pObject->GetWorldBoundsMax(hi, false);
                if (list.bUnder)
                    EXPECT_LT(lo.z, fWaterLevel) << name << " stays above the water";
                else
                    EXPECT_GT(hi.z, fWaterLevel) << name << " stays under the water";
            }
        }
    }
    EXPECT_EQ(log.Text(), "");
}
} // namespace
