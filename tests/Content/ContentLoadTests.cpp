// The scene's packs loaded through Scene::Load on the real device with the
// shipped effect set: nothing the log would call a failure, every material
// on an effect with its textures, and a first frame from a path camera.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "ContentFrame.h"
#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Utils/DiskStorage.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Utils/ResourceStorage.h"
#include "Engine/Utils/TuningControl.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/Effects/Technique.h"
#include "Support/SuiteDevice.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"

namespace
{
std::string ContentFolder()
{
    const char* pszFolder = std::getenv("ASHGROVE_CONTENT");
    return pszFolder ? pszFolder : ".";
}

constexpr D3DCOLOR kClear = 0xFF102040;

// What a load must never log.
void ExpectCleanLoad(const LogCapture& log)
{
    for (const char* pszBad : {"FAILED", "ERROR", "Error", "Messages on load"})
        EXPECT_FALSE(log.Contains(pszBad)) << pszBad << " in:\n" << log.Text();
}

// Bright, warm pixels: lamp light.
size_t CountWarmPixels(const std::vector<uint32_t>& pixels)
{
    size_t nWarm = 0;
    for (const uint32_t pixel : pixels)
    {
        const int r = (pixel >> 16) & 0xFF, b = pixel & 0xFF;
        nWarm += r > 150 && r > b + 60;
    }
    return nWarm;
}

class ContentLoad : public SuiteDevice<512, 288>
{
protected:
    void SetUp() override
    {
        SuiteDevice::SetUp();
        for (DWORD nSlot = 0; nSlot < 8; ++nSlot)
            m_pDevice->LightEnable(nSlot, FALSE);
        EffectManager::Shutdown();
        EffectManager::Instance(GetMainStorage()).SetMaterialSetName("AH");
        // The packs by name through the main storage, as the renderer reads them.
        m_Folder.SetRootPath(ContentFolder());
        GetMainStorage().AddStorage(&m_Folder, true);
    }
    void TearDown() override
    {
        if (m_pApp)
            m_pApp->ReleaseSceneResources();
        m_pApp.reset();
        GetMainStorage().RemoveStorage(&m_Folder);
        EffectManager::Shutdown();
        SuiteDevice::TearDown();
    }

    // The scene application over the pack, its set-up's steps left to the
    // test.
    CGloomspireTestApp& MakeApp(const char* pszPack)
    {
        auto pScene = std::make_unique<Scene>(m_pDevice);
        pScene->Load(pszPack, nullptr);
        return MakeApp(std::move(pScene));
    }
    CGloomspireTestApp& MakeApp(std::unique_ptr<Scene> pScene)
    {
        if (m_pApp)
            m_pApp->ReleaseSceneResources();
        m_pApp = ContentFrame::MakeApp(m_pDevice, s_pDevice->Window(), std::move(pScene));
        return *m_pApp;
    }

    Storage::CDiskStorage m_Folder;
    std::unique_ptr<CGloomspireTestApp> m_pApp;
};

// The program's resources hold the packs and textures under the names the
// scene application opens, the same bytes as the build's files.
TEST(ContentResources, PacksAndTexturesOpenByNameFromTheResources)
{
    Storage::CResourceStorage resources;
    for (const char* pszName : {"AshgroveHall.SSS", "Skybox.sss", "Raven.SSS", "Environment.dds", "fog_map.png"})
    {
        SCOPED_TRACE(pszName);
        Storage::IStorageFile* pFile = resources.OpenFile(pszName);
        ASSERT_NE(pFile, nullptr);
        const std::string folder = std::string(pszName).find(".SSS") != std::string::npos ||
                                           std::string(pszName).find(".sss") != std::string::npos
                                       ? ContentFolder()
                                       : std::getenv("ASHGROVE_TEXTURES");
        std::ifstream in(folder + "\\" + pszName, std::ios::binary | std::ios::ate);
        EXPECT_EQ(int64_t(pFile->GetSize()), int64_t(in.tellg()));
        resources.CloseFile(pFile);
    }
}

TEST_F(ContentLoad, EveryPackLoadsCleanlyWithItsMaterialsOnEffects)
{
    for (const char* pszPack : {"AshgroveHall.SSS", "Skybox.sss", "Raven.SSS"})
    {
        SCOPED_TRACE(pszPack);
        auto pLoaded = std::make_unique<Scene>(m_pDevice);
        const LogCapture log;
        EXPECT_GT(pLoaded->ParseSceneFile(pszPack), 0);
        pLoaded->Load(pszPack, nullptr);
        ExpectCleanLoad(log);
        ASSERT_GT(pLoaded->GetMaterialCount(), 0);
        CGloomspireTestApp& app = MakeApp(std::move(pLoaded));
        Scene& scene = *app.GetMainScene();
        app.InitMultiMaterials();
        app.LoadEnvironmentTexture();
        ASSERT_NE(app.GetEnvironmentTexture(), nullptr);
        app.InitEnvironmentMaterials();
        for (int i = 0; i < scene.GetMaterialCount(); ++i)
        {
            Material& material = *scene.GetMaterial(i);
            SCOPED_TRACE(material.GetName());
            material.RebuildEffect();
            EXPECT_NE(material.GetTechnique(), nullptr);
            Map* pDiffuse = material.GetMap(0);
            ASSERT_NE(pDiffuse, nullptr);
            EXPECT_NE(pDiffuse->GetTexture(), nullptr);
        }
        if (std::string(pszPack) == "AshgroveHall.SSS")
        {
            // One material per multi-material rule.
            const std::pair<const char*, const char*> rules[] = {
                {"Ground_Grass", "AH.MultiMaterial_NormalZMask"},
                {"Underwater_Mud", "AH.MultiMaterial"},
                {"Path_Gravel", "AH.MultiMaterial_VertexColor"},
                {"Water Lake", "AH.Basic_DB"},
                {"Windows Dark", "AH.Basic_DEA"},
                {"Windows Lit", "AH.Basic_Glow"},
                {"Door Oak", "AH.Basic_Glow"},
            };
            for (const auto& [pszMaterial, pszEffect] : rules)
            {
                ASSERT_NE(scene.FindMaterial(pszMaterial), nullptr) << pszMaterial;
                EXPECT_EQ(scene.FindMaterial(pszMaterial)->GetBinding().GetName(), pszEffect) << pszMaterial;
            }
            // The water's own effects, as the set-up gives them: the
            // glint on the shadow object, the fog on a copy of the lake.
            const LogCapture effectLog;
            app.InitWaterShadow();
            app.InitWaterFog();
            const std::pair<GeomObject*, const char*> water[] = {
                {app.GetWaterShadowObject(), "AH.WaterSpecular"},
                {app.GetWaterFogObject(), "AH.WaterFog"},
            };
            for (const auto& [pObject, pszEffect] : water)
            {
                ASSERT_NE(pObject, nullptr) << pszEffect;
                Material& material = *pObject->GetMesh(0)->GetMaterial();
                EXPECT_EQ(material.GetBinding().GetName(), pszEffect);
                ASSERT_NE(material.GetTechnique(), nullptr) << pszEffect;
            }
            Technique& fog = *app.GetWaterFogObject()->GetMesh(0)->GetMaterial()->GetTechnique();
            for (const char* pszVariable :
                 {"FogParams2", "FogParams3", "Wave1Params", "Wave2Params", "SceneSizeFog", "FogMap"})
                EXPECT_NE(fog.GetVariable(pszVariable), nullptr) << pszVariable;
            ExpectCleanLoad(effectLog);
        }
    }
}

// The sky queue and the scene from four path cameras at their first keys:
// a manor by the water at night, its windows lit.
TEST_F(ContentLoad, FirstFramesFromPathCamerasMatchTheirReferences)
{
    // The shipped tuning: the sky's gradient into the fog, the windows' and
    // the door's glow.
    CGloomspireTestApp& app = MakeApp("AshgroveHall.SSS");
    ContentFrame::SetUpScene(app);
    Scene& scene = *app.GetMainScene();
    Scene& sky = *app.GetSkyScene();
    for (int i = 0; i < sky.GetMaterialCount(); ++i)
        EXPECT_EQ(sky.GetMaterial(i)->GetBinding().GetName(), "AH.Skybox");
    for (const char* pszCamera : {"Camera_01_01", "Camera_03_01", "Camera_05_02", "Camera_06_01"})
    {
        SCOPED_TRACE(pszCamera);
        Camera* pCamera = scene.FindCamera(pszCamera);
        ASSERT_NE(pCamera, nullptr);
        scene.SetCurrentCamera(pCamera);
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
        ContentFrame::Draw(m_pDevice, scene, &sky);
        m_pDevice->EndScene();
        const std::vector<uint32_t> pixels = s_pDevice->ReadPixels();
        ASSERT_FALSE(pixels.empty());
        const std::string picture = std::string(pszCamera) + ".png";
        s_pDevice->SaveBackBuffer(TestPaths::Output(picture));

        // The night sky at the top, never the clear colour.
        const uint32_t top = s_pDevice->PixelAt(pixels, s_pDevice->Width() / 2, 2);
        EXPECT_FALSE(ColoursNear(top, kClear, 12)) << std::hex << top;
        EXPECT_GE(top & 0xFF, (top >> 16) & 0xFF) << std::hex << top;
        // Lamp-lit windows: bright, warm pixels.
        EXPECT_GE(CountWarmPixels(pixels), 10u);

        const TestPicture reference = LoadPictureFile(m_pDevice, TestPaths::Data("Content/" + picture));
        ASSERT_EQ(reference.Pixels.size(), pixels.size());
        const size_t nDiffering = CountPixelsApart(pixels, reference, 12);
        // Edges may fall a pixel apart on another rasteriser.
        EXPECT_LT(nDiffering, pixels.size() / 100);
    }
}
// The windows glow by their group's tuning: with "Materials.Windows." at no
// intensity their lamp light goes (the porch lantern stays).
TEST_F(ContentLoad, TheWindowGlowFollowsItsMaterialGroupsTuning)
{
    CGloomspireTestApp& app = MakeApp("AshgroveHall.SSS");
    ContentFrame::SetUpScene(app);
    Scene& scene = *app.GetMainScene();
    Camera* pCamera = scene.FindCamera("Camera_06_01");
    ASSERT_NE(pCamera, nullptr);
    scene.SetCurrentCamera(pCamera);
    const auto draw = [&]
    {
        app.ApplyMaterialTuning();
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        EXPECT_EQ(m_pDevice->BeginScene(), D3D_OK);
        ContentFrame::Draw(m_pDevice, scene, nullptr);
        m_pDevice->EndScene();
        return CountWarmPixels(s_pDevice->ReadPixels());
    };
    const size_t nShipped = draw();
    *app.GetTuning().GetValuePointer("Materials.Windows.GlowIntensity") = 0;
    const size_t nUnlit = draw();
    EXPECT_GT(nShipped, 1000u);
    EXPECT_LT(nUnlit * 10, nShipped) << nUnlit << " of " << nShipped;
}
// The moon's glint on the water shadow object, on "WaterSpecular" bound to
// "Water." as the set-up binds it: bright pixels on the lake from the first
// camera, none at no intensity.
TEST_F(ContentLoad, TheMoonsGlintFollowsTheWaterTuning)
{
    CGloomspireTestApp& app = MakeApp("AshgroveHall.SSS");
    Scene& scene = *app.GetMainScene();
    scene.SetCurrentCamera(scene.FindCamera("Camera_01_01"));
    app.LoadTuningDefaults();
    TuningControl& tuning = app.GetTuning();
    app.InitWaterShadow();
    GeomObject* pShadow = app.GetWaterShadowObject();
    ASSERT_NE(pShadow, nullptr);
    ASSERT_NE(scene.FindMaterial("Water Shadow")->GetTechnique(), nullptr);
    const auto glints = [&]
    {
        // The scene for the camera and the depth, then the glint alone.
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        EXPECT_EQ(m_pDevice->BeginScene(), D3D_OK);
        ContentFrame::Draw(m_pDevice, scene, nullptr);
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        pShadow->DrawPart(m_pDevice, 0);
        m_pDevice->EndScene();
        size_t nBright = 0;
        for (const uint32_t pixel : s_pDevice->ReadPixels())
            nBright += ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) > 150;
        return nBright;
    };
    EXPECT_GT(glints(), 100u);
    *tuning.GetValuePointer("Water.SpecularIntensity") = 0;
    tuning.NotifyChanged(0, "Water.SpecularIntensity");
    EXPECT_EQ(glints(), 0u);
}
} // namespace
