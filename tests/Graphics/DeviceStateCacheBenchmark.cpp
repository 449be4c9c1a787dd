// A frame's worth of state calls through the device state cache: frame-wide
// states, then objects drawn each in a save scope, about half of their sets
// already holding the value. Prints the cost per cache call and how many calls reach the device.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Support/RecordingDevice.h"
#include "Support/TestDevice.h"

namespace
{
// Times a synthetic frame of state calls made through CDeviceStateCache and prints the averages;
// no speed is asserted. DrawFrame issues the calls and returns how many it made, Measure repeats
// it under a clock, and the two tests run that on the recording device and on the real one. Each
// test attaches a cache of its own before the first frame. The call totals are kept by hand and
// feed the printed figures, so they must follow any cache call added or removed.
constexpr unsigned kObjectsPerFrame = 100;

// One frame; returns the number of cache calls made.
unsigned DrawFrame(CDeviceStateCache& cache)
{
    // Frame-wide states, set outside the objects' scopes.
    cache.SetRenderState(D3DRS_FOGENABLE, TRUE);
    cache.SetRenderState(D3DRS_FOGCOLOR, 0xFF203040);
    cache.SetRenderState(D3DRS_LIGHTING, TRUE);
    cache.SetRenderState(D3DRS_AMBIENT, 0xFF101010);
    for (DWORD nSampler = 0; nSampler < 2; ++nSampler)
    {
        cache.SetSamplerState(nSampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        cache.SetSamplerState(nSampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        cache.SetSamplerState(nSampler, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    }
    // Four render states and two samplers with three states each.
    unsigned nCalls = 10;
    for (unsigned nObject = 0; nObject < kObjectsPerFrame; ++nObject)
    {
        // The two patterns together repeat every 12 objects. Of 100 objects, 25 are blended (0, 4,
        // up to 96) and 34 have variant 0.
        const bool bBlended = nObject % 4 == 0;
        const DWORD nVariant = nObject % 3;
        // PopStates undoes what is set from here on, so the next object starts again from the
        // frame-wide values.
        cache.PushStates();
        // Material states: most objects share them.
        cache.SetRenderState(D3DRS_ALPHABLENDENABLE, bBlended);
        cache.SetRenderState(D3DRS_SRCBLEND, bBlended ? D3DBLEND_SRCALPHA : D3DBLEND_ONE);
        cache.SetRenderState(D3DRS_DESTBLEND, bBlended ? D3DBLEND_INVSRCALPHA : D3DBLEND_ZERO);
        cache.SetRenderState(D3DRS_ZWRITEENABLE, !bBlended);
        cache.SetRenderState(D3DRS_CULLMODE, nVariant == 0 ? D3DCULL_NONE : D3DCULL_CCW);
        // Lighting and fog, like the ambient colour below, repeat the frame-wide values and so
        // change nothing.
        cache.SetRenderState(D3DRS_LIGHTING, TRUE);
        cache.SetRenderState(D3DRS_FOGENABLE, TRUE);
        cache.SetRenderState(D3DRS_FOGCOLOR, 0xFF203040);
        cache.SetRenderState(D3DRS_ALPHATESTENABLE, nVariant == 1);
        cache.SetRenderState(D3DRS_ALPHAREF, 0x80);
        cache.SetRenderState(D3DRS_AMBIENT, 0xFF101010);
        cache.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
        nCalls += 12;
        for (DWORD nStage = 0; nStage < 2; ++nStage)
        {
            cache.SetTextureStageState(nStage, D3DTSS_COLOROP, nStage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
            cache.SetTextureStageState(nStage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            cache.SetTextureStageState(nStage, D3DTSS_COLORARG2, nVariant == 2 ? D3DTA_TFACTOR : D3DTA_DIFFUSE);
            cache.SetTextureStageState(nStage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            cache.SetTextureStageState(nStage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            // A stage's own index is also the Direct3D default, so this sets what the stage
            // already holds.
            cache.SetTextureStageState(nStage, D3DTSS_TEXCOORDINDEX, nStage);
            cache.SetTextureStageState(nStage, D3DTSS_TEXTURETRANSFORMFLAGS, nVariant == 0 ? D3DTTFF_COUNT2 : 0);
            nCalls += 7;
        }
        for (DWORD nSampler = 0; nSampler < 2; ++nSampler)
        {
            cache.SetSamplerState(nSampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            cache.SetSamplerState(nSampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            cache.SetSamplerState(nSampler, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
            cache.SetSamplerState(nSampler, D3DSAMP_ADDRESSU, nVariant == 1 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
            cache.SetSamplerState(nSampler, D3DSAMP_ADDRESSV, nVariant == 1 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
            nCalls += 5;
        }
        // A pass drawn twice sets the same states again.
        cache.SetRenderState(D3DRS_ALPHABLENDENABLE, bBlended);
        cache.SetRenderState(D3DRS_CULLMODE, nVariant == 0 ? D3DCULL_NONE : D3DCULL_CCW);
        cache.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        cache.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        cache.PopStates();
        // The four repeated sets plus the push and the pop. An object makes 12 + 2 * 7 + 2 * 5 + 6
        // = 42 calls, a frame 10 + 100 * 42 = 4210.
        nCalls += 6;
    }
    return nCalls;
}

struct Figures
{
    double fNanosecondsPerCall;
    unsigned nCallsPerFrame;
};

Figures Measure(CDeviceStateCache& cache, unsigned nFrames)
{
    // An untimed frame first, so that the timed ones start with the frame-wide states already in
    // place.
    DrawFrame(cache);
    unsigned nCalls = 0;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < nFrames; ++i)
        nCalls += DrawFrame(cache);
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    // Each frame makes the same number of calls, so the integer division is exact: 500 frames make
    // 2105000 calls, 4210 each. nFrames must be at least 1.
    return {elapsed.count() / nCalls, nCalls / nFrames};
}

TEST(DeviceStateCacheBenchmark, AFrameOfStateCallsOnTheRecordingDevice)
{
    RecordingDevice device;
    // The calls need not be kept, only counted: CallCount has to go on working with recording off.
    device.SetRecording(false);
    const auto pCache = std::make_unique<CDeviceStateCache>();
    pCache->SetDevice(&device);
    constexpr unsigned kFrames = 500;
    // Read after SetDevice, so that calls made while attaching stay out of the ratio.
    const uint64_t nDeviceCallsBefore = device.CallCount();
    const Figures figures = Measure(*pCache, kFrames);
    // The device count includes Measure's untimed frame, hence kFrames + 1: the divisor is 4210 *
    // 501 = 2109210 cache calls.
    const double fDeviceCalls = static_cast<double>(device.CallCount() - nDeviceCallsBefore) /
                                (static_cast<double>(figures.nCallsPerFrame) * (kFrames + 1));
    std::printf("state cache on the recording device: %u cache calls per frame, %.1f ns per call, "
                "%.3f device calls per cache call\n",
                figures.nCallsPerFrame, figures.fNanosecondsPerCall, fDeviceCalls);
}

TEST(DeviceStateCacheBenchmark, AFrameOfStateCallsOnTheRealDevice)
{
    TestDevice device(64, 64);
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    const auto pCache = std::make_unique<CDeviceStateCache>();
    pCache->SetDevice(device.Device());
    const Figures figures = Measure(*pCache, 50);
    std::printf("state cache on the real device: %.1f ns per cache call\n", figures.fNanosecondsPerCall);
}
} // namespace
