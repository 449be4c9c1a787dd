// A frame of loaded passes applied on the recording device, twice: the
// second frame shows what reaches the device once the states are cached
// (only textures, shaders and constants should). Prints ns per Apply and
// device calls per pass by kind, for 10 and 1,000 passes.

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "Engine/Utils/Format.h"
#include "Engine/Graphics/Effects/EffectManager.h"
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

namespace
{
// Effects named like the renderer's, a third of them of the material set.
void FillStorage(MemoryStorage& storage, int nEffects)
{
    static const char* const kKinds[] = {"Basic", "Water", "Sky", "Foliage"};
    static const char* const kMaps[] = {"Diffuse", "Light", "Bump", "Specular"};
    for (int i = 0; i < nEffects; ++i)
    {
        std::string conditions;
        for (int m = 0; m <= i % 4; ++m)
            conditions += std::string("<Texture>") + kMaps[m] + "</Texture>";
        const std::string name = FormatString("%s%s_%02d", i % 3 == 0 ? "AH." : "", kKinds[(i / 3) % 4], i);
        storage.files[name + ".xml"] = "<Effect><Name>" + name + "</Name><Condition>" + conditions +
                                       "</Condition><Technique><Pass/></Technique></Effect>";
    }
}

// The choice with every pattern compiled again on each call.
bool FindCompilingEachTime(EffectManager& manager, std::vector<std::string> textures, const std::string& pattern)
{
    std::sort(textures.begin(), textures.end());
    for (const std::string& candidate : {manager.GetMaterialSetName() + "\\." + pattern, pattern})
    {
        const std::regex compiled(candidate, std::regex::ECMAScript);
        for (const EffectFileEntry& entry : manager.GetEntries())
            if (entry.GetSortedConditionTextures() == textures && std::regex_match(entry.GetEffectName(), compiled))
                return true;
    }
    return false;
}

TEST(EffectsBenchmark, FindEffectWithPatternsCompiledOnce)
{
    static const char* const kPatterns[] = {"Basic.*", "Water.*", "Sky.*", "Foliage.*", ".*_1.*", "None.*"};
    static const std::vector<std::string> kTextures[] = {
        {"Diffuse"}, {"Diffuse", "Light"}, {"Diffuse", "Light", "Bump"}, {"Diffuse", "Light", "Bump", "Specular"}};
    for (const int nEffects : {40, 160})
    {
        MemoryStorage storage;
        FillStorage(storage, nEffects);
        EffectManager manager(storage);
        manager.SetMaterialSetName("AH");
        manager.GetEntries();
        constexpr int kLookups = 300;
        // Effects load on first choice: load them before measuring.
        for (int i = 0; i < kLookups; ++i)
            manager.FindEffect(kTextures[i % 4], kPatterns[i % 6]);
        size_t nFound = 0;
        double fStart = BenchmarkSeconds();
        for (int i = 0; i < kLookups; ++i)
            nFound += manager.FindEffect(kTextures[i % 4], kPatterns[i % 6]) != nullptr;
        const double fOnce = (BenchmarkSeconds() - fStart) * 1e6 / kLookups;
        fStart = BenchmarkSeconds();
        for (int i = 0; i < kLookups; ++i)
            nFound += FindCompilingEachTime(manager, kTextures[i % 4], kPatterns[i % 6]);
        const double fEach = (BenchmarkSeconds() - fStart) * 1e6 / kLookups;
        std::printf("FindEffect, %d lookups over %d effects: %.1f us per lookup with patterns compiled once, "
                    "%.1f us compiling per call (%.1fx); %zu found\n",
                    kLookups, nEffects, fOnce, fEach, fEach / fOnce, nFound);
    }
}
} // namespace
