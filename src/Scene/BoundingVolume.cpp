#include "Scene/BoundingVolume.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float kParallel = 0.00001f;

float SquaredDistanceToBox(const D3DXVECTOR3& p, const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax)
{
    float fSum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float c = (&p.x)[i], lo = (&boxMin.x)[i], hi = (&boxMax.x)[i];
        if (c < lo)
            fSum += (c - lo) * (c - lo);
        else if (c > hi)
            fSum += (c - hi) * (c - hi);
    }
    return fSum;
}
} // namespace

bool IntersectRayBox(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& boxMin,
                     const D3DXVECTOR3& boxMax)
{
    float fNear = -FLT_MAX, fFar = FLT_MAX;
    for (int i = 0; i < 3; ++i)
    {
        const float o = (&origin.x)[i], d = (&direction.x)[i], lo = (&boxMin.x)[i], hi = (&boxMax.x)[i];
        if (std::fabs(d) < kParallel)
        {
            if (o < lo || o > hi)
                return false;
            continue;
        }
        if ((o < lo && d < 0) || (o > hi && d > 0))
            return false;
        const float t1 = (lo - o) / d, t2 = (hi - o) / d;
        fNear = std::max(fNear, std::min(t1, t2));
        fFar = std::min(fFar, std::max(t1, t2));
        if (fNear > fFar || fFar < 0)
            return false;
    }
    return true;
}

bool SphereIntersectsBox(const D3DXVECTOR3& centre, float fRadius, const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax)
{
    return SquaredDistanceToBox(centre, boxMin, boxMax) <= fRadius * fRadius;
}

bool SphereIntersectsObjectBox(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax, float fRadius,
                               const D3DXMATRIX& world, const D3DXVECTOR3& centre)
{
    D3DXMATRIX inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &world))
        return true;
    // The smallest scale of the three axes: a sphere through the object's
    // narrowest axis would miss boxes the world sphere reaches along others.
    float fMinScale = FLT_MAX;
    for (int i = 0; i < 3; ++i)
        fMinScale = std::min(fMinScale, D3DXVec3Length(reinterpret_cast<const D3DXVECTOR3*>(&world.m[i][0])));
    if (!(fMinScale > 0.0f) || !std::isfinite(fMinScale))
        return true;
    D3DXVECTOR3 local;
    D3DXVec3TransformCoord(&local, &centre, &inverse);
    const float fLocalRadius = fRadius / fMinScale;
    return SquaredDistanceToBox(local, boxMin, boxMax) <= fLocalRadius * fLocalRadius;
}
