// An effect file drawn on the real device: two fixed-function stages over
// a screen quad, pixels read back.

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "SuiteDevice.h"
#include "Support/TestPaths.h"

namespace
{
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
        if (pTexture && SUCCEEDED(pTexture->LockRect(0, &rect, nullptr, 0)))
        {
            static_cast<D3DCOLOR*>(rect.pBits)[0] = left;
            static_cast<D3DCOLOR*>(rect.pBits)[1] = right;
            pTexture->UnlockRect(0);
        }
        return pTexture;
    }
};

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
    ASSERT_EQ(technique.GetName(), "FixedFunction");

    const ComPtr<IDirect3DTexture9> pDiffuse = Texture(0xFFFF0000, 0xFF00FF00);
    const ComPtr<IDirect3DTexture9> pDetail = Texture(0xFF000060, 0xFF000060);
    technique.SetTexture("DiffuseMap", pDiffuse.Get());
    technique.SetTexture("DetailMap", pDetail.Get());
    technique.SetDword("DiffuseAddress", D3DTADDRESS_CLAMP);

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
    s_pDevice->SaveBackBuffer(TestPaths::Output("EffectTwoStage.png"));
    // Red × (0.5, 1, 1) + (0, 0, 0.375) on the left, green on the right.
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 16, 32), 0x800060, 3))
        << std::hex << s_pDevice->PixelAt(pixels, 16, 32);
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 48, 32), 0x00FF60, 3))
        << std::hex << s_pDevice->PixelAt(pixels, 48, 32);
}
} // namespace
