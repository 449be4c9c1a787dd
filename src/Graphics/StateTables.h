#pragma once
// State rows shared by the draws that set their states as tables: the
// sampler rows beside the cache's render and stage rows, and the stage that
// ends a cascade.

#include "Engine/Graphics/DeviceStateCache.h"

namespace StateTables
{
using RenderStates = CDeviceStateCache::TRenderStateValue;
using StageStates = CDeviceStateCache::TTextureStageStateValue;

struct SamplerStates
{
    D3DSAMPLERSTATETYPE Type;
    DWORD nValue;
};

// Sets the rows on one sampler, in the table's order.
template <size_t N>
void SetSamplerStates(CDeviceStateCache& cache, DWORD nSampler, const SamplerStates (&table)[N])
{
    for (const SamplerStates& row : table)
        cache.SetSamplerState(nSampler, row.Type, row.nValue);
}

// A stage that ends the cascade: colour, then alpha, off.
inline constexpr StageStates kStageOff[] = {
    {D3DTSS_COLOROP, D3DTOP_DISABLE},
    {D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};
} // namespace StateTables
