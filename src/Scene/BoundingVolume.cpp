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
// Of the matrix's upper 3 × 3: the square root of the smallest eigenvalue
// of its Gram matrix, from the closed form for symmetric 3 × 3 matrices.
double SmallestSingularValue(const D3DXMATRIX& m)
{
    double g[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            g[i][j] = double(m.m[0][i]) * m.m[0][j] + double(m.m[1][i]) * m.m[1][j] + double(m.m[2][i]) * m.m[2][j];
    const double q = (g[0][0] + g[1][1] + g[2][2]) / 3.0;
    const double fOff = g[0][1] * g[0][1] + g[0][2] * g[0][2] + g[1][2] * g[1][2];
    const double fDiagonal =
        (g[0][0] - q) * (g[0][0] - q) + (g[1][1] - q) * (g[1][1] - q) + (g[2][2] - q) * (g[2][2] - q);
    const double p = std::sqrt((fDiagonal + 2.0 * fOff) / 6.0);
    double fSmallest = q;
    if (p > 0.0)
    {
        double b[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                b[i][j] = (g[i][j] - (i == j ? q : 0.0)) / p;
        const double fDet = b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
                            b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
                            b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
        const double fAngle = std::acos(std::clamp(fDet / 2.0, -1.0, 1.0)) / 3.0;
        constexpr double kThird = 2.0943951023931957; // 2π/3
        fSmallest = q + 2.0 * p * std::cos(fAngle + kThird);
    }
    return std::sqrt(std::max(0.0, fSmallest));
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
    // The inverse stretches no world length by more than one over the
    // smallest singular value: the object-space sphere of that radius holds
    // the whole world sphere, under shear as well.
    const double fMinScale = SmallestSingularValue(world);
    if (!(fMinScale > 0.0) || !std::isfinite(fMinScale))
        return true;
    D3DXVECTOR3 local;
    D3DXVec3TransformCoord(&local, &centre, &inverse);
    const double fLocalRadius = double(fRadius) / fMinScale;
    return double(SquaredDistanceToBox(local, boxMin, boxMax)) <= fLocalRadius * fLocalRadius;
}
