#pragma once
// Scenes loaded on the suite's real device from a folder of packs: the
// build's packs copied in under a three-letter extension (a pack's textures
// folder is its name without the last four characters), packs written by
// the test, and the folder as the current one and as a mounted storage.

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "Engine/Scene/Scene.h"
#include "Engine/Utils/DiskStorage.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Support/SuiteDevice.h"
#include "Engine/Scene/GeomObject.h"
#include "Scene/Scene.pb.h"
#include "SceneNodeTestSupport.h"
#include "Support/TestPaths.h"

namespace SceneTest
{
// Steps in the order the load reports them.
class ProgressRecorder : public Scene::CLoadingProgressHandler
{
public:
    int OnLoadingProgress(int32_t nStep, int32_t nTotal) override
    {
        m_Calls.emplace_back(nStep, nTotal);
        return 0;
    }
    std::vector<std::pair<int32_t, int32_t>> m_Calls;
};

// Position, normal and colour per vertex (format 0x52), triangles wound for
// Direct3D's default culling as seen from -y.
inline ScenePack::Mesh ColouredBox(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi, D3DCOLOR colour,
                                   const std::string& material)
{
    struct Face
    {
        D3DXVECTOR3 normal, corners[4];
    };
    const Face faces[6] = {
        {{0, -1, 0}, {{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}}},
        {{0, 1, 0}, {{hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}}},
        {{-1, 0, 0}, {{lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}}},
        {{1, 0, 0}, {{hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}}},
        {{0, 0, 1}, {{lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}}},
        {{0, 0, -1}, {{lo.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}}}};
    std::string vertices, indices;
    uint16_t nBase = 0;
    for (const Face& face : faces)
    {
        for (const D3DXVECTOR3& p : face.corners)
        {
            const float values[6] = {p.x, p.y, p.z, face.normal.x, face.normal.y, face.normal.z};
            vertices.append(reinterpret_cast<const char*>(values), sizeof(values));
            vertices.append(reinterpret_cast<const char*>(&colour), 4);
        }
        const uint16_t quad[6] = {nBase, uint16_t(nBase + 1), uint16_t(nBase + 2),
                                  nBase, uint16_t(nBase + 2), uint16_t(nBase + 3)};
        indices.append(reinterpret_cast<const char*>(quad), sizeof(quad));
        nBase = uint16_t(nBase + 4);
    }
    ScenePack::Mesh mesh;
    mesh.set_materialname(material);
    mesh.set_vertexformat(0x52);
    mesh.set_numvertices(24);
    mesh.set_vertices(vertices);
    mesh.set_numindices(36);
    mesh.set_indices(indices);
    return mesh;
}

// A flat quad in the object's XY plane from lo to hi (format 0x52).
inline ScenePack::Mesh Quad(float x0, float y0, float x1, float y1, const std::string& material)
{
    const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    std::string vertices;
    const D3DCOLOR white = 0xFFFFFFFF;
    for (const auto& c : corners)
    {
        const float values[6] = {c[0], c[1], 0, 0, 0, 1};
        vertices.append(reinterpret_cast<const char*>(values), sizeof(values));
        vertices.append(reinterpret_cast<const char*>(&white), 4);
    }
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    ScenePack::Mesh mesh;
    mesh.set_materialname(material);
    mesh.set_vertexformat(0x52);
    mesh.set_numvertices(4);
    mesh.set_vertices(vertices);
    mesh.set_numindices(6);
    mesh.set_indices(std::string(reinterpret_cast<const char*>(quad), sizeof(quad)));
    return mesh;
}

// A node record with one key.
inline void SetNode(ScenePack::ObjectProperties& node, const std::string& name, const D3DXMATRIX& m,
                    const std::string& parent = "")
{
    node.set_name(name);
    if (!parent.empty())
        node.set_parentname(parent);
    ScenePack::MatrixFrame& frame = *node.add_matrixframe();
    frame.set_time(0);
    SceneNodeTestSupport::SetValues(*frame.mutable_matrix(), m);
}

inline ScenePack::GeomObject& AddObject(ScenePack::Scene& pack, const std::string& name, const D3DXMATRIX& m,
                                        const std::string& parent = "")
{
    ScenePack::GeomObject& object = *pack.add_geomobject();
    SetNode(*object.mutable_object(), name, m, parent);
    return object;
}

// A mesh of the object's first (and only) mesh frame, at time 0.
inline void AddMesh(ScenePack::GeomObject& object, const ScenePack::Mesh& mesh)
{
    ScenePack::MeshFrame& frame = object.meshframe_size() ? *object.mutable_meshframe(0) : *object.add_meshframe();
    frame.set_time(0);
    *frame.add_mesh() = mesh;
}

inline void SetColour(ScenePack::Color& colour, float r, float g, float b, float a)
{
    colour.set_r(r), colour.set_g(g), colour.set_b(b), colour.set_a(a);
}

inline ScenePack::Material& AddMaterial(ScenePack::Scene& pack, const std::string& name)
{
    ScenePack::Material& material = *pack.add_material();
    material.set_name(name);
    for (ScenePack::Color* pColour : {material.mutable_diffuse(), material.mutable_ambient(),
                                      material.mutable_specular(), material.mutable_emissive()})
        SetColour(*pColour, 1, 1, 1, 1);
    material.set_power(1);
    material.set_twosided(false);
    return material;
}

inline D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    return *D3DXMatrixIdentity(&m);
}

inline D3DXMATRIX At(float x, float y, float z)
{
    D3DXMATRIX m;
    return *D3DXMatrixTranslation(&m, x, y, z);
}

// "Camera01" at (0, -500, 0) looking at the origin, Z up, field of view 0.8,
// square, near 10 and far 5000.
inline void AddCameraOnMinusY(ScenePack::Scene& pack)
{
    ScenePack::Camera& camera = *pack.add_camera();
    D3DXMATRIX view, world, projection;
    const D3DXVECTOR3 eye(0, -500, 0), at(0, 0, 0), up(0, 0, 1);
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    D3DXMatrixInverse(&world, nullptr, &view);
    SetNode(*camera.mutable_object(), "Camera01", world);
    D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 1.0f, 10.0f, 5000.0f);
    SceneNodeTestSupport::SetValues(*camera.mutable_projectionmatrix(), projection);
}

class SceneDeviceTest : public SuiteDevice<256, 256>
{
protected:
    static void SetUpTestSuite()
    {
        SuiteDevice::SetUpTestSuite();
        s_Folder = TestPaths::FreshFolder("scenes");
    }

    void SetUp() override
    {
        SuiteDevice::SetUp();
        char szCurrent[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, szCurrent);
        m_PreviousFolder = szCurrent;
        SetCurrentDirectoryA(s_Folder.c_str());
        m_Folder.SetRootPath(s_Folder);
        GetMainStorage().AddStorage(&m_Folder, true);
    }
    void TearDown() override
    {
        GetMainStorage().RemoveStorage(&m_Folder);
        SetCurrentDirectoryA(m_PreviousFolder.c_str());
        SuiteDevice::TearDown();
    }

    // A build pack under the name given ("Fixture.sss").
    static std::string CopyPack(const std::string& packName, const std::string& fileName)
    {
        CopyFileA(TestPaths::Pack(packName).c_str(), (s_Folder + "\\" + fileName).c_str(), FALSE);
        return fileName;
    }
    // Every required field set: a fault of the test's own making would
    // only show as a failed parse.
    static std::string WritePack(const std::string& fileName, const ScenePack::Scene& pack)
    {
        EXPECT_TRUE(pack.IsInitialized()) << fileName << ": " << pack.InitializationErrorString();
        std::ofstream out(s_Folder + "\\" + fileName, std::ios::binary | std::ios::trunc);
        pack.SerializeToOstream(&out);
        return fileName;
    }
    static std::string Path(const std::string& name) { return s_Folder + "\\" + name; }

    inline static std::string s_Folder;
    Storage::CDiskStorage m_Folder;
    std::string m_PreviousFolder;
};

// The materials find the scenes' own fixed-function effects
// (tests/data/Scene/Effects) through a manager made anew for each test.
class SceneEffectsTest : public SceneDeviceTest
{
protected:
    void SetUp() override
    {
        SceneDeviceTest::SetUp();
        EffectManager::Shutdown();
        m_Effects.SetRootPath(TestPaths::Data("Scene/Effects"));
        GetMainStorage().AddStorage(&m_Effects, true);
    }
    void TearDown() override
    {
        EffectManager::Shutdown();
        GetMainStorage().RemoveStorage(&m_Effects);
        SceneDeviceTest::TearDown();
    }

    Storage::CDiskStorage m_Effects;
};

// Names of the registered nodes, in the registry's order.
inline std::vector<std::string> RegisteredNames(const Scene& scene)
{
    std::vector<std::string> names;
    for (const auto& entry : scene.GetObjects())
        names.push_back(entry.first);
    return names;
}

// How many nodes of that name hang anywhere below the root.
inline int CountInTree(const Scene& scene, const std::string& name)
{
    int n = 0;
    scene.GetRoot()->ForEachDescendant([&](Object* pNode) { n += pNode->GetName() == name; });
    return n;
}
} // namespace SceneTest
