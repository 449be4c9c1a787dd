#pragma once
// A scene of geometry objects made in code for the static-object tree: boxes
// at world places under one root, registered by name.

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "MeshTestSupport.h"
#include "Engine/Scene/GeomObject.h"
#include "Scene/OctreeManager.h"

namespace StaticSceneSupport
{
using namespace MeshTest;

// One mesh whose box runs from lo to hi: a triangle from lo to hi.
inline ScenePack::GeomObject BoxObject(const std::string& name, const D3DXVECTOR3& lo, const D3DXVECTOR3& hi,
                                       const std::vector<std::string>& bones = {})
{
    ScenePack::GeomObject message;
    message.mutable_object()->set_name(name);
    IndexedMesh box = {{lo, hi, D3DXVECTOR3(hi.x, lo.y, lo.z)}, {0, 1, 2}};
    ScenePack::Mesh& mesh = *message.add_meshframe()->add_mesh();
    mesh = StaticMessage(box);
    if (!bones.empty())
        mesh = Message(0x111C, 3, BlendedVertices(box.positions), 3, IndexBytes(box.indices));
    for (const std::string& bone : bones)
    {
        ScenePack::Bone* pBone = mesh.add_bone();
        pBone->set_name(bone);
        pBone->set_index(mesh.bone_size() - 1);
    }
    return message;
}

class StaticScene : public IStaticObjectScene
{
public:
    StaticScene() : m_Root("SceneRoot") {}

    // Registered and hung below the parent (the root when null).
    GeomObject* Add(const ScenePack::GeomObject& message, Object* pParent = nullptr)
    {
        auto pObject = std::make_unique<GeomObject>(message, &m_MeshScene);
        GeomObject* p = pObject.get();
        (pParent ? pParent : &m_Root)->AddChild(p);
        m_Objects[p->GetName()] = std::move(pObject);
        return p;
    }
    GeomObject* Add(const std::string& name, const D3DXVECTOR3& lo, const D3DXVECTOR3& hi)
    {
        return Add(BoxObject(name, lo, hi));
    }
    void Remove(const std::string& name) { m_Objects.erase(name); }

    std::vector<GeomObject*> GetGeomObjects() const override
    {
        std::vector<GeomObject*> objects;
        for (const auto& entry : m_Objects)
            objects.push_back(entry.second.get());
        return objects;
    }
    GeomObject* FindGeomObject(const std::string& name) const override
    {
        const auto it = m_Objects.find(name);
        return it == m_Objects.end() ? nullptr : it->second.get();
    }
    GeomObject* GetRoot() const override { return const_cast<GeomObject*>(&m_Root); }

private:
    FakeScene m_MeshScene;
    GeomObject m_Root;
    std::map<std::string, std::unique_ptr<GeomObject>> m_Objects;
};

// Boxes of 2 to 30 units on a ground of the half size around the origin,
// 0 to 40 units high.
inline void AddRandomBoxes(StaticScene& scene, int nCount, float fHalfSize, uint32_t nSeed)
{
    std::mt19937 random(nSeed);
    std::uniform_real_distribution<float> place(-fHalfSize, fHalfSize), size(2.0f, 30.0f), height(0.0f, 40.0f);
    for (int i = 0; i < nCount; ++i)
    {
        const D3DXVECTOR3 lo(place(random), place(random), height(random));
        scene.Add("Box" + std::to_string(1000 + i), lo, lo + D3DXVECTOR3(size(random), size(random), size(random)));
    }
}

// Some corner of the box lies in front of every plane (zero is behind).
inline bool BoxMayBeVisible(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi, const D3DXPLANE* pPlanes)
{
    for (int p = 0; p < 6; ++p)
    {
        bool bInFront = false;
        for (int c = 0; c < 8 && !bInFront; ++c)
        {
            const D3DXVECTOR3 corner(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z);
            const D3DXPLANE& plane = pPlanes[p];
            bInFront = plane.a * corner.x + plane.b * corner.y + plane.c * corner.z + plane.d > 0.0f;
        }
        if (!bInFront)
            return false;
    }
    return true;
}
} // namespace StaticSceneSupport
