#pragma once
// The static-object tree of a scene: picks the geometry objects that never
// move, marks them static, sorts their world boxes into a tree of boxes and
// culls them against the current camera's frustum every frame.

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Engine/Scene/GeomObject.h"
#include "Engine/Scene/StaticObjectScene.h"
#include "Scene/StaticOctreeNode.h"

class COctreeManager : public IGeomObjectOctree
{
public:
    // The scene must outlive the manager.
    explicit COctreeManager(IStaticObjectScene* pScene);
    COctreeManager(const COctreeManager&) = delete;
    COctreeManager& operator=(const COctreeManager&) = delete;
    // Deletes the records and the tree; the objects it linked forget it.
    ~COctreeManager();

    // Links every registered geometry object to this tree and records those
    // with meshes that are neither billboards, skinned nor excluded as
    // static; then the bones of skinned objects and every top-level object
    // that is not static become dynamic, with all below them.
    void CollectStaticObjects();
    // Each record's world box of its object's own meshes; an object without
    // meshes is logged and boxed at the origin.
    void UpdateBounds();
    // From an empty record list: collects, bounds and builds the tree of the
    // kind (StaticOctreeNode::kOctree or kQuadtree) with depth levels below
    // the root.
    void Build(int nKind, int nDepth);
    // Bounds and tree again with the records as they are.
    void Rebuild(int nKind, int nDepth);
    // Drops the object's record from the tree and clears its culled flag;
    // nothing for an object without one.
    void RemoveStaticObject(GeomObject* pObject);
    void AddExcludedStaticObject(GeomObject* pObject);
    // Logged when the scene has no geometry object of that name.
    void AddExcludedStaticObject(const std::string& name);
    // Disabling draws every static object again at once.
    void SetEnabled(bool bEnabled);
    bool IsEnabled() const { return m_bEnabled; }
    // Against the current camera's planes, while there are static objects
    // and the tree is enabled.
    void Cull();
    // The same against the given six planes.
    void Cull(const D3DXPLANE* pPlanes);
    int GetCulledCount() const;
    void ClearCulled();
    // The frustum-test switch of every mesh of every static object.
    void SetMeshFrustumTest(bool bTest);
    // Counts as text, the empty leaves in red and the objects' boxes in
    // white on the debug overlay.
    void DrawStatistics();
    void LogStaticObjects() const;

    const std::vector<std::unique_ptr<StaticObjectRecord>>& GetStaticObjects() const { return m_StaticObjects; }
    const StaticOctreeNode& GetRoot() const { return *m_pRoot; }

    // --- IGeomObjectOctree ----------------------------------------------------
    void DropObject(GeomObject* pObject) override { RemoveStaticObject(pObject); }
    void ForgetObject(GeomObject* pObject) override;

private:
    void ClearRecords();

    IStaticObjectScene* m_pScene; // not owned
    std::vector<std::unique_ptr<StaticObjectRecord>> m_StaticObjects;
    std::vector<GeomObject*> m_ExcludedObjects; // not owned
    std::unique_ptr<StaticOctreeNode> m_pRoot;
    bool m_bEnabled = true;
    // Every object whose octree link names this manager.
    std::unordered_set<GeomObject*> m_Linked;
};
