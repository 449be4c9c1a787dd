// The pack builder's DDS images load in the Direct3D extension library in
// their own format, size and levels, with the texels as written.

#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>
#include <string>

#include "Engine/Utils/ComPtr.h"
#include "ScenePackFiles.h"
#include "Support/TestDevice.h"

// Parses Fixture.pack into a scene message, looks up three images in it by name and has D3DX
// create a texture from each image's bytes. The level count, then the format, size and rows of
// each level, are compared with the table and with the file's own bytes. One running offset walks
// the file through all levels, so they must be visited from the largest down, and it has to end
// exactly at the file's size.
TEST(PackGenDdsTest, ImagesLoadAsWritten)
{
    TestDevice device;
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    ScenePack::Scene scene;
    ASSERT_TRUE(ScenePackFiles::ParseBytes(ScenePackFiles::PackBytes("Fixture.pack"), scene));

    struct Case
    {
        const char* name;
        D3DFORMAT format;
        UINT nWidth, nHeight, nLevels;
    };
    const Case cases[] = {
        {"Checker.dds", D3DFMT_DXT1, 64, 64, 7},
        {"Glow.dds", D3DFMT_DXT5, 32, 32, 6},
        {"Ramp.dds", D3DFMT_A8R8G8B8, 16, 8, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ScenePack::TextureImage* pImage = nullptr;
        for (const ScenePack::TextureImage& image : scene.textureimage())
            if (image.name() == c.name)
                pImage = &image;
        ASSERT_NE(pImage, nullptr);
        const std::string& data = pImage->data();

        ComPtr<IDirect3DTexture9> pTexture;
        // D3DX_DEFAULT_NONPOW2 and the FROM_FILE values keep the stored size, level count and
        // format, and no filter is allowed, so D3DX has no reason to resample or convert the
        // texels compared below.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device.Device(), data.data(), UINT(data.size()),
                                                      D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 0,
                                                      D3DFMT_FROM_FILE, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                      D3DX_FILTER_NONE, 0, nullptr, nullptr, pTexture.GetAddressOf()),
                  D3D_OK);
        ASSERT_EQ(pTexture->GetLevelCount(), c.nLevels);
        // Texels begin after the DDS magic and header, 4 + 124 bytes, and the levels follow one
        // another without gaps.
        size_t nOffset = 128;
        for (UINT nLevel = 0; nLevel < c.nLevels; ++nLevel)
        {
            SCOPED_TRACE(nLevel);
            D3DSURFACE_DESC desc;
            ASSERT_EQ(pTexture->GetLevelDesc(nLevel, &desc), D3D_OK);
            EXPECT_EQ(desc.Format, c.format);
            EXPECT_EQ(desc.Width, std::max(1u, c.nWidth >> nLevel));
            EXPECT_EQ(desc.Height, std::max(1u, c.nHeight >> nLevel));
            const bool bBlocks = c.format != D3DFMT_A8R8G8B8;
            const UINT nRows = bBlocks ? std::max(1u, (desc.Height + 3) / 4) : desc.Height;
            // Compressed formats store 4 x 4 blocks, 8 bytes each in DXT1 and 16 in DXT5. The 64 x
            // 64 DXT1 level has 16 block rows of 128 bytes, and its 2 x 2 level still takes one
            // whole block.
            const UINT nRowBytes =
                bBlocks ? std::max(1u, (desc.Width + 3) / 4) * (c.format == D3DFMT_DXT1 ? 8 : 16) : desc.Width * 4;
            D3DLOCKED_RECT locked;
            ASSERT_EQ(pTexture->LockRect(nLevel, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            for (UINT nRow = 0; nRow < nRows; ++nRow)
            {
                // Checked before the compare, which would otherwise read past the end of a short
                // file.
                ASSERT_LE(nOffset + nRowBytes, data.size());
                // Rows are compared one at a time because the locked pitch may be wider than the
                // row, while the file packs its rows tightly.
                EXPECT_EQ(std::memcmp(static_cast<const char*>(locked.pBits) + nRow * locked.Pitch,
                                      data.data() + nOffset, nRowBytes),
                          0)
                    << "row " << nRow;
                nOffset += nRowBytes;
            }
            pTexture->UnlockRect(nLevel);
        }
        EXPECT_EQ(nOffset, data.size()) << "every level read";
    }
}
