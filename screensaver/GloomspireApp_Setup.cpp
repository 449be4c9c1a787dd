// The scene's set-up, once the device exists: the pack, the per-object
// switch files, textures, mouse look, cameras, sky box, fog controller,
// multi-materials, water, sounds, and the materials' tuning.

#include "GloomspireApp.h"

#include <regex>

#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/MetaStorage.h"

namespace
{
// Map roles of a material.
constexpr int kDiffuseRole = 0;
constexpr int kDiffuse2Role = 1;
constexpr int kBumpRole = 3;
constexpr int kEnvironmentRole = 4;
constexpr int kAlphaRole = 5;
constexpr int kEnvironmentAlphaRole = 8;

constexpr DWORD kBlendSrcAlpha = D3DBLEND_SRCALPHA;
constexpr DWORD kBlendInvSrcAlpha = D3DBLEND_INVSRCALPHA;
constexpr DWORD kBlendOne = D3DBLEND_ONE;

void RebuildIfMarked(Material& material)
{
    if (material.IsDirty())
        material.RebuildEffect();
}

// Truncates where ColourChannel rounds: 0.5 gives 127, not 128. There is no clamp, so the input
// has to lie in 0 to 1.
uint8_t ColourByte(float fValue)
{
    return static_cast<uint8_t>(static_cast<int>(fValue * 255.0f));
}
} // namespace

// The steps depend on each other. Objects are found by name, so the pack loads first; the
// environment texture is loaded before the water and the environment materials take it;
// InitWaterFog clones the lake before InitWater takes it out of the scene; and the material groups
// are filled before ApplyMaterialTuning walks them.
HRESULT CGloomspireApp::LoadScene()
{
    EffectManager& effects = EffectManager::Instance(GetMainStorage());
    if (!effects.GetMaterialSetName().empty())
        g_Log.Printf("EffectManager::SetMaterialSetName(): Material set name is already set. Loaded materials won't "
                     "be changed.\n");
    effects.SetMaterialSetName("AH");
    m_bHighQualityTextures = GetIntSetting("GraphicsQuality") > 1 ? 1 : 0;

    m_pMainScene = std::make_unique<Scene>(m_pd3dDevice.Get());
    g_Log.Printf("Loading scene...\n");
    // Both packs are parsed to add up the loading steps, but this method itself loads only the
    // scene pack.
    m_nLoadingSteps += static_cast<uint32_t>(m_pMainScene->ParseSceneFile(kScenePack));
    m_nLoadingSteps += static_cast<uint32_t>(m_pMainScene->ParseSceneFile(kRavenPack));
    if (GetIntSetting("DisableSound") == 0)
        m_nLoadingSteps += kSoundLoadingSteps;
    m_pMainScene->Load(kScenePack, this);
    m_pMainScene->GetRoot()->UpdateHierarchy(Camera::GetSceneCamera());

    // Clears the override on every object first; run after ApplyBlendSwitches, this loop would
    // undo it.
    for (GeomObject* pObject : m_pMainScene->GetGeomObjects())
        pObject->SetAlphaBlendOverride(false);
    ApplyBlendSwitches();
    ApplyFogSwitches();
    BindBackgroundColour();
    m_pFogMap = DXUtil::LoadTextureAnyExtension("fog_map");
    LoadEnvironmentTexture();
    SetUpMouseLook();

    g_Log.Printf("Init cameras\n");
    LoadCameraGroups();
    g_Log.Printf("Init skybox\n");
    InitSkybox();
    m_FogController.RegisterTuning(m_Tuning, "Fog.Controller", "");
    g_Log.Printf("Init multimaterials\n");
    InitMultiMaterials();
    g_Log.Printf("Init water\n");
    InitWaterShadow();
    InitWaterFog();
    InitWater();
    g_Log.Printf("Init raven\n");
    g_Log.Printf("Init sounds\n");
    InitSound();
    g_Log.Printf("Init effects\n");
    InitEnvironmentMaterials();
    ApplyMaterialTuning();
    InitHeightFog();
    g_Log.Printf("InitScene() finished.\n");
    return S_OK;
}

std::vector<GeomObject*> CGloomspireApp::FindGeomObjects(const std::string& pattern) const
{
    std::vector<GeomObject*> objects;
    for (Object* pObject : m_pMainScene->FindObjects(pattern, Scene::kGeomObjectType))
        objects.push_back(static_cast<GeomObject*>(pObject));
    return objects;
}

// Lists each material once, in the order first met, though several meshes may share it. The set
// only detects repeats; iterating it instead would give an order that follows pointer values.
std::vector<Material*> CGloomspireApp::GetMeshMaterials() const
{
    std::vector<Material*> materials;
    std::set<Material*> seen;
    for (GeomObject* pObject : m_pMainScene->GetGeomObjects())
        for (int i = 0; i < pObject->GetMeshCount(); ++i)
        {
            Material* pMaterial = pObject->GetMesh(i) ? pObject->GetMesh(i)->GetMaterial() : nullptr;
            if (pMaterial && seen.insert(pMaterial).second)
                materials.push_back(pMaterial);
        }
    return materials;
}

void CGloomspireApp::RemoveFromRenderQueue(GeomObject* pObject)
{
    m_pMainScene->GetRenderQueue().Remove(*pObject);
}

// Rebuilds a marked material first, so the answer is about its current effect. A name that is
// listed with a null pVariable counts as absent.
bool CGloomspireApp::HasEffectVariable(Material& material, const std::string& name)
{
    RebuildIfMarked(material);
    Technique* pTechnique = material.GetTechnique();
    if (!pTechnique)
        return false;
    const auto found = pTechnique->GetVariables().find(name);
    return found != pTechnique->GetVariables().end() && found->second.pVariable;
}

// The entries of the two files are name patterns. Matching objects blend by source alpha, with
// either the inverse alpha (ordinary transparency) or one (additive) as destination; an object
// matched by both files ends up additive, as that file is handled last.
void CGloomspireApp::ApplyBlendSwitches()
{
    const struct
    {
        const char* pszFile;
        DWORD nDestBlend;
    } kBlendFiles[] = {{"alphablend_enable.txt", kBlendInvSrcAlpha}, {"blendadd_enable.txt", kBlendOne}};
    for (const auto& file : kBlendFiles)
        for (const std::string& pattern : ReadPatternFile(file.pszFile))
            for (GeomObject* pObject : FindGeomObjects(pattern))
            {
                pObject->SetAlphaBlendOverride(true);
                pObject->SetSrcBlendOverride(kBlendSrcAlpha);
                pObject->SetDestBlendOverride(file.nDestBlend);
                m_BlendedObjects.push_back(pObject);
            }
    for (GeomObject* pObject : m_BlendedObjects)
        RemoveFromRenderQueue(pObject);
}

void CGloomspireApp::ApplyFogSwitches()
{
    std::vector<GeomObject*> customFog;
    for (const std::string& pattern : ReadPatternFile("custom_fog.txt"))
        for (GeomObject* pObject : FindGeomObjects(pattern))
            customFog.push_back(pObject);
    m_Tuning.GetOrCreateValue("Fog.Custom.Density", 0.0f);
    for (GeomObject* pObject : customFog)
    {
        pObject->SetFogEnableOverride(true);
        // The callback holds a raw pointer, so the object must live as long as the binding.
        m_Tuning.Bind("Fog.Custom.Density", [pObject](float fDensity) { pObject->SetFogDensityOverride(fDensity); });
    }
    // Handled after the custom list, so that an object named in both files leaves this method with
    // fog off and density 0.
    for (const std::string& pattern : ReadPatternFile("fog_disable.txt"))
        for (GeomObject* pObject : FindGeomObjects(pattern))
        {
            pObject->SetFogEnableOverride(false);
            pObject->SetFogDensityOverride(0.0f);
        }
}

// The three channels are bound together, so the callback always rebuilds the whole colour, with
// full alpha. Values 1, 0.5 and 0 give 255, 127 and 0.
void CGloomspireApp::BindBackgroundColour()
{
    for (const char* pszName : {"BackgroundColor.R", "BackgroundColor.G", "BackgroundColor.B"})
        m_Tuning.GetOrCreateValue(pszName, 0.0f);
    m_Tuning.Bind("BackgroundColor.R", "BackgroundColor.G", "BackgroundColor.B",
                  [this](float r, float g, float b)
                  { m_ClearColour = D3DCOLOR_ARGB(255, ColourByte(r), ColourByte(g), ColourByte(b)); });
}

void CGloomspireApp::LoadEnvironmentTexture()
{
    // The member holds its own reference; releasing the old texture lets the method run again
    // without leaking it.
    if (m_pEnvironmentTexture)
        m_pEnvironmentTexture->Release();
    m_pEnvironmentTexture = DXUtil::LoadCubeTextureFromStorage("Environment.dds");
}

void CGloomspireApp::SetUpMouseLook()
{
    const bool bLookAround = GetIntSetting("LookAround") != 0;
    const bool bFollowCursor = GetIntSetting("FollowCursor") != 0;
    m_MouseLook.SetWindow(m_hWnd, m_bWallpaperMode);
    m_MouseLook.RegisterTuning(m_Tuning, "InteractiveMode");
    // Each mode has its own setting: FollowCursor counts for the wallpaper, LookAround for the
    // screensaver.
    const bool bEnabled = m_bWallpaperMode ? bFollowCursor : bLookAround;
    m_MouseLook.Enable(bEnabled);
    if (!bEnabled)
        m_MouseLook.ResetView();
}

void CGloomspireApp::LoadCameraGroups()
{
    const CameraFinder findCameras = [this](const std::string& pattern)
    {
        std::vector<Camera*> cameras;
        for (Object* pObject : m_pMainScene->FindObjects(pattern, Scene::kCameraType))
            cameras.push_back(static_cast<Camera*>(pObject));
        return cameras;
    };
    ::LoadCameraGroups(findCameras, m_Tuning, m_Settings, m_CameraControl, m_fMonitorAspect, m_FieldsOfView,
                       m_CameraFadeColour);
}

void CGloomspireApp::InitSkybox()
{
    // The sky's faces load whole and without smaller levels.
    const int nMipLevels = m_nMapMipLevels;
    SetMapMipLevels(1);
    Map::SetTextureSizeModifier(nullptr);
    m_pSkyScene = std::make_unique<Scene>(m_pd3dDevice.Get());
    m_pSkyScene->Load(kSkyPack, this);
    SetMapMipLevels(nMipLevels);
    Map::SetTextureSizeModifier(this);
    g_Log.Printf("Loading Skybox.sss\n");
    m_pSkyScene->GetRoot()->UpdateHierarchy(Camera::GetSceneCamera());

    for (Object* pNode : m_pSkyScene->FindObjects("Skybox.*", Scene::kGeomObjectType))
    {
        GeomObject* pObject = static_cast<GeomObject*>(pNode);
        m_SkyQueue.Add(*pObject);
        m_pSkyScene->GetRenderQueue().Remove(*pObject);
        // Writes no depth, so the sky can't hide scene objects drawn after it.
        pObject->SetZWrite(FALSE);
        pObject->SetFogDensityOverride(0.0f);
        for (int i = 0; i < pObject->GetMeshCount(); ++i)
        {
            Material* pMaterial = pObject->GetMesh(i) ? pObject->GetMesh(i)->GetMaterial() : nullptr;
            if (!pMaterial)
                continue;
            pMaterial->SetEffectName("Skybox");
            // Clamped, because wrapping would let filtering mix in texels from the opposite edge
            // and show seams between the faces.
            if (Map* pDiffuse = pMaterial->GetMap(kDiffuseRole))
                pDiffuse->SetAddressModes(D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
            pMaterial->RebuildEffect();
            m_MaterialGroups["Skybox"].insert(pMaterial);
        }
    }
}

// Picks an effect for materials with a second diffuse map. A name that already contains
// MultiMaterial is kept; otherwise the alpha map decides first, then the vertex colour metadata,
// then the normal mask as the fallback. An effect with VertexColor in its name escapes only that
// fallback, not the first two choices.
void CGloomspireApp::InitMultiMaterials()
{
    m_MultiMaterialTuning.LoadStorageFile("ColorRamp.txt", TuningControl::LoadMarkUnused);
    for (Material* pMaterial : GetMeshMaterials())
    {
        if (!pMaterial->IsMapEnabled(kDiffuse2Role))
            continue;
        const std::string& effect = pMaterial->GetEffectName();
        if (effect.find("MultiMaterial") == std::string::npos)
        {
            // Calling value() on JSON that isn't an object throws, so the type is checked first; a
            // missing key counts as no match.
            const nlohmann::json& metadata = pMaterial->GetMetadata();
            const bool bVertexColour =
                metadata.is_object() && metadata.value("mixShaderMode", "") == "VERTEXCOLOR_FACTOR";
            if (pMaterial->IsMapEnabled(kAlphaRole))
                pMaterial->SetEffectName("MultiMaterial.*");
            else if (bVertexColour)
                pMaterial->SetEffectName("MultiMaterial_VertexColor.*");
            else if (effect.find("VertexColor") == std::string::npos)
                pMaterial->SetEffectName("MultiMaterial_NormalZMask.*");
            pMaterial->RebuildEffect();
        }
        m_MultiMaterials.insert(pMaterial);
    }

    for (Material* pMaterial : m_MultiMaterials)
    {
        if (!HasEffectVariable(*pMaterial, "ColorRamp"))
            continue;
        const std::string prefix = "MultiMaterials." + pMaterial->GetName() + ".ColorRamp.";
        m_MultiMaterialTuning.GetOrCreateValue(prefix + "Min", 0.0f);
        m_MultiMaterialTuning.GetOrCreateValue(prefix + "Max", 1.0f);
        m_MultiMaterialTuning.Bind(prefix + "Min", prefix + "Max",
                                   [pMaterial](float fMin, float fMax)
                                   {
                                       // Asked again on each change, since the material may have
                                       // been rebuilt with another effect in the meantime. A true
                                       // answer also proves there is a technique, which the call
                                       // below uses without a test.
                                       if (!HasEffectVariable(*pMaterial, "ColorRamp"))
                                           return;
                                       const float ramp[4] = {fMin, fMax, 1.0f, 1.0f};
                                       pMaterial->GetTechnique()->SetVector("ColorRamp", ramp);
                                   });
    }
}

// The shadow leaves the render queue because DrawSceneFrom draws its part 0 right after the water
// surface. It is still drawn when it has no material to tune.
void CGloomspireApp::InitWaterShadow()
{
    m_pWaterShadow = m_pMainScene->FindGeomObject(kWaterShadowObject);
    if (!m_pWaterShadow)
        return;
    RemoveFromRenderQueue(m_pWaterShadow);
    Material* pMaterial =
        m_pWaterShadow->GetMeshCount() > 0 && m_pWaterShadow->GetMesh(0) ? m_pWaterShadow->GetMesh(0)->GetMaterial()
                                                                          : nullptr;
    if (!pMaterial)
        return;
    pMaterial->SetEffectName("WaterSpecular");
    pMaterial->RebuildEffect();
    if (Technique* pTechnique = pMaterial->GetTechnique())
        pTechnique->BindTuning(m_Tuning, "Water.");
}

// Makes a second copy of the lake to draw as a fog layer. It has to run before InitWater, which
// removes the lake from the scene that FindGeomObject searches.
void CGloomspireApp::InitWaterFog()
{
    GeomObject* pWater = m_pMainScene->FindGeomObject(kWaterObject);
    if (!pWater)
        return;
    // Its own material, so that the fog's effect leaves the water's alone.
    m_pWaterFog = pWater->CloneNamed("Fog", m_pMainScene.get(), nullptr, false, false, true, false);
    if (!m_pWaterFog)
        return;
    m_pWaterFog->CopyMaterials(*m_pMainScene, " Fog");
    RemoveFromRenderQueue(m_pWaterFog);
    Material* pMaterial =
        m_pWaterFog->GetMeshCount() > 0 && m_pWaterFog->GetMesh(0) ? m_pWaterFog->GetMesh(0)->GetMaterial() : nullptr;
    if (!pMaterial)
        return;
    pMaterial->SetEffectName("WaterFog");
    pMaterial->RebuildEffect();
    // Registered by hand, without asking whether the effect has FogParams2; InitHeightFog later
    // skips materials already in the set.
    m_HeightFogMaterials.insert(pMaterial);
}

// Hands the lake to m_Water and gives it the objects below and above the surface. Mode 1 is
// requested first, but Init may leave mode 0, so the mode is read again after it.
void CGloomspireApp::InitWater()
{
    GeomObject* pWater = m_pMainScene->FindGeomObject(kWaterObject);
    if (!pWater)
    {
        g_Log.Printf("FAILED to find water object: %s\n", kWaterObject);
        m_Water.SetMode(0);
        return;
    }
    // The lake leaves both the scene and its queue, as m_Water draws it from now on; simple water
    // puts it back in the queue below.
    m_pMainScene->RemoveObject(pWater);
    RemoveFromRenderQueue(pWater);
    m_Water.SetWaterObject(pWater);
    m_Water.SetDiffuseObject(pWater);
    m_Water.SetMode(1);
    m_Water.UpdateClipPlanes();
    m_Water.SetEnvironmentTexture(m_pEnvironmentTexture);
    Material* pMaterial = pWater->GetMeshCount() > 0 && pWater->GetMesh(0) ? pWater->GetMesh(0)->GetMaterial() : nullptr;
    // Only a plain 2D texture is passed on. The type check is what makes the cast valid, since the
    // slot is typed for textures of other kinds too.
    if (Map* pBump = pMaterial ? pMaterial->GetMap(kBumpRole) : nullptr)
        if (pBump->GetTextureCount() > 0 && pBump->GetTextures()[0] &&
            pBump->GetTextures()[0]->GetType() == D3DRTYPE_TEXTURE)
            m_Water.SetBumpTexture(0, static_cast<IDirect3DTexture9*>(pBump->GetTextures()[0]));
    m_Water.Init(&m_Tuning, "Water");
    if (m_Water.GetMode() == 0)
    {
        // Simple water: the lake is its own diffuse object and draws in the
        // scene with the mixed texture.
        m_pMainScene->GetRenderQueue().Add(*pWater);
        return;
    }

    // The return value says whether the object was taken: skinned objects and those without meshes
    // are refused.
    const auto offerUnderwater = [this](GeomObject* pObject)
    {
        if (pObject->GetMeshCount() == 0 || pObject->IsSkinned())
            return false;
        m_Water.AddUnderwaterObject(pObject, false);
        return true;
    };
    m_pUnderwaterList = std::make_shared<CObjectList>(m_pMainScene.get());
    m_pUnderwaterList->SetCallback(offerUnderwater);
    m_pUnderwaterList->Load("UnderwaterObjects.txt");
    // Objects found by name prefix are added without the callback's checks, and leave the render
    // queue so that the scene's own pass doesn't draw them.
    for (GeomObject* pObject : FindGeomObjects("Underwater_.*"))
    {
        m_Water.AddUnderwaterObject(pObject, pObject->GetName() == "Underwater_Land_sight01_01");
        RemoveFromRenderQueue(pObject);
    }

    const auto offerAbovewater = [this](GeomObject* pObject)
    {
        if (pObject->GetMeshCount() == 0 || pObject->IsSkinned())
            return false;
        m_Water.AddAbovewaterObject(pObject);
        return true;
    };
    m_pAbovewaterList = std::make_shared<CObjectList>(m_pMainScene.get());
    m_pAbovewaterList->SetCallback(offerAbovewater);
    m_pAbovewaterList->Load("AbovewaterObjects.txt");
    for (GeomObject* pObject : FindGeomObjects("Abovewater_.*"))
    {
        m_Water.AddAbovewaterObject(pObject);
        RemoveFromRenderQueue(pObject);
    }
    // Gives the reflection its sky. Simple water has returned by now and never registers this.
    m_Water.AddBeforeReflectionCallback([this] { DrawSkybox(); });
}

void CGloomspireApp::InitEnvironmentMaterials()
{
    // The lazy first part stops at the first space, so "Stone wall 01" falls in group "Stone". A
    // name without a space doesn't match and gets no group here.
    static const std::regex kGroupName("(.*?) (.*)", std::regex::ECMAScript);
    std::set<Material*> grouped;
    for (int i = 0; i < m_pMainScene->GetMaterialCount(); ++i)
    {
        Material* pMaterial = m_pMainScene->GetMaterial(i);
        if (!pMaterial)
            continue;
        // A material with its environment alpha map on but its environment map off is given the
        // shared cube and has the map switched on; one with the map already on is left alone.
        if (pMaterial->IsMapEnabled(kEnvironmentAlphaRole) && !pMaterial->IsMapEnabled(kEnvironmentRole))
        {
            if (auto* pMap = dynamic_cast<EnvironmentMap*>(pMaterial->GetMap(kEnvironmentRole)))
                pMap->SetCubeTexture(m_pEnvironmentTexture);
            pMaterial->SetMapEnabled(kEnvironmentRole, true);
        }
        std::smatch match;
        // A named copy, because the match results point into this string.
        const std::string name = pMaterial->GetName();
        if (grouped.insert(pMaterial).second && std::regex_match(name, match, kGroupName))
            m_MaterialGroups[match[1].str()].insert(pMaterial);
    }
}

// Creates these four with working defaults before a frame reads them; ReadTuningRows and
// GetFogDensity would otherwise create them at 0. Values that already exist are kept.
void CGloomspireApp::InitHeightFog()
{
    const struct
    {
        const char* pszName;
        float fDefault;
    } kHeightFogDefaults[] = {{"Fog.ExpHeightFog.HeightMax", 10.0f},
                              {"Fog.ExpHeightFog.Density", 0.01f},
                              {"Fog.ExpHeightFog.Opacity", 1.0f},
                              {"Fog.ExpHeightFog.FogFalloff", 0.3f}};
    for (const auto& row : kHeightFogDefaults)
        m_Tuning.GetOrCreateValue(row.pszName, row.fDefault);
    // Chooses materials by what their effect accepts, which is why it runs after the steps that
    // assign effects.
    for (Material* pMaterial : GetMeshMaterials())
        if (!m_HeightFogMaterials.count(pMaterial) && HasEffectVariable(*pMaterial, "FogParams2"))
            m_HeightFogMaterials.insert(pMaterial);
}
