#include "Scene/Intersection.h"

#include <cfloat>
#include <cmath>

namespace
{
constexpr double kParallelTolerance = 1e-4;
// How far outside an edge a point still counts as inside, in that edge's
// lengths.
constexpr double kEdgeTolerance = 1e-6;

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

bool HasNaN(const D3DXVECTOR3& v)
{
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

bool IsFinite(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct Vector3d
{
    explicit Vector3d(const D3DXVECTOR3& v) : x(v.x), y(v.y), z(v.z) {}
    Vector3d(double fX, double fY, double fZ) : x(fX), y(fY), z(fZ) {}
    Vector3d operator-(const Vector3d& other) const { return Vector3d(x - other.x, y - other.y, z - other.z); }

    double x, y, z;
};

double DotD(const Vector3d& a, const Vector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3d CrossD(const Vector3d& a, const Vector3d& b)
{
    return Vector3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Beyond the six faces.
uint32_t FaceOutcode(const D3DXVECTOR3& p)
{
    uint32_t code = 0;
    if (p.x > 0.5f)
        code |= 0x01;
    if (p.x < -0.5f)
        code |= 0x02;
    if (p.y > 0.5f)
        code |= 0x04;
    if (p.y < -0.5f)
        code |= 0x08;
    if (p.z > 0.5f)
        code |= 0x10;
    if (p.z < -0.5f)
        code |= 0x20;
    return code;
}

// Beyond the twelve planes across the cube's edges.
uint32_t EdgeOutcode(const D3DXVECTOR3& p)
{
    uint32_t code = 0;
    if (p.x + p.y > 1.0f)
        code |= 0x001;
    if (p.x - p.y > 1.0f)
        code |= 0x002;
    if (-p.x + p.y > 1.0f)
        code |= 0x004;
    if (-p.x - p.y > 1.0f)
        code |= 0x008;
    if (p.x + p.z > 1.0f)
        code |= 0x010;
    if (p.x - p.z > 1.0f)
        code |= 0x020;
    if (-p.x + p.z > 1.0f)
        code |= 0x040;
    if (-p.x - p.z > 1.0f)
        code |= 0x080;
    if (p.y + p.z > 1.0f)
        code |= 0x100;
    if (p.y - p.z > 1.0f)
        code |= 0x200;
    if (-p.y + p.z > 1.0f)
        code |= 0x400;
    if (-p.y - p.z > 1.0f)
        code |= 0x800;
    return code;
}

// Beyond the eight planes across the cube's corners.
uint32_t CornerOutcode(const D3DXVECTOR3& p)
{
    uint32_t code = 0;
    if (p.x + p.y + p.z > 1.5f)
        code |= 0x01;
    if (p.x + p.y - p.z > 1.5f)
        code |= 0x02;
    if (p.x - p.y + p.z > 1.5f)
        code |= 0x04;
    if (p.x - p.y - p.z > 1.5f)
        code |= 0x08;
    if (-p.x + p.y + p.z > 1.5f)
        code |= 0x10;
    if (-p.x + p.y - p.z > 1.5f)
        code |= 0x20;
    if (-p.x - p.y + p.z > 1.5f)
        code |= 0x40;
    if (-p.x - p.y - p.z > 1.5f)
        code |= 0x80;
    return code;
}

// Whether the segment e-f crosses one of the faces named in `faces` inside
// the cube's other faces.
bool SegmentMeetsFaces(const D3DXVECTOR3& e, const D3DXVECTOR3& f, uint32_t faces)
{
    struct FacePlane
    {
        uint32_t bit;
        int axis;
        float value;
        uint32_t otherFaces;
    };
    static constexpr FacePlane kFaces[6] = {
        {0x01, 0, 0.5f, 0x3e},  {0x02, 0, -0.5f, 0x3d}, {0x04, 1, 0.5f, 0x3b},
        {0x08, 1, -0.5f, 0x37}, {0x10, 2, 0.5f, 0x2f},  {0x20, 2, -0.5f, 0x1f},
    };
    for (const FacePlane& face : kFaces)
    {
        if (!(faces & face.bit))
            continue;
        const float from = (&e.x)[face.axis];
        const float alpha = (face.value - from) / ((&f.x)[face.axis] - from);
        const D3DXVECTOR3 q = e + (f - e) * alpha;
        if ((FaceOutcode(q) & face.otherFaces) == 0)
            return true;
    }
    return false;
}
} // namespace

int32_t TestTriangleUnitCube(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    // NaN fails every comparison and would look like a point inside.
    if (HasNaN(a) || HasNaN(b) || HasNaN(c))
        return 1;

    uint32_t codeA = FaceOutcode(a);
    uint32_t codeB = FaceOutcode(b);
    uint32_t codeC = FaceOutcode(c);
    if (codeA == 0 || codeB == 0 || codeC == 0)
        return 0;
    if (codeA & codeB & codeC)
        return 1;

    codeA |= EdgeOutcode(a) << 8;
    codeB |= EdgeOutcode(b) << 8;
    codeC |= EdgeOutcode(c) << 8;
    if (codeA & codeB & codeC)
        return 1;

    codeA |= CornerOutcode(a) << 24;
    codeB |= CornerOutcode(b) << 24;
    codeC |= CornerOutcode(c) << 24;
    if (codeA & codeB & codeC)
        return 1;

    if ((codeA & codeB) == 0 && SegmentMeetsFaces(a, b, codeA | codeB))
        return 0;
    if ((codeA & codeC) == 0 && SegmentMeetsFaces(a, c, codeA | codeC))
        return 0;
    if ((codeB & codeC) == 0 && SegmentMeetsFaces(b, c, codeB | codeC))
        return 0;

    // No corner or edge meets the cube: it can only pass through the
    // triangle's interior, which then holds a point of a cube diagonal.
    const D3DXVECTOR3 n = Cross(a - b, a - c);
    const float dist = Dot(n, a);
    // Diagonals nearly parallel to the plane are skipped, relative to the
    // normal's size so that small triangles keep their diagonals.
    const double parallel = kParallelTolerance * (fabs(double(n.x)) + fabs(double(n.y)) + fabs(double(n.z)));
    struct Diagonal
    {
        float sy, sz;
    };
    static constexpr Diagonal kDiagonals[4] = {{1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}};
    for (const Diagonal& diagonal : kDiagonals)
    {
        const float denominator = n.x + diagonal.sy * n.y + diagonal.sz * n.z;
        if (!(fabs(double(denominator)) > parallel))
            continue;
        const float t = dist / denominator;
        if (fabsf(t) <= 0.5f && PointInTriangle(D3DXVECTOR3(t, diagonal.sy * t, diagonal.sz * t), a, b, c) == 0)
            return 0;
    }
    return 1;
}

bool TriangleIntersectsBox(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax, const D3DXVECTOR3& a,
                           const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    if (!IsFinite(boxMin) || !IsFinite(boxMax))
        return false;
    D3DXVECTOR3 centre;
    D3DXVECTOR3 size;
    for (int axis = 0; axis < 3; ++axis)
    {
        float lo = (&boxMin.x)[axis];
        float hi = (&boxMax.x)[axis];
        if (lo > hi)
            return false;
        if (lo == hi)
        {
            lo = nextafterf(lo, -INFINITY);
            hi = nextafterf(hi, INFINITY);
        }
        (&centre.x)[axis] = (lo + hi) / 2;
        (&size.x)[axis] = hi - lo;
    }
    auto map = [&](const D3DXVECTOR3& p)
    { return D3DXVECTOR3((p.x - centre.x) / size.x, (p.y - centre.y) / size.y, (p.z - centre.z) / size.z); };
    return TestTriangleUnitCube(map(a), map(b), map(c)) == 0;
}

int32_t PointInTriangle(const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    // In double: differences and products of floats are then nearly exact.
    const Vector3d da(a), db(b), dc(c), dp(p);
    const Vector3d n = CrossD(da - db, da - dc);
    const double normal = std::sqrt(DotD(n, n));
    // The distance of p inside each edge's line (its cross product along
    // the normal over the normal's length and the edge's) may fall short of
    // 0 by a fraction of that edge's length, whatever the triangle's shape.
    auto insideEdge = [&](const Vector3d& from, const Vector3d& to)
    {
        const Vector3d edge = from - to;
        return DotD(CrossD(edge, from - dp), n) >= -kEdgeTolerance * normal * DotD(edge, edge);
    };
    return insideEdge(da, db) && insideEdge(db, dc) && insideEdge(dc, da) ? 0 : 1;
}

bool IntersectLineTriangle(D3DXVECTOR3& point, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                           const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float* pT)
{
    // Conditions are written so that NaN fails them.
    const D3DXVECTOR3 e1 = p1 - p0;
    const D3DXVECTOR3 e2 = p2 - p0;
    const D3DXVECTOR3 pv = Cross(direction, e2);
    const float det = Dot(e1, pv);
    if (!(fabsf(det) >= FLT_EPSILON))
        return false;
    const float inv = 1.0f / det;
    const D3DXVECTOR3 tv = origin - p0;
    const float u = Dot(tv, pv) * inv;
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    const D3DXVECTOR3 qv = Cross(tv, e1);
    const float v = Dot(direction, qv) * inv;
    if (!(v >= 0.0f && u + v <= 1.0f))
        return false;
    const float t = Dot(e2, qv) * inv;
    const D3DXVECTOR3 hit = origin + direction * t;
    if (!std::isfinite(t) || !IsFinite(hit))
        return false;
    point = hit;
    if (pT)
        *pT = t;
    return true;
}
