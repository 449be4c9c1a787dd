// The water surface on the real device: its pixels against the effect's
// formula worked out on the CPU, the values it sends, the stencil states,
// device resets, and an effect that is missing or does not assemble.

#include <gtest/gtest.h>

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
constexpr D3DCOLOR kFlatBump = 0xFF8080FF;
constexpr D3DCOLOR kReflection = 0xFF4080C0;
constexpr D3DCOLOR kEnvironment = 0xFF994D33;
constexpr D3DCOLOR kRefraction = 0xFF1AB366;
constexpr D3DCOLOR kSpecular = 0xFF102030;
const D3DXVECTOR3 kEye(0, -300, 200);

class WaterSurface : public PondDeviceTest
{
protected:
    void SetUp() override
    {
        PondDeviceTest::SetUp();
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
        pond.SetDepthEnabled(bRefraction);
        pond.SetDepthTextureSize(kSize, kSize);
        for (int i = 0; i < 3; ++i)
            pond.SetBumpTexture(i, m_pBump.Get());
        pond.SetReflectionTexture(m_pReflection.Get());
        pond.SetRefractionTexture(m_pRefraction.Get());
        pond.SetEnvironmentTexture(m_pEnvironment.Get());
        if (bSpecular)
            pond.SetSpecularTexture(m_pSpecular.Get());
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
        pond.SetFresnelPower(13);
    }

    // Pixels every 8 rows and columns that differ from the formula by more
    // than 3 in a channel; the first few described.
    int CountMismatches(const std::vector<uint32_t>& pixels, const CWaterfallPond& pond, const SurfaceFormula& formula,
                        std::string& described)
    {
        const D3DXMATRIX viewProjection = m_Camera.GetViewMatrix() * m_Camera.GetProjectionMatrix();
        int nMismatches = 0;
        for (UINT y = 4; y < kSize; y += 8)
            for (UINT x = 4; x < kSize; x += 8)
            {
                const D3DXVECTOR3 world = PixelOnPlane(viewProjection, x, y, 0.0f);
                const uint32_t expected = Pack(formula.At(world, kEye, pond.GetValues()));
                const uint32_t drawn = s_pDevice->PixelAt(pixels, x, y);
                if (ColoursNear(drawn, expected, 3))
                    continue;
                if (++nMismatches <= 4)
                {
                    char szLine[96];
                    std::snprintf(szLine, sizeof szLine, "(%u, %u): drawn %06x, formula %06x\n", x, y, drawn,
                                  expected);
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
        float fFresnelPower;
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
        const std::vector<uint32_t> pixels = Frame(pond, 0xFFFF00FF);
        ASSERT_FALSE(pixels.empty());
        ASSERT_NE(pond.GetSurfaceTechnique(), nullptr) << pond.GetCompileMessage();
        if (row.bSpecular)
            s_pDevice->SaveBackBuffer(TestPaths::Output("WaterSurfaceSpecular.png"));
        else if (row.bRefraction && row.fFogDensity == 0.002f)
            s_pDevice->SaveBackBuffer(TestPaths::Output("WaterSurfaceFog.png"));

        const SurfaceFormula formula{kFlatBump, kReflection, kEnvironment, kRefraction,
                                     row.bRefraction, row.bSpecular, kSpecular};
        std::string described;
        EXPECT_EQ(CountMismatches(pixels, pond, formula, described), 0) << described;
        if (row.fFogDensity == 0.05f)
        {
            EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 32, 32), 0x4D5966, 3))
                << std::hex << s_pDevice->PixelAt(pixels, 32, 32);
        }
    }
}
} // namespace
