// The ray, sphere and object-space sphere tests against boxes.

#include <gtest/gtest.h>

#include "Scene/BoundingVolume.h"

namespace
{
const D3DXVECTOR3 kMin(0, 0, 0), kMax(1, 1, 1);
}

TEST(BoundingVolumeTest, RayAgainstTheUnitBox)
{
    struct Row
    {
        D3DXVECTOR3 origin, direction;
        bool bHit;
    };
    const Row rows[] = {
        {{-5, 0.5f, 0.5f}, {1, 0, 0}, true},
        {{-5, 0.5f, 0.5f}, {-1, 0, 0}, false},
        {{0.5f, 0.5f, 0.5f}, {0.3f, -0.7f, 0.2f}, true}, // from inside
        {{0.5f, 0.5f, 0.5f}, {-1, -1, -1}, true},
        {{0.5f, 0.5f, 2}, {0, 0, 0.000005f}, false}, // parallel to all three slabs, z outside
        {{0.5f, 0.5f, 2}, {0, 0, -1}, true},
        {{-5, 3, 0.5f}, {1, 0.1f, 0}, false}, // passes above the box
        {{-5, -5, 0.5f}, {1, 1, 0}, true},    // through the corner region
        {{2, 0.5f, 0.5f}, {1, 0, 0}, false},  // behind the origin
    };
    for (const Row& row : rows)
        EXPECT_EQ(IntersectRayBox(row.origin, row.direction, kMin, kMax), row.bHit)
            << "origin " << row.origin.x << "," << row.origin.y << "," << row.origin.z << " direction "
            << row.direction.x << "," << row.direction.y << "," << row.direction.z;
}

TEST(BoundingVolumeTest, SphereAgainstABoxTouchesAtExactDistance)
{
    EXPECT_TRUE(SphereIntersectsBox({2, 0.5f, 0.5f}, 1.0f, kMin, kMax));
    EXPECT_FALSE(SphereIntersectsBox({2, 0.5f, 0.5f}, 0.99f, kMin, kMax));
    EXPECT_TRUE(SphereIntersectsBox({0.5f, 0.5f, 0.5f}, 0.0f, kMin, kMax)) << "a point inside";
    EXPECT_FALSE(SphereIntersectsBox({2, 2, 2}, 1.7f, kMin, kMax)) << "the corner is sqrt 3 away";
    EXPECT_TRUE(SphereIntersectsBox({2, 2, 2}, 1.75f, kMin, kMax));
}

TEST(BoundingVolumeTest, SphereAgainstAnObjectBoxInItsOwnSpace)
{
    D3DXMATRIX world;
    // Scaled by 2 and moved to x = 10: the box spans 10..12 in world space.
    D3DXMatrixScaling(&world, 2, 2, 2);
    world._41 = 10;
    EXPECT_TRUE(SphereIntersectsObjectBox(kMin, kMax, 2.0f, world, {14, 1, 1})) << "radius 2 is 1 in object space";
    EXPECT_FALSE(SphereIntersectsObjectBox(kMin, kMax, 1.9f, world, {14, 1, 1}));

    // Stretched 10 times along z: a light 2 units beside the box in y with
    // radius 2.5 reaches it, though its radius measured along z is 0.25.
    D3DXMatrixScaling(&world, 1, 1, 10);
    EXPECT_TRUE(SphereIntersectsObjectBox(kMin, kMax, 2.5f, world, {0.5f, 3, 5}));
    EXPECT_FALSE(SphereIntersectsObjectBox(kMin, kMax, 1.5f, world, {0.5f, 3, 5}));

    D3DXMatrixScaling(&world, 1, 0, 1);
    EXPECT_TRUE(SphereIntersectsObjectBox(kMin, kMax, 0.1f, world, {100, 100, 100})) << "singular never culls";
}

TEST(BoundingVolumeTest, SphereAgainstASheredObjectBox)
{
    // A child turned 45° about z under a parent scaled (1, 10, 10): its world
    // matrix shears, and no axis of it keeps the scale 1 that world x has.
    D3DXMATRIX turn, parent, world;
    D3DXMatrixRotationZ(&turn, D3DX_PI / 4);
    D3DXMatrixScaling(&parent, 1, 10, 10);
    world = turn * parent;
    D3DXVECTOR3 centre;
    const D3DXVECTOR3 boxCentre(0.5f, 0.5f, 0.5f);
    D3DXVec3TransformCoord(&centre, &boxCentre, &world);

    struct Row
    {
        const char* name;
        float fBeside; // world x offset of the light from the box's centre
        float fRange;
        bool bMeets;
    };
    const Row rows[] = {
        {"a point light of range 10 five units beside", 5, 10, true},
        {"range 10 twelve units beside", 12, 10, false},
        {"range 4 five units beside: under a unit more than the box's half diagonal", 5, 4, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SphereIntersectsObjectBox(kMin, kMax, row.fRange, world, centre + D3DXVECTOR3(row.fBeside, 0, 0)),
                  row.bMeets);
    }
}
