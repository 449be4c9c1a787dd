/*
 * Moves mesh vertices by noise, writing the new positions into their vertex buffers. The first
 * Apply stores the rest positions and builds a weighted record per vertex. Each call on which the
 * clock has moved then advances the noise time, finds the fade and rewrites the positions from
 * those records. Starting from rest keeps displacements from piling up frame after frame.
 * Initialise must run before Displace, which indexes the per-mesh arrays it fills.
 */
#include "Scene/MaxNoiseModifier.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Engine/Scene/Camera.h"
#include "Engine/Scene/GeomObject.h"
#include "Scene/Noise.h"
#include "Scene/NoiseModifierCamera.h"

namespace
{
// Below this the clock has not moved since the last call (2^-23).
constexpr float kTimeEpsilon = 1.1920929e-7f;
} // namespace

MaxNoiseModifier::MaxNoiseModifier() : m_Timer(GetGlobalTimer()) {}

void MaxNoiseModifier::SetDistanceFade(bool bFade, float fNear, float fFar)
{
    m_bDistanceFade = bFade;
    m_fNear = fNear;
    m_fFar = fFar;
}

void MaxNoiseModifier::SetDrift(const D3DXVECTOR3& velocity, float fFactor)
{
    m_DriftVelocity = velocity;
    m_fDriftFactor = fFactor;
}

void MaxNoiseModifier::Apply(Object& node)
{
    // The static_cast below checks nothing itself, so other node types must leave here.
    if (node.GetType() != 0)
        return;
    GeomObject& object = static_cast<GeomObject&>(node);
    if (!m_bInitialised)
        Initialise(object);

    const float now = float(m_Timer.GetTime());
    // A second call in the same frame stops here, before the frame time is added again. The last
    // time starts at 0, so a first call at clock time 0 only sets up the records.
    if (std::fabs(m_fLastTime - now) < kTimeEpsilon)
        return;
    m_fNoiseTime += float(m_Timer.GetFrameTime()) * m_fSpeed;
    m_fLastTime = now;

    float fFade = 1.0f;
    // When nothing may move, the vertices stay where the last call left them. The noise time has
    // already advanced by then, but the drift has not.
    if (m_bDistanceFade && !FindFade(object, fFade))
        return;
    m_DriftOffset += m_fDriftFactor * m_DriftVelocity;
    // Meshes without base records are left alone.
    const size_t nMeshes = std::min(size_t(object.GetMeshCount()), m_BaseRecords.size());
    for (size_t j = 0; j < nMeshes; ++j)
        Displace(object, j, fFade);
}

void MaxNoiseModifier::Initialise(GeomObject& object)
{
    m_bInitialised = true;
    m_BaseRecords.clear();
    for (size_t j = 0; j < size_t(object.GetMeshCount()); ++j)
    {
        if (j >= m_RestPositions.size())
        {
            Mesh& mesh = *object.GetMesh(int(j));
            mesh.SetVertexBufferUsage(mesh.GetVertexBufferUsage() | D3DUSAGE_DYNAMIC);
            TakeRestPositions(object, j);
        }
        MakeBaseRecords(j);
    }
}

void MaxNoiseModifier::TakeRestPositions(GeomObject& object, size_t j)
{
    if (m_RestPositions.size() <= j)
        m_RestPositions.resize(j + 1);
    std::vector<D3DXVECTOR3>& rest = m_RestPositions[j];
    rest.clear();
    const Mesh& mesh = *object.GetMesh(int(j));
    const std::shared_ptr<CManagedVertexBuffer>& pBuffer = mesh.GetVertexBuffer();
    const uint32_t nStride = mesh.GetStride();
    // Such a mesh keeps an empty rest list, and so gets no records.
    if (!pBuffer || nStride < sizeof(D3DXVECTOR3))
        return;
    // Counts only whole vertices the buffer holds, so the copy stays inside it: 100 bytes at a
    // stride of 32 hold 3.
    const uint32_t nVertices = std::min(mesh.GetVertexCount(), pBuffer->GetSize() / nStride);
    rest.resize(nVertices);
    const uint8_t* pVertex = static_cast<const uint8_t*>(pBuffer->GetData());
    // The position is taken from the first 12 bytes of each vertex.
    for (uint32_t i = 0; i < nVertices; ++i, pVertex += nStride)
        std::memcpy(&rest[i], pVertex, sizeof(D3DXVECTOR3));
}

void MaxNoiseModifier::MakeBaseRecords(size_t j)
{
    if (m_BaseRecords.size() <= j)
        m_BaseRecords.resize(j + 1);
    std::vector<BaseRecord>& records = m_BaseRecords[j];
    records.clear();
    float fLargest = -FLT_MAX;
    for (const D3DXVECTOR3& p : m_RestPositions[j])
    {
        const float fDistance = m_bWeighted ? D3DXVec3Length(&p) : 0.0f;
        fLargest = std::max(fLargest, fDistance);
        records.push_back(BaseRecord{p, fDistance, 1.0f});
    }
    // Every vertex at the origin has no farthest one: all move fully.
    if (m_bWeighted && fLargest > 0.0f)
        for (BaseRecord& r : records)
        {
            // A vertex half as far out as the farthest one gets a weight of 0.25.
            const float fRatio = r.fDistance / fLargest;
            r.fWeight = fRatio * fRatio;
        }
}

bool MaxNoiseModifier::FindFade(GeomObject& object, float& fFade) const
{
    Camera* pCamera = GetNoiseModifierCamera();
    if (!pCamera)
        return false;
    const D3DXMATRIX& world = object.GetWorldMatrix();
    // Measured from the object's origin, so its meshes all share one fade.
    const D3DXVECTOR3 offset = D3DXVECTOR3(world._41, world._42, world._43) - *pCamera->GetWorldPosition();
    const float d = D3DXVec3Length(&offset);
    if (d > m_fNear)
    {
        if (!(d < m_fFar))
            return false;
        // Near 10, far 30 and distance 15 give 15 / 20 = 0.75. The two tests above put d strictly
        // between near and far, so the divisor is not zero. Up to the near distance the caller's 1
        // stands.
        fFade = (m_fFar - d) / (m_fFar - m_fNear);
    }
    return true;
}

void MaxNoiseModifier::Displace(GeomObject& object, size_t j, float fFade)
{
    Mesh& mesh = *object.GetMesh(int(j));
    // A tangent split rebuilds the buffer from the rest vertices with more
    // of them; the copies must move with the others.
    if (mesh.GetVertexCount() != m_RestPositions[j].size())
    {
        TakeRestPositions(object, j);
        MakeBaseRecords(j);
    }
    const std::shared_ptr<CManagedVertexBuffer>& pBuffer = mesh.GetVertexBuffer();
    const uint32_t nStride = mesh.GetStride();
    if (!pBuffer || nStride < sizeof(D3DXVECTOR3))
        return;
    const std::vector<BaseRecord>& records = m_BaseRecords[j];
    const size_t nVertices = std::min<size_t>(records.size(), pBuffer->GetSize() / nStride);
    const D3DXVECTOR3 amplitude = m_Strength * fFade;
    const float t = m_fPhase + m_fNoiseTime;
    uint8_t* pVertex = static_cast<uint8_t*>(pBuffer->Lock(true));
    for (size_t i = 0; i < nVertices; ++i, pVertex += nStride)
    {
        const BaseRecord& r = records[i];
        // The drift is added after scaling and is not scaled itself: scale 2, rest x 3 and drift 1
        // sample the noise at 7.
        const D3DXVECTOR3 p = m_fScale * r.position + m_DriftOffset;
        const float w = m_bWeighted ? r.fWeight : 1.0f;
        // Each axis takes its noise from the other two coordinates and the time. Without weights,
        // vertices that differ only in x therefore shift by the same amount along x.
        const D3DXVECTOR3 moved(r.position.x + EvaluateNoise(p.y, p.z, t) * amplitude.x * w,
                                r.position.y + EvaluateNoise(p.x, p.z, t) * amplitude.y * w,
                                r.position.z + EvaluateNoise(p.x, p.y, t) * amplitude.z * w);
        // Overwrites the position alone; normals are not recomputed for the moved surface.
        std::memcpy(pVertex, &moved, sizeof(moved));
    }
}
