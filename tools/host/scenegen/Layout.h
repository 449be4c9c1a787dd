#pragma once
// Where things stand in the scene: the lake, the manor on its rise, the
// ground's height, and the camera paths' keys that the placed objects keep
// clear of.

#include <cstdint>
#include <vector>

#include "Shapes.h"

namespace SceneGen
{
constexpr float kWaterLevel = 0;
// The lake: an ellipse round its centre.
constexpr float kLakeX = 0, kLakeY = -9000, kLakeRadiusX = 9000, kLakeRadiusY = 6000;
// The manor's centre on the ground; its front faces the lake (-y).
constexpr float kManorX = 0, kManorY = 2500, kManorGround = 150;
// The ground grid's extent round its centre, and the sky box's half side.
constexpr float kGroundHalf = 60000, kGroundCentreY = -4000;
constexpr float kSkyHalf = 300000;
// The nearest a camera key may come to a triangle.
constexpr float kCameraClearance = 250;

// 0 at the lake's centre, 1 on its shore.
float LakeDistance(float x, float y);
// The ground's height at (x, y): the lake bed below the water, the shore,
// the manor's level terrace and hills rising far off.
float GroundHeight(float x, float y);

// A deterministic xorshift source.
class CRandom
{
public:
    explicit CRandom(uint32_t nSeed) : m_nState(nSeed * 2654435761u + 1) {}
    uint32_t Next();
    float Uniform(float fLo, float fHi);

private:
    uint32_t m_nState;
};
} // namespace SceneGen
