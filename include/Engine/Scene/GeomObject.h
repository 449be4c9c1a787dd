#pragma once
// The scene node that carries geometry: it owns the meshes of one pack
// object, knows its bounds, visibility and per-object drawing settings
// (render-state overrides, lights kept off while it draws, debug overlay),
// and hands the render queue one part per mesh.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Scene/Object.h"
#include "Engine/Utils/RefCounter.h"
#include "Engine/Scene/Geometry/Mesh.h"
#include "Engine/Scene/Geometry/MeshServices.h"
#include "Engine/Scene/MeshFramePlayer.h"
#include "Engine/Scene/ObjectInformation.h"
#include "Engine/Scene/RenderQueue.h"

namespace ScenePack
{
class GeomObject;
}
class Camera;
class CDeviceStateCache;
class GeomObject;
class Light;
class Scene;

// -1, 0 or 1 by the sign of the plane's equation at the point.
int PlaneSide(const D3DXPLANE& plane, const D3DXVECTOR3& p);
// Where the segment from p0 to p1 crosses the plane; false when it runs
// (nearly) parallel or crosses beyond its ends.
bool IntersectSegmentPlane(D3DXVECTOR3& out, const D3DXPLANE& plane, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1);

// The static-object octree that holds an object; it drops the object when
// the object becomes dynamic, and forgets it when it is destroyed.
class IGeomObjectOctree
{
public:
    virtual void DropObject(GeomObject* pObject) = 0;
    virtual void ForgetObject(GeomObject* pObject) = 0;

protected:
    ~IGeomObjectOctree() = default;
};

// Filled by whoever measures an object's render time; the object only
// makes it.
struct CQueryRenderTimeEntity
{
};

// The queue entry of one mesh of a geometry object.
class GeomObjectPart : public RenderQueueObjectPart
{
public:
    GeomObjectPart(GeomObject* pOwner, unsigned nMeshIndex, bool bTransparent);

    // Sets the part's blend states, then the owner draws the mesh.
    void Draw() override;
    // Depth key: the camera distance plus 0.0001 per mesh index, negated
    // when transparent. An opaque part's group follows its shared vertex
    // buffer, computed once.
    void UpdateSortKey() override;
    // Fixes the group key.
    void SetGroupKey(int32_t nKey);
    void SetTransparent(bool bTransparent) { m_bTransparent = bTransparent; }
    bool IsTransparent() const { return m_bTransparent; }
    unsigned GetMeshIndex() const { return m_nMeshIndex; }
    void SetMeshIndex(unsigned nIndex) { m_nMeshIndex = nIndex; }
    Mesh* GetMesh() const;

private:
    GeomObject* m_pOwner;
    unsigned m_nMeshIndex;
    bool m_bKeyFixed = false;
    bool m_bTransparent;
    CDeviceStateCache* m_pCache;
};

class GeomObject : public Object, public CObjectInformation, public RenderQueueObject, public IMeshOwner
{
public:
    // Debug-draw bits.
    enum : uint32_t
    {
        kDebugAxes = 1,
        kDebugBox = 2,
        kDebugReserved = 4,
        kDebugLabel = 8,
        kDebugEdgeLabel = 16,
        kDebugWireframe = 32,
        kDebugOverlay = 63,
    };

    // The meshes of the first mesh frame; with two or more frames, the
    // frames' times in seconds as key times and, per frame, a key frame of
    // one software mesh per mesh.
    GeomObject(const ScenePack::GeomObject& message, IMeshScene* pScene);
    explicit GeomObject(const std::string& name);
    // Every setting of the source under a new name, with meshes of its own
    // (own vertex buffers with bCloneBuffers), no children, no modifiers,
    // no parts and no render-time query.
    GeomObject(const GeomObject& source, const std::string& name, bool bCloneBuffers);
    GeomObject(const GeomObject&) = delete;
    GeomObject& operator=(const GeomObject&) = delete;
    // Clears the currently drawn object when it is this one, leaves the
    // octree and takes its parts out of every render queue.
    ~GeomObject() override;

    // A copy named name + suffix; see CloneNamed. With bCopyMaterials each
    // mesh draws with the scene's material of its material's name + suffix,
    // made as a copy of that material when the scene has none.
    GeomObject* Clone(const std::string& suffix, Scene* pScene, Object* pParent, bool bCopyMaterials,
                      bool bCloneBuffers, bool bAttach, bool bRecursive);
    // A dynamic copy (outside any octree) with that exact name; with bAttach
    // added to the parent (this object's parent when null); with bRecursive
    // every geometry child is cloned under it, keeping its own name (Clone:
    // its name + suffix) with the same arguments, joining the copy even when
    // that stays unattached. With a scene and bAttach every copy is
    // registered with it, after its children, and the scene owns it; a copy
    // whose name the scene already has is not made (null, with a log line).
    // Otherwise the caller owns the copies.
    GeomObject* CloneNamed(const std::string& name, Scene* pScene, Object* pParent, bool bCopyMaterials,
                           bool bCloneBuffers, bool bAttach, bool bRecursive);
    // Each mesh draws with the scene's material of its material's name +
    // suffix, made as a copy of that material when the scene has none.
    void CopyMaterials(Scene& scene, const std::string& suffix);

    // --- Object ------------------------------------------------------------
    int GetType() const override { return 0; }
    bool IsGeomObject() const override { return true; }
    bool HasTransparentParts() const override;
    bool IsVisible() const override { return m_bVisible; }
    const D3DXVECTOR3* GetWorldPosition() override;
    void MakeDynamic() override;
    // Fires the events the played position passed, then blends the meshes
    // between the key frames around it (GeomObject_MeshFrames.cpp).
    void UpdateFrame() override;

    // --- Mesh owner and object information ----------------------------------
    const std::string& GetName() const override { return Object::GetName(); }
    const D3DXMATRIX& GetWorldMatrix() const override { return Object::GetWorldMatrix(); }
    bool IsOcclusionTestEnabled() const override { return m_bOcclusionTest; }
    Object* GetSceneNode() override { return this; }
    uint32_t GetVertexCount() const override;
    uint32_t GetFaceCount() const override;
    D3DXVECTOR3 GetPosition() const override;
    // The first mesh (in order, skipping those its own frustum test found
    // outside) that the ray through the pixel meets, under the state
    // cache's view and projection and the device's viewport.
    bool HitTest(int x, int y, float* pDistance) override;

    // --- Render queue --------------------------------------------------------
    int GetPartCount() override { return GetMeshCount(); }
    // Makes the missing parts up to the index.
    RenderQueueObjectPart* GetPart(int nIndex) override;
    // Culls, applies the overrides in a save scope, switches off the lights
    // that must not reach this object, draws the mesh and the overlay.
    void DrawPart(IDirect3DDevice9* pDevice, unsigned nMeshIndex);
    void ApplyRenderStateOverrides(CDeviceStateCache& cache);
    void ApplyRenderStateMap(CDeviceStateCache& cache);
    // Switches off the excluding lights and, with light culling on and only
    // OmniPass materials, the point and spot lights whose range misses the
    // box; appends each to the list.
    void CullLights(std::vector<Light*>& switchedOff);
    void DrawDebug(unsigned nPartIndex);
    // The object whose part is being drawn (null after it is destroyed).
    static GeomObject* GetCurrentlyDrawn() { return s_pCurrentlyDrawn; }

    // --- Visibility, materials, meshes ----------------------------------------
    void SetVisible(bool bVisible, bool bRecursive = false);
    void ReplaceMaterial(Material* pNew, Material* pOld);
    void SetCullMode(DWORD nMode);
    DWORD GetCullMode() const { return m_nCullMode; }
    void SetAlphaRef(int32_t nValue);
    void SetMapFrameRate(unsigned nFramesPerSecond, int nRole);
    void SetDumpRenderInfo(bool bDump);
    // Switches every mesh's skinning; switched on, a mesh with bone data
    // gets its bone stream and stops box tests.
    void SetSkinned(bool bOn);
    // True when every mesh is skinned (and without meshes).
    bool IsSkinned() const;
    // Every mesh's triangles by their mean distance from the point in world
    // space, farthest first with bFarFirst, else nearest first.
    void SortTrianglesByDistance(const D3DXVECTOR3& point, bool bFarFirst);
    int GetMeshCount() const { return static_cast<int>(m_Meshes.size()); }
    Mesh* GetMesh(int nIndex) const { return m_Meshes[nIndex].Get(); }
    // Drops the mesh's part from every queue and renumbers the later ones.
    void RemoveMesh(Mesh* pMesh);
    const std::vector<float>& GetKeyTimes() const { return m_Player.GetKeyTimes(); }
    // A triangle octree per mesh for picking.
    void BuildSoftwareCopies();

    // --- Mesh-frame animation (GeomObject_MeshFrames.cpp) --------------------
    // Plays the key frames' window [start, end] ms from time ms after its
    // start (see MeshFramePlayer::Play), making the object and its vertex
    // buffers dynamic. Refused, changing nothing, with fewer than two key
    // times or unless end > start.
    bool PlayMeshAnimation(uint32_t nStartMs, uint32_t nEndMs, uint32_t nTimeMs, float fSpeed, int32_t nRepeat,
                           bool bRewind);
    void SetMeshAnimationSpeed(float fSpeed) { m_Player.SetSpeed(fSpeed); }
    // The played position over the window's duration, clamped to 0..1; the
    // position includes the window start. 0 when idle.
    float GetMeshAnimationProgress();
    bool IsMeshAnimationPlaying() const { return m_Player.IsPlaying(); }
    int GetMeshKeyFrameCount() const { return int(m_KeyFrames.size()); }
    // Null outside the key frames.
    const MeshKeyFrame* GetMeshKeyFrame(int nIndex) const;
    // The first (last) key frame's time in ms; 0 without key frames.
    int32_t GetFirstKeyFrameTimeMs() const;
    int32_t GetLastKeyFrameTimeMs() const;
    // The time of the player's current key, ms; 0 without key times.
    int64_t GetCurrentKeyTime();
    // Appends a key frame; the player's key times stay.
    void AddMeshFrame(uint32_t nTimeMs, const std::vector<RefPtr<SoftwareMesh>>& meshes);
    // Events fire in the order they were added.
    void AddTimeEvent(float fSeconds, TimeEvent::Callback callback, int32_t nArgument);
    const MeshFramePlayer& GetMeshFramePlayer() const { return m_Player; }

    // --- Render-state overrides -------------------------------------------------
    void SetAmbientOverride(DWORD nColour) { m_nAmbient = nColour, m_bAmbient = true; }
    void EnableAmbientOverride(bool bEnable) { m_bAmbient = bEnable; }
    DWORD GetAmbientOverride() const { return m_nAmbient; }
    bool IsAmbientOverridden() const { return m_bAmbient; }
    void SetSrcBlendOverride(DWORD n) { m_nSrcBlend = n, m_bSrcBlend = true; }
    void SetDestBlendOverride(DWORD n) { m_nDestBlend = n, m_bDestBlend = true; }
    void SetFogColorOverride(DWORD n) { m_nFogColour = n, m_bFogColour = true; }
    DWORD GetFogColorOverride() const { return m_nFogColour; }
    void SetAlphaTestOverride(DWORD n) { m_nAlphaTest = n, m_bAlphaTest = true; }
    void SetFogEnableOverride(bool b) { m_bFogEnableValue = b, m_bFogEnable = true; }
    void SetDepthBiasOverride(float f) { m_fDepthBias = f, m_bDepthBias = true; }
    void SetAlphaBlendOverride(bool b) { m_bAlphaBlendValue = b, m_bAlphaBlend = true; }
    void SetFogDensityOverride(float f) { m_fFogDensity = f, m_bFogDensity = true; }
    void SetFogVertexModeOverride(DWORD n) { m_nFogVertexMode = n, m_bFogVertexMode = true; }
    void SetZWrite(DWORD n) { m_nZWrite = n; }
    void SetRenderStateOverride(D3DRENDERSTATETYPE state, DWORD nValue) { m_RenderStateMap[state] = nValue; }
    void RemoveRenderStateOverride(D3DRENDERSTATETYPE state) { m_RenderStateMap.erase(state); }

    // --- Lights, octree, occlusion, debug -----------------------------------------
    void AddExcludingLight(Light* pLight);
    const std::vector<Light*>& GetExcludingLights() const { return m_ExcludingLights; }
    void SetLightCulling(bool bCulling) { m_bLightCulling = bCulling; }
    void SetOcclusionTest(bool bTest) { m_bOcclusionTest = bTest; }
    bool GetOcclusionTest() const { return m_bOcclusionTest; }
    // The octree that holds the object (not owned); it sets the culled flag
    // each frame.
    void SetOctree(IGeomObjectOctree* pOctree) { m_pOctree = pOctree; }
    IGeomObjectOctree* GetOctree() const { return m_pOctree; }
    void SetOctreeCulled(bool bCulled) { m_bOctreeCulled = bCulled; }
    bool IsOctreeCulled() const { return m_bOctreeCulled; }
    bool SetDebugDraw(bool bDraw) override;
    void SetDebugFlags(uint32_t nFlags) { m_nDebugFlags = nFlags; }
    uint32_t GetDebugFlags() const { return m_nDebugFlags; }
    void ShowDebugOverlay() { m_nDebugFlags |= kDebugOverlay; }
    void HideDebugOverlay() { m_nDebugFlags &= ~uint32_t(kDebugOverlay); }
    static void SetDebugAxisLength(float fLength) { s_fDebugAxisLength = fLength; }
    void EnableRenderTimeQuery();
    void ClearRenderTimeQuery() { m_pRenderTimeQuery = nullptr; }
    CQueryRenderTimeEntity* GetRenderTimeQuery() const { return m_pRenderTimeQuery; }

    // --- Bounds and queries ---------------------------------------------------------
    // Over the meshes in object space; ±3.4028235e38 without meshes.
    void GetBoundsMin(D3DXVECTOR3& out) const;
    void GetBoundsMax(D3DXVECTOR3& out) const;
    void GetSize(D3DXVECTOR3& out) const;
    // With bRecursive merged with the geometry descendants' world bounds.
    void GetWorldBoundsMin(D3DXVECTOR3& out, bool bRecursive) const;
    void GetWorldBoundsMax(D3DXVECTOR3& out, bool bRecursive) const;
    const D3DXVECTOR3& GetLocalBoundsMin() const { return m_LocalMin; }
    const D3DXVECTOR3& GetLocalBoundsMax() const { return m_LocalMax; }
    // The pixel rectangle of the world box seen by the camera; edges across
    // the frustum's sides are clipped to the viewport.
    void GetScreenRect(Camera& camera, float& fLeft, float& fTop, float& fRight, float& fBottom) const;
    // Loads the world transform; true when a mesh is in the frustum.
    bool IsInFrustum(bool bRecompute);
    // The hit of the ray start + t × direction (t ≥ 0, world space) on the
    // meshes nearest to the start; false, the point untouched, on a miss.
    bool Intersect(D3DXVECTOR3& point, const D3DXVECTOR3& start, const D3DXVECTOR3& direction) const;

private:
    // `made` holds the copies this clone has made so far: attached below the
    // source's own tree, they are children that must not be cloned again.
    GeomObject* CloneAs(const std::string& name, const std::string& suffix, Scene* pScene, Object* pParent,
                        bool bCopyMaterials, bool bCloneBuffers, bool bAttach, bool bRecursive,
                        std::vector<const Object*>& made);
    void GetWorldBounds(D3DXVECTOR3& lo, D3DXVECTOR3& hi, bool bRecursive) const;
    void UpdateLocalBounds();
    void SwitchOffLight(Light* pLight);

    static GeomObject* s_pCurrentlyDrawn;
    static float s_fDebugAxisLength;

    std::vector<RefPtr<Mesh>> m_Meshes;
    std::vector<Light*> m_ExcludingLights;
    bool m_bHasExcludingLights = false;
    MeshFramePlayer m_Player;
    std::vector<MeshKeyFrame> m_KeyFrames; // one per key time, or none
    bool m_bVisible = true;
    DWORD m_nAmbient = 0;
    bool m_bAmbient = false;
    DWORD m_nZWrite = 1;
    float m_fDepthBias = 0.0f;
    bool m_bDepthBias = false;
    DWORD m_nCullMode = D3DCULL_NONE;
    bool m_bSrcBlend = false;
    DWORD m_nSrcBlend = 0;
    bool m_bDestBlend = false;
    DWORD m_nDestBlend = 0;
    bool m_bFogColour = false;
    DWORD m_nFogColour = 0;
    bool m_bAlphaTest = false;
    DWORD m_nAlphaTest = 0;
    bool m_bAlphaBlend = false;
    bool m_bAlphaBlendValue = false;
    bool m_bFogEnable = false;
    bool m_bFogEnableValue = false;
    float m_fPreviousEventTime = 0.0f; // seconds
    std::vector<TimeEvent> m_Events;
    uint32_t m_nDebugFlags = 0;
    bool m_bOcclusionTest = true;
    IGeomObjectOctree* m_pOctree = nullptr;
    bool m_bOctreeCulled = false;
    D3DXVECTOR3 m_LocalMin;
    D3DXVECTOR3 m_LocalMax;
    std::vector<std::shared_ptr<GeomObjectPart>> m_Parts;
    bool m_bLightCulling = true;
    bool m_bFogDensity = false;
    float m_fFogDensity = 0.0f;
    bool m_bFogVertexMode = false;
    DWORD m_nFogVertexMode = 0;
    std::map<DWORD, DWORD> m_RenderStateMap;
    CQueryRenderTimeEntity* m_pRenderTimeQuery = nullptr;
    D3DXVECTOR3 m_Position;
};
