#pragma once
// A box of the static-object tree: the records whose world box lies wholly
// inside it, and eight children (octree) or four (quadtree, split in x and
// y only) below it.

#include <memory>
#include <vector>

#include <d3dx9math.h>

class GeomObject;

// One static object and its world box without its children.
struct StaticObjectRecord
{
    GeomObject* pObject = nullptr; // not owned
    D3DXVECTOR3 boundsMax{0, 0, 0};
    D3DXVECTOR3 boundsMin{0, 0, 0};
};

class StaticOctreeNode
{
public:
    enum : int
    {
        kOctree = 1,
        kQuadtree = 2,
    };

    StaticOctreeNode();
    StaticOctreeNode(const StaticOctreeNode&) = delete;
    StaticOctreeNode& operator=(const StaticOctreeNode&) = delete;
    ~StaticOctreeNode();

    // 8 for an octree, 4 for a quadtree, else 0.
    static int GetChildCount(int nKind);

    // Without a parent (the root) the node takes every record and their
    // union for its box; with one, the box is already set and the node takes
    // those of the parent's records that lie inside it (equality counts as
    // inside). Then depth levels of children of the kind, replacing any.
    void Build(const std::vector<StaticObjectRecord*>& records, int nKind, const StaticOctreeNode* pParent, int nDepth);
    // Sets the visible and fully-inside flags from the planes (a corner on
    // a plane counts as outside); touches no object and visits no child.
    void TestFrustum(const D3DXPLANE* pPlanes);
    // TestFrustum, then: a box outside culls its objects, a box inside
    // clears their flag, a box across the frustum passes on to its children.
    void Cull(const D3DXPLANE* pPlanes);
    // Drops the first entry of the record here and below.
    void Remove(const StaticObjectRecord* pRecord);
    // Every leaf without objects in red on the debug overlay.
    void DrawDebug() const;
    // Deletes the children and empties the lists.
    void Clear();

    const D3DXVECTOR3& GetMax() const { return m_Max; }
    const D3DXVECTOR3& GetMin() const { return m_Min; }
    bool IsVisible() const { return m_bVisible; }
    bool IsFullyInside() const { return m_bFullyInside; }
    const std::vector<StaticObjectRecord*>& GetObjects() const { return m_Objects; }
    const std::vector<std::unique_ptr<StaticOctreeNode>>& GetChildren() const { return m_Children; }
    // (min x, min y, min z), (max x, max y, max z), then the six others.
    const std::vector<D3DXVECTOR3>& GetCorners() const { return m_Corners; }

    // The twelve edges of the box on the debug overlay; nothing for a box
    // with no extent (min above max: the root of an empty tree).
    static void DrawBox(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi, const D3DXCOLOR& colour);

private:
    void SetCorners();

    std::vector<std::unique_ptr<StaticOctreeNode>> m_Children;
    std::vector<StaticObjectRecord*> m_Objects; // not owned
    std::vector<D3DXVECTOR3> m_Corners;
    D3DXVECTOR3 m_Max{0, 0, 0};
    D3DXVECTOR3 m_Min{0, 0, 0};
    bool m_bVisible = true;
    bool m_bFullyInside = false;
};
