// The scene's life and its registry of nodes, materials, textures and load
// hooks.

#include "Engine/Scene/Scene.h"

#include <algorithm>

#include "Engine/Scene/Camera.h"
#include "Engine/Scene/ControlledCamera.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/NamePattern.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Scene/Light.h"
#include "Engine/Scene/LightList.h"
#include "Scene/OccluderSet.h"
#include "Scene/OctreeManager.h"
#include "Scene/Scene.pb.h"

namespace
{
// Searching backward from position 0 can match only at the start, so the rest of a long name is
// not scanned.
bool StartsWith(const std::string& name, const char* pszPrefix)
{
    return name.rfind(pszPrefix, 0) == 0;
}

// Calls back with every entry whose whole name matches, in name order; the
// pattern is compiled once.
template <typename Entries, typename Callback>
void ForEachMatching(const Entries& entries, const std::string& pattern, const char* pszWhere, const Callback& callback)
{
    // A pattern that does not compile calls nothing back. The loop walks the live container, so a
    // callback must not erase the entry it was given; FindObjects collects the matches first.
    std::regex expression;
    if (!Storage::CompileNamePattern(pattern.c_str(), pszWhere, expression, false))
        return;
    for (const auto& entry : entries)
        if (std::regex_match(entry.first, expression))
            callback(entry.second);
}
} // namespace

// m_pLightList is the list in use and m_pOwnLightList only owns one; they start out the same, and
// the destructor tells by the owner being empty that the list in use belongs to someone else.
Scene::Scene(IDirect3DDevice9* pDevice)
    : m_pRoot(std::make_unique<GeomObject>("SceneRoot")), m_pDevice(pDevice),
      m_pOwnLightList(std::make_unique<LightList>()), m_pLightList(m_pOwnLightList.get()),
      m_pOccluders(std::make_unique<OccluderSet>()), m_pOctree(std::make_unique<COctreeManager>(this))
{
}

Scene::~Scene()
{
    // A later tuning change must reach no light or material that goes.
    RemoveTuningBindings();
    // No part may be drawn or sorted once its object is gone.
    m_RenderQueue.Clear();
    // The tree lets go of its objects before they go.
    m_pOctree.reset();
    // A list another owner keeps must not hold the lights that go.
    if (!m_pOwnLightList)
        for (Light* pLight : m_Lights)
            m_pLightList->RemoveLight(pLight);
    for (auto& entry : m_Objects)
        delete entry.second;
    m_Objects.clear();
    // RemoveObject only unregisters a node, so those still have to be deleted here.
    for (Object* pNode : m_RemovedObjects)
        delete pNode;
    m_RemovedObjects.clear();
    // The name map holds plain pointers, several of which may name one material; the deleting is
    // done by m_OwnedMaterials.
    m_Materials.clear();
    m_OwnedMaterials.clear();
    m_pOwnLightList.reset();
    m_pRoot.reset();
    // AddObject gave the meshes this set's address, so the set goes after the objects.
    m_pOccluders.reset();
    // Textures go with m_Textures, parsed packs with the parse cache.
}

// --- Registry ------------------------------------------------------------------------

bool Scene::AddObject(Object* pNode)
{
    if (!pNode)
        return false;
    const std::string& name = pNode->GetName();
    // Names are unique across all node types. A taken name refuses the node before anything has
    // changed, so the scene gains no ownership of it.
    if (m_Objects.count(name))
    {
        g_Log.Printf("ERROR: object \"%s\" already exists in the scene!\n", name.c_str());
        return false;
    }
    // From here on the scene owns the node and deletes it in its destructor.
    m_Objects.emplace(name, pNode);
    // Registered again after RemoveObject: owned once.
    m_RemovedObjects.erase(std::remove(m_RemovedObjects.begin(), m_RemovedObjects.end(), pNode),
                           m_RemovedObjects.end());
    // The two prefixes exclude each other, since "bb2_" has a 2 where "bb_" has the underscore.
    if (StartsWith(name, "bb_"))
        pNode->SetBillboard(true);
    else if (StartsWith(name, "bb2_"))
    {
        pNode->SetBillboard(true);
        pNode->ClearBillboardAboutZ();
    }
    // A node that already has a parent keeps it; only the others hang directly under the root.
    if (!pNode->GetParent())
        m_pRoot->AddChild(pNode);

    if (pNode->GetType() == kGeomObjectType)
    {
        GeomObject& object = *static_cast<GeomObject*>(pNode);
        // Meshes have to be in place before the object is registered: without one it gets no place
        // in the render queue, no occluder set and no check for an occluder name.
        if (object.GetMeshCount() > 0)
        {
            m_RenderQueue.Add(object);
            for (int i = 0; i < object.GetMeshCount(); ++i)
                object.GetMesh(i)->SetOccluderSet(m_pOccluders.get());
            // The word may stand anywhere but its case counts: "WallOccluder01" matches,
            // "wall_occluder" does not.
            if (name.size() >= 8 && name.find("Occluder") != std::string::npos)
            {
                // An occluder serves only to hide others, so it is itself made invisible and left
                // out of the occlusion test.
                m_pOccluders->AddOccluder(object);
                object.SetOcclusionTest(false);
                object.SetVisible(false);
            }
        }
    }
    else if (pNode->GetType() == kLightType)
    {
        Light* pLight = static_cast<Light*>(pNode);
        pLight->Enable();
        // Registered again after RemoveObject, it still has its place.
        if (std::find(m_Lights.begin(), m_Lights.end(), pLight) == m_Lights.end())
        {
            m_pLightList->AddLight(pLight);
            m_Lights.push_back(pLight);
        }
        // Runs for a light registered again as well, although its place in the list has not
        // changed.
        m_pLightList->Renumber();
    }
    return true;
}

// Unregisters without deleting. The search goes by pointer, so an unregistered node that shares a
// registered name removes nothing. Parent link, light list and occluder set are left alone, which
// is why AddObject looks for a light's old place before adding it.
void Scene::RemoveObject(Object* pNode)
{
    if (!pNode)
        return;
    const auto it =
        std::find_if(m_Objects.begin(), m_Objects.end(),
                     [pNode](const std::pair<const std::string, Object*>& entry) { return entry.second == pNode; });
    if (it == m_Objects.end())
        return;
    m_Objects.erase(it);
    // The scene stays the owner: the node is deleted with the scene unless AddObject registers it
    // again.
    m_RemovedObjects.push_back(pNode);
    if (pNode->GetType() == kGeomObjectType)
        m_RenderQueue.Remove(*static_cast<GeomObject*>(pNode));
}

Object* Scene::FindObject(const std::string& name, int nType) const
{
    const auto it = m_Objects.find(name);
    if (it == m_Objects.end())
        return nullptr;
    // A node of the wrong type gives null just as a missing name does; as names are unique there
    // is no second candidate.
    return nType == kAnyType || it->second->GetType() == nType ? it->second : nullptr;
}

GeomObject* Scene::FindGeomObject(const std::string& name) const
{
    // The type test in FindObject is what makes this cast valid.
    return static_cast<GeomObject*>(FindObject(name, kGeomObjectType));
}

std::vector<GeomObject*> Scene::GetGeomObjects() const
{
    // The result is a copy, so callers may add or remove nodes while walking it.
    std::vector<GeomObject*> objects;
    for (const auto& entry : m_Objects)
        if (entry.second->GetType() == kGeomObjectType)
            objects.push_back(static_cast<GeomObject*>(entry.second));
    return objects;
}

Light* Scene::FindLight(const std::string& name) const
{
    return static_cast<Light*>(FindObject(name, kLightType));
}

Camera* Scene::FindCamera(const std::string& name) const
{
    return static_cast<Camera*>(FindObject(name, kCameraType));
}

void Scene::ForEachObject(const std::string& pattern, const ObjectCallback& callback) const
{
    ForEachMatching(m_Objects, pattern, "Scene::ForEachObject", callback);
}

std::vector<Object*> Scene::FindObjects(const std::string& pattern, int nType) const
{
    std::vector<Object*> found;
    ForEachObject(pattern,
                  [&](Object* pNode)
                  {
                      if (nType == kAnyType || pNode->GetType() == nType)
                          found.push_back(pNode);
                  });
    return found;
}

void Scene::AddMaterial(const std::string& name, Material* pMaterial)
{
    // One material may be registered under several names, but a second unique_ptr to it would
    // delete it twice, so ownership is taken once.
    if (pMaterial && std::none_of(m_OwnedMaterials.begin(), m_OwnedMaterials.end(),
                                  [pMaterial](const std::unique_ptr<Material>& p) { return p.get() == pMaterial; }))
        m_OwnedMaterials.emplace_back(pMaterial);
    // A name used again points to the new material, while the old one lives on until the scene
    // ends, so pointers to it stay valid. A null material is stored too and later reads like a
    // missing name.
    m_Materials[name] = pMaterial;
}

Material* Scene::FindMaterial(const std::string& name)
{
    const auto it = m_Materials.find(name);
    return it == m_Materials.end() ? nullptr : it->second;
}

Material* Scene::GetMaterial(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetMaterialCount())
        return nullptr;
    // The index is a position in the map, reached by walking from its start. Adding a material can
    // shift the indices of others, so they should not be kept.
    return std::next(m_Materials.begin(), nIndex)->second;
}

void Scene::ForEachMaterial(const std::string& pattern, void (*pfnCallback)(Material*, void*), void* pUserData) const
{
    ForEachMatching(m_Materials, pattern, "Scene::ForEachMaterial",
                    [&](Material* pMaterial) { pfnCallback(pMaterial, pUserData); });
}

void Scene::ForEachMaterial(const std::string& pattern, void (*pfnCallback)(Material*)) const
{
    ForEachMatching(m_Materials, pattern, "Scene::ForEachMaterial", pfnCallback);
}

void Scene::AddTexture(const std::string& name, int nKind, IDirect3DBaseTexture9* pTexture)
{
    m_Textures.Add(name, nKind, pTexture);
}

IDirect3DBaseTexture9* Scene::FindTexture(const std::string& name, int nKind) const
{
    return m_Textures.Find(name, nKind);
}

void Scene::AddLoadHook(const std::string& pattern, const LoadHook& hook)
{
    // There is one entry per pattern text: adding the same pattern again replaces its hook.
    LoadHookEntry& entry = m_LoadHooks[pattern];
    // A pattern that does not compile leaves a null here, and RunLoadHooks passes over that entry.
    entry.pPattern = CompilePattern(pattern, "Scene::AddLoadHook");
    entry.hook = hook;
}

std::unique_ptr<std::regex> Scene::CompilePattern(const std::string& pattern, const char* pszWhere)
{
    auto pPattern = std::make_unique<std::regex>();
    if (!Storage::CompileNamePattern(pattern.c_str(), pszWhere, *pPattern, false))
        return nullptr;
    return pPattern;
}

void Scene::RunLoadHooks(const std::string& name, bool bBefore) const
{
    // The whole name has to match: the pattern "door" does not run for "door1", but "door.*" does.
    // The hook learns from bBefore which of the two phases is running.
    for (const auto& entry : m_LoadHooks)
        if (entry.second.pPattern && entry.second.hook && std::regex_match(name, *entry.second.pPattern))
            entry.second.hook(bBefore);
}

bool Scene::IsAncestorOrSelf(const Object* pNode, const Object* pCandidate)
{
    // Walks up from pCandidate, so the argument order matters: true means that pNode is pCandidate
    // or stands above it. A null candidate gives false.
    for (const Object* p = pCandidate; p; p = p->GetParent())
        if (p == pNode)
            return true;
    return false;
}
