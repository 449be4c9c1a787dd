// Render targets: the managed texture's lazy creation, the render-to-texture
// sizes, shared depth surfaces, and Begin/End leaving the device as found.

#include <gtest/gtest.h>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/ComPtr.h"
#include "Engine/Graphics/ManagedTexture.h"
#include "Engine/Graphics/RenderToTexture.h"
#include "Support/SuiteDevice.h"
#include "Support/FakeDirect3D9.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
TEST(RenderToTextureMath, NearestPowerOfTwoOnALogScale)
{
    // The exponent is rounded, not the size. The border between 512 and 1024 lies at 512 times the
    // square root of 2, about 724.08, so 724 goes down and 725 goes up. On a plain scale 3 would
    // be as near to 2 as to 4; here it becomes 4.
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
    // Red 1.2 is clamped to 255, green 0.5 gives 127.5 and rounds up to 128 (0x80), and blue -1 is
    // clamped to 0. Alpha takes the top byte.
    EXPECT_EQ(PackClearColour(D3DXCOLOR(1.2f, 0.5f, -1.0f, 1.0f)), 0xFFFF8000u);
}

// Every surface the target took is given back: the count of a surface the
// device holds is the same before and after.
ULONG RefCount(IUnknown* p)
{
    // Release returns the count that is left, so the pair reads it without changing it.
    p->AddRef();
    return p->Release();
}

using RenderTargetDevice = SuiteDevice<256, 256>;

TEST_F(RenderTargetDevice, ManagedTextureIsMadeOnceAndAgainAfterARelease)
{
    RefPtr<CManagedTexture> managed(new CManagedTexture(64, 32, D3DFMT_X8R8G8B8));
    // The constructor is given only size and format; the texture is made by the first GetTexture,
    // and the second call must return the same pointer.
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
    // This pointer is not compared with pFirst: the old texture has been released, and a new one
    // may well land at the same address.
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
        // Only the next CreateTexture fails. The one after it succeeds and must also replace the
        // stored error with S_OK, which makes two creation calls in all.
        device.SetResultsOnce("CreateTexture", {E_OUTOFMEMORY});
        EXPECT_EQ(managed->GetTexture(), nullptr);
        EXPECT_EQ(managed->GetLastResult(), E_OUTOFMEMORY);
        EXPECT_NE(managed->GetTexture(), nullptr);
        EXPECT_EQ(managed->GetLastResult(), S_OK);
        EXPECT_EQ(device.CountOf("CreateTexture"), 2u);
    }
    // The inner block has ended by now, so the managed texture let go of its resources while the
    // device was still attached.
    CDeviceStateCache::Instance().SetDevice(nullptr);
}

TEST_F(RenderTargetDevice, BackBufferSizeWithoutDepthClearsOnlyColour)
{
    CRenderToTexture target;
    // Zero width and height stand for the size of the back buffer, 256 x 256 here. The format is
    // left to Create as well; the read-back further down works only if it matches X8R8G8B8.
    ASSERT_EQ(target.Create(m_pDevice, false, 0, 0, D3DFMT_UNKNOWN), S_OK);
    EXPECT_EQ(target.GetWidth(), 256u);
    EXPECT_EQ(target.GetHeight(), 256u);
    target.SetClearColor(D3DXCOLOR(1.2f, 0.5f, -1.0f, 1.0f));

    ComPtr<IDirect3DSurface9> pBackBuffer, pDepth;
    m_pDevice->GetRenderTarget(0, pBackBuffer.GetAddressOf());
    m_pDevice->GetDepthStencilSurface(pDepth.GetAddressOf());
    // Both counts include the reference held by the local pointer, which stays alive until the
    // comparison.
    const ULONG nBackBufferRefs = RefCount(pBackBuffer.Get());
    const ULONG nDepthRefs = RefCount(pDepth.Get());

    ASSERT_EQ(target.Begin(true), S_OK);
    ComPtr<IDirect3DSurface9> pDuring;
    m_pDevice->GetDepthStencilSurface(pDuring.GetAddressOf());
    // A target without depth unbinds the device's depth surface for the time between Begin and
    // End, rather than drawing against one that is not its own.
    EXPECT_EQ(pDuring.Get(), nullptr);
    ASSERT_EQ(target.End(), S_OK);

    ComPtr<IDirect3DSurface9> pAfter;
    m_pDevice->GetRenderTarget(0, pAfter.GetAddressOf());
    EXPECT_EQ(pAfter.Get(), pBackBuffer.Get());
    // This pointer holds one more reference to the back buffer and has to drop it before the
    // counts are compared.
    pAfter.Reset();
    EXPECT_EQ(RefCount(pBackBuffer.Get()), nBackBufferRefs);
    EXPECT_EQ(RefCount(pDepth.Get()), nDepthRefs);

    // The clear reached the texture: read it back.
    ComPtr<IDirect3DSurface9> pLevel, pCopy;
    target.GetTexture()->GetSurfaceLevel(0, pLevel.GetAddressOf());
    // A render target in the default pool cannot be locked, so its content is copied to a surface
    // in system memory of the same size and format.
    ASSERT_EQ(m_pDevice->CreateOffscreenPlainSurface(256, 256, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, pCopy.GetAddressOf(),
                                                     nullptr),
              S_OK);
    ASSERT_EQ(m_pDevice->GetRenderTargetData(pLevel.Get(), pCopy.Get()), S_OK);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(pCopy->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    // The top byte of X8R8G8B8 has no defined content and is masked out. What remains is the
    // clamped and rounded clear colour.
    EXPECT_EQ(*static_cast<const uint32_t*>(locked.pBits) & 0xFFFFFF, 0xFF8000u);
    pCopy->UnlockRect();
}

TEST_F(RenderTargetDevice, TwoTargetsOfOneSizeShareADepthSurfaceUntilAReset)
{
    CRenderToTexture first, second;
    LogCapture log;
    ASSERT_EQ(first.Create(m_pDevice, true, 512, 512, D3DFMT_X8R8G8B8), S_OK);
    ASSERT_EQ(second.Create(m_pDevice, true, 512, 512, D3DFMT_X8R8G8B8), S_OK);
    // The first Create makes the depth surface. The second, with the same size, finds it, so the
    // cache holds one entry for two targets.
    EXPECT_EQ(log.Count("found in cache\n"), 1u);
    EXPECT_EQ(CRenderToTexture::GetDepthCacheSize(), 1u);

    // Stands in for a device reset: textures and the shared depth surface are given up, while the
    // targets remember what was asked of them.
    CDeviceStateCache::Instance().ReleaseDeviceObjects();
    EXPECT_EQ(CRenderToTexture::GetDepthCacheSize(), 0u);
    // Both come back from the recorded request.
    ASSERT_NE(first.GetTexture(), nullptr);
    ASSERT_EQ(first.Begin(true), S_OK);
    ASSERT_EQ(first.End(), S_OK);
    ASSERT_EQ(second.Begin(true), S_OK);
    ASSERT_EQ(second.End(), S_OK);
    // Both targets have made their resources again, and once more they share a single depth
    // surface.
    EXPECT_EQ(CRenderToTexture::GetDepthCacheSize(), 1u);
}

TEST_F(RenderTargetDevice, ADepthSurfaceOfAnEarlierDeviceIsNotShared)
{
    {
        // Gone with no target alive to empty the cache.
        TestDevice earlier(64, 64);
        ASSERT_NE(earlier.Device(), nullptr) << earlier.Error();
        CDeviceStateCache::Instance().SetDevice(earlier.Device());
        // Declared after the device and so destroyed before it. Its depth surface may still be
        // listed in the cache when the device goes.
        CRenderToTexture target;
        ASSERT_EQ(target.Create(earlier.Device(), true, 128, 128, D3DFMT_X8R8G8B8), S_OK);
    }
    CDeviceStateCache::Instance().SetDevice(m_pDevice);
    LogCapture log;
    CRenderToTexture target;
    // Same size and format as on the earlier device, so a match on those alone would hand out a
    // surface belonging to a device that is gone. The log must show no hit.
    ASSERT_EQ(target.Create(m_pDevice, true, 128, 128, D3DFMT_X8R8G8B8), S_OK);
    EXPECT_EQ(log.Count("found in cache\n"), 0u);
    ASSERT_EQ(target.Begin(true), S_OK);
    EXPECT_EQ(target.End(), S_OK);
    // Empties the depth cache, so that later tests do not find this surface.
    CDeviceStateCache::Instance().ReleaseDeviceObjects();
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
        // Create has made its own calls. Clearing them limits the SetRenderTarget count to Begin
        // and End.
        device.ClearCalls();
        EXPECT_EQ(broken.Begin(true), E_FAIL);
        // A failed Begin must not leave the target looking as if it had begun, so the second try
        // fails in the same way. End fails too, and none of the three binds a render target.
        EXPECT_EQ(broken.Begin(true), E_FAIL);
        EXPECT_EQ(broken.End(), E_FAIL);
        EXPECT_EQ(device.CountOf("SetRenderTarget"), 0u);
        EXPECT_EQ(log.Count("Error in src/Graphics/RenderToTexture, line"), 3u);
        // A null device is turned down as a bad argument, before any size or format is worked out
        // from it.
        EXPECT_EQ(broken.Create(nullptr, false, 0, 0, D3DFMT_UNKNOWN), E_INVALIDARG);
    }
    CDeviceStateCache::Instance().SetDevice(nullptr);
}

// The recording device with a Direct3D object behind it, so that D3DX makes
// its textures; it keeps a reference to the last texture and depth surface
// it made, so that a test can see what the target gave back.
class KeepingDevice : public RecordingDevice
{
public:
    STDMETHOD(CreateTexture)
    (UINT nWidth, UINT nHeight, UINT nLevels, DWORD nUsage, D3DFORMAT format, D3DPOOL pool,
     IDirect3DTexture9** ppTexture, HANDLE* pShared) override
    {
        const HRESULT hr =
            RecordingDevice::CreateTexture(nWidth, nHeight, nLevels, nUsage, format, pool, ppTexture, pShared);
        // Only a successful creation replaces the kept texture; after a failure the pointer still
        // refers to the one before. The kept reference adds one to the count that the tests read.
        if (SUCCEEDED(hr) && *ppTexture)
            pLastTexture = *ppTexture;
        return hr;
    }
    STDMETHOD(CreateDepthStencilSurface)
    (UINT nWidth, UINT nHeight, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD nQuality, WINBOOL bDiscard,
     IDirect3DSurface9** ppSurface, HANDLE* pShared) override
    {
        const HRESULT hr = RecordingDevice::CreateDepthStencilSurface(nWidth, nHeight, format, multiSample, nQuality,
                                                                      bDiscard, ppSurface, pShared);
        // The same rule for depth surfaces: a refused format leaves the previously kept surface in
        // place.
        if (SUCCEEDED(hr) && *ppSurface)
            pLastDepth = *ppSurface;
        return hr;
    }

    ComPtr<IDirect3DTexture9> pLastTexture;
    ComPtr<IDirect3DSurface9> pLastDepth;
};

class RecordedTarget : public testing::Test
{
protected:
    void SetUp() override
    {
        FakeDirect3D9::Adapter adapter = FakeDirect3D9::UsableAdapter();
        // X8R8G8B8 is the only texture format on offer, and it is the one the tests ask for, so
        // D3DX has no need to pick another.
        adapter.TextureFormats = {D3DFMT_X8R8G8B8};
        m_D3D.Adapters = {adapter};
        // D3DX asks the device for its Direct3D object when it checks a texture request, so this
        // has to be set before any target is created.
        m_Device.SetDirect3D(&m_D3D);
        CDeviceStateCache::Instance().SetDevice(&m_Device);
    }
    void TearDown() override
    {
        // The program-wide depth cache must not outlive the device.
        CRenderToTexture().ReleaseDeviceResources();
        // The kept references are dropped while the device is still attached to the state cache.
        m_Device.pLastTexture.Reset();
        m_Device.pLastDepth.Reset();
        CDeviceStateCache::Instance().SetDevice(nullptr);
    }

    // The sizes of the textures asked of the device, in order.
    std::vector<std::pair<UINT, UINT>> TextureSizes() const
    {
        // The first two recorded arguments of CreateTexture are width and height. Requests that
        // D3DX has already adjusted appear here as the device saw them.
        std::vector<std::pair<UINT, UINT>> sizes;
        for (const RecordedCall& call : m_Device.Calls())
            if (std::string(call.pszMethod) == "CreateTexture")
                sizes.emplace_back(UINT(call.args[0]), UINT(call.args[1]));
        return sizes;
    }

    // Declared before the device, which holds its address, so that it outlives it.
    FakeDirect3D9 m_D3D;
    KeepingDevice m_Device;
};

using Sizes = std::vector<std::pair<UINT, UINT>>;

TEST_F(RecordedTarget, SizesFollowThePowerOfTwoCapAndAreMadeAgainWhenD3DXMovedThem)
{
    // The asked column lists every texture request in order, and the final size is what the target
    // must report. With a maximum width of 512, 800 x 600 first reaches the device as 512 x 600.
    // That is not what was wanted, so the nearest powers of two are asked for: 512 x 512. With
    // square textures only, the second request is squared again and then accepted, so there is no
    // endless retry.
    const struct
    {
        const char* pszName;
        DWORD nTextureCaps;
        UINT nMaxWidth;
        UINT nWidth, nHeight;
        Sizes asked;
        UINT nFinalWidth, nFinalHeight;
    } cases[] = {
        {"power of two", D3DPTEXTURECAPS_POW2, 8192, 800, 600, {{1024, 512}}, 1024, 512},
        {"any size", 0, 8192, 800, 600, {{800, 600}}, 800, 600},
        {"512 with the cap", D3DPTEXTURECAPS_POW2, 8192, 512, 512, {{512, 512}}, 512, 512},
        {"512 without", 0, 8192, 512, 512, {{512, 512}}, 512, 512},
        // D3DX cuts the width to the cap: asked again at the power of two.
        {"width cut", 0, 512, 800, 600, {{512, 600}, {512, 512}}, 512, 512},
        // D3DX squares it: asked again, and D3DX's answer stands.
        {"square only",
         D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY,
         8192,
         800,
         600,
         {{1024, 1024}, {1024, 1024}},
         1024,
         1024},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.pszName);
        // The caps are changed on the one device the rows share, so each row sets both values anew
        // and clears the calls of the row before.
        m_Device.Caps().TextureCaps = D3DPTEXTURECAPS_MIPMAP | row.nTextureCaps;
        m_Device.Caps().MaxTextureWidth = row.nMaxWidth;
        m_Device.ClearCalls();
        LogCapture log;
        CRenderToTexture target;
        ASSERT_EQ(target.Create(&m_Device, false, row.nWidth, row.nHeight, D3DFMT_X8R8G8B8), S_OK);
        EXPECT_EQ(TextureSizes(), row.asked);
        EXPECT_EQ(target.GetWidth(), row.nFinalWidth);
        EXPECT_EQ(target.GetHeight(), row.nFinalHeight);
        // One message for each repeated request: none when the first size holds, one when two were
        // asked.
        EXPECT_EQ(log.Count(" RenderToTexture:  adjusting params to "), row.asked.size() - 1);
        D3DSURFACE_DESC desc = {};
        target.GetTexture()->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, row.nFinalWidth);
        EXPECT_EQ(desc.Height, row.nFinalHeight);
    }
}

TEST_F(RecordedTarget, DepthFallsBackToD16AndBothFormatsFailingReleasesTheTexture)
{
    {
        // The first format asked for, 77 (D24X8), is refused once; 80 (D16) is then tried with the
        // same size and accepted.
        m_Device.SetResultsOnce("CreateDepthStencilSurface", {D3DERR_NOTAVAILABLE});
        CRenderToTexture target;
        ASSERT_EQ(target.Create(&m_Device, true, 256, 256, D3DFMT_X8R8G8B8), S_OK);
        EXPECT_EQ(m_Device.CallTexts("CreateDepthStencilSurface"),
                  (std::vector<std::string>{"CreateDepthStencilSurface(256, 256, 77, 0, 0, 1)",
                                            "CreateDepthStencilSurface(256, 256, 80, 0, 0, 1)"}));
        ASSERT_EQ(target.Begin(false), S_OK);
        ComPtr<IDirect3DSurface9> pDepth;
        m_Device.GetDepthStencilSurface(pDepth.GetAddressOf());
        // The surface bound during Begin is the D16 one, the last that the device made.
        EXPECT_EQ(pDepth.Get(), m_Device.pLastDepth.Get());
        pDepth.Reset();
        ASSERT_EQ(target.End(), S_OK);
    }
    m_Device.ClearCalls();
    // Now both formats fail, and Create returns the error of the second. The size differs from the
    // 256 x 256 above, so no shared depth surface can stand in and both requests reach the device.
    m_Device.SetResultsOnce("CreateDepthStencilSurface", {D3DERR_NOTAVAILABLE, E_OUTOFMEMORY});
    CRenderToTexture target;
    LogCapture log;
    EXPECT_EQ(target.Create(&m_Device, true, 128, 128, D3DFMT_X8R8G8B8), E_OUTOFMEMORY);
    EXPECT_EQ(m_Device.CountOf("CreateDepthStencilSurface"), 2u);
    EXPECT_TRUE(log.Contains("Error in src/Graphics/RenderToTexture, line"));
    // Only the device's reference is left: the target let go of its texture.
    ASSERT_TRUE(m_Device.pLastTexture);
    EXPECT_EQ(RefCount(m_Device.pLastTexture.Get()), 1u);
    EXPECT_FALSE(target.IsValid());
    // The texture had been made before depth failed. A half-made target counts as invalid, and
    // Begin refuses it.
    EXPECT_EQ(target.Begin(true), E_FAIL);
}

TEST_F(RecordedTarget, EachFailingStepOfBeginLeavesTheDeviceAsItWas)
{
    // These stay bound to the device for the whole loop and serve as the reference for what each
    // failed Begin must put back.
    ComPtr<IDirect3DSurface9> pTarget, pDepth;
    m_Device.GetRenderTarget(0, pTarget.GetAddressOf());
    m_Device.GetDepthStencilSurface(pDepth.GetAddressOf());
    // An offset and size unlike the full target, so that a viewport merely reset to the whole
    // surface would be noticed.
    const D3DVIEWPORT9 viewport = {3, 4, 100, 50, 0.0f, 1.0f};
    // These are the device calls Begin depends on: three that read the old state and three that
    // set the new one. Each pass of the loop makes one of them fail.
    for (const char* pszStep : {"GetViewport", "GetRenderTarget", "GetDepthStencilSurface", "SetRenderTarget",
                                "SetDepthStencilSurface", "SetViewport"})
    {
        SCOPED_TRACE(pszStep);
        m_Device.SetViewport(&viewport);
        CRenderToTexture target;
        ASSERT_EQ(target.Create(&m_Device, true, 64, 64, D3DFMT_X8R8G8B8), S_OK);
        // Counted after Create and before Begin, so that any difference later comes from Begin
        // alone.
        const ULONG nTargetRefs = RefCount(pTarget.Get()), nDepthRefs = RefCount(pDepth.Get());
        const ULONG nTextureRefs = RefCount(m_Device.pLastTexture.Get());
        const ULONG nOwnDepthRefs = RefCount(m_Device.pLastDepth.Get());

        // The failure applies once. A later call to the same method, such as one that puts the old
        // state back, goes through.
        m_Device.SetResultsOnce(pszStep, {E_FAIL});
        EXPECT_EQ(target.Begin(true), E_FAIL);
        // Clearing comes after all six steps. Had it run after a failure, it could have wiped the
        // surface the caller was drawing to.
        EXPECT_EQ(m_Device.CountOf("Clear"), 0u);

        ComPtr<IDirect3DSurface9> pNowTarget, pNowDepth;
        m_Device.GetRenderTarget(0, pNowTarget.GetAddressOf());
        m_Device.GetDepthStencilSurface(pNowDepth.GetAddressOf());
        EXPECT_EQ(pNowTarget.Get(), pTarget.Get());
        EXPECT_EQ(pNowDepth.Get(), pDepth.Get());
        // Both pointers add a reference to the surfaces about to be counted, so they are released
        // first.
        pNowTarget.Reset();
        pNowDepth.Reset();
        EXPECT_EQ(RefCount(pTarget.Get()), nTargetRefs);
        EXPECT_EQ(RefCount(pDepth.Get()), nDepthRefs);
        EXPECT_EQ(RefCount(m_Device.pLastTexture.Get()), nTextureRefs);
        EXPECT_EQ(RefCount(m_Device.pLastDepth.Get()), nOwnDepthRefs);
        D3DVIEWPORT9 now = {};
        m_Device.GetViewport(&now);
        // In Direct3D 9 setting a render target resets the viewport to the whole surface, so
        // putting the old target back is not enough: the viewport has to be restored as well.
        EXPECT_EQ(now.X, 3u);
        EXPECT_EQ(now.Width, 100u);
        // Keeps the Clear count of the next step from including calls of this one.
        m_Device.ClearCalls();
    }
}
} // namespace
