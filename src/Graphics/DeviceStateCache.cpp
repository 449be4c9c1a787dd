/*
 * Mirrors the states, transforms, lights and clip plane of a Direct3D 9 device, so that reads come
 * from memory and state changes can be undone. The Change methods record the old value in the
 * current save frame, pass the new one to the device and then update the copy. PushStates opens a
 * frame and PopStates puts back its render, texture stage and sampler states; transforms, lights
 * and plane coefficients are not part of a frame. SetDevice must come when the device is at its
 * defaults, because the copy is reset without writing those values to the device.
 */
#include "Engine/Graphics/DeviceStateCache.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Engine/Graphics/CheckResult.h"
#include "Engine/Utils/ComPtr.h"
#include "Engine/Utils/Log.h"

namespace
{
// The bit pattern of 1.0f; render states that hold floats take them as raw DWORD bits.
constexpr DWORD kFloatOne = 0x3F800000;

DWORD FloatBits(float fValue)
{
    DWORD nBits;
    // Copying the bytes keeps the bit pattern, where a cast would convert the number: 1.0f becomes
    // 0x3F800000, not 1.
    std::memcpy(&nBits, &fValue, sizeof(nBits));
    return nBits;
}

struct TStateValue
{
    D3DRENDERSTATETYPE state;
    DWORD nValue;
};

// The device's render states after creation or a reset; every state not
// listed is 0. ZENABLE and POINTSIZE_MAX depend on the device and are
// refined in LoadDefaultStates.
constexpr TStateValue kDefaultRenderStates[] = {
    {D3DRS_ZENABLE, D3DZB_TRUE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_LASTPIXEL, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_FOGEND, kFloatOne},
    {D3DRS_FOGDENSITY, kFloatOne},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILMASK, 0xFFFFFFFF},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_LIGHTING, TRUE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_LOCALVIEWER, TRUE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_POINTSIZE, kFloatOne},
    {D3DRS_POINTSIZE_MIN, kFloatOne},
    {D3DRS_POINTSCALE_A, kFloatOne},
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
    {D3DRS_DEBUGMONITORTOKEN, 0xBAADCAFE},
    {D3DRS_POINTSIZE_MAX, 0x42800000}, // 64.0f
    {D3DRS_COLORWRITEENABLE, 0xF},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_POSITIONDEGREE, D3DDEGREE_CUBIC},
    {D3DRS_NORMALDEGREE, D3DDEGREE_LINEAR},
    {D3DRS_MINTESSELLATIONLEVEL, kFloatOne},
    {D3DRS_MAXTESSELLATIONLEVEL, kFloatOne},
    {D3DRS_ADAPTIVETESS_Z, kFloatOne},
    {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_COLORWRITEENABLE1, 0xF},
    {D3DRS_COLORWRITEENABLE2, 0xF},
    {D3DRS_COLORWRITEENABLE3, 0xF},
    {D3DRS_BLENDFACTOR, 0xFFFFFFFF},
    {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
    {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
    {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
};

// The kinds with a slot of their own, by slot; slot 0 is shared by the rest.
constexpr D3DTRANSFORMSTATETYPE kSlotKinds[CDeviceStateCache::kTransformSlotCount] = {
    D3DTS_FORCE_DWORD, D3DTS_VIEW,     D3DTS_WORLD,    D3DTS_PROJECTION, D3DTS_WORLD1,
    D3DTS_WORLD2,      D3DTS_WORLD3,   D3DTS_TEXTURE0, D3DTS_TEXTURE1,   D3DTS_TEXTURE2,
    D3DTS_TEXTURE3,    D3DTS_TEXTURE4, D3DTS_TEXTURE5, D3DTS_TEXTURE6,   D3DTS_TEXTURE7,
};

// Must agree with kSlotKinds, which maps slots back to kinds: D3DTS_TEXTURE3 gives 7 + 3 = 10, and
// kSlotKinds[10] is D3DTS_TEXTURE3. Kinds that get slot 0 overwrite each other's cached matrix.
unsigned TransformSlot(D3DTRANSFORMSTATETYPE kind)
{
    // The world matrices lie outside the enumeration's named values.
    switch (static_cast<unsigned>(kind))
    {
    case D3DTS_VIEW: return 1;
    case D3DTS_WORLD: return 2;
    case D3DTS_PROJECTION: return 3;
    case D3DTS_WORLD1: return 4;
    case D3DTS_WORLD2: return 5;
    case D3DTS_WORLD3: return 6;
    default:
        if (kind >= D3DTS_TEXTURE0 && kind <= D3DTS_TEXTURE7)
            return 7 + (kind - D3DTS_TEXTURE0);
        return 0;
    }
}

// A left-handed perspective projection (_34 = 1) with its near plane moved
// to near × (1 + scale); fovY, aspect and far stay.
D3DXMATRIX MoveNearPlane(const D3DMATRIX& m, float fScale)
{
    // Undoes the formulas of D3DXMatrixPerspectiveFovLH: _22 is the cotangent of half the field of
    // view, and _11 is _22 divided by the aspect.
    const float fFovY = 2.0f * std::atan(1.0f / m._22);
    const float fAspect = m._22 / m._11;
    // Follows from _33 = far / (far - near) and _43 = -near × _33. With near 1 and far 101, _33 is
    // 1.01 and _43 is -1.01, so far = -1.01 / -0.01 = 101 and near = 101 × (1 - 1 / 1.01) = 1. A
    // scale of 0.5 then moves near to 1.5.
    const float fFar = m._43 / (1.0f - m._33);
    const float fNear = fFar * (1.0f - 1.0f / m._33);
    D3DXMATRIX result;
    D3DXMatrixPerspectiveFovLH(&result, fFovY, fAspect, fNear * (1.0f + fScale), fFar);
    return result;
}
} // namespace

CDeviceStateCache& CDeviceStateCache::Instance()
{
    // Created on first use and never deleted, so a CDeviceObject destroyed while the program exits
    // can still unregister itself.
    static CDeviceStateCache* const s_pCache = new CDeviceStateCache();
    return *s_pCache;
}

// Starts with all state values at zero; the Direct3D defaults arrive only with LoadDefaultStates.
// The undo counts must be zero for frame 0 too, since changes made outside any save scope are
// recorded there.
CDeviceStateCache::CDeviceStateCache()
{
    std::memset(m_TextureStageValues, 0, sizeof(m_TextureStageValues));
    std::memset(m_TextureStageChanged, 0, sizeof(m_TextureStageChanged));
    std::memset(m_SamplerValues, 0, sizeof(m_SamplerValues));
    std::memset(m_SamplerChanged, 0, sizeof(m_SamplerChanged));
    std::memset(m_RenderValues, 0, sizeof(m_RenderValues));
    std::memset(m_RenderChanged, 0, sizeof(m_RenderChanged));
    for (unsigned i = 0; i < kFrameCount; ++i)
    {
        m_TextureStageUndo[i].nCount = 0;
        m_SamplerUndo[i].nCount = 0;
        m_RenderUndo[i].nCount = 0;
    }
    for (D3DXMATRIX& matrix : m_Transforms)
        D3DXMatrixIdentity(&matrix);
    ClearLights();
}

// Resets the copy but leaves save scopes open and transforms as they were; ReapplyTransforms sends
// the latter to the device.
void CDeviceStateCache::SetDevice(IDirect3DDevice9* pDevice)
{
    m_pDevice = pDevice;
    LoadDefaultStates();
    // A new or reset device has no lights, and plane 0 must be given again.
    ClearLights();
    m_bClipPlaneDirty = true;
}

DWORD CDeviceStateCache::GetRenderState(D3DRENDERSTATETYPE state) const
{
    const unsigned nState = static_cast<unsigned>(state);
    // Answers from the copy without asking the device. An index beyond the cache gives 0, which a
    // caller cannot tell from a state that is really 0.
    return nState < kRenderStateCount ? m_RenderValues[nState] : 0;
}

DWORD CDeviceStateCache::GetTextureStageState(DWORD nStage, D3DTEXTURESTAGESTATETYPE type) const
{
    const unsigned nType = static_cast<unsigned>(type);
    if (nStage >= kStageCount || nType >= kStageTypeCount)
        return 0;
    return m_TextureStageValues[nStage * kStageTypeCount + nType];
}

void CDeviceStateCache::PushStates()
{
    // Pushes beyond the limit are counted so that pops still pair up. After two excess pushes, the
    // first two pops only count down and the third restores the deepest frame.
    if (m_nDepth == kMaxScopeDepth)
    {
        // The deepest frame keeps recording; its pop restores the states of
        // the scopes beyond it too.
        if (ReportOnce(kPushRange))
            g_Log.Printf("CDeviceStateCache::PushStates: more than %u nested save scopes\n", kMaxScopeDepth);
        ++m_nExcessPushes;
        return;
    }
    ++m_nDepth;
    // PopStates leaves its marks and records behind, so a frame is cleared when it is opened. With
    // a stale mark, the first change in the new scope would go unrecorded and would not be undone.
    std::memset(m_RenderChanged[m_nDepth], 0, sizeof(m_RenderChanged[m_nDepth]));
    m_RenderUndo[m_nDepth].nCount = 0;
    std::memset(m_TextureStageChanged[m_nDepth], 0, sizeof(m_TextureStageChanged[m_nDepth]));
    m_TextureStageUndo[m_nDepth].nCount = 0;
    std::memset(m_SamplerChanged[m_nDepth], 0, sizeof(m_SamplerChanged[m_nDepth]));
    m_SamplerUndo[m_nDepth].nCount = 0;
}

// Each state is recorded at most once per frame, with its value at the push, so the order of
// restoring does not matter. Say a state is 1, an outer scope sets 2, and an inner one sets 3 and
// then 4. The inner frame holds 2 and the outer one 1, so the pops give 2 and then 1.
void CDeviceStateCache::PopStates()
{
    if (m_nExcessPushes > 0)
    {
        --m_nExcessPushes;
        return;
    }
    if (m_nDepth == 0)
    {
        if (ReportOnce(kPopRange))
            g_Log.Printf("CDeviceStateCache::PopStates: no open save scope\n");
        return;
    }

    const TRenderUndoList& render = m_RenderUndo[m_nDepth];
    for (uint32_t i = 0; i < render.nCount; ++i)
    {
        const TRenderStateUndo& record = render.Records[i];
        // The state is already back at its old value, so the device call is saved. This relies on
        // the copy matching the device.
        if (m_RenderValues[record.nState] == record.nOldValue)
            continue;
        if (m_pDevice)
            m_pDevice->SetRenderState(static_cast<D3DRENDERSTATETYPE>(record.nState), record.nOldValue);
        // Written without a record in the outer frame: the state has the value it had at the push
        // again, so nothing changed from the outer scope's view.
        m_RenderValues[record.nState] = record.nOldValue;
    }

    const TTextureStageUndoList& stages = m_TextureStageUndo[m_nDepth];
    for (uint32_t i = 0; i < stages.nCount; ++i)
    {
        const TStageStateUndo& record = stages.Records[i];
        DWORD& nValue = m_TextureStageValues[record.nStage * kStageTypeCount + record.nType];
        if (nValue == record.nOldValue)
            continue;
        if (m_pDevice)
            m_pDevice->SetTextureStageState(record.nStage, static_cast<D3DTEXTURESTAGESTATETYPE>(record.nType),
                                            record.nOldValue);
        nValue = record.nOldValue;
    }

    const TSamplerUndoList& samplers = m_SamplerUndo[m_nDepth];
    for (uint32_t i = 0; i < samplers.nCount; ++i)
    {
        const TStageStateUndo& record = samplers.Records[i];
        DWORD& nValue = m_SamplerValues[record.nStage * kSamplerTypeCount + record.nType];
        if (nValue == record.nOldValue)
            continue;
        if (m_pDevice)
            m_pDevice->SetSamplerState(record.nStage, static_cast<D3DSAMPLERSTATETYPE>(record.nType), record.nOldValue);
        nValue = record.nOldValue;
    }
    // Comes last because all three undo lists are looked up by the current depth.
    --m_nDepth;
}

void CDeviceStateCache::SetTransform(D3DTRANSFORMSTATETYPE kind, const D3DMATRIX* pMatrix)
{
    D3DXMATRIX& slot = m_Transforms[TransformSlot(kind)];
    // The slot keeps the matrix as given, even if the device gets one with a moved near plane.
    // GetTransform and the clip plane therefore work with the caller's matrix, and repeated calls
    // do not move the near plane further.
    slot = *pMatrix;
    if (m_pDevice)
    {
        // Orthographic projections (_34 = 0) have no near plane to move.
        if (kind == D3DTS_PROJECTION && m_fNearScale > FLT_EPSILON && std::fabs(slot._33) > FLT_EPSILON &&
            slot._34 != 0.0f)
        {
            const D3DXMATRIX moved = MoveNearPlane(slot, m_fNearScale);
            m_pDevice->SetTransform(kind, &moved);
        }
        else
            m_pDevice->SetTransform(kind, &slot);
    }
    // The clip-space plane is derived from view × projection, so a change to either makes it
    // stale.
    if (kind == D3DTS_VIEW || kind == D3DTS_PROJECTION)
        m_bClipPlaneDirty = true;
}

D3DXMATRIX* CDeviceStateCache::GetTransform(D3DTRANSFORMSTATETYPE kind)
{
    // Points into the cache itself. Writing through it reaches neither the device nor the dirty
    // flag of the clip plane; SetTransform does both.
    return &m_Transforms[TransformSlot(kind)];
}

void CDeviceStateCache::SetProjectionNearScale(float fScale)
{
    // A scale that is practically unchanged needs no new projection on the device.
    if (std::fabs(fScale - m_fNearScale) <= FLT_EPSILON)
        return;
    m_fNearScale = fScale;
    // Since the slot holds the unmoved projection, the new scale replaces the old one instead of
    // adding to it: with near 1, a scale of 0.5 gives 1.5, and a later 0 gives 1 again. The scale
    // must be stored first, as SetTransform reads it.
    const D3DXMATRIX projection = m_Transforms[TransformSlot(D3DTS_PROJECTION)];
    SetTransform(D3DTS_PROJECTION, &projection);
}

HRESULT CDeviceStateCache::SetClipPlane(DWORD nIndex, const float* pPlane)
{
    std::memcpy(m_WorldSpacePlane, pPlane, sizeof(m_WorldSpacePlane));
    m_bClipPlaneDirty = true;
    // Without a device the plane is still kept for later use, but the call reports failure.
    return m_pDevice ? m_pDevice->SetClipPlane(nIndex, pPlane) : D3DERR_INVALIDCALL;
}

// Returns true only if the plane was recomputed. It changes the cached plane alone; sending it to
// the device is left to the callers.
bool CDeviceStateCache::UpdateClipSpacePlane()
{
    if (!m_bClipPlaneDirty)
        return false;
    // Planes transform by the inverse transpose of the point transform.
    D3DXMATRIX m;
    // Direct3D multiplies row vectors from the left, so view comes before projection.
    D3DXMatrixMultiply(&m, &m_Transforms[TransformSlot(D3DTS_VIEW)], &m_Transforms[TransformSlot(D3DTS_PROJECTION)]);
    D3DXMatrixInverse(&m, nullptr, &m);
    D3DXMatrixTranspose(&m, &m);
    const D3DXPLANE world(m_WorldSpacePlane);
    D3DXPLANE clip;
    D3DXPlaneTransform(&clip, &world, &m);
    std::memcpy(m_ClipSpacePlane, static_cast<const float*>(clip), sizeof(m_ClipSpacePlane));
    m_bClipPlaneDirty = false;
    return true;
}

bool CDeviceStateCache::IsClipPlaneEnabled() const
{
    // Bit n of this state switches plane n, so bit 0 stands for plane 0, the one that
    // SetDevicePlane0 writes.
    return (m_RenderValues[D3DRS_CLIPPLANEENABLE] & 1) != 0;
}

void CDeviceStateCache::UseClipSpacePlane()
{
    if (!IsClipPlaneEnabled())
        return;
    UpdateClipSpacePlane();
    // Sent even when nothing was recomputed, because the device may still hold the world-space
    // plane.
    SetDevicePlane0(m_ClipSpacePlane);
    m_bWorldSpaceClipPlane = false;
}

void CDeviceStateCache::UseWorldSpacePlane()
{
    if (!IsClipPlaneEnabled())
        return;
    SetDevicePlane0(m_WorldSpacePlane);
    m_bWorldSpaceClipPlane = true;
}

// Direct3D 9 reads user clip planes in world space for the fixed pipeline and in clip space under
// a vertex shader, so the bound shader decides which plane is sent. The result is true only when
// this call switches from the world-space plane to the clip-space one.
bool CDeviceStateCache::UpdateClipPlaneForShader()
{
    if (!IsClipPlaneEnabled() || !m_pDevice)
        return false;
    ComPtr<IDirect3DVertexShader9> pShader;
    m_pDevice->GetVertexShader(pShader.GetAddressOf());
    if (!pShader)
    {
        SetDevicePlane0(m_WorldSpacePlane);
        m_bWorldSpaceClipPlane = true;
        return false;
    }
    // Read before the flag is overwritten below, as the return value needs the earlier state.
    const bool bWasWorldSpace = m_bWorldSpaceClipPlane;
    UpdateClipSpacePlane();
    SetDevicePlane0(m_ClipSpacePlane);
    m_bWorldSpaceClipPlane = false;
    return bWasWorldSpace;
}

HRESULT CDeviceStateCache::LightEnable(DWORD nIndex, BOOL bEnable)
{
    // Any non-zero BOOL means on; counting raw values would count twice.
    const int32_t bOn = bEnable ? TRUE : FALSE;
    if (nIndex >= kLightCount)
    {
        if (ReportOnce(kLightRange))
            g_Log.Printf("CDeviceStateCache::LightEnable: light %lu is beyond the cache; passed to the device "
                         "uncached\n",
                         static_cast<unsigned long>(nIndex));
        return m_pDevice ? m_pDevice->LightEnable(nIndex, bOn) : D3DERR_INVALIDCALL;
    }
    TLightRecord& record = m_Lights[nIndex];
    // Enabling light 2 with 1 and then with 5 ends here the second time, since both became TRUE;
    // the count stays right and the device is not called again.
    if (record.bEnabled == bOn)
        return S_OK;
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = m_pDevice->LightEnable(nIndex, bOn);
    // A refused call leaves the flag and the count as they were, so they keep describing what the
    // device accepted.
    if (FAILED(hr))
        return hr;
    record.bEnabled = bOn;
    // Reached only when the flag really flips, which keeps m_nEnabledLights equal to the number of
    // records with bEnabled set.
    m_nEnabledLights += bOn ? 1 : -1;
    return hr;
}

HRESULT CDeviceStateCache::SetLight(DWORD nIndex, const D3DLIGHT9* pLight)
{
    // Unlike a transform, a light given without a device is not remembered.
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    if (nIndex >= kLightCount)
    {
        if (ReportOnce(kLightRange))
            g_Log.Printf("CDeviceStateCache::SetLight: light %lu is beyond the cache; passed to the device "
                         "uncached\n",
                         static_cast<unsigned long>(nIndex));
        return m_pDevice->SetLight(nIndex, pLight);
    }
    const HRESULT hr = m_pDevice->SetLight(nIndex, pLight);
    // Stored only once the device has accepted it, so a rejected light does not replace the last
    // good one.
    if (SUCCEEDED(hr))
        m_Lights[nIndex].Light = *pLight;
    return hr;
}

HRESULT CDeviceStateCache::GetLight(DWORD nIndex, D3DLIGHT9* pLight) const
{
    if (nIndex >= kLightCount)
        return E_FAIL;
    *pLight = m_Lights[nIndex].Light;
    // A disabled light still fills *pLight but returns E_FAIL; an index beyond the cache leaves
    // *pLight untouched.
    return m_Lights[nIndex].bEnabled ? S_OK : E_FAIL;
}

bool CDeviceStateCache::IsLightEnabled(DWORD nIndex) const
{
    // Lights beyond the cache count as off here, even if LightEnable switched them on at the
    // device.
    return nIndex < kLightCount && m_Lights[nIndex].bEnabled != 0;
}

const D3DCAPS9* CDeviceStateCache::GetDeviceCaps()
{
    // Asks the device on every call and refills the same member, so pointers returned earlier see
    // the new contents. Without a device, or on failure, the caller gets zeroed caps and never a
    // null pointer.
    if (!m_pDevice || FAILED(m_pDevice->GetDeviceCaps(&m_Caps)))
        m_Caps = D3DCAPS9{};
    return &m_Caps;
}

void CDeviceStateCache::ChangeRenderState(unsigned nState, DWORD nValue)
{
    // A state beyond the cache has no old value to record, so PopStates does not restore it.
    if (nState >= kRenderStateCount)
    {
        if (ReportOnce(kRenderStateRange))
            g_Log.Printf("CDeviceStateCache::SetRenderState: state %u is beyond the cache; passed to the device "
                         "uncached\n",
                         nState);
        if (m_pDevice)
            m_pDevice->SetRenderState(static_cast<D3DRENDERSTATETYPE>(nState), nValue);
        return;
    }
    uint8_t& bChanged = m_RenderChanged[m_nDepth][nState];
    // Only the first change in a frame is recorded, as later ones would save values set inside the
    // scope. This also limits a frame to kRenderStateCount records. At depth 0 the record goes to
    // frame 0, which PopStates never restores.
    if (!bChanged)
    {
        bChanged = 1;
        TRenderUndoList& undo = m_RenderUndo[m_nDepth];
        // Must run before the cached value is overwritten below, or the record would hold the new
        // value.
        undo.Records[undo.nCount++] = {nState, m_RenderValues[nState]};
    }
    if (m_pDevice)
        m_pDevice->SetRenderState(static_cast<D3DRENDERSTATETYPE>(nState), nValue);
    m_RenderValues[nState] = nValue;
}

void CDeviceStateCache::ChangeTextureStageState(DWORD nStage, unsigned nType, DWORD nValue)
{
    if (nStage >= kStageCount || nType >= kStageTypeCount)
    {
        if (ReportOnce(kTextureStageRange))
            g_Log.Printf("CDeviceStateCache::SetTextureStageState: stage %lu type %u is beyond the cache; passed "
                         "to the device uncached\n",
                         static_cast<unsigned long>(nStage), nType);
        if (m_pDevice)
            m_pDevice->SetTextureStageState(nStage, static_cast<D3DTEXTURESTAGESTATETYPE>(nType), nValue);
        return;
    }
    // Stages lie one after another in a flat array, kStageTypeCount entries each; PopStates
    // rebuilds the same index from the stage and type in the record.
    const unsigned nIndex = nStage * kStageTypeCount + nType;
    uint8_t& bChanged = m_TextureStageChanged[m_nDepth][nIndex];
    if (!bChanged)
    {
        bChanged = 1;
        TTextureStageUndoList& undo = m_TextureStageUndo[m_nDepth];
        undo.Records[undo.nCount++] = {nStage, nType, m_TextureStageValues[nIndex]};
    }
    if (m_pDevice)
        m_pDevice->SetTextureStageState(nStage, static_cast<D3DTEXTURESTAGESTATETYPE>(nType), nValue);
    m_TextureStageValues[nIndex] = nValue;
}

void CDeviceStateCache::ChangeSamplerState(DWORD nSampler, unsigned nType, DWORD nValue)
{
    // Samplers 8 to 15 and the vertex-texture samplers (256 to 260) are
    // not cached.
    if (nSampler >= kSamplerCount || nType >= kSamplerTypeCount)
    {
        if (ReportOnce(kSamplerRange))
            g_Log.Printf("CDeviceStateCache::SetSamplerState: sampler %lu type %u is beyond the cache; passed to "
                         "the device uncached\n",
                         static_cast<unsigned long>(nSampler), nType);
        if (m_pDevice)
            m_pDevice->SetSamplerState(nSampler, static_cast<D3DSAMPLERSTATETYPE>(nType), nValue);
        return;
    }
    // Same layout as the texture stages, but with kSamplerTypeCount entries per sampler.
    const unsigned nIndex = nSampler * kSamplerTypeCount + nType;
    uint8_t& bChanged = m_SamplerChanged[m_nDepth][nIndex];
    if (!bChanged)
    {
        bChanged = 1;
        TSamplerUndoList& undo = m_SamplerUndo[m_nDepth];
        undo.Records[undo.nCount++] = {nSampler, nType, m_SamplerValues[nIndex]};
    }
    if (m_pDevice)
        m_pDevice->SetSamplerState(nSampler, static_cast<D3DSAMPLERSTATETYPE>(nType), nValue);
    m_SamplerValues[nIndex] = nValue;
}

// Fills only the copy; the device is asked for its depth surface and caps, but no state is written
// to it.
void CDeviceStateCache::LoadDefaultStates()
{
    std::memset(m_RenderValues, 0, sizeof(m_RenderValues));
    for (const TStateValue& entry : kDefaultRenderStates)
        m_RenderValues[entry.state] = entry.nValue;
    if (m_pDevice)
    {
        // Depth testing starts on only with an automatic depth buffer, and
        // the largest point size is the device's own.
        ComPtr<IDirect3DSurface9> pDepth;
        m_pDevice->GetDepthStencilSurface(pDepth.GetAddressOf());
        m_RenderValues[D3DRS_ZENABLE] = pDepth ? D3DZB_TRUE : D3DZB_FALSE;
        const D3DCAPS9* pCaps = GetDeviceCaps();
        // GetDeviceCaps gives zeros on failure; the 64.0f from the table then stays.
        if (pCaps->MaxPointSize > 0.0f)
            m_RenderValues[D3DRS_POINTSIZE_MAX] = FloatBits(pCaps->MaxPointSize);
    }

    for (unsigned nStage = 0; nStage < kStageCount; ++nStage)
    {
        DWORD* pValues = &m_TextureStageValues[nStage * kStageTypeCount];
        std::memset(pValues, 0, kStageTypeCount * sizeof(DWORD));
        // Only stage 0 blends at first. A disabled colour operation ends the texture cascade, so
        // the later stages have no effect until they are set.
        pValues[D3DTSS_COLOROP] = nStage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        pValues[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        pValues[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        pValues[D3DTSS_ALPHAOP] = nStage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        pValues[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        pValues[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts out reading the texture coordinate set with its own number.
        pValues[D3DTSS_TEXCOORDINDEX] = nStage;
        pValues[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        pValues[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        pValues[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }

    for (unsigned nSampler = 0; nSampler < kSamplerCount; ++nSampler)
    {
        DWORD* pValues = &m_SamplerValues[nSampler * kSamplerTypeCount];
        // Zero is the right default for the sampler states not set below, such as the mip filter,
        // where 0 is D3DTEXF_NONE.
        std::memset(pValues, 0, kSamplerTypeCount * sizeof(DWORD));
        pValues[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        pValues[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        pValues[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        pValues[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        pValues[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        pValues[D3DSAMP_MAXANISOTROPY] = 1;
    }
}

void CDeviceStateCache::ClearLights()
{
    for (TLightRecord& record : m_Lights)
    {
        record = {};
        // Zero is not a valid D3DLIGHTTYPE, so a cleared record gets a real type.
        record.Light.Type = D3DLIGHT_POINT;
    }
    m_nEnabledLights = 0;
}

void CDeviceStateCache::ReapplyTransforms()
{
    // Slot 0 is skipped because it may hold the matrix of any kind without a slot of its own.
    // Going through SetTransform applies the near plane scale again and marks the clip plane
    // dirty.
    for (unsigned nSlot = 1; nSlot < kTransformSlotCount; ++nSlot)
    {
        // SetTransform writes to this same slot, so it is given a copy.
        const D3DXMATRIX matrix = m_Transforms[nSlot];
        SetTransform(kSlotKinds[nSlot], &matrix);
    }
}

// Does not touch m_bWorldSpaceClipPlane; each caller sets it to match the plane it sent.
void CDeviceStateCache::SetDevicePlane0(const float* pPlane)
{
    if (m_pDevice)
        m_pDevice->SetClipPlane(0, pPlane);
}

bool CDeviceStateCache::ReportOnce(EOutOfRange kind)
{
    // Each kind needs a bit of its own, or one report would silence another. LightEnable and
    // SetLight share kLightRange, so only the first of them to go out of range is logged.
    if (m_nReportedRanges & kind)
        return false;
    m_nReportedRanges |= kind;
    return true;
}
