// The device state cache on the real device: counted sizes, defaults that
// match the device before and after a reset, the random check, and a light
// that still lights after a reset.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Graphics/DeviceStateNames.h"
#include "Support/LogCapture.h"
#include "Support/SuiteDevice.h"
#include "Support/TestDevice.h"
#include "Support/TestPaths.h"

namespace
{
// Compares the state cache with a real device: the bytes counted for each creation, the cached
// values against the device's own, and a lit triangle before and after a reset. The fixture resets
// the shared device and attaches a fresh cache for each test, so both sides start from the
// defaults. Render and texture-stage states are compared through the cache's getters, sampler
// states through a push and a pop. A cached state set directly on the device would put the two out
// of step.
constexpr UINT kSize = 256;

// The texture-stage types the device answers for; it leaves the others
// unread.
constexpr D3DTEXTURESTAGESTATETYPE kStageTypes[] = {
    D3DTSS_COLOROP,        D3DTSS_COLORARG1,
    D3DTSS_COLORARG2,      D3DTSS_ALPHAOP,
    D3DTSS_ALPHAARG1,      D3DTSS_ALPHAARG2,
    D3DTSS_BUMPENVMAT00,   D3DTSS_BUMPENVMAT01,
    D3DTSS_BUMPENVMAT10,   D3DTSS_BUMPENVMAT11,
    D3DTSS_TEXCOORDINDEX,  D3DTSS_BUMPENVLSCALE,
    D3DTSS_BUMPENVLOFFSET, D3DTSS_TEXTURETRANSFORMFLAGS,
    D3DTSS_COLORARG0,      D3DTSS_ALPHAARG0,
    D3DTSS_RESULTARG,      D3DTSS_CONSTANT,
};

// A failing ASSERT in here leaves only this helper; the calling test goes on.
void ExpectCacheMatchesDevice(CDeviceStateCache& cache, IDirect3DDevice9* pDevice)
{
    // Runs over every number below the count, named state or not, so the cache has to agree with
    // the device in the gaps of the enumeration too.
    for (unsigned nState = 0; nState < CDeviceStateCache::kRenderStateCount; ++nState)
    {
        // A state of the previous Direct3D version that the device still keeps.
        if (nState == 164)
            continue;
        DWORD nValue = 0;
        const D3DRENDERSTATETYPE state = static_cast<D3DRENDERSTATETYPE>(nState);
        ASSERT_TRUE(SUCCEEDED(pDevice->GetRenderState(state, &nValue)));
        EXPECT_EQ(cache.GetRenderState(state), nValue) << "render state " << nState;
    }
    for (DWORD nStage = 0; nStage < CDeviceStateCache::kStageCount; ++nStage)
        for (const D3DTEXTURESTAGESTATETYPE type : kStageTypes)
        {
            DWORD nValue = 0;
            ASSERT_TRUE(SUCCEEDED(pDevice->GetTextureStageState(nStage, type, &nValue)));
            EXPECT_EQ(cache.GetTextureStageState(nStage, type), nValue) << "stage " << nStage << " type " << type;
        }
}

// The cache has no sampler getter: a scope that sets every sampler state to
// a marker and closes again writes back the cached values, which must be the
// device's own.
void ExpectSamplersMatchDevice(CDeviceStateCache& cache, IDirect3DDevice9* pDevice)
{
    // The device's values have to be read before the scope below overwrites them. Sampler state
    // types start at 1, so column 0 stays unused.
    DWORD before[CDeviceStateCache::kSamplerCount][CDeviceStateCache::kSamplerTypeCount] = {};
    for (DWORD nSampler = 0; nSampler < CDeviceStateCache::kSamplerCount; ++nSampler)
        for (DWORD nType = 1; nType < CDeviceStateCache::kSamplerTypeCount; ++nType)
            pDevice->GetSamplerState(nSampler, static_cast<D3DSAMPLERSTATETYPE>(nType), &before[nSampler][nType]);
    cache.PushStates();
    for (DWORD nSampler = 0; nSampler < CDeviceStateCache::kSamplerCount; ++nSampler)
        for (DWORD nType = 1; nType < CDeviceStateCache::kSamplerTypeCount; ++nType)
            cache.SetSamplerState(nSampler, static_cast<D3DSAMPLERSTATETYPE>(nType), 0xA5A5A5A5);
    cache.PopStates();
    for (DWORD nSampler = 0; nSampler < CDeviceStateCache::kSamplerCount; ++nSampler)
        for (DWORD nType = 1; nType < CDeviceStateCache::kSamplerTypeCount; ++nType)
        {
            DWORD nValue = 0;
            pDevice->GetSamplerState(nSampler, static_cast<D3DSAMPLERSTATETYPE>(nType), &nValue);
            // PopStates has written the cached value to the device by now, so a wrong one shows up
            // as a difference from the first reading.
            EXPECT_EQ(nValue, before[nSampler][nType]) << "sampler " << nSampler << " type " << nType;
        }
}

// Each test starts from a reset device and a cache of its own.
class RealDeviceCacheTest : public SharedDevice<kSize, kSize>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_Device.Device(), nullptr) << m_Device.Error();
        D3DPRESENT_PARAMETERS parameters = WindowedParameters(kSize, kSize, s_pDevice->Window());
        // Puts the device back to its defaults after the previous test. It goes to the device
        // directly, as no cache is attached yet.
        ASSERT_TRUE(SUCCEEDED(m_Device.Device()->Reset(&parameters)));
        m_pCache = std::make_unique<CDeviceStateCache>();
        m_pCache->SetDevice(m_Device.Device());
    }

    // Bound while the test object is constructed, before SetUp runs, so s_pDevice has to point to
    // a device by then.
    TestDevice& m_Device = *s_pDevice;
    std::unique_ptr<CDeviceStateCache> m_pCache;
};

TEST_F(RealDeviceCacheTest, CountsTheBytesOfWhatItCreates)
{
    CDeviceStateCache& cache = *m_pCache;
    struct Case
    {
        const char* name;
        // Each call drops its resource on return, yet the bytes are expected to stay counted: the
        // counters add up what was created, not what is still alive.
        std::function<HRESULT()> create;
        HRESULT hr;
        int32_t nCreatedBytes;
    };
    // A full chain from 256² has 87381 texels down to 1 by 1, at 4 bytes 349524. DXT1 stores 4 by
    // 4 blocks of 8 bytes: 64 * 64 * 8 = 32768.
    const Case cases[] = {
        {"256² A8R8G8B8, full chain",
         [&]
         {
             ComPtr<IDirect3DTexture9> p;
             return cache.CreateTexture(256, 256, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, p.GetAddressOf());
         },
         D3D_OK, 349524},
        {"256² DXT1, one level",
         [&]
         {
             ComPtr<IDirect3DTexture9> p;
             return cache.CreateTexture(256, 256, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, p.GetAddressOf());
         },
         D3D_OK, 32768},
        {"A16B16G16R16F counts nothing",
         [&]
         {
             // The creation succeeds but leaves the counters alone, although the texels take 64 *
             // 64 * 8 = 32768 bytes.
             ComPtr<IDirect3DTexture9> p;
             return cache.CreateTexture(64, 64, 1, 0, D3DFMT_A16B16G16R16F, D3DPOOL_MANAGED, p.GetAddressOf());
         },
         D3D_OK, 0},
        {"extension library, 256² A8R8G8B8, full chain",
         [&]
         {
             ComPtr<IDirect3DTexture9> p;
             return cache.CreateTextureD3DX(256, 256, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, p.GetAddressOf());
         },
         D3D_OK, 349524},
        {"cube 64 A8R8G8B8, one level",
         [&]
         {
             ComPtr<IDirect3DCubeTexture9> p;
             return cache.CreateCubeTexture(64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, p.GetAddressOf());
         },
         D3D_OK, 6 * 64 * 64 * 4},
        {"extension library cube 32 R5G6B5",
         [&]
         {
             // No level count is passed here; the expected 12288 bytes are six faces of the top
             // level alone.
             ComPtr<IDirect3DCubeTexture9> p;
             return cache.CreateCubeTextureD3DX(32, D3DFMT_R5G6B5, p.GetAddressOf());
         },
         D3D_OK, 6 * 32 * 32 * 2},
        {"depth surface 256² D24X8",
         [&]
         {
             // Depth surfaces go into the created texture memory as well, not just into the total.
             ComPtr<IDirect3DSurface9> p;
             return cache.CreateDepthStencilSurface(256, 256, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                    p.GetAddressOf());
         },
         D3D_OK, 256 * 256 * 4},
        {"too large to create",
         [&]
         {
             // A failed creation must count nothing. The size asked for, 40000000000 bytes, would
             // not fit the 32-bit counters either.
             ComPtr<IDirect3DTexture9> p;
             return cache.CreateTexture(100000, 100000, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, p.GetAddressOf());
         },
         D3DERR_NOTAVAILABLE, 0},
        {"empty",
         [&]
         {
             ComPtr<IDirect3DTexture9> p;
             return cache.CreateTexture(0, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, p.GetAddressOf());
         },
         D3DERR_INVALIDCALL, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one cache, so each is judged by the growth of the counters, not by their
        // value.
        const int32_t nCreated = cache.GetCreatedTextureMemory();
        const int32_t nTotal = cache.GetTotalMemory();
        EXPECT_EQ(c.create(), c.hr);
        EXPECT_EQ(cache.GetCreatedTextureMemory() - nCreated, c.nCreatedBytes);
        EXPECT_EQ(cache.GetTotalMemory() - nTotal, c.nCreatedBytes);
    }
    EXPECT_EQ(cache.GetLoadedTextureMemory(), 0);
}

TEST_F(RealDeviceCacheTest, CountsLoadedTexturesAsLoaded)
{
    CDeviceStateCache& cache = *m_pCache;
    ComPtr<IDirect3DTexture9> pSource;
    // The texels are never filled in; only the size and format matter to the count.
    ASSERT_EQ(cache.CreateTexture(64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, pSource.GetAddressOf()), D3D_OK);
    ComPtr<IDirect3DSurface9> pLevel;
    ASSERT_TRUE(SUCCEEDED(pSource->GetSurfaceLevel(0, pLevel.GetAddressOf())));
    // A bitmap made in memory gives the loader a valid image without a file on disk.
    ComPtr<ID3DXBuffer> pFile;
    ASSERT_TRUE(
        SUCCEEDED(D3DXSaveSurfaceToFileInMemory(pFile.GetAddressOf(), D3DXIFF_BMP, pLevel.Get(), nullptr, nullptr)));
    const int32_t nCreated = cache.GetCreatedTextureMemory();

    ComPtr<IDirect3DTexture9> pLoaded;
    // D3DX_DEFAULT takes width and height from the image. Both are powers of two, so they are not
    // rounded up, and one level makes 64 * 32 * 4 = 8192 bytes.
    ASSERT_EQ(cache.CreateTextureFromFileInMemoryEx(pFile->GetBufferPointer(), pFile->GetBufferSize(), D3DX_DEFAULT,
                                                    D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                    D3DX_DEFAULT, nullptr, pLoaded.GetAddressOf()),
              D3D_OK);
    EXPECT_EQ(cache.GetLoadedTextureMemory(), 64 * 32 * 4);

    ComPtr<IDirect3DTexture9> pBroken;
    const char garbage[] = "not an image";
    // Data that cannot be decoded must fail and leave both the loaded and the created count as
    // they were.
    EXPECT_TRUE(FAILED(cache.CreateTextureFromFileInMemory(garbage, sizeof(garbage), pBroken.GetAddressOf())));
    EXPECT_EQ(cache.GetLoadedTextureMemory(), 64 * 32 * 4);
    EXPECT_EQ(cache.GetCreatedTextureMemory(), nCreated);
}

TEST_F(RealDeviceCacheTest, TheCacheMatchesTheDeviceBeforeAndAfterAReset)
{
    IDirect3DDevice9* pDevice = m_Device.Device();
    ExpectCacheMatchesDevice(*m_pCache, pDevice);
    ExpectSamplersMatchDevice(*m_pCache, pDevice);

    // Moves states of each kind away from their defaults, so that a cache keeping old values
    // across the reset would differ from the device.
    m_pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pCache->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    m_pCache->SetRenderState(D3DRS_POINTSCALE_B, 0x40000000);
    m_pCache->SetTextureStageState(2, D3DTSS_CONSTANT, 0x80808080);
    m_pCache->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    ASSERT_TRUE(SUCCEEDED(m_pCache->LightEnable(1, TRUE)));
    D3DPRESENT_PARAMETERS parameters = WindowedParameters(kSize, kSize, s_pDevice->Window());
    ASSERT_TRUE(m_pCache->ResetDevice(&parameters));

    ExpectCacheMatchesDevice(*m_pCache, pDevice);
    ExpectSamplersMatchDevice(*m_pCache, pDevice);
    // The two helpers do not cover lights, so the enabled flag is checked by itself.
    EXPECT_FALSE(m_pCache->IsLightEnabled(1));
}

TEST_F(RealDeviceCacheTest, TheRandomCheckFindsNoMismatch)
{
    // Has to exist before the check runs, since mismatches are looked for as error lines in the
    // log.
    const LogCapture log;
    CheckStateCache(*m_pCache, 200);
    EXPECT_EQ(log.Count("Error:"), 0u) << log.Text().substr(0, 2000);
    // The random check may end inside open scopes; closing them restores the outer states before
    // the last comparison.
    while (m_pCache->GetScopeDepth() > 0)
        m_pCache->PopStates();
    ExpectCacheMatchesDevice(*m_pCache, m_Device.Device());
}

// Position then normal, without padding: the order and size that D3DFVF_XYZ | D3DFVF_NORMAL
// prescribes.
struct LitVertex
{
    float x, y, z;
    float nx, ny, nz;
};

// One frame of a lit triangle, every state given through the cache as the
// drawing code gives it; the colour inside the triangle.
uint32_t DrawLitTriangle(TestDevice& device, CDeviceStateCache& cache)
{
    IDirect3DDevice9* pDevice = device.Device();
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    cache.SetLight(0, &light);
    cache.LightEnable(0, TRUE);
    cache.SetRenderState(D3DRS_LIGHTING, TRUE);
    cache.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DMATERIAL9 material = {};
    material.Diffuse = {1.0f, 0.5f, 0.0f, 1.0f};
    // The material goes straight to the device, and a reset discards it, so it is set again for
    // each drawing.
    pDevice->SetMaterial(&material);

    // Identity transforms: positions are clip space; the normal faces the
    // viewer, against the light.
    const LitVertex triangle[] = {{-1, 1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}};
    pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    pDevice->BeginScene();
    pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(LitVertex));
    pDevice->EndScene();
    const std::vector<uint32_t> pixels = device.ReadPixels();
    // An empty read-back gives black, which fails the callers' colour check. The pixel lies well
    // inside the lower-left half of a 256 by 256 target.
    return pixels.empty() ? 0 : device.PixelAt(pixels, 20, 236);
}

TEST_F(RealDeviceCacheTest, ALightEnabledBeforeAResetLightsAfterIt)
{
    // The light meets the normal head on, so white light times the material's 1.0, 0.5, 0.0 gives
    // FF, 80, 00. Without the light the triangle would be black.
    constexpr uint32_t kLit = 0x00FF8000;
    EXPECT_TRUE(ColoursNear(DrawLitTriangle(m_Device, *m_pCache), kLit));

    D3DPRESENT_PARAMETERS parameters = WindowedParameters(kSize, kSize, s_pDevice->Window());
    // The reset switches the light off on the device. If the cache still took it for enabled, the
    // next LightEnable could be dropped as redundant and the triangle would stay black.
    ASSERT_TRUE(m_pCache->ResetDevice(&parameters));
    const uint32_t colour = DrawLitTriangle(m_Device, *m_pCache);
    // Saved before the check, so a failing run leaves its picture too.
    m_Device.SaveBackBuffer(TestPaths::Output("lit-after-reset.png"));
    EXPECT_TRUE(ColoursNear(colour, kLit)) << std::hex << colour;
}
} // namespace
