// The generated textures on the real device: each file loads through D3DX
// with the format, size and mip levels it was made with, and its texels
// come back within DXT's error of the pixels before compression (the
// generator's sample blocks).

#include <gtest/gtest.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Utils/ComPtr.h"
#include "Support/SuiteDevice.h"
#include "Support/TestDevice.h"

namespace
{
// What one file must come back as. Textures are square, so nSize stands for width and height;
// nLevels includes the top level. Files with bOpaque set are the ones whose alpha is checked texel
// by texel.
struct TExpected
{
    const char* pszName;
    D3DFORMAT format;
    UINT nSize;
    UINT nLevels;
    bool bCube;
    bool bOpaque;
};

// A full mip chain runs down to 1x1: 512 needs 10 levels, 256 needs 9 and 128 needs 8. Entries
// with one level hold the top image only. Find searches this table, so a file named by a probe or
// a test must have its row here.
const TExpected kTextures[] = {
    {"Stone.dds", D3DFMT_DXT1, 512, 10, false, true},         {"Brick.dds", D3DFMT_DXT1, 512, 10, false, true},
    {"Slate.dds", D3DFMT_DXT1, 512, 10, false, true},         {"Wood.dds", D3DFMT_DXT1, 512, 10, false, true},
    {"Bark.dds", D3DFMT_DXT1, 512, 10, false, true},          {"Leaves.dds", D3DFMT_DXT5, 512, 10, false, false},
    {"Grass.dds", D3DFMT_DXT1, 512, 10, false, true},         {"Iron.dds", D3DFMT_DXT1, 256, 9, false, true},
    {"Glass.dds", D3DFMT_DXT5, 256, 9, false, false},         {"Water_diffuse.dds", D3DFMT_DXT1, 256, 9, false, true},
    {"Water_bump.dds", D3DFMT_A8R8G8B8, 256, 9, false, true}, {"fog_map.png", D3DFMT_A8R8G8B8, 256, 1, false, false},
    {"Skybox_PosX.dds", D3DFMT_DXT1, 512, 1, false, true},    {"Skybox_NegX.dds", D3DFMT_DXT1, 512, 1, false, true},
    {"Skybox_PosY.dds", D3DFMT_DXT1, 512, 1, false, true},    {"Skybox_NegY.dds", D3DFMT_DXT1, 512, 1, false, true},
    {"Skybox_PosZ.dds", D3DFMT_DXT1, 512, 1, false, true},    {"Skybox_NegZ.dds", D3DFMT_DXT1, 512, 1, false, true},
    {"Environment.dds", D3DFMT_DXT1, 128, 8, true, true},
};

// A DXT block keeps each texel within this of its source, per channel, and
// the block's mean error below the second figure.
constexpr int kTexelTolerance = 24;
// The mean is taken over 16 texels of 4 channels, so the errors of a block may add up to 320.
// Thirteen errors of 24 still pass (312 / 64 = 4.875), fourteen do not (5.25).
constexpr double kBlockTolerance = 5.0;

// One 4x4 block of source pixels, with x and y its top left texel within the given face and level.
// The texels run row by row.
struct TProbe
{
    std::string name;
    UINT nFace = 0, nLevel = 0, x = 0, y = 0;
    uint32_t texels[16] = {}; // RRGGBBAA
};

std::string Environment(const char* pszName)
{
    const char* pszValue = std::getenv(pszName);
    // A std::string must not be built from a null pointer, so an unset variable becomes an empty
    // string.
    return pszValue ? pszValue : "";
}

// A file that cannot be opened gives an empty vector, which Load takes as failure.
std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each line holds a name, then face, level, x and y in decimal, then sixteen texels in hex. A file
// that cannot be opened gives no probes, which the test's minimum count catches.
std::vector<TProbe> ReadProbes()
{
    std::vector<TProbe> probes;
    std::ifstream in(Environment("ASHGROVE_TEXTURE_PROBES"));
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        TProbe probe;
        fields >> probe.name >> probe.nFace >> probe.nLevel >> probe.x >> probe.y;
        // std::hex stays in force on a stream until it is changed, so each read sets the base and
        // puts it back.
        for (uint32_t& texel : probe.texels)
            fields >> std::hex >> texel >> std::dec;
        // A blank line, or one with too few or unreadable fields, leaves the stream failed and is
        // skipped without a message.
        if (fields)
            probes.push_back(probe);
    }
    return probes;
}

// A loaded file: a 2D texture or a cube.
struct TLoaded
{
    // Filled by D3DX from the file itself, so it can be compared with the texture that was really
    // created. At most one of the two pointers below is set; both stay null when loading failed.
    D3DXIMAGE_INFO info = {};
    ComPtr<IDirect3DTexture9> pTexture;
    ComPtr<IDirect3DCubeTexture9> pCube;

    UINT Levels() const { return pCube ? pCube->GetLevelCount() : pTexture ? pTexture->GetLevelCount() : 0; }
    // The face matters for a cube only. The result stays null when nothing was loaded, so callers
    // check it before use.
    ComPtr<IDirect3DSurface9> Surface(UINT nFace, UINT nLevel) const
    {
        ComPtr<IDirect3DSurface9> pSurface;
        if (pCube)
            pCube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(nFace), nLevel, pSurface.GetAddressOf());
        else if (pTexture)
            pTexture->GetSurfaceLevel(nLevel, pSurface.GetAddressOf());
        return pSurface;
    }
};

// Nothing is drawn here: the shared device only creates the textures and the surfaces that D3DX
// decodes into.
class TextureLoad : public SharedDevice<64, 64>
{
protected:
    // The file as it ships: levels and format from the file, no filtering.
    static TLoaded Load(const TExpected& texture)
    {
        TLoaded loaded;
        const std::vector<char> bytes = ReadFile(Environment("ASHGROVE_TEXTURES") + "/" + texture.pszName);
        // Both pointers are still null at this point, and the tests report that as a failed load.
        if (bytes.empty())
            return loaded;
        const UINT nBytes = static_cast<UINT>(bytes.size());
        // The result codes are not looked at; a failure shows as a null pointer. Managed textures
        // keep a copy in system memory, which is what lets Decode read them back. For 2D files the
        // NONPOW2 size keeps the dimensions as stored instead of rounding them up to a power of
        // two.
        if (texture.bCube)
            D3DXCreateCubeTextureFromFileInMemoryEx(s_pDevice->Device(), bytes.data(), nBytes, D3DX_DEFAULT,
                                                    D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                    D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, &loaded.info, nullptr,
                                                    loaded.pCube.GetAddressOf());
        else
            D3DXCreateTextureFromFileInMemoryEx(s_pDevice->Device(), bytes.data(), nBytes, D3DX_DEFAULT_NONPOW2,
                                                D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN,
                                                D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, &loaded.info,
                                                nullptr, loaded.pTexture.GetAddressOf());
        return loaded;
    }

    // The surface decoded to A8R8G8B8 by D3DX; empty on failure.
    static std::vector<uint32_t> Decode(IDirect3DSurface9* pSource, UINT& nWidth, UINT& nHeight)
    {
        // The source must not be null. Width and height are handed back even if a later step
        // fails, so callers judge success by the pixels.
        D3DSURFACE_DESC desc = {};
        pSource->GetDesc(&desc);
        nWidth = desc.Width;
        nHeight = desc.Height;
        ComPtr<IDirect3DSurface9> pTarget;
        // The target has the source's size, so D3DX converts texel for texel without a filter, and
        // it lies in system memory so that it can be locked.
        if (FAILED(s_pDevice->Device()->CreateOffscreenPlainSurface(nWidth, nHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                                    pTarget.GetAddressOf(), nullptr)) ||
            FAILED(D3DXLoadSurfaceFromSurface(pTarget.Get(), nullptr, nullptr, pSource, nullptr, nullptr,
                                              D3DX_FILTER_NONE, 0)))
            return {};
        D3DLOCKED_RECT locked = {};
        if (FAILED(pTarget->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
            return {};
        std::vector<uint32_t> pixels(static_cast<size_t>(nWidth) * nHeight);
        // Copied row by row because the surface's pitch may be larger than width * 4, while the
        // result has no gaps between rows.
        for (UINT y = 0; y < nHeight; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * nWidth],
                        static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch, nWidth * 4);
        pTarget->UnlockRect();
        return pixels;
    }

};

// The pointer leads into the static table and stays valid; an unknown name gives null.
const TExpected* Find(const std::string& name)
{
    for (const TExpected& texture : kTextures)
        if (name == texture.pszName)
            return &texture;
    return nullptr;
}

// Returned as a signed int so that the difference of two channels can go below zero before
// std::abs.
int Channel(uint32_t nArgb, int nShift)
{
    return static_cast<int>((nArgb >> nShift) & 0xff);
}
} // namespace

TEST_F(TextureLoad, EachFileHasItsFormatSizeAndLevels)
{
    for (const TExpected& texture : kTextures)
    {
        SCOPED_TRACE(texture.pszName);
        const TLoaded loaded = Load(texture);
        ASSERT_TRUE(loaded.pTexture || loaded.pCube);
        EXPECT_EQ(loaded.info.ResourceType, texture.bCube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE);
        EXPECT_EQ(loaded.info.Format, texture.format);
        EXPECT_EQ(loaded.info.Width, texture.nSize);
        EXPECT_EQ(loaded.info.Height, texture.nSize);
        // The file's own count and the created texture's count are checked separately, so D3DX
        // neither added levels nor dropped any.
        EXPECT_EQ(loaded.info.MipLevels, texture.nLevels);
        EXPECT_EQ(loaded.Levels(), texture.nLevels);
        // Levels() is unsigned and must not be zero here; the assertion above, that a texture
        // exists, comes first for that reason.
        const ComPtr<IDirect3DSurface9> pSmallest = loaded.Surface(0, loaded.Levels() - 1);
        ASSERT_TRUE(pSmallest);
        D3DSURFACE_DESC desc = {};
        pSmallest->GetDesc(&desc);
        EXPECT_EQ(desc.Format, texture.format);
        // Full chains end at one texel (512 >> 9, 256 >> 8, 128 >> 7); a file with one level keeps
        // its whole size (512 >> 0).
        EXPECT_EQ(desc.Width, texture.nSize >> (texture.nLevels - 1));
    }
}

TEST_F(TextureLoad, TexelsComeBackWithinDxtErrorOfTheirSource)
{
    const std::vector<TProbe> probes = ReadProbes();
    // Without a minimum, a missing or misread probe file would let the test pass with nothing
    // compared.
    ASSERT_GE(probes.size(), 40u);
    std::map<std::string, TLoaded> loaded;
    int nWorstTexel = 0;
    double fWorstBlock = 0;
    for (const TProbe& probe : probes)
    {
        SCOPED_TRACE(probe.name + " face " + std::to_string(probe.nFace) + " level " + std::to_string(probe.nLevel) +
                     " at " + std::to_string(probe.x) + "," + std::to_string(probe.y));
        const TExpected* pTexture = Find(probe.name);
        ASSERT_NE(pTexture, nullptr);
        // Several probes can name the same file, so each is loaded once and kept. A failed load is
        // kept as well, but the surface check below then ends the test.
        if (!loaded.count(probe.name))
            loaded[probe.name] = Load(*pTexture);
        const ComPtr<IDirect3DSurface9> pSurface = loaded[probe.name].Surface(probe.nFace, probe.nLevel);
        ASSERT_TRUE(pSurface);
        UINT nWidth = 0, nHeight = 0;
        const std::vector<uint32_t> pixels = Decode(pSurface.Get(), nWidth, nHeight);
        ASSERT_FALSE(pixels.empty());
        // An uncompressed format loses nothing, so its texels must match to the bit.
        const bool bExact = pTexture->format == D3DFMT_A8R8G8B8;
        int nBlockSum = 0;
        for (int i = 0; i < 16; ++i)
        {
            // i / 4 is the row and i % 4 the column: i = 6 is row 1, column 2. The block must lie
            // wholly inside the level.
            const uint32_t nGot = pixels[(probe.y + i / 4) * nWidth + probe.x + i % 4];
            const uint32_t nWant = probe.texels[i];
            // RRGGBBAA against ARGB.
            const int errors[4] = {
                std::abs(Channel(nGot, 16) - Channel(nWant, 24)), std::abs(Channel(nGot, 8) - Channel(nWant, 16)),
                std::abs(Channel(nGot, 0) - Channel(nWant, 8)), std::abs(Channel(nGot, 24) - Channel(nWant, 0))};
            for (int nError : errors)
            {
                EXPECT_LE(nError, bExact ? 0 : kTexelTolerance) << "texel " << i;
                // Uncompressed files count as zero here, so the printed worst texel speaks of DXT
                // alone.
                nWorstTexel = std::max(nWorstTexel, bExact ? 0 : nError);
                nBlockSum += nError;
            }
        }
        const double fBlock = nBlockSum / 64.0;
        EXPECT_LE(fBlock, kBlockTolerance);
        fWorstBlock = std::max(fWorstBlock, fBlock);
    }
    std::printf("%zu sample blocks: worst texel channel off by %d, worst block mean %.2f\n", probes.size(), nWorstTexel,
                fWorstBlock);
}

TEST_F(TextureLoad, OpaqueTexturesDecodeOpaqueEverywhere)
{
    for (const TExpected& texture : kTextures)
    {
        if (!texture.bOpaque)
            continue;
        SCOPED_TRACE(texture.pszName);
        const TLoaded loaded = Load(texture);
        // A cube has six faces to decode, a 2D texture one. Only the top level is looked at.
        for (UINT nFace = 0; nFace < (texture.bCube ? 6u : 1u); ++nFace)
        {
            UINT nWidth = 0, nHeight = 0;
            const std::vector<uint32_t> pixels = Decode(loaded.Surface(nFace, 0).Get(), nWidth, nHeight);
            // Catches a failed decode too, since that returns no pixels and would otherwise count
            // as having none transparent.
            ASSERT_EQ(pixels.size(), static_cast<size_t>(texture.nSize) * texture.nSize);
            // Counted first and checked once per face: an assertion per texel could report 262144
            // failures for one 512x512 image.
            size_t nTransparent = 0;
            for (uint32_t nPixel : pixels)
                nTransparent += (nPixel >> 24) != 0xff;
            EXPECT_EQ(nTransparent, 0u) << "face " << nFace;
        }
    }
}

// Alpha test at half: as many leaf texels pass in the small levels as at the
// top, so trees do not thin out with distance.
TEST_F(TextureLoad, LeavesKeepTheirCutOutDownTheMipChain)
{
    const TLoaded loaded = Load(*Find("Leaves.dds"));
    ASSERT_TRUE(loaded.pTexture);
    double fTopCoverage = -1;
    // Leaves out the three smallest levels: of 10 levels, 0 to 6 are tested, the last being 8x8.
    // At 4x4 a single texel is already 1/16 of the coverage, more than the 0.05 allowed. Written
    // as a sum because the unsigned Levels() - 3 would wrap for short chains.
    for (UINT nLevel = 0; nLevel + 3 < loaded.Levels(); ++nLevel)
    {
        UINT nWidth = 0, nHeight = 0;
        const std::vector<uint32_t> pixels = Decode(loaded.Surface(0, nLevel).Get(), nWidth, nHeight);
        ASSERT_FALSE(pixels.empty());
        size_t nPassing = 0, nClear = 0;
        for (uint32_t nPixel : pixels)
        {
            nPassing += (nPixel >> 24) >= 128;
            nClear += (nPixel >> 24) == 0;
        }
        const double fCoverage = static_cast<double>(nPassing) / pixels.size();
        if (nLevel == 0)
        {
            // Level 0 must come first, because the later levels are measured against its coverage.
            fTopCoverage = fCoverage;
            // The bounds rule out an image that is nearly empty or nearly solid, for which an even
            // coverage down the chain would prove little.
            EXPECT_GT(fCoverage, 0.4);
            EXPECT_LT(fCoverage, 0.9);
            EXPECT_GT(nClear, pixels.size() / 10) << "a cut-out has fully clear texels";
        }
        else
            EXPECT_NEAR(fCoverage, fTopCoverage, 0.05) << "level " << nLevel;
    }
}

namespace
{
// Where two sky faces meet in Direct3D's cube layout: an edge ('L'eft and
// 'R'ight columns run down, 'T'op and 'B'ottom rows run right) and whether
// the second runs the other way. Faces: +X, -X, +Y, -Y, +Z, -Z.
struct TSeam
{
    // Face numbers index the list of decoded faces in the sky test, so that list must be loaded in
    // the same order.
    int nFaceA;
    char cEdgeA;
    int nFaceB;
    char cEdgeB;
    bool bReversed;
};

// The twelve edges of a cube, each listed once, so every side of every face appears exactly one
// time. In a reversed pair such as 2 'R' with 0 'T', the top texel of the right column meets the
// last texel of the top row.
const TSeam kSeams[] = {
    {4, 'R', 0, 'L', false}, {0, 'R', 5, 'L', false}, {5, 'R', 1, 'L', false}, {1, 'R', 4, 'L', false},
    {4, 'T', 2, 'B', false}, {4, 'B', 3, 'T', false}, {2, 'R', 0, 'T', true},  {2, 'L', 1, 'T', false},
    {2, 'T', 5, 'T', true},  {3, 'R', 0, 'B', false}, {3, 'L', 1, 'B', true},  {3, 'B', 5, 'B', true},
};

// Texel i of an edge, nInset texels inside the face.
uint32_t EdgeTexel(const std::vector<uint32_t>& face, UINT nSize, char cEdge, UINT i, UINT nInset)
{
    // In a 512 texel face, 'R' with i = 3 and an inset of 1 gives 3 * 512 + 512 - 1 - 1 = 2046,
    // the last but one texel of row 3. Any letter other than L, R and T means the bottom row.
    switch (cEdge)
    {
    case 'L': return face[i * nSize + nInset];
    case 'R': return face[i * nSize + nSize - 1 - nInset];
    case 'T': return face[nInset * nSize + i];
    default: return face[(nSize - 1 - nInset) * nSize + i];
    }
}

// The largest difference among red, green and blue; alpha is left out. 0xff102030 against
// 0xff142838 differs by 4, 8 and 8, so the result is 8.
int ColourDistance(uint32_t a, uint32_t b)
{
    int nWorst = 0;
    for (int nShift : {0, 8, 16})
        nWorst = std::max(nWorst, std::abs(Channel(a, nShift) - Channel(b, nShift)));
    return nWorst;
}
} // namespace

// Sampled with CLAMP, the last texels of two faces that meet lie side by
// side on screen: they must differ no more than neighbours within a face
// (a face turned the wrong way differs several times more).
TEST_F(TextureLoad, SkyFacesMeetWithoutASeam)
{
    std::vector<std::vector<uint32_t>> faces;
    UINT nSize = 0;
    // The order is that of Direct3D's face numbers, which kSeams uses as indices.
    for (const char* pszName : {"Skybox_PosX.dds", "Skybox_NegX.dds", "Skybox_PosY.dds", "Skybox_NegY.dds",
                                "Skybox_PosZ.dds", "Skybox_NegZ.dds"})
    {
        const TLoaded loaded = Load(*Find(pszName));
        ASSERT_TRUE(loaded.pTexture) << pszName;
        UINT nWidth = 0, nHeight = 0;
        faces.push_back(Decode(loaded.Surface(0, 0).Get(), nWidth, nHeight));
        ASSERT_FALSE(faces.back().empty()) << pszName;
        // One size serves all the faces, as the table expects 512 for each; EdgeTexel relies on it
        // for its row stride.
        nSize = nWidth;
    }
    for (const TSeam& seam : kSeams)
    {
        SCOPED_TRACE(std::to_string(seam.nFaceA) + seam.cEdgeA + " and " + std::to_string(seam.nFaceB) + seam.cEdgeB);
        double fAcross = 0, fWithin = 0;
        for (UINT i = 0; i < nSize; ++i)
        {
            const uint32_t a = EdgeTexel(faces[seam.nFaceA], nSize, seam.cEdgeA, i, 0);
            // For a reversed pair, texel 0 of the first edge is matched with texel 511 of the
            // second.
            const uint32_t b = EdgeTexel(faces[seam.nFaceB], nSize, seam.cEdgeB, seam.bReversed ? nSize - 1 - i : i, 0);
            fAcross += ColourDistance(a, b);
            // The yardstick is the step from the same edge texel to its neighbour one texel
            // further in, so both sums run across the seam's direction.
            fWithin += ColourDistance(a, EdgeTexel(faces[seam.nFaceA], nSize, seam.cEdgeA, i, 1));
        }
        fAcross /= nSize;
        fWithin /= nSize;
        // The limit follows how busy the picture is near the edge: a mean step of 2 within the
        // face allows 4 across. The added 1.0 leaves room for compression error where the sky is
        // flat and the step within is close to zero.
        EXPECT_LE(fAcross, 1.5 * fWithin + 1.0) << "within a face " << fWithin;
    }
}
