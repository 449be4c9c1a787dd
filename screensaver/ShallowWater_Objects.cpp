/*
 * Makes, for each scene object given to the water, a record of simplified materials, and swaps
 * them in and out around a water pass. Cloning happens once, when the object is added; a pass then
 * calls SwapIn before it draws and SwapOut after. SwapIn notes the mesh's current material each
 * time, so a material changed between passes is the one that comes back.
 */
#include "ShallowWater.h"

#include "Engine/Graphics/Effects/Material.h"

namespace
{
// The maps a basic effect cannot draw.
constexpr int kClonedOffRoles[] = {kMapBump, kMapEnvironment, kMapEnvAlpha, kMapProjection, kMapSpecular};

bool NeedsClone(const Material& material)
{
    for (const int nRole : kClonedOffRoles)
        if (material.IsMapEnabled(nRole))
            return true;
    return false;
}

// The mesh draws with the material; its transparency and its queue part's
// follow it.
void DrawWith(GeomObject& object, int nMesh, Material* pMaterial)
{
    // The flag is worked out from the material each time, not saved and restored; a null material
    // counts as opaque.
    const bool bTransparent = pMaterial && pMaterial->HasAlphaMap();
    Mesh& mesh = *object.GetMesh(nMesh);
    mesh.SetMaterial(pMaterial);
    mesh.SetTransparent(bTransparent);
    static_cast<GeomObjectPart*>(object.GetPart(nMesh))->SetTransparent(bTransparent);
}
} // namespace

WaterObjectMaterials ShallowWater::MakeRecord(GeomObject* pObject, bool bWithClones)
{
    WaterObjectMaterials record;
    record.pObject = pObject;
    if (!pObject || !bWithClones)
        return record;
    const int nMeshes = pObject->GetMeshCount();
    for (int i = 0; i < nMeshes; ++i)
    {
        Material* pMaterial = pObject->GetMesh(i)->GetMaterial();
        if (!pMaterial || !NeedsClone(*pMaterial))
            continue;
        // Both lists get the full mesh count so that they share the mesh index: with three meshes
        // of which only mesh 1 needs a clone, clones holds null, clone, null.
        if (record.clones.empty())
        {
            record.clones.resize(nMeshes);
            record.ownMaterials.assign(nMeshes, nullptr);
        }
        auto pClone = std::make_unique<Material>(*pMaterial, pMaterial->GetName() + "_clone");
        for (const int nRole : kClonedOffRoles)
            pClone->SetMapEnabled(nRole, false);
        pClone->SetEffectName("Basic.*");
        record.clones[i] = std::move(pClone);
    }
    return record;
}

void ShallowWater::SwapIn(WaterObjectMaterials& record)
{
    for (size_t i = 0; i < record.clones.size(); ++i)
        if (record.clones[i])
        {
            record.ownMaterials[i] = record.pObject->GetMesh(int(i))->GetMaterial();
            DrawWith(*record.pObject, int(i), record.clones[i].get());
        }
}

void ShallowWater::SwapOut(WaterObjectMaterials& record)
{
    // An own material is noted only by SwapIn, so without an earlier SwapIn nothing changes here.
    for (size_t i = 0; i < record.ownMaterials.size(); ++i)
        if (record.clones[i] && record.ownMaterials[i])
            DrawWith(*record.pObject, int(i), record.ownMaterials[i]);
}

void ShallowWater::AddAbovewaterObject(GeomObject* pObject)
{
    // A second record would draw the object twice and stack its clones.
    if (!pObject || !m_AbovewaterObjects.insert(pObject).second)
        return;
    m_AbovewaterQueue.Add(*pObject);
    WaterObjectMaterials record = MakeRecord(pObject, true);
    // Without clones there is nothing to swap, and the queue alone draws the object.
    if (!record.clones.empty())
        m_ReflectionCloneList.push_back(std::move(record));
}

void ShallowWater::AddUnderwaterObject(GeomObject* pObject, bool bLandSight)
{
    if (!pObject || !m_UnderwaterObjects.insert(pObject).second)
        return;
    // The land sight needs a record too, since the refraction pass walks this list; its empty
    // lists make the swaps do nothing.
    m_UnderwaterList.push_back(MakeRecord(pObject, !bLandSight));
    m_Pond.AddDepthObject(pObject);
}
