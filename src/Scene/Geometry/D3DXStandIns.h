#pragma once
// Our own versions of the D3DX mesh calls that misbehave on the test
// platform, used on every platform so that every build draws the same
// geometry: there D3DXOptimizeFaces only reverses the faces and
// D3DXOptimizeVertices aborts the process.

#include <windows.h>

#include <cstdint>

namespace D3DXStandIns
{
// Entries of the post-transform vertex cache the face order aims at.
constexpr unsigned kVertexCacheSize = 32;

// Stands in for D3DXOptimizeFaces on 16-bit indices: faceRemap[f] is the
// input face drawn at place f, a greedy order that scores each vertex by
// its place in a simulated LRU cache and by its faces still to emit (linear
// in the faces). D3DERR_INVALIDCALL, writing nothing, when an index reaches
// past the vertices or a pointer is null.
HRESULT OptimizeFaces(const uint16_t* pIndices, UINT nFaces, UINT nVertices, DWORD* pFaceRemap);

// Stands in for D3DXOptimizeVertices: vertexRemap[old] = new, vertices in the
// order the faces first use them, unused ones last in their own order.
// D3DERR_INVALIDCALL as above.
HRESULT OptimizeVertices(const uint16_t* pIndices, UINT nFaces, UINT nVertices, DWORD* pVertexRemap);
} // namespace D3DXStandIns
