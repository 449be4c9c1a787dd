#pragma once
// Direct3D's cube map faces: their order in a file, their names and which
// direction each texel looks along. Cube space has y up; the scene's world
// has z up, and the environment map turns world (x, y, z) into cube
// (x, z, y), so the sky box is laid out the same way.

#include <array>

namespace TexGen
{
constexpr int kCubeFaces = 6;

// "PosX", "NegX", "PosY", "NegY", "PosZ", "NegZ": D3DCUBEMAP_FACES order.
inline const char* CubeFaceName(int nFace)
{
    static const char* const kNames[kCubeFaces] = {"PosX", "NegX", "PosY", "NegY", "PosZ", "NegZ"};
    return kNames[nFace];
}

// The cube-space direction (not normalised) through the point (u, v) of a
// face, u to the right and v down the face's picture, both in [0, 1].
inline std::array<float, 3> CubeDirection(int nFace, float u, float v)
{
    const float s = 2 * u - 1, t = 2 * v - 1;
    switch (nFace)
    {
    case 0: return {1, -t, -s};
    case 1: return {-1, -t, s};
    case 2: return {s, 1, t};
    case 3: return {s, -1, -t};
    case 4: return {s, -t, 1};
    default: return {-s, -t, -1};
    }
}

// Where a cube-space direction meets the plane of a face: (u, v) as in
// CubeDirection, outside [0, 1] when it meets the plane beyond the face.
// The direction must point into the face's half of space.
inline std::array<float, 2> CubeFacePoint(int nFace, const std::array<float, 3>& c)
{
    float s = 0, t = 0;
    switch (nFace)
    {
    case 0:
        s = -c[2] / c[0];
        t = -c[1] / c[0];
        break;
    case 1:
        s = -c[2] / c[0];
        t = c[1] / c[0];
        break;
    case 2:
        s = c[0] / c[1];
        t = c[2] / c[1];
        break;
    case 3:
        s = -c[0] / c[1];
        t = c[2] / c[1];
        break;
    case 4:
        s = c[0] / c[2];
        t = -c[1] / c[2];
        break;
    default:
        s = c[0] / c[2];
        t = c[1] / c[2];
        break;
    }
    return {0.5f * (s + 1), 0.5f * (t + 1)};
}

// The world direction (z up) of a cube-space direction.
inline std::array<float, 3> CubeToWorld(const std::array<float, 3>& d)
{
    return {d[0], d[2], d[1]};
}
} // namespace TexGen
