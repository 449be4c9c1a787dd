// Projection to pixels and frustum tests as pure matrix math.

#include <gtest/gtest.h>

#include <d3dx9.h>

#include "Engine/Graphics/DXUtil.h"

namespace
{
// The screen centre used below is half of these sizes: (400, 300).
constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;

// The camera at (0, 0, -10) looking down +z, a 90 degree field of view.
struct Camera
{
    Camera()
    {
        const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // With 90 degrees and an aspect of 1 the frustum's half width equals the depth, so a point
        // 10 ahead may lie up to 10 to either side.
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
        // D3DX transforms row vectors, so the view has to come first in the product.
        D3DXMatrixMultiply(&viewProjection, &view, &projection);
    }
    D3DXMATRIX view, projection, viewProjection;
};
} // namespace

TEST(DXUtilProjection, CentreAheadAndMirroredBehind)
{
    const Camera camera;
    D3DXVECTOR3 screen;
    DXUtil::ProjectToScreen(&screen, D3DXVECTOR3(0, 0, 0), camera.viewProjection, kWidth, kHeight);
    EXPECT_FLOAT_EQ(screen.x, 400.0f);
    EXPECT_FLOAT_EQ(screen.y, 300.0f);
    EXPECT_GT(screen.z, 0.0f);

    // Up and to the right, 10 ahead: a quarter of the half width off centre.
    D3DXVECTOR3 ahead;
    // 2.5 / 10 is 0.25, so x is 400 + 0.25 * 400 = 500. Screen y grows downwards, so y is 300 -
    // 0.25 * 300 = 225.
    DXUtil::ProjectToScreen(&ahead, D3DXVECTOR3(2.5f, 2.5f, 0), camera.viewProjection, kWidth, kHeight);
    EXPECT_NEAR(ahead.x, 500.0f, 1e-3f);
    EXPECT_NEAR(ahead.y, 225.0f, 1e-3f);

    // The same offset 10 behind the camera comes out mirrored about the centre.
    D3DXVECTOR3 behind;
    // The depth is now -10, which flips both signs and gives (300, 375). A z divided by w would be
    // about +1.11 here, so the check on z below needs a value that keeps its sign behind the eye.
    EXPECT_EQ(DXUtil::ProjectToScreen(&behind, D3DXVECTOR3(2.5f, 2.5f, -20), camera.viewProjection, kWidth, kHeight),
              &behind);
    EXPECT_NEAR(behind.x, kWidth - ahead.x, 1e-3f);
    EXPECT_NEAR(behind.y, kHeight - ahead.y, 1e-3f);
    EXPECT_LT(behind.z, 0.0f);
}

TEST(DXUtilFrustum, PlanesInOrderAndCubeVisibility)
{
    const Camera camera;
    D3DXPLANE planes[6];
    DXUtil::ComputeFrustumPlanes(camera.view, camera.projection, planes);

    // The plane normals point inwards, so a negative result means outside.
    auto distance = [](const D3DXPLANE& p, const D3DXVECTOR3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; };
    struct Probe
    {
        const char* name;
        D3DXVECTOR3 point;
        int nOutsidePlane; // -1: inside all six
    };
    const Probe probes[] = {
        {"centre", {0, 0, 0}, -1},
        {"far left", {-30, 0, 0}, 0},
        {"far right", {30, 0, 0}, 1},
        {"above", {0, 30, 0}, 2},
        {"below", {0, -30, 0}, 3},
        {"behind the near plane", {0, 0, -9.5f}, 4},
        {"beyond the far plane", {0, 0, 95}, 5},
    };
    for (const Probe& probe : probes)
    {
        SCOPED_TRACE(probe.name);
        EXPECT_EQ(DXUtil::IsPointInPlanes(planes, probe.point), probe.nOutsidePlane < 0);
        // Testing the sign against all six planes catches two swapped planes, which the yes-or-no
        // check above cannot see.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(distance(planes[i], probe.point) < 0.0f, i == probe.nOutsidePlane) << "plane " << i;
    }

    struct Cube
    {
        const char* name;
        D3DXVECTOR3 centre;
        float fHalfEdge;
        bool bVisible;
    };
    // The cube at -11.5 has its right face at -9.5, and at its far side, depth 12, the frustum
    // reaches -12. The one at -16 ends at -14 and stays out.
    const Cube cubes[] = {
        {"around the centre", {0, 0, 0}, 1, true},
        {"behind the camera", {0, 0, -30}, 1, false},
        {"beyond the far plane", {0, 0, 200}, 5, false},
        {"one corner inside the left edge", {-11.5f, 0, 0}, 2, true},
        {"just outside the left edge", {-16, 0, 0}, 2, false},
    };
    for (const Cube& cube : cubes)
    {
        SCOPED_TRACE(cube.name);
        // Zeroed, so the matches below show that the call fills in the planes itself, for hidden
        // cubes too.
        D3DXPLANE cubePlanes[6] = {};
        EXPECT_EQ(DXUtil::IsCubeVisible(camera.view, camera.projection, cubePlanes, cube.centre, cube.fHalfEdge),
                  cube.bVisible);
        EXPECT_EQ(cubePlanes[0], planes[0]);
        EXPECT_EQ(cubePlanes[5], planes[5]);
    }
}
