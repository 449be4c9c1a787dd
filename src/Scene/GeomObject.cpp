/*
 * Builds, clones, measures and picks a scene object made of several meshes that share one world
 * matrix. Most calls simply fan out over the mesh list, while recursive ones also descend into
 * children of type 0, the only ones cast to GeomObject. Each mesh is paired by index with a
 * render-queue part, created on demand by GetPart, so removing a mesh must renumber both lists.
 * Other holders, such as the render queues and the octree, may refer to the object or its parts,
 * and the destructor withdraws it from them.
 */
#include "Engine/Scene/GeomObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Graphics/Effects/MaterialScene.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Utils/Log.h"
#include "Scene/Geometry/SoftwareMesh.h"
#include "Engine/Scene/Light.h"
#include "Scene/Scene.pb.h"

// Set by DrawPart and still set after it returns, so the destructor clears it if it names the
// dying object.
GeomObject* GeomObject::s_pCurrentlyDrawn = nullptr;
float GeomObject::s_fDebugAxisLength = 10.0f;

namespace
{
// Entities live until exit, whoever cleared their pointer.
std::vector<std::shared_ptr<CQueryRenderTimeEntity>>& RenderTimeEntities()
{
    // The vector is never deleted, so no static destructor releases the entities at exit.
    static auto* s_pEntities = new std::vector<std::shared_ptr<CQueryRenderTimeEntity>>;
    return *s_pEntities;
}

} // namespace

// The first frame supplies the drawable meshes. With two or more frames, each one, the first
// included, is also kept as a key frame of software meshes: three frames of two meshes give two
// Mesh objects and three key frames holding two software meshes each.
GeomObject::GeomObject(const ScenePack::GeomObject& message, IMeshScene* pScene) : Object(message.object())
{
    const int nFrames = message.meshframe_size();
    if (nFrames >= 2)
        m_KeyFrames.resize(nFrames);
    for (int b = 0; b < nFrames; ++b)
    {
        const ScenePack::MeshFrame& frame = message.meshframe(b);
        if (b == 0)
            for (int i = 0; i < frame.mesh_size(); ++i)
                m_Meshes.emplace_back(new Mesh(frame.mesh(i), pScene, this, unsigned(i), nFrames == 1));
        if (nFrames < 2)
            continue;
        // Times are stored in thousandths, so 1500 becomes 1.5.
        const float fTime = float(frame.time()) * 0.001f;
        m_Player.AddKeyTime(fTime);
        MeshKeyFrame& key = m_KeyFrames[b];
        key.fTime = fTime;
        for (int i = 0; i < frame.mesh_size(); ++i)
            key.meshes.emplace_back(new SoftwareMesh(frame.mesh(i)));
    }
    UpdateLocalBounds();
}

GeomObject::GeomObject(const std::string& name) : Object(name)
{
    UpdateLocalBounds();
}

// The parts are not copied, since each points back at its owner; GetPart makes new ones for the
// copy. The octree pointer is copied, and CloneAs clears it afterwards.
GeomObject::GeomObject(const GeomObject& source, const std::string& name, bool bCloneBuffers)
    : Object(source, name), CObjectInformation(source), m_ExcludingLights(source.m_ExcludingLights),
      m_bHasExcludingLights(source.m_bHasExcludingLights), m_Player(source.m_Player), m_KeyFrames(source.m_KeyFrames),
      m_bVisible(source.m_bVisible), m_nAmbient(source.m_nAmbient), m_bAmbient(source.m_bAmbient),
      m_nZWrite(source.m_nZWrite), m_fDepthBias(source.m_fDepthBias), m_bDepthBias(source.m_bDepthBias),
      m_nCullMode(source.m_nCullMode), m_bSrcBlend(source.m_bSrcBlend), m_nSrcBlend(source.m_nSrcBlend),
      m_bDestBlend(source.m_bDestBlend), m_nDestBlend(source.m_nDestBlend), m_bFogColour(source.m_bFogColour),
      m_nFogColour(source.m_nFogColour), m_bAlphaTest(source.m_bAlphaTest), m_nAlphaTest(source.m_nAlphaTest),
      m_bAlphaBlend(source.m_bAlphaBlend), m_bAlphaBlendValue(source.m_bAlphaBlendValue),
      m_bFogEnable(source.m_bFogEnable), m_bFogEnableValue(source.m_bFogEnableValue),
      m_fPreviousEventTime(source.m_fPreviousEventTime), m_Events(source.m_Events), m_nDebugFlags(source.m_nDebugFlags),
      m_bOcclusionTest(source.m_bOcclusionTest), m_pOctree(source.m_pOctree), m_bOctreeCulled(source.m_bOctreeCulled),
      m_LocalMin(source.m_LocalMin), m_LocalMax(source.m_LocalMax), m_bLightCulling(source.m_bLightCulling),
      m_bFogDensity(source.m_bFogDensity), m_fFogDensity(source.m_fFogDensity),
      m_bFogVertexMode(source.m_bFogVertexMode), m_nFogVertexMode(source.m_nFogVertexMode),
      m_RenderStateMap(source.m_RenderStateMap)
{
    for (const RefPtr<Mesh>& pMesh : source.m_Meshes)
    {
        // Either way the copy must be told its new owner and index, which is its place at the end
        // of this object's list.
        Mesh* pCopy = bCloneBuffers ? pMesh->CloneMesh() : new Mesh(*pMesh);
        pCopy->AssignOwner(this, unsigned(m_Meshes.size()));
        m_Meshes.emplace_back(pCopy);
    }
}

GeomObject::~GeomObject()
{
    // A caller's queue, not only the scene's, may still hold the parts.
    for (const std::shared_ptr<GeomObjectPart>& pPart : m_Parts)
        RenderQueue::RemoveFromEveryQueue(pPart.get());
    // The octree is told to forget the object before its memory goes.
    if (m_pOctree)
        m_pOctree->ForgetObject(this);
    // DrawPart gave MaterialScene the address of this object's name, so that pointer has to go as
    // well.
    if (s_pCurrentlyDrawn == this)
    {
        s_pCurrentlyDrawn = nullptr;
        MaterialScene::SetDrawnObjectName(nullptr);
    }
}

// The suffix goes to the whole subtree: cloning "Box" with child "Lid" and suffix "_2" gives
// "Box_2" and "Lid_2".
GeomObject* GeomObject::Clone(const std::string& suffix, Scene* pScene, Object* pParent, bool bCopyMaterials,
                              bool bCloneBuffers, bool bAttach, bool bRecursive)
{
    std::vector<const Object*> made;
    return CloneAs(GetName() + suffix, suffix, pScene, pParent, bCopyMaterials, bCloneBuffers, bAttach, bRecursive,
                   made);
}

// The given name is for the top object only; children are named by CloneAs from their own names.
GeomObject* GeomObject::CloneNamed(const std::string& name, Scene* pScene, Object* pParent, bool bCopyMaterials,
                                   bool bCloneBuffers, bool bAttach, bool bRecursive)
{
    std::vector<const Object*> made;
    return CloneAs(name, "", pScene, pParent, bCopyMaterials, bCloneBuffers, bAttach, bRecursive, made);
}

// Returns null only when the copy should be registered and its name is taken. A child refused for
// that reason is left out with its subtree, while its siblings are still cloned.
GeomObject* GeomObject::CloneAs(const std::string& name, const std::string& suffix, Scene* pScene, Object* pParent,
                                bool bCopyMaterials, bool bCloneBuffers, bool bAttach, bool bRecursive,
                                std::vector<const Object*>& made)
{
    const bool bRegister = pScene && bAttach;
    // Made and refused, the copy would be nobody's.
    if (bRegister && pScene->FindObject(name, Scene::kAnyType))
    {
        g_Log.Printf("ERROR: object \"%s\" already exists in the scene!\n", name.c_str());
        return nullptr;
    }
    // The children as they were before the copy joined the tree: attached
    // below this object, it would be one of them.
    const std::vector<Object*> children = bRecursive ? GetChildren() : std::vector<Object*>();
    GeomObject* pCopy = new GeomObject(*this, name, bCloneBuffers);
    // Recorded so that the recursion does not clone its own output. If pParent is a child of this
    // object, the copy is attached below that child, which is cloned next and would otherwise find
    // the copy among its children and clone it again, without end.
    made.push_back(pCopy);
    // The octree holds the source only; a copy left static would never move.
    pCopy->m_pOctree = nullptr;
    pCopy->m_bOctreeCulled = false;
    pCopy->SetStatic(false);
    // Renamed materials are looked up in and added to the scene, so without one this step is
    // passed over.
    if (bCopyMaterials && pScene)
        pCopy->CopyMaterials(*pScene, suffix);
    if (bAttach)
    {
        // With no parent given, the copy becomes a sibling of its source; if the source has no
        // parent either, it stays unattached.
        Object* pTarget = pParent ? pParent : GetParent();
        if (pTarget)
            pTarget->AddChild(pCopy);
    }
    // The children take the copy's arguments: registered only with it. They
    // join the copy even when it stays unattached, or nobody could reach them.
    if (bRecursive)
        for (Object* pChild : children)
            if (pChild->GetType() == 0 && std::find(made.begin(), made.end(), pChild) == made.end())
            {
                GeomObject* pChildCopy = static_cast<GeomObject*>(pChild)->CloneAs(
                    pChild->GetName() + suffix, suffix, pScene, pCopy, bCopyMaterials, bCloneBuffers, bAttach, true,
                    made);
                // With bAttach set, the nested call has already added the child to pCopy, so
                // adding it here as well would attach it twice.
                if (pChildCopy && !bAttach)
                    pCopy->AddChild(pChildCopy);
            }
    // The children have been registered by their own calls by now, so the top copy joins the scene
    // last.
    if (bRegister)
        pScene->AddObject(pCopy);
    return pCopy;
}

// Looking up by name first keeps sharing intact: if two meshes use "Steel" and the suffix is "_2",
// the first creates "Steel_2" and the second finds it. A later clone with the same suffix reuses
// it too.
void GeomObject::CopyMaterials(Scene& scene, const std::string& suffix)
{
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
    {
        Material* pSource = pMesh->GetMaterial();
        if (!pSource)
            continue;
        const std::string wanted = pSource->GetName() + suffix;
        Material* pMaterial = scene.FindMaterial(wanted);
        if (!pMaterial)
        {
            pMaterial = new Material(*pSource, wanted);
            scene.AddMaterial(wanted, pMaterial);
        }
        pMesh->SetMaterial(pMaterial);
    }
}

// Judged by the first mesh alone; the parts take their transparency from their own meshes instead.
bool GeomObject::HasTransparentParts() const
{
    return !m_Meshes.empty() && m_Meshes[0]->GetMaterial() && m_Meshes[0]->GetMaterial()->HasAlphaMap();
}

// The pointer leads to a member that each call refreshes, so a caller who needs the value later
// should copy it. The translation is in the fourth row of the matrix.
const D3DXVECTOR3* GeomObject::GetWorldPosition()
{
    m_Position = D3DXVECTOR3(m_WorldMatrix._41, m_WorldMatrix._42, m_WorldMatrix._43);
    return &m_Position;
}

void GeomObject::MakeDynamic()
{
    if (m_pOctree)
        m_pOctree->DropObject(this);
    Object::MakeDynamic();
}

uint32_t GeomObject::GetVertexCount() const
{
    uint32_t n = 0;
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
        n += uint16_t(pMesh->GetVertexCount());
    return n;
}

uint32_t GeomObject::GetFaceCount() const
{
    uint32_t n = 0;
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
        n += pMesh->GetTriangleCount();
    return n;
}

D3DXVECTOR3 GeomObject::GetPosition() const
{
    return D3DXVECTOR3(m_WorldMatrix._41, m_WorldMatrix._42, m_WorldMatrix._43);
}

// Casts a ray through pixel x, y and stops at the first mesh it hits in list order, which need not
// be the nearest; Intersect finds that one. The view and projection come from the state cache, so
// they must be those the picture was drawn with. The distance is left untouched on a miss.
bool GeomObject::HitTest(int x, int y, float* pDistance)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    D3DVIEWPORT9 viewport;
    IDirect3DDevice9* pDevice = cache.GetDevice();
    if (!pDevice || FAILED(pDevice->GetViewport(&viewport)) || viewport.Width == 0 || viewport.Height == 0)
        return false;
    const D3DXMATRIX view = *cache.GetTransform(D3DTS_VIEW);
    const D3DXMATRIX viewProjection = view * *cache.GetTransform(D3DTS_PROJECTION);
    D3DXMATRIX inverse, inverseView;
    if (!D3DXMatrixInverse(&inverse, nullptr, &viewProjection) || !D3DXMatrixInverse(&inverseView, nullptr, &view))
        return false;
    // Depth 2 lies behind the eye of a perspective projection: F, the eye
    // E and the pixel are on one line.
    const D3DXVECTOR3 device(float(x) * 2.0f / float(viewport.Width) - 1.0f,
                             1.0f - float(y) * 2.0f / float(viewport.Height), 2.0f);
    D3DXVECTOR3 f, e;
    D3DXVec3TransformCoord(&f, &device, &inverse);
    const D3DXVECTOR3 origin(0, 0, 0);
    // The eye is the origin of view space carried into the world.
    D3DXVec3TransformCoord(&e, &origin, &inverseView);
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
    {
        if (pMesh->IsCullingEnabled() && !pMesh->IsInFrustum(false))
            continue;
        D3DXVECTOR3 hit;
        if (!pMesh->Intersect(hit, e, e - f, m_WorldMatrix))
            continue;
        if (pDistance)
        {
            // F is behind the eye, so a hit in front points away from it and gives a negative dot
            // product and a positive distance; a hit behind gives a negative distance.
            const D3DXVECTOR3 toHit = hit - e, toF = f - e;
            const float fLength = D3DXVec3Length(&toHit);
            *pDistance = D3DXVec3Dot(&toHit, &toF) < 0.0f ? fLength : -fLength;
        }
        return true;
    }
    return false;
}

// Fills the list in mesh order up to nIndex, which must be below the mesh count because the meshes
// are indexed unchecked. Transparency is read once, when the part is made.
RenderQueueObjectPart* GeomObject::GetPart(int nIndex)
{
    while (int(m_Parts.size()) <= nIndex)
    {
        const unsigned nMesh = unsigned(m_Parts.size());
        m_Parts.push_back(std::make_shared<GeomObjectPart>(this, nMesh, m_Meshes[nMesh]->IsTransparent()));
    }
    return m_Parts[nIndex].get();
}

void GeomObject::SetVisible(bool bVisible, bool bRecursive)
{
    m_bVisible = bVisible;
    // The descent stops at a child of another type, so geometry below such a child keeps its
    // visibility.
    if (bRecursive)
        for (Object* pChild : GetChildren())
            if (pChild->GetType() == 0)
                static_cast<GeomObject*>(pChild)->SetVisible(bVisible, true);
}

// Passing null as pOld gives the new material to the meshes that have none.
void GeomObject::ReplaceMaterial(Material* pNew, Material* pOld)
{
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
        if (pMesh->GetMaterial() == pOld)
            pMesh->SetMaterial(pNew);
}

// The mode is handed to the meshes because ApplyRenderStateOverrides does not set it while
// drawing.
void GeomObject::SetCullMode(DWORD nMode)
{
    m_nCullMode = nMode;
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
        pMesh->SetCullModeOverride(nMode);
}

// The value is written to the material, so other meshes that share it change as well.
void GeomObject::SetAlphaRef(int32_t nValue)
{
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
        if (Material* pMaterial = pMesh->GetMaterial())
            pMaterial->SetAlphaRef(nValue);
}

void GeomObject::SetMapFrameRate(unsigned nFramesPerSecond, int nRole)
{
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
        if (Material* pMaterial = pMesh->GetMaterial())
            if (Map* pMap = pMaterial->GetMap(nRole))
                pMap->SetFrameRate(float(nFramesPerSecond));
}

void GeomObject::SetDumpRenderInfo(bool bDump)
{
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
        pMesh->SetDumpRenderInfo(bDump);
}

void GeomObject::SetSkinned(bool bOn)
{
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
        pMesh->SetSkinning(bOn);
}

// One mesh without skinning makes the answer false; an object without meshes answers true.
bool GeomObject::IsSkinned() const
{
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
        if (!pMesh->IsSkinningEnabled())
            return false;
    return true;
}

void GeomObject::SortTrianglesByDistance(const D3DXVECTOR3& point, bool bFarFirst)
{
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
        pMesh->SortTriangles(point, GetWorldMatrix(), bFarFirst);
}

// Meshes after the removed one move down by one. Removing B from A, B, C leaves C at index 1, and
// its part must follow or it would draw the wrong mesh.
void GeomObject::RemoveMesh(Mesh* pMesh)
{
    const auto it =
        std::find_if(m_Meshes.begin(), m_Meshes.end(), [pMesh](const RefPtr<Mesh>& p) { return p.Get() == pMesh; });
    if (it == m_Meshes.end())
        return;
    const unsigned nIndex = unsigned(it - m_Meshes.begin());
    m_Meshes.erase(it);
    // A part past the meshes would draw a mesh that is gone.
    if (nIndex < m_Parts.size())
    {
        RenderQueue::RemoveFromEveryQueue(m_Parts[nIndex].get());
        m_Parts.erase(m_Parts.begin() + nIndex);
        for (size_t i = nIndex; i < m_Parts.size(); ++i)
            m_Parts[i]->SetMeshIndex(unsigned(i));
    }
    for (size_t i = nIndex; i < m_Meshes.size(); ++i)
        m_Meshes[i]->AssignOwner(this, unsigned(i));
}

void GeomObject::BuildSoftwareCopies()
{
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
        pMesh->BuildOctree();
}

// DrawPart keeps these lights off for this object only and restores them afterwards.
void GeomObject::AddExcludingLight(Light* pLight)
{
    m_ExcludingLights.push_back(pLight);
    m_bHasExcludingLights = true;
}

bool GeomObject::SetDebugDraw(bool bDraw)
{
    return Object::SetDebugDraw(bDraw);
}

void GeomObject::EnableRenderTimeQuery()
{
    if (m_pRenderTimeQuery)
        return;
    // The list holds shared pointers, so its growth moves those and not the entities, and the raw
    // pointer kept here stays valid.
    RenderTimeEntities().push_back(std::make_shared<CQueryRenderTimeEntity>());
    m_pRenderTimeQuery = RenderTimeEntities().back().get();
}

// The identity matrix keeps the result in the object's own space. Without meshes, the result stays
// at FLT_MAX.
void GeomObject::GetBoundsMin(D3DXVECTOR3& out) const
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    out = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
    {
        const D3DXVECTOR3 lo = pMesh->GetBoundsMin(identity);
        D3DXVec3Minimize(&out, &out, &lo);
    }
}

void GeomObject::GetBoundsMax(D3DXVECTOR3& out) const
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    out = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
    {
        const D3DXVECTOR3 hi = pMesh->GetBoundsMax(identity);
        D3DXVec3Maximize(&out, &out, &hi);
    }
}

// Without meshes the two corners are still inverted, so the size comes out negative.
void GeomObject::GetSize(D3DXVECTOR3& out) const
{
    D3DXVECTOR3 lo;
    GetBoundsMax(out);
    GetBoundsMin(lo);
    out -= lo;
}

void GeomObject::GetWorldBoundsMin(D3DXVECTOR3& out, bool bRecursive) const
{
    D3DXVECTOR3 hi;
    GetWorldBounds(out, hi, bRecursive);
}

void GeomObject::GetWorldBoundsMax(D3DXVECTOR3& out, bool bRecursive) const
{
    D3DXVECTOR3 lo;
    GetWorldBounds(lo, out, bRecursive);
}

// Merges the world boxes of the meshes and, if asked, of the children. The inverted start values
// suit empty objects: a child without meshes returns them unchanged, and merging them moves
// neither corner.
void GeomObject::GetWorldBounds(D3DXVECTOR3& lo, D3DXVECTOR3& hi, bool bRecursive) const
{
    lo = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    hi = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
    {
        const D3DXVECTOR3 meshLo = pMesh->GetBoundsMin(m_WorldMatrix), meshHi = pMesh->GetBoundsMax(m_WorldMatrix);
        D3DXVec3Minimize(&lo, &lo, &meshLo);
        D3DXVec3Maximize(&hi, &hi, &meshHi);
    }
    if (bRecursive)
        for (Object* pChild : GetChildren())
            if (pChild->GetType() == 0)
            {
                D3DXVECTOR3 childLo, childHi;
                static_cast<GeomObject*>(pChild)->GetWorldBounds(childLo, childHi, true);
                D3DXVec3Minimize(&lo, &lo, &childLo);
                D3DXVec3Maximize(&hi, &hi, &childHi);
            }
}

// The mesh test stands before the "or", so it runs for each mesh even after one is found inside.
// In the other order, later meshes would miss the recompute.
bool GeomObject::IsInFrustum(bool bRecompute)
{
    CDeviceStateCache::Instance().SetTransform(D3DTS_WORLD, &m_WorldMatrix);
    bool bIn = false;
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
        bIn = pMesh->IsInFrustum(bRecompute) || bIn;
    return bIn;
}

// Returns the hit nearest to the start among all meshes. Squared lengths order the hits just as
// lengths do and save the root. The point is written only when something is hit.
bool GeomObject::Intersect(D3DXVECTOR3& point, const D3DXVECTOR3& start, const D3DXVECTOR3& direction) const
{
    bool bHit = false;
    float fBest = 0.0f;
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
    {
        D3DXVECTOR3 hit;
        if (!pMesh->Intersect(hit, start, direction, m_WorldMatrix))
            continue;
        const D3DXVECTOR3 offset = hit - start;
        const float fDistance = D3DXVec3LengthSq(&offset);
        if (!bHit || fDistance < fBest)
        {
            bHit = true;
            fBest = fDistance;
            point = hit;
        }
    }
    return bHit;
}

// CullLights and the debug box read these cached corners, so they see the meshes as they were at
// the last call.
void GeomObject::UpdateLocalBounds()
{
    GetBoundsMin(m_LocalMin);
    GetBoundsMax(m_LocalMax);
}
