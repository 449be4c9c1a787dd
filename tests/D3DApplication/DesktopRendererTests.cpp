// The render-to-desktop wallpaper's frame copy: on the recording device with
// a recording desktop renderer, and the shader's YUV on the real device.

#include "DesktopTestSupport.h"

#include "Engine/Graphics/DeviceStateCache.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace
{
class DesktopFrames : public FakeDeviceTest
{
protected:
    DesktopStateGuard m_Desktop;
    DesktopProbeApp m_App;
};

TEST_F(DesktopFrames, TheOverlayIsShownOnceAtTheSecondFrame)
{
    ASSERT_EQ(m_App.StartOn(m_D3D), S_OK);
    ASSERT_NE(nullptr, m_App.m_pRenderer);
    ASSERT_TRUE(m_App.IsRenderingToDesktop());
    EXPECT_TRUE(m_App.HasOverlayShader()) << "assembled from the program's resource";
    EXPECT_TRUE(m_App.m_pRenderer->bShaderConverted);

    const size_t nPresents = m_Device.CountOf("Present");
    for (int nFrame = 1; nFrame <= 5; ++nFrame)
    {
        SCOPED_TRACE(nFrame);
        ASSERT_EQ(m_App.RenderFrame(), S_OK);
        m_App.PresentFrame();
        EXPECT_EQ(nFrame, m_App.m_pRenderer->nFrames);
        EXPECT_EQ(nFrame == 1 ? 0u : 1u, m_App.m_pRenderer->Shows.size());
    }
    EXPECT_EQ(kDesktopKeyColour, m_App.m_pRenderer->Shows.at(0));
    EXPECT_EQ(kDesktopKeyColour, GetSysColor(COLOR_BACKGROUND));
    EXPECT_EQ(nPresents, m_Device.CountOf("Present")) << "the frames go to the desktop instead";

    // One read-back texture in system memory for the whole run.
    size_t nSystemMemory = 0;
    for (const RecordedCall& call : m_Device.Calls())
    {
        if (std::string(call.pszMethod) == "CreateTexture" && call.args.at(5) == D3DPOOL_SYSTEMMEM)
            ++nSystemMemory;
    }
    EXPECT_EQ(1u, nSystemMemory);

    m_App.TearDownRenderToDesktop();
    EXPECT_EQ(m_Desktop.m_Colour, GetSysColor(COLOR_BACKGROUND)) << "the teardown gives the colour back";
}

TEST_F(DesktopFrames, ALostDeviceIsLoggedOnceInAHundredFrames)
{
    ASSERT_EQ(m_App.StartOn(m_D3D), S_OK);
    const LogCapture log;
    m_Device.SetResult("TestCooperativeLevel", D3DERR_DEVICELOST);
    for (int nFrame = 0; nFrame < 100; ++nFrame)
        EXPECT_EQ(D3DERR_DEVICELOST, m_App.CopyWallpaperFrame());
    EXPECT_EQ(1u, log.Count("Wallpaper render error: failed to test cooperative level.\n"));
    EXPECT_EQ(1u, log.Count("Wallpaper render error:"));
    EXPECT_EQ(0, m_App.m_pRenderer->nFrames);
}

TEST_F(DesktopFrames, EachFailingStepEndsTheFrameWithItsResult)
{
    const struct
    {
        const char* pszMethod;
        const char* pszLine;
        bool bFrameHandedOver;
    } rows[] = {
        {"GetDepthStencilSurface", "failed to get depth stencil surface.", false},
        {"SetDepthStencilSurface", "failed to set render target or set depth stencil surface.", false},
        {"GetRenderTarget", "failed to get render target.", false},
        {"GetRenderTargetData", "failed to get render target data.", false},
        {"Surface::LockRect", "failed to lock rect.", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszMethod);
        RecordingDevice device;
        FakeDirect3D9 d3d;
        d3d.Adapters = {FakeDirect3D9::UsableAdapter()};
        d3d.pDevice = &device;
        DesktopProbeApp app;
        ASSERT_EQ(app.StartOn(d3d), S_OK);
        const LogCapture log;
        device.SetResult(row.pszMethod, E_OUTOFMEMORY);
        EXPECT_EQ(E_OUTOFMEMORY, app.CopyWallpaperFrame());
        EXPECT_EQ(E_OUTOFMEMORY, app.CopyWallpaperFrame());
        EXPECT_EQ(1u, log.Count(std::string("Wallpaper render error: ") + row.pszLine + "\n")) << log.Text();
        EXPECT_EQ(0, app.m_pRenderer->nFrames);
        device.ClearResults();
        EXPECT_EQ(S_OK, app.CopyWallpaperFrame()) << "the next frame tries again";
        EXPECT_EQ(1, app.m_pRenderer->nFrames);
        EXPECT_EQ(1u, log.Count("Wallpaper render error:")) << "one line in the whole run";
    }
}

TEST_F(DesktopFrames, AFailingRenderTargetEndsTheDesktopWay)
{
    ASSERT_EQ(m_App.StartOn(m_D3D), S_OK);
    const LogCapture log;
    m_Device.SetResult("SetRenderTarget", D3DERR_INVALIDCALL);
    ASSERT_EQ(m_App.RenderFrame(), S_OK);
    EXPECT_FALSE(m_App.IsRenderingToDesktop());
    EXPECT_TRUE(log.Contains("Failed to set render target: D3DERR_INVALIDCALL\n")) << log.Text();
    m_Device.ClearResults();
    const size_t nPresents = m_Device.CountOf("Present");
    m_App.PresentFrame();
    EXPECT_EQ(0, m_App.m_pRenderer->nFrames);
    EXPECT_EQ(nPresents + 1, m_Device.CountOf("Present"));
}

TEST_F(DesktopFrames, ARendererThatCannotStartFailsTheSetUp)
{
    m_App.m_hrRenderer = E_NOINTERFACE;
    const LogCapture log;
    EXPECT_EQ(E_NOINTERFACE, m_App.StartOn(m_D3D));
    EXPECT_TRUE(log.Contains("Failed to initialize RenderToDesktop object: E_NOINTERFACE\n")) << log.Text();
    EXPECT_FALSE(m_App.IsRenderingToDesktop());
}

TEST_F(DesktopFrames, AShaderThatCannotBeMadeLeavesTheProcessorConversion)
{
    m_Device.SetResult("CreatePixelShader", E_FAIL);
    const LogCapture log;
    ASSERT_EQ(m_App.StartOn(m_D3D), S_OK);
    EXPECT_TRUE(log.Contains("Failed to create pixel shader.\n"));
    EXPECT_FALSE(m_App.m_pRenderer->bShaderConverted);
    m_Device.ClearResults();
    m_Device.ClearCalls();
    ASSERT_EQ(m_App.RenderFrame(), S_OK);
    m_App.PresentFrame();
    EXPECT_EQ(1, m_App.m_pRenderer->nFrames);
    EXPECT_EQ(1u, m_Device.CountOf("SetRenderTarget")) << "the frame's target only: no shader pass";
}

// The current folder for one test.
class InFolder
{
public:
    explicit InFolder(const std::string& folder)
    {
        GetCurrentDirectoryA(MAX_PATH, m_szPrevious);
        SetCurrentDirectoryA(folder.c_str());
    }
    ~InFolder() { SetCurrentDirectoryA(m_szPrevious); }

private:
    char m_szPrevious[MAX_PATH] = {};
};

std::vector<uint8_t> Code(ID3DXBuffer* pBuffer)
{
    const auto* p = static_cast<const uint8_t*>(pBuffer->GetBufferPointer());
    return std::vector<uint8_t>(p, p + pBuffer->GetBufferSize());
}

std::vector<uint8_t> Assembled(const std::string& text)
{
    ComPtr<ID3DXBuffer> pCode;
    EXPECT_EQ(S_OK, D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0,
                                       pCode.GetAddressOf(), nullptr));
    return pCode ? Code(pCode.Get()) : std::vector<uint8_t>();
}

TEST(OverlayShader, TheFileFirstThenTheResourceThenTheAssemblersText)
{
    const std::string folder = TestPaths::FreshFolder("OverlayShader");
    const InFolder current(folder);
    const HMODULE hProgram = GetModuleHandleA(nullptr);
    const HMODULE hNoResource = GetModuleHandleA("kernel32.dll");

    // No file: the resource.
    ComPtr<ID3DXBuffer> pResource = AssembleOverlayShader(hProgram);
    ASSERT_TRUE(pResource);

    const std::string own = "ps_1_1\ndef c0, 1.0, 0.0, 0.0, 1.0\nmov r0, c0\n";
    {
        std::ofstream(folder + "\\Overlay.psh") << own;
        ComPtr<ID3DXBuffer> pFile = AssembleOverlayShader(hProgram);
        ASSERT_TRUE(pFile);
        EXPECT_EQ(Assembled(own), Code(pFile.Get()));
    }

    std::ofstream(folder + "\\Overlay.psh") << "ps_1_1\nnot an instruction r0\n";
    {
        const LogCapture log;
        ComPtr<ID3DXBuffer> pFallback = AssembleOverlayShader(hProgram);
        ASSERT_TRUE(pFallback);
        EXPECT_EQ(Code(pResource.Get()), Code(pFallback.Get()));
        EXPECT_FALSE(log.Contains("Failed to assemble overlay shader.")) << log.Text();
    }
    {
        const LogCapture log;
        EXPECT_FALSE(AssembleOverlayShader(hNoResource));
        EXPECT_TRUE(log.Contains("Failed to assemble overlay shader.\n"));
        const std::string text = log.Text();
        EXPECT_GT(text.size(), text.find("Failed to assemble overlay shader.\n") + 40)
            << "the assembler's text follows: " << text;
    }
    DeleteFileA((folder + "\\Overlay.psh").c_str());
}
class DesktopOnRealDevice : public testing::Test
{
protected:
    DesktopStateGuard m_Desktop;
    DesktopProbeApp m_App;
};

TEST_F(DesktopOnRealDevice, TheShaderHandsOverBt601)
{
    ASSERT_EQ(m_App.Create(GetModuleHandleA(nullptr)), S_OK);
    ASSERT_TRUE(m_App.IsRenderingToDesktop());
    ASSERT_TRUE(m_App.HasOverlayShader());
    ASSERT_TRUE(m_App.m_pRenderer->bShaderConverted);
    const D3DPRESENT_PARAMETERS& pp = m_App.PresentParameters();
    const UINT nWidth = pp.BackBufferWidth;
    const UINT nHeight = pp.BackBufferHeight;
    ASSERT_GE(nWidth, 256u);

    // Six stripes in the top half, a red ramp of 256 columns below.
    ComPtr<IDirect3DSurface9> pSurface;
    ASSERT_EQ(S_OK, m_App.WallpaperTexture()->GetSurfaceLevel(0, pSurface.GetAddressOf()));
    IDirect3DDevice9* pDevice = m_App.Device();
    const D3DCOLOR stripes[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
    const UINT nStripe = nWidth / 6;
    for (UINT i = 0; i < 6; ++i)
    {
        const RECT rc = {static_cast<LONG>(i * nStripe), 0, static_cast<LONG>((i + 1) * nStripe),
                         static_cast<LONG>(nHeight / 2)};
        ASSERT_EQ(S_OK, pDevice->ColorFill(pSurface.Get(), &rc, stripes[i]));
    }
    for (UINT x = 0; x < 256; ++x)
    {
        const RECT rc = {static_cast<LONG>(x), static_cast<LONG>(nHeight / 2), static_cast<LONG>(x + 1),
                         static_cast<LONG>(nHeight)};
        ASSERT_EQ(S_OK, pDevice->ColorFill(pSurface.Get(), &rc, D3DCOLOR_XRGB(x, 255 - x, x / 2)));
    }
    ASSERT_EQ(S_OK, m_App.CopyWallpaperFrame());
    const RecordingDesktopRenderer& renderer = *m_App.m_pRenderer;
    ASSERT_EQ(1, renderer.nFrames);

    auto check = [&](UINT x, UINT y, D3DCOLOR rgb)
    {
        const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        const Yuv expected = Bt601(r, g, b);
        const uint32_t got = renderer.Pixel(x, y);
        const int gotY = (got >> 16) & 0xFF, gotV = (got >> 8) & 0xFF, gotU = got & 0xFF;
        EXPECT_LE(std::fabs(gotY - expected.y), 2.0) << "Y at " << x << "," << y << " of " << std::hex << rgb;
        EXPECT_LE(std::fabs(gotV - expected.v), 2.0) << "V at " << x << "," << y << " of " << std::hex << rgb;
        EXPECT_LE(std::fabs(gotU - expected.u), 2.0) << "U at " << x << "," << y << " of " << std::hex << rgb;
    };
    for (UINT i = 0; i < 6; ++i)
        check(i * nStripe + nStripe / 2, nHeight / 4, stripes[i]);
    for (UINT x = 0; x < 256; ++x)
        check(x, nHeight * 3 / 4, D3DCOLOR_XRGB(x, 255 - x, x / 2));
}
} // namespace
