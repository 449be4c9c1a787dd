#pragma once
// The water surface on the real device: one-colour textures, a square water
// mesh in world space, a camera looking down on it, frames read back, and
// the water effect's formula worked out on the CPU for a pixel.

#include <gtest/gtest.h>

#include <d3dx9.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Utils/ComPtr.h"
#include "Engine/Utils/Timer.h"
#include "Support/SuiteDevice.h"
#include "Scene/MeshTestSupport.h"
#include "Support/TestDevice.h"
#include "WaterfallPond.h"

namespace WaterTest
{
constexpr UINT kSize = 64;

inline ComPtr<IDirect3DTexture9> SolidTexture(IDirect3DDevice9* pDevice, D3DCOLOR colour)
{
    ComPtr<IDirect3DTexture9> pTexture;
    if (FAILED(pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, pTexture.GetAddressOf(), nullptr)))
        return nullptr;
    D3DLOCKED_RECT rect;
    if (SUCCEEDED(pTexture->LockRect(0, &rect, nullptr, 0)))
    {
        for (int y = 0; y < 4; ++y)
            std::fill_n(reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch), 4, colour);
        pTexture->UnlockRect(0);
    }
    return pTexture;
}

inline ComPtr<IDirect3DCubeTexture9> SolidCube(IDirect3DDevice9* pDevice, D3DCOLOR colour)
{
    ComPtr<IDirect3DCubeTexture9> pCube;
    if (FAILED(pDevice->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, pCube.GetAddressOf(), nullptr)))
        return nullptr;
    for (int face = 0; face < 6; ++face)
    {
        D3DLOCKED_RECT rect;
        if (FAILED(pCube->LockRect(D3DCUBEMAP_FACES(face), 0, &rect, nullptr, 0)))
            continue;
        for (int y = 0; y < 4; ++y)
            std::fill_n(reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch), 4, colour);
        pCube->UnlockRect(D3DCUBEMAP_FACES(face), 0);
    }
    return pCube;
}

// A square of two faces at the level, position, normal and one texture set
// (format 0x112), texture coordinates a hundredth of the position.
inline void BuildWaterSquare(WaterSurfaceMesh& mesh, float fHalfSide, float fLevel)
{
    struct Vertex
    {
        float x, y, z, nx, ny, nz, u, v;
    };
    const float h = fHalfSide;
    const Vertex vertices[4] = {{-h, -h, fLevel, 0, 0, 1, -h / 100, -h / 100},
                                {h, -h, fLevel, 0, 0, 1, h / 100, -h / 100},
                                {h, h, fLevel, 0, 0, 1, h / 100, h / 100},
                                {-h, h, fLevel, 0, 0, 1, -h / 100, h / 100}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh.pVertexBuffer = CVertexBufferManager::Instance().CreateBuffer(
        sizeof vertices, 0x112, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, false, "WaterSurfaceObject_Vertices");
    mesh.pIndexBuffer = CIndexBufferManager::Instance().CreateBuffer(
        sizeof indices, D3DFMT_INDEX16, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, false, "WaterSurfaceObject_Indices");
    std::memcpy(mesh.pVertexBuffer->Lock(true), vertices, sizeof vertices);
    std::memcpy(mesh.pIndexBuffer->Lock(true), indices, sizeof indices);
    mesh.nFvf = 0x112;
    mesh.nStride = sizeof(Vertex);
    mesh.nVertexCount = 4;
    mesh.nFaceCount = 2;
    mesh.position = D3DXVECTOR3(0, 0, fLevel);
}

// A pack object of one horizontal square of two faces around (x, y) at
// height z under the material.
inline ScenePack::GeomObject FlatSquare(const std::string& name, const std::string& material, float x, float y, float z,
                                        float fHalfSide)
{
    MeshTest::IndexedMesh square;
    for (const auto& [dx, dy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
        square.positions.emplace_back(x + dx * fHalfSide, y + dy * fHalfSide, z);
    square.indices = {0, 1, 2, 0, 2, 3};
    ScenePack::GeomObject message;
    message.mutable_object()->set_name(name);
    ScenePack::MeshFrame* pFrame = message.add_meshframe();
    pFrame->set_time(0);
    *pFrame->add_mesh() = MeshTest::StaticMessage(square, material);
    return message;
}

// Waits until the device has drawn everything sent so far.
inline void WaitForDevice(IDirect3DQuery9* pQuery)
{
    pQuery->Issue(D3DISSUE_END);
    while (pQuery->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE)
    {
    }
}

// A square camera at the eye looking at the target, z up.
inline void Aim(Camera& camera, const D3DXVECTOR3& eye, const D3DXVECTOR3& target)
{
    camera.SetAspect(1.0f);
    camera.SetFov(1.0f);
    camera.SetNear(10.0f);
    camera.SetFar(100000.0f);
    camera.SetTargetPoint(target.x, target.y, target.z);
    camera.SetPosition(eye.x, eye.y, eye.z);
    // A camera without a parent takes its local matrix as its world.
    D3DXMATRIX identity;
    camera.Update(*D3DXMatrixIdentity(&identity), nullptr);
}

inline D3DXVECTOR4 ColourOf(D3DCOLOR c)
{
    return D3DXVECTOR4(float((c >> 16) & 0xFF) / 255, float((c >> 8) & 0xFF) / 255, float(c & 0xFF) / 255,
                       float(c >> 24) / 255);
}

inline D3DXVECTOR4 Lerp(const D3DXVECTOR4& a, const D3DXVECTOR4& b, float t)
{
    return a + t * (b - a);
}

inline D3DXVECTOR4 Modulate(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    return D3DXVECTOR4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}

inline uint32_t Pack(const D3DXVECTOR4& c)
{
    const auto byte = [](float f) { return uint32_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
    return (byte(c.x) << 16) | (byte(c.y) << 8) | byte(c.z);
}

// Where the view ray through the centre of pixel (x, y) of a kSize square
// viewport meets the plane z = level. Direct3D 9 samples a pixel at its
// integer screen position.
inline D3DXVECTOR3 PixelOnPlane(const D3DXMATRIX& viewProjection, UINT x, UINT y, float fLevel)
{
    D3DXMATRIX inverse;
    D3DXMatrixInverse(&inverse, nullptr, &viewProjection);
    const float nx = 2.0f * float(x) / kSize - 1.0f, ny = 1.0f - 2.0f * float(y) / kSize;
    D3DXVECTOR3 nearPoint, farPoint;
    const D3DXVECTOR3 n0(nx, ny, 0.0f), n1(nx, ny, 1.0f);
    D3DXVec3TransformCoord(&nearPoint, &n0, &inverse);
    D3DXVec3TransformCoord(&farPoint, &n1, &inverse);
    const float t = (fLevel - nearPoint.z) / (farPoint.z - nearPoint.z);
    return nearPoint + t * (farPoint - nearPoint);
}

// The red channel of texel (x, y) of an R16F target.
inline float ReadDepth(CRenderToTexture& target, IDirect3DDevice9* pDevice, UINT x, UINT y)
{
    IDirect3DTexture9* pTexture = target.GetTexture();
    ComPtr<IDirect3DSurface9> pSurface, pCopy;
    if (!pTexture || FAILED(pTexture->GetSurfaceLevel(0, pSurface.GetAddressOf())))
        return -1.0f;
    D3DSURFACE_DESC desc;
    pSurface->GetDesc(&desc);
    if (FAILED(pDevice->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                    pCopy.GetAddressOf(), nullptr)) ||
        FAILED(pDevice->GetRenderTargetData(pSurface.Get(), pCopy.Get())))
        return -1.0f;
    D3DLOCKED_RECT rect;
    if (FAILED(pCopy->LockRect(&rect, nullptr, D3DLOCK_READONLY)))
        return -1.0f;
    const D3DXFLOAT16 half =
        reinterpret_cast<const D3DXFLOAT16*>(static_cast<const uint8_t*>(rect.pBits) + y * rect.Pitch)[x];
    pCopy->UnlockRect();
    float f = 0.0f;
    D3DXFloat16To32Array(&f, &half, 1);
    return f;
}

// What the water effect draws at a point of a flat surface whose textures
// are each one colour and whose depth texture holds its cleared 1.0.
struct SurfaceFormula
{
    D3DCOLOR bump, reflection, environment, refraction;
    bool bRefraction;
    bool bSpecular;
    D3DCOLOR specular;

    D3DXVECTOR4 At(const D3DXVECTOR3& world, const D3DXVECTOR3& eyePosition, const WaterSurfaceValues& v) const
    {
        const D3DXVECTOR4 b = ColourOf(bump);
        D3DXVECTOR3 n(b.x * 6 - 3, b.y * 6 - 3, b.z * 6 - 3);
        D3DXVec3Normalize(&n, &n);
        D3DXVECTOR3 rn(n.x * v.fReflectIntensity, n.y * v.fReflectIntensity, n.z);
        D3DXVec3Normalize(&rn, &rn);
        D3DXVECTOR3 e = world - eyePosition;
        const float d2 = D3DXVec3Dot(&e, &e);
        e /= std::sqrt(d2);
        const D3DXVECTOR3 r = e - 2 * D3DXVec3Dot(&rn, &e) * rn;
        const D3DXVECTOR4 reflected =
            Modulate(Lerp(ColourOf(reflection), ColourOf(environment), r.z * 2), v.reflectShadeColor);
        D3DXVECTOR4 refracted = v.refractShadeColor;
        if (bRefraction)
        {
            const float k = std::exp(-v.fRefractAttenuation * 1.0f);
            refracted = Modulate(Lerp(v.refractFogColor, ColourOf(refraction), k), v.refractShadeColor);
        }
        const float c = 1.0f - D3DXVec3Dot(&rn, &e) * -1.0f;
        const float f = std::clamp(std::pow(c, v.fFresnelPower), 0.0f, 1.0f) * 0.85741376962f + 0.14258623038f;
        const D3DXVECTOR4 water = Lerp(refracted, reflected, f);
        const float d = v.fWaterFogDensity;
        D3DXVECTOR4 result = Lerp(v.waterFogColor, water, 1.0f / std::exp(d2 * d * d));
        if (bSpecular)
            result += ColourOf(specular);
        return result;
    }
};

// The suite's shared device, the program's effect manager made afresh for
// each test, the driven debug clock, and a frame helper.
class PondDeviceTest : public SuiteDevice<kSize, kSize>
{
protected:
    void SetUp() override
    {
        SuiteDevice::SetUp();
        if (HasFatalFailure())
            return;
        CDeviceStateCache::Instance().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        EffectManager::Shutdown();
        SetGlobalTimerMode(kTimerModeDebug);
        GetGlobalTimer()->Reset(0.0f);
    }
    void TearDown() override
    {
        EffectManager::Shutdown();
        SetGlobalTimerMode(kTimerModeReal);
        SuiteDevice::TearDown();
    }

    // One frame of the pond between a clear and the read-back.
    std::vector<uint32_t> Frame(CWaterfallPond& pond, D3DCOLOR clear = 0xFF000000)
    {
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
        m_pDevice->BeginScene();
        pond.Render();
        m_pDevice->EndScene();
        return s_pDevice->ReadPixels();
    }
};
} // namespace WaterTest
