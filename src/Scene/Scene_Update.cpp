// The scene's frame: the camera handed to whatever follows it, the tree
// updated, the occlusion volumes and lights set and the queue drawn; and the
// run-time switches of lights, occluders and mesh patterns.

#include "Engine/Scene/Scene.h"

#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/GeomObject.h"
#include "Scene/Light.h"
#include "Scene/LightList.h"
#include "Scene/NoiseModifierCamera.h"
#include "Scene/OccluderSet.h"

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
    Camera* pCamera = m_pCurrentCamera;
    if (pCamera)
        HandOutCamera(pCamera);
    m_pRoot->UpdateHierarchy();
    if (pCamera)
    {
        pCamera->Apply(m_pDevice);
        Map::SetEnvironmentCamera(&pCamera->GetViewMatrix());
    }
    // No static-object octree is built: nothing to cull here.
    m_pOccluders->Update(pCamera);
    m_pLightList->Apply();
    m_RenderQueue.Render();
}

void Scene::UpdateNodes()
{
    Camera* pCamera = m_pCurrentCamera;
    HandOutCamera(pCamera);
    m_pRoot->UpdateHierarchy();
    if (pCamera)
    {
        pCamera->Apply(m_pDevice);
        Map::SetEnvironmentCamera(&pCamera->GetViewMatrix());
    }
    else
        Map::SetEnvironmentCamera(nullptr);
    m_pLightList->Apply();
    m_pOccluders->Update(pCamera);
}

void Scene::EnableAllLights()
{
    for (Light* pLight : m_Lights)
        pLight->Enable();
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
    if (!pList || pList == m_pLightList)
        return;
    m_pOwnLightList.reset();
    m_pLightList = pList;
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
    for (const std::unique_ptr<std::regex>& pPattern : m_MeshPatterns)
        if (pPattern && std::regex_match(name, *pPattern))
            return true;
    return false;
}
