// The manor application's frame on the recording device over the fixture
// pack: the fog states of each mode, the first frame's values kept, the
// lights of the water surface and after it, the sky's projection and its
// restore, the height fog of the water's texture passes and the tuning the
// first frame ends with, and the blended objects drawn last.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/Light.h"
#include "GloomspireFrameProbe.h"
#include "Engine/Graphics/Effects/EffectVariable.h"
#include "Engine/Graphics/Effects/Technique.h"
#include "Support/FakeDirect3D9.h"
#include "Support/RecordingDevice.h"
#include "Support/TestDevice.h"

namespace
{
DWORD Bits(float f)
{
    DWORD n;
    std::memcpy(&n, &f, sizeof n);
    return n;
}

// The lights' diffuse red and green in the fixture pack.
enum LightName
{
    kSun,
    kSun2,
    kLamp
};
LightName NameOfDiffuse(float r, float g)
{
    return r < 0.75f ? kSun2 : g < 0.9f ? kLamp : kSun;
}

// What the device held at one indexed draw.
struct DrawRecord
{
    size_t nCall; // index among the recorded calls
    UINT nPrimitives;
    D3DXVECTOR3 position; // the world transform's translation
    D3DMATRIX view;
    D3DMATRIX projection;
    std::set<LightName> lights; // enabled
};

// The recording device that also notes the state of every indexed draw.
class DrawNotingDevice : public RecordingDevice
{
public:
    STDMETHOD(DrawIndexedPrimitive)
    (D3DPRIMITIVETYPE type, INT nBase, UINT nMin, UINT nVertices, UINT nStart, UINT nPrimitives) override
    {
        const HRESULT hr = RecordingDevice::DrawIndexedPrimitive(type, nBase, nMin, nVertices, nStart, nPrimitives);
        DrawRecord state;
        state.nCall = Calls().size() - 1;
        state.nPrimitives = nPrimitives;
        SetRecording(false);
        D3DMATRIX world;
        GetTransform(D3DTS_WORLD, &world);
        state.position = {world._41, world._42, world._43};
        GetTransform(D3DTS_VIEW, &state.view);
        GetTransform(D3DTS_PROJECTION, &state.projection);
        for (DWORD nSlot = 0; nSlot < 8; ++nSlot)
        {
            WINBOOL bOn = FALSE;
            D3DLIGHT9 light;
            if (SUCCEEDED(GetLightEnable(nSlot, &bOn)) && bOn && SUCCEEDED(GetLight(nSlot, &light)))
                state.lights.insert(NameOfDiffuse(light.Diffuse.r, light.Diffuse.g));
        }
        SetRecording(true);
        m_Draws.push_back(state);
        return hr;
    }

    std::vector<DrawRecord> m_Draws;
};

// Objects of the fixture pack by their place.
constexpr float kGroundZ = -5, kWaterZ = 0, kShadowZ = 1, kTreeZ = 100, kLanternZ = 150, kGlowZ = 200;

bool At(const DrawRecord& draw, float z)
{
    return std::fabs(draw.position.z - z) < 0.01f;
}

class GloomspireFrame : public testing::Test
{
protected:
    void SetUp() override
    {
        FakeDirect3D9::Adapter adapter = FakeDirect3D9::UsableAdapter();
        adapter.TextureFormats = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R16F, D3DFMT_DXT1, D3DFMT_DXT5};
        m_D3D.Adapters = {adapter};
        m_Device.SetDirect3D(&m_D3D);
        m_pApp = std::make_unique<GloomspireFrameProbe>();
        m_pApp->UseDevice(&m_Device, WindowedParameters(640, 480));
        m_pApp->PrepareSettings();
    }
    void TearDown() override { m_pApp.reset(); }

    // The set-up, then the device's sentinels: what a frame must set is
    // first something it never would.
    void Start()
    {
        ASSERT_EQ(S_OK, m_pApp->InitDeviceObjects());
        ASSERT_NE(nullptr, m_pApp->GetMainScene());
        ASSERT_NE(nullptr, m_pApp->GetMainScene()->GetCurrentCamera());
        CDeviceStateCache& cache = CDeviceStateCache::Instance();
        for (const D3DRENDERSTATETYPE state : {D3DRS_FOGSTART, D3DRS_FOGEND, D3DRS_FOGDENSITY})
            cache.SetRenderState(state, kSentinel);
        cache.SetRenderState(D3DRS_FOGCOLOR, kSentinel);
        cache.SetRenderState(D3DRS_FOGENABLE, 7);
        cache.SetRenderState(D3DRS_FOGVERTEXMODE, 7);
    }

    // One frame of the scene application; the index of its first call.
    size_t Frame()
    {
        const size_t nFirst = m_Device.Calls().size();
        m_Device.m_Draws.clear();
        m_pApp->DrawSceneOnly();
        return nFirst;
    }

    // The render state as the device held it after the call of that index:
    // the last value set at or before it.
    DWORD StateAfter(size_t nCall, D3DRENDERSTATETYPE state) const
    {
        DWORD nValue = 0;
        for (size_t i = 0; i <= nCall && i < m_Device.Calls().size(); ++i)
        {
            const RecordedCall& call = m_Device.Calls()[i];
            if (!std::strcmp(call.pszMethod, "SetRenderState") && call.args[0] == state)
                nValue = DWORD(call.args[1]);
        }
        return nValue;
    }

    // The frame's first call setting the state to the value.
    size_t FindSet(size_t nFrom, D3DRENDERSTATETYPE state, DWORD nValue) const
    {
        for (size_t i = nFrom; i < m_Device.Calls().size(); ++i)
        {
            const RecordedCall& call = m_Device.Calls()[i];
            if (!std::strcmp(call.pszMethod, "SetRenderState") && call.args[0] == state && call.args[1] == nValue)
                return i;
        }
        return SIZE_MAX;
    }

    float& Value(const char* pszName) { return *m_pApp->GetTuning().GetOrCreateValuePointer(pszName, 0.0f); }

    static constexpr DWORD kSentinel = 0x12345678;

    FakeDirect3D9 m_D3D;
    DrawNotingDevice m_Device;
    GloomspireStorage m_Storage{"Gloomspire"};
    std::unique_ptr<GloomspireFrameProbe> m_pApp;
};
} // namespace

TEST_F(GloomspireFrame, FogStatesOfEachMode)
{
    // The states as step 7 leaves them, read just before the water's
    // passes switch the density off.
    for (const int nMode : {3, 1, 0})
    {
        SCOPED_TRACE(testing::Message() << "Fog.Mode " << nMode);
        m_pApp = std::make_unique<GloomspireFrameProbe>();
        m_pApp->UseDevice(&m_Device, WindowedParameters(640, 480));
        m_pApp->PrepareSettings();
        Value("Fog.Mode") = float(nMode) + 0.7f;
        Value("Fog.LinearStart") = 100.0f;
        Value("Fog.LinearEnd") = 5000.0f;
        Value("Fog.RadialDensity") = 0.0f;
        Start();
        Value("Fog.ExpHeightFog.Density") = 0.002f;
        const size_t nFirst = Frame();
        const size_t nDensityOff = FindSet(nFirst, D3DRS_FOGDENSITY, 0);
        ASSERT_NE(SIZE_MAX, nDensityOff) << "the water's passes run without the device's density";
        const size_t nBefore = nDensityOff - 1;
        EXPECT_EQ(nMode != 0 ? 1u : 0u, StateAfter(nBefore, D3DRS_FOGENABLE));
        EXPECT_NE(kSentinel, StateAfter(nBefore, D3DRS_FOGCOLOR)) << "the colour is set in every mode";
        EXPECT_EQ(DWORD(nMode), StateAfter(nBefore, D3DRS_FOGVERTEXMODE));
        if (nMode == 3)
        {
            EXPECT_EQ(Bits(100.0f), StateAfter(nBefore, D3DRS_FOGSTART));
            EXPECT_EQ(Bits(5000.0f), StateAfter(nBefore, D3DRS_FOGEND));
            EXPECT_EQ(kSentinel, StateAfter(nBefore, D3DRS_FOGDENSITY)) << "left as it was";
        }
        else
        {
            EXPECT_EQ(kSentinel, StateAfter(nBefore, D3DRS_FOGSTART));
            EXPECT_EQ(kSentinel, StateAfter(nBefore, D3DRS_FOGEND));
            EXPECT_EQ(Bits(0.002f), StateAfter(nBefore, D3DRS_FOGDENSITY));
        }
        // After the water's passes the density is live again.
        EXPECT_NE(SIZE_MAX, FindSet(nDensityOff, D3DRS_FOGDENSITY, Bits(0.002f)));
        m_pApp.reset();
    }
}

TEST_F(GloomspireFrame, FirstFrameValuesAreReadOnce)
{
    Value("Ambient.r") = 0.2f; // 51.5 truncated
    Value("Ambient.g") = -1.0f;
    Value("Ambient.b") = 1.5f;
    Value("Fog.Mode") = 3.0f;
    Value("Fog.LinearEnd") = 4000.0f;
    Start();
    Frame();
    EXPECT_EQ(0xFF3300FFu, StateAfter(m_Device.Calls().size() - 1, D3DRS_AMBIENT));
    EXPECT_EQ(Bits(4000.0f), StateAfter(m_Device.Calls().size() - 1, D3DRS_FOGEND));

    // As the tuning editor changes them: the change handler runs.
    Value("Ambient.r") = 1.0f;
    m_pApp->OnChange("Ambient.r");
    Value("Fog.LinearEnd") = 9000.0f;
    m_pApp->OnChange("Fog.LinearEnd");
    CDeviceStateCache::Instance().SetRenderState(D3DRS_AMBIENT, 0);
    CDeviceStateCache::Instance().SetRenderState(D3DRS_FOGEND, 0);
    Frame();
    EXPECT_EQ(0xFF3300FFu, StateAfter(m_Device.Calls().size() - 1, D3DRS_AMBIENT));
    EXPECT_EQ(Bits(4000.0f), StateAfter(m_Device.Calls().size() - 1, D3DRS_FOGEND));
}

// Drawing an environment map between two frames: the scene is drawn from
// the view and projection the device holds, and neither the camera selector
// nor the mouse look moves on, nor does any camera stay changed.
TEST_F(GloomspireFrame, TheEnvironmentDrawsFromTheDevicesViewAndMovesNoCameraOn)
{
    Start();
    Frame();
    Scene& scene = *m_pApp->GetMainScene();
    Camera* pCurrent = scene.GetCurrentCamera();
    Camera* pSource = m_pApp->GetMouseLook().GetSourceCamera();
    const int nSwitches = m_pApp->GetCameraControl().GetSwitchCount();
    // Past the camera's time: a camera update would switch to the next.
    GloomspireStorage::Advance(m_pApp->GetCameraControl().GetCurrentDuration() + 60.0f);

    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0, -500, 300), at(0, 0, 0), up(0, 0, 1);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 1.5f, 1.0f, 1.0f, 10000.0f);
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetTransform(D3DTS_VIEW, &view);
    cache.SetTransform(D3DTS_PROJECTION, &projection);
    m_Device.m_Draws.clear();
    m_Device.BeginScene();
    m_pApp->RenderEnvironment();
    m_Device.EndScene();

    ASSERT_FALSE(m_Device.m_Draws.empty());
    size_t nFromTheView = 0;
    for (const DrawRecord& draw : m_Device.m_Draws)
        nFromTheView += std::memcmp(&draw.view, &view, sizeof(view)) == 0;
    EXPECT_GT(nFromTheView, m_Device.m_Draws.size() / 2) << "of " << m_Device.m_Draws.size() << " draws";
    EXPECT_EQ(scene.GetCurrentCamera(), pCurrent);
    EXPECT_EQ(m_pApp->GetMouseLook().GetSourceCamera(), pSource);
    EXPECT_EQ(m_pApp->GetCameraControl().GetSwitchCount(), nSwitches);
    EXPECT_EQ(m_pApp->Water().GetPond().GetCamera(), pCurrent);
}

TEST_F(GloomspireFrame, OnlyTheSunLightsTheWaterAndALightOffStaysOff)
{
    Start();
    Scene& scene = *m_pApp->GetMainScene();
    ASSERT_NE(nullptr, scene.FindLight("Sun"));
    ASSERT_NE(nullptr, scene.FindLight("Sun2"));
    ASSERT_NE(nullptr, scene.FindLight("Lamp"));
    scene.FindLight("Lamp")->Disable();
    for (int nFrame = 0; nFrame < 2; ++nFrame)
    {
        SCOPED_TRACE(testing::Message() << "frame " << nFrame);
        Frame();
        // The sky box lies at the origin too: what follows its last draw.
        size_t nAfterSky = 0;
        for (size_t i = 0; i < m_Device.m_Draws.size(); ++i)
            if (m_Device.m_Draws[i].projection._33 == 0.0f)
                nAfterSky = i + 1;
        std::map<float, int> drawsAt;
        const std::set<LightName> sunOnly = {kSun}, both = {kSun, kSun2};
        for (size_t i = nAfterSky; i < m_Device.m_Draws.size(); ++i)
        {
            const DrawRecord& draw = m_Device.m_Draws[i];
            for (const float z : {kWaterZ, kShadowZ})
                if (At(draw, z))
                {
                    EXPECT_EQ(sunOnly, draw.lights) << "the water surface, shadow and fog at z " << z;
                    ++drawsAt[z];
                }
            for (const float z : {kGroundZ, kTreeZ, kLanternZ, kGlowZ})
                if (At(draw, z))
                {
                    EXPECT_EQ(both, draw.lights) << "z " << z;
                    ++drawsAt[z];
                }
        }
        EXPECT_EQ(2, drawsAt[kWaterZ]) << "the surface and its fog";
        for (const float z : {kGroundZ, kShadowZ, kTreeZ, kLanternZ, kGlowZ})
            EXPECT_GT(drawsAt[z], 0) << "drawn at z " << z;
        EXPECT_TRUE(scene.FindLight("Sun")->IsEnabled());
        EXPECT_TRUE(scene.FindLight("Sun2")->IsEnabled());
        EXPECT_FALSE(scene.FindLight("Lamp")->IsEnabled()) << "off before the frame, off after it";
    }
}

TEST_F(GloomspireFrame, SkyProjectionAndItsRestore)
{
    Start();
    Frame();
    const D3DXMATRIX& camera = m_pApp->GetMainScene()->GetCurrentCamera()->GetProjectionMatrix();
    ASSERT_NE(0.0f, camera._33);
    // The reflection draws the sky through its own camera first; the last
    // sky draw is the frame's.
    size_t nSky = 0, nAfterSky = 0;
    const DrawRecord* pLastSky = nullptr;
    for (const DrawRecord& draw : m_Device.m_Draws)
        if (draw.projection._33 == 0.0f)
        {
            ++nSky;
            pLastSky = &draw;
            DWORD n43;
            std::memcpy(&n43, &draw.projection._43, sizeof n43);
            EXPECT_EQ(0x3F7FFFEFu, n43);
            EXPECT_EQ(1.0f, draw.projection._34);
        }
        else if (pLastSky && At(draw, kGroundZ))
        {
            ++nAfterSky;
            EXPECT_EQ(0, std::memcmp(&camera, &draw.projection, sizeof camera)) << "restored for the scene";
        }
    ASSERT_NE(nullptr, pLastSky);
    D3DXMATRIX expected = camera;
    expected._33 = 0.0f;
    std::memcpy(&expected._43, &pLastSky->projection._43, sizeof expected._43);
    EXPECT_EQ(0, std::memcmp(&expected, &pLastSky->projection, sizeof expected)) << "the camera's, two values apart";
    EXPECT_GT(nSky, 0u) << "the sky box is drawn";
    EXPECT_GT(nAfterSky, 0u);
    D3DMATRIX last;
    m_Device.GetTransform(D3DTS_PROJECTION, &last);
    EXPECT_EQ(0, std::memcmp(&camera, &last, sizeof last));
}

TEST_F(GloomspireFrame, HeightFogOffInTheWaterPassesAndTheTuningOfTheFirstFrame)
{
    Value("Fog.RadialDensity") = 0.0f;
    const struct
    {
        const char* pszName;
        float fValue;
    } kFog[] = {{"Opacity", 0.75f},       {"Density", 0.003f},      {"HeightMin", -20.0f},  {"HeightMax", 40.0f},
                {"SceneSize.x", 3000.0f}, {"SceneSize.y", 2000.0f}, {"SceneDispl.x", 5.0f}, {"SceneDispl.y", 6.0f}};
    Start();
    for (const auto& row : kFog)
        Value((std::string("Fog.ExpHeightFog.") + row.pszName).c_str()) = row.fValue;
    ASSERT_FALSE(m_pApp->GetHeightFogMaterials().empty()) << "the water fog's material at least";

    const auto vector = [](Material* pMaterial, const char* pszName) -> std::vector<float>
    {
        Technique* pTechnique = pMaterial->GetTechnique();
        const auto found = pTechnique ? pTechnique->GetVariables().find(pszName) : TechniqueVariableTable::iterator();
        if (!pTechnique || found == pTechnique->GetVariables().end() || !found->second.pVariable)
            return {};
        const float* p = found->second.pVariable->GetVector();
        return {p[0], p[1], p[2], p[3]};
    };
    // Read as the reflection is drawn, and once more at the end.
    std::vector<std::vector<float>> inPasses;
    std::vector<DWORD> densities;
    m_pApp->Water().AddBeforeReflectionCallback(
        [&]
        {
            DWORD nDensity = kSentinel;
            m_Device.SetRecording(false);
            m_Device.GetRenderState(D3DRS_FOGDENSITY, &nDensity);
            m_Device.SetRecording(true);
            densities.push_back(nDensity);
            for (Material* pMaterial : m_pApp->GetHeightFogMaterials())
                inPasses.push_back(vector(pMaterial, "FogParams2"));
        });
    for (int nFrame = 0; nFrame < 2; ++nFrame)
        Frame();
    ASSERT_FALSE(inPasses.empty()) << "the reflection was drawn";
    for (const std::vector<float>& params : inPasses)
        EXPECT_EQ(std::vector<float>({0, 0, 0, 0}), params);
    for (const DWORD nDensity : densities)
        EXPECT_EQ(0u, nDensity);
    for (Material* pMaterial : m_pApp->GetHeightFogMaterials())
    {
        SCOPED_TRACE(pMaterial->GetName());
        EXPECT_EQ(std::vector<float>({0.75f, 0.003f, -20.0f, 40.0f}), vector(pMaterial, "FogParams2"));
        const std::vector<float> size = vector(pMaterial, "SceneSizeFog");
        if (!size.empty())
        {
            EXPECT_EQ(std::vector<float>({3000.0f, -2000.0f, 5.0f, 6.0f}), size) << "y negated";
        }
    }
    // The water fog's effect has the scene size.
    EXPECT_EQ(std::vector<float>({3000.0f, -2000.0f, 5.0f, 6.0f}),
              vector(m_pApp->GetWaterFogObject()->GetMesh(0)->GetMaterial(), "SceneSizeFog"));
}

TEST_F(GloomspireFrame, BlendedObjectsLastInSwitchFileOrderWithEveryPart)
{
    Start();
    const std::vector<GeomObject*>& blended = m_pApp->GetBlendedObjects();
    ASSERT_EQ(2u, blended.size());
    EXPECT_EQ("Lantern_Glass_01", blended[0]->GetName()) << "the switch file's order, not the pack's";
    EXPECT_EQ("Lantern_Glow_01", blended[1]->GetName());
    ASSERT_EQ(3, blended[0]->GetMeshCount());
    Frame();
    // From the end: the glow's draws, before them the glass's, before them
    // anything else.
    std::vector<UINT> tail;
    size_t i = m_Device.m_Draws.size();
    size_t nGlow = 0;
    while (i > 0 && At(m_Device.m_Draws[i - 1], kGlowZ))
        --i, ++nGlow;
    while (i > 0 && At(m_Device.m_Draws[i - 1], kLanternZ))
        tail.insert(tail.begin(), m_Device.m_Draws[--i].nPrimitives);
    EXPECT_GT(nGlow, 0u) << "the glow last";
    // Parts in order, each of its own size (grids of 1, 2 and 3 cells);
    // a part may take several passes.
    tail.erase(std::unique(tail.begin(), tail.end()), tail.end());
    EXPECT_EQ(std::vector<UINT>({2, 8, 18}), tail);
    for (size_t k = 0; k < i; ++k)
        EXPECT_FALSE(At(m_Device.m_Draws[k], kLanternZ) || At(m_Device.m_Draws[k], kGlowZ))
            << "a blended object drawn before the end, draw " << k;
}
