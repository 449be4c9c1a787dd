// The depth texture of the objects under the water: how far the view ray
// runs below the water plane before it meets them, drawn with the effect
// "WaterDepth" (or the material set's own) into a one-channel target.

#include "WaterfallPond.h"

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/MetaStorage.h"

namespace
{
// The technique's variable when it has one; nothing is created.
EffectVariablePtr FindVariable(Technique& technique, const std::string& name)
{
    const TechniqueVariableTable& variables = technique.GetVariables();
    const auto found = variables.find(name);
    return found != variables.end() ? found->second.pVariable : nullptr;
}

IDirect3DBaseTexture9* FirstTexture(const Material& material, int nRole)
{
    // The count is tested before the first element is read, so a map with no textures gives null
    // just as a missing map does.
    const Map* pMap = material.GetMap(nRole);
    return pMap && pMap->GetTextureCount() > 0 ? pMap->GetTextures()[0] : nullptr;
}

// What the alpha-tested depth effect reads the mesh's alpha from.
IDirect3DBaseTexture9* AlphaSource(const Mesh& mesh)
{
    const Material* pMaterial = mesh.GetMaterial();
    if (!pMaterial)
        return nullptr;
    // The order is the preference: the first role that has a texture wins, and the plain diffuse
    // map is the last resort.
    for (const int nRole : {kMapDiffuseAlpha, kMapAlpha, kMapDiffuse})
        if (IDirect3DBaseTexture9* pTexture = FirstTexture(*pMaterial, nRole))
            return pTexture;
    return nullptr;
}

D3DXMATRIX Transposed(const D3DXMATRIX& m)
{
    // D3DX matrices are built for row vectors. Transposing puts each column into a row, so a
    // shader can form each output component with one dot product.
    D3DXMATRIX t;
    return *D3DXMatrixTranspose(&t, &m);
}
} // namespace

void CWaterfallPond::SetDepthTextureSize(UINT nWidth, UINT nHeight)
{
    m_nDepthWidth = nWidth;
    m_nDepthHeight = nHeight;
}

HRESULT CWaterfallPond::CreateDepthTarget()
{
    if (!m_bDepthEnabled)
        return E_FAIL;
    // Fetched on first use. RenderDepthTexture dereferences this pointer without a test, so it has
    // to be set before the depth pass runs.
    if (!m_pStateCache)
        m_pStateCache = &CDeviceStateCache::Instance();
    const HRESULT hr =
        m_DepthTarget.Create(m_pStateCache->GetDevice(), true, m_nDepthWidth, m_nDepthHeight, D3DFMT_R16F);
    // With the switch off, RenderDepthTexture and UpdateDepthVariables return at once, so a target
    // that was not created is never drawn into.
    if (FAILED(hr))
        m_bDepthEnabled = false;
    return hr;
}

// The plane is rebuilt at once, so GetClipPlane agrees with the new shift before the next depth
// pass.
void CWaterfallPond::SetClipPlaneShift(float fShift)
{
    m_fClipPlaneShift = fShift;
    UpdateClipPlane();
}

void CWaterfallPond::UpdateClipPlane()
{
    // The normal points down, so the plane is (0, 0, -1, level + shift). With level 100 and shift
    // 5, d is 105: a point at z = 90 gives 15 and is kept, one at z = 110 gives -5 and is cut.
    const D3DXVECTOR3 point(m_WaterPosition.x, m_WaterPosition.y, m_WaterPosition.z + m_fClipPlaneShift);
    const D3DXVECTOR3 normal(0.0f, 0.0f, -1.0f);
    D3DXPlaneFromPointNormal(&m_ClipPlane, &point, &normal);
    D3DXPlaneNormalize(&m_ClipPlane, &m_ClipPlane);
}

void CWaterfallPond::LoadDepthEffect()
{
    const EffectPtr pEffect = EffectManager::Instance(GetMainStorage()).FindWaterDepthEffect();
    if (!pEffect)
    {
        g_Log.Printf("ERROR: Can't find WaterDepth effect\n");
        m_bDepthEnabled = false;
        return;
    }
    // Shaders the device refused leave the effect without its technique.
    if (pEffect->GetTechniqueCount() == 0)
    {
        g_Log.Printf("ERROR: WaterDepth effect \"%s\" has no technique\n", pEffect->GetName().c_str());
        m_bDepthEnabled = false;
        return;
    }
    // The members are assigned in place, so the technique pointer held by each binding stays valid
    // over a reload. The variables found in the previous technique do not carry over, which is why
    // the binding step follows.
    m_DepthEffect = *pEffect;
    m_DepthTechnique = m_DepthEffect.GetTechnique(0);
    BindDepthVariables();
}

void CWaterfallPond::BindDepthVariables()
{
    if (!m_bDepthEnabled)
        return;
    // A reload replaces the bindings of the technique it replaced.
    m_DepthBindings.clear();
    // Each entry starts unresolved and is looked up by the first UpdateDepthVariables. The entries
    // point into this pond, as do the callbacks that capture it, so the pond must stay at its
    // address.
    const auto bind = [this](const char* pszName, std::function<void(EffectVariable&)> update) {
        m_DepthBindings.push_back({pszName, nullptr, &m_DepthTechnique, false, std::move(update)});
    };
    bind("ViewProjectionMatrix",
         [this](EffectVariable& variable) { variable.SetMatrix(Transposed(m_ViewProjection)); });
    bind("EyePosition",
         [](EffectVariable& variable)
         {
             // Without a current camera the eye is sent as the origin.
             D3DXVECTOR4 eye(0, 0, 0, 0);
             if (Camera* pCamera = Camera::GetCurrentCamera())
             {
                 const D3DXVECTOR3 position = *pCamera->GetWorldPosition();
                 eye = D3DXVECTOR4(position.x, position.y, position.z, 0.0f);
             }
             variable.SetVector(eye);
         });
    bind("DepthFactor",
         [this](EffectVariable& variable) { variable.SetVector(D3DXVECTOR4(m_fDepthFactor, 0.0f, 0.0f, 0.0f)); });
    bind("ClipPlane", [this](EffectVariable& variable)
         { variable.SetVector(D3DXVECTOR4(m_ClipPlane.a, m_ClipPlane.b, m_ClipPlane.c, m_ClipPlane.d)); });

    // These two change per mesh, so they are kept outside the per-frame bindings. Either may be
    // null, and the draw loop tests for that.
    m_pWorldMatrixVariable = FindVariable(m_DepthTechnique, "WorldMatrix");
    m_pDiffuseVariable = FindVariable(m_DepthTechnique, "Diffuse");
    if (const EffectVariablePtr pWater = FindVariable(m_DepthTechnique, "WaterPosition"))
    {
        // Written only here, once per load, so the mesh needs its position before the effect is
        // loaded.
        const D3DXVECTOR3& p = m_WaterMesh.position;
        pWater->SetVector(D3DXVECTOR4(p.x, p.y, p.z, 0.0f));
    }
    else
    {
        g_Log.Printf("Error: Can't find variable \"%s\" in effect \"%s\"\n", "WaterPosition",
                     m_DepthEffect.GetName().c_str());
    }
}

void CWaterfallPond::UpdateDepthVariables()
{
    if (!m_bDepthEnabled)
        return;
    for (WaterDepthBinding& binding : m_DepthBindings)
    {
        // The flag is separate from the pointer so that a name the technique lacks is searched for
        // once, not every frame.
        if (!binding.bResolved)
        {
            binding.pVariable = FindVariable(*binding.pTechnique, binding.name);
            binding.bResolved = true;
        }
        if (binding.pVariable)
            binding.update(*binding.pVariable);
    }
}

void CWaterfallPond::RenderDepthTexture(IDirect3DDevice9* pDevice)
{
    // Begin comes before any state is pushed, so a failure can return with nothing to undo.
    if (!m_bDepthEnabled || FAILED(m_DepthTarget.Begin(false)))
        return;
    CDeviceStateCache& cache = *m_pStateCache;
    cache.PushStates();
    D3DPERF_BeginEvent(0xFFFFFFFF, L"Render_water_depth_texture");
    // White: an uncovered texel reads 1.0.
    pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
    // The plane comes first because the ClipPlane binding sends the stored plane. This also picks
    // up a water position set since the last frame.
    UpdateClipPlane();
    UpdateDepthVariables();

    for (GeomObject* pObject : m_DepthObjects)
        for (int j = 0; j < pObject->GetMeshCount(); ++j)
        {
            Mesh& mesh = *pObject->GetMesh(j);
            if (m_pWorldMatrixVariable)
                m_pWorldMatrixVariable->SetMatrix(Transposed(pObject->GetWorldMatrix()));
            // Null is sent too, so a mesh without an alpha source does not inherit the previous
            // mesh's texture.
            if (m_pDiffuseVariable)
                m_pDiffuseVariable->SetTexture(AlphaSource(mesh));
            // The depth pass's shaders and states, not the mesh's own.
            mesh.SetCustomVertexProcessing(true);
            mesh.SetUseMaterial(false);
            for (int nPass = 0; nPass < m_DepthTechnique.GetPassCount(); ++nPass)
            {
                m_DepthTechnique.ApplyPass(nPass);
                pObject->DrawPart(pDevice, unsigned(j));
            }
            // Both flags belong to the mesh and outlast this pass, so they are put back before its
            // next ordinary draw. They return to fixed values, not to saved ones.
            mesh.SetCustomVertexProcessing(false);
            mesh.SetUseMaterial(true);
        }

    D3DPERF_EndEvent();
    cache.PopStates();
    // Unbound on the device itself, so the depth shaders do not stay active for whatever is drawn
    // next.
    pDevice->SetVertexShader(nullptr);
    pDevice->SetPixelShader(nullptr);
    m_DepthTarget.End();
}

void CWaterfallPond::OnEffectUpdate(const EffectPtr& pEffect)
{
    // Updates of other effects, and a null one, are ignored.
    if (pEffect && pEffect->GetName() == "WaterDepth")
        LoadDepthEffect();
}
