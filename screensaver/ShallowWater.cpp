/*
 * Sets up a water surface at one of three levels: mode 0 scrolls and mixes the diffuse texture,
 * while modes 1 and 2 give a pond reflection and optional refraction targets. Init tries the pond
 * first and drops to mode 0 when its targets can't be made, so the mode may differ afterwards.
 * Numbers come from the tuning control, and most are also bound to handlers that apply later
 * changes. ReleaseSceneObjects undoes the changes to scene materials and must run while those
 * scene objects still exist.
 */
#include "ShallowWater.h"

#include <algorithm>
#include <cmath>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/TuningControl.h"

namespace
{
constexpr const char* kNoWaterObject = "Failed to setup diffuse texture to water: Can't find water object!\n";

// The ranges the tuning text's numbers are held to.
constexpr int kMaxTargetSize = 8192;
constexpr int kDefaultTargetSize = 512;
constexpr int kMaxBlurIterations = 32;
constexpr int kMaxBlurSteps = 64;
constexpr int kMaxTotalBlur = 100000;
constexpr int kMaxMixMode = 2;

// A tuning number as an integer of the range: truncated, held to the
// range, NaN the default (a cast alone is undefined outside int's range).
int TuningInteger(float fValue, int nMin, int nMax, int nDefault)
{
    if (std::isnan(fValue))
        return nDefault;
    if (fValue <= static_cast<float>(nMin))
        return nMin;
    if (fValue >= static_cast<float>(nMax))
        return nMax;
    // The float is strictly inside the range here, so the cast is defined; for sizes 511.9 gives
    // 511, while 9000 has already returned 8192.
    return static_cast<int>(fValue);
}

// Sizes the tuning text gives below 1 take the back buffer's.
UINT TargetSize(int nSize)
{
    return nSize > 0 ? static_cast<UINT>(nSize) : 0;
}

int ReadSize(TuningControl& tuning, const std::string& name)
{
    const float fSize = tuning.GetOrCreateValue(name, float(kDefaultTargetSize)).GetFloat();
    return TuningInteger(fSize, 0, kMaxTargetSize, kDefaultTargetSize);
}

float ReadOrCreate(TuningControl& tuning, const std::string& name, float fDefault)
{
    return tuning.GetOrCreateValue(name, fDefault).GetFloat();
}

// The map of the role when the mesh's material has one with a texture.
Map* MapWithTexture(GeomObject* pObject, int nRole)
{
    // Only the first mesh is looked at, and a null object is allowed, so callers can pass an
    // object that was not found.
    if (!pObject || pObject->GetMeshCount() == 0)
        return nullptr;
    Material* pMaterial = pObject->GetMesh(0)->GetMaterial();
    Map* pMap = pMaterial ? pMaterial->GetMap(nRole) : nullptr;
    return pMap && pMap->GetTextureCount() > 0 && pMap->GetTextures()[0] ? pMap : nullptr;
}

Map* DiffuseMapOf(GeomObject* pObject)
{
    // The plain diffuse map wins; the diffuse-alpha one is used only when the former is absent or
    // has no texture.
    Map* pMap = MapWithTexture(pObject, kMapDiffuse);
    return pMap ? pMap : MapWithTexture(pObject, kMapDiffuseAlpha);
}
} // namespace

template <class F>
auto ShallowWater::Guarded(F f)
{
    // The handler holds a shared cell containing the object's address, not the bare address. The
    // destructor nulls the cell, so a handler that the tuning control still keeps after that does
    // nothing instead of reaching a dead object.
    return [pSelf = m_pSelf, f](auto... values)
    {
        if (*pSelf)
            f(**pSelf, values...);
    };
}

ShallowWater::ShallowWater() : m_pSelf(std::make_shared<ShallowWater*>(this)) {}

ShallowWater::~ShallowWater()
{
    *m_pSelf = nullptr;
}

void ShallowWater::ReleaseSceneObjects()
{
    // The material outlives the mixed texture: it gets its own back.
    if (m_pDiffuseMap && m_pMixedTexture && m_pDiffuseMap->GetTextureCount() == 1 &&
        m_pDiffuseMap->GetTextures()[0] == m_pTextureMixerTarget)
    {
        // Done only while the map still holds exactly the mixed texture, so a texture set by
        // someone else in the meantime is not overwritten.
        m_pDiffuseMap->ClearTextures();
        m_pDiffuseMap->AddTexture(m_pDiffuseTexture);
    }
    m_pDiffuseMap = nullptr;
    m_pDiffuseTexture = nullptr;
    m_pTextureMixer.reset();
    m_pMixedTexture = nullptr;
    m_pTextureMixerTarget = nullptr;
    // The meshes get their own materials back before the clones go.
    for (auto* pList : {&m_ReflectionCloneList, &m_UnderwaterList})
    {
        // A mesh is restored only if it still carries the clone made for it; a material assigned
        // since then stays. Entries without an own material are skipped, and the mesh count is
        // checked again in case the object now has fewer.
        for (WaterObjectMaterials& record : *pList)
            for (size_t i = 0; i < record.ownMaterials.size(); ++i)
                if (record.ownMaterials[i] && record.pObject && int(i) < record.pObject->GetMeshCount() &&
                    record.pObject->GetMesh(int(i))->GetMaterial() == record.clones[i].get())
                    record.pObject->GetMesh(int(i))->SetMaterial(record.ownMaterials[i]);
        pList->clear();
    }
    m_AbovewaterQueue.Clear();
    m_AbovewaterObjects.clear();
    m_UnderwaterObjects.clear();
    // The pond is told to drop its camera, depth objects and diffuse texture too, so that it keeps
    // no pointers into a scene about to go.
    m_Pond.ClearDepthObjects();
    m_Pond.SetCamera(nullptr);
    m_Pond.SetDiffuseTexture(nullptr);
    m_pWaterObject = nullptr;
    m_pDiffuseObject = nullptr;
}

void ShallowWater::SetBumpTexture(int nIndex, IDirect3DTexture9* pTexture)
{
    if (nIndex >= 0 && nIndex < 3)
        m_pBumpTextures[nIndex] = pTexture;
}

void ShallowWater::UpdateClipPlanes()
{
    // Without a water object the planes keep their former values.
    if (!m_pWaterObject)
        return;
    const D3DXVECTOR3 p = *m_pWaterObject->GetWorldPosition();
    const float s = m_fClipPlaneShift;
    const D3DXVECTOR3 up(0, 0, 1), down(0, 0, -1);
    // The shift makes the two clipped halves overlap by twice its size, so no gap shows at the
    // waterline. At height 2 with shift 0.1, the reflection plane's positive side is z above 1.9
    // and the refraction plane's is z below 2.1.
    const D3DXVECTOR3 below(p.x, p.y, p.z - s), above(p.x, p.y, p.z + s);
    D3DXPlaneFromPointNormal(&m_WaterPlane, &p, &up);
    D3DXPlaneFromPointNormal(&m_ReflectionClipPlane, &below, &up);
    D3DXPlaneFromPointNormal(&m_RefractionClipPlane, &above, &down);
}

void ShallowWater::SetClipPlaneShift(float fShift)
{
    m_fClipPlaneShift = fShift;
    UpdateClipPlanes();
}

void ShallowWater::SetUseTextureSpaceOptimization(bool bOn)
{
    m_bUseTextureSpaceOptimization = bOn;
    // Switching off puts back scale 1 and shift 0, otherwise the last zoom would stay in the
    // pond's projection. Switching on changes only the flag.
    if (!bOn)
    {
        m_Pond.SetProjectionScale(1, 1, 1, 1);
        m_Pond.SetProjectionShift(0, 0);
    }
}

void ShallowWater::SetReflectionFogColor(float r, float g, float b)
{
    m_SceneFogColor[0] = r;
    m_SceneFogColor[1] = g;
    m_SceneFogColor[2] = b;
}

bool ShallowWater::ComputeZoom(float x0, float y0, float x1, float y1, float fWidth, float fHeight, D3DXVECTOR2& scale,
                               D3DXVECTOR2& shift)
{
    // An object off screen leaves its rectangle at the float limits.
    if (!(fWidth > 0 && fHeight > 0 && x1 > x0 && y1 > y0) || !std::isfinite(x0) || !std::isfinite(x1) ||
        !std::isfinite(y0) || !std::isfinite(y1))
        return false;
    // The rectangle is turned into fractions of the screen and widened by the margin on each side.
    // Leaving the margin out, x from 200 to 400 on a width of 800 gives 0.25 to 0.5, hence scale 4
    // and shift 0.25: the rectangle's centre lies at -0.25 in -1 to 1 coordinates, and the shift
    // brings it to 0.
    const float uLeft = x0 / fWidth - kZoomMargin, uRight = x1 / fWidth + kZoomMargin;
    const float vTop = y0 / fHeight - kZoomMargin, vBottom = y1 / fHeight + kZoomMargin;
    scale = D3DXVECTOR2(1.0f / (uRight - uLeft), 1.0f / (vBottom - vTop));
    shift = D3DXVECTOR2(1.0f - uLeft - uRight, 1.0f - vTop - vBottom);
    return true;
}

// Returns 0 on every path, so a caller learns of a fallback from the mode and not from the result.
// The water object, diffuse object and bump textures have to be set beforehand, as they are read
// here once.
int ShallowWater::Init(TuningControl* pTuning, const std::string& name)
{
    m_pDevice = CDeviceStateCache::Instance().GetDevice();
    m_nCreateAttempts = 0;
    if (!pTuning)
        return 0;
    TuningControl& tuning = *pTuning;
    if (m_nMode != 0)
    {
        if (m_pWaterObject)
        {
            m_Pond.GetWaterMesh().Build(*m_pWaterObject);
            m_Pond.SetWaterPosition(*m_pWaterObject->GetWorldPosition());
            m_Pond.UpdateClipPlane();
        }
        ReadTextureSizes(tuning, name);
        for (int i = 0; i < 3; ++i)
            if (m_pBumpTextures[i])
                m_Pond.SetBumpTexture(i, m_pBumpTextures[i]);

        // Mode 2 gets a second try at its targets, mode 1 a single one. CreateTextures releases
        // what it made when it fails, so each try starts afresh.
        const int nAttempts = m_nMode == 2 ? 2 : 1;
        HRESULT hr = E_FAIL;
        for (int i = 0; i < nAttempts && FAILED(hr); ++i)
        {
            ++m_nCreateAttempts;
            hr = CreateTextures();
        }
        if (FAILED(hr))
        {
            g_Log.Printf("Water: render targets failed (0x%08lX), using simple water\n",
                         static_cast<unsigned long>(hr));
            // This makes the test below fail, so control goes on to the simple water.
            m_nMode = 0;
        }

        const std::string q = m_nMode == 1 ? ".Low." : ".";
        if (m_ReflectionTarget.IsValid())
            BindReflectionSmoothing(tuning, name, q);
    }
    if (m_nMode != 0)
    {
        if (m_pDiffuseObject && m_pDiffuseObject != m_pWaterObject)
            m_pDiffuseObject->SetVisible(false, true);

        m_pReflectionForPond = nullptr;
        // Direct3D 9 wants drawing between BeginScene and EndScene, and rendering the blur draws.
        // If the scene can't begin, the pond gets a null reflection texture.
        if (m_pDevice && SUCCEEDED(m_pDevice->BeginScene()))
        {
            m_pReflectionForPond = m_pReflectionBlur ? m_pReflectionBlur->Render() : m_ReflectionTarget.GetTexture();
            m_pDevice->EndScene();
        }
        SetupPondTextures();

        tuning.Bind(name + ".ClipPlaneShift", Guarded([](ShallowWater& w, float f) { w.SetClipPlaneShift(f); }));
        tuning.GetOrCreateValue(name + ".UseTextureSpaceOptimization", 0.0f);
        tuning.Bind(name + ".UseTextureSpaceOptimization",
                    Guarded([](ShallowWater& w, float f) { w.SetUseTextureSpaceOptimization(f > 0.5f); }));
        // Read once and not bound, so a later change takes effect only at the next Init.
        const bool bSimpleDiffuse = ReadOrCreate(tuning, name + ".UseSimpleDiffuseWater", 0.0f) > 0.5f;

        m_Pond.SetDepthEnabled(m_bRefractionEnabled);
        m_Pond.SetRefractionEnabled(m_bRefractionEnabled);
        m_Pond.SetSimpleDiffuse(bSimpleDiffuse);
        m_Pond.SetLowQuality(m_nMode == 1);
        // Comes after the textures and switches above, so the pond initialises with them in place.
        m_Pond.Init(name, pTuning, true);
        return 0;
    }

    // The reverse of the pond branch: the water object is hidden and the diffuse object shows the
    // animated texture.
    if (m_pWaterObject && m_pWaterObject != m_pDiffuseObject)
        m_pWaterObject->SetVisible(false, true);
    InitSimpleWater(tuning, name);
    return 0;
}

void ShallowWater::ReadTextureSizes(TuningControl& tuning, const std::string& name)
{
    // The level is part of the key, as in ".ReflectionTexture.Low.Width", so each level keeps
    // sizes of its own. Refraction and depth sizes are neither read nor registered while
    // refraction is off.
    const std::string s = m_nMode == 1 ? "Low" : "Hi";
    if (m_bRefractionEnabled)
    {
        m_nRefractionWidth = ReadSize(tuning, name + ".RefractionTexture." + s + ".Width");
        m_nRefractionHeight = ReadSize(tuning, name + ".RefractionTexture." + s + ".Height");
    }
    m_nReflectionWidth = ReadSize(tuning, name + ".ReflectionTexture." + s + ".Width");
    m_nReflectionHeight = ReadSize(tuning, name + ".ReflectionTexture." + s + ".Height");
    if (m_bRefractionEnabled)
    {
        m_nDepthWidth = ReadSize(tuning, name + ".DepthTexture." + s + ".Width");
        m_nDepthHeight = ReadSize(tuning, name + ".DepthTexture." + s + ".Height");
    }
}

// All or nothing: a failure at a later step releases the targets made before it, so the caller can
// retry or fall back without holding half a set.
HRESULT ShallowWater::CreateTextures()
{
    // The size has to be known before CreateDepthTarget below.
    m_Pond.SetDepthTextureSize(TargetSize(m_nDepthWidth), TargetSize(m_nDepthHeight));
    HRESULT hr = S_OK;
    if (m_bRefractionEnabled)
    {
        hr = m_RefractionTarget.Create(m_pDevice, true, TargetSize(m_nRefractionWidth), TargetSize(m_nRefractionHeight),
                                       D3DFMT_UNKNOWN);
        if (FAILED(hr))
            return hr;
    }
    hr = m_ReflectionTarget.Create(m_pDevice, true, TargetSize(m_nReflectionWidth), TargetSize(m_nReflectionHeight),
                                   D3DFMT_UNKNOWN);
    if (FAILED(hr))
    {
        m_RefractionTarget.ReleaseTextures();
        return hr;
    }
    if (m_bRefractionEnabled)
    {
        // A failed attempt switched the depth texture off.
        m_Pond.SetDepthEnabled(true);
        hr = m_Pond.CreateDepthTarget();
        if (FAILED(hr))
        {
            m_RefractionTarget.ReleaseTextures();
            m_ReflectionTarget.ReleaseTextures();
            return hr;
        }
    }
    return S_OK;
}

void ShallowWater::BindReflectionSmoothing(TuningControl& tuning, const std::string& name, const std::string& q)
{
    const std::string p = name + ".ReflectionTexture.";
    const bool bAdvanced = ReadOrCreate(tuning, p + "Smooth.UseAdvancedSettings", 0.0f) > 0.5f;
    // With the name "Water" in mode 1 this gives "Water.ReflectionTexture.Smooth.Low.", and in
    // mode 2 the same without "Low.".
    const std::string smooth = p + "Smooth" + q;
    // The value at this moment decides whether a blur exists at all. If it is 0, no blur is made
    // and its handlers are not bound, so raising it later does nothing until the next Init.
    const bool bEnabled = ReadOrCreate(tuning, smooth + (bAdvanced ? "IterNum" : "TotalBlur"), 0.0f) > 0.0f;
    // Simple water has released the target: a blur would make it again.
    if (bEnabled && m_nMode != 0)
    {
        const int nSize = TuningInteger(ReadOrCreate(tuning, smooth + "Size", float(kDefaultTargetSize)), 0,
                                        kMaxTargetSize, kDefaultTargetSize);
        // The old blur goes before the new one is built; assignment alone would keep both, with
        // their resources, alive for a moment.
        m_pReflectionBlur.reset();
        m_pReflectionBlur =
            std::make_unique<CRandomBlur>(m_pDevice, m_ReflectionTarget.GetTexture(), nSize, nSize, true);
        ReadOrCreate(tuning, p + "Smooth.ModulateFactor", 1.0f);
        tuning.Bind(p + "Smooth.ModulateFactor", Guarded(
                                                     [](ShallowWater& w, float f)
                                                     {
                                                         // The blur is looked up on each call instead of
                                                         // being captured, so the handler follows a replaced
                                                         // blur and ignores a missing one.
                                                         if (w.m_pReflectionBlur)
                                                             w.m_pReflectionBlur->m_fModulateFactor = f;
                                                     }));
        if (bAdvanced)
            tuning.Bind(smooth + "IterNum", smooth + "StepNum", smooth + "Disp",
                        Guarded(
                            [](ShallowWater& w, float fIterations, float fSteps, float fDisplacement)
                            {
                                // The counts are capped so that a mistyped number can't ask for an
                                // endless amount of work; NaN becomes 0.
                                if (w.m_pReflectionBlur)
                                    w.m_pReflectionBlur->SetParameters(
                                        TuningInteger(fIterations, 0, kMaxBlurIterations, 0),
                                        TuningInteger(fSteps, 0, kMaxBlurSteps, 0), fDisplacement);
                            }));
        else
            tuning.Bind(smooth + "TotalBlur",
                        Guarded(
                            [](ShallowWater& w, float fTotal)
                            {
                                if (w.m_pReflectionBlur)
                                    w.m_pReflectionBlur->SetTotalBlur(TuningInteger(fTotal, 0, kMaxTotalBlur, 0));
                            }));
        ReadOrCreate(tuning, smooth + "BlurDisplacementAspect", 1.0f);
        tuning.Bind(smooth + "BlurDisplacementAspect", Guarded(
                                                           [](ShallowWater& w, float f)
                                                           {
                                                               if (w.m_pReflectionBlur)
                                                                   w.m_pReflectionBlur->m_fDisplacementAspect = f;
                                                           }));
    }
    // Bound whether or not there is a blur, since the clear colour belongs to the target itself.
    tuning.Bind(p + "BackgroundColor.r", p + "BackgroundColor.g", p + "BackgroundColor.b",
                Guarded([](ShallowWater& w, float r, float g, float b)
                        { w.m_ReflectionTarget.SetClearColor(D3DXCOLOR(r, g, b, 1.0f)); }));
}

void ShallowWater::SetupPondTextures()
{
    m_Pond.SetSpecularTexture(nullptr);
    // A missing water object or texture is not fatal: the pond is given a null diffuse texture,
    // which also replaces one from an earlier scene.
    IDirect3DBaseTexture9* pDiffuse = nullptr;
    if (!m_pWaterObject)
        g_Log.Printf("%s", kNoWaterObject);
    else if (Map* pMap = DiffuseMapOf(m_pWaterObject))
        pDiffuse = pMap->GetTextures()[0];
    m_Pond.SetDiffuseTexture(pDiffuse);
    if (m_bRefractionEnabled)
        m_Pond.SetRefractionTexture(m_RefractionTarget.GetTexture());
    m_Pond.SetEnvironmentTexture(m_pEnvironmentTexture);
    m_Pond.SetReflectionTexture(m_pReflectionForPond);
}

// Replaces the diffuse object's texture with a target into which a mixer draws. An early return
// leaves the object with its own texture, so the water is then still but visible.
void ShallowWater::InitSimpleWater(TuningControl& tuning, const std::string& name)
{
    if (!m_pDiffuseObject)
    {
        g_Log.Printf("%s", kNoWaterObject);
        return;
    }
    m_pDiffuseMap = DiffuseMapOf(m_pDiffuseObject);
    IDirect3DTexture9* pDiffuse = nullptr;
    // The map holds base textures, and the mixer needs a 2D one. Another kind, such as a cube
    // texture, fails the query and leaves the pointer null.
    if (m_pDiffuseMap)
        m_pDiffuseMap->GetTextures()[0]->QueryInterface(IID_IDirect3DTexture9, reinterpret_cast<void**>(&pDiffuse));
    if (!pDiffuse)
        return;
    // The query's reference is not kept: the map's texture cache owns it.
    pDiffuse->Release();
    D3DSURFACE_DESC desc = {};
    if (FAILED(pDiffuse->GetLevelDesc(0, &desc)))
        return;
    // Same size as the source's top level, so the mix loses no resolution.
    m_pMixedTexture = new CManagedTexture(desc.Width, desc.Height, D3DFMT_X8R8G8B8);
    IDirect3DTexture9* pTarget = m_pMixedTexture->GetTexture();
    if (!pTarget)
        return;
    // The same picture serves as both layers; the two move speeds below make them slide over each
    // other.
    m_pTextureMixer = std::make_unique<TextureMixer>(pDiffuse, pDiffuse, pTarget);

    const std::string p = name + ".TextureMixer.";
    // Registers the default first, so the binding that follows finds a value.
    ReadOrCreate(tuning, p + "MixMode", 0.0f);
    tuning.Bind(p + "MixMode", Guarded(
                                   [](ShallowWater& w, float f)
                                   {
                                       if (w.m_pTextureMixer)
                                           w.m_pTextureMixer->SetMixMode(unsigned(TuningInteger(f, 0, kMaxMixMode, 0)));
                                   }));
    ReadOrCreate(tuning, p + "MoveSpeed1.X", 0.003f);
    ReadOrCreate(tuning, p + "MoveSpeed1.Y", -0.04f);
    tuning.Bind(p + "MoveSpeed1.X", p + "MoveSpeed1.Y",
                Guarded(
                    [](ShallowWater& w, float x, float y)
                    {
                        if (w.m_pTextureMixer)
                            w.m_pTextureMixer->SetMoveSpeed1(D3DXVECTOR2(x, y));
                    }));
    ReadOrCreate(tuning, p + "MoveSpeed2.X", -0.02f);
    ReadOrCreate(tuning, p + "MoveSpeed2.Y", -0.03f);
    tuning.Bind(p + "MoveSpeed2.X", p + "MoveSpeed2.Y",
                Guarded(
                    [](ShallowWater& w, float x, float y)
                    {
                        if (w.m_pTextureMixer)
                            w.m_pTextureMixer->SetMoveSpeed2(D3DXVECTOR2(x, y));
                    }));

    // Both pointers are kept before the map is changed: ReleaseSceneObjects recognises the swap by
    // the target and puts the original back.
    m_pDiffuseTexture = pDiffuse;
    m_pTextureMixerTarget = pTarget;
    m_pDiffuseMap->ClearTextures();
    m_pDiffuseMap->AddTexture(pTarget);
    ReadOrCreate(tuning, p + "Alpha", 1.0f);
    tuning.Bind(p + "Alpha",
                Guarded(
                    [](ShallowWater& w, float f)
                    {
                        // The cast gives null for a map of another type and also after release,
                        // when the pointer is null. Alpha 0.5 becomes 127.5 and is cut to 127;
                        // values outside 0 to 1 are held to 0 or 255, and NaN counts as opaque.
                        if (auto* pDiffuseMap = dynamic_cast<DiffuseMap*>(w.m_pDiffuseMap))
                            pDiffuseMap->SetOpacity(static_cast<uint8_t>(TuningInteger(f * 255.0f, 0, 255, 255)));
                    }));
}
