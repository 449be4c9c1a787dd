/*
 * Draws a filled rectangle in one colour with the fixed-function pipeline. The vertex and index
 * buffers are made on the first call and shared by later ones: each call rewrites the four
 * corners, while the indices are written once. Everything that can fail is checked before the
 * device states are pushed, so an early return leaves them untouched.
 */
#include "Graphics/Font.h"

#include <cstring>
#include <memory>

#include "Engine/Graphics/BufferManager.h"
#include "Engine/Graphics/Colour.h"
#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/ScreenSpaceStates.h"
#include "Graphics/TextVertices.h"

namespace
{
// One quad of four corners, shared by every rectangle until the program ends.
struct TRectBuffers
{
    std::shared_ptr<CManagedVertexBuffer> pVertices;
    std::shared_ptr<CManagedIndexBuffer> pIndices;
};

TRectBuffers& RectBuffers()
{
    // The lambda runs once, at the first call, so the buffer managers must be ready by then.
    static TRectBuffers buffers = []
    {
        TRectBuffers made;
        made.pVertices = CVertexBufferManager::Instance().CreateBuffer(4 * sizeof(RectVertex), RectVertex::kFVF,
                                                                       D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                                       D3DPOOL_DEFAULT, false, "Font::DrawRect");
        made.pIndices = CIndexBufferManager::Instance().CreateBuffer(
            6 * sizeof(uint16_t), D3DFMT_INDEX16, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "Font::DrawRect");
        // Corners are ordered top left, top right, bottom left, bottom right, which makes two
        // triangles that share the edge between corners 1 and 2 and wind the same way.
        static const uint16_t kIndices[6] = {0, 1, 2, 1, 3, 2};
        if (void* pIndices = made.pIndices->Lock(true); pIndices && made.pIndices->GetSize() == sizeof(kIndices))
            std::memcpy(pIndices, kIndices, sizeof(kIndices));
        return made;
    }();
    return buffers;
}
} // namespace

void Font::DrawRect(IDirect3DDevice9* pDevice, int32_t left, int32_t top, int32_t right, int32_t bottom, float r,
                    float g, float b, float a)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // A null device means the state cache's own device; without either, nothing is drawn.
    if (!pDevice)
        pDevice = cache.GetDevice();
    if (!pDevice)
        return;
    TRectBuffers& buffers = RectBuffers();
    RectVertex* pCorners = static_cast<RectVertex*>(buffers.pVertices->Lock(true));
    if (!pCorners || buffers.pVertices->GetSize() < 4 * sizeof(RectVertex))
        return;
    const D3DCOLOR colour = PackColour(r, g, b, a);
    const float x0 = static_cast<float>(left), x1 = static_cast<float>(right);
    const float y0 = static_cast<float>(top), y1 = static_cast<float>(bottom);
    pCorners[0] = {x0, y0, 0.0f, 1.0f, colour};
    pCorners[1] = {x1, y0, 0.0f, 1.0f, colour};
    pCorners[2] = {x0, y1, 0.0f, 1.0f, colour};
    pCorners[3] = {x1, y1, 0.0f, 1.0f, colour};
    IDirect3DVertexBuffer9* pVertices = buffers.pVertices->GetBuffer();
    IDirect3DIndexBuffer9* pIndices = buffers.pIndices->GetBuffer();
    if (!pVertices || !pIndices)
        return;

    // No return may come between this and PopStates, or the pushed states would stay in force.
    cache.PushStates();
    pDevice->SetStreamSource(0, pVertices, buffers.pVertices->GetOffset(), sizeof(RectVertex));
    pDevice->SetIndices(pIndices);
    pDevice->SetVertexShader(nullptr);
    pDevice->SetPixelShader(nullptr);
    pDevice->SetFVF(RectVertex::kFVF);
    for (DWORD nStage = 0; nStage <= 2; ++nStage)
        pDevice->SetTexture(nStage, nullptr);
    cache.SetTextureStageStates(0, ScreenSpaceStates::kDiffuseStage);
    DXUtil::DisableTextureStages(1, 2);
    cache.SetRenderStates(ScreenSpaceStates::kFontRect);
    // The start index counts indices, not bytes, so the byte offset is divided by the stride:
    // offset 24 with 2-byte indices starts at 12. The vertex offset was already given to
    // SetStreamSource, hence base vertex 0.
    pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4,
                                  buffers.pIndices->GetOffset() / buffers.pIndices->GetStride(), 2);
    cache.PopStates();
}
