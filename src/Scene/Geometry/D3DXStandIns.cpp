#include "Scene/Geometry/D3DXStandIns.h"

#include <d3d9.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace D3DXStandIns
{
namespace
{
constexpr unsigned kCacheSize = kVertexCacheSize;
// The three vertices of the face just emitted score alike: the order inside
// a face says nothing about which leaves the cache first.
constexpr float kLastFaceScore = 0.75f;
constexpr float kCacheDecayPower = 1.5f;
// Vertices with few faces left are taken early so that they do not strand
// lone faces to be fetched again later.
constexpr float kValenceBoostScale = 2.0f;
constexpr unsigned kValenceTable = 32;
constexpr uint32_t kNone = 0xFFFFFFFFu;

struct ScoreTables
{
    float cache[kCacheSize];
    float valence[kValenceTable];

    ScoreTables()
    {
        for (unsigned i = 0; i < kCacheSize; ++i)
            cache[i] = i < 3 ? kLastFaceScore : std::pow(1.0f - float(i - 3) / float(kCacheSize - 3), kCacheDecayPower);
        valence[0] = 0.0f;
        for (unsigned i = 1; i < kValenceTable; ++i)
            valence[i] = kValenceBoostScale / std::sqrt(float(i));
    }
};

const ScoreTables& Tables()
{
    static const ScoreTables s_Tables;
    return s_Tables;
}

float VertexScore(uint32_t nCachePosition, uint32_t nRemaining)
{
    if (nRemaining == 0)
        return -1.0f; // no face left to draw it
    const ScoreTables& tables = Tables();
    const float fCache = nCachePosition < kCacheSize ? tables.cache[nCachePosition] : 0.0f;
    const float fValence =
        nRemaining < kValenceTable ? tables.valence[nRemaining] : kValenceBoostScale / std::sqrt(float(nRemaining));
    return fCache + fValence;
}

bool IndicesFit(const uint16_t* pIndices, UINT nFaces, UINT nVertices)
{
    for (size_t i = 0; i < size_t(nFaces) * 3; ++i)
        if (pIndices[i] >= nVertices)
            return false;
    return true;
}
} // namespace

HRESULT OptimizeFaces(const uint16_t* pIndices, UINT nFaces, UINT nVertices, DWORD* pFaceRemap)
{
    if ((nFaces && !pIndices) || (nFaces && !pFaceRemap) || !IndicesFit(pIndices, nFaces, nVertices))
        return D3DERR_INVALIDCALL;

    // Each vertex's faces still to emit, as ranges of one list.
    std::vector<uint32_t> start(size_t(nVertices) + 1, 0);
    for (size_t i = 0; i < size_t(nFaces) * 3; ++i)
        ++start[pIndices[i] + 1];
    for (UINT v = 0; v < nVertices; ++v)
        start[v + 1] += start[v];
    std::vector<uint32_t> remaining(nVertices, 0);
    std::vector<uint32_t> faces(size_t(nFaces) * 3);
    for (UINT f = 0; f < nFaces; ++f)
        for (int k = 0; k < 3; ++k)
        {
            const uint16_t v = pIndices[size_t(f) * 3 + k];
            faces[start[v] + remaining[v]++] = f;
        }

    std::vector<uint32_t> cachePosition(nVertices, kNone);
    std::vector<float> vertexScore(nVertices);
    for (UINT v = 0; v < nVertices; ++v)
        vertexScore[v] = VertexScore(kNone, remaining[v]);
    std::vector<float> faceScore(nFaces);
    std::vector<bool> emitted(nFaces, false);
    const auto scoreFace = [&](uint32_t f)
    {
        const uint16_t* p = pIndices + size_t(f) * 3;
        return vertexScore[p[0]] + vertexScore[p[1]] + vertexScore[p[2]];
    };
    uint32_t nBest = kNone;
    for (UINT f = 0; f < nFaces; ++f)
    {
        faceScore[f] = scoreFace(f);
        if (nBest == kNone || faceScore[f] > faceScore[nBest])
            nBest = f;
    }

    // The cache after the next face: its vertices first, then the old
    // entries, with room for the three that fall out.
    std::vector<uint32_t> cache, next;
    cache.reserve(kCacheSize + 3);
    next.reserve(kCacheSize + 3);
    UINT nCursor = 0;
    for (UINT nOut = 0; nOut < nFaces; ++nOut)
    {
        if (nBest == kNone)
        {
            // Nothing in the cache has faces left: start afresh at the first
            // face not drawn yet, so the whole run stays linear.
            while (emitted[nCursor])
                ++nCursor;
            nBest = nCursor;
        }
        const uint32_t f = nBest;
        pFaceRemap[nOut] = f;
        emitted[f] = true;

        next.clear();
        for (int k = 0; k < 3; ++k)
        {
            const uint16_t v = pIndices[size_t(f) * 3 + k];
            // A face naming a vertex twice holds two entries of it.
            uint32_t* pFirst = faces.data() + start[v];
            uint32_t* pLast = pFirst + remaining[v];
            *std::find(pFirst, pLast, f) = pLast[-1];
            --remaining[v];
            if (std::find(next.begin(), next.end(), v) == next.end())
                next.push_back(v);
        }
        const size_t nCorners = next.size();
        for (uint32_t v : cache)
            if (std::find(next.begin(), next.begin() + nCorners, v) == next.begin() + nCorners)
                next.push_back(v);

        for (size_t i = 0; i < next.size(); ++i)
        {
            const uint32_t v = next[i];
            cachePosition[v] = i < kCacheSize ? uint32_t(i) : kNone;
            vertexScore[v] = VertexScore(cachePosition[v], remaining[v]);
        }
        nBest = kNone;
        float fBest = -1.0f;
        for (uint32_t v : next)
            for (uint32_t j = start[v]; j < start[v] + remaining[v]; ++j)
            {
                const uint32_t g = faces[j];
                faceScore[g] = scoreFace(g);
                if (faceScore[g] > fBest)
                {
                    fBest = faceScore[g];
                    nBest = g;
                }
            }
        if (next.size() > kCacheSize)
            next.resize(kCacheSize);
        cache.swap(next);
    }
    return D3D_OK;
}

HRESULT OptimizeVertices(const uint16_t* pIndices, UINT nFaces, UINT nVertices, DWORD* pVertexRemap)
{
    if ((nFaces && !pIndices) || (nVertices && !pVertexRemap) || !IndicesFit(pIndices, nFaces, nVertices))
        return D3DERR_INVALIDCALL;
    std::fill(pVertexRemap, pVertexRemap + nVertices, kNone);
    DWORD nNext = 0;
    for (size_t i = 0; i < size_t(nFaces) * 3; ++i)
        if (pVertexRemap[pIndices[i]] == kNone)
            pVertexRemap[pIndices[i]] = nNext++;
    for (UINT v = 0; v < nVertices; ++v)
        if (pVertexRemap[v] == kNone)
            pVertexRemap[v] = nNext++;
    return D3D_OK;
}
} // namespace D3DXStandIns
