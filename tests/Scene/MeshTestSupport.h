#pragma once
// Index lists, pack messages and stand-ins for a mesh's owner, scene and
// occluders, for the mesh tests and benchmarks.

#include <gtest/gtest.h>

#include <d3dx9math.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/Geometry/MeshServices.h"
#include "Scene/Scene.pb.h"

namespace MeshTest
{
struct IndexedMesh
{
    std::vector<D3DXVECTOR3> positions;
    std::vector<uint16_t> indices;
};

// side x side vertices in rows, two faces per cell, in row order.
inline IndexedMesh Grid(int side)
{
    IndexedMesh mesh;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            mesh.positions.emplace_back(float(x), float(y), 0.0f);
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x)
        {
            const uint16_t v = uint16_t(y * side + x), s = uint16_t(side);
            mesh.indices.insert(mesh.indices.end(),
                                {v, uint16_t(v + s + 1), uint16_t(v + 1), v, uint16_t(v + s), uint16_t(v + s + 1)});
        }
    return mesh;
}

// A UV sphere of radius 1 with its seam column doubled.
inline IndexedMesh Sphere(int rings, int segments)
{
    IndexedMesh mesh;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
        {
            const float theta = 3.14159265f * float(r) / float(rings);
            const float phi = 6.2831853f * float(s % segments) / float(segments);
            mesh.positions.emplace_back(sinf(theta) * cosf(phi), sinf(theta) * sinf(phi), cosf(theta));
        }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            const uint16_t a = uint16_t(r * row + s), b = uint16_t(a + row);
            mesh.indices.insert(mesh.indices.end(), {a, uint16_t(a + 1), b, uint16_t(a + 1), uint16_t(b + 1), b});
        }
    return mesh;
}

// The same surface with its faces and its vertex numbers in random order.
inline IndexedMesh Shuffled(const IndexedMesh& mesh, uint32_t nSeed)
{
    std::mt19937 random(nSeed);
    std::vector<uint16_t> order(mesh.positions.size());
    std::iota(order.begin(), order.end(), uint16_t(0));
    std::shuffle(order.begin(), order.end(), random);
    IndexedMesh out;
    out.positions.resize(mesh.positions.size());
    for (size_t i = 0; i < order.size(); ++i)
        out.positions[order[i]] = mesh.positions[i];
    std::vector<size_t> faces(mesh.indices.size() / 3);
    std::iota(faces.begin(), faces.end(), size_t(0));
    std::shuffle(faces.begin(), faces.end(), random);
    for (size_t f : faces)
        for (int k = 0; k < 3; ++k)
            out.indices.push_back(order[mesh.indices[f * 3 + k]]);
    return out;
}

// Faces over random vertices: no order helps much.
inline IndexedMesh RandomFaces(int nVertices, int nFaces, uint32_t nSeed)
{
    std::mt19937 random(nSeed);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::uniform_int_distribution<int> vertex(0, nVertices - 1);
    IndexedMesh mesh;
    for (int i = 0; i < nVertices; ++i)
        mesh.positions.emplace_back(coordinate(random), coordinate(random), coordinate(random));
    for (int i = 0; i < nFaces * 3; ++i)
        mesh.indices.push_back(uint16_t(vertex(random)));
    return mesh;
}

// Small triangles at random places in [-1, 1]^3.
inline IndexedMesh TriangleSoup(int nTriangles, uint32_t nSeed)
{
    std::mt19937 random(nSeed);
    std::uniform_real_distribution<float> place(-1.0f, 1.0f), offset(-0.15f, 0.15f);
    IndexedMesh mesh;
    for (int k = 0; k < nTriangles; ++k)
    {
        const D3DXVECTOR3 centre(place(random), place(random), place(random));
        for (int c = 0; c < 3; ++c)
        {
            mesh.positions.push_back(centre + D3DXVECTOR3(offset(random), offset(random), offset(random)));
            mesh.indices.push_back(uint16_t(mesh.indices.size()));
        }
    }
    return mesh;
}

// Scale, then yaw, pitch and a little roll, then the move.
inline D3DXMATRIX Transform(const D3DXVECTOR3& scale, float fYaw, float fPitch, const D3DXVECTOR3& move)
{
    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
    D3DXMatrixRotationYawPitchRoll(&r, fYaw, fPitch, 0.3f * fYaw);
    D3DXMatrixTranslation(&t, move.x, move.y, move.z);
    return s * r * t;
}

// Vertices fetched per face through an LRU post-transform cache of the size.
inline double CacheMissRatio(const uint16_t* pIndices, size_t nFaces, unsigned nCacheSize)
{
    if (nFaces == 0)
        return 0.0;
    std::list<uint16_t> cache;
    size_t nMisses = 0;
    for (size_t i = 0; i < nFaces * 3; ++i)
    {
        const auto it = std::find(cache.begin(), cache.end(), pIndices[i]);
        if (it != cache.end())
            cache.erase(it);
        else
            ++nMisses;
        cache.push_front(pIndices[i]);
        if (cache.size() > nCacheSize)
            cache.pop_back();
    }
    return double(nMisses) / double(nFaces);
}

// Position, normal (0, 0, -1) and one texture set from x and y: format 0x112.
inline std::string StaticVertices(const std::vector<D3DXVECTOR3>& positions)
{
    std::string bytes;
    for (const D3DXVECTOR3& p : positions)
    {
        const float v[8] = {p.x, p.y, p.z, 0.0f, 0.0f, -1.0f, p.x, p.y};
        bytes.append(reinterpret_cast<const char*>(v), sizeof(v));
    }
    return bytes;
}

// XYZB4 | LASTBETA_UBYTE4 | NORMAL | TEX1: position, three weights, four
// bone slots, normal, one texture set.
inline std::string BlendedVertices(const std::vector<D3DXVECTOR3>& positions)
{
    std::string bytes;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const D3DXVECTOR3& p = positions[i];
        const float head[6] = {p.x, p.y, p.z, 0.5f, 0.25f, 0.25f};
        const uint8_t bones[4] = {uint8_t(i), 1, 2, 0xFF};
        const float tail[5] = {0.0f, 0.0f, -1.0f, p.x, p.y};
        bytes.append(reinterpret_cast<const char*>(head), sizeof(head));
        bytes.append(reinterpret_cast<const char*>(bones), sizeof(bones));
        bytes.append(reinterpret_cast<const char*>(tail), sizeof(tail));
    }
    return bytes;
}

// Position, normal and one texture set per vertex: format 0x112.
struct TexturedVertex
{
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    float s, t;
};

inline std::string TexturedVertices(const std::vector<TexturedVertex>& vertices)
{
    static_assert(sizeof(TexturedVertex) == 32, "TexturedVertex layout");
    return std::string(reinterpret_cast<const char*>(vertices.data()), vertices.size() * sizeof(TexturedVertex));
}

// Triangle (0, 1, 2) maps s along +x, triangle (0, 2, 3) along -x: the two
// shared corners need two frames each.
inline std::vector<TexturedVertex> MirroredQuad()
{
    const D3DXVECTOR3 n(0, 0, -1);
    return {{{0, 0, 0}, n, 0, 0}, {{1, 0, 0}, n, 1, 0}, {{1, 1, 0}, n, 1, 1}, {{0, 1, 0}, n, 2, 1}};
}
inline const std::vector<uint16_t> kQuadIndices = {0, 1, 2, 0, 2, 3};

// A side x side grid with s = x, t = y, or with s mirrored at the middle
// column (side odd) so that the vertices on that column split.
inline std::vector<TexturedVertex> GridVertices(int side, bool bMirrored, int rows = 0)
{
    std::vector<TexturedVertex> vertices;
    const float middle = float(side / 2);
    for (int y = 0; y < (rows ? rows : side); ++y)
        for (int x = 0; x < side; ++x)
            vertices.push_back(
                {{float(x), float(y), 0}, {0, 0, -1}, bMirrored ? fabsf(float(x) - middle) : float(x), float(y)});
    return vertices;
}

// Faces of a grid of columns x rows vertices, in row order.
inline std::vector<uint16_t> GridIndices(int columns, int rows)
{
    std::vector<uint16_t> indices;
    for (int y = 0; y + 1 < rows; ++y)
        for (int x = 0; x + 1 < columns; ++x)
        {
            const uint16_t v = uint16_t(y * columns + x), s = uint16_t(columns);
            indices.insert(indices.end(),
                           {v, uint16_t(v + s + 1), uint16_t(v + 1), v, uint16_t(v + s), uint16_t(v + s + 1)});
        }
    return indices;
}

inline std::string IndexBytes(const std::vector<uint16_t>& indices)
{
    return std::string(reinterpret_cast<const char*>(indices.data()), indices.size() * 2);
}

inline ScenePack::Mesh Message(uint32_t fvf, int nVertices, const std::string& vertices, int nIndices,
                               const std::string& indices, const std::string& material = "Stone")
{
    ScenePack::Mesh message;
    message.set_materialname(material);
    message.set_vertexformat(int32_t(fvf));
    message.set_numvertices(nVertices);
    message.set_vertices(vertices);
    message.set_numindices(nIndices);
    message.set_indices(indices);
    return message;
}

inline ScenePack::Mesh TexturedMessage(const std::vector<TexturedVertex>& vertices,
                                       const std::vector<uint16_t>& indices, const std::string& material = "Stone")
{
    return Message(0x112, int(vertices.size()), TexturedVertices(vertices), int(indices.size()), IndexBytes(indices),
                   material);
}

inline ScenePack::Mesh StaticMessage(const IndexedMesh& mesh, const std::string& material = "Stone")
{
    return Message(0x112, int(mesh.positions.size()), StaticVertices(mesh.positions), int(mesh.indices.size()),
                   IndexBytes(mesh.indices), material);
}

// A bar along x from 0 to 4 of two quads, blended: the vertices at x < 2
// follow bone slot 0, the others slot 1. Format XYZB4 | LASTBETA_UBYTE4 |
// NORMAL | TEX1.
inline ScenePack::Mesh BlendedBar(const std::vector<std::string>& bones)
{
    std::string bytes;
    for (int x = 0; x <= 4; x += 2)
        for (int y = 0; y <= 1; ++y)
        {
            const float position[3] = {float(x), float(y), 0};
            const float weights[3] = {1, 0, 0};
            const uint8_t slots[4] = {uint8_t(x < 2 ? 0 : 1), 0xFF, 0xFF, 0xFF};
            const float rest[5] = {0, 0, -1, float(x) / 4, float(y)};
            bytes.append(reinterpret_cast<const char*>(position), 12);
            bytes.append(reinterpret_cast<const char*>(weights), 12);
            bytes.append(reinterpret_cast<const char*>(slots), 4);
            bytes.append(reinterpret_cast<const char*>(rest), 20);
        }
    const std::vector<uint16_t> indices = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
    ScenePack::Mesh message = Message(D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1, 6, bytes,
                                      int(indices.size()), IndexBytes(indices));
    for (size_t i = 0; i < bones.size(); ++i)
    {
        ScenePack::Bone* pBone = message.add_bone();
        pBone->set_name(bones[i]);
        pBone->set_index(int32_t(i));
    }
    return message;
}

// Places a camera at the eye aimed at the target, near 1, far 1000, updates
// its world matrix and applies it (publishing its planes).
inline void ApplyCamera(Camera& camera, const D3DXVECTOR3& eye, const D3DXVECTOR3& target,
                        IDirect3DDevice9* pDevice = nullptr)
{
    Object root("Root");
    root.AddChild(&camera);
    camera.SetNear(1);
    camera.SetFar(1000);
    camera.SetLocalPosition(eye.x, eye.y, eye.z);
    camera.SetTargetPoint(target.x, target.y, target.z);
    root.UpdateHierarchy();
    root.RemoveChild(&camera);
    camera.Apply(pDevice);
}

// Unlit, unculled, untextured drawing in the texture factor's colour and
// alpha, which an object's render-state override then sets.
inline void DrawInTextureFactor(IDirect3DDevice9* pDevice)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetRenderState(D3DRS_LIGHTING, FALSE);
    cache.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    cache.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    cache.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    cache.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    cache.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    pDevice->SetTexture(0, nullptr);
}

// A camera at (0, −100, 0) aimed at the origin, aspect and field of view 1.
inline void ApplyCameraOnMinusY(Camera& camera, IDirect3DDevice9* pDevice = nullptr)
{
    camera.SetAspect(1.0f);
    camera.SetFov(1.0f);
    ApplyCamera(camera, D3DXVECTOR3(0, -100, 0), D3DXVECTOR3(0, 0, 0), pDevice);
}

class FakeOwner : public IMeshOwner
{
public:
    explicit FakeOwner(const std::string& name = "Door") : m_Name(name) { D3DXMatrixIdentity(&m_World); }
    const std::string& GetName() const override { return m_Name; }
    const D3DXMATRIX& GetWorldMatrix() const override { return m_World; }
    bool IsOcclusionTestEnabled() const override { return m_bOcclusionTest; }
    Object* GetSceneNode() override { return m_pNode; }

    std::string m_Name;
    D3DXMATRIX m_World;
    bool m_bOcclusionTest = true;
    Object* m_pNode = nullptr;
};

class FakeScene : public IMeshScene
{
public:
    Material* FindMaterial(const std::string& name) override
    {
        const auto it = m_Materials.find(name);
        return it == m_Materials.end() ? nullptr : it->second;
    }
    Object* FindObject(const std::string& name) override
    {
        const auto it = m_Objects.find(name);
        return it == m_Objects.end() ? nullptr : it->second;
    }

    std::map<std::string, Material*> m_Materials;
    std::map<std::string, Object*> m_Objects;
};

class FakeOccluders : public IOccluderSet
{
public:
    const std::vector<OcclusionVolume>& GetVolumes() const override
    {
        ++m_nReads;
        return m_Volumes;
    }

    std::vector<OcclusionVolume> m_Volumes;
    mutable int m_nReads = 0; // one per occlusion test
};

// Meshes of the owner "Door" whose material "Stone" the scene holds.
class StoneMeshTest : public testing::Test
{
protected:
    StoneMeshTest() { m_Scene.m_Materials["Stone"] = &m_Material; }

    Material m_Material;
    FakeScene m_Scene;
    FakeOwner m_Owner;
};
} // namespace MeshTest
