/*
 * Mixes one or two textures into a target texture with the fixed-function pipeline. SetTarget
 * takes the size and builds a quad with one set of texture coordinates per source; Render picks a
 * technique if a choice is due, scrolls the coordinates, swaps in the target, draws the passes and
 * puts the old target, depth surface and viewport back. SetPassStates defines the techniques and
 * tells by its result whether a pass exists, so Validate and Render walk the same passes.
 */
#include "Engine/Graphics/TextureMixer.h"

#include "Engine/Graphics/CheckResult.h"
#include "Engine/Graphics/DXErrorString.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Graphics/StateTables.h"
#include "Engine/Utils/Log.h"

namespace
{
constexpr const char* kSourceName = "src/Graphics/TextureMixer";
// Two triangles over corners that run top left, top right, bottom right, bottom left; Scroll
// relies on that order too.
constexpr uint16_t kIndices[6] = {0, 1, 2, 2, 3, 0};
constexpr float kWrap = 5.0f;

// The mix is drawn flat over the whole target: no culling, depth or fog,
// and blending only where a second pass asks for it.
constexpr CDeviceStateCache::TRenderStateValue kMixQuad[] = {
    {D3DRS_CULLMODE, D3DCULL_NONE},        {D3DRS_ZENABLE, FALSE},
    {D3DRS_ZWRITEENABLE, FALSE},           {D3DRS_FOGENABLE, FALSE},
    {D3DRS_ALPHABLENDENABLE, FALSE},       {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
};
constexpr StateTables::SamplerStates kWrapUV[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
    {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
};
// Technique 5's second pass weighs the copies the other way round.
constexpr CDeviceStateCache::TRenderStateValue kInverseBlend[] = {
    {D3DRS_SRCBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_SRCALPHA},
};

// Pulls coordinates back by 5 once the high edge is above 5 or the low edge below -5, so they do
// not grow without end and lose precision. With wrap addressing a whole-number shift does not
// show: edges 4.2 and 5.2 become -0.8 and 0.2. If the span is so wide that both tests hold, the
// shifts cancel.
float WrapCorrection(float fHigh, float fLow)
{
    return (fHigh > kWrap ? -kWrap : 0.0f) + (fLow < -kWrap ? kWrap : 0.0f);
}

void SetStage(CDeviceStateCache& cache, DWORD nStage, DWORD dwColourOp, DWORD dwColourArg1, DWORD dwColourArg2,
              DWORD dwAlphaOp, DWORD dwAlphaArg1, DWORD nCoordinates)
{
    cache.SetTextureStageStates(nStage, {{D3DTSS_COLOROP, dwColourOp},
                                         {D3DTSS_COLORARG1, dwColourArg1},
                                         {D3DTSS_COLORARG2, dwColourArg2},
                                         {D3DTSS_ALPHAOP, dwAlphaOp},
                                         {D3DTSS_ALPHAARG1, dwAlphaArg1},
                                         {D3DTSS_TEXCOORDINDEX, nCoordinates},
                                         {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE}});
}

void DisableStage(CDeviceStateCache& cache, DWORD nStage)
{
    cache.SetTextureStageStates(nStage, StateTables::kStageOff);
}
} // namespace

TextureMixer::TextureMixer(IDirect3DTexture9* pFirst, IDirect3DTexture9* pSecond, IDirect3DTexture9* pTarget)
    : m_pFirst(pFirst), m_pSecond(pSecond)
{
    // Without a global timer there is no local one, and Render then scrolls by a zero step.
    if (CTimer* pGlobal = GetGlobalTimer())
        m_pTimer = std::make_unique<CLocalTimer>(pGlobal, 1.0f);
    SetTarget(pTarget);
}

void TextureMixer::SetTarget(IDirect3DTexture9* pTarget)
{
    m_pTarget = pTarget;
    D3DSURFACE_DESC desc = {};
    if (!pTarget || FAILED(pTarget->GetLevelDesc(0, &desc)))
    {
        // A count of zero marks the mixer as unable to draw: Render answers E_FAIL until a usable
        // target is set.
        m_nVertexCount = 0;
        return;
    }
    // A target of the same size keeps the quad and with it the scroll position; BuildQuad would
    // start that from zero again.
    if (m_nVertexCount != 0 && desc.Width == m_Viewport.Width && desc.Height == m_Viewport.Height)
        return;
    m_Viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    BuildQuad();
}

void TextureMixer::BuildQuad()
{
    const float w = static_cast<float>(m_Viewport.Width), h = static_cast<float>(m_Viewport.Height);
    const float s1 = m_fScale1, s2 = m_fScale2;
    // Each row is x, y in pixels, then u, v from 0 to 1. A scale of 2 stretches u to run from 0 to
    // 2, so the texture repeats twice.
    const float corners[4][4] = {{0, 0, 0, 0}, {w, 0, 1, 0}, {w, h, 1, 1}, {0, h, 0, 1}};
    for (size_t n = 0; n < 4; ++n)
    {
        const float* c = corners[n];
        m_Vertices[n] = {c[0], c[1], 0.0f, 1.0f, 0xFFFFFFFF, 0, c[2] * s1, c[3] * s1, c[2] * s2, c[3] * s2};
    }
    m_nVertexCount = 4;
}

void TextureMixer::SetMixMode(unsigned nMode)
{
    m_nMixMode = nMode;
    m_bRevalidate = true;
}

void TextureMixer::Scroll(float fFrameStep)
{
    const MixerVertex* v = m_Vertices;
    // Measured before the step and added to all four corners alike, so the quad's span is
    // unchanged. An edge that passes the limit in this call is pulled back in the next one.
    const float cu1 = WrapCorrection(v[1].tu1, v[0].tu1), cv1 = WrapCorrection(v[3].tv1, v[0].tv1);
    const float cu2 = WrapCorrection(v[1].tu2, v[0].tu2), cv2 = WrapCorrection(v[3].tv2, v[0].tv2);
    for (MixerVertex& vertex : m_Vertices)
    {
        vertex.tu1 += fFrameStep * m_MoveSpeed1.x + cu1;
        vertex.tv1 += fFrameStep * m_MoveSpeed1.y + cv1;
        vertex.tu2 += fFrameStep * m_MoveSpeed2.x + cu2;
        vertex.tv2 += fFrameStep * m_MoveSpeed2.y + cv2;
    }
}

// Returns false for a pass the technique does not have, which ends the callers' loops: technique 2
// with two textures has passes 0 and 1, technique 1 only pass 0. Sampler rows are set before that
// test, so even the refused call belongs between PushStates and PopStates.
bool TextureMixer::SetPassStates(IDirect3DDevice9* pDevice, unsigned nTechnique, unsigned nPass)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    for (DWORD nSampler = 0; nSampler < 2; ++nSampler)
        StateTables::SetSamplerStates(cache, nSampler, kWrapUV);
    const bool bTwoPass = nTechnique == 2 || nTechnique == 4 || nTechnique == 5;
    if (nPass > 1 || (nPass == 1 && (!bTwoPass || !m_pSecond)))
        return false;
    if (bTwoPass)
        cache.SetSamplerState(0, D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP);
    // The factor goes into the alpha byte alone: 128 gives 0x80000000, an alpha of about 0.5.
    cache.SetRenderState(D3DRS_TEXTUREFACTOR, static_cast<DWORD>(m_nMixFactor) << 24);

    if (nTechnique == 1)
    {
        SetStage(cache, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TFACTOR, 0);
        pDevice->SetTexture(0, m_pFirst);
        if (m_pSecond)
        {
            // Technique 1 multiplies the two colours in one pass; the alpha passed on from stage 0
            // is the mix factor.
            SetStage(cache, 1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT, 1);
            pDevice->SetTexture(1, m_pSecond);
            DisableStage(cache, 2);
        }
        else
            DisableStage(cache, 1);
    }
    else if (nTechnique == 3)
    {
        // Technique 3 carries the first texture's alpha into stage 1, where the colour becomes
        // second x alpha + first x (1 - alpha); the mix factor plays no part.
        SetStage(cache, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
        pDevice->SetTexture(0, m_pFirst);
        SetStage(cache, 1, D3DTOP_BLENDCURRENTALPHA, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT, 1);
        pDevice->SetTexture(1, m_pSecond);
        DisableStage(cache, 2);
    }
    else if (nPass == 0)
    {
        // The first texture goes down unblended, as the base for the second pass of techniques 2,
        // 4 and 5.
        SetStage(cache, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
        pDevice->SetTexture(0, m_pFirst);
        DisableStage(cache, 1);
    }
    else
    {
        // The second copy blends over the first by the texture factor's
        // alpha: weight f (techniques 2 and 4) or 1 − f (technique 5).
        cache.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // With a factor of 64 (about 0.25) techniques 2 and 4 give 0.25 second + 0.75 first, and
        // technique 5 gives 0.75 second + 0.25 first.
        if (nTechnique == 5)
            cache.SetRenderStates(kInverseBlend);
        // Coordinate set 1 lets the second copy keep its own scale and scroll although it is drawn
        // on stage 0.
        SetStage(cache, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TFACTOR, 1);
        pDevice->SetTexture(0, m_pSecond);
        DisableStage(cache, 1);
    }
    return true;
}

// Sets up each pass as Render would, asks the device about it and stops at the first refusal. With
// a single texture the technique is accepted unasked.
bool TextureMixer::Validate(IDirect3DDevice9* pDevice, unsigned nTechnique)
{
    if (!m_pSecond)
        return true;
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    bool bValid = true;
    for (unsigned nPass = 0; bValid; ++nPass)
    {
        cache.PushStates();
        if (!SetPassStates(pDevice, nTechnique, nPass))
        {
            cache.PopStates();
            break;
        }
        DWORD nPasses = 0;
        const HRESULT hr = pDevice->ValidateDevice(&nPasses);
        pDevice->SetTexture(0, nullptr);
        pDevice->SetTexture(1, nullptr);
        cache.PopStates();
        if (FAILED(hr))
        {
            if (nTechnique == 2 && nPass == 0)
                g_Log.Printf("TextureMixer: this device doesn't support mix two textures in two stages\n");
            g_Log.Printf("TextureMixer: ValidateDevice on tech %u failed(Error: %s)\n", nTechnique,
                         DXGetErrorString(hr));
            bValid = false;
        }
    }
    return bValid;
}

// Modes 2 and 1 and the current-alpha preference each have one technique; otherwise 1 is tried and
// then 2. On failure m_bRevalidate stays set, so the next Render tries again.
bool TextureMixer::ChooseTechnique(IDirect3DDevice9* pDevice)
{
    unsigned nChosen = 0;
    if (m_nMixMode == 2)
        nChosen = Validate(pDevice, 5) ? 5 : 0;
    else if (m_nMixMode == 1)
        nChosen = Validate(pDevice, 4) ? 4 : 0;
    else if (m_bPreferCurrentAlphaBlend)
        nChosen = Validate(pDevice, 3) ? 3 : 0;
    else if (Validate(pDevice, 1))
        nChosen = 1;
    else if (Validate(pDevice, 2))
        nChosen = 2;
    if (nChosen == 0)
        return false;
    m_nTechnique = nChosen;
    m_bRevalidate = false;
    return true;
}

HRESULT TextureMixer::Render(IDirect3DDevice9* pDevice)
{
    if (m_nVertexCount == 0 || !pDevice)
        return E_FAIL;
    if (m_bRevalidate ? !ChooseTechnique(pDevice) : m_nTechnique == 0)
        return E_FAIL;
    Scroll(m_pTimer ? static_cast<float>(m_pTimer->GetFrameTime()) : 0.0f);

    D3DVIEWPORT9 savedViewport = {};
    IDirect3DSurface9* pSavedTarget = nullptr;
    IDirect3DSurface9* pSavedDepth = nullptr;
    IDirect3DSurface9* pLevel = nullptr;
    const auto releaseAll = [&]
    {
        for (IDirect3DSurface9** pp : {&pSavedTarget, &pSavedDepth, &pLevel})
            if (*pp)
            {
                (*pp)->Release();
                *pp = nullptr;
            }
    };
    // After the failed step's line: puts back whatever was replaced, then
    // lets go of every reference.
    const auto fail = [&](bool bTargetSet, bool bDepthSet)
    {
        if (bDepthSet)
            pDevice->SetDepthStencilSurface(pSavedDepth);
        if (bTargetSet)
            pDevice->SetRenderTarget(0, pSavedTarget);
        // The viewport goes last, because setting the target resets it.
        pDevice->SetViewport(&savedViewport);
        releaseAll();
        return E_FAIL;
    };
    if (!D3D_CHECK_AT(kSourceName, pDevice->GetViewport(&savedViewport)))
        return fail(false, false);
    if (!D3D_CHECK_AT(kSourceName, pDevice->GetRenderTarget(0, &pSavedTarget)))
        return fail(false, false);
    // A device without a depth surface answers NOTFOUND: nothing to put back.
    const HRESULT hrDepth = pDevice->GetDepthStencilSurface(&pSavedDepth);
    if (!D3D_CHECK_AT(kSourceName, hrDepth == D3DERR_NOTFOUND ? D3D_OK : hrDepth))
        return fail(false, false);
    if (!D3D_CHECK_AT(kSourceName, m_pTarget->GetSurfaceLevel(0, &pLevel)))
        return fail(false, false);
    if (!D3D_CHECK_AT(kSourceName, pDevice->SetRenderTarget(0, pLevel)))
        return fail(true, false);
    // The mix needs no depth, and a bound depth surface smaller than the target would not be valid
    // for drawing.
    if (!D3D_CHECK_AT(kSourceName, pDevice->SetDepthStencilSurface(nullptr)))
        return fail(true, true);
    if (!D3D_CHECK_AT(kSourceName, pDevice->SetViewport(&m_Viewport)))
        return fail(true, true);

    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.PushStates();
    // Set once for all passes; a second pass then switches blending on over these rows, and
    // PopStates undoes both.
    cache.SetRenderStates(kMixQuad);
    pDevice->SetFVF(kFVF);
    pDevice->SetVertexShader(nullptr);
    pDevice->SetPixelShader(nullptr);
    for (unsigned nPass = 0; SetPassStates(pDevice, m_nTechnique, nPass); ++nPass)
        pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kIndices, D3DFMT_INDEX16, m_Vertices,
                                        sizeof(MixerVertex));
    pDevice->SetTexture(0, nullptr);
    pDevice->SetTexture(1, nullptr);
    cache.PopStates();

    if (!D3D_CHECK_AT(kSourceName, pDevice->SetRenderTarget(0, pSavedTarget)) ||
        !D3D_CHECK_AT(kSourceName, pDevice->SetDepthStencilSurface(pSavedDepth)) ||
        !D3D_CHECK_AT(kSourceName, pDevice->SetViewport(&savedViewport)))
        return fail(true, true);
    releaseAll();
    return S_OK;
}
