// DXUtil's fog and gamma on the recording device; rectangles and texture
// loading on the real one.

#include <gmock/gmock.h>

#include <d3dx9.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Utils/ComPtr.h"
#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/DiskStorage.h"
#include "Engine/Utils/MetaStorage.h"
#include "Support/RecordingDevice.h"
#include "Support/SuiteDevice.h"
#include "Support/TestDevice.h"
#include "Support/TestPaths.h"

using testing::Contains;
using testing::Not;

namespace
{
// Direct3D takes float render states as the DWORD with the same bits, so expected values are
// copied bit by bit; a cast would convert the number instead.
DWORD Bits(float fValue)
{
    DWORD nBits;
    std::memcpy(&nBits, &fValue, sizeof(nBits));
    return nBits;
}

class DXUtilRecording : public testing::Test
{
protected:
    void SetUp() override { CDeviceStateCache::Instance().SetDevice(&m_Device); }
    // The cache outlives the test and the recording device does not, so its pointer is taken out
    // before the fixture is destroyed.
    void TearDown() override { CDeviceStateCache::Instance().SetDevice(nullptr); }

    // "SetRenderState(state, value)" as the device records it.
    static std::string Set(D3DRENDERSTATETYPE state, DWORD nValue)
    {
        // The text is made by RecordedCall itself, so an expected call has the same format as a
        // recorded one.
        RecordedCall call{"SetRenderState", {static_cast<uint64_t>(state), nValue}, {}};
        return call.Text();
    }

    RecordingDevice m_Device;
};
} // namespace

TEST_F(DXUtilRecording, FogSettingsSetTheirStates)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    struct Row
    {
        const char* name;
        FogSettings fog;
        bool bTable;
        DWORD nFogEnable;
        bool bLinear;
    };
    // Vertex fog is enabled only if its mode is not D3DFOG_NONE, table fog in every case. Linear
    // mode sets start and end, the others the density, even when the fog is off.
    const Row rows[] = {
        {"vertex fog off still sets colour and density",
         {0xFF102030, D3DFOG_NONE, FALSE, 0.25f, 5, 50},
         false,
         0,
         false},
        {"exponential vertex fog", {0xFF405060, D3DFOG_EXP, FALSE, 0.5f, 5, 50}, false, 1, false},
        {"linear vertex fog with range", {0xFF708090, D3DFOG_LINEAR, TRUE, 0.75f, 10, 90}, false, 1, true},
        {"table fog is always on", {0xFFA0B0C0, D3DFOG_NONE, TRUE, 0.125f, 5, 50}, true, 1, false},
        {"linear table fog", {0xFFD0E0F0, D3DFOG_LINEAR, FALSE, 0.5f, 20, 80}, true, 1, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        cache.SetDevice(&m_Device);
        // Range fog starts on: it is never switched off.
        cache.SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
        // Read before the settings are applied, to show that the values the mode does not use are
        // left alone.
        const DWORD nStart = cache.GetRenderState(D3DRS_FOGSTART);
        const DWORD nDensity = cache.GetRenderState(D3DRS_FOGDENSITY);
        // Drops the calls made by the preparation, so the ones examined below come from the
        // settings alone.
        m_Device.ClearCalls();
        if (row.bTable)
            row.fog.ApplyTableFog();
        else
            row.fog.Apply();

        const std::vector<std::string> calls = m_Device.CallTexts("SetRenderState");
        EXPECT_EQ(cache.GetRenderState(D3DRS_FOGENABLE), row.nFogEnable);
        EXPECT_THAT(calls, Contains(Set(D3DRS_FOGCOLOR, row.fog.m_Color)));
        const D3DRENDERSTATETYPE mode = row.bTable ? D3DRS_FOGTABLEMODE : D3DRS_FOGVERTEXMODE;
        EXPECT_EQ(cache.GetRenderState(mode), static_cast<DWORD>(row.fog.m_Mode));
        // Vertex and table fog exclude each other: setting one mode has to leave the other at
        // D3DFOG_NONE.
        EXPECT_EQ(cache.GetRenderState(row.bTable ? D3DRS_FOGVERTEXMODE : D3DRS_FOGTABLEMODE), 0u);
        if (row.bLinear)
        {
            EXPECT_THAT(calls, Contains(Set(D3DRS_FOGSTART, Bits(row.fog.m_fStart))));
            EXPECT_THAT(calls, Contains(Set(D3DRS_FOGEND, Bits(row.fog.m_fEnd))));
            EXPECT_EQ(cache.GetRenderState(D3DRS_FOGDENSITY), nDensity);
        }
        else
        {
            EXPECT_THAT(calls, Contains(Set(D3DRS_FOGDENSITY, Bits(row.fog.m_fDensity))));
            EXPECT_EQ(cache.GetRenderState(D3DRS_FOGSTART), nStart);
        }
        // Holds for the rows without range fog as well, since their settings leave the state as it
        // was.
        EXPECT_EQ(cache.GetRenderState(D3DRS_RANGEFOGENABLE), static_cast<DWORD>(TRUE));
    }
}

TEST_F(DXUtilRecording, GammaRampStartsFromTheSavedRampEveryTime)
{
    // A calibrated 16-bit ramp: used as reported, not shifted.
    D3DGAMMARAMP reported;
    // Three different curves, so that mixed up channels would be noticed. Red runs over the full
    // 16 bits, as 255 × 257 is 65,535, and blue falls while the others rise.
    for (int i = 0; i < 256; ++i)
    {
        reported.red[i] = static_cast<WORD>(i * 257);
        reported.green[i] = static_cast<WORD>(i * 200);
        reported.blue[i] = static_cast<WORD>(65535 - i * 100);
    }
    // Set before the first call, so this is the ramp the device reports when it is saved.
    m_Device.SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &reported);

    D3DGAMMARAMP ramp;
    DXUtil::ApplyGammaRamp(&m_Device, DXUtil::GammaLinear, 1.0);
    m_Device.GetGammaRamp(0, &ramp);
    EXPECT_EQ(std::memcmp(&ramp, &reported, sizeof(ramp)), 0);
    EXPECT_THAT(m_Device.CallTexts("SetGammaRamp"), Contains("SetGammaRamp(0, 0)"));

    // Halves the saved ramp: red entry 2 goes from 514 to 257, and blue entry 255 from 40,035 to
    // 20,017 with the fraction cut off.
    DXUtil::ApplyGammaRamp(&m_Device, DXUtil::GammaLinear, 0.5);
    m_Device.GetGammaRamp(0, &ramp);
    EXPECT_EQ(ramp.red[1], reported.red[1]) << "entries 0 and 1 keep their values";
    EXPECT_EQ(ramp.red[2], reported.red[2] / 2);
    EXPECT_EQ(ramp.blue[255], reported.blue[255] / 2);

    // If a call worked on the ramp now set, a factor of 1 would keep the halved values. Getting
    // the reported ramp back shows that each call starts from the saved one.
    DXUtil::ApplyGammaRamp(&m_Device, DXUtil::GammaLinear, 1.0);
    m_Device.GetGammaRamp(0, &ramp);
    EXPECT_EQ(std::memcmp(&ramp, &reported, sizeof(ramp)), 0) << "calls do not accumulate";
}

TEST(DXUtilGamma, TransferFunctions)
{
    struct Row
    {
        const char* name;
        DXUtil::GammaFunction pfn;
        WORD nValue;
        double fParameter;
        WORD nExpected;
    };
    // Linear multiplies, cuts off the fraction and clamps to 0..65,535. Power scales the value to
    // 0..1 and raises it to 1 / gamma: 16,384 is about a quarter, so gamma 2 takes the root and
    // gives about half, 32,767, and gamma 0.5 squares it to a sixteenth, 4,096. Gammas of zero and
    // below have no usable exponent and return the value as it came.
    const Row rows[] = {
        {"linear identity", DXUtil::GammaLinear, 40000, 1.0, 40000},
        {"linear truncates", DXUtil::GammaLinear, 3, 0.5, 1},
        {"linear holds at the top", DXUtil::GammaLinear, 40000, 2.0, 65535},
        {"linear never below zero", DXUtil::GammaLinear, 40000, -1.0, 0},
        {"power identity", DXUtil::GammaPower, 32768, 1.0, 32768},
        {"power brightens", DXUtil::GammaPower, 16384, 2.0, 32767},
        {"power darkens", DXUtil::GammaPower, 16384, 0.5, 4096},
        {"power of zero gamma keeps the value", DXUtil::GammaPower, 16384, 0.0, 16384},
        {"power of negative gamma keeps the value", DXUtil::GammaPower, 16384, -2.0, 16384},
        {"power keeps the ends", DXUtil::GammaPower, 65535, 1.7, 65535},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.pfn(row.nValue, row.fParameter), row.nExpected);
    }
}

TEST_F(DXUtilRecording, ProjectToScreenUsesTheCachedTransformsAndTheViewport)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // The camera looks straight at the world's origin, so that point falls on the middle of the
    // view whatever the field of view.
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
    cache.SetTransform(D3DTS_VIEW, &view);
    cache.SetTransform(D3DTS_PROJECTION, &projection);
    // The origin of the viewport is not added.
    const D3DVIEWPORT9 viewport = {100, 50, 320, 200, 0.0f, 1.0f};
    m_Device.SetViewport(&viewport);

    D3DXVECTOR3 screen;
    EXPECT_EQ(DXUtil::ProjectToScreen(&screen, D3DXVECTOR3(0, 0, 0)), &screen);
    // The middle of a 320 by 200 viewport is (160, 100); with the viewport's own origin it would
    // be (260, 150).
    EXPECT_FLOAT_EQ(screen.x, 160.0f);
    EXPECT_FLOAT_EQ(screen.y, 100.0f);

    // The cache is shared by the whole program, so later tests would otherwise start with this
    // camera.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    cache.SetTransform(D3DTS_VIEW, &identity);
    cache.SetTransform(D3DTS_PROJECTION, &identity);
}

namespace
{
// The device stays in the state cache for the whole suite.
class DXUtilDevice : public SharedDevice<64, 64>
{
protected:
    static void SetUpTestSuite()
    {
        // The base class makes the device, so it has to run before the pointer is handed to the
        // cache. TearDownTestSuite goes the opposite way: cache first, device last.
        SharedDevice::SetUpTestSuite();
        CDeviceStateCache::Instance().SetDevice(Device());
    }
    static void TearDownTestSuite()
    {
        CDeviceStateCache& cache = CDeviceStateCache::Instance();
        cache.ReleaseDeviceObjects();
        cache.SetDevice(nullptr);
        SharedDevice::TearDownTestSuite();
    }

    // A 4 × 4 texture of one colour.
    static ComPtr<IDirect3DTexture9> SolidTexture(D3DCOLOR colour)
    {
        ComPtr<IDirect3DTexture9> pTexture;
        // The managed pool lets the texture be locked and filled directly.
        EXPECT_TRUE(SUCCEEDED(
            Device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, pTexture.GetAddressOf(), nullptr)));
        D3DLOCKED_RECT rect;
        if (pTexture && SUCCEEDED(pTexture->LockRect(0, &rect, nullptr, 0)))
        {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch)[x] = colour;
            pTexture->UnlockRect(0);
        }
        return pTexture;
    }

    static void Clear() { Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0); }
};

// An 8 × 8 A8R8G8B8 cube map of one level; D3DX under Wine cannot save one.
void WriteCubeDds(const std::string& path)
{
    // The four bytes of the signature and the 124 of the header make 128, or 32 words. Words that
    // are not set stay zero, among them the mip count in word 7.
    uint32_t header[32] = {};
    std::memcpy(&header[0], "DDS ", 4);
    header[1] = 124;
    header[2] = 0x1 | 0x2 | 0x4 | 0x1000; // caps, height, width, pixel format
    header[3] = 8;
    header[4] = 8;
    header[19] = 32;
    header[20] = 0x40 | 0x1; // RGB with alpha
    header[22] = 32;
    header[23] = 0x00FF0000;
    header[24] = 0x0000FF00;
    header[25] = 0x000000FF;
    header[26] = 0xFF000000;
    header[27] = 0x1000 | 0x8;   // texture, complex
    header[28] = 0x200 | 0xFC00; // cube map, all faces
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof(header));
    // The pixels follow the header face by face, 64 for each of six faces, with no mip levels in
    // between. All are the same opaque grey, so the order of the faces does not matter.
    const std::vector<uint32_t> faces(6 * 8 * 8, 0xFF808080u);
    out.write(reinterpret_cast<const char*>(faces.data()), faces.size() * sizeof(uint32_t));
}
} // namespace

TEST_F(DXUtilDevice, DrawScreenRectGivesTextureTimesAlphaAndRestoresStates)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // These states get values unlike those the drawing needs, so that leaving out the restoring
    // would show in the comparison below.
    cache.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    cache.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    cache.SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);
    cache.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    std::vector<DWORD> renderBefore, stageBefore;
    // Records all states the cache keeps and not just the four above, so a state the drawing
    // changes without restoring is found too.
    for (unsigned i = 0; i < CDeviceStateCache::kRenderStateCount; ++i)
        renderBefore.push_back(cache.GetRenderState(static_cast<D3DRENDERSTATETYPE>(i)));
    for (unsigned s = 0; s < 2; ++s)
        for (unsigned t = 0; t < CDeviceStateCache::kStageTypeCount; ++t)
            stageBefore.push_back(cache.GetTextureStageState(s, static_cast<D3DTEXTURESTAGESTATETYPE>(t)));

    const ComPtr<IDirect3DTexture9> pTexture = SolidTexture(0xFFC86432);
    Clear();
    Device()->BeginScene();
    // Right and bottom are exclusive: the rectangle covers pixels 16 to 47 across and 8 to 39
    // down. The checks at its corners and just outside would show a shift of one pixel.
    const RECT rect = {16, 8, 48, 40};
    DXUtil::DrawScreenRect(Device(), &rect, pTexture.Get(), 128, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true,
                           0xFFFFFFFF);
    Device()->EndScene();

    const std::vector<uint32_t> pixels = s_pDevice->ReadPixels();
    ASSERT_FALSE(pixels.empty());
    // 0xC8, 0x64, 0x32 at half alpha over black.
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 30, 20), 0x643219, 3))
        << std::hex << s_pDevice->PixelAt(pixels, 30, 20);
    EXPECT_EQ(s_pDevice->PixelAt(pixels, 16, 8) != 0, true) << "the top-left pixel is covered";
    EXPECT_EQ(s_pDevice->PixelAt(pixels, 47, 39) != 0, true) << "the bottom-right pixel is covered";
    EXPECT_EQ(s_pDevice->PixelAt(pixels, 48, 20), 0u);
    EXPECT_EQ(s_pDevice->PixelAt(pixels, 30, 40), 0u);

    for (unsigned i = 0; i < CDeviceStateCache::kRenderStateCount; ++i)
        EXPECT_EQ(cache.GetRenderState(static_cast<D3DRENDERSTATETYPE>(i)), renderBefore[i]) << "render state " << i;
    for (unsigned s = 0; s < 2; ++s)
        for (unsigned t = 0; t < CDeviceStateCache::kStageTypeCount; ++t)
            EXPECT_EQ(cache.GetTextureStageState(s, static_cast<D3DTEXTURESTAGESTATETYPE>(t)),
                      stageBefore[s * CDeviceStateCache::kStageTypeCount + t])
                << "stage " << s << " type " << t;
    // And the device holds what the cache says.
    DWORD nValue = 0;
    Device()->GetRenderState(D3DRS_TEXTUREFACTOR, &nValue);
    EXPECT_EQ(nValue, 0x12345678u);
    Device()->GetRenderState(D3DRS_ZENABLE, &nValue);
    EXPECT_EQ(nValue, static_cast<DWORD>(D3DZB_TRUE));
    // The device keeps a reference to a texture that is set, and it is shared with the tests that
    // follow.
    Device()->SetTexture(0, nullptr);
}

TEST_F(DXUtilDevice, DrwaRectMakesItsBuffersOnce)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    const ComPtr<IDirect3DTexture9> pTexture = SolidTexture(0xFF20C040);
    // Memory is compared as a difference, since other buffers may already be counted. No earlier
    // test of this suite may call DrwaRect, or its buffers would be part of these starting values.
    const int32_t nVertexBytes = cache.GetVertexBufferMemory();
    const int32_t nIndexBytes = cache.GetIndexBufferMemory();

    Clear();
    Device()->BeginScene();
    DXUtil::DrwaRect(Device(), 8, 8, 16, 16, pTexture.Get());
    const int32_t nVertexBytesAfterFirst = cache.GetVertexBufferMemory();
    DXUtil::DrwaRect(Device(), 40, 8, 16, 16, pTexture.Get());
    Device()->EndScene();
    // Takes the texture and both buffers off the shared device, which would otherwise keep
    // references to them after this test.
    Device()->SetTexture(0, nullptr);
    Device()->SetStreamSource(0, nullptr, 0, 0);
    Device()->SetIndices(nullptr);

    // The first call makes room for 5,000 vertices of 24 bytes and 40,000 indices of 2 bytes. The
    // second must find these buffers and add nothing.
    EXPECT_EQ(nVertexBytesAfterFirst - nVertexBytes, 5000 * 24);
    EXPECT_EQ(cache.GetVertexBufferMemory(), nVertexBytesAfterFirst);
    EXPECT_EQ(cache.GetIndexBufferMemory() - nIndexBytes, 40000 * 2);

    const std::vector<uint32_t> pixels = s_pDevice->ReadPixels();
    ASSERT_FALSE(pixels.empty());
    // Here the numbers are a position and a size: the rectangles cover 8 to 23 and 40 to 55
    // across, and 8 to 23 down. The black pixels at x = 30 and y = 30 lie between and below them.
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 15, 15), 0x20C040));
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 47, 15), 0x20C040));
    EXPECT_EQ(s_pDevice->PixelAt(pixels, 30, 15), 0u);
    EXPECT_EQ(s_pDevice->PixelAt(pixels, 15, 30), 0u);
    EXPECT_EQ(cache.GetRenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE)) << "its states stay set";

    // Nothing happens without a device.
    DXUtil::DrwaRect(nullptr, 0, 0, 4, 4, pTexture.Get());
}

TEST_F(DXUtilDevice, TexturesLoadFromTheMainStorage)
{
    // Files written beside the test's output, mounted for this test only.
    const ComPtr<IDirect3DTexture9> pPicture = SolidTexture(0xFF336699);
    ASSERT_TRUE(SUCCEEDED(
        D3DXSaveTextureToFileA(TestPaths::Output("picture.png").c_str(), D3DXIFF_PNG, pPicture.Get(), nullptr)));
    WriteCubeDds(TestPaths::Output("cube.dds"));
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before it is loaded.
    std::ofstream(TestPaths::Output("broken.png"), std::ios::binary) << "not a picture";
    {
        // The cube with a header claiming 2^32 - 1 mip levels.
        std::ifstream cube(TestPaths::Output("cube.dds"), std::ios::binary);
        std::string endless((std::istreambuf_iterator<char>(cube)), std::istreambuf_iterator<char>());
        // Makes sure that a full header and some pixels were read before its bytes are changed.
        ASSERT_GT(endless.size(), 128u);
        // Bytes 28 to 31 are word 7 of the header, the mip count.
        std::memset(&endless[28], 0xFF, 4);
        std::ofstream(TestPaths::Output("endless.dds"), std::ios::binary) << endless;
    }

    // The main storage is given the address of this local object, so it is removed again at the
    // end of the test.
    Storage::CDiskStorage folder;
    folder.SetRootPath(TestPaths::Output(""));
    GetMainStorage().AddStorage(&folder, true);

    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // Every failed load below has to leave both totals as they were, including those that find the
    // file and reject its content.
    const int32_t nLoaded = cache.GetLoadedTextureMemory();
    const int32_t nTotal = cache.GetTotalMemory();
    EXPECT_EQ(DXUtil::LoadTextureFromStorage("missing.png"), nullptr);
    EXPECT_EQ(DXUtil::LoadTextureFromStorage("broken.png"), nullptr);
    EXPECT_EQ(DXUtil::LoadCubeTextureFromStorage("missing.dds"), nullptr);
    EXPECT_EQ(DXUtil::LoadCubeTextureFromStorage("endless.dds"), nullptr);
    EXPECT_EQ(DXUtil::LoadTextureFromStorage("endless.dds"), nullptr);
    EXPECT_EQ(cache.GetLoadedTextureMemory(), nLoaded);
    EXPECT_EQ(cache.GetTotalMemory(), nTotal);

    ComPtr<IDirect3DTexture9> pLoaded;
    // The loader returns a plain pointer with a reference that the caller owns. Attach takes it
    // over without adding another, so the texture is freed with the ComPtr.
    pLoaded.Attach(DXUtil::LoadTextureFromStorage("picture.png"));
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(cache.GetLoadedTextureMemory() - nLoaded, static_cast<int32_t>(GetTextureBytes(pLoaded.Get())));

    D3DXIMAGE_INFO info = {};
    ComPtr<IDirect3DTexture9> pSized;
    // The file's 4 by 4 picture is scaled to the requested 16 by 16, while the info still
    // describes the file.
    pSized.Attach(DXUtil::LoadTextureFromStorageEx("picture.png", 16, 16, 1, D3DFMT_A8R8G8B8, 0, D3DPOOL_MANAGED,
                                                   D3DX_FILTER_POINT, D3DX_DEFAULT, &info));
    ASSERT_NE(pSized, nullptr);
    D3DSURFACE_DESC desc;
    pSized->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(info.Width, 4u) << "the source's own size";

    // Read anew, because the two textures loaded above have raised the total since the first
    // reading.
    const int32_t nBeforeCube = cache.GetLoadedTextureMemory();
    ComPtr<IDirect3DCubeTexture9> pLoadedCube;
    pLoadedCube.Attach(DXUtil::LoadCubeTextureFromStorage("cube.dds"));
    ASSERT_NE(pLoadedCube, nullptr);
    pLoadedCube->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(cache.GetLoadedTextureMemory() - nBeforeCube,
              static_cast<int32_t>(GetCubeTextureBytes(pLoadedCube.Get())));

    GetMainStorage().RemoveStorage(&folder);
}

// The size comes from the 64 by 64 device of the fixture. Without a device the function returns
// false.
TEST_F(DXUtilDevice, RenderTargetDescription)
{
    D3DSURFACE_DESC desc = {};
    EXPECT_TRUE(DXUtil::GetRenderTargetDesc(Device(), &desc));
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 64u);
    EXPECT_FALSE(DXUtil::GetRenderTargetDesc(nullptr, &desc));
}
