#include "ContentFrame.h"

#include <nlohmann/json.hpp>

#include <regex>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Utils/TuningControl.h"
#include "Engine/Graphics/Effects/Technique.h"

namespace ContentFrame
{
namespace
{
// Objects the set-up takes out of the main queue for the water's passes.
bool IsWaterPassObject(const std::string& name)
{
    return name.rfind("Underwater_", 0) == 0 || name.rfind("Abovewater_", 0) == 0 || name == "Water_shadow_01";
}

void DrawObjects(IDirect3DDevice9* pDevice, Scene& scene)
{
    for (const auto& entry : scene.GetObjects())
    {
        if (entry.second->GetType() != Scene::kGeomObjectType || IsWaterPassObject(entry.first))
            continue;
        GeomObject& object = *static_cast<GeomObject*>(entry.second);
        for (int i = 0; i < object.GetMeshCount(); ++i)
            object.DrawPart(pDevice, unsigned(i));
    }
}
} // namespace

void PrepareSky(Scene& sky, TuningControl& tuning)
{
    for (const auto& entry : sky.GetObjects())
        if (entry.second->GetType() == Scene::kGeomObjectType)
        {
            auto& object = *static_cast<GeomObject*>(entry.second);
            object.SetZWrite(FALSE);
            object.SetFogDensityOverride(0);
        }
    for (int i = 0; i < sky.GetMaterialCount(); ++i)
    {
        Material& material = *sky.GetMaterial(i);
        material.SetEffectName("Skybox");
        if (Map* pDiffuse = material.GetMap(0))
            pDiffuse->SetAddressModes(D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
        material.RebuildEffect();
        if (Technique* pTechnique = material.GetTechnique())
            pTechnique->ApplyTuning(tuning, "Materials.Skybox.");
    }
}

void PrepareMultiMaterials(Scene& scene, TuningControl& colourRamps)
{
    constexpr int kDiffuse2 = 1, kAlpha = 5;
    for (int i = 0; i < scene.GetMaterialCount(); ++i)
    {
        Material& material = *scene.GetMaterial(i);
        if (!material.IsMapEnabled(kDiffuse2))
            continue;
        const nlohmann::json& metadata = material.GetMetadata();
        const bool bVertexColour = metadata.is_object() && metadata.value("mixShaderMode", "") == "VERTEXCOLOR_FACTOR";
        if (material.GetEffectName().find("MultiMaterial") == std::string::npos)
        {
            if (material.IsMapEnabled(kAlpha))
                material.SetEffectName("MultiMaterial.*");
            else if (bVertexColour)
                material.SetEffectName("MultiMaterial_VertexColor.*");
            else if (material.GetEffectName().find("VertexColor") == std::string::npos)
                material.SetEffectName("MultiMaterial_NormalZMask.*");
        }
        material.RebuildEffect();
        Technique* pTechnique = material.GetTechnique();
        if (!pTechnique || !pTechnique->GetVariables().count("ColorRamp"))
            continue;
        const std::string prefix = "MultiMaterials." + material.GetName() + ".ColorRamp.";
        const float ramp[4] = {*colourRamps.GetOrCreateValuePointer(prefix + "Min", 0.0f),
                               *colourRamps.GetOrCreateValuePointer(prefix + "Max", 1.0f), 1, 1};
        pTechnique->SetVector("ColorRamp", ramp);
    }
}

void PrepareEnvironmentMaterials(Scene& scene, IDirect3DCubeTexture9* pCube)
{
    constexpr int kEnvironment = 4, kEnvironmentAlpha = 8;
    for (int i = 0; i < scene.GetMaterialCount(); ++i)
    {
        Material& material = *scene.GetMaterial(i);
        if (!material.IsMapEnabled(kEnvironmentAlpha) || material.IsMapEnabled(kEnvironment))
            continue;
        if (auto* pMap = dynamic_cast<EnvironmentMap*>(material.GetMap(kEnvironment)))
            pMap->SetCubeTexture(pCube);
        material.SetMapEnabled(kEnvironment, true);
        material.RebuildEffect();
    }
}

void ApplyMaterialTuning(Scene& scene, TuningControl& tuning)
{
    static const std::regex kGroupName("(.*?) (.*)");
    for (int i = 0; i < scene.GetMaterialCount(); ++i)
    {
        Material& material = *scene.GetMaterial(i);
        const std::string name = material.GetName();
        std::smatch match;
        if (!std::regex_match(name, match, kGroupName))
            continue;
        material.RebuildEffect();
        if (Technique* pTechnique = material.GetTechnique())
            pTechnique->ApplyTuning(tuning, "Materials." + match[1].str() + ".");
    }
}

void Draw(IDirect3DDevice9* pDevice, Scene& main, Scene* pSky)
{
    CDeviceStateCache::Instance().SetRenderState(D3DRS_FOGCOLOR, kFogColour);
    Camera* pCamera = main.GetCurrentCamera();
    if (!pCamera)
        return;
    main.UpdateNodes();
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    if (pSky)
    {
        pSky->SetCurrentCamera(nullptr);
        pSky->UpdateNodes();
        pCamera->Apply(pDevice);
        // Every sky vertex just inside the far plane, whatever its distance.
        cache.PushStates();
        D3DXMATRIX projection = pCamera->GetProjectionMatrix();
        projection._33 = 0;
        projection._43 = 0.999999f;
        cache.SetTransform(D3DTS_PROJECTION, &projection);
        cache.SetRenderState(D3DRS_FOGENABLE, FALSE);
        DrawObjects(pDevice, *pSky);
        cache.PopStates();
        pCamera->Apply(pDevice);
    }
    DrawObjects(pDevice, main);
}
} // namespace ContentFrame
