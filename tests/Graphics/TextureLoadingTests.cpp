// Texture loading: DDS mip skipping (tables and mutated files), the format
// choosers, loads from memory with their retry and counters, alpha made
// from colour and the environment cube registry.

#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/ComPtr.h"
#include "Graphics/Effects/TextureLoading.h"
#include "Support/SuiteDevice.h"
#include "Support/LogCapture.h"
#include "TestDdsFile.h"

namespace
{
// Copies the bytes because the offset need not be aligned for a 32-bit read. The four bytes must
// lie inside the file.
uint32_t At(const std::vector<uint8_t>& file, size_t at)
{
    uint32_t v;
    std::memcpy(&v, file.data() + at, 4);
    return v;
}
} // namespace

TEST(TextureLoadingTest, SkipDdsMipLevelsTable)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        uint32_t nSkip;
        // The bytes of the skipped levels. It also serves as the expected result: 0 means the call
        // must return false, and the fields after it are then not looked at.
        size_t nShorter; // 0: unchanged
        uint32_t nWidth, nHeight, nMips;
        uint8_t nFirstKept; // the level whose data comes first
    };
    // Has the right mark but is shorter than the 128 bytes of a header.
    std::vector<uint8_t> sixty(60, 0);
    std::memcpy(sixty.data(), "DDS ", 4);
    // Loses its last 8 bytes, the whole 1x1 level, while the header still counts seven levels.
    std::vector<uint8_t> lying = Dds("DXT1", 64, 64, 7);
    lying.resize(lying.size() - 8);
    // In the first row the levels of 1024 and 512 go: 256 * 256 blocks of 8 bytes are 524288, 128
    // * 128 blocks are 131072, together 655360. In the third row the sides 16, 8 and 4 are whole
    // blocks and can go, but 2 is not, so three levels are skipped although ten were asked for.
    const Case cases[] = {
        {"DXT1 1024, skip 2", Dds("DXT1", 1024, 1024, 11), 2, 655360, 256, 256, 9, 2},
        {"DXT5 256, skip 1", Dds("DXT5", 256, 256, 9), 1, 65536, 128, 128, 8, 1},
        {"more than the chain: stops at part blocks", Dds("DXT1", 16, 16, 5), 10, 128 + 32 + 8, 2, 2, 2, 3},
        {"uncompressed", Dds("ARGB", 64, 64, 7), 1, 0, 0, 0, 0, 0},
        {"a 60-byte file", sixty, 1, 0, 0, 0, 0, 0},
        {"a 2x2 DXT1 chain", Dds("DXT1", 2, 2, 2), 1, 0, 0, 0, 0, 0},
        {"a side not of whole blocks", Dds("DXT1", 6, 8, 3), 1, 0, 0, 0, 0, 0},
        {"a chain longer than the file", lying, 1, 0, 0, 0, 0, 0},
        {"a cube", Dds("DXT1", 64, 64, 7, 0xFE00), 1, 0, 0, 0, 0, 0},
        {"a volume", Dds("DXT1", 64, 64, 7, 0x200000), 1, 0, 0, 0, 0, 0},
        {"a single level", Dds("DXT1", 64, 64, 1), 1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> reduced;
        const bool bReduced = SkipDdsMipLevels(c.file.data(), c.file.size(), c.nSkip, reduced);
        EXPECT_EQ(bReduced, c.nShorter != 0);
        if (!bReduced)
        {
            // A refusal must leave the output empty, so that a caller cannot take it for a reduced
            // file.
            EXPECT_TRUE(reduced.empty());
            continue;
        }
        EXPECT_EQ(c.file.size() - reduced.size(), c.nShorter);
        // Offsets 16, 12 and 28 are where Dds() puts width, height and level count. The header
        // must describe the first kept level, or the data after it would be read at the wrong
        // size.
        EXPECT_EQ(At(reduced, 16), c.nWidth);
        EXPECT_EQ(At(reduced, 12), c.nHeight);
        EXPECT_EQ(At(reduced, 28), c.nMips);
        // Dds() fills each level with its own number, so the first byte after the header tells
        // which level it belongs to.
        EXPECT_EQ(reduced[128], c.nFirstKept) << "the data starts at the first kept level";
    }
}

TEST(TextureLoadingTest, MipLevelsToSkipFollowTheWidthRatio)
{
    // 1024 halved twice gives 256. For 1000 and 300 one halving gives 500 and a second would give
    // 250, less than asked for, so the answer is 1.
    EXPECT_EQ(GetMipLevelsToSkip(1024, 256), 2u);
    EXPECT_EQ(GetMipLevelsToSkip(1000, 300), 1u);
    EXPECT_EQ(GetMipLevelsToSkip(1024, 1024), 0u);
    EXPECT_EQ(GetMipLevelsToSkip(256, 1024), 0u);
    // A zero on either side means nothing to skip, and must not end in a division by zero or an
    // endless halving.
    EXPECT_EQ(GetMipLevelsToSkip(1024, 0), 0u);
    EXPECT_EQ(GetMipLevelsToSkip(0, 256), 0u);
}

// Needs a suite name of its own: googletest does not let TEST and TEST_F share one suite.
class TextureLoadingDeviceTest : public SuiteDevice<>
{
};

TEST_F(TextureLoadingDeviceTest, HeadersThatLieAboutTheirSizesAreMissingTextures)
{
    // The first two rows need 64-bit sums: 65536 * 65536 * 4 is 2 to the 34th, and 2147483647
    // rounds up to 2 to the 29th blocks a side, which at 8 bytes a block makes 2 to the 61st. In
    // the next ones the file holds just one image of what its header promises: the 1024 bytes of
    // the top level, one 16x16 DXT1 image of 128 bytes, or one 8x8 slice of 256 bytes.
    const struct
    {
        const char* pszName;
        std::vector<uint8_t> file;
        const char* pszLine;
    } rows[] = {
        {"Huge.dds", CutTo(WithValueAt(WithValueAt(Dds("ARGB", 32, 32, 1), 12, 65536), 16, 65536), 128 + 4096),
         "its DDS header claims 17179869184 bytes of images, the file holds 4096"},
        {"Endless.dds", WithValueAt(WithValueAt(Dds("DXT1", 4, 4, 1), 12, 2147483647), 16, 2147483647),
         "its DDS header claims 2305843009213693952 bytes of images, the file holds 8"},
        {"ShortChain.dds", CutTo(Dds("DXT5", 32, 32, 6), 128 + 1024), "bytes of images, the file holds 1024"},
        {"OneFaceCube.dds", Dds("DXT1", 16, 16, 1, 0x200 | 0xFC00), "bytes of images, the file holds 128"},
        {"ThinVolume.dds", WithValueAt(Dds("ARGB", 8, 8, 1, 0x200000), 24, 64), "bytes of images, the file holds 256"},
        {"HeaderOnly.dds", CutTo(Dds("DXT1", 8, 8, 1), 100), "its DDS header is cut short (100 bytes)"},
        {"Unknown.dds", WithValueAt(Dds("DXT1", 8, 8, 1), 84, MAKEFOURCC('D', 'X', '1', '0')),
         "its DDS pixel format is none the loader knows"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        // A new capture for each row, so that the counts of one below belong to this file alone.
        LogCapture log;
        TextureLoadInfo info;
        info.name = row.pszName;
        EXPECT_EQ(LoadTextureFromMemory(row.file.data(), row.file.size(), info, 0, D3DFMT_UNKNOWN), nullptr);
        EXPECT_EQ(log.Count(std::string("Error loading texture ") + row.pszName + ": "), 1u) << log.Text();
        EXPECT_EQ(log.Count(row.pszLine), 1u) << log.Text();
    }
    // A whole chain still loads.
    const std::vector<uint8_t> whole = Dds("DXT5", 32, 32, 6);
    TextureLoadInfo info;
    info.name = "Whole.dds";
    ComPtr<IDirect3DTexture9> pTexture;
    pTexture.Attach(LoadTextureFromMemory(whole.data(), whole.size(), info, 0, D3DFMT_UNKNOWN));
    EXPECT_NE(pTexture, nullptr);
}

TEST_F(TextureLoadingDeviceTest, MutatedDdsFilesNeverGrowAndFailuresAreLogged)
{
    // The fixed seed gives the same files on every run, so a failure can be repeated. Adding or
    // removing a call to random() changes all the files that follow.
    std::mt19937 random(17);
    const std::vector<std::vector<uint8_t>> seeds = {Dds("DXT1", 64, 64, 7), Dds("DXT5", 32, 16, 6),
                                                     Dds("DXT3", 16, 16, 5), Dds("ARGB", 8, 8, 4)};
    // Thirteen offsets, matching the % 13 below. All lie far enough inside the 128-byte header for
    // a 4-byte write, and 87 and 88 overlap the field at 84 and each other on purpose of no
    // alignment.
    const size_t fields[] = {4, 8, 12, 16, 20, 28, 76, 80, 84, 87, 88, 108, 112};
    int nReduced = 0, nLoaded = 0;
    for (int n = 0; n < 10000; ++n)
    {
        std::vector<uint8_t> file = seeds[random() % seeds.size()];
        switch (random() % 3)
        {
        case 0:
        {
            // Ten values, matching the % 10 below: zero, small and odd sizes, and numbers large
            // enough to overflow a 32-bit product.
            const uint32_t values[] = {0, 1, 3, 4, 7, 13, 0xFFFFFFFF, 0x80000000, 1u << 16, uint32_t(random())};
            const uint32_t v = values[random() % 10];
            std::memcpy(file.data() + fields[random() % 13], &v, 4);
            break;
        }
        // The new size runs from 0 to the full length, so an empty file and an uncut one are both
        // possible.
        case 1: file.resize(random() % (file.size() + 1)); break;
        default: file[random() % file.size()] ^= uint8_t(1u << (random() % 8)); break;
        }
        const uint32_t nSkip = random() % 12;
        std::vector<uint8_t> reduced;
        if (SkipDdsMipLevels(file.data(), file.size(), nSkip, reduced))
        {
            ++nReduced;
            // What a reduced file must keep: it is shorter than the source, has some data after
            // its header, and that data is the unchanged tail of the source. Skipping one level of
            // the 64x64 DXT1 seed leaves 696 of 2744 data bytes, which start at 128 + 2048 in the
            // source.
            ASSERT_LT(reduced.size(), file.size());
            ASSERT_GT(reduced.size(), 128u);
            ASSERT_EQ(std::memcmp(reduced.data() + 128, file.data() + (file.size() - (reduced.size() - 128)),
                                  reduced.size() - 128),
                      0);
        }
        // Only every 40th file, 250 in all, goes through the full load on the device.
        if (n % 40 == 0)
        {
            LogCapture log;
            TextureLoadInfo info;
            info.name = "Mutant.dds";
            info.nMipLevelsToSkip = nSkip;
            ComPtr<IDirect3DTexture9> pTexture;
            pTexture.Attach(LoadTextureFromMemory(file.data(), file.size(), info, 0, D3DFMT_UNKNOWN));
            nLoaded += pTexture != nullptr;
            if (!pTexture)
            {
                // A mutant may load or fail, but a failure must be logged exactly once.
                EXPECT_EQ(log.Count("Error loading texture Mutant.dds: "), 1u);
            }
        }
    }
    // Without these lower bounds the test would also pass if every mutant were refused and the
    // checks above never ran.
    EXPECT_GT(nReduced, 100);
    EXPECT_GT(nLoaded, 10);
}

TEST_F(TextureLoadingDeviceTest, ChoosersGiveFormatsTheDeviceTakes)
{
    for (const auto choose :
         {&ChooseAlphaFormat, &ChooseDiffuseAlphaFormat, &ChooseOpaqueFormat, &ChooseLightMapFormat})
    {
        const D3DFORMAT format = choose(m_pDevice);
        // An assertion, because asking whether an unknown format is usable would say nothing about
        // the chooser.
        ASSERT_NE(format, D3DFMT_UNKNOWN);
        EXPECT_TRUE(IsTextureFormatUsable(m_pDevice, format, false));
    }
    EXPECT_EQ(ChooseOpaqueFormat(m_pDevice), D3DFMT_X8R8G8B8);
    EXPECT_EQ(ChooseAlphaFormat(m_pDevice), D3DFMT_A8R8G8B8);
    // The code is built from letters that name no real format, so the device has to refuse it.
    EXPECT_FALSE(IsTextureFormatUsable(m_pDevice, D3DFORMAT(MAKEFOURCC('N', 'O', 'N', 'E')), true));
    EXPECT_EQ(ChooseOpaqueFormat(nullptr), D3DFMT_UNKNOWN);
}

TEST_F(TextureLoadingDeviceTest, LoadsAreCountedAndLargeRequestsRetriedAtHalfSize)
{
    const std::vector<uint8_t> file = Dds("ARGB", 8, 8, 1);
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // Both counters are shared by the whole program and may already hold bytes from other loads,
    // so only the differences are compared.
    const int32_t nLoadedBefore = cache.GetLoadedTextureMemory();
    const uint32_t nManagedBefore = CResourceManager::Instance().GetTextureBytes();
    TextureLoadInfo info;
    info.name = "Plain.dds";
    ComPtr<IDirect3DTexture9> pTexture;
    pTexture.Attach(LoadTextureFromMemory(file.data(), file.size(), info, 0, D3DFMT_UNKNOWN));
    ASSERT_NE(pTexture, nullptr);
    const unsigned nBytes = GetTextureBytes(pTexture.Get());
    // The file holds one level of 256 bytes, but the texture gets the levels down to 1x1: 256 + 64
    // + 16 + 4 = 340.
    EXPECT_EQ(nBytes, 8u * 8 * 4 + 4 * 4 * 4 + 2 * 2 * 4 + 4) << "the whole chain";
    EXPECT_EQ(unsigned(cache.GetLoadedTextureMemory() - nLoadedBefore), nBytes);
    EXPECT_EQ(CResourceManager::Instance().GetTextureBytes() - nManagedBefore, nBytes);

    // The extension library fits a request past the device's limit to the
    // limit itself, so such a request succeeds at once.
    D3DCAPS9 caps;
    m_pDevice->GetDeviceCaps(&caps);
    LogCapture log;
    info.nWidth = caps.MaxTextureWidth * 2;
    info.nHeight = 4;
    pTexture.Attach(LoadTextureFromMemory(file.data(), file.size(), info, 1, D3DFMT_A8R8G8B8));
    ASSERT_NE(pTexture, nullptr) << log.Text();
    D3DSURFACE_DESC desc;
    pTexture->GetLevelDesc(0, &desc);
    EXPECT_LE(desc.Width, caps.MaxTextureWidth);

    // A header claiming more levels than its sides allow never reaches the
    // extension library (which would loop for half a minute).
    LogCapture impossible;
    std::vector<uint8_t> endless = file;
    // Bytes 28 to 31 are the level count; all ones read as 4294967295.
    endless[28] = endless[29] = endless[30] = endless[31] = 0xFF;
    // The same info is reused, so the oversized request from above has to be taken back first.
    info.nWidth = info.nHeight = 0;
    EXPECT_EQ(LoadTextureFromMemory(endless.data(), endless.size(), info, 0, D3DFMT_UNKNOWN), nullptr);
    EXPECT_EQ(impossible.Count("Error loading texture Plain.dds: its DDS header claims 4294967295 mip levels\n"), 1u);

    // A corrupt image: retried once at 4096, not at 1024.
    const std::vector<uint8_t> corrupt(300, 0x5A);
    for (const uint32_t nSide : {4096u, 1024u})
    {
        SCOPED_TRACE(nSide);
        LogCapture failures;
        info.name = "Corrupt.dds";
        info.nWidth = info.nHeight = nSide;
        EXPECT_EQ(LoadTextureFromMemory(corrupt.data(), corrupt.size(), info, 0, D3DFMT_UNKNOWN), nullptr);
        // The failed retry must not log the texture's own error a second time.
        EXPECT_EQ(failures.Count("Error loading texture Corrupt.dds: "), 1u);
        EXPECT_EQ(failures.Count("Trying to load half sized texture: FAILED\n"), nSide >= 2048 ? 1u : 0u);
        // "Error loading texture" does not contain "Error: ", so the first failure is not counted
        // here. The one match at 4096 comes with the retry.
        EXPECT_EQ(failures.Count("Error: "), nSide >= 2048 ? 1u : 0u);
    }
}

TEST_F(TextureLoadingDeviceTest, AlphaFromColourWithAndWithoutThreshold)
{
    ComPtr<IDirect3DTexture9> pTexture;
    ASSERT_EQ(m_pDevice->CreateTexture(4, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, pTexture.GetAddressOf(), nullptr),
              D3D_OK);
    // The alpha bytes differ from the results expected below, so a texel left untouched would be
    // noticed.
    const uint32_t texels[4] = {0x12040404, 0x34050505, 0x00030609, 0xFFC08040};
    const auto fill = [&]
    {
        D3DLOCKED_RECT locked;
        pTexture->LockRect(0, &locked, nullptr, 0);
        // The texture is one row high, so the pitch plays no part and a single copy fills it.
        std::memcpy(locked.pBits, texels, sizeof(texels));
        pTexture->UnlockRect(0);
    };
    const auto read = [&](int i)
    {
        D3DLOCKED_RECT locked;
        pTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
        const uint32_t v = static_cast<const uint32_t*>(locked.pBits)[i];
        pTexture->UnlockRect(0);
        return v;
    };
    fill();
    MakeAlphaFromColour(pTexture.Get(), true);
    EXPECT_EQ(read(0), 0x00040404u) << "grey 4: transparent";
    EXPECT_EQ(read(1), 0xFF050505u) << "grey 5: opaque";
    EXPECT_EQ(read(2), 0xFF030609u) << "grey 6";
    // The first call has overwritten the alpha, so the texels are restored before the second mode
    // is tried.
    fill();
    MakeAlphaFromColour(pTexture.Get(), false);
    // Without the threshold the alpha is the grey value itself: (3 + 6 + 9) / 3 = 6, and (0xC0 +
    // 0x80 + 0x40) / 3 = 0x80. With it the same grey 6 gave 0xFF.
    EXPECT_EQ(read(2), 0x06030609u);
    EXPECT_EQ(read(3), 0x80C08040u);

    ComPtr<IDirect3DTexture9> pCompressed;
    ASSERT_EQ(m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, pCompressed.GetAddressOf(), nullptr),
              D3D_OK);
    LogCapture log;
    // Compressed blocks have no texel to write alpha into one by one, so the call is expected to
    // log one error and return.
    MakeAlphaFromColour(pCompressed.Get(), false);
    EXPECT_EQ(log.Count("Error in src/Graphics/TexMap, line "), 1u);
}

TEST_F(TextureLoadingDeviceTest, TheCubeRegistryHoldsItsOwnReference)
{
    ComPtr<IDirect3DCubeTexture9> pCube;
    ASSERT_EQ(m_pDevice->CreateCubeTexture(4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, pCube.GetAddressOf(), nullptr),
              D3D_OK);
    RegisterEnvironmentCube("Sky", pCube.Get());
    EXPECT_EQ(FindEnvironmentCube("Sky"), pCube.Get());
    EXPECT_EQ(FindEnvironmentCube("Other"), nullptr);
    // Release returns the count that is left, so an AddRef and Release pair reads it without
    // changing it.
    pCube->AddRef();
    EXPECT_EQ(pCube->Release(), 2u) << "ours and the registry's";
    ClearEnvironmentCubes();
    EXPECT_EQ(FindEnvironmentCube("Sky"), nullptr);
    pCube->AddRef();
    // Clearing must give back the registry's reference as well as forget the name, which leaves
    // only the one held here.
    EXPECT_EQ(pCube->Release(), 1u);
}
