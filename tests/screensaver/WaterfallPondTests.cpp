// The water surface on the real device: its pixels against the effect's
// formula worked out on the CPU, the values it sends, the stencil states,
// device resets, and an effect that is missing or does not assemble.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Engine/Utils/MetaStorage.h"
#include "Engine/Utils/TuningControl.h"
#include "Graphics/EffectTestSupport.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"
#include "WaterTestSupport.h"

using namespace WaterTest;

namespace
{
// Draws a large flat water square whose textures are each one colour, so that SurfaceFormula can
// work out a pixel on the CPU and the tests can compare it with the drawn one. Prepare fills the
// pond first; the surface effect is made during the first frame, so its technique is null until
// then and setters merely store their values. Later tests read the values sent to the effect, the
// device states a frame leaves behind, the rebuild after a device reset, and frames whose effect
// files are absent or do not assemble.
constexpr D3DCOLOR kFlatBump = 0xFF8080FF;
// The colours differ from one another in each channel, so a texture bound to the wrong stage
// shifts the result.
constexpr D3DCOLOR kReflection = 0xFF4080C0;
constexpr D3DCOLOR kEnvironment = 0xFF994D33;
constexpr D3DCOLOR kRefraction = 0xFF1AB366;
constexpr D3DCOLOR kSpecular = 0xFF102030;
// Used both to aim the camera and in the formula; the two must agree, or the view rays differ.
const D3DXVECTOR3 kEye(0, -300, 200);

// Holds the textures and the camera for the length of a test, while the ponds made inside the
// tests receive plain pointers to them.
class WaterSurface : public PondDeviceTest
{
protected:
    void SetUp() override
    {
        // Comes first because it provides the device the textures are created on.
        PondDeviceTest::SetUp();
        // The formula unpacks a channel c as c * 6 - 3, which turns this bump colour into about
        // (0.012, 0.012, 3): a normal pointing almost straight up.
        m_pBump = SolidTexture(m_pDevice, kFlatBump);
        m_pReflection = SolidTexture(m_pDevice, kReflection);
        m_pRefraction = SolidTexture(m_pDevice, kRefraction);
        m_pSpecular = SolidTexture(m_pDevice, kSpecular);
        m_pEnvironment = SolidCube(m_pDevice, kEnvironment);
        Aim(m_Camera, kEye, D3DXVECTOR3(0, 0, 0));
    }

    // Everything the water renderer hands over, and the look of the formula
    // cases.
    void Prepare(CWaterfallPond& pond, bool bRefraction = true, bool bSpecular = false)
    {
        pond.SetRefractionEnabled(bRefraction);
        // Depth goes along with refraction. No depth objects are added, so the depth texture holds
        // its cleared 1.0, which is what the formula assumes.
        pond.SetDepthEnabled(bRefraction);
        pond.SetDepthTextureSize(kSize, kSize);
        // With the same single colour in all three layers, neither tiling nor scrolling changes
        // the picture.
        for (int i = 0; i < 3; ++i)
            pond.SetBumpTexture(i, m_pBump.Get());
        pond.SetReflectionTexture(m_pReflection.Get());
        pond.SetRefractionTexture(m_pRefraction.Get());
        pond.SetEnvironmentTexture(m_pEnvironment.Get());
        // Handing over this texture is what turns the specular feature on, so it is left out
        // otherwise.
        if (bSpecular)
            pond.SetSpecularTexture(m_pSpecular.Get());
        // Large enough that the sampled pixels near the top of the view still look at water and
        // not past its edge.
        BuildWaterSquare(pond.GetWaterMesh(), 5000, 0);
        pond.SetWaterPosition(D3DXVECTOR3(0, 0, 0));
        pond.SetCamera(&m_Camera);
        pond.SetBumpTile(3);
        pond.SetReflectIntensity(0.04f);
        pond.SetReflectShadeColor(0.9f, 0.8f, 1.0f);
        pond.SetRefractShadeColor(0.68f, 0.64f, 0.63f);
        pond.SetRefractFogColor(0.2f, 0.1f, 0.05f);
        pond.SetRefractAttenuation(0.48f);
        pond.SetRefractIntensity(0.01f);
        pond.SetWaterFogColor(0.3f, 0.35f, 0.4f);
        // A test that wants another look must set it after Prepare, which overwrites these values.
        pond.SetFresnelPower(13);
    }

    // Pixels every 8 rows and columns that differ from the formula by more
    // than 3 in a channel; the first few described.
    int CountMismatches(const std::vector<uint32_t>& pixels, const CWaterfallPond& pond, const SurfaceFormula& formula,
                        std::string& described)
    {
        const D3DXMATRIX viewProjection = m_Camera.GetViewMatrix() * m_Camera.GetProjectionMatrix();
        int nMismatches = 0;
        // Starts at 4 and steps by 8 up to 60, which makes 8 by 8 samples.
        for (UINT y = 4; y < kSize; y += 8)
            for (UINT x = 4; x < kSize; x += 8)
            {
                const D3DXVECTOR3 world = PixelOnPlane(viewProjection, x, y, 0.0f);
                // Uses the values the pond holds, so a mismatch points at the shader or at what
                // was sent to it, not at a number copied wrongly into the test.
                const uint32_t expected = Pack(formula.At(world, kEye, pond.GetValues()));
                const uint32_t drawn = s_pDevice->PixelAt(pixels, x, y);
                if (ColoursNear(drawn, expected, 3))
                    continue;
                // Each mismatch is counted but just the first four are described, which keeps a
                // failure message readable.
                if (++nMismatches <= 4)
                {
                    char szLine[96];
                    std::snprintf(szLine, sizeof szLine, "(%u, %u): drawn %06x, formula %06x\n", x, y, drawn, expected);
                    described += szLine;
                }
            }
        return nMismatches;
    }

    Camera m_Camera{"WaterCamera"};
    ComPtr<IDirect3DTexture9> m_pBump, m_pReflection, m_pRefraction, m_pSpecular;
    ComPtr<IDirect3DCubeTexture9> m_pEnvironment;
};

TEST_F(WaterSurface, PixelsFollowTheFormula)
{
    const struct
    {
        const char* pszName;
        bool bRefraction;
        bool bSpecular;
        // With power 0 the Fresnel term is 0.857 + 0.143 = 1 and the reflection alone shows. With
        // 13 it stays near 0.143 where the view is steep, so the refracted part dominates.
        float fFresnelPower;
        // The share of water left is exp(-d² × density²). At the centre d² is 300² + 200² =
        // 130000, so 0.002 leaves exp(-0.52), about 0.59, and 0.05 leaves practically nothing.
        float fFogDensity;
    } kCases[] = {
        {"refraction, Fresnel power 13", true, false, 13, 0},
        {"refraction, Fresnel power 0", true, false, 0, 0},
        {"no refraction: the shade colour alone", false, false, 13, 0},
        {"no refraction, Fresnel power 0", false, false, 0, 0},
        {"some fog", true, false, 13, 0.002f},
        {"thick fog", true, false, 13, 0.05f},
        {"planar specular added", true, true, 13, 0},
    };
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(row.pszName);
        CWaterfallPond pond;
        Prepare(pond, row.bRefraction, row.bSpecular);
        pond.SetFresnelPower(row.fFresnelPower);
        pond.SetWaterFogDensity(row.fFogDensity);
        // Cleared to magenta, so that a pixel the water did not cover cannot pass for a drawn one.
        const std::vector<uint32_t> pixels = Frame(pond, 0xFFFF00FF);
        ASSERT_FALSE(pixels.empty());
        ASSERT_NE(pond.GetSurfaceTechnique(), nullptr) << pond.GetCompileMessage();
        // The features are bits, 1 for refraction and 2 for specular, so the last row expects 3.
        EXPECT_EQ(*pond.GetSurfaceTechnique()->GetVariable("WaterFeatures")->GetDword(),
                  (row.bRefraction ? 1u : 0u) + (row.bSpecular ? 2u : 0u));
        // The pictures are written for looking at; no check depends on them.
        if (row.bSpecular)
            s_pDevice->SaveBackBuffer(TestPaths::Output("WaterSurfaceSpecular.png"));
        else if (row.bRefraction && row.fFogDensity == 0.002f)
            s_pDevice->SaveBackBuffer(TestPaths::Output("WaterSurfaceFog.png"));

        const SurfaceFormula formula{kFlatBump,       kReflection,   kEnvironment, kRefraction,
                                     row.bRefraction, row.bSpecular, kSpecular};
        std::string described;
        EXPECT_EQ(CountMismatches(pixels, pond, formula, described), 0) << described;
        if (row.fFogDensity == 0.05f)
        {
            // In the thick fog the centre is the fog colour itself: 0.3, 0.35 and 0.4 times 255
            // round to 4D, 59 and 66.
            EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 32, 32), 0x4D5966, 3))
                << std::hex << s_pDevice->PixelAt(pixels, 32, 32);
        }
    }
}
} // namespace

namespace
{
// Reads what was last sent to the effect, as opposed to GetValues, which gives what the pond
// stores. The technique must exist, so callers draw a frame and check it first.
const float* VectorOf(CWaterfallPond& pond, const char* pszName)
{
    return pond.GetSurfaceTechnique()->GetVariable(pszName)->GetVector();
}

// Reads the surface effect's text through the main storage, and returns an empty string when the
// file can't be opened.
std::string SurfaceText()
{
    std::string text;
    Storage::IStorageFile* pFile = GetMainStorage().OpenFile(CWaterfallPond::kEffectFileName);
    if (!pFile)
        return text;
    // Read writes straight into the string, so it must have its full size beforehand.
    text.resize(size_t(pFile->GetSize()));
    pFile->Read(&text[0], pFile->GetSize());
    GetMainStorage().CloseFile(pFile);
    return text;
}

// The effect's surface text without the third bump layer's offset.
std::string TwoLayerSurfaceText()
{
    std::string text = SurfaceText();
    const size_t nAt = text.find("<VertexShaderConstant Type=\"Float4\" Value=\"Variable:BumpTexCoordDispl3\"");
    // Removes the tag up to the end of its line and leaves the line break. Where the tag isn't
    // found the text comes back unchanged.
    if (nAt != std::string::npos)
        text.erase(nAt, text.find('\n', nAt) - nAt);
    return text;
}

TEST_F(WaterSurface, BumpLayersScrollByTheFrameTimeUnlessTheEffectLacksThem)
{
    MemoryStorage storage;
    storage.files["WaterSurface.xml"] = TwoLayerSurfaceText();
    // Guards the premise: if the effect's text were laid out differently, the erase would miss and
    // the third layer would still scroll.
    ASSERT_EQ(storage.files["WaterSurface.xml"].find("BumpTexCoordDispl3"), std::string::npos);
    EffectManager::Instance(storage);
    CWaterfallPond pond;
    // Refraction is off, so the storage can do without a depth effect.
    Prepare(pond, false);
    for (int k = 0; k < 3; ++k)
    {
        pond.SetBumpSpeedU(k, 0.0f);
        // The third layer gets a speed too, so its zero offset at the end comes from the effect
        // lacking it.
        pond.SetBumpSpeedV(k, -0.02f);
    }
    // Each debug-clock frame lasts 0.01 s.
    for (int nFrame = 0; nFrame < 100; ++nFrame)
    {
        // 100 frames of 0.01 s at -0.02 per second add up to -0.02. The pixels aren't needed, so
        // there is no clear and no read-back.
        GetGlobalTimer()->UpdateFrame();
        m_pDevice->BeginScene();
        pond.Render();
        m_pDevice->EndScene();
    }
    ASSERT_NE(pond.GetSurfaceTechnique(), nullptr) << pond.GetCompileMessage();
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_FLOAT_EQ(pond.GetValues().bumpOffset[k].x, 0.0f);
        EXPECT_NEAR(pond.GetValues().bumpOffset[k].y, -0.02f, 1e-6f);
    }
    EXPECT_NEAR(VectorOf(pond, "BumpTexCoordDispl2")[1], -0.02f, 1e-6f);
    // The offset stays at zero since the effect has no variable to take it.
    EXPECT_EQ(pond.GetValues().bumpOffset[2], D3DXVECTOR2(0, 0));
}

// A wallpaper runs for days. The offsets move the bump texture by whole
// repeats invisibly, so they are held within one: left to grow, a float of
// thousands no longer takes a frame's step and the ripples stand still.
TEST_F(WaterSurface, BumpLayersStillMoveEachFrameAfterDaysOfRunning)
{
    CWaterfallPond pond;
    Prepare(pond, false);
    const float speeds[3][2] = {{0.0f, 0.02f}, {0.003f, 0.0f}, {-0.005f, 0.005f}};
    for (int k = 0; k < 3; ++k)
    {
        pond.SetBumpSpeedU(k, speeds[k][0]);
        pond.SetBumpSpeedV(k, speeds[k][1]);
    }
    const auto frame = [&](float fSeconds)
    {
        // In the debug mode set by the fixture, the speed is the time by which one UpdateFrame
        // moves the clock.
        GetGlobalTimer()->SetSpeed(fSeconds);
        GetGlobalTimer()->UpdateFrame();
        m_pDevice->BeginScene();
        pond.Render();
        m_pDevice->EndScene();
    };
    // Each of these frames lasts a whole day. At 0.02 per second three days make 5184 repeats,
    // where neighbouring floats lie about 0.0005 apart, more than the 0.00033 that a frame of 1/60
    // s adds.
    for (int nDay = 0; nDay < 3; ++nDay)
        frame(86400.0f);
    ASSERT_NE(pond.GetSurfaceTechnique(), nullptr) << pond.GetCompileMessage();
    const float fStep = 1.0f / 60.0f;
    frame(fStep);
    D3DXVECTOR2 before[3];
    for (int k = 0; k < 3; ++k)
        before[k] = pond.GetValues().bumpOffset[k];
    frame(fStep);
    const char* const names[3] = {"BumpTexCoordDispl1", "BumpTexCoordDispl2", "BumpTexCoordDispl3"};
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(names[k]);
        const D3DXVECTOR2 offset = pond.GetValues().bumpOffset[k];
        EXPECT_NEAR(offset.x - before[k].x, speeds[k][0] * fStep, 1e-6f);
        EXPECT_NEAR(offset.y - before[k].y, speeds[k][1] * fStep, 1e-6f);
        // The absolute value is compared because negative speeds may give negative offsets.
        EXPECT_LT(std::fabs(offset.x), 1.0f);
        EXPECT_LT(std::fabs(offset.y), 1.0f);
        // The effect must receive the wrapped offset, the same one the pond stores.
        EXPECT_FLOAT_EQ(VectorOf(pond, names[k])[0], offset.x);
        EXPECT_FLOAT_EQ(VectorOf(pond, names[k])[1], offset.y);
    }
}

TEST_F(WaterSurface, ProjectionScaleAndShiftAreStoredAndSentOnceTheEffectExists)
{
    CWaterfallPond pond;
    Prepare(pond);
    pond.SetProjectionScale(0.98f, 0.94f, 1, 1);
    pond.SetProjectionShift(0.1f, 0.2f);
    // No frame has run yet, so the two setters above had no effect to send to.
    EXPECT_EQ(pond.GetSurfaceTechnique(), nullptr);
    EXPECT_EQ(pond.GetValues().projectionScale, D3DXVECTOR4(0.98f, 0.94f, 1, 1));
    EXPECT_EQ(pond.GetValues().projectionShift, D3DXVECTOR4(0.1f, 0.2f, 0, 0));

    Frame(pond);
    ASSERT_NE(pond.GetSurfaceTechnique(), nullptr) << pond.GetCompileMessage();
    // X and Y are halved on the way to the effect, 0.98 to 0.49 and 0.94 to 0.47, while Z and W
    // pass unchanged.
    EXPECT_EQ(D3DXVECTOR4(VectorOf(pond, "ProjectionScale")), D3DXVECTOR4(0.49f, 0.47f, 1, 1));
    // The shift keeps its size but its Y changes sign.
    EXPECT_EQ(D3DXVECTOR4(VectorOf(pond, "ProjectionShift")), D3DXVECTOR4(0.1f, -0.2f, 0, 0));
    // From now on a setter sends at once.
    pond.SetProjectionShift(0.3f, -0.4f);
    // No frame lies between the setter and this check, so the setter itself must have sent the
    // value.
    EXPECT_EQ(D3DXVECTOR4(VectorOf(pond, "ProjectionShift")), D3DXVECTOR4(0.3f, 0.4f, 0, 0));
    pond.SetWaterFogDensity(0.5f);
    // The effect gets the square of the density, 0.5² = 0.25, just as the formula multiplies by
    // the density twice.
    EXPECT_EQ(D3DXVECTOR4(VectorOf(pond, "FogDensity2")), D3DXVECTOR4(0.25f, 0, 0, 0));
}

TEST_F(WaterSurface, StencilStatesOnlyWhereStencilTestingIsOn)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // The three arrays run in parallel: one index means the same state in each.
    const D3DRENDERSTATETYPE kStates[] = {D3DRS_STENCILFUNC, D3DRS_STENCILREF, D3DRS_STENCILMASK, D3DRS_STENCILPASS};
    // Each value differs from the water's own, so a state that was touched can be told from one
    // left alone.
    const DWORD kBefore[] = {D3DCMP_EQUAL, 7, 0x0F, D3DSTENCILOP_INCR};
    const DWORD kWater[] = {D3DCMP_GREATER, 1, 0xFF, D3DSTENCILOP_KEEP};
    for (const bool bStencil : {false, true})
    {
        SCOPED_TRACE(bStencil ? "stencil on" : "stencil off");
        // Set anew in each round and before the frame, since the water does not put the states
        // back after drawing.
        for (int i = 0; i < 4; ++i)
            cache.SetRenderState(kStates[i], kBefore[i]);
        cache.SetRenderState(D3DRS_STENCILENABLE, bStencil);
        CWaterfallPond pond;
        Prepare(pond);
        Frame(pond);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(cache.GetRenderState(kStates[i]), bStencil ? kWater[i] : kBefore[i]) << i;
    }
    // The state cache outlives this test, so stencil testing is switched off again.
    cache.SetRenderState(D3DRS_STENCILENABLE, FALSE);
}

TEST_F(WaterSurface, NoShaderOrTextureOfThePassesStaysBound)
{
    CWaterfallPond pond;
    // With refraction and specular both on, the passes have their full set of textures to bind and
    // release.
    Prepare(pond, true, true);
    Frame(pond);
    ASSERT_NE(pond.GetSurfaceTechnique(), nullptr) << pond.GetCompileMessage();
    ComPtr<IDirect3DVertexShader9> pVertexShader;
    ComPtr<IDirect3DPixelShader9> pPixelShader;
    // The call succeeds and yields null when no shader is bound, so the result and the pointer are
    // checked separately.
    EXPECT_EQ(m_pDevice->GetVertexShader(pVertexShader.GetAddressOf()), D3D_OK);
    EXPECT_EQ(pVertexShader, nullptr);
    EXPECT_EQ(m_pDevice->GetPixelShader(pPixelShader.GetAddressOf()), D3D_OK);
    EXPECT_EQ(pPixelShader, nullptr);
    for (DWORD nStage = 0; nStage < 8; ++nStage)
    {
        ComPtr<IDirect3DBaseTexture9> pTexture;
        m_pDevice->GetTexture(nStage, pTexture.GetAddressOf());
        EXPECT_EQ(pTexture, nullptr) << nStage;
    }
    // The world transform went through the cache: both hold the identity.
    D3DXMATRIX identity, world;
    D3DXMatrixIdentity(&identity);
    // Asks the device itself and then the cache. Were the two to disagree, later code going
    // through the cache would work from a wrong picture of the device.
    m_pDevice->GetTransform(D3DTS_WORLD, &world);
    EXPECT_EQ(world, identity);
    EXPECT_EQ(*CDeviceStateCache::Instance().GetTransform(D3DTS_WORLD), identity);
}

TEST_F(WaterSurface, ResetsRebuildTheEffectWithTheValuesOfTheirTime)
{
    // Starts empty, so Init creates the names with their defaults. It is declared before the pond
    // and therefore outlives it.
    TuningControl tuning;
    CWaterfallPond pond;
    Prepare(pond);
    // Runs after Prepare, so the tuned defaults replace the look set there where a name is bound.
    pond.Init("Water", &tuning, true);
    // The clock held: nothing moves between the frames.
    GetGlobalTimer()->SetSpeed(0.0f);
    const std::vector<uint32_t> before = Frame(pond);
    ASSERT_NE(pond.GetSurfaceTechnique(), nullptr) << pond.GetCompileMessage();
    const char* const kPower = "Water.Reflection.FresnelPow";
    const float fShipped = *tuning.GetValuePointer(kPower);

    D3DPRESENT_PARAMETERS parameters = WindowedParameters(kSize, kSize, s_pDevice->Window());
    // The first round draws with a changed power, the second with the old one again, and the third
    // resets without a change.
    for (int nReset = 0; nReset < 3; ++nReset)
    {
        SCOPED_TRACE(nReset);
        // The fixture's textures are in the managed pool and survive a reset; render targets do
        // not, so the pond has to make its depth texture anew.
        ASSERT_TRUE(CDeviceStateCache::Instance().ResetDevice(&parameters));
        // A reset returns the render states to their defaults, so the culling chosen by the
        // fixture has to be set again.
        CDeviceStateCache::Instance().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        EXPECT_EQ(pond.GetSurfaceTechnique(), nullptr);
        // Changed while the effect is gone: the first time away from the
        // value drawn before, then back.
        const float fPower = nReset == 0 ? fShipped + 10 : fShipped;
        *tuning.GetValuePointer(kPower) = fPower;
        // There is no technique to send to at this point. The pond has to keep the value and send
        // it once the effect is rebuilt.
        tuning.NotifyChanged(fPower, kPower);

        const std::vector<uint32_t> pixels = Frame(pond);
        ASSERT_NE(pond.GetSurfaceTechnique(), nullptr) << pond.GetCompileMessage();
        EXPECT_EQ(VectorOf(pond, "FresnelPow")[0], fPower);
        EXPECT_TRUE(pond.GetDepthTarget().IsValid());
        EXPECT_NE(pond.GetDepthTarget().GetTexture(), nullptr);
        EXPECT_EQ(pond.GetDepthBindings().size(), 4u);
        // Rebuilding the effect must not bind the tuning names a second time.
        EXPECT_EQ(tuning.GetBindingCount(kPower), 1u);
        EXPECT_EQ(tuning.GetBindingCount("Fog.ColorR"), 1u);
        if (nReset == 0)
            EXPECT_NE(pixels, before);
        else
            EXPECT_EQ(pixels, before);
    }
}

TEST_F(WaterSurface, AMissingOrBrokenEffectIsLoggedOnceAndOnlyTheDepthPassRuns)
{
    // One file can't be found and the other is found but does not assemble, so the same log line
    // carries different error codes.
    const struct
    {
        const char* pszFile;
        const char* pszLogged;
        const char* pszMessage; // the assembler's, in the same line
    } kCases[] = {
        {"Missing.xml", "FAILED to compile effect Missing.xml (D3DERR_NOTFOUND): \n", ""},
        {"BrokenWaterSurface.xml",
         "FAILED to compile effect BrokenWaterSurface.xml (D3DXERR_INVALIDDATA): ", "Error in pixel shader"},
    };
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(row.pszFile);
        // A new capture for each row, so the count below covers this row's two frames.
        LogCapture log;
        CWaterfallPond pond;
        Prepare(pond);
        // Comes before the first frame, which is when the pond loads the file.
        pond.SetEffectFileName(row.pszFile);
        Frame(pond);
        EXPECT_EQ(pond.GetSurfaceTechnique(), nullptr);
        // Emptied, so that the next frame shows whether the depth pass ran.
        ASSERT_TRUE(SUCCEEDED(pond.GetDepthTarget().Begin(true)));
        pond.GetDepthTarget().End();
        const std::vector<uint32_t> pixels = Frame(pond, 0xFFFF00FF);
        // Two frames have run, so a count of one shows that the failed load is not repeated or
        // reported per frame.
        EXPECT_EQ(log.Count("FAILED to compile effect"), 1u);
        EXPECT_TRUE(log.Contains(row.pszLogged)) << log.Text();
        // An empty string is found in every text, so for the missing file this check asks nothing;
        // it matters for the broken one.
        EXPECT_NE(pond.GetCompileMessage().find(row.pszMessage), std::string::npos) << pond.GetCompileMessage();
        // The clear colour is still there, so the surface drew nothing.
        EXPECT_EQ(s_pDevice->PixelAt(pixels, 32, 32), 0xFF00FFu);
        // With no depth objects the depth pass leaves its cleared 1.0, which replaces what Begin
        // put there above.
        EXPECT_EQ(ReadDepth(pond.GetDepthTarget(), m_pDevice, 32, 32), 1.0f);
    }
}

TEST_F(WaterSurface, WithoutADepthEffectTheWaterIsDrawnWithoutDepth)
{
    MemoryStorage storage;
    // The storage offers the surface effect alone, so looking up the depth effect fails while the
    // water's own effect loads.
    storage.files["WaterSurface.xml"] = SurfaceText();
    EffectManager::Instance(storage);
    LogCapture log;
    CWaterfallPond pond;
    Prepare(pond);
    Frame(pond);
    const std::vector<uint32_t> pixels = Frame(pond, 0xFFFF00FF);
    // Counted over both frames: with depth switched off after the first, the lookup isn't tried
    // again.
    EXPECT_EQ(log.Count("ERROR: Can't find WaterDepth effect\n"), 1u);
    EXPECT_FALSE(pond.IsDepthEnabled());
    ASSERT_NE(pond.GetSurfaceTechnique(), nullptr) << pond.GetCompileMessage();
    // The centre no longer shows the clear colour, so the water was drawn in spite of the missing
    // depth effect.
    EXPECT_NE(s_pDevice->PixelAt(pixels, 32, 32), 0xFF00FFu);
}
} // namespace
