// A material's standard variables and passes over fixture effects: the
// values written from the state cache, the light slots and the maps, the
// OmniPass pass mapping with its depth states, the fallback states, and the
// normalization cube on both devices.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "MaterialFixture.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/MaterialScene.h"
#include "Engine/Graphics/Effects/ShaderLightList.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Graphics/Effects/NormalizationCubeMap.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"
#include "Support/TestPaths.h"
#include "Support/SuiteDevice.h"
#include "Engine/Utils/DiskStorage.h"

namespace
{
// Runs Material::BeginPass over small fixture effects on a recording device and reads back what it
// wrote. A typical test puts transforms, fog, lights or a light list into CDeviceStateCache, makes
// a material, begins a pass, and then compares variables of the technique or cached render states
// with values worked out by hand. The eye position, the light pass depth bias and the
// normalization cube are shared between materials, so the fixture resets them. The last test reads
// the cube's texels from the suite's device.
DWORD Bits(float f)
{
    DWORD n;
    // Render states are DWORDs, and Direct3D expects float states as their bit pattern; a plain
    // conversion would turn 0.25f into 0. Copying the bytes avoids reading a float through a
    // pointer of another type.
    std::memcpy(&n, &f, sizeof(n));
    return n;
}

std::vector<float> Values(const float* p, size_t n)
{
    return std::vector<float>(p, p + n);
}

// D3DX matrices are written for row vectors, while the shader variables hold them transposed, so
// the expected matrices are turned here.
std::vector<float> Transposed(const D3DXMATRIX& m)
{
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &m);
    // D3DXMATRIX converts to a pointer to its 16 floats, which lie row by row.
    return Values(t, 16);
}

D3DLIGHT9 PointLight(float x, float fAttenuation1)
{
    // Zeroing first leaves the quadratic attenuation at 0. The colour channels differ on
    // purpose-built values, so the products checked later can tell most channels apart.
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_POINT;
    light.Position = {x, 2, 3};
    light.Range = 100;
    light.Attenuation0 = 1;
    light.Attenuation1 = fAttenuation1;
    light.Diffuse = {0.5f, 0.25f, 1, 1};
    light.Ambient = {0.2f, 0.2f, 0.2f, 1};
    light.Specular = {1, 0.5f, 0.5f, 1};
    return light;
}

class MaterialPassTest : public MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        MaterialScene::SetEyePosition(nullptr);
    }
    void TearDown() override
    {
        // Released while the device is still in the state cache; the base class removes it.
        ReleaseNormalizationCubeMap();
        MaterialFixture::TearDown();
        // The bias is static, and one test sets it to 0.25. The OmniPass test counts on 0.001.
        MaterialEffectBinding::SetLightPassDepthBias(0.001f);
    }

    static std::unique_ptr<Material> Make(const std::string& pattern, const std::string& ambient = "Ambient.*")
    {
        auto pMaterial = std::make_unique<Material>();
        // Effects are sought by pattern and enabled maps together, as the failure message with its
        // map list shows, so the map is switched on before the names are set.
        pMaterial->SetMapEnabled(kMapDiffuse, true);
        pMaterial->SetEffectName(pattern);
        pMaterial->SetAmbientEffectName(ambient);
        return pMaterial;
    }

    static void EnableSlots(std::initializer_list<int> slots)
    {
        CDeviceStateCache& cache = CDeviceStateCache::Instance();
        for (const int nSlot : slots)
        {
            // The x coordinate is ten times the slot, so a light position read back tells its
            // slot: 30 means slot 3.
            const D3DLIGHT9 light = PointLight(10.0f * nSlot, 0.5f);
            cache.SetLight(nSlot, &light);
            cache.LightEnable(nSlot, TRUE);
        }
    }

    static const EffectVariable& Variable(Material& material, const std::string& name)
    {
        // The lookup with at throws for a name that the effect does not declare, so a missing
        // variable fails the test. The material must have a technique.
        return *material.GetTechnique()->GetVariables().at(name).pVariable;
    }
};

TEST_F(MaterialPassTest, StandardVariablesFollowTheCachedState)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    D3DXMATRIX world, view, projection;
    D3DXMatrixTranslation(&world, 1, 2, 3);
    D3DXMatrixRotationY(&view, 0.5f);
    // A translation on top of the rotation makes matrix products depend on their order, so a
    // swapped factor shows.
    view._43 = 7;
    D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.5f, 1, 100);
    cache.SetTransform(D3DTS_WORLD, &world);
    cache.SetTransform(D3DTS_VIEW, &view);
    cache.SetTransform(D3DTS_PROJECTION, &projection);
    cache.SetRenderState(D3DRS_FOGCOLOR, 0x80FF4000);
    cache.SetRenderState(D3DRS_FOGDENSITY, Bits(0.25f));
    cache.SetRenderState(D3DRS_FOGSTART, Bits(10));
    cache.SetRenderState(D3DRS_FOGEND, Bits(50));
    cache.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    cache.SetRenderState(D3DRS_AMBIENT, 0x00336699);
    cache.SetRenderState(D3DRS_DEPTHBIAS, Bits(0.5f));
    // Slot 2 is the sole enabled light: x is 4 and the linear attenuation is 0.
    const D3DLIGHT9 slot2 = PointLight(4, 0);
    cache.SetLight(2, &slot2);
    cache.LightEnable(2, TRUE);
    D3DMATERIAL9 deviceMaterial = {};
    deviceMaterial.Diffuse = {0.5f, 1, 0.25f, 0.75f};
    deviceMaterial.Ambient = {1, 0.5f, 1, 1};
    deviceMaterial.Specular = {1, 1, 0.5f, 1};
    m_Device.SetMaterial(&deviceMaterial);

    const std::unique_ptr<Material> pMaterial = Make("Standard.*");
    pMaterial->GetMap(kMapDiffuse)->SetTexCoordIndex(2);
    static_cast<DiffuseMap*>(pMaterial->GetMap(kMapDiffuse))->SetOpacity(0x40);
    // SetMaterial in BeginPass gives the device the material's own block.
    pMaterial->SetD3DMaterial(deviceMaterial);
    ASSERT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    Material& material = *pMaterial;

    // With row vectors the transforms apply from left to right, world first; the product is
    // transposed once at the end.
    EXPECT_EQ(Values(Variable(material, "WorldViewProjectionMatrix").GetMatrix(), 16),
              Transposed(world * view * projection));
    EXPECT_EQ(Values(Variable(material, "WorldMatrix").GetMatrix(), 16), Transposed(world));
    EXPECT_EQ(Values(Variable(material, "WorldViewMatrix").GetMatrix(), 16), Transposed(world * view));
    EXPECT_EQ(Values(Variable(material, "ViewMatrix").GetMatrix(), 16), Transposed(view));
    EXPECT_EQ(Values(Variable(material, "ProjectionMatrix").GetMatrix(), 16), Transposed(projection));
    D3DXMATRIX inverse;
    D3DXMatrixInverse(&inverse, nullptr, &world);
    EXPECT_EQ(Values(Variable(material, "InverseWorldMatrix").GetMatrix(), 16), Transposed(inverse));
    // The inverse transpose, transposed for the shader, is the plain inverse.
    EXPECT_EQ(Values(Variable(material, "InverseTransposeWorldMatrix").GetMatrix(), 16), Values(inverse, 16));

    using testing::ElementsAre;
    using testing::FloatEq;
    // The render state is ARGB, the variable is RGBA: 0x80FF4000 gives red 255, green 64, blue 0
    // and alpha 128, each over 255.
    EXPECT_THAT(Values(Variable(material, "FogColor").GetVector(), 4),
                ElementsAre(FloatEq(1), FloatEq(64 / 255.0f), 0, FloatEq(128 / 255.0f)));
    EXPECT_THAT(Values(Variable(material, "FogDensity").GetVector(), 4), ElementsAre(0.25f, 0.25f, 0.25f, 0.25f));
    // The first value is 1 / (end - start) = 1 / (50 - 10), the second is the fog end.
    EXPECT_THAT(Values(Variable(material, "FogLinearParameters").GetVector(), 4),
                ElementsAre(FloatEq(1 / 40.0f), 50, 0, 0));
    // Packs the fog mode, the density and the two linear values into one vector.
    EXPECT_THAT(Values(Variable(material, "FogParams").GetVector(), 4),
                ElementsAre(float(D3DFOG_LINEAR), 0.25f, FloatEq(1 / 40.0f), 50));
    // 0x33, 0x66 and 0x99 over 255 are 0.2, 0.4 and 0.6; the alpha byte is 0.
    EXPECT_THAT(Values(Variable(material, "AmbientColor").GetVector(), 4),
                ElementsAre(FloatEq(0.2f), FloatEq(0.4f), FloatEq(0.6f), 0));
    EXPECT_EQ(*Variable(material, "Ambient").GetDword(), 0x00336699u);
    EXPECT_THAT(Values(Variable(material, "DepthBias").GetVector(), 4), ElementsAre(0.5f, 0, 0, 0));
    EXPECT_THAT(Values(Variable(material, "MaterialDiffuse").GetVector(), 4), ElementsAre(0.5f, 1, 0.25f, 0.75f));
    // The opacity lands in the alpha byte: 0x40 becomes 0x40000000.
    EXPECT_EQ(*Variable(material, "TextureFactor").GetDword(), 0x40000000u);
    EXPECT_EQ(*Variable(material, "EnvironmentType").GetDword(), 2u);
    EXPECT_EQ(*Variable(material, "SpecularType").GetDword(), 2u);
    EXPECT_EQ(*Variable(material, "DiffuseTexCoordIndex").GetDword(), 2u);
    // With no clip plane enabled, the plane 0, 0, 0, 1 gives every point the distance 1, so it
    // cuts nothing away.
    EXPECT_THAT(Values(Variable(material, "ClipPlane").GetVector(), 4), ElementsAre(0, 0, 0, 1));
    EXPECT_GE(Variable(material, "Time").GetVector()[0], 0.0f);

    // The plain light rows read the lowest enabled slot; a light without a
    // linear term gets 0, not infinity.
    EXPECT_THAT(Values(Variable(material, "LightPosition").GetVector(), 4), ElementsAre(4, 2, 3, 0));
    EXPECT_THAT(Values(Variable(material, "LightRangeValues").GetVector(), 4), ElementsAre(1, 0, 0, 0));
    // The global ambient colour is added to the light's before the material's factor: green is
    // (0.2 + 0.4) * 0.5 = 0.3.
    EXPECT_THAT(Values(Variable(material, "LightMaterialAmbient").GetVector(), 4),
                ElementsAre(FloatEq(0.4f), FloatEq(0.3f), FloatEq(0.8f), 0));
    // Light times material: 0.5 * 0.5, 0.25 * 1 and 1 * 0.25 all give 0.25. The fourth value is 1
    // although the material's alpha is 0.75.
    EXPECT_THAT(Values(Variable(material, "LightMaterialDiffuse").GetVector(), 4), ElementsAre(0.25f, 0.25f, 0.25f, 1));
    // The products of light and material are 1, 0.5, 0.25 and 1, and each is scaled by 3.3.
    EXPECT_THAT(Values(Variable(material, "LightMaterialSpecular").GetVector(), 4),
                ElementsAre(FloatEq(3.3f), FloatEq(1.65f), FloatEq(0.825f), FloatEq(3.3f)));

    // Only declared names: nothing else is made.
    for (const char* pszName : {"EyePosition", "ViewProjectionMatrix", "FogDensityX", "NormalizationCubeMap"})
        EXPECT_EQ(material.GetTechnique()->GetVariables().count(pszName), 0u) << pszName;
}

TEST_F(MaterialPassTest, GuardedRowsClipPlaneEyeAndTextureFactorFallbacks)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // With start equal to end, 1 / (end - start) would divide by zero.
    cache.SetRenderState(D3DRS_FOGSTART, Bits(20));
    cache.SetRenderState(D3DRS_FOGEND, Bits(20));
    const float plane[4] = {0, 0, 1, -5};
    // The plane itself is set on the device, while its enable bit goes through the state cache;
    // bit 0 stands for plane 0.
    m_Device.SetClipPlane(0, plane);
    cache.SetRenderState(D3DRS_CLIPPLANEENABLE, 1);

    std::unique_ptr<Material> pMaterial = Make("Standard.*");
    ASSERT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    // Equal fog start and end: a step at the end, finite.
    EXPECT_TRUE(std::isfinite(Variable(*pMaterial, "FogLinearParameters").GetVector()[0]));
    EXPECT_TRUE(std::isfinite(Variable(*pMaterial, "FogParams").GetVector()[2]));
    EXPECT_EQ(Values(Variable(*pMaterial, "ClipPlane").GetVector(), 4), Values(plane, 4));

    // Diffuse off: Projection's opacity, then DiffuseAlpha's.
    pMaterial->SetMapEnabled(kMapDiffuse, false);
    pMaterial->SetMapEnabled(kMapProjection, true);
    static_cast<DiffuseMap*>(pMaterial->GetMap(kMapProjection))->SetOpacity(0x20);
    static_cast<DiffuseMap*>(pMaterial->GetMap(kMapDiffuseAlpha))->SetOpacity(0x10);
    pMaterial->GetBinding().SetMapEnabled(kMapDiffuse, true); // the effect still needs "Diffuse"
    pMaterial->GetBinding().SetMapEnabled(kMapDiffuse, false);
    // Refreshes the variables without beginning a pass, so the opacity fallback can be checked on
    // its own.
    pMaterial->GetBinding().UpdateStandardVariables(-1);
    EXPECT_EQ(*Variable(*pMaterial, "TextureFactor").GetDword(), 0x20000000u);
    pMaterial->GetBinding().SetMapEnabled(kMapProjection, false);
    pMaterial->GetBinding().UpdateStandardVariables(-1);
    EXPECT_EQ(*Variable(*pMaterial, "TextureFactor").GetDword(), 0x10000000u);

    // ShaderLightParameters stays finite for a range and a smoothness of 0.
    for (const D3DXVECTOR4& p : {ShaderLightParameters(0, 0), ShaderLightParameters(100, 0)})
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(std::isfinite(p[k])) << k;
    EXPECT_EQ(ShaderLightParameters(0, 2), D3DXVECTOR4(0, -0.5f, 1, 1));
    // The expected values are -1 / 4, -1 / 2, 1 + 4 / 2 = 3 and 1 / 3. For a range of 0, as above,
    // the first value is 0 instead of an infinity.
    EXPECT_EQ(ShaderLightParameters(4, 2), D3DXVECTOR4(-0.25f, -0.5f, 3, 1 / 3.0f));
    // A linear term of 0.5 gives 0.08, the number that other tests expect as the fourth value of
    // LightRangeValues; a term of 0 gives 0.
    EXPECT_FLOAT_EQ(LinearAttenuationDistance(0.5f), 0.08f);
    EXPECT_EQ(LinearAttenuationDistance(0), 0.0f);
}

TEST_F(MaterialPassTest, EyePositionIsTheAppliedCameras)
{
    static const char kEffect[] = "<?xml version='1.0'?><Effect><Name>Eye_D</Name>"
                                  "<Condition><Texture>Diffuse</Texture></Condition><Technique><Name>Eye</Name><Pass>"
                                  "<VertexShaderConstant Type='Float4' Value='Variable:EyePosition'/>"
                                  "</Pass></Technique></Effect>";
    MemoryStorage storage;
    storage.files["Eye_D.xml"] = kEffect;
    // The effect exists in memory alone, so the storage has to be added before Make looks for
    // "Eye.*".
    GetMainStorage().AddStorage(&storage, true);
    const std::unique_ptr<Material> pMaterial = Make("Eye.*");
    ASSERT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    // Without an applied camera the variable is zero, not left unset.
    EXPECT_THAT(Values(Variable(*pMaterial, "EyePosition").GetVector(), 4), testing::ElementsAre(0, 0, 0, 0));
    const D3DXVECTOR3 eye(5, 6, 7);
    MaterialScene::SetEyePosition(&eye);
    ASSERT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    EXPECT_THAT(Values(Variable(*pMaterial, "EyePosition").GetVector(), 4), testing::ElementsAre(5, 6, 7, 0));
    // The position and the storage are locals of this test, so both addresses are withdrawn before
    // it ends.
    MaterialScene::SetEyePosition(nullptr);
    GetMainStorage().RemoveStorage(&storage);
}

TEST_F(MaterialPassTest, AStaticMapIsRewrittenOnlyWhenChangedOrForced)
{
    const std::unique_ptr<Material> pMaterial = Make("Standard.*");
    ASSERT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    // Behind the map's back: the changed flag stays clear.
    Map& map = *pMaterial->GetMap(kMapDiffuse);
    map.SetTexCoordIndex(5);
    // Takes the changed flag away, so the next pass finds an unchanged static map and leaves the
    // old index 0 in the variable.
    map.HasChanged();
    ASSERT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    EXPECT_EQ(*Variable(*pMaterial, "DiffuseTexCoordIndex").GetDword(), 0u);
    // Writes the map's variables whatever the flag says, and so picks up the index 5.
    pMaterial->GetBinding().RebindMapVariables();
    EXPECT_EQ(*Variable(*pMaterial, "DiffuseTexCoordIndex").GetDword(), 5u);
}

// A light list of n point lights: light i at x = i + 1, range 10 (i + 1).
class FakeLightList : public IShaderLightList
{
public:
    explicit FakeLightList(int nCount)
    {
        for (int i = 0; i < nCount; ++i)
        {
            D3DLIGHT9 light = PointLight(float(i + 1), 0.5f);
            light.Specular = {1, 1, 1, 1};
            light.Direction = {0, 0, -1};
            m_Records.push_back(light);
        }
    }
    int GetShaderLightCount() const override { return static_cast<int>(m_Records.size()); }
    ShaderLight GetShaderLight(int i) const override
    {
        const D3DLIGHT9& light = m_Records[static_cast<size_t>(i)];
        // The pointer refers into m_Records and holds because the vector does not change after the
        // constructor.
        return {D3DXVECTOR4(light.Position.x, light.Position.y, light.Position.z, 1), &light, 10.0f * (i + 1), 0};
    }

private:
    std::vector<D3DLIGHT9> m_Records;
};

TEST_F(MaterialPassTest, LightArraysRunOverTheCurrentLightList)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    D3DMATERIAL9 deviceMaterial = {};
    deviceMaterial.Specular = {0.5f, 0.5f, 0.5f, 1};
    deviceMaterial.Diffuse = {1, 1, 1, 1};
    const std::unique_ptr<Material> pMaterial = Make("Arrays.*");
    pMaterial->SetD3DMaterial(deviceMaterial);

    // Without a list the arrays keep their values.
    ASSERT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    EXPECT_EQ(Variable(*pMaterial, "LightPosition").GetVectorCount(), 0u);

    LogCapture log;
    // The lists are locals and the cache is given their addresses, so the test sets the list back
    // to null at its end.
    const FakeLightList two(2), six(6), one(1), four(4);
    cache.SetActiveLightList(&two);
    ASSERT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    const EffectVariable& position = Variable(*pMaterial, "LightPosition");
    ASSERT_EQ(position.GetVectorCount(), 4u);
    // Two lights fill the first two of four entries. The rest are placed at FLT_MAX with w = 0, so
    // that no old position remains in them.
    EXPECT_THAT(Values(position.GetVectorArray(), 16), testing::ElementsAre(1, 2, 3, 1, 2, 2, 3, 1, FLT_MAX, FLT_MAX,
                                                                            FLT_MAX, 0, FLT_MAX, FLT_MAX, FLT_MAX, 0));
    // Index 3 is the fourth value of light 0, whose linear attenuation is 0.5.
    EXPECT_FLOAT_EQ(Variable(*pMaterial, "LightRangeValues").GetVectorArray()[3], 0.08f);
    EXPECT_EQ(Variable(*pMaterial, "ShaderLightParameters").GetVectorCount(), 2u);
    // The pass's light gives the plain range: none without an enabled slot,
    // then light 0 for pass 0.
    EXPECT_THAT(Values(Variable(*pMaterial, "LightRange").GetVector(), 4), testing::ElementsAre(0, 0, 0, 0));
    EnableSlots({0});
    ASSERT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    // 10 is the range that the list gives for light 0, not the 100 in the Range field of its
    // D3DLIGHT9.
    EXPECT_THAT(Values(Variable(*pMaterial, "LightRange").GetVector(), 4), testing::ElementsAre(10, 10, 10, 10));

    cache.SetActiveLightList(&six);
    ASSERT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    const EffectVariable& specular = Variable(*pMaterial, "LightMaterialSpecular");
    ASSERT_EQ(specular.GetVectorCount(), 4u);
    // Six lights are cut to the four entries. Array entries are the plain product 0.5 * 1, without
    // the 3.3 that scales the single variable.
    EXPECT_THAT(Values(specular.GetVectorArray(), 16), testing::ElementsAre(0.5f, 0.5f, 0.5f, 1, 0.5f, 0.5f, 0.5f, 1,
                                                                            0.5f, 0.5f, 0.5f, 1, 0.5f, 0.5f, 0.5f, 1));
    cache.SetActiveLightList(&one);
    ASSERT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    // The three entries without a light return to zero; otherwise the colours of the six-light
    // pass would still shine.
    EXPECT_THAT(Values(specular.GetVectorArray(), 16),
                testing::ElementsAre(0.5f, 0.5f, 0.5f, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));

    // Four lights into an ambient array of two: cut, and nothing logged.
    cache.SetActiveLightList(&four);
    ASSERT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    EXPECT_EQ(Variable(*pMaterial, "LightMaterialAmbient").GetVectorCount(), 2u);
    EXPECT_EQ(log.Text(), "");
    cache.SetActiveLightList(nullptr);
}

// What one material pass is expected to leave behind. The fixture effects mark their passes with a
// stencil reference, so the pass applied can be read from the state cache. A negative fLightX
// means that no light is checked.
struct PassRow
{
    int nStencilRef; // which technique pass: 1 or 2, the ambient pass 9
    float fLightX;   // the light whose position was written (slot × 10)
    DWORD nZWrite;
    float fDepthBias;
};

TEST_F(MaterialPassTest, OmniPassMapsPassesToAmbientAndLights)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // Slots with gaps between them show that passes go by enabled lights and not by slot numbers.
    EnableSlots({1, 3, 6});
    const std::unique_ptr<Material> pMaterial = Make("Omni.*");
    // One ambient pass, then three lights with two technique passes each: 1 + 3 * 2 = 7.
    ASSERT_EQ(pMaterial->GetPassCount(), 7);
    ASSERT_TRUE(pMaterial->IsOmniPass());
    ASSERT_EQ(pMaterial->GetAmbientTechnique()->GetName(), "Ambient");
    // After the ambient pass, each light runs through both technique passes before the next light.
    // Pass 4 has (4 - 1) / 2 = 1, the second light in slot 3, and (4 - 1) % 2 = 1, the second
    // technique pass. The ambient pass writes depth; the light passes leave it alone and draw with
    // a bias.
    const PassRow rows[] = {
        {9, -1, TRUE, 0},       {1, 10, FALSE, 0.001f}, {2, 10, FALSE, 0.001f}, {1, 30, FALSE, 0.001f},
        {2, 30, FALSE, 0.001f}, {1, 60, FALSE, 0.001f}, {2, 60, FALSE, 0.001f},
    };
    for (int nPass = 0; nPass < 7; ++nPass)
    {
        SCOPED_TRACE(nPass);
        ASSERT_EQ(pMaterial->BeginPass(&m_Device, nPass), S_OK);
        EXPECT_EQ(cache.GetRenderState(D3DRS_STENCILREF), DWORD(rows[nPass].nStencilRef));
        EXPECT_EQ(cache.GetRenderState(D3DRS_ZWRITEENABLE), rows[nPass].nZWrite);
        EXPECT_EQ(cache.GetRenderState(D3DRS_DEPTHBIAS), Bits(rows[nPass].fDepthBias));
        if (rows[nPass].fLightX >= 0)
        {
            EXPECT_EQ(Variable(*pMaterial, "LightPosition").GetVector()[0], rows[nPass].fLightX);
            EXPECT_FLOAT_EQ(Variable(*pMaterial, "LightRangeValues").GetVector()[3], 0.08f);
        }
    }
    // The ambient pass draws unlit with the ambient colour as its factor.
    cache.SetRenderState(D3DRS_AMBIENT, 0x00102030);
    ASSERT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    EXPECT_EQ(cache.GetRenderState(D3DRS_LIGHTING), DWORD(FALSE));
    EXPECT_EQ(cache.GetTextureStageState(0, D3DTSS_COLORARG2), DWORD(D3DTA_TFACTOR));
    // The texture factor is the D3DRS_AMBIENT value set above, alpha byte included.
    EXPECT_EQ(cache.GetRenderState(D3DRS_TEXTUREFACTOR), 0x00102030u);

    // No enabled slot: only the ambient passes.
    for (const int nSlot : {1, 3, 6})
        cache.LightEnable(nSlot, FALSE);
    EXPECT_EQ(pMaterial->GetPassCount(), 1);
}

TEST_F(MaterialPassTest, WithoutAnAmbientEffectLightPassesStartAtPassZero)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    EnableSlots({1, 4});
    LogCapture log;
    const std::unique_ptr<Material> pMaterial = Make("Single.*", "Nothing.*");
    // Two enabled lights with one technique pass each, and no ambient pass in front.
    ASSERT_EQ(pMaterial->GetPassCount(), 2);
    EXPECT_EQ(log.Count(": FAILED to find suitable ambient effect \"Nothing.*\" with maps: Diffuse\n"), 1u);
    ASSERT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    EXPECT_EQ(Variable(*pMaterial, "LightPosition").GetVector()[0], 10.0f);
    // With no ambient pass before it, the first light pass has to write the depth itself.
    EXPECT_EQ(cache.GetRenderState(D3DRS_ZWRITEENABLE), DWORD(TRUE));
    // The bias is read when a pass begins, so the new value already holds for pass 1 of this
    // existing material.
    MaterialEffectBinding::SetLightPassDepthBias(0.25f);
    ASSERT_EQ(pMaterial->BeginPass(&m_Device, 1), S_OK);
    EXPECT_EQ(Variable(*pMaterial, "LightPosition").GetVector()[0], 40.0f);
    EXPECT_EQ(cache.GetRenderState(D3DRS_DEPTHBIAS), Bits(0.25f));

    // A pass beyond the lights: said, and applied with the last light's values.
    ASSERT_EQ(pMaterial->BeginPass(&m_Device, 2), S_OK);
    EXPECT_EQ(log.Count("FAILED to setup advanced lighting technique: can't find any light source for material .\n"),
              1u);
    // 40 is slot 4, the last enabled light, left over from pass 1.
    EXPECT_EQ(Variable(*pMaterial, "LightPosition").GetVector()[0], 40.0f);

    // The name must match exactly.
    const std::unique_ptr<Material> pLower = Make("Lower.*");
    EXPECT_FALSE(pLower->IsOmniPass());
    EXPECT_EQ(pLower->GetPassCount(), 2);
}

TEST_F(MaterialPassTest, AMetaAmbientEffectIsCompiledPrivatelyOncePerIndices)
{
    EffectManager& manager = EffectManager::Instance(GetMainStorage());
    LogCapture log;
    const std::unique_ptr<Material> pFirst = Make("Omni.*", "MatDiffMix.*");
    const std::unique_ptr<Material> pSecond = Make("Omni.*", "MatDiffMix.*");
    ASSERT_NE(pFirst->GetAmbientTechnique(), nullptr);
    EXPECT_EQ(pFirst->GetAmbientTechnique()->GetName(), "Mix0_0");
    EXPECT_EQ(pSecond->GetAmbientTechnique()->GetName(), "Mix0_0");
    // One Lua run for both, and the manager's own effect left as listed.
    EXPECT_EQ(log.Count("- generated"), 1u);
    EXPECT_EQ(manager.GetCompiledMetaEffectCount(), 1u);
    // The effect that the binding refers to stays uncompiled and has no techniques, although the
    // material has an ambient technique: the compiled result is kept apart from it.
    const EffectPtr& pListed = pFirst->GetBinding().GetAmbientEffect();
    ASSERT_NE(pListed, nullptr);
    EXPECT_FALSE(pListed->IsCompiled());
    EXPECT_EQ(pListed->GetTechniqueCount(), 0);
}

TEST_F(MaterialPassTest, WithoutAnEffectTheFixedFunctionStatesAndOneLine)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    const std::unique_ptr<Material> pMaterial = Make("Missing.*");
    // Rebuilt before the log is captured and before an object name is set, so the line checked
    // below comes from BeginPass.
    pMaterial->RebuildEffect();
    std::string name = "Gargoyle";
    // The failure line starts with the name of the drawn object. The string is a local, so the
    // pointer is withdrawn after the loop.
    MaterialScene::SetDrawnObjectName(&name);
    LogCapture log;
    for (int n = 0; n < 3; ++n)
        pMaterial->GetBinding().BeginPass(0);
    MaterialScene::SetDrawnObjectName(nullptr);
    EXPECT_EQ(Unstamped(log.Text()), "Gargoyle: FAILED to find suitable effect \"Missing.*\" with maps: Diffuse\n");
    // A material without an effect still counts one pass, so a loop over its passes draws the
    // object once.
    EXPECT_EQ(pMaterial->GetBinding().GetPassCount(), 1);
    // Stage 0 hands on the vertex diffuse colour and alpha, and stage 1 is switched off, so no
    // texture is needed.
    EXPECT_EQ(cache.GetTextureStageState(0, D3DTSS_COLORARG1), DWORD(D3DTA_DIFFUSE));
    EXPECT_EQ(cache.GetTextureStageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(cache.GetTextureStageState(0, D3DTSS_ALPHAARG1), DWORD(D3DTA_DIFFUSE));
    EXPECT_EQ(cache.GetTextureStageState(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(cache.GetTextureStageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(cache.GetTextureStageState(1, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
}

TEST_F(MaterialPassTest, ACubeThatCannotBeMadeIsLoggedOnceAndNeverTriedAgain)
{
    // The first call meets this error and the second answers from the remembered failure, hence
    // the single device call. The release in TearDown has to forget the failure, since a later
    // test in the same process expects a cube.
    m_Device.SetResult("CreateCubeTexture", D3DERR_OUTOFVIDEOMEMORY);
    LogCapture log;
    EXPECT_FALSE(CreateNormalizationCubeMap());
    EXPECT_FALSE(CreateNormalizationCubeMap());
    EXPECT_EQ(GetNormalizationCubeMap(), nullptr);
    EXPECT_EQ(m_Device.CountOf("CreateCubeTexture"), 1u);
    EXPECT_EQ(Unstamped(log.Text()), "Failed to create normalization cube map: D3DERR_OUTOFVIDEOMEMORY\n");
}

// Uses the suite's device in place of the recording one, because the texels have to be locked and
// read.
class NormalizationCubeTest : public SuiteDevice<>
{
};

TEST_F(NormalizationCubeTest, TexelsHoldTheirDirections)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // Other textures may already be counted, so the test compares the difference: 6 faces of 256 *
    // 256 texels with 4 bytes are 1,572,864 bytes, with a single mip level.
    const int32_t nBefore = cache.GetCreatedTextureMemory();
    ASSERT_TRUE(CreateNormalizationCubeMap());
    IDirect3DCubeTexture9* pCube = GetNormalizationCubeMap();
    ASSERT_NE(pCube, nullptr);
    EXPECT_EQ(cache.GetCreatedTextureMemory() - nBefore, 6 * 256 * 256 * 4);
    D3DSURFACE_DESC desc = {};
    pCube->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(pCube->GetLevelCount(), 1u);

    const auto texel = [pCube](D3DCUBEMAP_FACES face, int x, int y)
    {
        D3DLOCKED_RECT locked = {};
        // On a failed lock the result is 0, which matches none of the expected colours.
        if (FAILED(pCube->LockRect(face, 0, &locked, nullptr, D3DLOCK_READONLY)))
            return 0u;
        // Pitch is in bytes, so the row offset is added to a byte pointer before the cast to
        // 32-bit texels.
        const uint32_t value =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
        pCube->UnlockRect(face, 0);
        return value & 0xFFFFFFu;
    };
    // Components from -1 to 1 are stored as 0 to 255, with x in red, y in green and z in blue. The
    // middle of this face points along z: 0, 0, 1 becomes 80 80 FF.
    EXPECT_EQ(texel(D3DCUBEMAP_FACE_POSITIVE_Z, 128, 128), 0x8080FFu);
    // The corner points along 1, 1, 1. Normalized, each component is 0.577, and 0.577 * 127.5 +
    // 127.5 is about 201, or 0xC9.
    EXPECT_EQ(texel(D3DCUBEMAP_FACE_POSITIVE_X, 0, 0), 0xC9C9C9u);
    // The direction 0, -1, 0 gives green 0 and leaves red and blue at the middle value 0x80.
    EXPECT_EQ(texel(D3DCUBEMAP_FACE_NEGATIVE_Y, 128, 128), 0x800080u);
    // The cube is held outside the fixture, so it is released before the suite's device is taken
    // down.
    ReleaseNormalizationCubeMap();
}
} // namespace
