#pragma once
// Bounding-volume tests: a ray against a box (the mesh box tree), a sphere
// against a box, and a world sphere against a box in an object's own space
// (per-object light culling). Boxes are given by their minimum and maximum
// corners.

#include <d3dx9math.h>

// Slab test on the ray's positive half; the direction need not be of unit
// length. A direction component below 0.00001 counts as parallel.
bool IntersectRayBox(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& boxMin,
                     const D3DXVECTOR3& boxMax);

// Touching counts as meeting.
bool SphereIntersectsBox(const D3DXVECTOR3& centre, float fRadius, const D3DXVECTOR3& boxMin,
                         const D3DXVECTOR3& boxMax);

// The centre is taken into object space and the radius divided by the
// world matrix's smallest singular value, so the object-space sphere holds
// the whole world sphere, sheared or not. A singular world matrix always
// meets.
bool SphereIntersectsObjectBox(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax, float fRadius,
                               const D3DXMATRIX& world, const D3DXVECTOR3& centre);
