// An effect file drawn on the real device: two fixed-function stages over
// a screen quad, pixels read back.

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "Engine/Utils/Format.h"
#include "Support/SuiteDevice.h"
#include "Support/TestPaths.h"

namespace
{
// The tests load an effect, apply one of its passes, draw over the whole 64 × 64 target and
// compare a few pixels with colours worked out by hand.
class EffectDraw : public SuiteDevice<64, 64>
{
protected:
    // A 2 × 1 texture: the left texel and the right one.
    ComPtr<IDirect3DTexture9> Texture(D3DCOLOR left, D3DCOLOR right)
    {
        ComPtr<IDirect3DTexture9> pTexture;
        EXPECT_TRUE(SUCCEEDED(
            m_pDevice->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, pTexture.GetAddressOf(), nullptr)));
        D3DLOCKED_RECT rect;
        // If creation failed, the null pointer is not locked and is handed back to the caller. The
        // texture has a single row, so the two texels can be written without regard to the pitch.
        if (pTexture && SUCCEEDED(pTexture->LockRect(0, &rect, nullptr, 0)))
        {
            static_cast<D3DCOLOR*>(rect.pBits)[0] = left;
            static_cast<D3DCOLOR*>(rect.pBits)[1] = right;
            pTexture->UnlockRect(0);
        }
        return pTexture;
    }
};

// Each pass draws one full-screen quad of clip-space positions.
std::vector<uint32_t> DrawQuad(TestDevice& device, Technique& technique, bool bScreenSpace)
{
    IDirect3DDevice9* pDevice = device.Device();
    pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    pDevice->BeginScene();
    // The pass goes first, because the screen-space branch below must remove any vertex shader
    // that is still bound.
    technique.ApplyPass(0);
    if (bScreenSpace)
    {
        // Direct3D 9 puts pixel centres at whole coordinates, so the 64 pixels of a row reach from
        // -0.5 to 63.5. These positions are already transformed, hence the missing vertex shader
        // and the XYZRHW format.
        const float quad[] = {-0.5f, -0.5f, 0.5f, 1.0f, 63.5f, -0.5f, 0.5f, 1.0f,
                              -0.5f, 63.5f, 0.5f, 1.0f, 63.5f, 63.5f, 0.5f, 1.0f};
        pDevice->SetVertexShader(nullptr);
        pDevice->SetFVF(D3DFVF_XYZRHW);
        pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 4 * sizeof(float));
    }
    else
    {
        // These are clip-space corners from -1 to 1. No vertex format is set here, so the pass
        // must have supplied both the vertex shader and a declaration with a three-float position.
        const float quad[] = {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f, 1, -1, 0.5f};
        pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 3 * sizeof(float));
    }
    pDevice->EndScene();
    return device.ReadPixels();
}

// The member order is fixed by the vertex format used with it: transformed position, diffuse
// colour, one pair of texture coordinates. The size of 28 bytes is passed as the stride, so a
// member added here needs a matching format flag.
struct ScreenVertex
{
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};

TEST_F(EffectDraw, TwoFixedFunctionStagesFromAFile)
{
    Effect effect;
    EffectLoader loader;
    ASSERT_TRUE(loader.LoadFile(TestPaths::Data("Effects/TwoStage.xml"), effect));
    ASSERT_TRUE(loader.GetMessages().empty()) << loader.GetMessages()[0];
    EXPECT_TRUE(effect.MatchesTextures({"Detail", "Diffuse"}));
    Technique technique = effect.FindValidTechnique();
    // The expected colours below belong to this technique, so the test stops if another one is
    // chosen.
    ASSERT_EQ(technique.GetName(), "FixedFunction");

    const ComPtr<IDirect3DTexture9> pDiffuse = Texture(0xFFFF0000, 0xFF00FF00);
    // Both texels are the same, so the detail map adds the same blue wherever it is sampled.
    const ComPtr<IDirect3DTexture9> pDetail = Texture(0xFF000060, 0xFF000060);
    technique.SetTexture("DiffuseMap", pDiffuse.Get());
    technique.SetTexture("DetailMap", pDetail.Get());
    // Clamping keeps the left and right edges from blending with the texel on the opposite side.
    technique.SetDword("DiffuseAddress", D3DTADDRESS_CLAMP);

    // Red is 0x80 of 0xFF, about one half, while green and blue are full. Multiplying by it halves
    // the red texel and leaves the green one as it is.
    const D3DCOLOR diffuse = 0xFF80FFFF;
    const ScreenVertex quad[] = {
        {-0.5f, -0.5f, 0.5f, 1.0f, diffuse, 0.0f, 0.0f},
        {63.5f, -0.5f, 0.5f, 1.0f, diffuse, 1.0f, 0.0f},
        {-0.5f, 63.5f, 0.5f, 1.0f, diffuse, 0.0f, 1.0f},
        {63.5f, 63.5f, 0.5f, 1.0f, diffuse, 1.0f, 1.0f},
    };
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->BeginScene();
    m_pDevice->SetVertexShader(nullptr);
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    technique.ApplyPass(0);
    m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
    m_pDevice->EndScene();

    const std::vector<uint32_t> pixels = s_pDevice->ReadPixels();
    ASSERT_FALSE(pixels.empty());
    // The picture is written for a person to look at; the test itself compares only the pixels
    // below.
    s_pDevice->SaveBackBuffer(TestPaths::Output("EffectTwoStage.png"));
    // Red × (0.5, 1, 1) + (0, 0, 0.375) on the left, green on the right.
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 16, 32), 0x800060, 3))
        << std::hex << s_pDevice->PixelAt(pixels, 16, 32);
    // Pixel 48 lies at u = 48.5 / 64, about 0.76, near the middle of the right texel. Green passes
    // the multiplication in full and the detail map adds 0x60 of blue.
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 48, 32), 0x00FF60, 3))
        << std::hex << s_pDevice->PixelAt(pixels, 48, 32);
}

TEST_F(EffectDraw, TenPixelShadersByMatchAndALinkAcrossTechniques)
{
    std::string shaders;
    // Builds ten shaders for the values 3 to 12, each writing value / 16 as red and full blue, so
    // the colour on screen tells which shader was picked. Only the first has a name, which the
    // second technique links to, and a default.
    for (int nValue = 3; nValue <= 12; ++nValue)
        shaders +=
            FormatString("<PixelShader%s><Match Value='Variable:SpecularPow' Equal='%d'%s/>"
                         "<Code>ps_2_0\ndef c0, %.4f, 0, 1, 1\nmov oC0, c0\n</Code></PixelShader>",
                         nValue == 3 ? " Name='Pow3'" : "", nValue, nValue == 3 ? " Default='3'" : "", nValue / 16.0);
    const std::string text =
        "<Effect><Name>Test.Match</Name><Technique><Pass>"
        "<RenderState State='Lighting' Value='False'/><RenderState State='ZEnable' Value='False'/>"
        "<RenderState State='CullMode' Value='None'/>"
        "<VertexShader Name='Pass'><Declaration><Stream>"
        "<Register Number='0' Type='Float3' Semantics='Position'/></Stream></Declaration>"
        "<Code>vs_1_1\ndcl_position v0\nmov oPos, v0\n</Code></VertexShader>" +
        shaders +
        "</Pass></Technique><Technique><Pass><VertexShader Link='Pass'/><PixelShader Link='Pow3'/></Pass>"
        "</Technique></Effect>";
    LoadedEffect loaded = LoadEffectText(text);
    ASSERT_TRUE(loaded.messages.empty()) << loaded.messages[0];
    ASSERT_EQ(loaded.effect.GetTechniqueCount(), 2);
    const Pass& first = loaded.effect.GetTechnique(0).GetPass(0);
    const Pass& linked = loaded.effect.GetTechnique(1).GetPass(0);
    ASSERT_EQ(first.GetPixelShaders().size(), 10u);
    // Equal pointers show that a link shares the object created for the first technique. The
    // vertex declaration has to come along with the shader, since the linking pass declares no
    // stream.
    EXPECT_EQ(linked.GetPixelShaders()[0].pShader, first.GetPixelShaders()[0].pShader);
    EXPECT_EQ(linked.GetVertexShaders()[0].pShader, first.GetVertexShaders()[0].pShader);
    EXPECT_EQ(linked.GetVertexShaders()[0].pDeclaration, first.GetVertexShaders()[0].pDeclaration);

    Technique technique = loaded.effect.FindValidTechnique();
    // The default picks the first shader until a material sets the value.
    std::vector<uint32_t> pixels = DrawQuad(*s_pDevice, technique, false);
    ASSERT_FALSE(pixels.empty());
    // The default is 3, and 3 / 16 of 255 is about 48, or 0x30, beside full blue.
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 32, 32), 0x3000FF, 3))
        << std::hex << s_pDevice->PixelAt(pixels, 32, 32);
    for (uint32_t nValue = 4; nValue <= 12; ++nValue)
    {
        // The value is changed on the same technique between draws, so the match has to be made
        // anew each time the pass is applied.
        technique.SetDword("SpecularPow", nValue);
        pixels = DrawQuad(*s_pDevice, technique, false);
        // Whole-number division drops the fraction: 4 gives 63 and 12 gives 191. The tolerance of
        // 3 covers this and the rounding on the device.
        const uint32_t nRed = nValue * 255 / 16;
        EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 32, 32), nRed << 16 | 0xFF, 3))
            << nValue << ": " << std::hex << s_pDevice->PixelAt(pixels, 32, 32);
    }
    // Leaves the device without the effect's shaders, so that fixed-function drawing after this
    // test is not affected by them.
    m_pDevice->SetVertexShader(nullptr);
    m_pDevice->SetPixelShader(nullptr);
}

TEST_F(EffectDraw, AnHlslPixelShaderReadsItsConstantByName)
{
    // The shader source uses Tint without declaring it. The name has to be supplied from the
    // pass's constant, whose value refers to the variable of that name; otherwise the source would
    // not compile and the message list would not be empty.
    LoadedEffect loaded =
        LoadEffectText("<Effect><Technique><Pass><RenderState State='ZEnable' Value='False'/>"
                       "<PixelShaderConstant Type='Float4' Value='Variable:Tint'/>"
                       "<PixelShader><Code Type='hlsl'>float4 main() : COLOR { return Tint; }</Code></PixelShader>"
                       "</Pass></Technique></Effect>");
    ASSERT_TRUE(loaded.messages.empty()) << loaded.messages[0];
    Technique technique = loaded.effect.FindValidTechnique();
    const float tint[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    technique.SetVector("Tint", tint);
    // The pass has no vertex shader, so the quad is drawn with positions that are already
    // transformed.
    const std::vector<uint32_t> pixels = DrawQuad(*s_pDevice, technique, true);
    ASSERT_FALSE(pixels.empty());
    // Green is 0.5 * 255 = 127.5, which may be rounded to 0x7F or 0x80; the tolerance accepts
    // both.
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 32, 32), 0x0080FF, 3))
        << std::hex << s_pDevice->PixelAt(pixels, 32, 32);
    // DrawQuad has already unbound the vertex shader on this path, so only the pixel shader is
    // left to remove.
    m_pDevice->SetPixelShader(nullptr);
}
} // namespace
