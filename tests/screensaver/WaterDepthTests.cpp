// The water's depth texture on the real device: the depth of an underwater
// point, the clip plane above the water, the material set's alpha-tested
// effect with the alpha source of each material, and reloads.

#include <gtest/gtest.h>

#include <string>

#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/GeomObject.h"
#include "Scene/MeshTestSupport.h"
#include "Support/LogCapture.h"
#include "WaterTestSupport.h"

using namespace WaterTest;

namespace
{
// The red channel of texel (x, y) of an R16F target.
float ReadDepth(CRenderToTexture& target, IDirect3DDevice9* pDevice, UINT x, UINT y)
{
    IDirect3DTexture9* pTexture = target.GetTexture();
    ComPtr<IDirect3DSurface9> pSurface, pCopy;
    if (!pTexture || FAILED(pTexture->GetSurfaceLevel(0, pSurface.GetAddressOf())))
        return -1.0f;
    D3DSURFACE_DESC desc;
    pSurface->GetDesc(&desc);
    if (FAILED(pDevice->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                    pCopy.GetAddressOf(), nullptr)) ||
        FAILED(pDevice->GetRenderTargetData(pSurface.Get(), pCopy.Get())))
        return -1.0f;
    D3DLOCKED_RECT rect;
    if (FAILED(pCopy->LockRect(&rect, nullptr, D3DLOCK_READONLY)))
        return -1.0f;
    const D3DXFLOAT16 half = reinterpret_cast<const D3DXFLOAT16*>(static_cast<const uint8_t*>(rect.pBits) +
                                                                 y * rect.Pitch)[x];
    pCopy->UnlockRect();
    float f = 0.0f;
    D3DXFloat16To32Array(&f, &half, 1);
    return f;
}

// A horizontal square of two faces around (x, y) at height z, under the
// material named "Stone".
ScenePack::GeomObject Square(const std::string& name, float x, float y, float z, float fHalfSide)
{
    MeshTest::IndexedMesh square;
    for (const auto& [dx, dy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
        square.positions.emplace_back(x + dx * fHalfSide, y + dy * fHalfSide, z);
    square.indices = {0, 1, 2, 0, 2, 3};
    ScenePack::GeomObject message;
    message.mutable_object()->set_name(name);
    ScenePack::MeshFrame* pFrame = message.add_meshframe();
    pFrame->set_time(0);
    *pFrame->add_mesh() = MeshTest::StaticMessage(square);
    return message;
}

// The depth the effect writes where the view ray from the eye meets a
// point.
float DepthOf(const D3DXVECTOR3& point, const D3DXVECTOR3& eye, float fWaterLevel, float fFactor)
{
    const D3DXVECTOR3 e = point - eye;
    const float t = (fWaterLevel - eye.z) / e.z;
    return std::fabs((1 - t) * fFactor * D3DXVec3Length(&e));
}

class WaterDepth : public PondDeviceTest
{
protected:
    // A pond that draws only its depth texture, the water level at 0.
    void Prepare(CWaterfallPond& pond, const D3DXVECTOR3& eye, const D3DXVECTOR3& target)
    {
        pond.SetDepthTextureSize(kSize, kSize);
        pond.SetEffectFileName("NoSurface.xml");
        pond.GetWaterMesh().position = D3DXVECTOR3(0, 0, 0);
        pond.SetWaterPosition(D3DXVECTOR3(0, 0, 0));
        Aim(m_Camera, eye, target);
        pond.SetCamera(&m_Camera);
    }
    GeomObject& Add(CWaterfallPond& pond, const ScenePack::GeomObject& message)
    {
        m_Objects.push_back(std::make_unique<GeomObject>(message, &m_Scene));
        GeomObject& object = *m_Objects.back();
        D3DXMATRIX identity;
        object.Update(*D3DXMatrixIdentity(&identity));
        pond.AddDepthObject(&object);
        return object;
    }

    Camera m_Camera{"DepthCamera"};
    MeshTest::FakeScene m_Scene;
    std::vector<std::unique_ptr<GeomObject>> m_Objects;
};

TEST_F(WaterDepth, AnUnderwaterPointHoldsItsDepthAndAnUncoveredTexelOne)
{
    CWaterfallPond pond;
    const D3DXVECTOR3 eye(0, 0, 100);
    Prepare(pond, eye, D3DXVECTOR3(0, 100, -50));
    pond.SetDepthFactor(0.002f);
    Add(pond, Square("Underwater_Bed", 0, 100, -50, 100));
    Frame(pond);
    ASSERT_TRUE(pond.IsDepthEnabled());
    EXPECT_EQ(pond.GetDepthEffect().GetName(), "WaterDepth");
    // The centre pixel's ray runs through the aimed point: (1/3) × 0.002 × 180.28.
    EXPECT_NEAR(ReadDepth(pond.GetDepthTarget(), m_pDevice, kSize / 2, kSize / 2), 0.1202f, 0.001f);
    EXPECT_NEAR(DepthOf(D3DXVECTOR3(0, 100, -50), eye, 0, 0.002f), 0.1202f, 0.0001f);
    // The top row looks past the far edge of the bed.
    EXPECT_EQ(ReadDepth(pond.GetDepthTarget(), m_pDevice, kSize / 2, 0), 1.0f);
}
} // namespace
