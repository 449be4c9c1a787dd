/*
 * Draws the water mesh from its two managed buffers and lets go of them.
 */
#include "WaterSurfaceMesh.h"

bool WaterSurfaceMesh::Draw(IDirect3DDevice9* pDevice) const
{
    if (!pDevice || !pVertexBuffer || !pIndexBuffer || nFaceCount == 0 || nVertexCount == 0)
        return false;
    pVertexBuffer->Update();
    pIndexBuffer->Update();
    // Fetched only after both updates, and still tested for null.
    IDirect3DVertexBuffer9* pVertices = pVertexBuffer->GetBuffer();
    IDirect3DIndexBuffer9* pIndices = pIndexBuffer->GetBuffer();
    if (!pVertices || !pIndices)
        return false;
    pDevice->SetStreamSource(0, pVertices, pVertexBuffer->GetOffset(), nStride);
    pDevice->SetIndices(pIndices);
    // The offset is in bytes but the start index counts 16-bit indices: offset 600 gives 300.
    return SUCCEEDED(pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, nVertexCount,
                                                   pIndexBuffer->GetOffset() / sizeof(uint16_t), nFaceCount));
}

// Format, stride and position stay; Draw returns false from now on.
void WaterSurfaceMesh::Release()
{
    pVertexBuffer.reset();
    pIndexBuffer.reset();
    nVertexCount = 0;
    nFaceCount = 0;
}
