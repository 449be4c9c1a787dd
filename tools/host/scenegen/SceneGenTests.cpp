// The written packs against the rules the renderer relies on: the names it
// looks up, the water's and the raven's formats, and the cameras' paths
// (groups, distinct keys, field of view, time at the shipped speed, above
// the water and clear of every triangle).
//   SCENEGEN_PACKS=<folder of the packs> scenegen_tests

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <unordered_map>

#include "Cameras.h"
#include "Layout.h"

namespace
{
using namespace SceneGen;

// Without SCENEGEN_PACKS the packs are looked for in the current folder. A failed parse marks the
// test as failed but doesn't end it; the caller goes on with whatever the scene holds.
ScenePack::Scene ReadPack(const std::string& name)
{
    const char* pszFolder = std::getenv("SCENEGEN_PACKS");
    ScenePack::Scene scene;
    std::ifstream in(std::string(pszFolder ? pszFolder : ".") + "/" + name, std::ios::binary);
    EXPECT_TRUE(scene.ParseFromIstream(&in)) << name;
    return scene;
}

const ScenePack::Scene& Manor()
{
    // Parsed on first use and then shared by the tests of the process, so they may only read it.
    static const ScenePack::Scene scene = ReadPack("AshgroveHall.SSS");
    return scene;
}

// Gives the first match, or null if there is none. The pointer leads into the scene and is valid
// only as long as that scene lives.
const ScenePack::GeomObject* FindObject(const ScenePack::Scene& scene, const std::string& name)
{
    for (const ScenePack::GeomObject& object : scene.geomobject())
        if (object.object().name() == name)
            return &object;
    return nullptr;
}

const ScenePack::Material* FindMaterial(const ScenePack::Scene& scene, const std::string& name)
{
    for (const ScenePack::Material& material : scene.material())
        if (material.name() == name)
            return &material;
    return nullptr;
}

// Points are row vectors: the translation sits in values 12 to 14, and the rows 0-2, 4-6 and 8-10
// are the images of the x, y and z axes. With an identity matrix whose value 12 is 5, (1, 0, 0)
// goes to (6, 0, 0).
Vec3 Transform(const Vec3& p, const ScenePack::Matrix& m)
{
    const auto v = [&](int i) { return m.values(i); };
    return {p.x * v(0) + p.y * v(4) + p.z * v(8) + v(12), p.x * v(1) + p.y * v(5) + p.z * v(9) + v(13),
            p.x * v(2) + p.y * v(6) + p.z * v(10) + v(14)};
}

// The mesh's positions, moved by the matrix.
std::vector<Vec3> Positions(const ScenePack::Mesh& mesh, const ScenePack::Matrix& m)
{
    const uint32_t nFormat = static_cast<uint32_t>(mesh.vertexformat());
    // Bytes per vertex, worked out from the format bits: 12 for the position, 12 more with bit
    // 0x10, 4 more with 0x40, and 8 for each texture coordinate pair counted in bits 8 to 11.
    // 0x112 gives 12 + 12 + 0 + 8 = 32. The skinned format doesn't follow this sum and has its own
    // fixed size.
    const size_t nStride = nFormat == PackGen::kFvfSkinned
                               ? 48
                               : 12 + (nFormat & 0x10 ? 12 : 0) + (nFormat & 0x40 ? 4 : 0) + 8 * ((nFormat >> 8) & 15);
    std::vector<Vec3> positions;
    for (int i = 0; i < mesh.numvertices(); ++i)
    {
        Vec3 p;
        // The position comes first in the vertex. It is copied out because the byte string
        // promises no alignment for floats.
        std::memcpy(&p, mesh.vertices().data() + i * nStride, 12);
        positions.push_back(Transform(p, m));
    }
    return positions;
}

// Indices are packed 16-bit values, so index i starts at byte 2 * i.
uint16_t IndexAt(const ScenePack::Mesh& mesh, int i)
{
    uint16_t n = 0;
    std::memcpy(&n, mesh.indices().data() + 2 * i, 2);
    return n;
}

// The nearest point of a triangle (closest-point regions of the triangle).
float TriangleDistance(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c)
{
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    // The corners are tried first, then the edges, then the face. Here p lies behind a along both
    // edges, so a itself is nearest.
    if (d1 <= 0 && d2 <= 0)
        return Length(ap);
    const Vec3 bp = p - b;
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return Length(bp);
    // vc, vb and va are the unscaled weights of c, b and a for p's projection onto the plane. One
    // that is not positive puts p on or beyond the opposite edge. For a = (0, 0, 0), b = (4, 0,
    // 0), c = (0, 4, 0) and p = (1, -3, 0), d1 is 4, d3 is -12 and vc is -192; the fraction 4 / 16
    // gives the point (1, 0, 0), at distance 3.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return Length(p - (a + ab * (d1 / (d1 - d3))));
    const Vec3 cp = p - c;
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return Length(cp);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return Length(p - (a + ac * (d2 / (d2 - d6))));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
        return Length(p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)))));
    // The projection falls inside the face. Dividing by the sum turns the weights into fractions
    // that add up to 1.
    const float denom = 1 / (va + vb + vc);
    return Length(p - (a + ab * (vb * denom) + ac * (vc * denom)));
}

// Every triangle of the pack's fixed geometry, bucketed by plan cell; a
// billboard, turning about its z axis, counts as the cylinder it sweeps.
class CClearance
{
public:
    // The cell size affects speed and memory, not the verdict: Add widens each triangle's range by
    // the clearance whatever the size.
    static constexpr float kCell = 1000;

    explicit CClearance(const ScenePack::Scene& scene)
    {
        for (const ScenePack::GeomObject& object : scene.geomobject())
        {
            // A child's matrix is relative to its parent, so it can't be used as a world matrix
            // here. For the rest, the first key stands for the whole time.
            if (object.meshframe_size() == 0 || object.object().has_parentname())
                continue;
            const ScenePack::Matrix& m = object.object().matrixframe(0).matrix();
            for (const ScenePack::Mesh& mesh : object.meshframe(0).mesh())
            {
                if (mesh.vertexformat() == PackGen::kFvfSkinned)
                    continue; // the raven flies: not fixed geometry
                const std::vector<Vec3> p = Positions(mesh, m);
                if (object.object().name().rfind("bb_", 0) == 0)
                {
                    // The axis runs through the node's origin. The radius becomes the greatest
                    // plan distance of a vertex from it; the top starts far down so that the first
                    // vertex replaces it.
                    TCylinder c{Transform({0, 0, 0}, m), 0, -1e9f};
                    for (const Vec3& q : p)
                        c.fRadius = std::max(c.fRadius, std::hypot(q.x - c.base.x, q.y - c.base.y)),
                        c.fTop = std::max(c.fTop, q.z);
                    m_Cylinders.push_back(c);
                    continue;
                }
                // Takes whole triples; one or two indices left at the end are ignored.
                for (int i = 0; i + 2 < mesh.numindices(); i += 3)
                    Add({p[IndexAt(mesh, i)], p[IndexAt(mesh, i + 1)], p[IndexAt(mesh, i + 2)]});
            }
        }
    }

    // Looks at the triangles of p's own cell and at all the cylinders. The result is exact up to
    // kCameraClearance; beyond that it may be too large, as a triangle further off need not be
    // listed in this cell, and 1e9 means nothing was found. That is enough to test against the
    // clearance, but not to measure longer distances.
    float Distance(const Vec3& p) const
    {
        float fBest = 1e9f;
        const auto it = m_Cells.find(Key(Cell(p.x), Cell(p.y)));
        if (it != m_Cells.end())
            for (const size_t n : it->second)
            {
                const TTriangle& t = m_Triangles[n];
                fBest = std::min(fBest, TriangleDistance(p, t.a, t.b, t.c));
            }
        for (const TCylinder& c : m_Cylinders)
        {
            // r and h are how far p is outside the side and above the top; a negative one counts
            // as 0. With radius 100 and top 500, a point 400 from the axis at height 900 has r =
            // 300 and h = 400, so 500. The cylinder has no lower end: below the top only r
            // matters.
            const float r = std::hypot(p.x - c.base.x, p.y - c.base.y) - c.fRadius;
            const float h = p.z - c.fTop;
            fBest = std::min(fBest, std::sqrt(std::max(r, 0.0f) * std::max(r, 0.0f) + std::max(h, 0.0f) * std::max(h, 0.0f)));
        }
        return fBest;
    }

private:
    struct TTriangle
    {
        Vec3 a, b, c;
    };
    struct TCylinder
    {
        Vec3 base;
        float fRadius, fTop;
    };

    // floor and not a plain cast, which would round towards zero and put -500 and 500 in the same
    // cell 0. Here -500 goes to cell -1.
    static int Cell(float x) { return static_cast<int>(std::floor(x / kCell)); }
    // i fills the upper 32 bits and j the lower. The cast to uint32_t keeps a negative j from
    // spreading its sign over i's half.
    static int64_t Key(int i, int j) { return (int64_t(i) << 32) ^ uint32_t(j); }

    // Lists the triangle in each cell its plan bounds touch once widened by the clearance, so that
    // Distance needs to read one cell only. With a clearance of 100, a triangle from x = 950 to
    // 990 covers 850 to 1090 and goes into columns 0 and 1.
    void Add(const TTriangle& t)
    {
        const float r = kCameraClearance;
        const int i0 = Cell(std::min({t.a.x, t.b.x, t.c.x}) - r), i1 = Cell(std::max({t.a.x, t.b.x, t.c.x}) + r);
        const int j0 = Cell(std::min({t.a.y, t.b.y, t.c.y}) - r), j1 = Cell(std::max({t.a.y, t.b.y, t.c.y}) + r);
        for (int i = i0; i <= i1; ++i)
            for (int j = j0; j <= j1; ++j)
                m_Cells[Key(i, j)].push_back(m_Triangles.size());
        // Pushed after the loop: the cells have stored size() as the index this triangle is about
        // to get.
        m_Triangles.push_back(t);
    }

    std::vector<TTriangle> m_Triangles;
    std::vector<TCylinder> m_Cylinders;
    std::unordered_map<int64_t, std::vector<size_t>> m_Cells;
};

TEST(SceneContent, ManorHasTheObjectsTheRendererLooksUp)
{
    const ScenePack::Scene& scene = Manor();
    for (const char* pszName : {"Water_01", "Water_shadow_01", "Ground_01", "Manor_Walls_01", "Manor_Roofs_01",
                                "Manor_Towers_01", "Manor_Porch_01", "Manor_Door_01", "Manor_Windows_01", "Fence_01",
                                "Gate_01", "Rocks_01", "Dummy_meter01", "Dummy_meter02", "Raven",
                                "Raven_armature#Body", "Underwater_LakeBed_01", "Underwater_Stones_01",
                                "Underwater_Land_sight01_01", "Abovewater_Manor_01", "Abovewater_Fence_01",
                                "Abovewater_Forest_01", "Lantern_Glass_01", "Lantern_Glow_01", "Manor_Gargoyles_01"})
        EXPECT_NE(FindObject(scene, pszName), nullptr) << pszName;
    std::set<std::string> names;
    int nBillboards = 0, nUnderwater = 0;
    for (const ScenePack::GeomObject& object : scene.geomobject())
    {
        // insert().second is false for a repeated name. Names must be unique because FindObject
        // stops at the first match.
        EXPECT_TRUE(names.insert(object.object().name()).second) << object.object().name();
        nBillboards += object.object().name().rfind("bb_", 0) == 0;
        nUnderwater += object.object().name().rfind("Underwater_", 0) == 0;
    }
    EXPECT_GT(nBillboards, 50);
    EXPECT_GT(nUnderwater, 0);

    // The water: its first material has a diffuse and a bump map.
    const ScenePack::GeomObject& water = *FindObject(scene, "Water_01");
    const ScenePack::Mesh& waterMesh = water.meshframe(0).mesh(0);
    // The mesh's indices are 16 bits wide and can't reach further vertices.
    EXPECT_LE(waterMesh.numvertices(), 65535);
    const ScenePack::Material* pWater = FindMaterial(scene, waterMesh.materialname());
    ASSERT_NE(pWater, nullptr);
    std::set<std::string> roles;
    for (const ScenePack::TextureMap& map : pWater->texturemap())
        roles.insert(map.typename_());
    // Exact equality: a further role on the water's material fails as much as a missing one.
    EXPECT_EQ(roles, (std::set<std::string>{"Diffuse", "Bump"}));

    // Material groups the tuning addresses, and every map's image present.
    std::set<std::string> images;
    for (const ScenePack::TextureImage& image : scene.textureimage())
        images.insert(image.name());
    bool bWindows = false, bDoor = false;
    for (const ScenePack::Material& material : scene.material())
    {
        bWindows |= material.name().rfind("Windows ", 0) == 0;
        bDoor |= material.name().rfind("Door ", 0) == 0;
        for (const ScenePack::TextureMap& map : material.texturemap())
            for (const std::string& texture : map.texture())
                EXPECT_TRUE(images.count(texture)) << material.name() << ": " << texture;
    }
    EXPECT_TRUE(bWindows);
    EXPECT_TRUE(bDoor);

    // One light, the directional "Sun".
    ASSERT_EQ(scene.light_size(), 1);
    EXPECT_EQ(scene.light(0).object().name(), "Sun");
    EXPECT_EQ(scene.light(0).type(), ScenePack::Light::DIRECTIONAL);

    // Moving the zero point by a node's first matrix gives the node's position.
    const auto position = [&](const char* pszName)
    { return Transform({0, 0, 0}, FindObject(scene, pszName)->object().matrixframe(0).matrix()); };
    EXPECT_FLOAT_EQ(Length(position("Dummy_meter02") - position("Dummy_meter01")), 100);
}

TEST(SceneContent, RavenIsSkinnedToItsBones)
{
    for (const char* pszPack : {"AshgroveHall.SSS", "Raven.SSS"})
    {
        SCOPED_TRACE(pszPack);
        const ScenePack::Scene scene = ReadPack(pszPack);
        const ScenePack::GeomObject* pRaven = FindObject(scene, "Raven");
        ASSERT_NE(pRaven, nullptr);
        const ScenePack::Mesh& mesh = pRaven->meshframe(0).mesh(0);
        EXPECT_EQ(mesh.vertexformat(), int(PackGen::kFvfSkinned));
        ASSERT_GT(mesh.bone_size(), 0);
        for (const ScenePack::Bone& bone : mesh.bone())
        {
            EXPECT_EQ(bone.name().rfind("Raven_armature#", 0), 0u);
            EXPECT_LT(bone.index(), 70);
            const ScenePack::GeomObject* pBone = FindObject(scene, bone.name());
            ASSERT_NE(pBone, nullptr) << bone.name();
            // More than one key means that the bone is animated and not just placed.
            EXPECT_GT(pBone->object().matrixframe_size(), 1) << bone.name();
        }

        // Skinned at two keys, every vertex follows its bones elsewhere.
        const auto boneWorld = [&](const std::string& name, int k)
        {
            // The bone's world matrix at key k. One level of parent is applied, which fits wings
            // hanging from a body that has no parent itself. Both nodes are read at the same k, so
            // they need the same number of keys.
            const ScenePack::ObjectProperties& node = FindObject(scene, name)->object();
            PackGen::Matrix m;
            for (int i = 0; i < 16; ++i)
                m[i] = node.matrixframe(k).matrix().values(i);
            if (node.has_parentname())
            {
                const ScenePack::ObjectProperties& parent = FindObject(scene, node.parentname())->object();
                PackGen::Matrix p;
                for (int i = 0; i < 16; ++i)
                    p[i] = parent.matrixframe(k).matrix().values(i);
                // The bone's own matrix comes first and the parent's second, as points are row
                // vectors: the wing beats in the body's frame and is then carried along the path.
                m = PackGen::Multiply(m, p);
            }
            return m;
        };
        const auto skinned = [&](int k)
        {
            std::vector<Vec3> out;
            for (int v = 0; v < mesh.numvertices(); ++v)
            {
                // The skinned vertex holds the position at byte 0, three weights at 12 and four
                // bone slots at 24, one byte each, in a stride of 48.
                const char* p = mesh.vertices().data() + v * 48;
                Vec3 position;
                float weights[4];
                uint8_t slots[4];
                std::memcpy(&position, p, 12);
                std::memcpy(weights, p + 12, 12);
                std::memcpy(slots, p + 24, 4);
                // The fourth weight isn't stored; it is what the other three leave of 1.
                weights[3] = 1 - weights[0] - weights[1] - weights[2];
                Vec3 sum{};
                // Slot 255 marks an unused influence and lies past the bone list, so a small
                // rounding remainder in the fourth weight is dropped with it.
                for (int i = 0; i < 4; ++i)
                    if (slots[i] < mesh.bone_size() && weights[i] > 0)
                    {
                        const PackGen::Matrix m = boneWorld(mesh.bone(slots[i]).name(), k);
                        ScenePack::Matrix record;
                        PackGen::SetMatrix(record, m);
                        sum = sum + Transform(position, record) * weights[i];
                    }
                out.push_back(sum);
            }
            return out;
        };
        // Key 45 of the 240 steps is 67.5 degrees round the loop, about 1000 units from the start
        // at radius 900. With 12 beats a loop it is also 2.25 beats in, so the wings are at the
        // end of a stroke, while key 0 has them level.
        const std::vector<Vec3> early = skinned(0), later = skinned(45);
        for (size_t v = 0; v < early.size(); ++v)
            EXPECT_GT(Length(later[v] - early[v]), 10) << v;
    }
}

TEST(SceneContent, SkyboxIsABoxOfNightFaces)
{
    const ScenePack::Scene scene = ReadPack("Skybox.sss");
    ASSERT_EQ(scene.geomobject_size(), 6);
    float fExtent = 0;
    for (const ScenePack::GeomObject& object : scene.geomobject())
    {
        EXPECT_EQ(object.object().name().rfind("Skybox", 0), 0u);
        for (const Vec3& p : Positions(object.meshframe(0).mesh(0), object.object().matrixframe(0).matrix()))
            fExtent = std::max({fExtent, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
    // The extent is the largest coordinate from the origin, 300000, and twice that is the edge of
    // a centred box.
    EXPECT_NEAR(2 * fExtent, 600000, 1);
    EXPECT_EQ(scene.textureimage_size(), 6);
}

TEST(SceneContent, PathCamerasKeepTheirRules)
{
    const ScenePack::Scene& scene = Manor();
    // The packs don't give the speed, so the paths are made again here and looked up by camera
    // name.
    std::map<std::string, TCameraPath> shipped;
    for (TCameraPath& path : MakeCameraPaths())
        shipped[path.name] = path;
    const std::regex pattern("Camera_(\\d+)_(\\d+)");
    std::map<int, int> groups;
    const CClearance clearance(scene);
    bool bDebugCamera = false;
    for (const ScenePack::Camera& camera : scene.camera())
    {
        const std::string& name = camera.object().name();
        bDebugCamera |= name == "Camera01";
        std::smatch match;
        if (!std::regex_match(name, match, pattern))
            continue;
        SCOPED_TRACE(name);
        // The first number in the name is the group; this counts the cameras of each.
        ++groups[std::stoi(match[1])];
        const ScenePack::ObjectProperties& node = camera.object();
        ASSERT_GT(node.matrixframe_size(), 1);
        EXPECT_LT(node.animtimestart(), node.animtimeend());
        // Value 5 of the projection is the cotangent of half the vertical angle, so 1.83 gives 2 *
        // atan(0.546), about 1.0 radian. The small margin in the checks allows for float rounding.
        const float fFov = 2 * std::atan(1 / camera.projectionmatrix().values(5));
        EXPECT_GE(fFov, 0.8f - 1e-4f);
        EXPECT_LE(fFov, 1.2f + 1e-4f);
        float fLength = 0, fNearest = 1e9f;
        std::set<std::vector<float>> keys;
        Vec3 previous{};
        for (int k = 0; k < node.matrixframe_size(); ++k)
        {
            const ScenePack::MatrixFrame& frame = node.matrixframe(k);
            EXPECT_EQ(frame.time(), PackGen::KeyTime(k));
            // Equal matrices fall together in the set, so it ends up smaller than the key count if
            // a key repeats.
            keys.insert(std::vector<float>(frame.matrix().values().begin(), frame.matrix().values().end()));
            const Vec3 eye = Transform({0, 0, 0}, frame.matrix());
            // Adds up the straight steps between the keys. Divided by the camera's speed, this
            // gives the seconds the path takes.
            if (k > 0)
                fLength += Length(eye - previous);
            previous = eye;
            EXPECT_GT(eye.z, kWaterLevel + kCameraClearance);
            fNearest = std::min(fNearest, clearance.Distance(eye));
        }
        EXPECT_EQ(keys.size(), size_t(node.matrixframe_size())) << "keys repeat";
        EXPECT_GE(fNearest, kCameraClearance);
        // Checked before the lookup below, since operator[] would add an empty path under a
        // missing name.
        ASSERT_TRUE(shipped.count(name));
        const float fSeconds = fLength / shipped[name].fSpeed;
        EXPECT_GE(fSeconds, 8);
        EXPECT_LE(fSeconds, 20);
    }
    EXPECT_TRUE(bDebugCamera);
    // Group 1 has five cameras and groups 2 to 9 four each, 37 in all. Camera01 doesn't fit the
    // pattern, which wants two numbers, and makes the 38th.
    std::map<int, int> expected{{1, 5}};
    for (int g = 2; g <= 9; ++g)
        expected[g] = 4;
    EXPECT_EQ(groups, expected);
    EXPECT_EQ(scene.camera_size(), 38);
}
} // namespace
