#pragma once
// The drawable geometry of one part of a scene object: one material, one
// flexible vertex format, one list of triangles with 16-bit indices. The mesh
// keeps system copies of its vertices and indices and places them in the
// shared device buffers, which refill themselves from those copies after the
// device was lost. Around drawing it offers cached tests of its box against
// the view frustum and the occluders, bounds in any space, clones with their
// own vertex data and copies of its vertices in another format.

#include <windows.h>

#include <d3d9.h>
#include <d3dx9math.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Graphics/BufferManager.h"
#include "Engine/Utils/RefCounter.h"
#include "Engine/Scene/Geometry/MeshServices.h"
#include "Engine/Scene/OctreeNode.h"

namespace ScenePack
{
class Mesh;
}
class EffectVariable;
class Object;
class SoftwareMesh;
struct TangentVertex;

// One vertex of the tangent buffer, vertex stream 1 of a normal-mapped draw.
struct TangentFrame
{
    D3DXVECTOR3 tangent;
    float tangentW; // always 1.0
    D3DXVECTOR3 binormal;
    // 1.0 where the smoothing wrote the binormal, else 0.0.
    float binormalW;
};
static_assert(sizeof(TangentFrame) == 32, "TangentFrame layout");

// The tangent buffer's format: two four-float texture sets, no position.
constexpr DWORD kTangentFrameFVF = D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE4(0) | D3DFVF_TEXCOORDSIZE4(1);
// The "BoneInfo" stream's format: three weights and four bone slots read as
// a position and a colour.
constexpr DWORD kBoneInfoFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// Vertex i of the result is vertex mapping[i] of data.
std::vector<uint8_t> ReorderVertices(const std::vector<uint8_t>& data, uint32_t nStride,
                                     const std::vector<uint32_t>& mapping);
// mapping[i], or i when the mapping is empty.
inline uint32_t RemapIndex(uint32_t i, const std::vector<uint32_t>& mapping)
{
    return mapping.empty() ? i : mapping[i];
}

class Mesh : public RefCounter
{
public:
    // Per vertex of a skinned mesh: three weights, then four bone slots
    // (0xFF: none).
    struct BlendRecord
    {
        float weights[3];
        uint8_t bones[4];
    };
    struct BoneRef
    {
        std::string name;
        uint8_t index;
    };

    // Builds the mesh from a pack message; the owner passes bOptimize when
    // its object has one mesh frame, so that the buffers may be reordered
    // for the vertex cache. A format the mesh cannot draw gives an empty
    // mesh with a log line; counts beyond the message's bytes are cut.
    Mesh(const ScenePack::Mesh& message, IMeshScene* pScene, IMeshOwner* pOwner, unsigned nMeshIndex, bool bOptimize);
    // Every field but the reference count; handles are shared.
    Mesh(const Mesh& other) = default;
    Mesh& operator=(const Mesh& other) = default;
    // Takes its bone rows back from the variable that points at them.
    ~Mesh() override;

    // A copy with its own vertex data and vertex buffer, sharing the indices,
    // the index buffer and the material; the caller takes the first
    // reference.
    Mesh* CloneMesh() const;

    // Copies the vertices converted into fvf (0: as they are): position,
    // normal, colour and up to three texture sets where both formats have
    // them, zero elsewhere; at most size bytes, whole vertices only.
    void CopyVerticesTo(void* pDst, unsigned nSize, DWORD fvf) const;
    void CopyIndicesTo(void* pDst, unsigned nSize) const;
    // --- Tangent frames -----------------------------------------------------
    // Makes the tangent frames on first need, once: vertices whose triangles
    // need different frames are split, the vertex, index and bone buffers and
    // the system vertices are rebuilt (the first vertices stay the pack's, in
    // their order; the index data keeps its entries) and the tangent buffer
    // is made. A split that 16-bit indices cannot address leaves the mesh as
    // it is, each vertex with its own frame, with one log line. True when the
    // tangent buffer exists afterwards. A format without a normal or without
    // the texture set the Bump map reads makes none, with one log line; so
    // does a mesh without buffers.
    bool EnsureTangents();
    // EnsureTangents ahead of drawing, when there is no tangent buffer yet
    // and the material's technique has a pass that asks for frames.
    void PrepareTangents();
    // Null until EnsureTangents made it; one TangentFrame per vertex.
    const std::shared_ptr<CManagedVertexBuffer>& GetTangentBuffer() const { return m_pTangentBuffer; }
    // Per vertex after a split, the pack vertex it was made from; empty
    // before.
    const std::vector<uint32_t>& GetVertexMapping() const { return m_VertexMapping; }

    // --- Bone stream ---------------------------------------------------------
    // Makes the "BoneInfo" buffer from the blend data, one 16-byte
    // BlendRecord per vertex: a slot byte of 0xFF, or one at or above the
    // number of bones, becomes slot 0 with weight 0. Nothing without blend
    // data.
    void CreateBoneBuffer();
    const std::shared_ptr<CManagedVertexBuffer>& GetBoneBuffer() const { return m_pBoneBuffer; }
    // Whether the bone objects match the bone names; a split or a rename
    // clears it.
    bool AreBonesResolved() const { return m_bBonesResolved; }

    // --- Picking and morph frames -------------------------------------------
    // The hit of the ray origin + t * direction (t >= 0, world space) on the
    // mesh under world nearest to the origin, and its triangle (its place in
    // the index list / 3); equal distances give the first triangle. Without
    // an octree every triangle is tested in world space, with one the ray is
    // carried into object space. False, with the outputs untouched, on a
    // miss.
    bool Intersect(D3DXVECTOR3& point, uint32_t& triangle, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                   const D3DXMATRIX& world) const;
    bool Intersect(D3DXVECTOR3& point, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                   const D3DXMATRIX& world) const;
    // A triangle octree over the current vertex positions, centred on the
    // object-space origin; replaces an earlier one and its positions.
    void BuildOctree();
    // The octree's cells that hold triangles as white boxes on the debug
    // overlay, corners under the matrix.
    void DrawOctree(const D3DXMATRIX& matrix) const;
    const OctreeNode& GetOctree() const { return m_Octree; }
    const std::vector<D3DXVECTOR3>& GetPositions() const { return m_Positions; }
    // Writes (1 - t) * a + t * b into the position and normal of each vertex
    // of the vertex buffer's memory and marks it for upload; a vertex made
    // by a split takes the records of its pack vertex. The normals are not
    // renormalised; the system vertices stay. Snapshots shorter than the
    // pack's vertices are refused with one log line.
    void InterpolateFrames(const SoftwareMesh& a, const SoftwareMesh& b, float t);

    // Fill a whole Direct3D buffer as above; nothing happens when it cannot
    // be locked.
    void FillVertexBuffer(IDirect3DVertexBuffer9* pBuffer) const;
    void FillIndexBuffer(IDirect3DIndexBuffer9* pBuffer) const;
    // The mesh must not be drawn afterwards.
    void ReleaseBuffers();

    // Moves the vertex and tangent buffers to buffers of that usage; the
    // mesh's later buffers take it too.
    void SetVertexBufferUsage(DWORD nUsage);
    DWORD GetVertexBufferUsage() const;
    // Transparent when the material has an alpha map.
    void SetMaterial(Material* pMaterial);

    // With bRecompute, tests the box under the owner's world matrix against
    // the camera's current planes, unless they and the state cache's world
    // transform are the same bytes as at the last test; else the last
    // result.
    bool IsInFrustum(bool bRecompute);
    void UpdateVisibility();
    // Whether some part of the box under the owner's world matrix may lie
    // inside all six planes; caches nothing.
    bool IsInPlanes(const D3DXPLANE planes[6]) const;
    void SetOccluderSet(const IOccluderSet* pOccluders) { m_pOccluderSet = pOccluders; }
    // Occluded when one volume holds the whole box under the state cache's
    // world transform.
    void UpdateOcclusion();
    bool IsOccluded();

    // The least (greatest) vertex position under the matrix; +FLT_MAX
    // (−FLT_MAX) without vertices.
    D3DXVECTOR3 GetBoundsMin(const D3DXMATRIX& transform) const;
    D3DXVECTOR3 GetBoundsMax(const D3DXMATRIX& transform) const;
    // (minX, minY, minZ), (maxX, maxY, maxZ), then the other six.
    const std::vector<D3DXVECTOR3>& GetCorners() const { return m_Corners; }

    uint32_t GetVertexCount() const { return m_nVertexCount; }
    uint32_t GetIndexCount() const { return m_nTriangleCount * 3; }
    uint32_t GetTriangleCount() const { return m_nTriangleCount; }
    uint16_t GetIndex(unsigned i) const { return (*m_pIndexData)[i]; }
    const std::vector<uint8_t>& GetVertexData() const { return *m_pVertexData; }
    const std::vector<uint16_t>& GetIndexData() const { return *m_pIndexData; }
    const std::vector<BlendRecord>& GetBlendData() const { return m_BlendData; }
    uint32_t GetStride() const { return m_nStride; }
    DWORD GetFVF() const { return m_Fvf; }
    Material* GetMaterial() const { return m_pMaterial; }
    IMeshOwner* GetOwner() const { return m_pOwner; }
    unsigned GetMeshIndex() const { return m_nMeshIndex; }
    bool IsTransparent() const { return m_bTransparent; }
    void SetTransparent(bool bTransparent) { m_bTransparent = bTransparent; }
    DWORD GetCullModeOverride() const { return m_CullModeOverride; }
    void SetCullModeOverride(DWORD nCullMode) { m_CullModeOverride = nCullMode; }
    bool IsCullingEnabled() const { return m_bCullingEnabled; }
    void SetCullingEnabled(bool bEnabled) { m_bCullingEnabled = bEnabled; }
    unsigned GetBoneCount() const { return unsigned(m_BoneRefs.size()); }
    const std::string& GetBoneName(unsigned i) const { return m_BoneRefs[i].name; }
    uint8_t GetBoneSlot(unsigned i) const { return m_BoneRefs[i].index; }
    void AssignOwner(IMeshOwner* pOwner, unsigned nMeshIndex);
    void SetDumpRenderInfo(bool bDump) { m_bDumpRenderInfo = bDump; }
    bool GetDumpRenderInfo() const { return m_bDumpRenderInfo; }
    // Custom processing: the draw leaves the vertex declaration and shader
    // to whoever set them.
    void SetCustomVertexProcessing(bool bCustom) { m_bFixedFunctionVertices = !bCustom; }
    bool UsesFixedFunctionVertices() const { return m_bFixedFunctionVertices; }
    void SetUseMaterial(bool bUse) { m_bUseMaterial = bUse; }
    bool UsesMaterial() const { return m_bUseMaterial; }
    const std::shared_ptr<CManagedVertexBuffer>& GetVertexBuffer() const { return m_pVertexBuffer; }
    const std::shared_ptr<CManagedIndexBuffer>& GetIndexBuffer() const { return m_pIndexBuffer; }
    // Uploads first; null without a buffer.
    IDirect3DVertexBuffer9* GetD3DVertexBuffer();
    // Orders meshes by the shared vertex buffer they live in, so that a
    // sorted run changes streams least.
    static bool LessByVertexBuffer(Mesh& a, Mesh& b);

    // --- Drawing (Mesh_Render.cpp) ---------------------------------------
    // Draws the mesh once per pass of its material's chosen technique, each
    // pass in its own save scope of the state cache, after the owner set the
    // world transform: nothing without a chosen technique, once under the
    // states as they stand without a material or with useMaterial off.
    // Streams and indices stay bound afterwards.
    void Render(IDirect3DDevice9* pDevice);
    // MeshInfo.txt in the folder (made when missing): the ambient and the
    // chosen technique with their pass counts.
    void WriteMeshInfo(const char* pszFolder);
    // The triangles as flat white wire, and per vertex its normal (red) and,
    // with tangent frames, tangent (green) and binormal (blue) as debug
    // lines of the debug line length.
    void DrawWireframe();
    // A debug box per bone around the bone's children.
    void DrawBones();
    // Reorders the index buffer (not the index data) by the triangles' mean
    // distance from the point, the vertices under the matrix: farthest
    // first with bBackToFront, else nearest first; a triangle with a NaN
    // distance goes last.
    void SortTriangles(const D3DXVECTOR3& point, const D3DXMATRIX& matrix, bool bBackToFront);
    static void SortTrianglesByDistance(const uint8_t* pVertices, uint32_t nVertexCount, uint32_t nStride,
                                        uint16_t* pIndices, uint32_t nTriangleCount, const D3DXVECTOR3& point,
                                        const D3DXMATRIX& matrix, bool bBackToFront);

    // --- Skinning (Mesh_Skinning.cpp) --------------------------------------
    // On: the bone stream and matrices are bound when drawing and the box
    // tests stop (it no longer bounds what is drawn); off again, they are as
    // they were before.
    void SetSkinning(bool bOn);
    bool IsSkinningEnabled() const { return m_bSkinningEnabled; }
    // Looks the bones up by name in the scene and takes their offsets from
    // the bind pose; an unknown name leaves its bone null, with a log line.
    void ResolveBones();
    // Sets the technique's "BoneMatrices" rows and binds the bone buffer to
    // the stream; false, binding nothing, when the technique has no such
    // variable or the mesh no bone buffer.
    bool BindBoneMatrices(IDirect3DDevice9* pDevice, unsigned nStream);
    // The rows BindBoneMatrices gives the effect: three per bone slot.
    const std::vector<D3DXVECTOR4>& GetBoneRows() const { return m_BoneRows; }
    // The rows from the bones' current world matrices, the bones looked up
    // again first when their names changed.
    void UpdateBoneRows();
    Object* GetBone(unsigned nSlot) const { return nSlot < m_Bones.size() ? m_Bones[nSlot] : nullptr; }
    void AddBonePrefix(const std::string& prefix);
    // The first bone of that name takes the new one.
    void RenameBone(const std::string& from, const std::string& to);
    // The node's world matrix at key frame 0 (identity for null).
    static D3DXMATRIX BindPoseWorld(const Object* pObject);

    // Whether single-frame static meshes are reordered for the vertex cache.
    static void SetOptimizeMeshes(bool bOptimize);
    static bool GetOptimizeMeshes();
    static void SetDebugLineLength(float fLength);
    static float GetDebugLineLength();
    static uint32_t GetTrianglesDrawn();
    static void AddTrianglesDrawn(uint32_t nTriangles);
    static void ResetTrianglesDrawn();
    static uint32_t GetDrawCalls();
    static void AddDrawCall();
    static void ResetDrawCalls();

private:
    void Init(const ScenePack::Mesh& message, bool bOptimize);
    // Whether the format is one the mesh draws; logs the refusal.
    bool AcceptFormat();
    void StripBlendWeights();
    void CreateBuffers(bool bOptimize);
    // False, with a log line, when the faces keep their order.
    bool ReorderFaces();
    void ReorderVertices();
    void TakeMaterial(const std::string& name);
    void GenerateTangents();
    // The byte offset of the texture set the frames read; false, logged,
    // when the format lacks it or a normal.
    bool FindTangentTexCoords(uint32_t& nOffset) const;
    void FillTangentVertices(std::vector<TangentVertex>& records, uint32_t nTexOffset) const;
    void RebuildVertexBuffer(const std::vector<TangentVertex>& records, const std::vector<uint32_t>& mapping);
    void RebuildIndexBuffer(const std::vector<uint32_t>& indices);
    void BuildTangentBuffer(const std::vector<TangentVertex>& records);
    bool IntersectTriangles(D3DXVECTOR3& point, uint32_t& triangle, const D3DXVECTOR3& origin,
                            const D3DXVECTOR3& direction, const D3DXMATRIX& world) const;
    DWORD VertexUsage() const;
    std::string BufferName(const char* pszSuffix) const;
    const char* OwnerName() const;
    void TransformCorners(const D3DXMATRIX& world, D3DXVECTOR3 out[8]) const;
    // Binds the tangent stream when the technique asks for it (the bones
    // then go to stream 2, made or not) and the next bone stream; false when
    // no tangent frames could be made for it.
    bool BindExtraStreams(IDirect3DDevice9* pDevice, bool bTangents);
    // Index buffer and stream 0; false without device buffers.
    bool BindGeometry(IDirect3DDevice9* pDevice);
    void DumpRenderInfo(unsigned nPass);
    // Every vertex position under the transform folded into the start.
    D3DXVECTOR3 FoldPositions(const D3DXMATRIX& transform, D3DXVECTOR3 bound,
                              D3DXVECTOR3* (*pfnFold)(D3DXVECTOR3*, const D3DXVECTOR3*, const D3DXVECTOR3*)) const;

    std::shared_ptr<std::vector<uint8_t>> m_pVertexData;
    uint32_t m_nVertexCount = 0;
    std::shared_ptr<std::vector<uint16_t>> m_pIndexData;
    uint32_t m_nTriangleCount = 0;
    Material* m_pMaterial = nullptr; // the scene's, or m_pDefaultMaterial
    // Made for a name the scene does not know; copies and clones share it.
    std::shared_ptr<Material> m_pDefaultMaterial;
    DWORD m_Fvf = 0;
    std::vector<BlendRecord> m_BlendData;
    bool m_bTransparent = false;
    std::shared_ptr<CManagedVertexBuffer> m_pVertexBuffer;
    uint32_t m_nStride = 0;
    std::shared_ptr<CManagedIndexBuffer> m_pIndexBuffer;
    DWORD m_CullModeOverride = 0;
    D3DXVECTOR3 m_BoundsMin{0, 0, 0};
    D3DXVECTOR3 m_BoundsMax{0, 0, 0};
    std::vector<D3DXVECTOR3> m_Corners;
    float m_CachedPlanes[6][4] = {};
    bool m_bVisible = true;
    D3DMATRIX m_CachedWorld = {};
    bool m_bCullingEnabled = true;
    bool m_bFixedFunctionVertices = true;
    bool m_bUseMaterial = true;
    std::vector<BoneRef> m_BoneRefs;
    bool m_bDumpRenderInfo = false;
    IMeshOwner* m_pOwner = nullptr; // the object the mesh belongs to
    unsigned m_nMeshIndex = 0;
    std::shared_ptr<CManagedVertexBuffer> m_pTangentBuffer;
    std::vector<uint32_t> m_VertexMapping;
    uint32_t m_nPackVertexCount = 0; // vertices before a split
    bool m_bTangentsTried = false;
    bool m_bShortSnapshotLogged = false;
    std::shared_ptr<CManagedVertexBuffer> m_pBoneBuffer;
    bool m_bBonesResolved = false;
    std::vector<D3DXVECTOR3> m_Positions; // what the octree's indices name
    OctreeNode m_Octree;
    const IOccluderSet* m_pOccluderSet = nullptr; // the scene's
    bool m_bOccluded = false;
    bool m_bUsageOverridden = false;
    DWORD m_UsageOverride = 0;
    IMeshScene* m_pScene = nullptr; // the scene the mesh was built from
    // Per bone slot: the owner's bind pose times the inverse of the bone's.
    std::vector<D3DXMATRIX> m_BoneOffsets;
    std::vector<Object*> m_Bones;        // the scene's; null for an unknown name
    std::vector<D3DXVECTOR4> m_BoneRows; // what "BoneMatrices" points at
    bool m_bSkinningEnabled = false;
    bool m_bCullingBeforeSkinning = true;
    Material* m_pBoneVariableMaterial = nullptr; // the one m_pBoneVariable came from
    std::weak_ptr<EffectVariable> m_pBoneVariable;
    // A technique asked for tangent frames and none could be made: said once.
    bool m_bTangentsRefused = false;
};
