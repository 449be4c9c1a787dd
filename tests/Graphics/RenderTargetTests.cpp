// Render targets: the managed texture's lazy creation, the render-to-texture
// sizes, shared depth surfaces, and Begin/End leaving the device as found.

#include <gtest/gtest.h>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/ComPtr.h"
#include "Graphics/ManagedTexture.h"
#include "Engine/Graphics/RenderToTexture.h"
#include "Graphics/SuiteDevice.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"

namespace
{
TEST(RenderToTextureMath, NearestPowerOfTwoOnALogScale)
{
    const struct
    {
        UINT nIn, nOut;
    } cases[] = {{800, 1024}, {600, 512}, {512, 512}, {724, 512}, {725, 1024}, {1, 1}, {3, 4}};
    for (const auto& row : cases)
        EXPECT_EQ(NearestPowerOfTwo(row.nIn), row.nOut) << row.nIn;
    EXPECT_TRUE(IsPowerOfTwo(512));
    EXPECT_FALSE(IsPowerOfTwo(800));
}

TEST(RenderToTextureMath, ClearColourClampsAndRounds)
{
    EXPECT_EQ(PackClearColour(D3DXCOLOR(1.2f, 0.5f, -1.0f, 1.0f)), 0xFFFF8000u);
}

// Every surface the target took is given back: the count of a surface the
// device holds is the same before and after.
ULONG RefCount(IUnknown* p)
{
    p->AddRef();
    return p->Release();
}

using RenderTargetDevice = SuiteDevice<256, 256>;

TEST_F(RenderTargetDevice, ManagedTextureIsMadeOnceAndAgainAfterARelease)
{
    RefPtr<CManagedTexture> managed(new CManagedTexture(64, 32, D3DFMT_X8R8G8B8));
    IDirect3DTexture9* pFirst = managed->GetTexture();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(managed->GetTexture(), pFirst);
    D3DSURFACE_DESC desc = {};
    pFirst->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 32u);
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    managed->ReleaseDeviceResources();
    IDirect3DTexture9* pSecond = managed->GetTexture();
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(managed->GetLastResult(), S_OK);
}

TEST(ManagedTexture, AFailedCreationGivesNullAndTheNextCallTriesAgain)
{
    RecordingDevice device;
    CDeviceStateCache::Instance().SetDevice(&device);
    {
        RefPtr<CManagedTexture> managed(new CManagedTexture(16, 16, D3DFMT_X8R8G8B8));
        device.SetResultsOnce("CreateTexture", {E_OUTOFMEMORY});
        EXPECT_EQ(managed->GetTexture(), nullptr);
        EXPECT_EQ(managed->GetLastResult(), E_OUTOFMEMORY);
        EXPECT_NE(managed->GetTexture(), nullptr);
        EXPECT_EQ(managed->GetLastResult(), S_OK);
        EXPECT_EQ(device.CountOf("CreateTexture"), 2u);
    }
    CDeviceStateCache::Instance().SetDevice(nullptr);
}

TEST_F(RenderTargetDevice, BackBufferSizeWithoutDepthClearsOnlyColour)
{
    CRenderToTexture target;
    ASSERT_EQ(target.Create(m_pDevice, false, 0, 0, D3DFMT_UNKNOWN), S_OK);
    EXPECT_EQ(target.GetWidth(), 256u);
    EXPECT_EQ(target.GetHeight(), 256u);
    target.SetClearColor(D3DXCOLOR(1.2f, 0.5f, -1.0f, 1.0f));

    ComPtr<IDirect3DSurface9> pBackBuffer, pDepth;
    m_pDevice->GetRenderTarget(0, pBackBuffer.GetAddressOf());
    m_pDevice->GetDepthStencilSurface(pDepth.GetAddressOf());
    const ULONG nBackBufferRefs = RefCount(pBackBuffer.Get());
    const ULONG nDepthRefs = RefCount(pDepth.Get());

    ASSERT_EQ(target.Begin(true), S_OK);
    ComPtr<IDirect3DSurface9> pDuring;
    m_pDevice->GetDepthStencilSurface(pDuring.GetAddressOf());
    EXPECT_EQ(pDuring.Get(), nullptr);
    ASSERT_EQ(target.End(), S_OK);

    ComPtr<IDirect3DSurface9> pAfter;
    m_pDevice->GetRenderTarget(0, pAfter.GetAddressOf());
    EXPECT_EQ(pAfter.Get(), pBackBuffer.Get());
    pAfter.Reset();
    EXPECT_EQ(RefCount(pBackBuffer.Get()), nBackBufferRefs);
    EXPECT_EQ(RefCount(pDepth.Get()), nDepthRefs);

    // The clear reached the texture: read it back.
    ComPtr<IDirect3DSurface9> pLevel, pCopy;
    target.GetTexture()->GetSurfaceLevel(0, pLevel.GetAddressOf());
    ASSERT_EQ(m_pDevice->CreateOffscreenPlainSurface(256, 256, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, pCopy.GetAddressOf(),
                                                     nullptr),
              S_OK);
    ASSERT_EQ(m_pDevice->GetRenderTargetData(pLevel.Get(), pCopy.Get()), S_OK);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(pCopy->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    EXPECT_EQ(*static_cast<const uint32_t*>(locked.pBits) & 0xFFFFFF, 0xFF8000u);
    pCopy->UnlockRect();
}

TEST_F(RenderTargetDevice, TwoTargetsOfOneSizeShareADepthSurfaceUntilAReset)
{
    CRenderToTexture first, second;
    LogCapture log;
    ASSERT_EQ(first.Create(m_pDevice, true, 512, 512, D3DFMT_X8R8G8B8), S_OK);
    ASSERT_EQ(second.Create(m_pDevice, true, 512, 512, D3DFMT_X8R8G8B8), S_OK);
    EXPECT_EQ(log.Count("found in cache\n"), 1u);
    EXPECT_EQ(CRenderToTexture::GetDepthCacheSize(), 1u);

    CDeviceStateCache::Instance().ReleaseDeviceObjects();
    EXPECT_EQ(CRenderToTexture::GetDepthCacheSize(), 0u);
    // Both come back from the recorded request.
    ASSERT_NE(first.GetTexture(), nullptr);
    ASSERT_EQ(first.Begin(true), S_OK);
    ASSERT_EQ(first.End(), S_OK);
    ASSERT_EQ(second.Begin(true), S_OK);
    ASSERT_EQ(second.End(), S_OK);
    EXPECT_EQ(CRenderToTexture::GetDepthCacheSize(), 1u);
}

TEST(RenderToTexture, BeginAfterAFailedCreateFailsEveryTime)
{
    // D3DX finds no Direct3D object behind the recording device: no texture.
    RecordingDevice device;
    CDeviceStateCache::Instance().SetDevice(&device);
    {
        CRenderToTexture broken;
        LogCapture log;
        EXPECT_TRUE(FAILED(broken.Create(&device, true, 64, 64, D3DFMT_X8R8G8B8)));
        EXPECT_TRUE(log.Contains(" RenderToTexture: Creating render target 64 x 64 x D3DFMT_X8R8G8B8... error "));
        device.ClearCalls();
        EXPECT_EQ(broken.Begin(true), E_FAIL);
        EXPECT_EQ(broken.Begin(true), E_FAIL);
        EXPECT_EQ(broken.End(), E_FAIL);
        EXPECT_EQ(device.CountOf("SetRenderTarget"), 0u);
        EXPECT_EQ(log.Count("Error in src/Graphics/RenderToTexture, line"), 3u);
        EXPECT_EQ(broken.Create(nullptr, false, 0, 0, D3DFMT_UNKNOWN), E_INVALIDARG);
    }
    CDeviceStateCache::Instance().SetDevice(nullptr);
}
} // namespace
