/*
 * Runs the lake's frame in two steps: RenderTextures fills the reflection and refraction targets
 * before the scene, and Render passes them to the pond and draws it afterwards. Both passes take
 * their zoom from the pond's projection scale and shift, and each puts back the camera projection
 * it replaced. In mode 0 neither target is drawn and Render does nothing, but the mixer still
 * runs.
 */
#include "ShallowWater.h"

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Scene/Camera.h"

void ShallowWater::RenderTextures(Camera* pCamera)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    if (m_nMode != 0 && pCamera && m_pDevice)
    {
        // The pond's own Render does nothing without a camera.
        m_Pond.SetCamera(pCamera);
        D3DVIEWPORT9 viewport = {};
        m_pDevice->GetViewport(&viewport);
        if (m_bUseTextureSpaceOptimization && m_pWaterObject)
        {
            float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            m_pWaterObject->GetScreenRect(*pCamera, x0, y0, x1, y1);
            D3DXVECTOR2 scale, shift;
            // Off screen the zoom stays as it was.
            if (ComputeZoom(x0, y0, x1, y1, float(viewport.Width), float(viewport.Height), scale, shift))
            {
                m_Pond.SetProjectionScale(scale.x, scale.y, 1, 1);
                m_Pond.SetProjectionShift(shift.x, shift.y);
            }
        }
        cache.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        cache.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        cache.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        cache.SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);

        if (m_ReflectionTarget.IsValid())
        {
            D3DPERF_BeginEvent(0xFFFFFFFF, L"Render_water_reflection_texture");
            RenderReflection(*pCamera);
            D3DPERF_EndEvent();
        }
        if (m_bRefractionEnabled && m_RefractionTarget.IsValid())
        {
            D3DPERF_BeginEvent(0xFFFFFFFF, L"Render_water_refraction_texture");
            RenderRefraction(*pCamera);
            D3DPERF_EndEvent();
        }
    }

    // Outside the mode test, because the simple water of mode 0 has no other step in the frame.
    UpdateMixer();

    // In these modes the pond draws the surface itself, so the object must not be drawn as well.
    if (m_nMode != 0 && m_pWaterObject)
        m_pWaterObject->SetVisible(false, true);
}

void ShallowWater::UpdateMixer()
{
    if (!m_pMixedTexture || !m_pTextureMixer)
        return;
    // After a reset the managed texture is a new one.
    IDirect3DTexture9* pTarget = m_pMixedTexture->GetTexture();
    // The mixer's target and the diffuse map must name the same texture, so both change together,
    // and only when the pointer differs.
    if (pTarget && pTarget != m_pTextureMixerTarget)
    {
        m_pTextureMixer->SetTarget(pTarget);
        m_pTextureMixerTarget = pTarget;
        if (m_pDiffuseMap)
        {
            m_pDiffuseMap->ClearTextures();
            m_pDiffuseMap->AddTexture(pTarget);
        }
    }
    if (pTarget && m_pDevice)
        m_pTextureMixer->Render(m_pDevice);
}

void ShallowWater::ZoomProjection(Camera& camera, bool bFlipShift)
{
    const D3DXVECTOR4& scale = m_Pond.GetValues().projectionScale;
    const D3DXVECTOR4& shift = m_Pond.GetValues().projectionShift;
    D3DXMATRIX s, t;
    D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
    // With row vectors the shift comes before the scale: shift 0.25 and scale 2 turn screen x into
    // (x + 0.25) * 2, so -0.75 to 0.25 fills the range -1 to 1. The refraction flips y as the
    // pond's depth pass does.
    D3DXMatrixTranslation(&t, shift.x, bFlipShift ? -shift.y : shift.y, 0);
    camera.SetProjectionMatrix(camera.GetProjectionMatrix() * t * s);
    camera.Apply(m_pDevice);
}

void ShallowWater::RenderReflection(Camera& camera)
{
    // Nothing has been changed yet when Begin fails, so there is nothing to put back.
    if (FAILED(m_ReflectionTarget.Begin(true)))
        return;
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.PushStates();
    // A copy, since ZoomProjection overwrites the camera's matrix.
    const D3DXMATRIX projection = camera.GetProjectionMatrix();
    // The plane and the flag must be set before ZoomProjection, whose Apply puts the camera to
    // use.
    camera.SetReflectionPlane(m_WaterPlane);
    camera.SetReflectionEnabled(true);
    cache.SetClipPlane(0, m_ReflectionClipPlane);
    cache.SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    ZoomProjection(camera, false);

    for (const std::function<void()>& callback : m_BeforeReflectionCallbacks)
        callback();
    // The queue draws all its objects in one call, so every clone goes in before it and comes out
    // after it.
    for (WaterObjectMaterials& record : m_ReflectionCloneList)
        SwapIn(record);
    m_AbovewaterQueue.Render();
    for (WaterObjectMaterials& record : m_ReflectionCloneList)
        SwapOut(record);
    // These still run with the target, the mirrored camera and the clip plane in force.
    for (const std::function<void()>& callback : m_AfterReflectionCallbacks)
        callback();

    m_ReflectionTarget.End();
    cache.SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    camera.SetProjectionMatrix(projection);
    camera.SetReflectionEnabled(false);
    camera.Apply(m_pDevice);
    cache.PopStates();
}

void ShallowWater::RenderRefraction(Camera& camera)
{
    if (FAILED(m_RefractionTarget.Begin(true)))
        return;
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.PushStates();
    const D3DXMATRIX projection = camera.GetProjectionMatrix();
    ZoomProjection(camera, true);
    cache.SetClipPlane(0, m_RefractionClipPlane);
    cache.SetRenderState(D3DRS_CLIPPLANEENABLE, 1);

    for (WaterObjectMaterials& record : m_UnderwaterList)
    {
        GeomObject& object = *record.pObject;
        bool bCulled = false;
        // One mesh with culling is enough to have the object tested; an object with none skips the
        // frustum test.
        for (int i = 0; i < object.GetMeshCount() && !bCulled; ++i)
            bCulled = object.GetMesh(i)->IsCullingEnabled();
        // Loads the world transform and tests every mesh.
        if (bCulled && !object.IsInFrustum(true))
            continue;
        if (!object.IsVisible())
            continue;
        // Swapped only after both tests, so that a skipped object never needs a SwapOut.
        SwapIn(record);
        for (int i = 0; i < object.GetMeshCount(); ++i)
        {
            Mesh& mesh = *object.GetMesh(i);
            // Skinning is forced on for this draw alone, and the mesh gets its own setting back.
            const bool bSkinning = mesh.IsSkinningEnabled();
            mesh.SetSkinning(true);
            object.DrawPart(m_pDevice, unsigned(i));
            mesh.SetSkinning(bSkinning);
        }
        SwapOut(record);
    }

    m_RefractionTarget.End();
    cache.SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    camera.SetProjectionMatrix(projection);
    camera.Apply(m_pDevice);
    cache.PopStates();
}

int ShallowWater::Render()
{
    if (m_nMode == 0)
        return 0;
    // Even a null texture marks the specular texture as set in the pond, which adds 2 to the
    // feature value of an effect created later.
    m_Pond.SetSpecularTexture(nullptr);
    if (m_pReflectionBlur)
    {
        m_pReflectionBlur->m_pSource = m_ReflectionTarget.GetTexture();
        // The texture pointer can stay the same while its content is new, hence the flag every
        // frame.
        m_pReflectionBlur->m_bSourceChanged = true;
        D3DPERF_BeginEvent(0xFFFFFFFF, L"Blur_water_reflection");
        m_pReflectionForPond = m_pReflectionBlur->Render();
        D3DPERF_EndEvent();
    }
    else
        m_pReflectionForPond = m_ReflectionTarget.GetTexture();
    m_Pond.SetReflectionTexture(m_pReflectionForPond);
    // With refraction off the pond keeps the refraction texture it already has.
    if (m_bRefractionEnabled)
        m_Pond.SetRefractionTexture(m_RefractionTarget.GetTexture());
    D3DPERF_BeginEvent(0xFFFFFFFF, L"Render_water");
    m_Pond.Render();
    D3DPERF_EndEvent();
    return 0;
}
