#pragma once
// Geometry of the scene's objects, built in world units (1 unit = 1 cm, z
// up): faces, boxes, prisms, cylinders and cones appended to one Geometry,
// moved by a matrix and textured by world-space planar mapping.

#include <cstdint>
#include <functional>

#include "PackWriter.h"

namespace SceneGen
{
using PackGen::Geometry;
using PackGen::Matrix;
using PackGen::Vec3;

Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator*(const Vec3& a, float s);
float Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
float Length(const Vec3& v);
Vec3 Normalized(const Vec3& v);

// A parallelogram from origin along du and dv, facing du x dv, nu x nv
// cells; texture (0, 0) at origin + dv, (1, 1) at origin + du, as the
// pack writer's quads.
void AddQuad(Geometry& g, const Vec3& origin, const Vec3& du, const Vec3& dv, uint32_t nu = 1, uint32_t nv = 1);
// A triangle facing (b - a) x (c - a).
void AddTriangle(Geometry& g, const Vec3& a, const Vec3& b, const Vec3& c);
// An axis-aligned box from lo to hi, faces out; without its bottom when
// asked (boxes standing on the ground).
void AddBox(Geometry& g, const Vec3& lo, const Vec3& hi, bool bBottom = false);
// A gable roof over the rectangle lo.xy to hi.xy: eaves at lo.z, ridge at
// hi.z along x (bAlongX) or y, overhanging by fOverhang.
void AddGableRoof(Geometry& g, const Vec3& lo, const Vec3& hi, bool bAlongX, float fOverhang);
// An upright cylinder (sides and top) of nSides round the base centre.
void AddCylinder(Geometry& g, const Vec3& base, float fRadius, float fHeight, uint32_t nSides, bool bTop = true);
// An upright cone (or a pyramid with few sides) round the base centre.
void AddCone(Geometry& g, const Vec3& base, float fRadius, float fHeight, uint32_t nSides);
// A sealed lumpy ball of nSegments, its radius scaled by fScale.x/y/z and
// roughened by the rough function of the direction.
void AddRock(Geometry& g, const Vec3& centre, const Vec3& scale, uint32_t nSegments,
             const std::function<float(const Vec3&)>& rough);

// Appends the geometry moved by the matrix (row vectors, rigid or uniformly
// scaled).
void Append(Geometry& g, const Geometry& part, const Matrix& m);
// Reverses every face and normal: a box seen from inside.
void Flip(Geometry& g);
// Texture coordinates from the world position projected along the normal's
// main axis, fTile units per repeat.
void MapPlanar(Geometry& g, float fTile);

// Triangle count and bounds.
size_t TriangleCount(const Geometry& g);
} // namespace SceneGen
