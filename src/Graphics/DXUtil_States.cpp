// Fog settings and the gamma ramp.

#include "Engine/Graphics/DXUtil.h"

#include <cmath>
#include <cstring>

#include "Engine/Graphics/DeviceStateCache.h"

namespace
{
// SetRenderState takes a DWORD, and Direct3D expects the float's own bits in it. 1.0f is passed as
// 0x3F800000; a plain cast would pass 1. The copy through memcpy avoids reading a float through a
// DWORD pointer.
DWORD FloatBits(float fValue)
{
    DWORD nBits;
    std::memcpy(&nBits, &fValue, sizeof(nBits));
    return nBits;
}

// Start and end for linear fog, else the density.
void SetFogDistances(CDeviceStateCache& cache, const FogSettings& fog)
{
    if (fog.m_Mode == D3DFOG_LINEAR)
    {
        cache.SetRenderState(D3DRS_FOGSTART, FloatBits(fog.m_fStart));
        cache.SetRenderState(D3DRS_FOGEND, FloatBits(fog.m_fEnd));
    }
    else
        cache.SetRenderState(D3DRS_FOGDENSITY, FloatBits(fog.m_fDensity));
}

// The ramp as the device reported it at the first gamma call.
struct TSavedGamma
{
    // Until this is set, ramp holds zeros and must not be used as a base.
    bool bSaved = false;
    D3DGAMMARAMP ramp = {};
};

TSavedGamma& GetSavedGamma()
{
    static TSavedGamma saved;
    return saved;
}

// Some drivers report the ramp with 8-bit values; those are widened. A full
// 16-bit ramp is kept as it is.
void WidenEightBitRamp(D3DGAMMARAMP& ramp)
{
    // One value above 0xFF in any channel proves a 16-bit ramp, so all three are checked before
    // anything changes. Widening turns 255 into 65280.
    WORD* const channels[] = {ramp.red, ramp.green, ramp.blue};
    for (WORD* pChannel : channels)
        for (int i = 0; i < 256; ++i)
            if (pChannel[i] > 0xFF)
                return;
    for (WORD* pChannel : channels)
        for (int i = 0; i < 256; ++i)
            pChannel[i] = static_cast<WORD>(pChannel[i] << 8);
}
} // namespace

// Sets vertex fog. With D3DFOG_NONE fog is switched off, though the colour and density are still
// written.
void FogSettings::Apply() const
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetRenderState(D3DRS_FOGENABLE, m_Mode != D3DFOG_NONE);
    cache.SetRenderState(D3DRS_FOGCOLOR, m_Color);
    cache.SetRenderState(D3DRS_FOGVERTEXMODE, m_Mode);
    SetFogDistances(cache, *this);
    if (m_bRangeFog)
        cache.SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
}

// Sets fog computed per pixel, and enables it whatever the mode is.
void FogSettings::ApplyTableFog() const
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetRenderState(D3DRS_FOGENABLE, TRUE);
    cache.SetRenderState(D3DRS_FOGCOLOR, m_Color);
    cache.SetRenderState(D3DRS_FOGTABLEMODE, m_Mode);
    SetFogDistances(cache, *this);
}

namespace DXUtil
{
// Both ends are included: (1, 2) disables stages 1 and 2, and a first stage above the last does
// nothing.
void DisableTextureStages(DWORD nFirst, DWORD nLast)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    for (DWORD nStage = nFirst; nStage <= nLast; ++nStage)
    {
        cache.SetTextureStageState(nStage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        cache.SetTextureStageState(nStage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
}

void ApplyGammaRamp(IDirect3DDevice9* pDevice, GammaFunction pfnTransfer, double fParameter)
{
    if (!pDevice || !pfnTransfer)
        return;
    TSavedGamma& saved = GetSavedGamma();
    // Each call starts from this saved ramp, not from the current one, so repeated calls do not
    // add up: a factor of 0.5 applied twice still halves the original.
    if (!saved.bSaved)
    {
        pDevice->GetGammaRamp(0, &saved.ramp);
        WidenEightBitRamp(saved.ramp);
        saved.bSaved = true;
    }

    D3DGAMMARAMP ramp = saved.ramp;
    // Entries 0 and 1 keep their saved values, so the darkest steps are not altered.
    for (int i = 2; i < 256; ++i)
    {
        ramp.red[i] = pfnTransfer(saved.ramp.red[i], fParameter);
        ramp.green[i] = pfnTransfer(saved.ramp.green[i], fParameter);
        ramp.blue[i] = pfnTransfer(saved.ramp.blue[i], fParameter);
    }
    pDevice->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
}

WORD GammaLinear(WORD nValue, double fFactor)
{
    const double fResult = nValue * fFactor;
    // Written as a negated test so that NaN also gives 0 and never reaches the cast.
    if (!(fResult > 0.0))
        return 0;
    // Clamps before narrowing: 40000 * 2 = 80000 gives 65535, where a bare cast could not hold the
    // value.
    return fResult >= 65535.0 ? 65535 : static_cast<WORD>(fResult);
}

WORD GammaPower(WORD nValue, double fGamma)
{
    // Zero, negative and NaN gammas leave the value as it is, which also avoids the division by
    // zero.
    if (!(fGamma > 0.0))
        return nValue;
    // The base lies in 0 to 1 and the exponent is positive, so the result stays in range. 0 and
    // 65535 map to themselves; 16384 with a gamma of 2 becomes 32767.
    return static_cast<WORD>(std::pow(nValue / 65535.0, 1.0 / fGamma) * 65535.0);
}
} // namespace DXUtil
