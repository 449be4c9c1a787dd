#include "Scene/Geometry/SoftwareMesh.h"

#include <d3dx9.h>

#include <algorithm>
#include <cstring>

#include "Scene/Scene.pb.h"

SoftwareMesh::SoftwareMesh(const ScenePack::Mesh& message)
{
    const DWORD fvf = DWORD(message.vertexformat());
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZRHW || position == 0)
        return;
    const UINT nStride = D3DXGetFVFVertexSize(fvf);
    // The blend weights of a blended format lie between the position and
    // the normal.
    const UINT nNormalOffset = D3DXGetFVFVertexSize(position);
    const bool bNormal = (fvf & D3DFVF_NORMAL) != 0;
    const std::string& bytes = message.vertices();
    const size_t nCount = std::clamp<int64_t>(message.numvertices(), 0, int64_t(bytes.size() / nStride));
    m_Vertices.resize(nCount, Vertex{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
    for (size_t i = 0; i < nCount; ++i)
    {
        const char* pVertex = bytes.data() + i * nStride;
        std::memcpy(&m_Vertices[i].position, pVertex, 12);
        if (bNormal)
            std::memcpy(&m_Vertices[i].normal, pVertex + nNormalOffset, 12);
    }
}
