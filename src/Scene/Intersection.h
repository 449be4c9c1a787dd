#pragma once
// Triangle tests in 32-bit floats: against the unit cube or a box, a point
// against a triangle, a line against a triangle.

#include <cstdint>

#include <d3dx9math.h>

// 0 when the triangle meets the cube [-0.5, 0.5]^3 (touching included), 1
// when it lies wholly outside. A triangle with a NaN coordinate meets
// nothing.
int32_t TestTriangleUnitCube(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);

// True when the triangle meets the box. A box flat on an axis is tested one
// float step thick there; an inverted or non-finite box meets nothing.
bool TriangleIntersectsBox(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax, const D3DXVECTOR3& a,
                           const D3DXVECTOR3& b, const D3DXVECTOR3& c);

// 0 when p, taken to lie in the triangle's plane, is inside the triangle or
// outside an edge by at most a millionth of that edge's length; 1 when not.
int32_t PointInTriangle(const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);

// Where the whole line origin + t * direction meets the triangle (edges
// included, t of any sign); false when it misses, runs parallel to the
// plane, or the input is not finite. `pT`, when given, receives t.
bool IntersectLineTriangle(D3DXVECTOR3& point, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                           const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float* pT = nullptr);
