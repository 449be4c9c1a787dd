// Drawing a mesh: its material's passes over up to three vertex streams,
// the render dump, the debug drawings and the triangle sort of transparent
// meshes.

#include "Engine/Scene/Geometry/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Engine/Graphics/DebugInfo.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/DeviceStateDump.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Object.h"
#include "Engine/Utils/Log.h"
#include "Scene/Geometry/VertexFormat.h"

namespace
{
constexpr UINT kTangentStride = 32;
// The tangent and the binormal of a tangent frame record.
constexpr unsigned kTangentOffset = 0;
constexpr unsigned kBinormalOffset = 16;

// The wire frame: flat white lines, whatever the material set.
constexpr CDeviceStateCache::TRenderStateValue kWireframe[] = {
    {D3DRS_FILLMODE, D3DFILL_WIREFRAME},
    {D3DRS_SHADEMODE, D3DSHADE_FLAT},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
};
constexpr CDeviceStateCache::TTextureStageStateValue kWireframeStage[] = {
    {D3DTSS_COLORARG1, D3DTA_TFACTOR},
    {D3DTSS_COLOROP, D3DTOP_SELECTARG1},
    {D3DTSS_ALPHAARG1, D3DTA_TFACTOR},
    {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
};
// Stage 1 off, alpha first.
constexpr CDeviceStateCache::TTextureStageStateValue kWireframeStageOff[] = {
    {D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    {D3DTSS_COLOROP, D3DTOP_DISABLE},
};

// The single-precision value nearest to one third (0x3EAAAAAB): the mean
// of a triangle's three distances.
float OneThird()
{
    const uint32_t nBits = 0x3EAAAAABu;
    float f;
    std::memcpy(&f, &nBits, sizeof f);
    return f;
}

D3DXVECTOR3 ReadVector(const uint8_t* p)
{
    D3DXVECTOR3 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

struct FileCloser
{
    void operator()(FILE* pFile) const { std::fclose(pFile); }
};
} // namespace

void Mesh::Render(IDirect3DDevice9* pDevice)
{
    if (!pDevice)
        return;
    Material* pMaterial = m_bUseMaterial ? m_pMaterial : nullptr;
    // 0 passes while the material has no chosen technique: nothing is drawn.
    const int nPasses = pMaterial ? pMaterial->GetPassCount() : 1;
    if (nPasses <= 0)
        return;
    // Streams and indices are no part of the save scope and no pass changes
    // them, so they are bound once for all passes. Only an applied material
    // asks for the tangent stream: a pass drawn with other shaders (the
    // water's depth pass) takes none.
    const bool bTangents = BindExtraStreams(pDevice, pMaterial && pMaterial->HasPassWithStateFlag());
    if (!BindGeometry(pDevice))
        return;

    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    const UINT nStartIndex = m_pIndexBuffer->GetOffset() / sizeof(uint16_t);
    for (int nPass = 0; nPass < nPasses; ++nPass)
    {
        // Without tangent frames only the passes that read them are left out.
        if (!bTangents && pMaterial && pMaterial->PassNeedsTangents(nPass))
            continue;
        cache.PushStates();
        if (m_bFixedFunctionVertices)
        {
            pDevice->SetFVF(m_Fvf);
            pDevice->SetVertexShader(nullptr);
        }
        if (pMaterial)
            pMaterial->BeginPass(pDevice, nPass);
        // Inside the pass's scope, so its pop restores the material's mode.
        if (m_CullModeOverride != 0 && m_CullModeOverride != cache.GetRenderState(D3DRS_CULLMODE))
            cache.SetRenderState(D3DRS_CULLMODE, m_CullModeOverride);
        if (m_bDumpRenderInfo)
            DumpRenderInfo(unsigned(nPass));
        // A shader pass that has just moved clip plane 0 into its space draws
        // one triangle first, after which the device clips with the new plane.
        if (cache.UpdateClipPlaneForShader())
        {
            pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_nVertexCount, nStartIndex, 1);
            cache.UpdateClipPlaneForShader();
        }
        pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_nVertexCount, nStartIndex, m_nTriangleCount);
        AddTrianglesDrawn(m_nTriangleCount);
        AddDrawCall();
        cache.PopStates();
    }
}

bool Mesh::BindExtraStreams(IDirect3DDevice9* pDevice, bool bTangents)
{
    UINT nNextStream = 1;
    bool bBound = true;
    if (bTangents)
    {
        IDirect3DVertexBuffer9* pTangents = nullptr;
        if (m_pTangentBuffer || EnsureTangents())
        {
            m_pTangentBuffer->Update();
            pTangents = m_pTangentBuffer->GetBuffer();
        }
        // A pass's declaration that reads stream 1 would read whatever
        // buffer is bound there, or nothing at all: such passes are left out.
        if (!pTangents && !m_bTangentsRefused)
            g_Log.Printf("Object %s[%u]: its technique needs tangent frames and the mesh has none: the passes that "
                         "read them are not drawn\n",
                         OwnerName(), m_nMeshIndex);
        m_bTangentsRefused = !pTangents;
        bBound = pTangents != nullptr;
        pDevice->SetStreamSource(1, pTangents, pTangents ? m_pTangentBuffer->GetOffset() : 0,
                                 pTangents ? kTangentStride : 0);
        nNextStream = 2;
    }
    // Without a technique there is no "BoneMatrices" to go with the bone
    // stream: the mesh draws unskinned.
    const bool bBones = m_bSkinningEnabled && m_bUseMaterial && m_pMaterial && BindBoneMatrices(pDevice, nNextStream);
    if (!bBones)
        pDevice->SetStreamSource(nNextStream, nullptr, 0, 0);
    return bBound;
}

bool Mesh::BindGeometry(IDirect3DDevice9* pDevice)
{
    if (!m_pIndexBuffer || !m_pVertexBuffer || m_nTriangleCount == 0)
        return false;
    m_pIndexBuffer->Update();
    m_pVertexBuffer->Update();
    IDirect3DIndexBuffer9* pIndices = m_pIndexBuffer->GetBuffer();
    IDirect3DVertexBuffer9* pVertices = m_pVertexBuffer->GetBuffer();
    if (!pIndices || !pVertices)
        return false;
    pDevice->SetIndices(pIndices);
    pDevice->SetStreamSource(0, pVertices, m_pVertexBuffer->GetOffset(), m_nStride);
    return true;
}

void Mesh::DumpRenderInfo(unsigned nPass)
{
    g_Log.Printf("Out render information %u mesh of %s object\n", m_nMeshIndex, OwnerName());
    const std::string folder = MakeDeviceStateDumpFolder(OwnerName(), m_nMeshIndex, nPass);
    DumpDeviceState(folder);
    WriteMeshInfo(folder.c_str());
}

void Mesh::WriteMeshInfo(const char* pszFolder)
{
    const std::string folder = pszFolder;
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        g_Log.Printf("Mesh::WriteMeshInfo: cannot create folder '%s'\n", folder.c_str());
    std::unique_ptr<FILE, FileCloser> pFile(std::fopen((folder + "\\MeshInfo.txt").c_str(), "wb"));
    if (!pFile)
        return;
    if (!m_pMaterial)
    {
        std::fprintf(pFile.get(), "Effect: none; Technique: none [0]\n");
        return;
    }
    // Both look-ups rebuild a dirty material first.
    Technique* pTechnique = m_pMaterial->GetTechnique();
    // Every material with a technique has an ambient one, empty or not.
    if (Technique* pAmbient = m_pMaterial->GetAmbientTechnique())
        std::fprintf(pFile.get(), "Ambient effect: %s [%u]\n", pAmbient->GetName().c_str(),
                     unsigned(pAmbient->GetPassCount()));
    if (pTechnique)
        std::fprintf(pFile.get(), "Effect: %s; Technique: %s [%u]\n", pTechnique->GetEffectName().c_str(),
                     pTechnique->GetName().c_str(), unsigned(pTechnique->GetPassCount()));
    else
        std::fprintf(pFile.get(), "Effect: %s; Technique: none [0]\n", m_pMaterial->GetEffectName().c_str());
}

void Mesh::DrawWireframe()
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    IDirect3DDevice9* pDevice = cache.GetDevice();
    cache.PushStates();
    if (pDevice && BindGeometry(pDevice))
    {
        pDevice->SetFVF(m_Fvf);
        pDevice->SetVertexShader(nullptr);
        pDevice->SetPixelShader(nullptr);
        cache.SetRenderStates(kWireframe);
        cache.SetTextureStageStates(0, kWireframeStage);
        cache.SetTextureStageStates(1, kWireframeStageOff);
        pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_nVertexCount,
                                      m_pIndexBuffer->GetOffset() / sizeof(uint16_t), m_nTriangleCount);
        AddTrianglesDrawn(m_nTriangleCount);
    }

    const VertexFormatLayout layout = DescribeVertexFormat(m_Fvf);
    D3DXMATRIX world, inverse, normals;
    D3DXMatrixIdentity(&world);
    if (m_pOwner)
        world = m_pOwner->GetWorldMatrix();
    if (!D3DXMatrixInverse(&inverse, nullptr, &world))
        D3DXMatrixIdentity(&inverse);
    D3DXMatrixTranspose(&normals, &inverse);
    const float fLength = GetDebugLineLength();
    const uint8_t* pVertices = m_pVertexBuffer ? static_cast<const uint8_t*>(m_pVertexBuffer->GetData()) : nullptr;
    const uint32_t nVertices = m_pVertexBuffer ? std::min(m_nVertexCount, m_pVertexBuffer->GetSize() / m_nStride) : 0;
    const uint8_t* pFrames = m_pTangentBuffer ? static_cast<const uint8_t*>(m_pTangentBuffer->GetData()) : nullptr;
    const uint32_t nFrames = m_pTangentBuffer ? m_pTangentBuffer->GetSize() / kTangentStride : 0;
    CDebugInfo& overlay = CDebugInfo::GetInstance();
    const auto line = [&](const D3DXVECTOR3& from, const uint8_t* pDirection, const D3DXCOLOR& colour)
    {
        const D3DXVECTOR3 local = ReadVector(pDirection);
        D3DXVECTOR3 direction;
        D3DXVec3TransformNormal(&direction, &local, &normals);
        overlay.AddLine(from, from + direction * fLength, colour);
    };
    for (uint32_t i = 0; pVertices && i < nVertices; ++i)
    {
        const uint8_t* pVertex = pVertices + size_t(i) * m_nStride;
        const D3DXVECTOR3 local = ReadVector(pVertex);
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &local, &world);
        if (layout.hasNormal)
            line(p, pVertex + layout.normalOffset, D3DXCOLOR(1, 0, 0, 1));
        if (pFrames && i < nFrames)
        {
            line(p, pFrames + size_t(i) * kTangentStride + kTangentOffset, D3DXCOLOR(0, 1, 0, 1));
            line(p, pFrames + size_t(i) * kTangentStride + kBinormalOffset, D3DXCOLOR(0, 0, 1, 1));
        }
    }
    cache.PopStates();
}

void Mesh::DrawBones()
{
    const D3DXVECTOR3 extent = m_BoundsMax - m_BoundsMin;
    const float fMargin = 0.05f * std::min({extent.x, extent.y, extent.z});
    CDebugInfo& overlay = CDebugInfo::GetInstance();
    for (const Object* pBone : m_Bones)
    {
        if (!pBone)
            continue;
        D3DXVECTOR3 lo(-fMargin, -fMargin, -fMargin), hi(fMargin, fMargin, fMargin);
        for (const Object* pChild : pBone->GetChildren())
        {
            const D3DXMATRIX& local = pChild->GetLocalMatrix();
            const D3DXVECTOR3 p(local._41, local._42, local._43);
            D3DXVec3Minimize(&lo, &lo, &p);
            D3DXVec3Maximize(&hi, &hi, &p);
        }
        const D3DXVECTOR3 localCentre = (lo + hi) * 0.5f;
        D3DXVECTOR3 centre;
        D3DXVec3TransformCoord(&centre, &localCentre, &pBone->GetWorldMatrix());
        overlay.AddOrientedBox(centre, hi - lo, pBone->GetWorldMatrix(), D3DXCOLOR(1, 1, 1, 1));
    }
}

void Mesh::SortTriangles(const D3DXVECTOR3& point, const D3DXMATRIX& matrix, bool bBackToFront)
{
    if (!m_pVertexBuffer || !m_pIndexBuffer)
        return;
    const uint32_t nTriangles = std::min(m_nTriangleCount, m_pIndexBuffer->GetSize() / 6);
    const uint32_t nVertices = std::min(m_nVertexCount, m_pVertexBuffer->GetSize() / m_nStride);
    SortTrianglesByDistance(static_cast<const uint8_t*>(m_pVertexBuffer->GetData()), nVertices, m_nStride,
                            static_cast<uint16_t*>(m_pIndexBuffer->Lock(true)), nTriangles, point, matrix,
                            bBackToFront);
}

void Mesh::SortTrianglesByDistance(const uint8_t* pVertices, uint32_t nVertexCount, uint32_t nStride,
                                   uint16_t* pIndices, uint32_t nTriangleCount, const D3DXVECTOR3& point,
                                   const D3DXMATRIX& matrix, bool bBackToFront)
{
    std::vector<float> distances(nVertexCount);
    for (uint32_t i = 0; i < nVertexCount; ++i)
    {
        const D3DXVECTOR3 local = ReadVector(pVertices + size_t(i) * nStride);
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &local, &matrix);
        const D3DXVECTOR3 d = p - point;
        distances[i] = D3DXVec3Length(&d);
    }
    struct Triangle
    {
        float fKey;
        uint16_t corners[3];
    };
    const float fOneThird = OneThird();
    std::vector<Triangle> triangles(nTriangleCount);
    for (uint32_t t = 0; t < nTriangleCount; ++t)
    {
        Triangle& triangle = triangles[t];
        std::memcpy(triangle.corners, pIndices + size_t(t) * 3, sizeof triangle.corners);
        const uint16_t* c = triangle.corners;
        // A corner past the vertices has no distance: the triangle goes last.
        triangle.fKey = c[0] < nVertexCount && c[1] < nVertexCount && c[2] < nVertexCount
                            ? (distances[c[0]] + distances[c[1]] + distances[c[2]]) * fOneThird
                            : NAN;
    }
    // NaN keys (from NaN positions) come last in either direction: a plain
    // comparison with them is no ordering, and the sort could run past the
    // table.
    if (bBackToFront)
        std::sort(triangles.begin(), triangles.end(),
                  [](const Triangle& a, const Triangle& b)
                  { return !std::isnan(a.fKey) && (std::isnan(b.fKey) || a.fKey > b.fKey); });
    else
        std::sort(triangles.begin(), triangles.end(),
                  [](const Triangle& a, const Triangle& b)
                  { return !std::isnan(a.fKey) && (std::isnan(b.fKey) || a.fKey < b.fKey); });
    for (uint32_t t = 0; t < nTriangleCount; ++t)
        std::memcpy(pIndices + size_t(t) * 3, triangles[t].corners, sizeof triangles[t].corners);
}
