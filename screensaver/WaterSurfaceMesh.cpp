#include "WaterSurfaceMesh.h"

#include <algorithm>
#include <cstring>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/GeomObject.h"

HRESULT WaterSurfaceMesh::Build(GeomObject& object)
{
    position = *object.GetWorldPosition();
    if (!pDevice)
        pDevice = CDeviceStateCache::Instance().GetDevice();
    if (!pDevice || object.GetMeshCount() == 0)
        return E_FAIL;
    Mesh& mesh = *object.GetMesh(0);
    nVertexCount = mesh.GetVertexCount();
    nStride = mesh.GetStride();
    nFaceCount = mesh.GetIndexCount() / 3;
    nFvf = mesh.GetFVF();
    if (nVertexCount == 0 || nStride < 3 * sizeof(float) || nFaceCount == 0)
    {
        Release();
        return E_FAIL;
    }
    pVertexBuffer = CVertexBufferManager::Instance().CreateBuffer(
        nVertexCount * nStride, nFvf, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, false, "WaterSurfaceObject_Vertices");
    pIndexBuffer = CIndexBufferManager::Instance().CreateBuffer(nFaceCount * 6, D3DFMT_INDEX16, D3DUSAGE_WRITEONLY,
                                                                D3DPOOL_MANAGED, false, "WaterSurfaceObject_Indices");
    if (!pVertexBuffer || !pIndexBuffer)
    {
        Release();
        return E_OUTOFMEMORY;
    }

    const std::vector<uint8_t>& vertices = mesh.GetVertexData();
    auto* pVertices = static_cast<uint8_t*>(pVertexBuffer->Lock(true));
    const size_t nBytes = std::min<size_t>(vertices.size(), pVertexBuffer->GetSize());
    std::memcpy(pVertices, vertices.data(), nBytes);
    const D3DXMATRIX& world = object.GetWorldMatrix();
    for (size_t nOffset = 0; nOffset + 3 * sizeof(float) <= nBytes; nOffset += nStride)
    {
        auto* pPosition = reinterpret_cast<D3DXVECTOR3*>(pVertices + nOffset);
        D3DXVec3TransformCoord(pPosition, pPosition, &world);
    }

    const std::vector<uint16_t>& indices = mesh.GetIndexData();
    std::memcpy(pIndexBuffer->Lock(true), indices.data(),
                std::min<size_t>(indices.size() * sizeof(uint16_t), pIndexBuffer->GetSize()));
    return S_OK;
}

bool WaterSurfaceMesh::Draw(IDirect3DDevice9* pDevice) const
{
    if (!pDevice || !pVertexBuffer || !pIndexBuffer || nFaceCount == 0 || nVertexCount == 0)
        return false;
    pVertexBuffer->Update();
    pIndexBuffer->Update();
    IDirect3DVertexBuffer9* pVertices = pVertexBuffer->GetBuffer();
    IDirect3DIndexBuffer9* pIndices = pIndexBuffer->GetBuffer();
    if (!pVertices || !pIndices)
        return false;
    pDevice->SetStreamSource(0, pVertices, pVertexBuffer->GetOffset(), nStride);
    pDevice->SetIndices(pIndices);
    return SUCCEEDED(pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, nVertexCount,
                                                   pIndexBuffer->GetOffset() / sizeof(uint16_t), nFaceCount));
}

void WaterSurfaceMesh::Release()
{
    pVertexBuffer.reset();
    pIndexBuffer.reset();
    nVertexCount = 0;
    nFaceCount = 0;
}
