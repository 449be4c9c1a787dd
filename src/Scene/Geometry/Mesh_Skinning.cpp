// Skinning a mesh on the GPU: bones found by name in the scene, their bind
// pose offsets, and the three rows per bone the technique's "BoneMatrices"
// reads beside the "BoneInfo" stream.

#include "Engine/Scene/Geometry/Mesh.h"

#include <algorithm>

#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Object.h"
#include "Engine/Utils/Log.h"

namespace
{
constexpr UINT kBoneStride = 16;
constexpr const char* kBoneVariable = "BoneMatrices";
} // namespace

Mesh::~Mesh()
{
    // The effect keeps the pointer until the next skinned draw sets its own.
    if (const std::shared_ptr<EffectVariable> pVariable = m_pBoneVariable.lock())
        if (pVariable->GetVectorArray() == reinterpret_cast<const float*>(m_BoneRows.data()))
            pVariable->SetVectorArray(nullptr, 0);
}

void Mesh::SetSkinning(bool bOn)
{
    const bool bWasOn = m_bSkinningEnabled;
    m_bSkinningEnabled = bOn;
    if (!bOn)
    {
        // The box bounds what is drawn again.
        if (bWasOn)
            m_bCullingEnabled = m_bCullingBeforeSkinning;
        return;
    }
    if (!m_BlendData.empty() && !m_pBoneBuffer)
    {
        CreateBoneBuffer();
        m_bBonesResolved = false;
    }
    // The box bounds the bind pose, not what the bones make of it.
    if (!bWasOn)
        m_bCullingBeforeSkinning = m_bCullingEnabled;
    m_bCullingEnabled = false;
}

void Mesh::ResolveBones()
{
    const size_t nBones = m_BoneRefs.size();
    m_Bones.assign(nBones, nullptr);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    m_BoneOffsets.assign(nBones, identity);
    const D3DXMATRIX ownerBind = BindPoseWorld(m_pOwner ? m_pOwner->GetSceneNode() : nullptr);
    for (const BoneRef& ref : m_BoneRefs)
    {
        if (ref.index >= nBones)
        {
            g_Log.Printf("Object %s[%u]: bone %s has slot %u of %u: ignored\n", OwnerName(), m_nMeshIndex,
                         ref.name.c_str(), unsigned(ref.index), unsigned(nBones));
            continue;
        }
        Object* pBone = m_pScene ? m_pScene->FindObject(ref.name) : nullptr;
        if (!pBone)
        {
            // The slot keeps its bind pose (see UpdateBoneRows).
            g_Log.Printf("Object %s[%u]: bone %s is not in the scene: it keeps its bind pose\n", OwnerName(),
                         m_nMeshIndex, ref.name.c_str());
            continue;
        }
        m_Bones[ref.index] = pBone;
        D3DXMATRIX inverseBone;
        const D3DXMATRIX boneBind = BindPoseWorld(pBone);
        if (!D3DXMatrixInverse(&inverseBone, nullptr, &boneBind))
            D3DXMatrixIdentity(&inverseBone);
        m_BoneOffsets[ref.index] = ownerBind * inverseBone;
    }
    m_bBonesResolved = true;
}

bool Mesh::BindBoneMatrices(IDirect3DDevice9* pDevice, unsigned nStream)
{
    if (!m_pBoneBuffer || !m_pMaterial)
        return false;
    if (!m_bBonesResolved)
        ResolveBones();
    if (m_pBoneVariableMaterial != m_pMaterial || m_pBoneVariable.expired())
    {
        m_pBoneVariableMaterial = m_pMaterial;
        // Only a variable some pass reads: asking the technique for any
        // other name would make one.
        Technique* pTechnique = m_pMaterial->GetTechnique();
        m_pBoneVariable.reset();
        if (pTechnique && pTechnique->IsVariableUsed(kBoneVariable))
            m_pBoneVariable = pTechnique->GetVariable(kBoneVariable);
    }
    const std::shared_ptr<EffectVariable> pVariable = m_pBoneVariable.lock();
    if (!pVariable)
        return false;
    m_pBoneBuffer->Update();
    IDirect3DVertexBuffer9* pBuffer = m_pBoneBuffer->GetBuffer();
    if (!pBuffer)
        return false;
    UpdateBoneRows();
    uint32_t nRows = uint32_t(m_BoneRows.size());
    // More rows than the shader declared would be logged at every draw.
    if (pVariable->GetArraySize() != 0)
        nRows = std::min(nRows, pVariable->GetArraySize());
    pVariable->SetVectorArray(reinterpret_cast<const float*>(m_BoneRows.data()), nRows);
    pDevice->SetStreamSource(nStream, pBuffer, m_pBoneBuffer->GetOffset(), kBoneStride);
    return true;
}

void Mesh::UpdateBoneRows()
{
    if (!m_bBonesResolved)
        ResolveBones();
    m_BoneRows.resize(m_Bones.size() * 3);
    for (size_t k = 0; k < m_Bones.size(); ++k)
    {
        // An unknown bone stays where the bind pose put it, moving with the
        // object alone.
        D3DXMATRIX m = m_Bones[k] ? m_BoneOffsets[k] * m_Bones[k]->GetWorldMatrix()
                                  : (m_pOwner ? m_pOwner->GetWorldMatrix() : m_BoneOffsets[k]);
        for (int c = 0; c < 3; ++c)
            m_BoneRows[k * 3 + c] = D3DXVECTOR4(m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]);
    }
}

void Mesh::AddBonePrefix(const std::string& prefix)
{
    for (BoneRef& ref : m_BoneRefs)
        ref.name = prefix + ref.name;
    m_bBonesResolved = false;
}

void Mesh::RenameBone(const std::string& from, const std::string& to)
{
    for (BoneRef& ref : m_BoneRefs)
        if (ref.name == from)
        {
            ref.name = to;
            break;
        }
    m_bBonesResolved = false;
}

D3DXMATRIX Mesh::BindPoseWorld(const Object* pObject)
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    if (!pObject)
        return m;
    m = pObject->GetKeyFrameMatrix(0).matrix;
    for (const Object* pAncestor = pObject->GetParent(); pAncestor; pAncestor = pAncestor->GetParent())
        m = m * pAncestor->GetKeyFrameMatrix(0).matrix;
    return m;
}
