#include "Graphics/TextureUtils.h"

#include "Engine/Graphics/CheckResult.h"
#include "Engine/Utils/ComPtr.h"
#include "Engine/Utils/Log.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
// One channel's bit field; no bits for a channel the format lacks.
struct TField
{
    uint8_t nShift;
    uint8_t nBits;
};

struct TPixelCodec
{
    D3DFORMAT format;
    unsigned nBytes;
    TField red, green, blue, alpha;
};

// V8U8 and L6V5U5 carry U, V and L in red, green and blue.
const TPixelCodec kCodecs[] = {
    {D3DFMT_A8R8G8B8, 4, {16, 8}, {8, 8}, {0, 8}, {24, 8}}, {D3DFMT_X8R8G8B8, 4, {16, 8}, {8, 8}, {0, 8}, {24, 8}},
    {D3DFMT_R5G6B5, 2, {11, 5}, {5, 6}, {0, 5}, {0, 0}},    {D3DFMT_X1R5G5B5, 2, {10, 5}, {5, 5}, {0, 5}, {15, 1}},
    {D3DFMT_A1R5G5B5, 2, {10, 5}, {5, 5}, {0, 5}, {15, 1}}, {D3DFMT_A4R4G4B4, 2, {8, 4}, {4, 4}, {0, 4}, {12, 4}},
    {D3DFMT_X4R4G4B4, 2, {8, 4}, {4, 4}, {0, 4}, {12, 4}},  {D3DFMT_A8R3G3B2, 2, {5, 3}, {2, 3}, {0, 2}, {8, 8}},
    {D3DFMT_V8U8, 2, {0, 8}, {8, 8}, {0, 0}, {0, 0}},       {D3DFMT_L6V5U5, 2, {0, 5}, {5, 5}, {10, 6}, {0, 0}},
};

const TPixelCodec* FindCodec(D3DFORMAT format)
{
    for (const TPixelCodec& codec : kCodecs)
        if (codec.format == format)
            return &codec;
    return nullptr;
}

uint32_t FieldMax(const TField& field)
{
    return (1u << field.nBits) - 1;
}

// Division, not a multiplication by the reciprocal, so that every field
// value survives a write back into a field of the same width.
float ReadField(uint32_t nPixel, const TField& field)
{
    if (field.nBits == 0)
        return 0.0f;
    const uint32_t nMax = FieldMax(field);
    return static_cast<float>((nPixel >> field.nShift) & nMax) / static_cast<float>(nMax);
}

uint32_t WriteField(uint32_t nPixel, const TField& field, float fValue)
{
    if (field.nBits == 0)
        return nPixel;
    const uint32_t nMax = FieldMax(field);
    // Truncated toward zero; held inside the int range first so that no
    // colour, however wild, converts undefined.
    const float fScaled = std::clamp(static_cast<float>(nMax) * fValue, -2147483648.0f, 2147483520.0f);
    const uint32_t nValue = static_cast<uint32_t>(static_cast<int32_t>(fScaled)) & nMax;
    return (nPixel & ~(nMax << field.nShift)) | (nValue << field.nShift);
}

uint32_t LoadPixel(const void* pRow, const TPixelCodec& codec, unsigned x)
{
    const uint8_t* pPixel = static_cast<const uint8_t*>(pRow) + x * codec.nBytes;
    if (codec.nBytes == 4)
    {
        uint32_t nPixel;
        std::memcpy(&nPixel, pPixel, 4);
        return nPixel;
    }
    uint16_t nPixel;
    std::memcpy(&nPixel, pPixel, 2);
    return nPixel;
}

void StorePixel(void* pRow, const TPixelCodec& codec, unsigned x, uint32_t nPixel)
{
    uint8_t* pPixel = static_cast<uint8_t*>(pRow) + x * codec.nBytes;
    if (codec.nBytes == 4)
    {
        std::memcpy(pPixel, &nPixel, 4);
        return;
    }
    const uint16_t nShort = static_cast<uint16_t>(nPixel);
    std::memcpy(pPixel, &nShort, 2);
}

void Decode(const void* pRow, const TPixelCodec& codec, unsigned x, D3DCOLORVALUE& colour)
{
    const uint32_t nPixel = LoadPixel(pRow, codec, x);
    colour.r = ReadField(nPixel, codec.red);
    colour.g = ReadField(nPixel, codec.green);
    colour.b = ReadField(nPixel, codec.blue);
    colour.a = ReadField(nPixel, codec.alpha);
}

void Encode(void* pRow, const TPixelCodec& codec, unsigned x, const D3DCOLORVALUE& colour)
{
    uint32_t nPixel = LoadPixel(pRow, codec, x);
    nPixel = WriteField(nPixel, codec.red, colour.r);
    nPixel = WriteField(nPixel, codec.green, colour.g);
    nPixel = WriteField(nPixel, codec.blue, colour.b);
    StorePixel(pRow, codec, x, nPixel);
}

bool IsCompressed(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}
} // namespace

bool IsPixelFormatHandled(D3DFORMAT format)
{
    return FindCodec(format) != nullptr;
}

void ReadPixel(const void* pRow, D3DFORMAT format, unsigned x, D3DCOLORVALUE& colour)
{
    if (const TPixelCodec* pCodec = FindCodec(format))
        Decode(pRow, *pCodec, x, colour);
}

void WritePixel(void* pRow, D3DFORMAT format, unsigned x, const D3DCOLORVALUE& colour)
{
    if (const TPixelCodec* pCodec = FindCodec(format))
        Encode(pRow, *pCodec, x, colour);
}

bool CopySurface(IDirect3DSurface9* pDest, IDirect3DSurface9* pSource)
{
    D3DSURFACE_DESC destDesc;
    D3DSURFACE_DESC sourceDesc;
    if (!pDest || !pSource || FAILED(pDest->GetDesc(&destDesc)) || FAILED(pSource->GetDesc(&sourceDesc)))
        return false;
    const TPixelCodec* pDestCodec = FindCodec(destDesc.Format);
    const TPixelCodec* pSourceCodec = FindCodec(sourceDesc.Format);
    if (!pDestCodec || !pSourceCodec)
    {
        g_Log.Printf("FAILED to copy texture: format %u or %u is not supported\n",
                     static_cast<unsigned>(destDesc.Format), static_cast<unsigned>(sourceDesc.Format));
        return false;
    }

    D3DLOCKED_RECT destRect;
    if (!CheckResultText(pDest->LockRect(&destRect, nullptr, 0), "FAILED to lock destination texture!\n"))
        return false;
    D3DLOCKED_RECT sourceRect;
    if (!CheckResultText(pSource->LockRect(&sourceRect, nullptr, D3DLOCK_READONLY), "FAILED to lock source texture!\n"))
    {
        pDest->UnlockRect();
        return false;
    }

    const UINT nWidth = std::min(destDesc.Width, sourceDesc.Width);
    const UINT nHeight = std::min(destDesc.Height, sourceDesc.Height);
    for (UINT y = 0; y < nHeight; ++y)
    {
        const uint8_t* pSourceRow = static_cast<const uint8_t*>(sourceRect.pBits) + y * sourceRect.Pitch;
        uint8_t* pDestRow = static_cast<uint8_t*>(destRect.pBits) + y * destRect.Pitch;
        for (UINT x = 0; x < nWidth; ++x)
        {
            D3DCOLORVALUE colour;
            Decode(pSourceRow, *pSourceCodec, x, colour);
            Encode(pDestRow, *pDestCodec, x, colour);
        }
    }

    pSource->UnlockRect();
    pDest->UnlockRect();
    return destDesc.Width == sourceDesc.Width && destDesc.Height == sourceDesc.Height;
}

bool CopyTexture(IDirect3DTexture9* pDest, IDirect3DTexture9* pSource)
{
    if (!pDest || !pSource)
        return false;
    D3DSURFACE_DESC sourceDesc;
    if (FAILED(pSource->GetLevelDesc(0, &sourceDesc)) || IsCompressed(sourceDesc.Format))
    {
        g_Log.Printf("FAILED to read info from DXT texture!\n");
        return false;
    }

    const DWORD nDestLevels = pDest->GetLevelCount();
    const DWORD nSourceLevels = pSource->GetLevelCount();
    bool bResult = nDestLevels == nSourceLevels;
    for (DWORD i = 0; i < std::min(nDestLevels, nSourceLevels); ++i)
    {
        ComPtr<IDirect3DSurface9> pDestLevel;
        ComPtr<IDirect3DSurface9> pSourceLevel;
        if (FAILED(pDest->GetSurfaceLevel(i, pDestLevel.GetAddressOf())) ||
            FAILED(pSource->GetSurfaceLevel(i, pSourceLevel.GetAddressOf())) ||
            !CopySurface(pDestLevel.Get(), pSourceLevel.Get()))
            bResult = false;
    }
    return bResult;
}
