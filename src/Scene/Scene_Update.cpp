// The scene's frame: the camera handed to whatever follows it, the tree
// updated, the occlusion volumes and lights set and the queue drawn; and the
// run-time switches of lights, occluders and mesh patterns.

#include "Engine/Scene/Scene.h"

#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/ControlledCamera.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Scene/Light.h"
#include "Engine/Scene/LightList.h"
#include "Scene/NoiseModifierCamera.h"
#include "Scene/OccluderSet.h"
#include "Scene/OctreeManager.h"

namespace
{
// The billboards and the noise modifiers follow the camera; environment
// maps take its view once it is applied.
void HandOutCamera(Camera* pCamera)
{
    Camera::SetSceneCamera(pCamera);
    SetNoiseModifierCamera(pCamera);
}
} // namespace

void Scene::Update()
{
    Camera* pCamera = GetCurrentCamera();
    // With no current camera, the scene camera handed out earlier stays in force here; UpdateNodes
    // hands out the null instead.
    if (pCamera)
        HandOutCamera(pCamera);
    // Cameras are nodes of this tree too, so the update comes before the camera is applied and
    // before the octree is culled against its planes.
    m_pRoot->UpdateHierarchy(Camera::GetSceneCamera());
    if (pCamera)
    {
        pCamera->Apply(m_pDevice);
        Map::SetEnvironmentCamera(&pCamera->GetViewMatrix());
        // Against the planes the camera just published.
        m_pOctree->Cull();
    }
    m_pOccluders->Update(pCamera);
    m_pLightList->Apply();
    m_RenderQueue.Render();
}

// Does the work of a frame without drawing the queue. A missing camera is passed on as null, to
// the environment maps as well, so that they are not left with the view matrix of an earlier one.
void Scene::UpdateNodes()
{
    Camera* pCamera = GetCurrentCamera();
    HandOutCamera(pCamera);
    m_pRoot->UpdateHierarchy(Camera::GetSceneCamera());
    if (pCamera)
    {
        pCamera->Apply(m_pDevice);
        Map::SetEnvironmentCamera(&pCamera->GetViewMatrix());
        m_pOctree->Cull();
    }
    else
        Map::SetEnvironmentCamera(nullptr);
    m_pLightList->Apply();
    m_pOccluders->Update(pCamera);
}

// While the controlled camera is in use it is asked for through its own instance on each call, and
// m_pCurrentCamera is ignored.
Camera* Scene::GetCurrentCamera() const
{
    return m_bUsesControlledCamera ? CControlledCamera::GetInstance() : m_pCurrentCamera;
}

void Scene::SetCurrentCamera(Camera* pCamera)
{
    // Both lines are needed: with the flag still set, GetCurrentCamera would not return the camera
    // stored here.
    m_pCurrentCamera = pCamera;
    m_bUsesControlledCamera = false;
}

CControlledCamera* Scene::UseControlledCamera()
{
    // The current camera is read before the pointer and flag change, so the controlled one is
    // created from the camera being left, which may be null.
    CControlledCamera* pCamera = CControlledCamera::Create(GetCurrentCamera());
    m_pCurrentCamera = pCamera;
    m_bUsesControlledCamera = true;
    return pCamera;
}

void Scene::BuildOctree(int nKind, int nDepth)
{
    m_pOctree->Build(nKind, nDepth);
}

void Scene::RemoveStaticObject(Object* pNode)
{
    // The type test is what permits the static_cast; null and nodes of other types are ignored.
    if (pNode && pNode->GetType() == kGeomObjectType)
        m_pOctree->RemoveStaticObject(static_cast<GeomObject*>(pNode));
}

void Scene::AddExcludedStaticObject(GeomObject* pObject)
{
    m_pOctree->AddExcludedStaticObject(pObject);
}

void Scene::AddExcludedStaticObject(const std::string& name)
{
    m_pOctree->AddExcludedStaticObject(name);
}

void Scene::SetOctreeEnabled(bool bEnabled)
{
    m_pOctree->SetEnabled(bEnabled);
}

void Scene::CullStaticObjects()
{
    m_pOctree->Cull();
}

int Scene::GetCulledStaticObjectCount() const
{
    return m_pOctree->GetCulledCount();
}

void Scene::DrawOctreeStatistics()
{
    m_pOctree->DrawStatistics();
}

void Scene::LogStaticObjects() const
{
    m_pOctree->LogStaticObjects();
}

void Scene::EnableAllLights()
{
    for (Light* pLight : m_Lights)
        pLight->Enable();
    // Renumbered once, after the last light has been switched.
    m_pLightList->Renumber();
}

void Scene::DisableAllLights()
{
    for (Light* pLight : m_Lights)
        pLight->Disable();
    m_pLightList->Renumber();
}

void Scene::SetLightList(LightList* pList)
{
    // Going on with the list already in use could destroy it: the reset below would delete an
    // owned list that pList still points to.
    if (!pList || pList == m_pLightList)
        return;
    // A shared list left behind must not keep lights the scene will delete.
    if (!m_pOwnLightList)
        for (Light* pLight : m_Lights)
            m_pLightList->RemoveLight(pLight);
    // An owned list goes as a whole, so its lights need no removal one by one. The loop above must
    // run before m_pLightList is replaced, as it works on the old list.
    m_pOwnLightList.reset();
    m_pLightList = pList;
    // The new list may already hold some of these lights; the test keeps them from being added
    // twice.
    for (Light* pLight : m_Lights)
        if (!pList->HasLight(pLight))
            pList->AddLight(pLight);
    pList->Renumber();
}

void Scene::EnableOccluders()
{
    m_pOccluders->Enable();
}

void Scene::DisableOccluders()
{
    m_pOccluders->Disable();
}

void Scene::AddMeshPattern(const std::string& pattern)
{
    m_MeshPatterns.push_back(CompilePattern(pattern, "Scene::AddMeshPattern"));
}

bool Scene::MatchesMeshPattern(const std::string& name) const
{
    // A pattern has to match the whole name, not a part of it. Null entries are passed over, and
    // without patterns the answer is false.
    for (const std::unique_ptr<std::regex>& pPattern : m_MeshPatterns)
        if (pPattern && std::regex_match(name, *pPattern))
            return true;
    return false;
}
