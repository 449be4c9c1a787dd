// Texture maps: frames, address modes and transforms on a driven clock,
// loading through the texture cache, the loaders' formats by extension, and
// environment cubes from face images.

#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Utils/MetaStorage.h"
#include "Graphics/Effects/TextureLoading.h"
#include "Support/SuiteDevice.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"
#include "Engine/Utils/DiskStorage.h"

namespace
{
// Checks texture maps on two levels. The plain tests give maps made-up texture pointers and step
// the global timer by hand through DrivenClock, so that frame numbers and scroll offsets come out
// exact. The MapDeviceTest fixture builds small image files in memory, loads them through a
// CTextureCache on the suite's device and reads texels back to see which format, alpha or cube
// face resulted. The main storage, the environment cubes and the environment camera are shared by
// all maps, so its TearDown resets them.
class DrivenClock
{
public:
    DrivenClock()
    {
        // In debug mode the clock moves by a set step per UpdateFrame instead of by elapsed time,
        // which is what Advance relies on.
        SetGlobalTimerMode(kTimerModeDebug);
        GetGlobalTimer()->Reset(0.0f);
    }
    // The timer is global, so real mode has to come back even when a test leaves early at a failed
    // ASSERT; a destructor does that.
    ~DrivenClock() { SetGlobalTimerMode(kTimerModeReal); }
    static void Advance(float fSeconds)
    {
        // The speed serves as the length of one debug frame, so Advance(0.5f) moves a map that
        // runs at 2 frames per second by one frame.
        GetGlobalTimer()->SetSpeed(fSeconds);
        GetGlobalTimer()->UpdateFrame();
    }
};

// Stand-in textures: the maps only pass the pointers on.
IDirect3DBaseTexture9* Fake(int n)
{
    // Adding 1 keeps Fake(0) away from null, and the factor gives each n its own address: Fake(3)
    // is 0x4000.
    return reinterpret_cast<IDirect3DBaseTexture9*>(static_cast<uintptr_t>(0x1000 * (n + 1)));
}

TextureMapSource Source(std::vector<std::string> textures, int32_t nAddressModes = 0)
{
    TextureMapSource source;
    // The type name is Diffuse even for sources that a LightMap or EnvironmentMap loads, so in
    // these tests the kind of map comes from the C++ class.
    source.typeName = "Diffuse";
    source.nAddressModes = nAddressModes;
    source.textures = std::move(textures);
    return source;
}
} // namespace

TEST(MapTest, FramesFollowTheFrameTimer)
{
    DrivenClock clock;
    DiffuseMap map;
    for (int i = 0; i < 4; ++i)
        map.AddTexture(Fake(i));
    EXPECT_EQ(map.GetFrameIndex(), 0) << "no rate";
    map.SetFrameRate(2);
    // At 2 frames per second each step of 0.5 s is one frame, and after frame 3 of four the index
    // wraps to 0.
    const int expected[] = {0, 1, 2, 3, 0, 1};
    for (const int nFrame : expected)
    {
        EXPECT_EQ(map.GetFrameIndex(), nFrame);
        EXPECT_EQ(map.GetTexture(), Fake(nFrame));
        EXPECT_TRUE(map.HasChanged()) << "animated frames always count as changed";
        clock.Advance(0.5f);
    }
    // Six steps have put the clock at 3 s, yet the expected frame counts from 0: (0 - 1.2) * 2 =
    // -2.4. Setting the start therefore also restarts the map's own time.
    map.SetFrameStart(1.2f);
    EXPECT_EQ(map.GetFrameIndex(), 1) << "-2.4 frames: floor -3, from the end of four";
    clock.Advance(0.5f);
    // Half a second later (0.5 - 1.2) * 2 = -1.4 floors to -2, which counted from the end of four
    // is frame 2.
    EXPECT_EQ(map.GetFrameIndex(), 2);

    DiffuseMap two;
    two.AddTexture(Fake(0));
    two.AddTexture(Fake(1));
    // An index set by hand does not wrap: 3 is past the two textures and gives null, while -1
    // below gives the first texture.
    two.SetFrame(3);
    EXPECT_EQ(two.GetTexture(), nullptr);
    two.SetFrame(1);
    EXPECT_EQ(two.GetTexture(), Fake(1));
    two.SetFrame(-1);
    EXPECT_EQ(two.GetTexture(), Fake(0));
    two.ClearTextures();
}

TEST(MapTest, AddressWordTransformsAndChanges)
{
    DrivenClock clock;
    DiffuseMap map;
    CTextureCache cache;
    // With no texture names nothing is loaded and the name stays "Unloaded", but the address modes
    // are still taken from the source.
    map.Load(Source({}, 0x24), {}, cache, "");
    EXPECT_EQ(map.GetName(), "Unloaded");
    EXPECT_EQ(map.GetAddressU(), D3DTADDRESS_MIRROR);
    EXPECT_EQ(map.GetAddressV(), D3DTADDRESS_CLAMP);
    // HasChanged clears the flag that it returns, so a second call without a change in between
    // gives false.
    EXPECT_TRUE(map.HasChanged());
    EXPECT_FALSE(map.HasChanged()) << "taken";

    map.AddTexture(Fake(0));
    // Clears whatever AddTexture left in the flag, so that the check below sees just the effect of
    // UpdateTransform.
    map.HasChanged();
    map.UpdateTransform();
    D3DXMATRIX identity;
    EXPECT_TRUE(map.GetTransformMatrix() == *D3DXMatrixIdentity(&identity)) << "no animation";
    EXPECT_FALSE(map.HasChanged());
    EXPECT_EQ(map.GetTransformFlags(), 0u);

    TexCoordAnimation scroll;
    // The scroll is per second: after 2 s, 0.5 gives 1.0 and -0.25 gives -0.5.
    scroll.fScrollU = 0.5f;
    scroll.fScrollV = -0.25f;
    map.SetTexCoordAnimation(scroll, 0);
    clock.Advance(2);
    map.UpdateTransform();
    const D3DXMATRIX& m = map.GetTransformMatrix();
    EXPECT_FLOAT_EQ(m._41, 1.0f);
    EXPECT_FLOAT_EQ(m._42, -0.5f);
    // A coordinate pair enters the texture matrix with 1 as its third component, so row 3 is the
    // one that moves it; the offset must stand there as well as in row 4.
    EXPECT_FLOAT_EQ(m._31, 1.0f) << "the translation for two coordinates";
    EXPECT_FLOAT_EQ(m._32, -0.5f);
    // 2 equals D3DTTFF_COUNT2, two transformed coordinates; 0 above equals D3DTTFF_DISABLE.
    EXPECT_EQ(map.GetTransformFlags(), 2u);
    EXPECT_TRUE(map.HasChanged());
}

TEST(MapTest, EnvironmentMatrixSendsWorldZToCubeY)
{
    // This map has neither cube nor camera, and UpdateTransform must cope with that. The index
    // 0x10000 equals D3DTSS_TCI_CAMERASPACENORMAL. The matrix values are checked with a loaded
    // cube, in FaceImagesFillTheCubeAndASecondMapSharesIt.
    EnvironmentMap map;
    map.UpdateTransform();
    EXPECT_EQ(map.GetTexCoordIndex(), 0x10000u);
    EXPECT_EQ(map.GetTexture(), nullptr);
}

// Fixture for maps that load images. A name that is missing from the in-memory table passed to
// Load can still be found in m_Folder, because that folder is part of the main storage while a
// test runs.
class MapDeviceTest : public SuiteDevice<>
{
protected:
    void SetUp() override
    {
        SuiteDevice::SetUp();
        m_Folder = TestPaths::FreshFolder("MapImages");
        m_Disk.SetRootPath(m_Folder);
        GetMainStorage().AddStorage(&m_Disk, false);
    }
    void TearDown() override
    {
        // The main storage was given the address of a member, so it has to let go before the
        // fixture is destroyed.
        GetMainStorage().RemoveStorage(&m_Disk);
        // The cubes are device resources kept outside the maps, so they are dropped before the
        // base class takes the device down.
        ClearEnvironmentCubes();
        // A test may have set the address of its own local matrix, which is gone by now and must
        // not reach the next test.
        Map::SetEnvironmentCamera(nullptr);
        SuiteDevice::TearDown();
    }

    // An uncompressed 4 x 4 DDS file of one colour (the extension library
    // here writes no DDS).
    static std::string DdsFile(D3DCOLOR colour)
    {
        // 128 bytes are the 4-byte magic and the 124-byte header; fields not written below stay
        // zero.
        std::string file(128, '\0');
        const auto put = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
        std::memcpy(&file[0], "DDS ", 4);
        // By file offset: 4 is the header size, 8 the flags, 12 and 16 height and width, 20 the
        // bytes per row (4 texels of 4 bytes), 76 to 88 the pixel format with 32 bits per texel.
        put(4, 124), put(8, 0x100F), put(12, 4), put(16, 4), put(20, 16), put(76, 32), put(80, 0x41), put(88, 32);
        // The masks for red, green, blue and alpha describe A8R8G8B8, the same layout as D3DCOLOR,
        // so the colour can be appended below as it is.
        put(92, 0xFF0000), put(96, 0xFF00), put(100, 0xFF), put(104, 0xFF000000), put(108, 0x1000);
        for (int i = 0; i < 16; ++i)
            file.append(reinterpret_cast<const char*>(&colour), 4);
        return file;
    }
    // An image file of 4 x 4 texels of one colour in the file format.
    std::string ImageFile(D3DXIMAGE_FILEFORMAT fileFormat, D3DCOLOR colour, D3DFORMAT format = D3DFMT_A8R8G8B8)
    {
        // The format argument plays no part for DDS, whose bytes are A8R8G8B8 in any case.
        if (fileFormat == D3DXIFF_DDS)
            return DdsFile(colour);
        ComPtr<IDirect3DTexture9> pTexture;
        EXPECT_EQ(m_pDevice->CreateTexture(4, 4, 1, 0, format, D3DPOOL_MANAGED, pTexture.GetAddressOf(), nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked;
        pTexture->LockRect(0, &locked, nullptr, 0);
        // Pitch counts bytes and may be larger than the 16 bytes of a row, so it is divided by 4
        // to index 32-bit texels. Formats of another texel size would not fit this loop.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = colour;
        pTexture->UnlockRect(0);
        ComPtr<ID3DXBuffer> pBuffer;
        const HRESULT hr = D3DXSaveTextureToFileInMemory(pBuffer.GetAddressOf(), fileFormat, pTexture.Get(), nullptr);
        EXPECT_EQ(hr, D3D_OK);
        // EXPECT_EQ does not leave the function, and after a failed save there may be no buffer to
        // read.
        if (FAILED(hr))
            return std::string();
        return std::string(static_cast<const char*>(pBuffer->GetBufferPointer()), pBuffer->GetBufferSize());
    }
    void WriteImage(const std::string& name, const std::string& bytes)
    {
        // Binary mode keeps bytes that look like newlines unchanged. The temporary stream closes
        // at the end of the statement, so the file is complete before a map loads it.
        std::ofstream(m_Folder + "\\" + name, std::ios::binary) << bytes;
    }
    static D3DFORMAT FormatOf(IDirect3DBaseTexture9* pTexture)
    {
        D3DSURFACE_DESC desc = {};
        // The cast is unchecked: the caller must pass a 2D texture that is not null.
        static_cast<IDirect3DTexture9*>(pTexture)->GetLevelDesc(0, &desc);
        return desc.Format;
    }
    static uint32_t Texel(IDirect3DBaseTexture9* pTexture)
    {
        D3DLOCKED_RECT locked;
        auto* p2D = static_cast<IDirect3DTexture9*>(pTexture);
        p2D->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
        // One texel stands for the whole image, since the images here have a single colour. The
        // texture must be lockable and have 32 bits per texel.
        const uint32_t v = *static_cast<const uint32_t*>(locked.pBits);
        p2D->UnlockRect(0);
        return v;
    }

    std::string m_Folder;
    Storage::CDiskStorage m_Disk;
};

TEST_F(MapDeviceTest, TheCacheSharesTexturesPerNameAndKind)
{
    const std::string stone = ImageFile(D3DXIFF_DDS, 0xFF808080);
    // The table holds pointers to the strings, so these must live as long as the table is used.
    const TextureImageBytes images = {{"Stone.dds", &stone}};
    CTextureCache cache;
    DiffuseMap first, second;
    LightMap light;
    first.Load(Source({"Stone.dds"}), images, cache, "");
    second.Load(Source({"Stone.dds"}), images, cache, "");
    light.Load(Source({"Stone.dds"}), images, cache, "");
    EXPECT_TRUE(first.WasLoadedHere());
    EXPECT_FALSE(second.WasLoadedHere()) << "two Diffuse maps load once";
    EXPECT_TRUE(light.WasLoadedHere()) << "a Light map loads its own";
    EXPECT_EQ(cache.GetCount(), 2u);
    EXPECT_EQ(first.GetTexture(), second.GetTexture());
    EXPECT_NE(first.GetTexture(), light.GetTexture());

    // Loose.dds is on disk but not in the table, so its load has to fall back to the main storage.
    // Nowhere.dds is in neither, which leaves a null texture and one log line.
    WriteImage("Loose.dds", stone);
    LogCapture log;
    DiffuseMap loose, missing;
    loose.Load(Source({"Loose.dds"}), images, cache, "");
    EXPECT_NE(loose.GetTexture(), nullptr) << "from the main storage";
    missing.Load(Source({"Nowhere.dds"}), images, cache, "");
    EXPECT_EQ(missing.GetTexture(), nullptr);
    EXPECT_EQ(log.Count("FAILED to find and load texture: Nowhere.dds\n"), 1u);
    // Not from the cache: loaded here, whether or not a texture came of it.
    const std::string empty;
    DiffuseMap blank;
    blank.Load(Source({"Empty.dds"}), {{"Empty.dds", &empty}}, cache, "");
    for (const DiffuseMap* pMap : {&missing, &blank})
        EXPECT_TRUE(pMap->WasLoadedHere());
}

TEST_F(MapDeviceTest, LoadersChooseFormatsByTheExactExtension)
{
    const std::string png = ImageFile(D3DXIFF_PNG, 0xFF202020);
    const std::string dds = ImageFile(D3DXIFF_DDS, 0xFF404040);
    // Names that differ in case share the same bytes, so a different result can come from nothing
    // but the spelling of the extension.
    const TextureImageBytes images = {{"a.png", &png}, {"b.PNG", &png}, {"c.DDS", &dds}, {"d.dds", &dds}};
    CTextureCache cache;
    DiffuseMap lower, upper;
    lower.Load(Source({"a.png"}), images, cache, "");
    upper.Load(Source({"b.PNG"}), images, cache, "");
    EXPECT_EQ(FormatOf(lower.GetTexture()), D3DFMT_A8R8G8B8) << "the alpha chooser";
    EXPECT_EQ(FormatOf(upper.GetTexture()), D3DFMT_X8R8G8B8) << "\".PNG\" is not \".png\": the opaque chooser";

    // Both names hold grey 0x40 with alpha 0xFF. An alpha of 0x40 after loading therefore shows
    // that it was computed from the colour.
    AlphaMap capitals, plain;
    capitals.Load(Source({"c.DDS"}), images, cache, "");
    plain.Load(Source({"d.dds"}), images, cache, "");
    EXPECT_EQ(FormatOf(capitals.GetTexture()), D3DFMT_A8R8G8B8);
    EXPECT_EQ(Texel(capitals.GetTexture()), 0x40404040u) << "the file's format, then alpha from colour";
    EXPECT_EQ(Texel(plain.GetTexture()), 0xFF404040u) << "a .dds keeps its own alpha";
}

TEST_F(MapDeviceTest, AThresholdAlphaIsNoneBelowGreyFive)
{
    // The greys lie on both sides of the threshold: 4 gives alpha 0 and 5 gives 0xFF. The files
    // are written from X8R8G8B8, so the alpha has to come from the colour.
    const std::string grey4 = ImageFile(D3DXIFF_BMP, 0xFF040404, D3DFMT_X8R8G8B8);
    const std::string grey5 = ImageFile(D3DXIFF_BMP, 0xFF050505, D3DFMT_X8R8G8B8);
    const TextureImageBytes images = {{"grey4.bmp", &grey4}, {"grey5.bmp", &grey5}};
    CTextureCache cache;
    DiffuseAlphaMap dark, light;
    dark.Load(Source({"grey4.bmp"}, 1), images, cache, "");
    light.Load(Source({"grey5.bmp"}, 1), images, cache, "");
    EXPECT_EQ(Texel(dark.GetTexture()) >> 24, 0u);
    EXPECT_EQ(Texel(light.GetTexture()) >> 24, 0xFFu);
}

TEST_F(MapDeviceTest, FaceImagesFillTheCubeAndASecondMapSharesIt)
{
    // Entry 0 is for the extra leading image, entries 1 to 6 are for the faces in D3DCUBEMAP_FACES
    // order. Distinct colours make swapped faces show.
    const D3DCOLOR colours[7] = {0xFF111111, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    std::vector<std::string> files;
    TextureImageBytes images;
    std::vector<std::string> names;
    for (int i = 0; i < 7; ++i)
        files.push_back(ImageFile(D3DXIFF_BMP, colours[i], D3DFMT_X8R8G8B8));
    // A loop of its own, because the table stores addresses of elements of files, and a vector
    // that still grows may move them.
    for (int i = 0; i < 7; ++i)
    {
        names.push_back("face" + std::to_string(i) + ".bmp");
        images[names.back()] = &files[size_t(i)];
    }
    const auto faceTexel = [](IDirect3DCubeTexture9* pCube, int nFace)
    {
        ComPtr<IDirect3DSurface9> pSurface;
        pCube->GetCubeMapSurface(D3DCUBEMAP_FACES(nFace), 0, pSurface.GetAddressOf());
        D3DLOCKED_RECT locked;
        pSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        // The source images are X8R8G8B8, so the top byte carries no colour and is masked off here
        // and in the expected value.
        const uint32_t v = *static_cast<const uint32_t*>(locked.pBits) & 0xFFFFFF;
        pSurface->UnlockRect();
        return v;
    };

    for (const bool bSeven : {true, false})
    {
        SCOPED_TRACE(bSeven ? "seven names" : "six names");
        // Seven names are a 2D image followed by six faces. Six names are the faces alone, and the
        // first of them serves as the 2D texture too.
        TextureMapSource source = Source(bSeven ? names : std::vector<std::string>(names.begin() + 1, names.end()));
        source.nWidth = source.nHeight = 4;
        CTextureCache cache;
        EnvironmentMap map;
        map.Load(source, images, cache, bSeven ? "seven/" : "six/");
        ASSERT_NE(map.GetCubeTexture(), nullptr);
        for (int nFace = 0; nFace < 6; ++nFace)
            EXPECT_EQ(faceTexel(map.GetCubeTexture(), nFace), colours[nFace + 1] & 0xFFFFFF) << "face " << nFace;
        EXPECT_EQ(map.GetTextureCount(), 1) << "the first image is the 2D texture";
        EXPECT_EQ(map.GetTexture(), map.GetCubeTexture());
        // 0x30000 equals D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR; a map without a cube uses the
        // camera-space normal instead.
        EXPECT_EQ(map.GetTexCoordIndex(), 0x30000u);

        // Read after the first map has loaded, so a counter that stays the same means the second
        // map loaded no image again.
        const int32_t nLoaded = CDeviceStateCache::Instance().GetLoadedTextureMemory();
        EnvironmentMap second;
        second.Load(source, images, cache, bSeven ? "seven/" : "six/");
        EXPECT_EQ(second.GetCubeTexture(), map.GetCubeTexture()) << "from the registry";
        EXPECT_EQ(CDeviceStateCache::Instance().GetLoadedTextureMemory(), nLoaded) << "no face loaded";
    }

    // With a cube and a camera, world z becomes the cube's y.
    EnvironmentMap map;
    TextureMapSource six = Source(std::vector<std::string>(names.begin() + 1, names.end()));
    six.nWidth = six.nHeight = 4;
    CTextureCache cache;
    map.Load(six, images, cache, "matrix/");
    D3DXMATRIX view;
    D3DXMatrixIdentity(&view);
    Map::SetEnvironmentCamera(&view);
    map.UpdateTransform();
    D3DXVECTOR3 z(0, 0, 1), out;
    // TransformNormal leaves out the translation, so this checks the rotation alone. With an
    // identity view, camera space and world space agree.
    D3DXVec3TransformNormal(&out, &z, &map.GetTransformMatrix());
    EXPECT_NEAR(out.x, 0, 1e-6f);
    EXPECT_NEAR(out.y, 1, 1e-6f);
    EXPECT_NEAR(out.z, 0, 1e-6f);
    // 3 equals D3DTTFF_COUNT3: a cube lookup needs three coordinates.
    EXPECT_EQ(map.GetTransformFlags(), 3u);
}

TEST_F(MapDeviceTest, ACombinedMapTakesTheColourUnderItsOwnAlpha)
{
    const std::string colour = DdsFile(0xFF336699);
    const std::string alpha = DdsFile(0x80FFFFFF);
    const std::string small = ImageFile(D3DXIFF_BMP, 0xFF000000, D3DFMT_X8R8G8B8);
    const TextureImageBytes images = {{"Leaf.dds", &colour}, {"LeafAlpha.dds", &alpha}, {"Other.bmp", &small}};
    CTextureCache cache;
    DiffuseMap diffuse;
    diffuse.Load(Source({"Leaf.dds"}), images, cache, "");
    DiffuseAlphaMap combined;
    // The diffuse map has to be loaded first, since its name and its colour go into the combined
    // texture.
    combined.LoadCombined(Source({"LeafAlpha.dds"}), images, cache, &diffuse);
    EXPECT_EQ(combined.GetName(), "Leaf.ddsLeafAlpha.dds") << "cached under both names";
    // The alpha 0x80 comes from LeafAlpha.dds and the colour 336699 from Leaf.dds.
    EXPECT_EQ(Texel(combined.GetTexture()), 0x80336699u);

    DiffuseAlphaMap again;
    again.LoadCombined(Source({"LeafAlpha.dds"}), images, cache, &diffuse);
    EXPECT_FALSE(again.WasLoadedHere());
    EXPECT_EQ(again.GetTexture(), combined.GetTexture());

    DiffuseAlphaMap none;
    // Without a diffuse map there is nothing to combine, so the name is that of the alpha file
    // alone.
    none.LoadCombined(Source({"Other.bmp"}), images, cache, nullptr);
    EXPECT_EQ(none.GetName(), "Other.bmp");
}

TEST_F(MapDeviceTest, ADdsCubeFileIsTheMapsCubeAndReplacesTheRegistryEntry)
{
    // Six 4 x 4 faces of their own colours behind a cube header.
    std::string cube = DdsFile(0);
    // Keeps the header and drops the 16 texels of DdsFile, so that the six faces can follow
    // directly.
    cube.resize(128);
    // The caps are texture and complex; the second word says cube map with all six faces present.
    const uint32_t caps = 0x1008, caps2 = 0xFE00;
    std::memcpy(&cube[108], &caps, 4);
    std::memcpy(&cube[112], &caps2, 4);
    for (uint32_t nFace = 0; nFace < 6; ++nFace)
    {
        const uint32_t colour = 0xFF000000 | (0x20 * (nFace + 1));
        for (int i = 0; i < 16; ++i)
            cube.append(reinterpret_cast<const char*>(&colour), 4);
    }
    const TextureImageBytes images = {{"Sky.dds", &cube}};
    CTextureCache cache;
    EnvironmentMap first, second;
    first.Load(Source({"Sky.dds"}), images, cache, "");
    ASSERT_NE(first.GetCubeTexture(), nullptr);
    EXPECT_EQ(first.GetTextureCount(), 0) << "the map shows the cube";
    EXPECT_EQ(FindEnvironmentCube("Sky.dds"), first.GetCubeTexture());
    // Unlike cubes made from face images, which a second map shares, a cube file is loaded anew
    // for each map, and the registry entry then names the latest cube.
    second.Load(Source({"Sky.dds"}), images, cache, "");
    ASSERT_NE(second.GetCubeTexture(), nullptr);
    EXPECT_NE(second.GetCubeTexture(), first.GetCubeTexture()) << "a cube of its own";
    EXPECT_EQ(FindEnvironmentCube("Sky.dds"), second.GetCubeTexture());

    // A file that is no cube: logged, and the map keeps the cube it had.
    const std::string corrupt(300, '\x5A');
    LogCapture log;
    second.Load(Source({"Broken.dds"}), {{"Broken.dds", &corrupt}}, cache, "");
    EXPECT_EQ(log.Count("Error creating EnvironmentMap Broken.dds: "), 1u);
    EXPECT_EQ(second.GetCubeTexture(), FindEnvironmentCube("Sky.dds"));
}

TEST_F(MapDeviceTest, ADdsHeaderClaimingEndlessMipLevelsNeverReachesTheCubeLoaders)
{
    // A cube file, then a face image, each of 4 x 4 texels whose header
    // claims 2^32 - 1 levels.
    std::string endless = DdsFile(0xFF336699);
    // Offset 28 holds the number of mip levels; four bytes of 0xFF make 4,294,967,295.
    std::memset(&endless[28], 0xFF, 4);
    std::string cube = endless;
    const uint32_t caps = 0x1008, caps2 = 0xFE00;
    std::memcpy(&cube[108], &caps, 4);
    std::memcpy(&cube[112], &caps2, 4);
    // The first face came along with the header; each append takes the texels alone, from byte 128
    // to the end.
    for (int nFace = 1; nFace < 6; ++nFace)
        cube.append(endless, 128, std::string::npos);
    const std::string face = ImageFile(D3DXIFF_BMP, 0xFF0000FF, D3DFMT_X8R8G8B8);
    // endless.bmp holds DDS bytes under another extension, so the check of the level count has to
    // go by content and not by name.
    const TextureImageBytes images = {{"Endless.dds", &cube}, {"endless.bmp", &endless}, {"face.bmp", &face}};

    LogCapture log;
    CTextureCache cache;
    EnvironmentMap fromFile;
    fromFile.Load(Source({"Endless.dds"}), images, cache, "");
    EXPECT_EQ(fromFile.GetCubeTexture(), nullptr);
    EXPECT_EQ(log.Count("Error loading texture Endless.dds: its DDS header claims 4294967295 mip levels\n"), 1u);

    TextureMapSource faces = Source({"endless.bmp", "face.bmp", "face.bmp", "face.bmp", "face.bmp", "face.bmp"});
    faces.nWidth = faces.nHeight = 4;
    EnvironmentMap fromFaces;
    fromFaces.Load(faces, images, cache, "");
    EXPECT_EQ(log.Count("Error loading texture endless.bmp: its DDS header claims 4294967295 mip levels\n"), 1u);
    ASSERT_NE(fromFaces.GetCubeTexture(), nullptr) << "the other faces still load";
    // The first image is the one that failed, so there is no 2D texture although the cube exists.
    EXPECT_EQ(fromFaces.GetTextureCount(), 0);
}
