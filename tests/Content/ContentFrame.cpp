#include "ContentFrame.h"

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Utils/Localization.h"

// The content tests show no texts of the renderer: no table.
CLocalization& GetLocalization()
{
    static CLocalization s_Localization("", 0);
    return s_Localization;
}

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

std::unique_ptr<CGloomspireTestApp> MakeApp(IDirect3DDevice9* pDevice, HWND hWnd, std::unique_ptr<Scene> pMain)
{
    auto pApp = std::make_unique<CGloomspireTestApp>();
    pApp->UseDevice(pDevice, hWnd);
    pApp->UseMainScene(std::move(pMain));
    return pApp;
}

void SetUpScene(CGloomspireTestApp& app)
{
    app.LoadTuningDefaults();
    app.LoadEnvironmentTexture();
    app.InitSkybox();
    app.InitMultiMaterials();
    app.InitEnvironmentMaterials();
    app.ApplyMaterialTuning();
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
