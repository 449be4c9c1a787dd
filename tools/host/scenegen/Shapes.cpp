/*
 * Builds triangle geometry by appending vertices and 16-bit indices to a Geometry, so that several
 * shapes can share one mesh. AddQuad and AddTriangle set the common rule: the normal points out of
 * the face and the indices run against it. Boxes, roofs and cones are put together from these two,
 * while cylinder sides and Flip keep the same winding by hand. Append moves a finished part into
 * place, and MapPlanar can then replace the texture coordinates from the final positions and
 * normals.
 */
#include "Shapes.h"

#include <algorithm>
#include <cmath>

namespace SceneGen
{
namespace
{
constexpr float kPi = 3.14159265358979f;

PackGen::Vertex MakeVertex(const Vec3& position, const Vec3& normal, float u, float v)
{
    PackGen::Vertex vertex;
    vertex.position = position;
    vertex.normal = normal;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// Narrows without a check, so callers have to keep a Geometry within 65,535 vertices; beyond the
// 16-bit range an index would wrap round to an early vertex.
uint16_t Index(size_t n)
{
    return static_cast<uint16_t>(n);
}
} // namespace

Vec3 operator+(const Vec3& a, const Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(const Vec3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Vec3& v)
{
    return std::sqrt(Dot(v, v));
}
Vec3 Normalized(const Vec3& v)
{
    const float len = Length(v);
    // A zero vector, such as the normal of a face without area, gives straight up instead of a
    // division by zero.
    return len > 0 ? v * (1 / len) : Vec3{0, 0, 1};
}

// The face looks along du x dv, so du = +x with dv = +y faces up; swapping the two turns it over.
// The grid shares its inner vertices: 1 by 3 cells make 8 vertices and 6 triangles.
void AddQuad(Geometry& g, const Vec3& origin, const Vec3& du, const Vec3& dv, uint32_t nu, uint32_t nv)
{
    nu = std::max(1u, nu), nv = std::max(1u, nv);
    const Vec3 n = Normalized(Cross(du, dv));
    const size_t nBase = g.vertices.size();
    for (uint32_t j = 0; j <= nv; ++j)
        for (uint32_t i = 0; i <= nu; ++i)
        {
            const float u = float(i) / float(nu), v = float(j) / float(nv);
            // v runs against dv, so the top of the image lies at the far end of dv.
            g.vertices.push_back(MakeVertex(origin + du * u + dv * v, n, u, 1 - v));
        }
    // Vertices lie row by row, nu + 1 to a row, after those g already had.
    const auto at = [&](uint32_t i, uint32_t j) { return Index(nBase + j * (nu + 1) + i); };
    for (uint32_t j = 0; j < nv; ++j)
        for (uint32_t i = 0; i < nu; ++i)
        {
            g.indices.insert(g.indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
            g.indices.insert(g.indices.end(), {at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
        }
}

// a, b and c go anticlockwise as seen from the side the normal points to. c gets the middle of the
// image's top edge.
void AddTriangle(Geometry& g, const Vec3& a, const Vec3& b, const Vec3& c)
{
    const Vec3 n = Normalized(Cross(b - a, c - a));
    const size_t nBase = g.vertices.size();
    g.vertices.push_back(MakeVertex(a, n, 0, 1));
    g.vertices.push_back(MakeVertex(b, n, 1, 1));
    g.vertices.push_back(MakeVertex(c, n, 0.5f, 0));
    // Wound against the normal, as the quads.
    g.indices.insert(g.indices.end(), {Index(nBase), Index(nBase + 2), Index(nBase + 1)});
}

// Each face is a quad of its own with du and dv chosen to look outwards. The corners aren't
// shared, which keeps the normals flat and the edges sharp.
void AddBox(Geometry& g, const Vec3& lo, const Vec3& hi, bool bBottom)
{
    const Vec3 s = hi - lo;
    AddQuad(g, {lo.x, lo.y, hi.z}, {s.x, 0, 0}, {0, s.y, 0}); // top
    if (bBottom)
        AddQuad(g, {lo.x, hi.y, lo.z}, {s.x, 0, 0}, {0, -s.y, 0});
    AddQuad(g, {hi.x, lo.y, lo.z}, {0, s.y, 0}, {0, 0, s.z});  // +x
    AddQuad(g, {lo.x, hi.y, lo.z}, {0, -s.y, 0}, {0, 0, s.z}); // -x
    AddQuad(g, {hi.x, hi.y, lo.z}, {-s.x, 0, 0}, {0, 0, s.z}); // +y
    AddQuad(g, {lo.x, lo.y, lo.z}, {s.x, 0, 0}, {0, 0, s.z});  // -y
}

void AddGableRoof(Geometry& g, const Vec3& lo, const Vec3& hi, bool bAlongX, float fOverhang)
{
    // Worked along x; a roof along y is the same turned a quarter round.
    const float cx = (lo.x + hi.x) / 2, cy = (lo.y + hi.y) / 2;
    const float fLength = (bAlongX ? hi.x - lo.x : hi.y - lo.y) / 2 + fOverhang;
    const float fHalfWidth = (bAlongX ? hi.y - lo.y : hi.x - lo.x) / 2 + fOverhang;
    const float fRise = hi.z - lo.z;
    // The slope runs on past the wall at the same pitch, so the eave ends below lo.z. With walls
    // 400 apart, an overhang of 50 and a rise of 100, the drop is 100 * 50 / 200 = 25. The width
    // between the walls must not be zero.
    const float fDrop = fRise * fOverhang / (fHalfWidth - fOverhang);
    Geometry roof;
    const float zEave = lo.z - fDrop;
    const Vec3 ridgeW{-fLength, 0, hi.z}, ridgeE{fLength, 0, hi.z};
    // Two slopes.
    AddQuad(roof, {-fLength, -fHalfWidth, zEave}, {2 * fLength, 0, 0}, ridgeW - Vec3{-fLength, -fHalfWidth, zEave});
    AddQuad(roof, {fLength, fHalfWidth, zEave}, {-2 * fLength, 0, 0}, ridgeE - Vec3{fLength, fHalfWidth, zEave});
    // Gable ends, inset to the walls.
    const float fEnd = fLength - fOverhang, fWall = fHalfWidth - fOverhang;
    AddTriangle(roof, {fEnd, -fWall, lo.z}, {fEnd, fWall, lo.z}, {fEnd, 0, hi.z});
    AddTriangle(roof, {-fEnd, fWall, lo.z}, {-fEnd, -fWall, lo.z}, {-fEnd, 0, hi.z});
    // The heights are already final, so the matrix only turns the roof and moves it in plan.
    Matrix m = bAlongX ? PackGen::Identity() : PackGen::RotationZ(kPi / 2);
    m[12] = cx, m[13] = cy;
    Append(g, roof, m);
}

void AddCylinder(Geometry& g, const Vec3& base, float fRadius, float fHeight, uint32_t nSides, bool bTop)
{
    nSides = std::max(3u, nSides);
    const size_t nBase = g.vertices.size();
    // One column more than there are sides: the last lies on the first but has u = 1, so the image
    // closes without running backwards. Eight sides make 18 vertices, the bottom ones even and the
    // top ones odd, counted from nBase.
    for (uint32_t i = 0; i <= nSides; ++i)
    {
        const float a = 2 * kPi * float(i) / float(nSides);
        const Vec3 n{std::cos(a), std::sin(a), 0};
        const float u = float(i) / float(nSides);
        g.vertices.push_back(MakeVertex(base + n * fRadius, n, u, 1));
        g.vertices.push_back(MakeVertex(base + n * fRadius + Vec3{0, 0, fHeight}, n, u, 0));
    }
    for (uint32_t i = 0; i < nSides; ++i)
    {
        const size_t a = nBase + 2 * i;
        // du round the axis, dv up: as AddQuad's faces.
        g.indices.insert(g.indices.end(), {Index(a), Index(a + 1), Index(a + 2)});
        g.indices.insert(g.indices.end(), {Index(a + 1), Index(a + 3), Index(a + 2)});
    }
    // There is no bottom face in either case.
    if (!bTop)
        return;
    const Vec3 top = base + Vec3{0, 0, fHeight};
    for (uint32_t i = 0; i < nSides; ++i)
    {
        const float a0 = 2 * kPi * float(i) / float(nSides), a1 = 2 * kPi * float(i + 1) / float(nSides);
        AddTriangle(g, top, top + Vec3{std::cos(a0), std::sin(a0), 0} * fRadius,
                    top + Vec3{std::cos(a1), std::sin(a1), 0} * fRadius);
    }
}

void AddCone(Geometry& g, const Vec3& base, float fRadius, float fHeight, uint32_t nSides)
{
    nSides = std::max(3u, nSides);
    const Vec3 apex = base + Vec3{0, 0, fHeight};
    for (uint32_t i = 0; i < nSides; ++i)
    {
        const float a0 = 2 * kPi * float(i) / float(nSides), a1 = 2 * kPi * float(i + 1) / float(nSides);
        const Vec3 p0 = base + Vec3{std::cos(a0), std::sin(a0), 0} * fRadius;
        const Vec3 p1 = base + Vec3{std::cos(a1), std::sin(a1), 0} * fRadius;
        const size_t nBase = g.vertices.size();
        AddTriangle(g, p0, p1, apex);
        // Smooth sides: each corner's normal leans out from the axis.
        const float fSlope = fRadius / fHeight;
        const float as[3] = {a0, a1, (a0 + a1) / 2};
        for (int k = 0; k < 3; ++k)
            g.vertices[nBase + k].normal = Normalized({std::cos(as[k]), std::sin(as[k]), fSlope});
        g.vertices[nBase].u = float(i) / float(nSides), g.vertices[nBase + 1].u = float(i + 1) / float(nSides);
    }
}

// Stretches a unit ball by scale; rough gives the change in radius for a direction, so 0.2 pushes
// the point out by a fifth and 0 leaves a plain ellipsoid.
void AddRock(Geometry& g, const Vec3& centre, const Vec3& scale, uint32_t nSegments,
             const std::function<float(const Vec3&)>& rough)
{
    Geometry ball = PackGen::MakeSphere(1, nSegments);
    for (PackGen::Vertex& v : ball.vertices)
    {
        const Vec3 d = v.normal;
        const float r = 1 + rough(d);
        v.position = centre + Vec3{d.x * scale.x * r, d.y * scale.y * r, d.z * scale.z * r};
        // Dividing by the scale gives the normal of the stretched ball; multiplying would tilt it
        // towards the long axis. The roughness isn't taken into account, and no scale may be zero.
        v.normal = Normalized({d.x / scale.x, d.y / scale.y, d.z / scale.z});
    }
    Append(g, ball, PackGen::Identity());
}

// part must not be g itself, as g grows while part is being read. The vertices are copied whole,
// so texture coordinates, bones and weights come along unchanged.
void Append(Geometry& g, const Geometry& part, const Matrix& m)
{
    const size_t nBase = g.vertices.size();
    for (PackGen::Vertex v : part.vertices)
    {
        const Vec3 p = v.position, n = v.normal;
        v.position = {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                      p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
        // Normals take no translation. The result is right for turns and even scaling, not for a
        // matrix that stretches the axes differently.
        v.normal = Normalized({n.x * m[0] + n.y * m[4] + n.z * m[8], n.x * m[1] + n.y * m[5] + n.z * m[9],
                               n.x * m[2] + n.y * m[6] + n.z * m[10]});
        g.vertices.push_back(v);
    }
    for (const uint16_t i : part.indices)
        g.indices.push_back(Index(nBase + i));
}

// Turns normals and winding together, so that the two still agree; a second call restores the
// first state.
void Flip(Geometry& g)
{
    for (PackGen::Vertex& v : g.vertices)
        v.normal = v.normal * -1;
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3)
        std::swap(g.indices[i + 1], g.indices[i + 2]);
}

// Call it once the shape is in its final place, since the image is laid out from the coordinates:
// with a tile of 200, x = 500 on a floor gives u = 2.5.
void MapPlanar(Geometry& g, float fTile)
{
    for (PackGen::Vertex& v : g.vertices)
    {
        const Vec3& p = v.position;
        const float ax = std::fabs(v.normal.x), ay = std::fabs(v.normal.y), az = std::fabs(v.normal.z);
        // The largest part of the normal picks the plane, with z winning ties and then x. On walls
        // the sign of the normal turns u round, so the image isn't mirrored when seen from
        // outside.
        if (az >= ax && az >= ay)
            v.u = p.x / fTile, v.v = -p.y / fTile;
        else if (ax >= ay)
            v.u = (v.normal.x > 0 ? p.y : -p.y) / fTile, v.v = -p.z / fTile;
        else
            v.u = (v.normal.y > 0 ? -p.x : p.x) / fTile, v.v = -p.z / fTile;
    }
}

size_t TriangleCount(const Geometry& g)
{
    return g.indices.size() / 3;
}
} // namespace SceneGen
