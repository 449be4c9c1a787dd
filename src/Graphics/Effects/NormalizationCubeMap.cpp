/*
 * Builds one cube texture whose texels hold the unit vector pointing towards them, packed as a
 * colour, and shares it through file-level state. Creation fills the six faces through a local
 * pointer and publishes the texture only once all are written, so the getter returns either null
 * or a complete cube. A failure is remembered and blocks further attempts until the release call
 * clears it.
 */
#include "Engine/Graphics/Effects/NormalizationCubeMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Engine/Graphics/DXErrorString.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/ComPtr.h"
#include "Engine/Utils/Log.h"

namespace
{
ComPtr<IDirect3DCubeTexture9> s_pCube;
bool s_bFailed = false;

uint32_t PackComponent(float c)
{
    // Maps −1..1 to 0..255: a component of 0 becomes 0.5, then 127.5, which lround takes up to
    // 128.
    const float f = (c + 1.0f) / 2.0f;
    if (f >= 1.0f)
        return 255;
    if (f <= 0.0f)
        return 0;
    return static_cast<uint32_t>(std::lround(f * 255.0f));
}

// The unnormalised direction through column s, row t of a face, both from
// −1 to 1.
D3DXVECTOR3 FaceDirection(D3DCUBEMAP_FACES face, float s, float t)
{
    switch (face)
    {
    case D3DCUBEMAP_FACE_POSITIVE_X: return D3DXVECTOR3(1, -t, -s);
    case D3DCUBEMAP_FACE_NEGATIVE_X: return D3DXVECTOR3(-1, -t, s);
    case D3DCUBEMAP_FACE_POSITIVE_Y: return D3DXVECTOR3(s, 1, t);
    case D3DCUBEMAP_FACE_NEGATIVE_Y: return D3DXVECTOR3(s, -1, -t);
    case D3DCUBEMAP_FACE_POSITIVE_Z: return D3DXVECTOR3(s, -t, 1);
    default: return D3DXVECTOR3(-s, -t, -1);
    }
}

bool FillFace(IDirect3DCubeTexture9* pCube, D3DCUBEMAP_FACES face)
{
    D3DLOCKED_RECT locked = {};
    if (FAILED(pCube->LockRect(face, 0, &locked, nullptr, 0)))
        return false;
    const float fHalf = kNormalizationCubeEdge / 2.0f;
    for (UINT j = 0; j < kNormalizationCubeEdge; ++j)
    {
        // Pitch is the row step in bytes and may exceed the width of the texels, hence the byte
        // arithmetic before the cast.
        auto* pRow = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + j * locked.Pitch);
        const float t = j / fHalf - 1.0f;
        for (UINT i = 0; i < kNormalizationCubeEdge; ++i)
        {
            D3DXVECTOR3 direction = FaceDirection(face, i / fHalf - 1.0f, t);
            D3DXVec3Normalize(&direction, &direction);
            // Red holds x, green y and blue z; the top byte stays 0, which the X8 format ignores.
            pRow[i] = PackComponent(direction.x) << 16 | PackComponent(direction.y) << 8 | PackComponent(direction.z);
        }
    }
    pCube->UnlockRect(face, 0);
    return true;
}
} // namespace

IDirect3DCubeTexture9* GetNormalizationCubeMap()
{
    return s_pCube.Get();
}

bool CreateNormalizationCubeMap()
{
    if (s_pCube)
        return true;
    if (s_bFailed)
        return false;
    ComPtr<IDirect3DCubeTexture9> pCube;
    // One mip level only. A managed texture survives a device reset, so the faces need no
    // refilling then.
    const HRESULT hr = CDeviceStateCache::Instance().CreateCubeTexture(kNormalizationCubeEdge, 1, 0, D3DFMT_X8R8G8B8,
                                                                       D3DPOOL_MANAGED, pCube.GetAddressOf());
    if (FAILED(hr) || !pCube)
    {
        // A success code that comes with no texture is logged as E_FAIL.
        g_Log.Printf("Failed to create normalization cube map: %s\n", DXGetErrorString(FAILED(hr) ? hr : E_FAIL));
        s_bFailed = true;
        return false;
    }
    for (int nFace = 0; nFace < 6; ++nFace)
        if (!FillFace(pCube.Get(), static_cast<D3DCUBEMAP_FACES>(nFace)))
        {
            s_bFailed = true;
            return false;
        }
    s_pCube = pCube;
    return true;
}

void ReleaseNormalizationCubeMap()
{
    s_pCube.Reset();
    s_bFailed = false;
}
