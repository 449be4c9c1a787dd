// The random blur and the texture mixer: how they split and scroll (on the
// recording device) and what they draw (read back from the real device),
// also across a real reset.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/ComPtr.h"
#include "Engine/Graphics/BlurRender.h"
#include "Engine/Graphics/ManagedTexture.h"
#include "Engine/Graphics/RenderToTexture.h"
#include "Support/SuiteDevice.h"
#include "Engine/Graphics/TextureMixer.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"
#include "Support/TestDevice.h"

namespace
{
// The recording device in the state cache for one test.
class RecordedDevice : public testing::Test
{
protected:
    void SetUp() override { CDeviceStateCache::Instance().SetDevice(&m_Device); }
    void TearDown() override
    {
        m_pTexture.Reset();
        m_pTarget.Reset();
        CDeviceStateCache::Instance().SetDevice(nullptr);
    }
    // Puts a new square render target into p and returns a borrowed pointer: the reference stays
    // with p. ReleaseAndGetAddressOf first drops what p held, so a loop can pass the same member
    // again.
    IDirect3DTexture9* MakeTexture(ComPtr<IDirect3DTexture9>& p, UINT nSide)
    {
        m_Device.CreateTexture(nSide, nSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                               p.ReleaseAndGetAddressOf(), nullptr);
        return p.Get();
    }

    // Declared before the textures: members are destroyed in reverse order, so the device outlives
    // the pointers to its textures.
    RecordingDevice m_Device;
    ComPtr<IDirect3DTexture9> m_pTexture;
    ComPtr<IDirect3DTexture9> m_pTarget;
};

using BlurRecorded = RecordedDevice;
using MixerRecorded = RecordedDevice;

TEST(RandomBlur, TotalBlurSetsIterationsStepsAndDisplacement)
{
    // Iterations stop at 5 and steps at 4. A total of 30 gives the same pair as 5, and the rest
    // shows up in the displacement, 0.002501 instead of 0.000001.
    const struct
    {
        int nTotal, nIterations, nSteps;
        float fDisplacement;
    } cases[] = {{0, 0, 0, 0.0f}, {3, 3, 2, 1e-6f}, {5, 5, 4, 1e-6f}, {30, 5, 4, 0.002501f}};
    CRandomBlur blur(nullptr, nullptr, 0, 0, false);
    for (const auto& row : cases)
    {
        blur.SetTotalBlur(row.nTotal);
        EXPECT_EQ(blur.GetIterations(), row.nIterations) << row.nTotal;
        EXPECT_EQ(blur.GetSteps(), row.nSteps) << row.nTotal;
        EXPECT_NEAR(blur.GetDisplacement(), row.fDisplacement, 1e-9) << row.nTotal;
    }
    // The total is still 30 here, so blurring is asked for, yet without a device and a source
    // Render gives null.
    EXPECT_EQ(blur.Render(), nullptr);
}

TEST_F(BlurRecorded, EightStepsAreSplitByTheDevicesTextureStages)
{
    // An FVF keeps the number of texture coordinate sets from bit 8 up, above the position type 4
    // (D3DFVF_XYZRHW): 1028 is 4 * 256 + 4, 772 is 3 * 256 + 4, 260 is 256 + 4. Eight steps on
    // three stages need three passes, and the last one keeps the three-set format although two
    // steps are left.
    const struct
    {
        DWORD nStages;
        std::vector<std::string> fvfs;
    } cases[] = {
        {4, {"SetFVF(1028)", "SetFVF(1028)"}},
        {3, {"SetFVF(772)", "SetFVF(772)", "SetFVF(772)"}},
        {1, std::vector<std::string>(8, "SetFVF(260)")},
    };
    for (const auto& row : cases)
    {
        m_Device.Caps().MaxSimultaneousTextures = row.nStages;
        CRandomBlur blur(&m_Device, MakeTexture(m_pTexture, 32), 0, 0, false);
        blur.SetParameters(1, 8, 0.01f);
        // Drops the calls recorded while the texture and the blur were set up, so that the counts
        // below belong to Render.
        m_Device.ClearCalls();
        EXPECT_EQ(blur.Render(), blur.GetTarget(0));
        EXPECT_EQ(m_Device.CallTexts("SetFVF"), row.fvfs) << row.nStages;
        EXPECT_EQ(m_Device.CountOf("DrawPrimitiveUP"), row.fvfs.size());
    }
}

TEST_F(BlurRecorded, OffReturnsTheSourceAndIterationsPingPong)
{
    CRandomBlur blur(&m_Device, MakeTexture(m_pTexture, 32), 0, 0, false);
    // Three iterations of two steps are asked for, but a displacement of 5e-8 counts as no blur:
    // Render hands back the source and draws nothing.
    blur.SetParameters(3, 2, 5e-8f);
    m_Device.ClearCalls();
    EXPECT_EQ(blur.Render(), m_pTexture.Get());
    EXPECT_EQ(m_Device.CountOf("DrawPrimitiveUP"), 0u);

    // The first iteration draws into target 0 and the next ones alternate, so two iterations end
    // in target 1 and three (0, 1, 0) end in target 0.
    blur.SetParameters(2, 1, 0.01f);
    EXPECT_EQ(blur.Render(), blur.GetTarget(1));
    blur.SetParameters(3, 1, 0.01f);
    EXPECT_EQ(blur.Render(), blur.GetTarget(0));
    EXPECT_NE(blur.GetTarget(0), blur.GetTarget(1));
}

TEST_F(MixerRecorded, CoordinatesScrollAndWrapPastFive)
{
    TextureMixer mixer(MakeTexture(m_pTexture, 64), nullptr, MakeTexture(m_pTarget, 64));
    // The speed is multiplied by the time: half a unit moves vertex 0 from (0, 0) by 0.003 * 0.5 =
    // 0.0015 and -0.04 * 0.5 = -0.02.
    mixer.SetMoveSpeed1(D3DXVECTOR2(0.003f, -0.04f));
    mixer.Scroll(0.5f);
    EXPECT_NEAR(mixer.GetVertex(0).tu1, 0.0015f, 1e-7);
    EXPECT_NEAR(mixer.GetVertex(0).tv1, -0.02f, 1e-7);

    mixer.SetMoveSpeed1(D3DXVECTOR2(4.5f, 0.0f));
    mixer.Scroll(1.0f); // vertex 1: 1 + 4.5015
    mixer.Scroll(0.0f);
    // Vertex 0 stood at 4.5015, below 5, but is lowered too, because vertex 1 passed 5. Moving
    // both by the same 5 keeps their distance of 1 and so the scale of the picture.
    EXPECT_NEAR(mixer.GetVertex(0).tu1, 4.5015f - 5.0f, 1e-5);
    EXPECT_NEAR(mixer.GetVertex(1).tu1, 5.5015f - 5.0f, 1e-5);

    // The same size keeps the scroll; another size starts it again.
    ComPtr<IDirect3DTexture9> pSame, pOther;
    mixer.SetTarget(MakeTexture(pSame, 64));
    EXPECT_NEAR(mixer.GetVertex(0).tu1, -0.4985f, 1e-5);
    mixer.SetTarget(MakeTexture(pOther, 32));
    EXPECT_EQ(mixer.GetVertex(0).tu1, 0.0f);
    EXPECT_EQ(mixer.GetVertex(2).x, 32.0f);
}

TEST_F(MixerRecorded, AFailedValidationFailsEveryFrameWithItsMessage)
{
    IDirect3DTexture9* pSource = MakeTexture(m_pTexture, 64);
    TextureMixer mixer(pSource, pSource, MakeTexture(m_pTarget, 64));
    mixer.SetMixMode(2);
    m_Device.SetResult("ValidateDevice", D3DERR_UNSUPPORTEDCOLOROPERATION);
    LogCapture log;
    EXPECT_EQ(mixer.Render(&m_Device), E_FAIL);
    EXPECT_EQ(mixer.Render(&m_Device), E_FAIL);
    // The 5 is the technique that mix mode 2 selects. Two frames give two messages, so the failure
    // is reported again in each frame and not just once.
    EXPECT_EQ(log.Count("TextureMixer: ValidateDevice on tech 5 failed(Error: D3DERR_UNSUPPORTEDCOLOROPERATION)\n"),
              2u);
    // Validation comes before the draw, so a refused technique puts nothing on the target.
    EXPECT_EQ(m_Device.CountOf("DrawIndexedPrimitiveUP"), 0u);
    EXPECT_EQ(TextureMixer(m_pTexture.Get(), nullptr, nullptr).Render(&m_Device), E_FAIL);
}

// Reads a COM object's reference count: Release returns what is left once the extra reference is
// gone, so the count ends unchanged.
ULONG RefCount(IUnknown* p)
{
    p->AddRef();
    return p->Release();
}

TEST_F(MixerRecorded, EachFailingStepLeavesTheDeviceAsItWas)
{
    IDirect3DTexture9* pSource = MakeTexture(m_pTexture, 64);
    TextureMixer mixer(pSource, pSource, MakeTexture(m_pTarget, 64));
    ComPtr<IDirect3DSurface9> pTarget, pDepth;
    m_Device.GetRenderTarget(0, pTarget.GetAddressOf());
    m_Device.GetDepthStencilSurface(pDepth.GetAddressOf());
    // These numbers do not fit the mixer's 64 × 64 target, so a viewport left over from Render
    // would show.
    const D3DVIEWPORT9 viewport = {3, 4, 100, 50, 0.0f, 1.0f};
    m_Device.SetViewport(&viewport);
    const ULONG nTargetRefs = RefCount(pTarget.Get()), nDepthRefs = RefCount(pDepth.Get());
    for (const char* pszStep :
         {"GetRenderTarget", "GetDepthStencilSurface", "SetRenderTarget", "SetDepthStencilSurface", "SetViewport"})
    {
        // Fails the next call of this method and lets later ones through, so the getters below
        // work again.
        m_Device.SetResultsOnce(pszStep, {E_FAIL});
        EXPECT_EQ(mixer.Render(&m_Device), E_FAIL) << pszStep;
        ComPtr<IDirect3DSurface9> pNowTarget, pNowDepth;
        m_Device.GetRenderTarget(0, pNowTarget.GetAddressOf());
        m_Device.GetDepthStencilSurface(pNowDepth.GetAddressOf());
        EXPECT_EQ(pNowTarget.Get(), pTarget.Get()) << pszStep;
        EXPECT_EQ(pNowDepth.Get(), pDepth.Get()) << pszStep;
        // The getters have added references of their own, which must go before the counts are
        // compared with the earlier ones. A higher count would then mean that Render kept a
        // surface it had fetched.
        pNowTarget.Reset();
        pNowDepth.Reset();
        EXPECT_EQ(RefCount(pTarget.Get()), nTargetRefs) << pszStep;
        EXPECT_EQ(RefCount(pDepth.Get()), nDepthRefs) << pszStep;
        D3DVIEWPORT9 now = {};
        m_Device.GetViewport(&now);
        EXPECT_EQ(now.X, 3u) << pszStep;
        EXPECT_EQ(now.Width, 100u) << pszStep;
    }
    EXPECT_EQ(mixer.Render(&m_Device), S_OK);
}

// Real device: solid textures mixed, a square blurred, and both again
// after a reset.
using BlurMixerDevice = SuiteDevice<256, 256>;

// The managed pool lets the texture be locked and keeps its contents across a device reset. A
// failed creation gives a null pointer.
ComPtr<IDirect3DTexture9> SolidTexture(IDirect3DDevice9* pDevice, UINT nSide, D3DCOLOR colour)
{
    ComPtr<IDirect3DTexture9> p;
    pDevice->CreateTexture(nSide, nSide, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, p.GetAddressOf(), nullptr);
    D3DLOCKED_RECT locked = {};
    if (p && SUCCEEDED(p->LockRect(0, &locked, nullptr, 0)))
    {
        // Pitch is the row length in bytes and may exceed nSide * 4, so a row starts at y * Pitch
        // / 4 texels and not at y * nSide.
        for (UINT y = 0; y < nSide; ++y)
            for (UINT x = 0; x < nSide; ++x)
                static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = colour;
        p->UnlockRect(0);
    }
    return p;
}

// Weighted sum of each colour channel, rounded and capped at 255; the top byte stays 0. For red,
// 0x32 * 127 / 255 + 0xC8 * 128 / 255 = 24.9 + 100.4, which gives 125.
uint32_t Mix(uint32_t a, float fa, uint32_t b, float fb)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const float v = ((a >> shift) & 0xFF) * fa + ((b >> shift) & 0xFF) * fb;
        result |= static_cast<uint32_t>(std::lround(std::min(255.0f, v))) << shift;
    }
    return result;
}

// Channel product scaled back to 0..255. Adding 127 before the division rounds to the nearest: for
// green 100 * 150 = 15000, and 15127 / 255 gives 59, where plain division would cut 58.8 to 58.
uint32_t Product(uint32_t a, uint32_t b)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8)
        result |= ((((a >> shift) & 0xFF) * ((b >> shift) & 0xFF) + 127) / 255) << shift;
    return result;
}

TEST_F(BlurMixerDevice, MixerDrawsEachTechniquesMix)
{
    constexpr uint32_t kFirst = 0xC86432, kSecond = 0x3296FA;
    const float f = 128.0f / 255.0f;
    ComPtr<IDirect3DTexture9> pFirst = SolidTexture(m_pDevice, 16, kFirst);
    ComPtr<IDirect3DTexture9> pSecond = SolidTexture(m_pDevice, 16, kSecond);
    RefPtr<CManagedTexture> target(new CManagedTexture(64, 64, D3DFMT_X8R8G8B8));
    ASSERT_NE(target->GetTexture(), nullptr);
    const struct
    {
        unsigned nMode;
        bool bSecond;
        unsigned nTechnique;
        uint32_t expected;
    } cases[] = {
        {2, true, 5, Mix(kSecond, 1 - f, kFirst, f)},
        {1, true, 4, Mix(kSecond, f, kFirst, 1 - f)},
        {0, true, 1, Product(kFirst, kSecond)},
        {0, false, 1, kFirst},
    };
    for (const auto& row : cases)
    {
        TextureMixer mixer(pFirst.Get(), row.bSecond ? pSecond.Get() : nullptr, target->GetTexture());
        mixer.SetMixMode(row.nMode);
        ASSERT_EQ(mixer.Render(m_pDevice), S_OK) << row.nMode;
        EXPECT_EQ(mixer.GetTechnique(), row.nTechnique);
        const std::vector<uint32_t> pixels = ReadTexturePixels(m_pDevice, target->GetTexture());
        ASSERT_EQ(pixels.size(), 64u * 64u);
        EXPECT_TRUE(ColoursNear(pixels[0], row.expected, 3)) << std::hex << pixels[0] << " " << row.expected;
        EXPECT_TRUE(ColoursNear(pixels[64 * 64 - 1], row.expected, 3)) << std::hex << pixels[64 * 64 - 1];
    }
}

// A white 16 × 16 square in the middle of a black 64 × 64 texture.
ComPtr<IDirect3DTexture9> SquareTexture(IDirect3DDevice9* pDevice)
{
    ComPtr<IDirect3DTexture9> p = SolidTexture(pDevice, 64, 0);
    D3DLOCKED_RECT locked = {};
    if (p && SUCCEEDED(p->LockRect(0, &locked, nullptr, 0)))
    {
        // Texels 24 to 39 leave 24 black ones on each side, so the blur has room to spread light
        // before it meets the texture's edge.
        for (UINT y = 24; y < 40; ++y)
            for (UINT x = 24; x < 40; ++x)
                static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = 0xFFFFFF;
        p->UnlockRect(0);
    }
    return p;
}

double Sum(const std::vector<uint32_t>& pixels)
{
    double fSum = 0.0;
    for (uint32_t p : pixels)
        fSum += (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
    return fSum;
}

TEST_F(BlurMixerDevice, BlurKeepsTheSquaresLightAndSoftensItsEdges)
{
    ComPtr<IDirect3DTexture9> pSquare = SquareTexture(m_pDevice);
    srand(7);
    CRandomBlur blur(m_pDevice, pSquare.Get(), 0, 0, false);
    blur.SetParameters(1, 8, 0.03f);
    IDirect3DTexture9* pBlurred = blur.Render();
    ASSERT_NE(pBlurred, nullptr);
    const std::vector<uint32_t> pixels = ReadTexturePixels(m_pDevice, pBlurred);
    ASSERT_EQ(pixels.size(), 64u * 64u);
    // 256 white texels * 765 = 195,840; the tolerance of 2% is about 3,917.
    const double fSource = 16.0 * 16.0 * 255.0 * 3.0;
    EXPECT_NEAR(Sum(pixels), fSource, fSource * 0.02);
    // The source holds just 0 and 255, so a lowest byte from 9 to 246 comes from the blurring.
    size_t nSoft = 0;
    for (uint32_t p : pixels)
        nSoft += (p & 0xFF) > 8 && (p & 0xFF) < 247;
    EXPECT_GT(nSoft, 32u);
    // The device is drawing into its back buffer again.
    ComPtr<IDirect3DSurface9> pTarget, pBackBuffer;
    m_pDevice->GetRenderTarget(0, pTarget.GetAddressOf());
    m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, pBackBuffer.GetAddressOf());
    EXPECT_EQ(pTarget.Get(), pBackBuffer.Get());
}

TEST_F(BlurMixerDevice, EverythingDrawsTheSameAfterARealReset)
{
    // These two are in the managed pool and survive the reset; the render targets below have to be
    // made again.
    ComPtr<IDirect3DTexture9> pSquare = SquareTexture(m_pDevice);
    ComPtr<IDirect3DTexture9> pSecond = SolidTexture(m_pDevice, 16, 0x3296FA);
    CRenderToTexture first, second;
    ASSERT_EQ(first.Create(m_pDevice, true, 128, 128, D3DFMT_X8R8G8B8), S_OK);
    ASSERT_EQ(second.Create(m_pDevice, true, 128, 128, D3DFMT_X8R8G8B8), S_OK);
    first.SetClearColor(D3DXCOLOR(0.2f, 0.4f, 0.6f, 1.0f));
    RefPtr<CManagedTexture> target(new CManagedTexture(64, 64, D3DFMT_X8R8G8B8));
    srand(11);
    CRandomBlur blur(m_pDevice, pSquare.Get(), 0, 0, false);
    blur.SetParameters(2, 4, 0.02f);

    // Returns the pixels of three textures in a row: first, the blur's result and the mixer's
    // target. The order is fixed so that two runs can be compared index by index.
    const auto draw = [&]
    {
        std::vector<uint32_t> all;
        EXPECT_EQ(first.Begin(true), S_OK);
        EXPECT_EQ(first.End(), S_OK);
        EXPECT_EQ(second.Begin(true), S_OK);
        EXPECT_EQ(second.End(), S_OK);
        // Built anew in each run with the target's current texture: a reset needs default-pool
        // render targets released, so a pointer kept from before it would be stale.
        TextureMixer mixer(pSquare.Get(), pSecond.Get(), target->GetTexture());
        mixer.SetMixMode(1);
        EXPECT_EQ(mixer.Render(m_pDevice), S_OK);
        for (IDirect3DTexture9* p : {first.GetTexture(), blur.Render(), target->GetTexture()})
        {
            const std::vector<uint32_t> pixels = ReadTexturePixels(m_pDevice, p);
            EXPECT_FALSE(pixels.empty());
            all.insert(all.end(), pixels.begin(), pixels.end());
        }
        return all;
    };
    const std::vector<uint32_t> before = draw();
    D3DPRESENT_PARAMETERS parameters = WindowedParameters(256, 256, s_pDevice->Window());
    ASSERT_TRUE(CDeviceStateCache::Instance().ResetDevice(&parameters));
    const std::vector<uint32_t> after = draw();
    ASSERT_EQ(before.size(), after.size());
    size_t nDiffering = 0;
    for (size_t n = 0; n < before.size(); ++n)
        nDiffering += !ColoursNear(before[n], after[n], 1);
    EXPECT_EQ(nDiffering, 0u);
    // Element 0 is the first pixel of first, cleared to (0.2, 0.4, 0.6): 51, 102, 153, or
    // 0x336699. Two equally black runs would pass the comparison above but fail here.
    EXPECT_TRUE(ColoursNear(before[0], 0x336699, 1)) << std::hex << before[0];
}
} // namespace
