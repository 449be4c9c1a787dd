/*
 * Unpacks the positions and normals of a packed mesh into MorphVertex records, finding them in
 * each vertex by its format bits. A format with pre-transformed positions or no full position
 * gives an empty list.
 */
#include "Scene/Geometry/MorphVertices.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Scene/ScenePackCheck.h"

namespace
{
constexpr uint32_t kPositionMask = 0x400E;
constexpr uint32_t kXyzRhw = 0x004;
constexpr uint32_t kNormal = 0x010;
constexpr uint32_t kPositionBytes = 12;
} // namespace

std::vector<MorphVertex> ReadMorphVertices(const ScenePack::Mesh& message)
{
    std::vector<MorphVertex> vertices;
    const auto nFormat = static_cast<uint32_t>(message.vertexformat());
    const uint32_t nPosition = nFormat & kPositionMask;
    // The normal follows the position and its blend weights.
    const uint32_t nNormalOffset = GetVertexFormatSize(nPosition);
    if (nPosition == kXyzRhw || nNormalOffset < kPositionBytes)
        return vertices;
    const uint32_t nStride = GetVertexFormatSize(nFormat);
    const bool bNormal = (nFormat & kNormal) != 0;
    const std::string& bytes = message.vertices();
    // The stated count is not taken on trust: a negative one becomes 0, and 100 bytes at a stride
    // of 32 yield 3 vertices at most.
    const auto nCount = size_t(std::clamp<int64_t>(message.numvertices(), 0, int64_t(bytes.size() / nStride)));
    // Normals start at zero and stay so when the format has none.
    vertices.resize(nCount, MorphVertex{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
    for (size_t i = 0; i < nCount; ++i)
    {
        const char* pVertex = bytes.data() + i * nStride;
        std::memcpy(vertices[i].position, pVertex, sizeof vertices[i].position);
        if (bNormal)
            std::memcpy(vertices[i].normal, pVertex + nNormalOffset, sizeof vertices[i].normal);
    }
    return vertices;
}
