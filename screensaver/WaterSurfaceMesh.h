#pragma once
// The water object's first mesh with its positions in world space, in
// managed buffers of the shared buffer managers: what the water surface
// draws as one indexed triangle list.

#include <windows.h>

#include <d3dx9.h>

#include <memory>

#include "Engine/Graphics/BufferManager.h"

struct WaterSurfaceMesh
{
    std::shared_ptr<CManagedVertexBuffer> pVertexBuffer;
    std::shared_ptr<CManagedIndexBuffer> pIndexBuffer;
    DWORD nFvf = 0;
    UINT nStride = 0;
    UINT nVertexCount = 0;
    UINT nFaceCount = 0;
    // The water object's world position.
    D3DXVECTOR3 position{0, 0, 0};

    // Every face in one call, under the vertex processing and states set;
    // nothing without buffers or faces. False when nothing was drawn.
    bool Draw(IDirect3DDevice9* pDevice) const;
    void Release();
};
