// A camera applied on the real device: a quad drawn after it covers the
// pixels that the screen projection predicts.

#include <gtest/gtest.h>

#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/Camera.h"
#include "SceneNodeTestSupport.h"
#include "Support/TestDevice.h"

using namespace SceneNodeTestSupport;

namespace
{
// The field order and size must match the vertex format set before the draw, D3DFVF_XYZ then
// D3DFVF_DIFFUSE; sizeof gives the stride.
struct ColourVertex
{
    float x, y, z;
    D3DCOLOR colour;
};
} // namespace

TEST(CameraDeviceTest, AQuadLandsWhereTheProjectionSays)
{
    TestDevice device;
    IDirect3DDevice9* pDevice = device.Device();
    ASSERT_NE(pDevice, nullptr) << device.Error();
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // The camera and the states below reach the device through this shared cache, so it needs the
    // device first.
    cache.SetDevice(pDevice);

    Object root("Root");
    Camera camera("Camera");
    root.AddChild(&camera);
    camera.SetAspect(1.0f);
    camera.SetFov(1.0f);
    camera.SetNear(1);
    camera.SetFar(1000);
    // From 100 units along -Y and 20 up, looking at the origin, world +X points right on screen
    // and +Z up.
    camera.SetLocalMatrix(Translation(0, -100, 20));
    camera.SetTargetPoint(0, 0, 0);
    root.UpdateHierarchy();

    // A 4 x 4 quad in the XZ plane around a point off the view's centre.
    const D3DXVECTOR3 centre(12, 0, 6);
    const D3DCOLOR red = 0xFFFF0000;
    // Strip order: left bottom, left top, right bottom, right top, which makes two triangles with
    // a common diagonal.
    const ColourVertex quad[4] = {{centre.x - 2, 0, centre.z - 2, red},
                                  {centre.x - 2, 0, centre.z + 2, red},
                                  {centre.x + 2, 0, centre.z - 2, red},
                                  {centre.x + 2, 0, centre.z + 2, red}};
    ASSERT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
    camera.Apply(pDevice);
    D3DXMATRIX identity;
    cache.SetTransform(D3DTS_WORLD, D3DXMatrixIdentity(&identity));
    // Without lighting the vertex colour shows unchanged; without culling and depth test, neither
    // winding nor depth can hide the quad.
    cache.SetRenderState(D3DRS_LIGHTING, FALSE);
    cache.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    cache.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    pDevice->SetTexture(0, nullptr);
    pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex)), D3D_OK);
    pDevice->EndScene();

    D3DXVECTOR3 predicted, corner;
    // No camera is passed, so the projection relies on the one applied above and must come after
    // Apply.
    DXUtil::ProjectToScreen(&predicted, centre);
    DXUtil::ProjectToScreen(&corner, D3DXVECTOR3(centre.x + 2, 0, centre.z + 2));
    const std::vector<uint32_t> pixels = device.ReadPixels();
    ASSERT_FALSE(pixels.empty());
    EXPECT_GT(predicted.x, 128.0f) << "right of the centre";
    EXPECT_LT(predicted.y, 128.0f) << "above it";
    EXPECT_TRUE(ColoursNear(device.PixelAt(pixels, UINT(predicted.x), UINT(predicted.y)), 0xFF0000));
    // Just inside and just outside the projected corner.
    EXPECT_TRUE(ColoursNear(device.PixelAt(pixels, UINT(corner.x - 2), UINT(corner.y + 2)), 0xFF0000));
    // Screen y grows downwards, so up and to the right of the top right corner is outside the
    // quad. The two pixels leave room for rounding at the edge.
    EXPECT_TRUE(ColoursNear(device.PixelAt(pixels, UINT(corner.x + 2), UINT(corner.y - 2)), 0x000000));
    // The cache outlives this test while the device does not, so it must let go of it here.
    cache.SetDevice(nullptr);
}
