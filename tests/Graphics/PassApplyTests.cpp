// Passes applied on the recording device through the program's state
// cache: which calls reach the device, the stage switch-off, the shader
// choices, the constants, save scopes and the search for a valid technique.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Effect.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace
{
const DWORD kPixelShaderCode[] = {0xFFFF0200, 0x0000FFFF};
const DWORD kVertexShaderCode[] = {0xFFFE0200, 0x0000FFFF};

class PassApply : public testing::Test
{
protected:
    // The state cache is one object for the whole program, so each test attaches its own device.
    // Calls are cleared afterwards so that nothing recorded while attaching is counted.
    void SetUp() override
    {
        CDeviceStateCache::Instance().SetDevice(&m_Device);
        m_Device.ClearCalls();
    }
    // The device is a member of the fixture and dies with it, so the shared cache must drop its
    // pointer first.
    void TearDown() override { CDeviceStateCache::Instance().SetDevice(nullptr); }

    // Each call makes a new shader object, which lets a test tell two choices apart by pointer.
    // The returned ComPtr owns the reference.
    ComPtr<IDirect3DPixelShader9> PixelShader()
    {
        ComPtr<IDirect3DPixelShader9> pShader;
        m_Device.CreatePixelShader(kPixelShaderCode, pShader.GetAddressOf());
        return pShader;
    }
    ComPtr<IDirect3DVertexShader9> VertexShader()
    {
        ComPtr<IDirect3DVertexShader9> pShader;
        m_Device.CreateVertexShader(kVertexShaderCode, pShader.GetAddressOf());
        return pShader;
    }
    ComPtr<IDirect3DVertexDeclaration9> Declaration()
    {
        // One three-float position at offset 0, closed by the end marker that Direct3D needs to
        // find the end of the array.
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
        ComPtr<IDirect3DVertexDeclaration9> pDeclaration;
        m_Device.CreateVertexDeclaration(elements, pDeclaration.GetAddressOf());
        return pDeclaration;
    }
    CDeviceStateCache& Cache() { return CDeviceStateCache::Instance(); }

    RecordingDevice m_Device;
};

TEST_F(PassApply, TheStageAboveTheHighestNamedOneIsSwitchedOff)
{
    // Stage 3 on, so that switching it off reaches the device.
    Cache().SetTextureStageState(3, D3DTSS_COLOROP, D3DTOP_MODULATE);
    Cache().SetTextureStageState(3, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // Forget the setup calls, so that the list below holds only what Apply sends.
    m_Device.ClearCalls();
    Pass pass;
    // A sampler entry counts as naming its stage. The highest one named is 2, so stage 3 is
    // switched off: colour and alpha operation to D3DTOP_DISABLE (1), then a null texture. The
    // pass has no pixel shader choice, so a null shader follows.
    pass.AddSamplerState(2, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    pass.Apply();
    EXPECT_THAT(m_Device.CallTexts(),
                ElementsAre("SetSamplerState(2, 1, 3)", "SetTextureStageState(3, 1, 1)",
                            "SetTextureStageState(3, 4, 1)", "SetTexture(3, 0)", "SetPixelShader(0)"));

    // Stage 7 named: nothing above it.
    m_Device.ClearCalls();
    Pass last;
    // Stage 7 is the last of the eight, so there is no stage 8 to switch off and no disabling call
    // may appear.
    last.AddTexture(7);
    last.Apply();
    EXPECT_THAT(m_Device.CallTexts(), ElementsAre("SetTexture(7, 0)", "SetPixelShader(0)"));

    // No stage entries: stage 0 goes off.
    m_Device.ClearCalls();
    Pass none;
    // A render state names no stage. The switch-off then starts at the bottom, at stage 0.
    none.AddRenderState(D3DRS_LIGHTING, FALSE);
    none.Apply();
    EXPECT_THAT(m_Device.CallTexts(),
                ElementsAre("SetRenderState(137, 0)", "SetTextureStageState(0, 1, 1)", "SetTextureStageState(0, 4, 1)",
                            "SetTexture(0, 0)", "SetPixelShader(0)"));
}

TEST_F(PassApply, TexturesReachTheDeviceEveryTimeAndStatesOnlyWhenTheyChange)
{
    Pass pass;
    pass.AddTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    pass.AddTexture(0);
    // The first Apply brings the cache up to date: stage 0 adds and stage 1 is off. The second
    // finds those states unchanged and filters them out, while both textures and the null pixel
    // shader are sent again.
    pass.Apply();
    m_Device.ClearCalls();
    pass.Apply();
    EXPECT_THAT(m_Device.CallTexts(), ElementsAre("SetTexture(0, 0)", "SetTexture(1, 0)", "SetPixelShader(0)"));
}

TEST_F(PassApply, TheFirstMatchingShaderChoiceIsTakenAndItsConstantsGoFirst)
{
    const ComPtr<IDirect3DPixelShader9> pFirst = PixelShader();
    const ComPtr<IDirect3DPixelShader9> pFallback = PixelShader();
    EffectVariablePtr pSelector = std::make_shared<EffectVariable>("Mode", "E");
    pSelector->SetDword(1);
    EffectVariablePtr pColour = std::make_shared<EffectVariable>("Colour", "E");
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    pColour->SetVector(colour);
    Pass pass;
    // Choices are tried in the order added. This one matches while Mode equals 1; the next has no
    // selector and matches whatever Mode is, so adding it first would hide this one.
    pass.AddPixelShader(pFirst.Get(), 1, pSelector);
    pass.AddPixelShader(pFallback.Get(), 0);
    pass.AddPixelShaderConstant(2, kShaderConstantFloat4, pColour, 1);

    // GetPixelShader gives out a counted reference, which the ComPtr takes over and releases.
    const auto boundShader = [this]()
    {
        ComPtr<IDirect3DPixelShader9> pBound;
        m_Device.GetPixelShader(pBound.GetAddressOf());
        return pBound;
    };
    m_Device.ClearCalls();
    pass.Apply();
    const std::vector<std::string> calls = m_Device.CallTexts();
    // The checks index from the end with an unsigned size, so fewer than two calls would wrap
    // round; stop here instead.
    ASSERT_GE(calls.size(), 2u);
    // Second to last is the constant, one vector at register 2, and the shader itself comes last.
    // The recorded data must be the four floats of the colour.
    EXPECT_EQ(calls[calls.size() - 2], "SetPixelShaderConstantF(2, 1)");
    EXPECT_EQ(m_Device.Calls()[calls.size() - 2].data, std::vector<float>(colour, colour + 4));
    EXPECT_EQ(boundShader(), pFirst);

    // With Mode at 2 the first choice no longer matches and the search falls through to the one
    // without a selector.
    pSelector->SetDword(2);
    pass.Apply();
    EXPECT_EQ(boundShader(), pFallback);
}

TEST_F(PassApply, WithoutAVertexShaderChoiceTheVertexSetUpStays)
{
    Pass pass;
    pass.AddTexture(0);
    pass.Apply();
    EXPECT_EQ(m_Device.CountOf("SetVertexShader"), 0u);
    EXPECT_EQ(m_Device.CountOf("SetVertexDeclaration"), 0u);
    EXPECT_EQ(m_Device.CountOf("SetVertexShaderConstantF"), 0u);
    // State 11 is D3DTSS_TEXCOORDINDEX. The commas on both sides make the search match only the
    // middle argument, not a stage or the end of a value.
    for (const std::string& call : m_Device.CallTexts("SetTextureStageState"))
        EXPECT_THAT(call, testing::Not(testing::HasSubstr(", 11, "))) << call;

    // With one, every stage's coordinate index and transform flags reset.
    for (DWORD nStage = 0; nStage < 8; ++nStage)
    {
        // Index 9 differs from every stage number 0 to 7, and COUNT2 differs from DISABLE, so no
        // reset below can be filtered out as unchanged.
        Cache().SetTextureStageState(nStage, D3DTSS_TEXCOORDINDEX, 9);
        Cache().SetTextureStageState(nStage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    }
    const ComPtr<IDirect3DVertexShader9> pShader = VertexShader();
    const ComPtr<IDirect3DVertexDeclaration9> pDeclaration = Declaration();
    pass.AddVertexShader(pShader.Get(), pDeclaration.Get(), 0);
    m_Device.ClearCalls();
    pass.Apply();
    // Eight stages with two states each give 16. Switching off stage 1 adds nothing, because it is
    // already off after the first Apply.
    EXPECT_EQ(m_Device.CountOf("SetTextureStageState"), 16u);
    for (DWORD nStage = 0; nStage < 8; ++nStage)
    {
        // The reset value is the stage's own number, not zero: stage 3 goes back to coordinate set
        // 3.
        EXPECT_EQ(Cache().GetTextureStageState(nStage, D3DTSS_TEXCOORDINDEX), nStage);
        EXPECT_EQ(Cache().GetTextureStageState(nStage, D3DTSS_TEXTURETRANSFORMFLAGS),
                  static_cast<DWORD>(D3DTTFF_DISABLE));
    }
    const std::vector<std::string> calls = m_Device.CallTexts();
    // The vertex shader and then its declaration are the last two calls, after everything else the
    // pass sends.
    EXPECT_THAT(calls[calls.size() - 2], testing::StartsWith("SetVertexShader("));
    EXPECT_THAT(calls.back(), testing::StartsWith("SetVertexDeclaration("));
}

TEST_F(PassApply, ArrayConstantsSendTheirCountAndNothingForAnEmptyArray)
{
    float vectors[16] = {};
    EffectVariablePtr pEmpty = std::make_shared<EffectVariable>("Lights", "E");
    pEmpty->SetArraySize(8);
    // Room for 8 vectors but a count of 0: no call may be made for register 0, whatever the 8
    // given with the constant below.
    pEmpty->SetVectorArray(vectors, 0);
    EffectVariablePtr pBones = std::make_shared<EffectVariable>("Bones", "E");
    pBones->SetArraySize(2);
    // One matrix in an array with room for two. A matrix takes four registers, so the call at
    // register 10 carries 4, not 8.
    pBones->SetMatrixArray(vectors, 1);
    EffectVariablePtr pMatrix = std::make_shared<EffectVariable>("World", "E");
    const ComPtr<IDirect3DVertexShader9> pShader = VertexShader();
    Pass pass;
    pass.AddVertexShaderConstant(0, kShaderConstantFloat4Array, pEmpty, 8);
    pass.AddVertexShaderConstant(10, kShaderConstantMatrixArray, pBones, 2);
    // World is never given a value, yet a single matrix is sent all the same, as four registers.
    pass.AddVertexShaderConstant(20, kShaderConstantMatrix, pMatrix, 1);
    pass.AddVertexShader(pShader.Get(), nullptr, 0);
    pass.Apply();
    EXPECT_THAT(m_Device.CallTexts("SetVertexShaderConstantF"),
                ElementsAre("SetVertexShaderConstantF(10, 4)", "SetVertexShaderConstantF(20, 4)"));
}

TEST_F(PassApply, ASaveScopeRestoresEveryStateThePassChangedAndNoTexture)
{
    Pass pass;
    pass.AddRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pass.AddRenderState(D3DRS_FOGCOLOR, 0xFF808080);
    pass.AddTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    pass.AddSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    pass.AddTexture(0);
    // The scope must be opened before Apply, since it is the changes made inside it that are
    // undone.
    Cache().PushStates();
    pass.Apply();
    // Only the calls made by PopStates are of interest from here on.
    m_Device.ClearCalls();
    Cache().PopStates();
    // Each state returns to its value from before the scope: blending and fog colour to 0, the
    // colour operation to MODULATE (4), the magnifying filter to POINT (1). Render states come
    // first, then stage states, then samplers. Neither the texture nor the pixel shader is
    // touched.
    EXPECT_THAT(m_Device.CallTexts(), ElementsAre("SetRenderState(27, 0)", "SetRenderState(34, 0)",
                                                  "SetTextureStageState(0, 1, 4)", "SetSamplerState(0, 5, 1)"));
}

TEST_F(PassApply, FindValidTechniqueSkipsATechniqueTheDeviceRefuses)
{
    Effect effect;
    effect.SetName("AH.Water");
    Technique refused;
    refused.SetName("Refused");
    Pass pass;
    pass.AddRenderState(D3DRS_ZWRITEENABLE, FALSE);
    refused.AddPass(pass);
    refused.AddPass(pass);
    // The update callback runs before the technique's passes are validated, so it can script the
    // device's answer for its own technique: this one makes ValidateDevice fail.
    refused.SetUpdateCallback([this](Technique&)
                              { m_Device.SetResult("ValidateDevice", D3DERR_UNSUPPORTEDTEXTUREFILTER); });
    // The copy takes over the passes and the callback too, so the name and the callback both have
    // to be replaced.
    Technique accepted = refused;
    accepted.SetName("Accepted");
    accepted.SetUpdateCallback([this](Technique&) { m_Device.ClearResults(); });
    effect.AddTechnique(refused);
    effect.AddTechnique(accepted);

    m_Device.ClearCalls();
    EXPECT_EQ(effect.FindValidTechnique().GetName(), "Accepted");
    // One pass of the refused technique, both of the accepted, each in a
    // scope that puts the state back.
    EXPECT_EQ(m_Device.CountOf("ValidateDevice"), 3u);
    // Both passes of the accepted technique turned depth writing off. TRUE here, and a scope depth
    // of 0, show that each trial was undone and every push had its pop.
    EXPECT_EQ(Cache().GetRenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(Cache().GetScopeDepth(), 0u);

    Effect none;
    none.SetName("AH.Nothing");
    none.AddTechnique(refused);
    LogCapture log;
    // When no technique passes, the result is a reference to the shared empty technique rather
    // than a null, so the addresses are compared.
    Technique& found = none.FindValidTechnique();
    EXPECT_EQ(&found, &Effect::EmptyTechnique());
    EXPECT_EQ(Unstamped(log.Text()), "Error: Can't find valid technique in effect AH.Nothing\n");

    // A technique without passes is taken at once.
    Effect empty;
    // ValidateDevice is still scripted to fail from the search above. The technique is found
    // nevertheless, because it has no pass to validate.
    empty.AddTechnique(Technique());
    EXPECT_EQ(&empty.FindValidTechnique(), &empty.GetTechnique(0));
    m_Device.ClearResults();
}
} // namespace
