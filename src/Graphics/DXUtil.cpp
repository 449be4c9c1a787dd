// DXUtil's drawing helpers: textured screen rectangles, projection of world
// points to pixels, and the render target's description.

#include "Engine/Graphics/DXUtil.h"

#include <cstring>
#include <memory>

#include "Engine/Graphics/BufferManager.h"
#include "Engine/Utils/ComPtr.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/ScreenSpaceStates.h"

namespace
{
constexpr DWORD kScreenRectFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kDrwaRectFVF = D3DFVF_XYZRHW | D3DFVF_TEX1;

struct TScreenRectVertex
{
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
// Four floats, a colour and two floats make 16 + 4 + 8 = 28 bytes. The field order must follow the
// FVF, because the device reads the vertices by that layout and by the stride given to the draw
// call.
static_assert(sizeof(TScreenRectVertex) == 28, "FVF 0x144 vertex");

struct TDrwaRectVertex
{
    float x, y, z, rhw;
    float u, v;
};
// The same layout without the colour: 16 + 8 = 24 bytes.
static_assert(sizeof(TDrwaRectVertex) == 24, "FVF 0x104 vertex");

// Lives for the rest of the program; the index data never changes.
struct TDrwaRectBuffers
{
    TDrwaRectBuffers()
        : pVertices(CVertexBufferManager::Instance().CreateBuffer(4 * sizeof(TDrwaRectVertex), kDrwaRectFVF,
                                                                  D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                                  D3DPOOL_DEFAULT, true, "DXUtil::DrwaRect")),
          pIndices(CIndexBufferManager::Instance().CreateBuffer(6 * sizeof(WORD), D3DFMT_INDEX16, D3DUSAGE_WRITEONLY,
                                                                D3DPOOL_DEFAULT, true, "DXUtil::DrwaRect"))
    {
        // The corners are numbered top left, top right, bottom left, bottom right. Triangles 0-1-2
        // and 1-3-2 therefore both run clockwise on screen and share the diagonal from 1 to 2.
        static const WORD kIndices[] = {0, 1, 2, 1, 3, 2};
        std::memcpy(pIndices->Lock(true), kIndices, sizeof(kIndices));
    }

    std::shared_ptr<CManagedVertexBuffer> pVertices;
    std::shared_ptr<CManagedIndexBuffer> pIndices;
};
} // namespace

namespace DXUtil
{
// Draws two triangles from a vertex array on the stack, so it needs no buffer. The vertices are
// already in screen space (XYZRHW) and bypass the world, view and projection transforms. A null
// device or rectangle draws nothing; a null texture is passed on and unbinds stage 0.
void DrawScreenRect(IDirect3DDevice9* pDevice, const RECT* pRect, IDirect3DBaseTexture9* pTexture, BYTE nAlpha,
                    D3DBLEND srcBlend, D3DBLEND destBlend, bool bAlphaBlend, D3DCOLOR colour)
{
    if (!pDevice || !pRect)
        return;
    // Pixel centres lie half a pixel inside the edges.
    const float fLeft = static_cast<float>(pRect->left) - 0.5f;
    // A rectangle from 0 to 256 becomes -0.5 to 255.5, so a texture 256 texels wide maps one texel
    // to one pixel instead of being sampled between texels.
    const float fTop = static_cast<float>(pRect->top) - 0.5f;
    const float fRight = static_cast<float>(pRect->right) - 0.5f;
    const float fBottom = static_cast<float>(pRect->bottom) - 0.5f;
    const TScreenRectVertex vertices[6] = {
        {fLeft, fTop, 0.0f, 1.0f, colour, 0.0f, 0.0f},     {fRight, fTop, 0.0f, 1.0f, colour, 1.0f, 0.0f},
        {fRight, fBottom, 0.0f, 1.0f, colour, 1.0f, 1.0f}, {fLeft, fTop, 0.0f, 1.0f, colour, 0.0f, 0.0f},
        {fRight, fBottom, 0.0f, 1.0f, colour, 1.0f, 1.0f}, {fLeft, fBottom, 0.0f, 1.0f, colour, 0.0f, 1.0f},
    };

    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // Pairs with PopStates at the end. A return added between the two would leave the push
    // unmatched.
    cache.PushStates();
    cache.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    cache.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    cache.SetRenderStates(ScreenSpaceStates::kScreenRect);
    // Set after the shared table, so the caller's blend choices win over any values the table
    // holds for the same states.
    cache.SetRenderState(D3DRS_ALPHABLENDENABLE, bAlphaBlend);
    cache.SetRenderState(D3DRS_SRCBLEND, srcBlend);
    cache.SetRenderState(D3DRS_DESTBLEND, destBlend);
    // The alpha goes into the top byte of the ARGB factor: 128 gives 0x80000000, with red, green
    // and blue at zero.
    cache.SetRenderState(D3DRS_TEXTUREFACTOR, static_cast<DWORD>(nAlpha) << 24);
    cache.SetTextureStageStates(0, ScreenSpaceStates::kScreenRectStage);
    DisableTextureStages(1, 1);

    pDevice->SetTexture(0, pTexture);
    pDevice->SetFVF(kScreenRectFVF);
    // Null shaders select the fixed-function pipeline, which is what makes the texture stage
    // states and the texture factor take effect.
    pDevice->SetVertexShader(nullptr);
    pDevice->SetPixelShader(nullptr);
    pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, vertices, sizeof(TScreenRectVertex));
    cache.PopStates();
}

void DrawScreenRect(IDirect3DDevice9* pDevice, const RECT* pRect, IDirect3DBaseTexture9* pTexture, BYTE nAlpha,
                    D3DBLEND destBlend, bool bAlphaBlend, D3DCOLOR colour)
{
    // Fixes the source blend at the source alpha and leaves the destination blend to the caller.
    DrawScreenRect(pDevice, pRect, pTexture, nAlpha, D3DBLEND_SRCALPHA, destBlend, bAlphaBlend, colour);
}

void DrawScreenRectAlpha(IDirect3DDevice9* pDevice, const RECT* pRect, IDirect3DBaseTexture9* pTexture, BYTE nAlpha,
                         bool bAlphaBlend, D3DCOLOR colour)
{
    // Ordinary transparency: source times alpha plus destination times one minus alpha. The
    // factors only count when bAlphaBlend is true.
    DrawScreenRect(pDevice, pRect, pTexture, nAlpha, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, bAlphaBlend, colour);
}

// Draws a textured rectangle given by position and size, through managed buffers that are shared
// by every call. It does not push the cached states, so those set here stay in force after it
// returns.
void DrwaRect(IDirect3DDevice9* pDevice, int x, int y, int nWidth, int nHeight, IDirect3DBaseTexture9* pTexture)
{
    if (!pDevice)
        return;
    // Built by the first call that has a device, and reused by later ones. Only the vertices are
    // rewritten for each rectangle.
    static const TDrwaRectBuffers buffers;

    const float fLeft = static_cast<float>(x) - 0.5f;
    const float fTop = static_cast<float>(y) - 0.5f;
    const float fRight = static_cast<float>(x + nWidth) - 0.5f;
    const float fBottom = static_cast<float>(y + nHeight) - 0.5f;
    const TDrwaRectVertex corners[4] = {
        {fLeft, fTop, 0.0f, 1.0f, 0.0f, 0.0f},
        {fRight, fTop, 0.0f, 1.0f, 1.0f, 0.0f},
        {fLeft, fBottom, 0.0f, 1.0f, 0.0f, 1.0f},
        {fRight, fBottom, 0.0f, 1.0f, 1.0f, 1.0f},
    };
    std::memcpy(buffers.pVertices->Lock(true), corners, sizeof(corners));

    IDirect3DVertexBuffer9* pVertexBuffer = buffers.pVertices->GetBuffer();
    IDirect3DIndexBuffer9* pIndexBuffer = buffers.pIndices->GetBuffer();
    if (!pVertexBuffer || !pIndexBuffer)
        return;
    // The vertices may start part of the way into the Direct3D buffer, so the managed buffer's
    // offset has to go with it.
    pDevice->SetStreamSource(0, pVertexBuffer, buffers.pVertices->GetOffset(), sizeof(TDrwaRectVertex));
    pDevice->SetIndices(pIndexBuffer);
    pDevice->SetFVF(kDrwaRectFVF);
    pDevice->SetVertexShader(nullptr);
    pDevice->SetTexture(0, pTexture);
    pDevice->SetTexture(1, nullptr);
    pDevice->SetTexture(2, nullptr);

    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetTextureStageStates(0, ScreenSpaceStates::kDrwaRectStage);
    DXUtil::DisableTextureStages(1, 2);
    cache.SetRenderStates(ScreenSpaceStates::kDrwaRect);

    // Four vertices and two triangles, matching the six indices written by the buffers'
    // constructor.
    pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
}

// Takes the view and projection from the state cache and leaves the arithmetic to the overload
// with an explicit matrix. Only the viewport's size is used, not its origin.
D3DXVECTOR3* ProjectToScreen(D3DXVECTOR3* pOut, const D3DXVECTOR3& point)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    D3DVIEWPORT9 viewport = {};
    // Without a device the viewport stays zeroed, so a width and height of 0 are passed on.
    if (IDirect3DDevice9* pDevice = cache.GetDevice())
        pDevice->GetViewport(&viewport);
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, cache.GetTransform(D3DTS_VIEW), cache.GetTransform(D3DTS_PROJECTION));
    return ProjectToScreen(pOut, point, viewProjection, static_cast<float>(viewport.Width),
                           static_cast<float>(viewport.Height));
}

bool GetRenderTargetDesc(IDirect3DDevice9* pDevice, D3DSURFACE_DESC* pDesc)
{
    // GetRenderTarget hands out a counted reference. The ComPtr holds it, so neither return path
    // needs a release of its own.
    ComPtr<IDirect3DSurface9> pTarget;
    if (!pDevice || !pDesc || FAILED(pDevice->GetRenderTarget(0, pTarget.GetAddressOf())))
        return false;
    return SUCCEEDED(pTarget->GetDesc(pDesc));
}
} // namespace DXUtil
