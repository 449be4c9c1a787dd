/*
 * Keeps one record with a world box for each static object and lets a tree of those records decide
 * what is culled. Build clears the old state, collects the objects and calls Rebuild, which
 * refreshes the boxes and then the tree. Cull resets the culled flags and passes the frustum
 * planes to the tree. The manager owns the records while the tree works with raw pointers to them,
 * so a record has to leave the tree before it is deleted. Linked objects are tracked apart from
 * the records, because not every linked object is static.
 */
#include "Scene/OctreeManager.h"

#include <algorithm>

#include "Engine/Graphics/DebugInfo.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Utils/Format.h"
#include "Engine/Utils/Log.h"

// The root exists from here on; clearing and building reuse the same node, so m_pRoot needs no
// null checks.
COctreeManager::COctreeManager(IStaticObjectScene* pScene)
    : m_pScene(pScene), m_pRoot(std::make_unique<StaticOctreeNode>())
{
}

// Goes through m_Linked, not the records, to reach billboards and excluded objects too. An object
// destroyed earlier must have gone through ForgetObject, or its pointer here would dangle.
COctreeManager::~COctreeManager()
{
    for (GeomObject* pObject : m_Linked)
        pObject->SetOctree(nullptr);
}

void COctreeManager::CollectStaticObjects()
{
    std::vector<GeomObject*> bones;
    for (GeomObject* pObject : m_pScene->GetGeomObjects())
    {
        // Linking comes before the filters below, so objects that get no record are linked as
        // well.
        pObject->SetOctree(this);
        m_Linked.insert(pObject);
        if (pObject->GetMeshCount() == 0 || pObject->IsBillboard())
            continue;
        bool bSkinned = false;
        for (int m = 0; m < pObject->GetMeshCount(); ++m)
        {
            const Mesh& mesh = *pObject->GetMesh(m);
            for (unsigned b = 0; b < mesh.GetBoneCount(); ++b)
            {
                // Set before the lookup: a mesh with bones makes its object skinned even if no
                // object bears the bone's name.
                bSkinned = true;
                GeomObject* pBone = m_pScene->FindGeomObject(mesh.GetBoneName(b));
                if (pBone && std::find(bones.begin(), bones.end(), pBone) == bones.end())
                    bones.push_back(pBone);
            }
        }
        if (bSkinned ||
            std::find(m_ExcludedObjects.begin(), m_ExcludedObjects.end(), pObject) != m_ExcludedObjects.end())
            continue;
        // Set before the top-level pass at the end, which makes every child without this flag
        // dynamic.
        pObject->SetStatic(true);
        auto pRecord = std::make_unique<StaticObjectRecord>();
        pRecord->pObject = pObject;
        m_StaticObjects.push_back(std::move(pRecord));
    }
    // Waits until the loop is over, because a bone may be a geometry object that the loop itself
    // marks static, before or after the skinned object is met.
    for (GeomObject* pBone : bones)
        pBone->MakeDynamic();
    // Iterates over a copy of the child list, so the loop does not depend on that list staying
    // unchanged during MakeDynamic.
    if (Object* pRoot = m_pScene->GetRoot())
        for (Object* pChild : std::vector<Object*>(pRoot->GetChildren()))
            if (!pChild->IsStatic())
                pChild->MakeDynamic();
}

void COctreeManager::UpdateBounds()
{
    for (const std::unique_ptr<StaticObjectRecord>& pRecord : m_StaticObjects)
    {
        const GeomObject& object = *pRecord->pObject;
        // Collection skips objects without meshes, so this concerns one that has lost its meshes
        // since.
        if (object.GetMeshCount() == 0)
        {
            g_Log.Printf("Error while updating bounding points for static object %s, object doesn't contain meshes.\n",
                         object.GetName().c_str());
            pRecord->boundsMax = pRecord->boundsMin = D3DXVECTOR3(0, 0, 0);
            continue;
        }
        object.GetWorldBoundsMax(pRecord->boundsMax, false);
        object.GetWorldBoundsMin(pRecord->boundsMin, false);
    }
}

void COctreeManager::ClearRecords()
{
    // Comes first because the tree was given raw pointers to the records freed below.
    m_pRoot->Clear();
    for (const std::unique_ptr<StaticObjectRecord>& pRecord : m_StaticObjects)
    {
        pRecord->pObject->SetOctreeCulled(false);
        // Without this reset an object excluded since the last build would keep its old static
        // flag, and the top-level pass in CollectStaticObjects would not make it dynamic.
        pRecord->pObject->SetStatic(false);
    }
    m_StaticObjects.clear();
}

void COctreeManager::Build(int nKind, int nDepth)
{
    // A second build must not record an object twice.
    ClearRecords();
    CollectStaticObjects();
    Rebuild(nKind, nDepth);
}

void COctreeManager::Rebuild(int nKind, int nDepth)
{
    UpdateBounds();
    std::vector<StaticObjectRecord*> records;
    for (const std::unique_ptr<StaticObjectRecord>& pRecord : m_StaticObjects)
        records.push_back(pRecord.get());
    // The raw pointers survive growth of m_StaticObjects, since each record has its own allocation
    // and only the unique_ptrs move.
    m_pRoot->Build(records, nKind, nullptr, nDepth);
}

void COctreeManager::RemoveStaticObject(GeomObject* pObject)
{
    const auto it = std::find_if(m_StaticObjects.begin(), m_StaticObjects.end(),
                                 [pObject](const std::unique_ptr<StaticObjectRecord>& p) { return p->pObject == pObject; });
    if (it == m_StaticObjects.end())
        return;
    // The tree needs the record alive for this call, so the erase that frees it follows.
    m_pRoot->Remove(it->get());
    m_StaticObjects.erase(it);
    // ClearCulled reaches only recorded objects; a flag left set here would not be reset by later
    // culls.
    pObject->SetOctreeCulled(false);
}

// Removes the object from all three lists, so neither the destructor nor a later collection
// touches its pointer.
void COctreeManager::ForgetObject(GeomObject* pObject)
{
    RemoveStaticObject(pObject);
    m_Linked.erase(pObject);
    m_ExcludedObjects.erase(std::remove(m_ExcludedObjects.begin(), m_ExcludedObjects.end(), pObject),
                            m_ExcludedObjects.end());
}

// Takes effect at the next collection; a record the object already has stays. Repeated entries do
// no more than lengthen the search.
void COctreeManager::AddExcludedStaticObject(GeomObject* pObject)
{
    m_ExcludedObjects.push_back(pObject);
}

void COctreeManager::AddExcludedStaticObject(const std::string& name)
{
    GeomObject* pObject = m_pScene->FindGeomObject(name);
    if (!pObject)
    {
        g_Log.Printf("Error at function COctreeManager::AddExcludedStaticObject no object with name %s\n", name.c_str());
        return;
    }
    m_ExcludedObjects.push_back(pObject);
}

void COctreeManager::SetEnabled(bool bEnabled)
{
    // Once disabled, Cull returns before it clears anything, so the flags of the last pass have to
    // go now.
    if (!bEnabled)
        ClearCulled();
    m_bEnabled = bEnabled;
}

void COctreeManager::Cull()
{
    Cull(Camera::GetCurrentFrustumPlanes());
}

void COctreeManager::Cull(const D3DXPLANE* pPlanes)
{
    if (m_StaticObjects.empty() || !m_bEnabled)
        return;
    // Flags from the previous pass are dropped so that the result depends on these planes alone.
    ClearCulled();
    m_pRoot->Cull(pPlanes);
}

int COctreeManager::GetCulledCount() const
{
    return int(std::count_if(m_StaticObjects.begin(), m_StaticObjects.end(),
                             [](const std::unique_ptr<StaticObjectRecord>& p) { return p->pObject->IsOctreeCulled(); }));
}

void COctreeManager::ClearCulled()
{
    for (const std::unique_ptr<StaticObjectRecord>& pRecord : m_StaticObjects)
        pRecord->pObject->SetOctreeCulled(false);
}

// Reaches the meshes of the present records only; objects collected later keep their own setting.
void COctreeManager::SetMeshFrustumTest(bool bTest)
{
    for (const std::unique_ptr<StaticObjectRecord>& pRecord : m_StaticObjects)
        for (int m = 0; m < pRecord->pObject->GetMeshCount(); ++m)
            pRecord->pObject->GetMesh(m)->SetCullingEnabled(bTest);
}

void COctreeManager::DrawStatistics()
{
    CDebugInfo& overlay = CDebugInfo::GetInstance();
    const D3DXCOLOR white(1, 1, 1, 1);
    overlay.Print(200, 100, FormatString("Total object count: %zu", m_StaticObjects.size()), white);
    overlay.Print(200, 120, FormatString("Cctree occluded count: %d", GetCulledCount()), white);
    m_pRoot->DrawDebug();
    for (const std::unique_ptr<StaticObjectRecord>& pRecord : m_StaticObjects)
        StaticOctreeNode::DrawBox(pRecord->boundsMin, pRecord->boundsMax, white);
}

void COctreeManager::LogStaticObjects() const
{
    const char* pszRule = "==================================================\n";
    g_Log.Printf("%s", pszRule);
    g_Log.Printf("= Scene static objects (%d)\n", int(m_StaticObjects.size()));
    int nNumber = 0;
    for (const std::unique_ptr<StaticObjectRecord>& pRecord : m_StaticObjects)
        g_Log.Printf("(% 4i) Static object: \"%s\"\n", ++nNumber, pRecord->pObject->GetName().c_str());
    g_Log.Printf("%s", pszRule);
}
