// The scene's lights and materials bound to tuning variables: names, values
// from the tree, the light switches and colours, the Bump groups' shared
// variables, rebinding after an effect reload, and nothing left bound once
// the scene is gone.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/Scene/Scene.h"
#include "Engine/Utils/TuningControl.h"
#include "Graphics/MaterialFixture.h"
#include "Engine/Scene/Light.h"
#include "Utils/TuningTestText.h"

namespace
{
class SceneTuningTest : public MaterialFixture
{
protected:
    SceneTuningTest() : MaterialFixture("Effects/SceneTuning") {}

    void SetUp() override
    {
        MaterialFixture::SetUp();
        MakeScene();
    }
    // The sun and three tuned materials, two of them in the Stone Bump group.
    void MakeScene()
    {
        m_pScene = std::make_unique<Scene>(&m_Device);
        m_pSun = new Light("Sun Light.01");
        m_pSun->SetAttenuation(1.0f, 0.01f, 0.001f);
        m_pSun->SetCullingRange(500.0f);
        m_pSun->SetDiffuse(0.8f, 0.6f, 0.4f);
        ASSERT_TRUE(m_pScene->AddObject(m_pSun));
        for (const char* pszName : {"Bump_Stone_01", "Bump_Stone_02", "Glass"})
        {
            auto* pMaterial = new Material();
            pMaterial->SetMapEnabled(kMapDiffuse, true);
            pMaterial->SetEffectName("Tuned.*");
            m_pScene->AddMaterial(pszName, pMaterial);
        }
    }
    void TearDown() override
    {
        m_pScene.reset();
        MaterialFixture::TearDown();
    }

    // What the editor does: the value into the tree, then the change told.
    void Change(const std::string& name, float fValue)
    {
        *m_Tuning.GetValuePointer(name) = fValue;
        m_Tuning.NotifyChanged(fValue, name);
    }
    float Gloss(const char* pszMaterial) const
    {
        return m_pScene->FindMaterial(pszMaterial)->GetTechnique()->GetVariable("Gloss")->GetVector()[0];
    }

    TuningControl m_Tuning; // outlives the scene
    std::unique_ptr<Scene> m_pScene;
    Light* m_pSun = nullptr; // the scene's
};
} // namespace

TEST_F(SceneTuningTest, LightsAreBoundUnderTheirSanitisedNames)
{
    ASSERT_TRUE(TuningTestText::Parse(m_Tuning, "P.Sun_Light_01.AttenuationConst 2"));
    m_pScene->BindTuning(m_Tuning, "P.");

    const D3DLIGHT9& record = m_pSun->GetRecord();
    EXPECT_EQ(record.Attenuation0, 2.0f) << "the tuning file's value wins";
    EXPECT_FLOAT_EQ(record.Attenuation1, 0.01f);
    EXPECT_FLOAT_EQ(record.Attenuation2, 0.001f);
    for (const char* pszName : {"AttenuationConst", "AttenuationLinear", "AttenuationQuadratic", "Range", "Enable",
                                "ShaderAttenuationSmooth", "Color.r", "Color.g", "Color.b"})
        EXPECT_EQ(m_Tuning.CountBindings(std::string("P.Sun_Light_01.") + pszName), 1u) << pszName;
    EXPECT_EQ(*m_Tuning.GetValuePointer("P.Sun_Light_01.Range"), 500.0f);
    EXPECT_TRUE(m_pSun->IsEnabled());

    Change("P.Sun_Light_01.AttenuationQuadratic", 0.5f);
    EXPECT_EQ(record.Attenuation2, 0.5f);
    EXPECT_EQ(record.Attenuation0, 2.0f);
    Change("P.Sun_Light_01.Range", 300.0f);
    EXPECT_EQ(m_pSun->GetCullingRange(), 300.0f);
    Change("P.Sun_Light_01.ShaderAttenuationSmooth", 0.25f);
    EXPECT_EQ(m_pSun->GetShaderAttenuationSmoothness(), 0.25f);
    const struct
    {
        float fValue;
        bool bEnabled;
    } switches[] = {{0.5f, false}, {0.51f, true}, {0.0f, false}, {1.0f, true}};
    for (const auto& row : switches)
    {
        Change("P.Sun_Light_01.Enable", row.fValue);
        EXPECT_EQ(m_pSun->IsEnabled(), row.bEnabled) << row.fValue;
    }

    Change("P.Sun_Light_01.Color.g", 0.25f);
    for (const D3DCOLORVALUE& colour : {record.Diffuse, record.Specular})
    {
        EXPECT_FLOAT_EQ(colour.r, 0.8f);
        EXPECT_FLOAT_EQ(colour.g, 0.25f);
        EXPECT_FLOAT_EQ(colour.b, 0.4f);
        EXPECT_EQ(colour.a, 1.0f);
    }
}

TEST_F(SceneTuningTest, BumpGroupsShareVariablesAndRebindingLeavesOneCallbackEach)
{
    m_pScene->BindTuning(m_Tuning, "P.");
    m_pScene->BindTuning(m_Tuning, "P.");
    EXPECT_EQ(m_Tuning.CountBindings("BumpMaterials.Stone.Shininess"), 2u) << "one per Bump material";
    EXPECT_EQ(m_Tuning.CountBindings("P.Materials.Bump_Stone_01.Shininess"), 0u);
    EXPECT_EQ(m_Tuning.CountBindings("P.Materials.Glass.Shininess"), 1u);
    EXPECT_EQ(m_Tuning.CountBindings("P.Sun_Light_01.Range"), 1u);

    Change("BumpMaterials.Stone.Shininess", 0.3f);
    EXPECT_EQ(Gloss("Bump_Stone_01"), 0.3f);
    EXPECT_EQ(Gloss("Bump_Stone_02"), 0.3f);
    EXPECT_EQ(Gloss("Glass"), 0.0f);
    Change("P.Materials.Glass.Shininess", 0.6f);
    EXPECT_EQ(Gloss("Glass"), 0.6f);

    // A reload: the materials move to "Scene.", the lights stay.
    m_pScene->OnEffectUpdate(nullptr);
    EXPECT_EQ(m_Tuning.CountBindings("P.Materials.Glass.Shininess"), 0u);
    EXPECT_EQ(m_Tuning.CountBindings("Scene.Materials.Glass.Shininess"), 1u);
    EXPECT_EQ(m_Tuning.CountBindings("BumpMaterials.Stone.Shininess"), 2u);
    EXPECT_EQ(m_Tuning.CountBindings("P.Sun_Light_01.Range"), 1u);
    Change("Scene.Materials.Glass.Shininess", 0.7f);
    EXPECT_EQ(Gloss("Glass"), 0.7f);
}

TEST_F(SceneTuningTest, NothingStaysBoundOnceTheSceneIsGone)
{
    m_pScene->OnEffectUpdate(nullptr); // before BindTuning: nothing
    EXPECT_EQ(m_Tuning.CountBindings("Scene.Materials.Glass.Shininess"), 0u);
    m_pScene->BindTuning(m_Tuning, "P.");
    m_pScene.reset();
    for (const char* pszName : {"P.Sun_Light_01.Range", "P.Sun_Light_01.Color.r", "P.Materials.Glass.Shininess",
                                "BumpMaterials.Stone.Shininess"})
        EXPECT_EQ(m_Tuning.CountBindings(pszName), 0u) << pszName;
    Change("P.Sun_Light_01.Range", 10.0f);
    Change("P.Sun_Light_01.Color.r", 0.5f);
    m_Tuning.NotifyAll();
}

// A damaged pack may name a light or a material with thousands of characters
// (tens of thousands are past what the regular expression library compiles);
// binding them must neither end the process nor leave anything bound.
TEST_F(SceneTuningTest, NamesOfThousandsOfCharactersAreBoundAndRemoved)
{
    for (const size_t nLength : {size_t(8000), size_t(40000)})
    {
        SCOPED_TRACE(nLength);
        const std::string longName(nLength, 'k');
        auto* pLight = new Light(longName.c_str());
        ASSERT_TRUE(m_pScene->AddObject(pLight));
        auto* pMaterial = new Material();
        pMaterial->SetMapEnabled(kMapDiffuse, true);
        pMaterial->SetEffectName("Tuned.*");
        m_pScene->AddMaterial("Bump_" + longName + "_01", pMaterial);

        m_pScene->BindTuning(m_Tuning, "P.");
        EXPECT_EQ(m_Tuning.CountBindings("P." + longName + ".Range"), 1u);
        EXPECT_EQ(m_Tuning.CountBindings("P.Materials.Bump_" + longName + "_01.Shininess"), 1u) << "in no Bump group";
        EXPECT_EQ(m_Tuning.CountBindings("BumpMaterials.Stone.Shininess"), 2u);

        m_pScene.reset();
        EXPECT_EQ(m_Tuning.CountBindings("P." + longName + ".Range"), 0u);
        EXPECT_EQ(m_Tuning.CountBindings("P.Materials.Bump_" + longName + "_01.Shininess"), 0u);
        m_Tuning.NotifyAll();
        MakeScene();
    }
}
