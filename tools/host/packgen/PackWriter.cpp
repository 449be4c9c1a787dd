/*
 * Builds scene packs in memory and writes them to disk as serialized ScenePack messages. Shapes
 * start as patches of vertices that AddPatch appends to a Geometry; FillMesh then checks a vertex
 * format and packs that Geometry into the byte strings of a mesh. Matrices are sampled key by key
 * through SetKeyPath, which a static object uses with a single key. MakeSyntheticPack joins these
 * steps into a whole scene, taking its varied values from one random state, so the order of the
 * draws is part of the result. WritePackFile is the last step and needs nothing but the finished
 * scene.
 */
#include "PackWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <thread>

#include "Image.h"

namespace PackGen
{
namespace
{
constexpr float kPi = 3.14159265358979f;

Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Normalize(const Vec3& v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector has no direction, so it becomes +Z instead of dividing by zero. CameraWorld
    // relies on this when eye and target coincide.
    return len > 0 ? Vec3{v.x / len, v.y / len, v.z / len} : Vec3{0, 0, 1};
}

// A patch of (nu + 1) x (nv + 1) vertices at position(u, v) in [0, 1]²; the
// normal is along du x dv, and each face is wound against it.
void AddPatch(Geometry& g, uint32_t nu, uint32_t nv, const std::function<Vec3(float, float)>& position,
              const std::function<Vec3(float, float)>& normal)
{
    // New indices are offset by the vertices already present, so patches can be appended to one
    // geometry: the second face of a box starts at vertex 4.
    const auto nBase = static_cast<uint32_t>(g.vertices.size());
    for (uint32_t j = 0; j <= nv; ++j)
        for (uint32_t i = 0; i <= nu; ++i)
        {
            // Both cell counts must be at least 1, or this divides zero by zero; the callers clamp
            // theirs or pass constants.
            const float u = float(i) / float(nu), v = float(j) / float(nv);
            Vertex vertex;
            vertex.position = position(u, v);
            vertex.normal = normal(u, v);
            vertex.u = u;
            // The texture coordinate runs against the patch's v: the first row gets 1 and the last
            // row 0.
            vertex.v = 1.0f - v;
            g.vertices.push_back(vertex);
        }
    // Indices are 16 bits wide and would wrap in a larger geometry; FillMesh turns such a geometry
    // away by its vertex count.
    const auto at = [&](uint32_t i, uint32_t j) { return static_cast<uint16_t>(nBase + j * (nu + 1) + i); };
    for (uint32_t j = 0; j < nv; ++j)
        for (uint32_t i = 0; i < nu; ++i)
        {
            // In a single cell with vertices 0 to 3 the triangles are 0, 2, 1 and 2, 3, 1. They
            // share the diagonal from 1 to 2, and both turn from dv towards du, which winds them
            // against the normal.
            g.indices.insert(g.indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
            g.indices.insert(g.indices.end(), {at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
        }
}

// The lengths of du and dv are the patch's size and their order picks the side it faces: swapping
// them flips both normal and winding.
void AddFlatPatch(Geometry& g, uint32_t nu, uint32_t nv, const Vec3& origin, const Vec3& du, const Vec3& dv)
{
    const Vec3 n = Normalize(Cross(du, dv));
    AddPatch(
        g, nu, nv,
        [&](float u, float v) {
            return Vec3{origin.x + du.x * u + dv.x * v, origin.y + du.y * u + dv.y * v, origin.z + du.z * u + dv.z * v};
        },
        [&](float, float) { return n; });
}

void Put(std::string& out, const void* pData, size_t nBytes)
{
    out.append(static_cast<const char*>(pData), nBytes);
}

// A xorshift step: the new state is also the result, so each call moves the caller's sequence on
// by one. A state of zero would stay zero, which is why MakeSyntheticPack adds 1 to the multiplied
// seed: seed 0 starts at 1.
uint32_t Random(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Rounds to the nearest whole number but never below 1, so a small scale still keeps one of each
// kind. At scale 0.1, 17 becomes 2 and 4 becomes 1. The scale must not be negative.
uint32_t Count(double fScale, uint32_t n)
{
    return std::max(1u, static_cast<uint32_t>(n * fScale + 0.5));
}
} // namespace

Matrix Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix Translation(const Vec3& t)
{
    Matrix m = Identity();
    m[12] = t.x, m[13] = t.y, m[14] = t.z;
    return m;
}

Matrix Scaling(const Vec3& s)
{
    Matrix m = Identity();
    m[0] = s.x, m[5] = s.y, m[10] = s.z;
    return m;
}

// With row vectors a positive angle turns +X towards +Y.
Matrix RotationZ(float fAngle)
{
    Matrix m = Identity();
    m[0] = std::cos(fAngle), m[1] = std::sin(fAngle);
    m[4] = -std::sin(fAngle), m[5] = std::cos(fAngle);
    return m;
}

// The order matters: scaling by 2 and then translating by 5 takes x = 1 to 7, while the reverse
// takes it to 12.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                m[4 * r + c] += a[4 * r + k] * b[4 * k + c];
    return m;
}

Matrix CameraWorld(const Vec3& eye, const Vec3& target)
{
    const Vec3 forward = Normalize(Sub(target, eye));
    Vec3 right = Cross(forward, Vec3{0, 0, 1});
    // Looking straight up or down makes the cross product vanish, so any horizontal axis will do.
    // The test must come before Normalize, which would turn the zero vector into +Z, parallel to
    // the view.
    if (right.x * right.x + right.y * right.y + right.z * right.z < 1e-12f)
        right = {1, 0, 0};
    right = Normalize(right);
    const Vec3 up = Cross(right, forward);
    // The rows are the camera's axes and then its position; forward is negated because the camera
    // looks along its -Z. From (10, 0, 0) towards the origin, forward is (-1, 0, 0), right is (0,
    // 1, 0) and up is (0, 0, 1).
    return {right.x,    right.y,    right.z,    0, up.x,  up.y,  up.z,  0,
            -forward.x, -forward.y, -forward.z, 0, eye.x, eye.y, eye.z, 1};
}

Matrix PerspectiveFov(float fFovY, float fAspect, float fNear, float fFar)
{
    const float yScale = 1.0f / std::tan(fFovY / 2), xScale = yScale / fAspect;
    Matrix m{};
    // Element 11 copies the view depth into w, and after the division by w depth is 0 at the near
    // plane and 1 at the far one. The two distances must differ.
    m[0] = xScale, m[5] = yScale, m[10] = fFar / (fFar - fNear), m[11] = 1, m[14] = -fNear * fFar / (fFar - fNear);
    return m;
}

Matrix Orthographic(float fWidth, float fHeight, float fNear, float fFar)
{
    Matrix m{};
    // Here w stays 1, so depth grows linearly from 0 at the near plane to 1 at the far one.
    m[0] = 2 / fWidth, m[5] = 2 / fHeight, m[10] = 1 / (fFar - fNear), m[14] = -fNear / (fFar - fNear), m[15] = 1;
    return m;
}

void SetMatrix(ScenePack::Matrix& out, const Matrix& m)
{
    // The values are a repeated field, so filling a used message without clearing it would leave
    // 32 of them.
    out.clear_values();
    for (const float value : m)
        out.add_values(value);
}

void SetColor(ScenePack::Color& out, float r, float g, float b, float a)
{
    out.set_r(r), out.set_g(g), out.set_b(b), out.set_a(a);
}

Geometry MakeQuad(float fWidth, float fHeight)
{
    return MakeGrid(1, 1, fWidth, fHeight);
}

// The grid is centred on the origin in the plane z = 0 and faces +Z. A square grid of 254 cells a
// side has 65,025 vertices; 255 cells give 65,536, one more than FillMesh accepts.
Geometry MakeGrid(uint32_t nCellsX, uint32_t nCellsY, float fWidth, float fHeight)
{
    Geometry g;
    AddFlatPatch(g, std::max(1u, nCellsX), std::max(1u, nCellsY), {-fWidth / 2, -fHeight / 2, 0}, {fWidth, 0, 0},
                 {0, fHeight, 0});
    return g;
}

// Each face has its own four corners, 24 vertices in all, so normals stay flat at the edges. For
// every face du x dv must point outwards: the bottom runs along -y to get -z.
Geometry MakeBox(const Vec3& s)
{
    Geometry g;
    const float x = s.x / 2, y = s.y / 2, z = s.z / 2;
    AddFlatPatch(g, 1, 1, {-x, -y, z}, {s.x, 0, 0}, {0, s.y, 0});  // top
    AddFlatPatch(g, 1, 1, {-x, y, -z}, {s.x, 0, 0}, {0, -s.y, 0}); // bottom
    AddFlatPatch(g, 1, 1, {x, -y, -z}, {0, s.y, 0}, {0, 0, s.z});  // +x
    AddFlatPatch(g, 1, 1, {-x, y, -z}, {0, -s.y, 0}, {0, 0, s.z}); // -x
    AddFlatPatch(g, 1, 1, {x, y, -z}, {-s.x, 0, 0}, {0, 0, s.z});  // +y
    AddFlatPatch(g, 1, 1, {-x, -y, -z}, {s.x, 0, 0}, {0, 0, s.z}); // -y
    return g;
}

Geometry MakeSphere(float fRadius, uint32_t nSegments)
{
    Geometry g;
    nSegments = std::max(3u, nSegments);
    const auto direction = [](float u, float v)
    {
        const float lon = 2 * kPi * u, lat = kPi * (v - 0.5f);
        return Vec3{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
    };
    // Twice as many steps go round as from pole to pole, which makes both angular steps equal. The
    // first and last columns coincide in position but differ in u, so the texture closes at the
    // seam. The direction has unit length and serves as the normal.
    AddPatch(
        g, 2 * nSegments, nSegments,
        [&](float u, float v)
        {
            const Vec3 d = direction(u, v);
            return Vec3{d.x * fRadius, d.y * fRadius, d.z * fRadius};
        },
        direction);
    return g;
}

Geometry MakeSkinnedStrip(uint32_t nSegments, uint32_t nBones, float fLength)
{
    Geometry g = MakeGrid(std::max(1u, nSegments), 1, fLength, fLength / float(std::max(1u, nSegments)));
    nBones = std::clamp(nBones, 1u, 70u);
    for (Vertex& vertex : g.vertices)
    {
        // MakeGrid centres the strip; the shift makes x run from 0 to the length, which the bone
        // position below depends on.
        vertex.position.x += fLength / 2;
        // This is the vertex's position counted in bones. With 5 bones and length 100, x = 30
        // gives 1.2: bone 1 weighs 0.8 and bone 2 weighs 0.2.
        const float t = nBones > 1 ? vertex.position.x / fLength * float(nBones - 1) : 0.0f;
        const auto a = std::min(static_cast<uint32_t>(t), nBones - 1);
        const uint32_t b = std::min(a + 1, nBones - 1);
        const float w = t - float(a);
        vertex.weights[0] = 1 - w;
        // At the far end, or with a single bone, both slots would name the same bone, so the first
        // takes the full weight and the second is marked empty.
        vertex.weights[1] = a == b ? 0 : w;
        vertex.weights[2] = 0;
        vertex.bones[0] = uint8_t(a);
        vertex.bones[1] = a == b ? 255 : uint8_t(b);
    }
    return g;
}

// Vertex count, order and indices stay as they were, so the result pairs with the source vertex by
// vertex. A sphere of radius 10 inflated by 2 gets radius 12, while a box's faces move apart
// because they share no corners.
Geometry Inflate(const Geometry& geometry, float fAmount)
{
    Geometry g = geometry;
    for (Vertex& v : g.vertices)
        v.position = {v.position.x + v.normal.x * fAmount, v.position.y + v.normal.y * fAmount,
                      v.position.z + v.normal.z * fAmount};
    return g;
}

Geometry Coloured(const Geometry& geometry, uint32_t nColour)
{
    Geometry out = geometry;
    for (Vertex& v : out.vertices)
        v.colour = nColour;
    return out;
}

bool FillMesh(ScenePack::Mesh& mesh, const Geometry& geometry, uint32_t nFormat, std::string& error)
{
    const uint32_t nPosition = nFormat & 0x400E;
    // The skinned layout needs the 0x1000 bit set and 0x8000 clear, as in 0x111C; the plain layout
    // has 0x002 as its position bits.
    const bool bSkinned = nPosition == 0x00C && (nFormat & 0x9000) == 0x1000;
    const uint32_t nSets = (nFormat >> 8) & 15;
    // All checks come before the first write to the mesh, so a refused format or size leaves it
    // unchanged.
    if ((nPosition != 0x002 && !bSkinned) || (nFormat & 0xFFFF0000u) || nSets > 8 || (nFormat & 0x6021))
    {
        error = "format " + std::to_string(nFormat) + " is not one the writer makes";
        return false;
    }
    if (geometry.vertices.size() > 65535)
    {
        error = "more than 65,535 vertices";
        return false;
    }
    std::string vertices;
    for (const Vertex& v : geometry.vertices)
    {
        // The order of these appends is the vertex layout. Format 0x212 takes 12 bytes of
        // position, 12 of normal and 16 for two coordinate sets, 40 in all; the skinned 0x111C
        // takes 48.
        Put(vertices, &v.position, 12);
        if (bSkinned)
        {
            Put(vertices, v.weights, 12);
            Put(vertices, v.bones, 4);
        }
        if (nFormat & 0x10)
            Put(vertices, &v.normal, 12);
        const uint32_t black = 0xFF000000;
        if (nFormat & 0x40)
            Put(vertices, &v.colour, 4);
        if (nFormat & 0x80)
            Put(vertices, &black, 4);
        for (uint32_t n = 0; n < nSets; ++n)
        {
            const float uv[2] = {v.u * float(n + 1), v.v * float(n + 1)};
            Put(vertices, uv, 8);
        }
    }
    std::string indices;
    for (const uint16_t index : geometry.indices)
        Put(indices, &index, 2);
    mesh.set_vertexformat(static_cast<int32_t>(nFormat));
    // Both counts are in elements, not bytes: a box has 36 indices in 72 bytes.
    mesh.set_numvertices(static_cast<int32_t>(geometry.vertices.size()));
    mesh.set_vertices(vertices);
    mesh.set_numindices(static_cast<int32_t>(geometry.indices.size()));
    mesh.set_indices(indices);
    return true;
}

void SetStaticKey(ScenePack::ObjectProperties& object, const Matrix& m)
{
    SetKeyPath(object, 1, [&](int32_t) { return m; });
}

void SetKeyPath(ScenePack::ObjectProperties& object, int32_t nKeys, const std::function<Matrix(int32_t)>& keyMatrix)
{
    // Existing keys are replaced, not extended. With no keys the start and end times are both 0.
    object.clear_matrixframe();
    for (int32_t k = 0; k < nKeys; ++k)
    {
        ScenePack::MatrixFrame& frame = *object.add_matrixframe();
        // Times come from the key number, so the rounding down does not add up: keys 1, 2 and 3
        // fall at 33, 66 and 100 ms, and a path of 1,001 keys ends at 33,333 ms.
        frame.set_time(KeyTime(k));
        SetMatrix(*frame.mutable_matrix(), keyMatrix(k));
    }
    object.set_animtimestart(0);
    object.set_animtimeend(nKeys > 0 ? KeyTime(nKeys - 1) : 0);
}

bool WritePackFile(const ScenePack::Scene& scene, const std::string& path, std::string& error)
{
    std::string bytes;
    // The partial form does not insist on required fields being set. Serializing before the file
    // is opened means that a failure here leaves an existing file alone.
    if (!scene.SerializePartialToString(&bytes))
    {
        error = "the pack does not serialize";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so the stream is tested afterwards; the one test covers
    // a failed open, write or flush.
    out.close();
    if (!out)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

ScenePack::Scene MakeSyntheticPack(double fScale, uint32_t nSeed)
{
    ScenePack::Scene scene;
    scene.set_metadata("{\"generator\": \"packgen synthetic\"}");
    uint32_t state = nSeed * 2654435761u + 1;

    // Images: (side, format, count at scale 1), about 139 MB in all.
    struct ImageClass
    {
        uint32_t nSide;
        DdsFormat format;
        uint32_t nCount;
    };
    // Only the counts follow the scale; the sides are used as listed. At scale 1 this makes 279
    // images.
    const ImageClass classes[] = {{2048, DdsFormat::Dxt1, 4},  {1024, DdsFormat::Dxt1, 120},
                                  {1024, DdsFormat::Dxt5, 17}, {512, DdsFormat::Dxt1, 107},
                                  {256, DdsFormat::Dxt1, 30},  {256, DdsFormat::A8R8G8B8, 1}};
    struct ImageJob
    {
        uint32_t nSide;
        DdsFormat format;
        uint32_t nSeed;
        uint32_t c0, c1;
    };
    std::vector<ImageJob> jobs;
    // The draws happen here, in one thread and in braces, which evaluate from left to right, so
    // every job's seed and colours are fixed before the threads start.
    for (const ImageClass& c : classes)
        for (uint32_t n = 0; n < Count(fScale, c.nCount); ++n)
            jobs.push_back({c.nSide, c.format, Random(state), Random(state) | 0xFF000000, Random(state) | 0x80000000});
    // Sized in advance so that each thread writes to its own elements: the vector never grows
    // under them and needs no lock.
    std::vector<std::string> files(jobs.size());
    {
        // Each image depends on its own seed only, so threads keep the output fixed.
        const unsigned nThreads = std::max(1u, std::thread::hardware_concurrency());
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < nThreads; ++t)
            threads.emplace_back(
                [&, t]
                {
                    // Each thread takes every nThreads-th job: with four threads, thread 1 does 1,
                    // 5, 9 and so on. The jobs are grouped by image class, so this spreads the
                    // large ones.
                    for (size_t i = t; i < jobs.size(); i += nThreads)
                    {
                        Image image;
                        std::string error;
                        MakeProceduralImage("noise", jobs[i].nSide, jobs[i].nSide, jobs[i].c0, jobs[i].c1, 16,
                                            jobs[i].nSeed, image, error);
                        files[i] = WriteDds(image, jobs[i].format, true);
                    }
                });
        // The threads use the local jobs and files by reference, so they must finish before the
        // results are read below.
        for (std::thread& thread : threads)
            thread.join();
    }
    for (size_t i = 0; i < files.size(); ++i)
    {
        ScenePack::TextureImage& image = *scene.add_textureimage();
        image.set_name("Texture" + std::to_string(i) + ".dds");
        image.set_data(std::move(files[i]));
    }

    // Objects: animated camera targets, meshless dummies, then meshes.
    const uint32_t nTargets = Count(fScale, 36), nDummies = Count(fScale, 8), nMeshObjects = Count(fScale, 230);
    const uint32_t nImages = static_cast<uint32_t>(files.size());
    const auto path = [&](ScenePack::ObjectProperties& object, float fPhase)
    {
        SetKeyPath(object, 1001,
                   [&](int32_t k)
                   {
                       // The 1,001 keys sweep 2 radians of a circle, starting at the phase.
                       const float a = fPhase + float(k) * 0.002f;
                       return Translation({1000 * std::cos(a), 1000 * std::sin(a), 200 + 50 * std::sin(3 * a)});
                   });
    };
    for (uint32_t n = 0; n < nTargets; ++n)
    {
        ScenePack::ObjectProperties& object = *scene.add_geomobject()->mutable_object();
        object.set_name("Camera_Target" + std::to_string(n));
        path(object, float(n));
    }
    for (uint32_t n = 0; n < nDummies; ++n)
    {
        ScenePack::ObjectProperties& object = *scene.add_geomobject()->mutable_object();
        object.set_name("Dummy" + std::to_string(n));
        SetStaticKey(object, Translation({float(n) * 100, 0, 0}));
    }
    uint32_t nMaterial = 0;
    for (uint32_t n = 0; n < nMeshObjects; ++n)
    {
        ScenePack::GeomObject& object = *scene.add_geomobject();
        object.mutable_object()->set_name("Object" + std::to_string(n));
        // One object in five gets a parent, and the remainder keeps the name among the dummies
        // that exist: with 8 of them, object 9 hangs on Dummy1.
        if (n % 5 == 4)
            object.mutable_object()->set_parentname("Dummy" + std::to_string(n % nDummies));
        SetStaticKey(*object.mutable_object(),
                     Translation({float(Random(state) % 4000), float(Random(state) % 4000), 0}));
        ScenePack::MeshFrame& frame = *object.add_meshframe();
        frame.set_time(0);
        // Three objects in ten carry two meshes, so 230 objects give 299.
        const uint32_t nMeshes = n % 10 < 3 ? 2 : 1;
        for (uint32_t m = 0; m < nMeshes; ++m)
        {
            // With 35 to 70 cells a side a mesh has at most 5,041 vertices, well within FillMesh's
            // limit.
            const uint32_t nCells = 35 + Random(state) % 36;
            const uint32_t nFormat = n == 0 ? kFvfTex3 : (n % 50 == 1 ? kFvfTex1 : kFvfTex2);
            ScenePack::Mesh& mesh = *frame.add_mesh();
            std::string error;
            FillMesh(mesh, MakeGrid(nCells, nCells, 500, 500), nFormat, error);
            ScenePack::Material& material = *scene.add_material();
            material.set_name("Material" + std::to_string(nMaterial++));
            mesh.set_materialname(material.name());
            SetColor(*material.mutable_diffuse(), 1, 1, 1, 1);
            SetColor(*material.mutable_ambient(), 1, 1, 1, 1);
            SetColor(*material.mutable_specular(), 0, 0, 0, 1);
            SetColor(*material.mutable_emissive(), 0, 0, 0, 1);
            material.set_power(10);
            material.set_twosided(false);
            const char* roles[] = {"Diffuse", "Light"};
            for (uint32_t r = 0; r < (nFormat == kFvfTex1 ? 1u : 2u); ++r)
            {
                ScenePack::TextureMap& map = *material.add_texturemap();
                map.set_typename_(roles[r]);
                map.set_texcoordchannel(static_cast<int32_t>(r));
                // The counter has already moved on, so the first material starts at Texture2 and,
                // with a second map, adds Texture3. The remainder wraps the number to an image
                // that exists.
                map.add_texture("Texture" + std::to_string((nMaterial * 2 + r) % nImages) + ".dds");
            }
        }
    }

    ScenePack::Light& light = *scene.add_light();
    light.mutable_object()->set_name("Sun");
    SetStaticKey(*light.mutable_object(), Scaling({0.001f, 0.001f, 0.001f}));
    light.set_type(ScenePack::Light::DIRECTIONAL);
    SetColor(*light.mutable_diffuse(), 1, 1, 0.9f, 1);
    SetColor(*light.mutable_specular(), 1, 1, 1, 1);
    SetColor(*light.mutable_ambient(), 0.2f, 0.2f, 0.2f, 1);

    const uint32_t nCameras = Count(fScale, 38);
    for (uint32_t n = 0; n < nCameras; ++n)
    {
        ScenePack::Camera& camera = *scene.add_camera();
        // Cameras are named in groups of four: n = 5 is Camera_1_1.
        camera.mutable_object()->set_name("Camera_" + std::to_string(n / 4) + "_" + std::to_string(n % 4));
        SetKeyPath(*camera.mutable_object(), 1001,
                   [&](int32_t k)
                   {
                       const float a = float(n) + float(k) * 0.001f;
                       return CameraWorld({3000 * std::cos(a), 3000 * std::sin(a), 500}, {0, 0, 0});
                   });
        // Fields of view run from 26 to 58 degrees and are turned into radians for PerspectiveFov.
        const float fFov = (26.0f + float(n % 33)) * kPi / 180;
        SetMatrix(*camera.mutable_projectionmatrix(), PerspectiveFov(fFov, 16.0f / 9, n == 0 ? 1000.0f : 100.0f, 1e6f));
    }
    SetColor(*scene.mutable_environment()->mutable_ambient(), 1, 1, 1, 1);
    return scene;
}
} // namespace PackGen
