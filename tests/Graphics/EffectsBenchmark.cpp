// A frame of loaded passes applied on the recording device, twice: the
// second frame shows what reaches the device once the states are cached
// (only textures, shaders and constants should). Prints ns per Apply and
// device calls per pass by kind, for 10 and 1,000 passes.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Support/BenchmarkClock.h"
#include "Support/RecordingDevice.h"

namespace
{
const DWORD kPixelShaderCode[] = {0xFFFF0200, 0x0000FFFF};
const DWORD kVertexShaderCode[] = {0xFFFE0200, 0x0000FFFF};

const char kEffect[] = "<Effect><Name>Bench</Name><Technique><Pass>"
                       "<RenderState State='Lighting' Value='False'/>"
                       "<RenderState State='CullMode' Value='Variable:Cull'/>"
                       "<RenderState State='AlphaBlendEnable' Value='False'/>"
                       "<RenderState State='FogColor' Value='0xFF808080'/>"
                       "<Transform State='Texture0' Value='Variable:MapTransform'/>"
                       "<Stage><Texture Value='Variable:DiffuseMap'/>"
                       "<TextureStageState State='ColorOp' Value='Modulate'/>"
                       "<TextureStageState State='ColorArg1' Value='Texture'/>"
                       "<SamplerState State='MinFilter' Value='Linear'/>"
                       "<SamplerState State='AddressU' Value='Clamp'/></Stage>"
                       "<Stage><Texture Value='Variable:DetailMap'/>"
                       "<TextureStageState State='ColorOp' Value='Add'/>"
                       "<TextureStageState State='ColorArg2' Value='Current'/>"
                       "<SamplerState State='MinFilter' Value='Linear'/></Stage>"
                       "</Pass></Technique></Effect>";

TEST(EffectsBenchmark, PassesAppliedTwiceOnTheRecordingDevice)
{
    RecordingDevice device;
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetDevice(&device);
    ComPtr<IDirect3DPixelShader9> pPixelShader;
    ComPtr<IDirect3DVertexShader9> pVertexShader;
    device.CreatePixelShader(kPixelShaderCode, pPixelShader.GetAddressOf());
    device.CreateVertexShader(kVertexShaderCode, pVertexShader.GetAddressOf());

    LoadedEffect loaded = LoadEffectText(kEffect);
    ASSERT_EQ(loaded.effect.GetTechniqueCount(), 1);
    for (const unsigned nPasses : {10u, 1000u})
    {
        // One technique per object, as materials keep their own copies, its
        // pass given a shader pair and two constants.
        std::vector<Technique> techniques;
        for (unsigned i = 0; i < nPasses; ++i)
        {
            Technique technique(loaded.effect.GetTechnique(0));
            Pass pass = technique.GetPass(0);
            const float colour[4] = {1, 1, 1, 1};
            technique.DeclareVariable("Colour", 1);
            technique.SetVector("Colour", colour);
            technique.DeclareVariable("World", 1);
            pass.AddPixelShaderConstant(0, kShaderConstantFloat4, technique.GetVariable("Colour"), 1);
            pass.AddVertexShaderConstant(0, kShaderConstantMatrix, technique.GetVariable("World"), 1);
            pass.AddPixelShader(pPixelShader.Get(), 0);
            pass.AddVertexShader(pVertexShader.Get(), nullptr, 0);
            technique.AddPass(pass);
            technique.SetDword("Cull", D3DCULL_CCW);
            techniques.push_back(technique);
        }
        const auto frame = [&techniques]()
        {
            for (Technique& technique : techniques)
                technique.ApplyPass(1);
        };

        device.SetRecording(true);
        frame();
        device.ClearCalls();
        frame();
        std::map<std::string, size_t> counts;
        for (const RecordedCall& call : device.Calls())
            ++counts[call.pszMethod];
        device.ClearCalls();

        device.SetRecording(false);
        const unsigned nFrames = 200000 / nPasses;
        const double fStart = BenchmarkSeconds();
        for (unsigned i = 0; i < nFrames; ++i)
            frame();
        const double fNanoseconds = (BenchmarkSeconds() - fStart) * 1e9 / (static_cast<double>(nFrames) * nPasses);

        std::printf("Pass::Apply, %u passes: %.0f ns per apply; device calls per pass in the second frame:", nPasses,
                    fNanoseconds);
        for (const auto& [method, nCount] : counts)
            std::printf(" %s %.2f", method.c_str(), static_cast<double>(nCount) / nPasses);
        std::printf("\n");
    }
    cache.SetDevice(nullptr);
}
} // namespace
