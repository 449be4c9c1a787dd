/*
 * Wraps another IDirect3DDevice9, m_pDevice, and passes device calls on to it while logging
 * drawing and state calls when m_bRecording is set. A recorded setter first compares its value
 * with m_Known to count redundant sets, then adds its name and arguments to m_Calls, stores a
 * closure in m_Replay that can repeat the call, and finally forwards it. Draws, copies and clears
 * skip the comparison. Queries and creation calls are only forwarded. The log is written before
 * the wrapped device answers, so a call that fails is logged too.
 */
#include "Support/ForwardingDevice.h"

#include "Engine/Utils/ComPtr.h"

#include <cstring>

// Starts a fresh count but leaves m_Known alone, so state set before the clear still counts as
// known. For example, SetFVF(x), ClearCalls(), SetFVF(x) leaves one entry in m_Calls and a
// redundant count of 1 for SetFVF.
void ForwardingDevice::ClearCalls()
{
    m_Calls.clear();
    m_Replay.clear();
    m_Redundant.clear();
}

// Repeats the recorded calls in their original order and drops their results. The closures refer
// to the resources used during recording, so pDevice has to be the device that owns them or a
// wrapper around it. It must not be this object while m_bRecording is set: each repeated call
// would then append to m_Replay during the loop and invalidate the iteration.
void ForwardingDevice::Replay(IDirect3DDevice9* pDevice) const
{
    for (const auto& call : m_Replay)
        call(pDevice);
}

// Arguments are widened to 64 bits so that pointers, enums and counts fit in one list, in the
// order the calling method gives them. Contents of structs and arrays are not part of the list;
// SetViewport, for instance, logs no arguments at all, and its data exists only in the replay
// closure.
void ForwardingDevice::RecordCall(const char* pszMethod, std::initializer_list<uint64_t> args)
{
    m_Calls.push_back({pszMethod, args, {}});
}

// Counts a set as redundant when the slot already holds exactly the same bytes. The method name is
// the outer key, so slot 0 of SetLight and slot 0 of LightEnable do not collide. Setting one
// render state to 1 twice stores it the first time and adds 1 to m_Redundant["SetRenderState"] the
// second time. Only recorded calls get here, so the comparison is with the last recorded value.
void ForwardingDevice::NoteState(const char* pszMethod, uint64_t nSlot, const std::string& value)
{
    auto& slots = m_Known[pszMethod];
    const auto found = slots.find(nSlot);
    // Looking the slot up with find tells a slot that was never set from one that holds an empty
    // value. Setters pass an empty value for a null struct pointer, and operator[] would create an
    // equal empty entry, making the very first such call look redundant.
    if (found != slots.end() && found->second == value)
        ++m_Redundant[pszMethod];
    else
        slots[nSlot] = value;
}

// The version of NoteState for calls that write a run of shader registers. Each register is
// remembered on its own, so runs that overlap in different ways still compare correctly. The call
// counts as redundant once, and only if no register in the run changes.
void ForwardingDevice::NoteConstants(const char* pszMethod, UINT nFirst, const void* pData, UINT nCount,
                                     size_t nBytesEach)
{
    // Without data there is nothing to compare, so the call counts neither as a change nor as
    // redundant.
    if (!pData)
        return;
    auto& slots = m_Known[pszMethod];
    bool bChanged = false;
    for (UINT i = 0; i < nCount; ++i)
    {
        // The bytes of one register. With nFirst 4 and nBytesEach 16, i = 1 takes bytes 16 to 31
        // and compares them with slot 5.
        const std::string value(static_cast<const char*>(pData) + i * nBytesEach, nBytesEach);
        std::string& known = slots[nFirst + i];
        // The loop does not stop at the first difference, because the remaining registers must
        // still be stored. If only register 5 of a write to 4, 5 and 6 differs, all three are
        // updated and the call is not redundant. A register seen for the first time starts as an
        // empty string, which differs from any real value.
        bChanged = bChanged || known != value;
        known = value;
    }
    // Also reached when nCount is 0: no register changed, so a call that writes nothing counts as
    // redundant.
    if (!bChanged)
        ++m_Redundant[pszMethod];
}

// Direct3D 9 resets the viewport and the scissor rectangle to the full surface when render target
// 0 is set. The remembered values no longer describe the device then, so they are dropped and the
// next SetViewport or SetScissorRect counts as a real change even if it repeats the old rectangle.
void ForwardingDevice::ForgetViewport()
{
    m_Known.erase("SetViewport");
    m_Known.erase("SetScissorRect");
}

// How many indices, or vertices in a draw without indices, a number of primitives uses. Lists need
// a full set for each primitive, so 4 triangles take 12. Strips and fans share vertices: 4 lines
// in a strip take 5, and 4 triangles in a strip or fan take 6.
size_t ForwardingDevice::UpIndexCount(D3DPRIMITIVETYPE type, UINT nPrimitives)
{
    switch (type)
    {
    case D3DPT_POINTLIST: return nPrimitives;
    case D3DPT_LINELIST: return nPrimitives * 2;
    case D3DPT_LINESTRIP: return nPrimitives + 1;
    case D3DPT_TRIANGLELIST: return nPrimitives * 3;
    default: return nPrimitives + 2; // strips and fans
    }
}

// Size of the vertex data behind a DrawPrimitiveUP call, where each index position is a vertex of
// its own. A list of 2 triangles with a stride of 20 gives 6 * 20 = 120 bytes.
size_t ForwardingDevice::UpVertexBytes(D3DPRIMITIVETYPE type, UINT nPrimitives, UINT nStride)
{
    return UpIndexCount(type, nPrimitives) * nStride;
}

// Answers with this wrapper and not the wrapped device, so a caller that queries for the device
// interface keeps going through the recorder. Any other interface is refused, even one that the
// wrapped device supports, because handing it out would let calls bypass the log.
HRESULT ForwardingDevice::QueryInterface(REFIID riid, void** ppObject)
{
    if (!ppObject)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DDevice9))
    {
        *ppObject = this;
        // COM requires a reference for each pointer handed out; the caller releases it.
        AddRef();
        return S_OK;
    }
    *ppObject = nullptr;
    return E_NOINTERFACE;
}

// The wrapped device's loss codes come back unchanged, so the caller's lost-device handling
// behaves as it would without the wrapper.
HRESULT ForwardingDevice::TestCooperativeLevel()
{
    return m_pDevice->TestCooperativeLevel();
}

UINT ForwardingDevice::GetAvailableTextureMem()
{
    return m_pDevice->GetAvailableTextureMem();
}

HRESULT ForwardingDevice::EvictManagedResources()
{
    return m_pDevice->EvictManagedResources();
}

// Yields the object behind the wrapped device. A device created through it is not wrapped and does
// not record.
HRESULT ForwardingDevice::GetDirect3D(IDirect3D9** ppD3D9)
{
    return m_pDevice->GetDirect3D(ppD3D9);
}

HRESULT ForwardingDevice::GetDeviceCaps(D3DCAPS9* pCaps)
{
    return m_pDevice->GetDeviceCaps(pCaps);
}

HRESULT ForwardingDevice::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode)
{
    return m_pDevice->GetDisplayMode(iSwapChain, pMode);
}

HRESULT ForwardingDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters)
{
    return m_pDevice->GetCreationParameters(pParameters);
}

HRESULT ForwardingDevice::SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap)
{
    return m_pDevice->SetCursorProperties(XHotSpot, YHotSpot, pCursorBitmap);
}

void ForwardingDevice::SetCursorPosition(int X, int Y, DWORD Flags)
{
    m_pDevice->SetCursorPosition(X, Y, Flags);
}

WINBOOL ForwardingDevice::ShowCursor(WINBOOL bShow)
{
    return m_pDevice->ShowCursor(bShow);
}

HRESULT ForwardingDevice::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                                    IDirect3DSwapChain9** pSwapChain)
{
    return m_pDevice->CreateAdditionalSwapChain(pPresentationParameters, pSwapChain);
}

// The swap chain comes straight from the wrapped device, so a Present called on it does not pass
// through this class.
HRESULT ForwardingDevice::GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain)
{
    return m_pDevice->GetSwapChain(iSwapChain, pSwapChain);
}

UINT ForwardingDevice::GetNumberOfSwapChains()
{
    return m_pDevice->GetNumberOfSwapChains();
}

// A reset returns device state to its defaults, so all remembered values are dropped, whether or
// not recording is on and before the result is known. The first set of each state afterwards
// counts as a change. The reset itself is neither logged nor added to m_Replay.
HRESULT ForwardingDevice::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters)
{
    m_Known.clear();
    return m_pDevice->Reset(pPresentationParameters);
}

// Not recorded, so m_Calls holds no marker between frames and Replay never presents. A test that
// wants one frame's calls has to separate them itself, for example with ClearCalls.
HRESULT ForwardingDevice::Present(const RECT* src_rect, const RECT* dst_rect, HWND dst_window_override,
                                  const RGNDATA* dirty_region)
{
    return m_pDevice->Present(src_rect, dst_rect, dst_window_override, dirty_region);
}

// The surface is the wrapped device's own, so its address can be compared directly with the
// pointer arguments logged by SetRenderTarget or StretchRect.
HRESULT ForwardingDevice::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                        IDirect3DSurface9** ppBackBuffer)
{
    return m_pDevice->GetBackBuffer(iSwapChain, iBackBuffer, Type, ppBackBuffer);
}

HRESULT ForwardingDevice::GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus)
{
    return m_pDevice->GetRasterStatus(iSwapChain, pRasterStatus);
}

HRESULT ForwardingDevice::SetDialogBoxMode(WINBOOL bEnableDialogs)
{
    return m_pDevice->SetDialogBoxMode(bEnableDialogs);
}

void ForwardingDevice::SetGammaRamp(UINT swapchain_idx, DWORD flags, const D3DGAMMARAMP* ramp)
{
    m_pDevice->SetGammaRamp(swapchain_idx, flags, ramp);
}

void ForwardingDevice::GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp)
{
    m_pDevice->GetGammaRamp(iSwapChain, pRamp);
}

// As with the other creation methods, the new object belongs to the wrapped device and its
// creation is not logged. Replay therefore creates nothing and relies on the resources that
// existed during recording. Calls made on the texture itself, such as LockRect, do not pass
// through this class either.
HRESULT ForwardingDevice::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                        D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle)
{
    return m_pDevice->CreateTexture(Width, Height, Levels, Usage, Format, Pool, ppTexture, pSharedHandle);
}

HRESULT ForwardingDevice::CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage,
                                              D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture,
                                              HANDLE* pSharedHandle)
{
    return m_pDevice->CreateVolumeTexture(Width, Height, Depth, Levels, Usage, Format, Pool, ppVolumeTexture,
                                          pSharedHandle);
}

HRESULT ForwardingDevice::CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                            IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle)
{
    return m_pDevice->CreateCubeTexture(EdgeLength, Levels, Usage, Format, Pool, ppCubeTexture, pSharedHandle);
}

HRESULT ForwardingDevice::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                             IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle)
{
    return m_pDevice->CreateVertexBuffer(Length, Usage, FVF, Pool, ppVertexBuffer, pSharedHandle);
}

HRESULT ForwardingDevice::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                            IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle)
{
    return m_pDevice->CreateIndexBuffer(Length, Usage, Format, Pool, ppIndexBuffer, pSharedHandle);
}

HRESULT ForwardingDevice::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                             DWORD MultisampleQuality, WINBOOL Lockable, IDirect3DSurface9** ppSurface,
                                             HANDLE* pSharedHandle)
{
    return m_pDevice->CreateRenderTarget(Width, Height, Format, MultiSample, MultisampleQuality, Lockable, ppSurface,
                                         pSharedHandle);
}

HRESULT ForwardingDevice::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                    D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                    WINBOOL Discard, IDirect3DSurface9** ppSurface,
                                                    HANDLE* pSharedHandle)
{
    return m_pDevice->CreateDepthStencilSurface(Width, Height, Format, MultiSample, MultisampleQuality, Discard,
                                                ppSurface, pSharedHandle);
}

// Logs the two surfaces by address; the rectangle and the point go only into the replay closure.
HRESULT ForwardingDevice::UpdateSurface(IDirect3DSurface9* src_surface, const RECT* src_rect,
                                        IDirect3DSurface9* dst_surface, const POINT* dst_point)
{
    if (m_bRecording)
    {
        RecordCall("UpdateSurface", {reinterpret_cast<uint64_t>(src_surface), reinterpret_cast<uint64_t>(dst_surface)});
        ComPtr<IDirect3DSurface9> psrc_surface(src_surface);
        // An optional pointer becomes a vector of one element or none: null plus 0 gives an empty
        // range. The copy is needed because the caller's rectangle may be gone by the time Replay
        // runs.
        std::vector<RECT> copysrc_rect(src_rect, src_rect + (src_rect ? 1 : 0));
        ComPtr<IDirect3DSurface9> pdst_surface(dst_surface);
        std::vector<POINT> copydst_point(dst_point, dst_point + (dst_point ? 1 : 0));
        m_Replay.push_back(
            [psrc_surface, copysrc_rect = std::move(copysrc_rect), pdst_surface,
             copydst_point = std::move(copydst_point)](IDirect3DDevice9* pDevice)
            {
                // An empty vector is turned back into null, which means the whole surface; an
                // empty rectangle in its place would ask for something else.
                pDevice->UpdateSurface(psrc_surface.Get(), copysrc_rect.empty() ? nullptr : copysrc_rect.data(),
                                       pdst_surface.Get(), copydst_point.empty() ? nullptr : copydst_point.data());
            });
    }
    return m_pDevice->UpdateSurface(src_surface, src_rect, dst_surface, dst_point);
}

// Works on whole textures without rectangles, so the two pointers are all the closure needs. The
// texture contents are not copied: a replay transfers what the source holds at that moment.
HRESULT ForwardingDevice::UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                                        IDirect3DBaseTexture9* pDestinationTexture)
{
    if (m_bRecording)
    {
        RecordCall("UpdateTexture",
                   {reinterpret_cast<uint64_t>(pSourceTexture), reinterpret_cast<uint64_t>(pDestinationTexture)});
        ComPtr<IDirect3DBaseTexture9> ppSourceTexture(pSourceTexture);
        ComPtr<IDirect3DBaseTexture9> ppDestinationTexture(pDestinationTexture);
        m_Replay.push_back([ppSourceTexture, ppDestinationTexture](IDirect3DDevice9* pDevice)
                           { pDevice->UpdateTexture(ppSourceTexture.Get(), ppDestinationTexture.Get()); });
    }
    return m_pDevice->UpdateTexture(pSourceTexture, pDestinationTexture);
}

// Reading back pixels is forwarded even while recording and leaves no trace in the log, so a test
// can capture the image in the middle of a recorded sequence without changing what Replay does.
HRESULT ForwardingDevice::GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface)
{
    return m_pDevice->GetRenderTargetData(pRenderTarget, pDestSurface);
}

HRESULT ForwardingDevice::GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface)
{
    return m_pDevice->GetFrontBufferData(iSwapChain, pDestSurface);
}

// Both rectangles are optional and are kept as vectors of zero or one element, as in
// UpdateSurface. The log shows the surfaces and the filter but not the rectangles, so two copies
// between the same surfaces with different areas look alike in m_Calls while their closures
// differ.
HRESULT ForwardingDevice::StretchRect(IDirect3DSurface9* src_surface, const RECT* src_rect,
                                      IDirect3DSurface9* dst_surface, const RECT* dst_rect, D3DTEXTUREFILTERTYPE filter)
{
    if (m_bRecording)
    {
        RecordCall("StretchRect", {reinterpret_cast<uint64_t>(src_surface), reinterpret_cast<uint64_t>(dst_surface),
                                   static_cast<uint64_t>(filter)});
        ComPtr<IDirect3DSurface9> psrc_surface(src_surface);
        std::vector<RECT> copysrc_rect(src_rect, src_rect + (src_rect ? 1 : 0));
        ComPtr<IDirect3DSurface9> pdst_surface(dst_surface);
        std::vector<RECT> copydst_rect(dst_rect, dst_rect + (dst_rect ? 1 : 0));
        m_Replay.push_back(
            [psrc_surface, copysrc_rect = std::move(copysrc_rect), pdst_surface, copydst_rect = std::move(copydst_rect),
             filter](IDirect3DDevice9* pDevice)
            {
                pDevice->StretchRect(psrc_surface.Get(), copysrc_rect.empty() ? nullptr : copysrc_rect.data(),
                                     pdst_surface.Get(), copydst_rect.empty() ? nullptr : copydst_rect.data(), filter);
            });
    }
    return m_pDevice->StretchRect(src_surface, src_rect, dst_surface, dst_rect, filter);
}

// Color and surface appear in the log; the optional rectangle is kept only for the replay, where
// null again stands for the whole surface.
HRESULT ForwardingDevice::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color)
{
    if (m_bRecording)
    {
        RecordCall("ColorFill", {reinterpret_cast<uint64_t>(surface), static_cast<uint64_t>(color)});
        ComPtr<IDirect3DSurface9> psurface(surface);
        std::vector<RECT> copyrect(rect, rect + (rect ? 1 : 0));
        m_Replay.push_back(
            [psurface, copyrect = std::move(copyrect), color](IDirect3DDevice9* pDevice)
            { pDevice->ColorFill(psurface.Get(), copyrect.empty() ? nullptr : copyrect.data(), color); });
    }
    return m_pDevice->ColorFill(surface, rect, color);
}

HRESULT ForwardingDevice::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                                      IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle)
{
    return m_pDevice->CreateOffscreenPlainSurface(Width, Height, Format, Pool, ppSurface, pSharedHandle);
}

// Each render target index is a slot of its own, and the surface's address is the value compared.
HRESULT ForwardingDevice::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget)
{
    if (m_bRecording)
    {
        std::string value;
        // Appends the bytes of the pointer itself, not of the surface, so redundancy means the
        // same object is bound again, whatever its pixels now are.
        value.append(reinterpret_cast<const char*>(&pRenderTarget), sizeof pRenderTarget);
        NoteState("SetRenderTarget", RenderTargetIndex, value);
        // Only target 0 resets the viewport and scissor rectangle. This happens even when the same
        // surface is bound again, so it does not depend on the outcome of NoteState.
        if (RenderTargetIndex == 0)
            ForgetViewport();
        RecordCall("SetRenderTarget",
                   {static_cast<uint64_t>(RenderTargetIndex), reinterpret_cast<uint64_t>(pRenderTarget)});
        ComPtr<IDirect3DSurface9> ppRenderTarget(pRenderTarget);
        m_Replay.push_back([RenderTargetIndex, ppRenderTarget](IDirect3DDevice9* pDevice)
                           { pDevice->SetRenderTarget(RenderTargetIndex, ppRenderTarget.Get()); });
    }
    return m_pDevice->SetRenderTarget(RenderTargetIndex, pRenderTarget);
}

HRESULT ForwardingDevice::GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget)
{
    return m_pDevice->GetRenderTarget(RenderTargetIndex, ppRenderTarget);
}

// There is a single depth surface, hence the fixed slot 0. Null, which unbinds it, is compared
// like any other pointer: its bytes form a value of normal length, so unbinding twice in a row
// counts as redundant the second time.
HRESULT ForwardingDevice::SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(&pNewZStencil), sizeof pNewZStencil);
        NoteState("SetDepthStencilSurface", 0, value);
        RecordCall("SetDepthStencilSurface", {reinterpret_cast<uint64_t>(pNewZStencil)});
        ComPtr<IDirect3DSurface9> ppNewZStencil(pNewZStencil);
        m_Replay.push_back([ppNewZStencil](IDirect3DDevice9* pDevice)
                           { pDevice->SetDepthStencilSurface(ppNewZStencil.Get()); });
    }
    return m_pDevice->SetDepthStencilSurface(pNewZStencil);
}

HRESULT ForwardingDevice::GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface)
{
    return m_pDevice->GetDepthStencilSurface(ppZStencilSurface);
}

// Replayed like a draw, so a log that contains BeginScene has to be replayed outside a scene,
// because Direct3D 9 rejects a nested one. If recording starts inside a scene, the log lacks this
// call and the caller of Replay has to open the scene.
HRESULT ForwardingDevice::BeginScene()
{
    if (m_bRecording)
    {
        RecordCall("BeginScene", {});
        m_Replay.push_back([](IDirect3DDevice9* pDevice) { pDevice->BeginScene(); });
    }
    return m_pDevice->BeginScene();
}

HRESULT ForwardingDevice::EndScene()
{
    if (m_bRecording)
    {
        RecordCall("EndScene", {});
        m_Replay.push_back([](IDirect3DDevice9* pDevice) { pDevice->EndScene(); });
    }
    return m_pDevice->EndScene();
}

// Depth is missing from the logged arguments because it is a float and a cast to an integer would
// drop its fraction; the closure keeps its exact value.
HRESULT ForwardingDevice::Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                DWORD stencil)
{
    if (m_bRecording)
    {
        RecordCall("Clear", {static_cast<uint64_t>(rect_count), static_cast<uint64_t>(flags),
                             static_cast<uint64_t>(color), static_cast<uint64_t>(stencil)});
        // Copies rect_count rectangles, or none when rects is null. The closure passes an empty
        // copy back as null, which together with a count of 0 clears the whole viewport.
        std::vector<D3DRECT> copyrects(rects, rects + (rects ? rect_count : 0));
        m_Replay.push_back(
            [rect_count, copyrects = std::move(copyrects), flags, color, z, stencil](IDirect3DDevice9* pDevice)
            { pDevice->Clear(rect_count, copyrects.empty() ? nullptr : copyrects.data(), flags, color, z, stencil); });
    }
    return m_pDevice->Clear(rect_count, rects, flags, color, z, stencil);
}

// Each transform type is a slot, and the matrix is compared byte by byte. The comparison is
// stricter than a numeric one: 0.0f and -0.0f are equal as numbers but differ in their sign bit,
// so swapping one for the other counts as a change. The log names only the transform type.
HRESULT ForwardingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(matrix), matrix ? sizeof *matrix : 0);
        NoteState("SetTransform", state, value);
        RecordCall("SetTransform", {static_cast<uint64_t>(state)});
        std::vector<D3DMATRIX> copymatrix(matrix, matrix + (matrix ? 1 : 0));
        m_Replay.push_back([state, copymatrix = std::move(copymatrix)](IDirect3DDevice9* pDevice)
                           { pDevice->SetTransform(state, copymatrix.empty() ? nullptr : copymatrix.data()); });
    }
    return m_pDevice->SetTransform(state, matrix);
}

HRESULT ForwardingDevice::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    return m_pDevice->GetTransform(State, pMatrix);
}

HRESULT ForwardingDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    return m_pDevice->MultiplyTransform(state, matrix);
}

// The remembered viewport is also dropped by ForgetViewport. The sequence SetViewport(v),
// SetRenderTarget(0, s), SetViewport(v) therefore counts no redundant viewport, since the second
// one really is needed.
HRESULT ForwardingDevice::SetViewport(const D3DVIEWPORT9* viewport)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(viewport), viewport ? sizeof *viewport : 0);
        NoteState("SetViewport", 0, value);
        RecordCall("SetViewport", {});
        std::vector<D3DVIEWPORT9> copyviewport(viewport, viewport + (viewport ? 1 : 0));
        m_Replay.push_back([copyviewport = std::move(copyviewport)](IDirect3DDevice9* pDevice)
                           { pDevice->SetViewport(copyviewport.empty() ? nullptr : copyviewport.data()); });
    }
    return m_pDevice->SetViewport(viewport);
}

HRESULT ForwardingDevice::GetViewport(D3DVIEWPORT9* pViewport)
{
    return m_pDevice->GetViewport(pViewport);
}

// One material is current at a time, so slot 0 is used throughout. The whole structure is
// compared, and a change in a single color component is enough to make the call count as a change.
HRESULT ForwardingDevice::SetMaterial(const D3DMATERIAL9* material)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(material), material ? sizeof *material : 0);
        NoteState("SetMaterial", 0, value);
        RecordCall("SetMaterial", {});
        std::vector<D3DMATERIAL9> copymaterial(material, material + (material ? 1 : 0));
        m_Replay.push_back([copymaterial = std::move(copymaterial)](IDirect3DDevice9* pDevice)
                           { pDevice->SetMaterial(copymaterial.empty() ? nullptr : copymaterial.data()); });
    }
    return m_pDevice->SetMaterial(material);
}

HRESULT ForwardingDevice::GetMaterial(D3DMATERIAL9* pMaterial)
{
    return m_pDevice->GetMaterial(pMaterial);
}

// Slots are light indexes, so giving light 1 the same data as light 0 is not redundant. Whether
// the light is switched on is tracked separately under LightEnable.
HRESULT ForwardingDevice::SetLight(DWORD index, const D3DLIGHT9* light)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(light), light ? sizeof *light : 0);
        NoteState("SetLight", index, value);
        RecordCall("SetLight", {static_cast<uint64_t>(index)});
        std::vector<D3DLIGHT9> copylight(light, light + (light ? 1 : 0));
        m_Replay.push_back([index, copylight = std::move(copylight)](IDirect3DDevice9* pDevice)
                           { pDevice->SetLight(index, copylight.empty() ? nullptr : copylight.data()); });
    }
    return m_pDevice->SetLight(index, light);
}

HRESULT ForwardingDevice::GetLight(DWORD Index, D3DLIGHT9* pLight)
{
    return m_pDevice->GetLight(Index, pLight);
}

// Compares the raw value of Enable, not its truth: 1 followed by 2 both mean on but count as a
// change.
HRESULT ForwardingDevice::LightEnable(DWORD Index, WINBOOL Enable)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(&Enable), sizeof Enable);
        NoteState("LightEnable", Index, value);
        RecordCall("LightEnable", {static_cast<uint64_t>(Index), static_cast<uint64_t>(Enable)});
        m_Replay.push_back([Index, Enable](IDirect3DDevice9* pDevice) { pDevice->LightEnable(Index, Enable); });
    }
    return m_pDevice->LightEnable(Index, Enable);
}

HRESULT ForwardingDevice::GetLightEnable(DWORD Index, WINBOOL* pEnable)
{
    return m_pDevice->GetLightEnable(Index, pEnable);
}

HRESULT ForwardingDevice::SetClipPlane(DWORD index, const float* plane)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(plane), plane ? 4 * sizeof(float) : 0);
        NoteState("SetClipPlane", index, value);
        RecordCall("SetClipPlane", {static_cast<uint64_t>(index)});
        std::vector<float> copyplane(plane, plane + (plane ? 1 : 0));
        m_Replay.push_back([index, copyplane = std::move(copyplane)](IDirect3DDevice9* pDevice)
                           { pDevice->SetClipPlane(index, copyplane.empty() ? nullptr : copyplane.data()); });
    }
    return m_pDevice->SetClipPlane(index, plane);
}

HRESULT ForwardingDevice::GetClipPlane(DWORD Index, float* pPlane)
{
    return m_pDevice->GetClipPlane(Index, pPlane);
}

// The slot is the state's enum value and the compared value is the DWORD. States that carry a
// float are passed as its bit pattern, so both the log and the comparison see those bits and not
// the number.
HRESULT ForwardingDevice::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(&Value), sizeof Value);
        NoteState("SetRenderState", State, value);
        RecordCall("SetRenderState", {static_cast<uint64_t>(State), static_cast<uint64_t>(Value)});
        m_Replay.push_back([State, Value](IDirect3DDevice9* pDevice) { pDevice->SetRenderState(State, Value); });
    }
    return m_pDevice->SetRenderState(State, Value);
}

HRESULT ForwardingDevice::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    return m_pDevice->GetRenderState(State, pValue);
}

// The block belongs to the wrapped device. Applying it does not pass through this class, so it
// adds nothing to m_Calls or m_Replay.
HRESULT ForwardingDevice::CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB)
{
    return m_pDevice->CreateStateBlock(Type, ppSB);
}

HRESULT ForwardingDevice::BeginStateBlock()
{
    return m_pDevice->BeginStateBlock();
}

HRESULT ForwardingDevice::EndStateBlock(IDirect3DStateBlock9** ppSB)
{
    return m_pDevice->EndStateBlock(ppSB);
}

HRESULT ForwardingDevice::SetClipStatus(const D3DCLIPSTATUS9* clip_status)
{
    return m_pDevice->SetClipStatus(clip_status);
}

HRESULT ForwardingDevice::GetClipStatus(D3DCLIPSTATUS9* pClipStatus)
{
    return m_pDevice->GetClipStatus(pClipStatus);
}

HRESULT ForwardingDevice::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture)
{
    return m_pDevice->GetTexture(Stage, ppTexture);
}

// Stages are independent slots, so binding one texture to stages 0 and 1 is two real changes. Null
// unbinds a stage and is compared by its bytes like any other pointer.
HRESULT ForwardingDevice::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(&pTexture), sizeof pTexture);
        NoteState("SetTexture", Stage, value);
        RecordCall("SetTexture", {static_cast<uint64_t>(Stage), reinterpret_cast<uint64_t>(pTexture)});
        ComPtr<IDirect3DBaseTexture9> ppTexture(pTexture);
        m_Replay.push_back([Stage, ppTexture](IDirect3DDevice9* pDevice)
                           { pDevice->SetTexture(Stage, ppTexture.Get()); });
    }
    return m_pDevice->SetTexture(Stage, pTexture);
}

HRESULT ForwardingDevice::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    return m_pDevice->GetTextureStageState(Stage, Type, pValue);
}

HRESULT ForwardingDevice::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(&Value), sizeof Value);
        // Packs stage and type into one key: stage 1 with type 4 gives 0x10004. The stage is
        // widened to 64 bits before the shift so that its high bits are not lost, and the type
        // values are far below 65536, so two pairs cannot share a key.
        NoteState("SetTextureStageState", (uint64_t(Stage) << 16) | Type, value);
        RecordCall("SetTextureStageState",
                   {static_cast<uint64_t>(Stage), static_cast<uint64_t>(Type), static_cast<uint64_t>(Value)});
        m_Replay.push_back([Stage, Type, Value](IDirect3DDevice9* pDevice)
                           { pDevice->SetTextureStageState(Stage, Type, Value); });
    }
    return m_pDevice->SetTextureStageState(Stage, Type, Value);
}

HRESULT ForwardingDevice::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue)
{
    return m_pDevice->GetSamplerState(Sampler, Type, pValue);
}

HRESULT ForwardingDevice::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(&Value), sizeof Value);
        // Same packing as for texture stages. It also has room for the vertex texture samplers,
        // which start at 257: sampler 257 with type 5 gives 0x1010005. The outer key keeps these
        // slots apart from those of SetTextureStageState.
        NoteState("SetSamplerState", (uint64_t(Sampler) << 16) | Type, value);
        RecordCall("SetSamplerState",
                   {static_cast<uint64_t>(Sampler), static_cast<uint64_t>(Type), static_cast<uint64_t>(Value)});
        m_Replay.push_back([Sampler, Type, Value](IDirect3DDevice9* pDevice)
                           { pDevice->SetSamplerState(Sampler, Type, Value); });
    }
    return m_pDevice->SetSamplerState(Sampler, Type, Value);
}

HRESULT ForwardingDevice::ValidateDevice(DWORD* pNumPasses)
{
    return m_pDevice->ValidateDevice(pNumPasses);
}

HRESULT ForwardingDevice::SetPaletteEntries(UINT palette_idx, const PALETTEENTRY* entries)
{
    return m_pDevice->SetPaletteEntries(palette_idx, entries);
}

HRESULT ForwardingDevice::GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries)
{
    return m_pDevice->GetPaletteEntries(PaletteNumber, pEntries);
}

HRESULT ForwardingDevice::SetCurrentTexturePalette(UINT PaletteNumber)
{
    return m_pDevice->SetCurrentTexturePalette(PaletteNumber);
}

HRESULT ForwardingDevice::GetCurrentTexturePalette(UINT* PaletteNumber)
{
    return m_pDevice->GetCurrentTexturePalette(PaletteNumber);
}

// Tracks the rectangle only; whether the scissor test is on is a render state and is counted
// there. Like the viewport, the remembered value is dropped when render target 0 is set.
HRESULT ForwardingDevice::SetScissorRect(const RECT* rect)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(rect), rect ? sizeof *rect : 0);
        NoteState("SetScissorRect", 0, value);
        RecordCall("SetScissorRect", {});
        std::vector<RECT> copyrect(rect, rect + (rect ? 1 : 0));
        m_Replay.push_back([copyrect = std::move(copyrect)](IDirect3DDevice9* pDevice)
                           { pDevice->SetScissorRect(copyrect.empty() ? nullptr : copyrect.data()); });
    }
    return m_pDevice->SetScissorRect(rect);
}

HRESULT ForwardingDevice::GetScissorRect(RECT* pRect)
{
    return m_pDevice->GetScissorRect(pRect);
}

HRESULT ForwardingDevice::SetSoftwareVertexProcessing(WINBOOL bSoftware)
{
    return m_pDevice->SetSoftwareVertexProcessing(bSoftware);
}

WINBOOL ForwardingDevice::GetSoftwareVertexProcessing()
{
    return m_pDevice->GetSoftwareVertexProcessing();
}

HRESULT ForwardingDevice::SetNPatchMode(float nSegments)
{
    return m_pDevice->SetNPatchMode(nSegments);
}

float ForwardingDevice::GetNPatchMode()
{
    return m_pDevice->GetNPatchMode();
}

// Records the range but not the vertices, which live in the bound buffer. A replay draws with what
// the buffer holds at that time, so a dynamic buffer refilled after recording gives a different
// picture.
HRESULT ForwardingDevice::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount)
{
    if (m_bRecording)
    {
        RecordCall("DrawPrimitive", {static_cast<uint64_t>(PrimitiveType), static_cast<uint64_t>(StartVertex),
                                     static_cast<uint64_t>(PrimitiveCount)});
        m_Replay.push_back([PrimitiveType, StartVertex, PrimitiveCount](IDirect3DDevice9* pDevice)
                           { pDevice->DrawPrimitive(PrimitiveType, StartVertex, PrimitiveCount); });
    }
    return m_pDevice->DrawPrimitive(PrimitiveType, StartVertex, PrimitiveCount);
}

HRESULT ForwardingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                               UINT NumVertices, UINT startIndex, UINT primCount)
{
    if (m_bRecording)
    {
        // BaseVertexIndex is signed and is sign-extended by the cast: -1 is logged as
        // 0xFFFFFFFFFFFFFFFF. A test that expects a negative base has to cast its expected value
        // in the same way.
        RecordCall("DrawIndexedPrimitive",
                   {static_cast<uint64_t>(PrimitiveType), static_cast<uint64_t>(BaseVertexIndex),
                    static_cast<uint64_t>(MinVertexIndex), static_cast<uint64_t>(NumVertices),
                    static_cast<uint64_t>(startIndex), static_cast<uint64_t>(primCount)});
        m_Replay.push_back(
            [PrimitiveType, BaseVertexIndex, MinVertexIndex, NumVertices, startIndex,
             primCount](IDirect3DDevice9* pDevice) {
                pDevice->DrawIndexedPrimitive(PrimitiveType, BaseVertexIndex, MinVertexIndex, NumVertices, startIndex,
                                              primCount);
            });
    }
    return m_pDevice->DrawIndexedPrimitive(PrimitiveType, BaseVertexIndex, MinVertexIndex, NumVertices, startIndex,
                                           primCount);
}

// The vertices come from the caller's memory, which is often a temporary, so unlike DrawPrimitive
// this call copies them into the closure. Its replay does not depend on later changes to that
// memory.
HRESULT ForwardingDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT primitive_count, const void* data,
                                          UINT stride)
{
    if (m_bRecording)
    {
        RecordCall("DrawPrimitiveUP", {static_cast<uint64_t>(primitive_type), static_cast<uint64_t>(primitive_count),
                                       static_cast<uint64_t>(stride)});
        // The length is not passed to the call and has to be derived from the primitive type and
        // count. A strip of 2 triangles with a stride of 24 copies 4 * 24 = 96 bytes. Too short a
        // result would make the replayed draw read past the copy.
        std::vector<uint8_t> copydata(static_cast<const uint8_t*>(data),
                                      static_cast<const uint8_t*>(data) +
                                          (data ? UpVertexBytes(primitive_type, primitive_count, stride) : 0));
        m_Replay.push_back(
            [primitive_type, primitive_count, copydata = std::move(copydata), stride](IDirect3DDevice9* pDevice)
            { pDevice->DrawPrimitiveUP(primitive_type, primitive_count, copydata.data(), stride); });
    }
    return m_pDevice->DrawPrimitiveUP(primitive_type, primitive_count, data, stride);
}

HRESULT ForwardingDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT min_vertex_idx,
                                                 UINT vertex_count, UINT primitive_count, const void* index_data,
                                                 D3DFORMAT index_format, const void* data, UINT stride)
{
    if (m_bRecording)
    {
        RecordCall("DrawIndexedPrimitiveUP",
                   {static_cast<uint64_t>(primitive_type), static_cast<uint64_t>(min_vertex_idx),
                    static_cast<uint64_t>(vertex_count), static_cast<uint64_t>(primitive_count),
                    static_cast<uint64_t>(index_format), static_cast<uint64_t>(stride)});
        // The index data is copied as bytes because its element size is only known at run time: 4
        // bytes for D3DFMT_INDEX32 and 2 otherwise. A list of 2 triangles has 6 indices, so it
        // takes 12 bytes with 16-bit indices and 24 with 32-bit ones.
        std::vector<uint8_t> copyindex_data(
            static_cast<const uint8_t*>(index_data),
            static_cast<const uint8_t*>(index_data) +
                (index_data ? UpIndexCount(primitive_type, primitive_count) * (index_format == D3DFMT_INDEX32 ? 4 : 2)
                            : 0));
        std::vector<uint8_t> copydata(static_cast<const uint8_t*>(data),
                                      static_cast<const uint8_t*>(data) + (data ? size_t(vertex_count) * stride : 0));
        m_Replay.push_back(
            [primitive_type, min_vertex_idx, vertex_count, primitive_count, copyindex_data = std::move(copyindex_data),
             index_format, copydata = std::move(copydata), stride](IDirect3DDevice9* pDevice)
            {
                pDevice->DrawIndexedPrimitiveUP(primitive_type, min_vertex_idx, vertex_count, primitive_count,
                                                copyindex_data.data(), index_format, copydata.data(), stride);
            });
    }
    return m_pDevice->DrawIndexedPrimitiveUP(primitive_type, min_vertex_idx, vertex_count, primitive_count, index_data,
                                             index_format, data, stride);
}

HRESULT ForwardingDevice::ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount,
                                          IDirect3DVertexBuffer9* pDestBuffer, IDirect3DVertexDeclaration9* pVertexDecl,
                                          DWORD Flags)
{
    return m_pDevice->ProcessVertices(SrcStartIndex, DestIndex, VertexCount, pDestBuffer, pVertexDecl, Flags);
}

HRESULT ForwardingDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                  IDirect3DVertexDeclaration9** declaration)
{
    return m_pDevice->CreateVertexDeclaration(elements, declaration);
}

// Compares declarations by address. Two separately created declarations with identical elements
// count as different, so the redundant count also shows where a declaration could have been
// shared.
HRESULT ForwardingDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(&pDecl), sizeof pDecl);
        NoteState("SetVertexDeclaration", 0, value);
        RecordCall("SetVertexDeclaration", {reinterpret_cast<uint64_t>(pDecl)});
        ComPtr<IDirect3DVertexDeclaration9> ppDecl(pDecl);
        m_Replay.push_back([ppDecl](IDirect3DDevice9* pDevice) { pDevice->SetVertexDeclaration(ppDecl.Get()); });
    }
    return m_pDevice->SetVertexDeclaration(pDecl);
}

HRESULT ForwardingDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl)
{
    return m_pDevice->GetVertexDeclaration(ppDecl);
}

// The whole FVF code is one value in slot 0, so changing a single flag in it makes the call a real
// change.
HRESULT ForwardingDevice::SetFVF(DWORD FVF)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(&FVF), sizeof FVF);
        NoteState("SetFVF", 0, value);
        RecordCall("SetFVF", {static_cast<uint64_t>(FVF)});
        m_Replay.push_back([FVF](IDirect3DDevice9* pDevice) { pDevice->SetFVF(FVF); });
    }
    return m_pDevice->SetFVF(FVF);
}

HRESULT ForwardingDevice::GetFVF(DWORD* pFVF)
{
    return m_pDevice->GetFVF(pFVF);
}

HRESULT ForwardingDevice::CreateVertexShader(const DWORD* byte_code, IDirect3DVertexShader9** shader)
{
    return m_pDevice->CreateVertexShader(byte_code, shader);
}

// Null selects the fixed-function vertex pipeline and is recorded like any shader. Changing the
// shader leaves the remembered constants alone, because Direct3D 9 keeps the constant registers
// when another shader is bound.
HRESULT ForwardingDevice::SetVertexShader(IDirect3DVertexShader9* pShader)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(&pShader), sizeof pShader);
        NoteState("SetVertexShader", 0, value);
        RecordCall("SetVertexShader", {reinterpret_cast<uint64_t>(pShader)});
        ComPtr<IDirect3DVertexShader9> ppShader(pShader);
        m_Replay.push_back([ppShader](IDirect3DDevice9* pDevice) { pDevice->SetVertexShader(ppShader.Get()); });
    }
    return m_pDevice->SetVertexShader(pShader);
}

HRESULT ForwardingDevice::GetVertexShader(IDirect3DVertexShader9** ppShader)
{
    return m_pDevice->GetVertexShader(ppShader);
}

HRESULT ForwardingDevice::SetVertexShaderConstantF(UINT reg_idx, const float* data, UINT count)
{
    if (m_bRecording)
    {
        // Float registers hold four components, so each is compared as 16 bytes. Writing registers
        // 0 to 3 and then only register 2 with the same vector counts the second call as
        // redundant.
        NoteConstants("SetVertexShaderConstantF", reg_idx, data, count, 4 * sizeof(float));
        RecordCall("SetVertexShaderConstantF", {static_cast<uint64_t>(reg_idx), static_cast<uint64_t>(count)});
        // The size works out to 4 floats for each register: a count of 3 copies 12 floats. Null
        // data copies nothing.
        std::vector<float> copydata(data, data + (data ? count * (4 * sizeof(float)) / sizeof(float) : 0));
        m_Replay.push_back([reg_idx, copydata = std::move(copydata), count](IDirect3DDevice9* pDevice)
                           { pDevice->SetVertexShaderConstantF(reg_idx, copydata.data(), count); });
    }
    return m_pDevice->SetVertexShaderConstantF(reg_idx, data, count);
}

HRESULT ForwardingDevice::GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount)
{
    return m_pDevice->GetVertexShaderConstantF(StartRegister, pConstantData, Vector4fCount);
}

// Integer registers also hold four components each, so count is in groups of four ints here as
// well. They have their own history, separate from float registers with the same numbers.
HRESULT ForwardingDevice::SetVertexShaderConstantI(UINT reg_idx, const int* data, UINT count)
{
    if (m_bRecording)
    {
        NoteConstants("SetVertexShaderConstantI", reg_idx, data, count, 4 * sizeof(int));
        RecordCall("SetVertexShaderConstantI", {static_cast<uint64_t>(reg_idx), static_cast<uint64_t>(count)});
        std::vector<int> copydata(data, data + (data ? count * (4 * sizeof(int)) / sizeof(int) : 0));
        m_Replay.push_back([reg_idx, copydata = std::move(copydata), count](IDirect3DDevice9* pDevice)
                           { pDevice->SetVertexShaderConstantI(reg_idx, copydata.data(), count); });
    }
    return m_pDevice->SetVertexShaderConstantI(reg_idx, data, count);
}

HRESULT ForwardingDevice::GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount)
{
    return m_pDevice->GetVertexShaderConstantI(StartRegister, pConstantData, Vector4iCount);
}

// A boolean register is a single WINBOOL and not a group of four, so a count of 3 copies and
// compares three values. They are compared as raw integers, so 1 and 2 differ although both mean
// true.
HRESULT ForwardingDevice::SetVertexShaderConstantB(UINT reg_idx, const WINBOOL* data, UINT count)
{
    if (m_bRecording)
    {
        NoteConstants("SetVertexShaderConstantB", reg_idx, data, count, sizeof(WINBOOL));
        RecordCall("SetVertexShaderConstantB", {static_cast<uint64_t>(reg_idx), static_cast<uint64_t>(count)});
        std::vector<WINBOOL> copydata(data, data + (data ? count * (sizeof(WINBOOL)) / sizeof(WINBOOL) : 0));
        m_Replay.push_back([reg_idx, copydata = std::move(copydata), count](IDirect3DDevice9* pDevice)
                           { pDevice->SetVertexShaderConstantB(reg_idx, copydata.data(), count); });
    }
    return m_pDevice->SetVertexShaderConstantB(reg_idx, data, count);
}

HRESULT ForwardingDevice::GetVertexShaderConstantB(UINT StartRegister, WINBOOL* pConstantData, UINT BoolCount)
{
    return m_pDevice->GetVertexShaderConstantB(StartRegister, pConstantData, BoolCount);
}

HRESULT ForwardingDevice::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                          UINT Stride)
{
    if (m_bRecording)
    {
        // Buffer, offset and stride are joined into one value because they are set together.
        // Binding the same buffer with an offset of 64 in place of 0 is then a change, while
        // repeating all three is redundant.
        std::string value;
        value.append(reinterpret_cast<const char*>(&pStreamData), sizeof pStreamData);
        value.append(reinterpret_cast<const char*>(&OffsetInBytes), sizeof OffsetInBytes);
        value.append(reinterpret_cast<const char*>(&Stride), sizeof Stride);
        NoteState("SetStreamSource", StreamNumber, value);
        RecordCall("SetStreamSource", {static_cast<uint64_t>(StreamNumber), reinterpret_cast<uint64_t>(pStreamData),
                                       static_cast<uint64_t>(OffsetInBytes), static_cast<uint64_t>(Stride)});
        ComPtr<IDirect3DVertexBuffer9> ppStreamData(pStreamData);
        m_Replay.push_back([StreamNumber, ppStreamData, OffsetInBytes, Stride](IDirect3DDevice9* pDevice)
                           { pDevice->SetStreamSource(StreamNumber, ppStreamData.Get(), OffsetInBytes, Stride); });
    }
    return m_pDevice->SetStreamSource(StreamNumber, pStreamData, OffsetInBytes, Stride);
}

HRESULT ForwardingDevice::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* OffsetInBytes,
                                          UINT* pStride)
{
    return m_pDevice->GetStreamSource(StreamNumber, ppStreamData, OffsetInBytes, pStride);
}

// The divider is compared as a whole, with its instancing flag bits included, so the same count
// with another flag is a change. It is tracked per stream, apart from the buffer bound by
// SetStreamSource.
HRESULT ForwardingDevice::SetStreamSourceFreq(UINT StreamNumber, UINT Divider)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(&Divider), sizeof Divider);
        NoteState("SetStreamSourceFreq", StreamNumber, value);
        RecordCall("SetStreamSourceFreq", {static_cast<uint64_t>(StreamNumber), static_cast<uint64_t>(Divider)});
        m_Replay.push_back([StreamNumber, Divider](IDirect3DDevice9* pDevice)
                           { pDevice->SetStreamSourceFreq(StreamNumber, Divider); });
    }
    return m_pDevice->SetStreamSourceFreq(StreamNumber, Divider);
}

HRESULT ForwardingDevice::GetStreamSourceFreq(UINT StreamNumber, UINT* Divider)
{
    return m_pDevice->GetStreamSourceFreq(StreamNumber, Divider);
}

// Remembers the buffer's address only. Refilling the same index buffer and binding it again still
// counts as redundant, since the binding did not change.
HRESULT ForwardingDevice::SetIndices(IDirect3DIndexBuffer9* pIndexData)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(&pIndexData), sizeof pIndexData);
        NoteState("SetIndices", 0, value);
        RecordCall("SetIndices", {reinterpret_cast<uint64_t>(pIndexData)});
        ComPtr<IDirect3DIndexBuffer9> ppIndexData(pIndexData);
        m_Replay.push_back([ppIndexData](IDirect3DDevice9* pDevice) { pDevice->SetIndices(ppIndexData.Get()); });
    }
    return m_pDevice->SetIndices(pIndexData);
}

HRESULT ForwardingDevice::GetIndices(IDirect3DIndexBuffer9** ppIndexData)
{
    return m_pDevice->GetIndices(ppIndexData);
}

HRESULT ForwardingDevice::CreatePixelShader(const DWORD* byte_code, IDirect3DPixelShader9** shader)
{
    return m_pDevice->CreatePixelShader(byte_code, shader);
}

// Tracked apart from the vertex shader, so changing one of the two does not affect the count of
// the other. Null returns pixel processing to the fixed-function stages.
HRESULT ForwardingDevice::SetPixelShader(IDirect3DPixelShader9* pShader)
{
    if (m_bRecording)
    {
        std::string value;
        value.append(reinterpret_cast<const char*>(&pShader), sizeof pShader);
        NoteState("SetPixelShader", 0, value);
        RecordCall("SetPixelShader", {reinterpret_cast<uint64_t>(pShader)});
        ComPtr<IDirect3DPixelShader9> ppShader(pShader);
        m_Replay.push_back([ppShader](IDirect3DDevice9* pDevice) { pDevice->SetPixelShader(ppShader.Get()); });
    }
    return m_pDevice->SetPixelShader(pShader);
}

HRESULT ForwardingDevice::GetPixelShader(IDirect3DPixelShader9** ppShader)
{
    return m_pDevice->GetPixelShader(ppShader);
}

// Vertex and pixel shaders have separate register files, and the separate method names keep their
// histories separate too. Writing the same vector to register 0 of both is therefore two real
// changes.
HRESULT ForwardingDevice::SetPixelShaderConstantF(UINT reg_idx, const float* data, UINT count)
{
    if (m_bRecording)
    {
        NoteConstants("SetPixelShaderConstantF", reg_idx, data, count, 4 * sizeof(float));
        RecordCall("SetPixelShaderConstantF", {static_cast<uint64_t>(reg_idx), static_cast<uint64_t>(count)});
        std::vector<float> copydata(data, data + (data ? count * (4 * sizeof(float)) / sizeof(float) : 0));
        m_Replay.push_back([reg_idx, copydata = std::move(copydata), count](IDirect3DDevice9* pDevice)
                           { pDevice->SetPixelShaderConstantF(reg_idx, copydata.data(), count); });
    }
    return m_pDevice->SetPixelShaderConstantF(reg_idx, data, count);
}

HRESULT ForwardingDevice::GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount)
{
    return m_pDevice->GetPixelShaderConstantF(StartRegister, pConstantData, Vector4fCount);
}

// Follows the vertex version: four ints make one register, and the closure keeps its own copy of
// count * 4 ints because the caller's array may be a local one.
HRESULT ForwardingDevice::SetPixelShaderConstantI(UINT reg_idx, const int* data, UINT count)
{
    if (m_bRecording)
    {
        NoteConstants("SetPixelShaderConstantI", reg_idx, data, count, 4 * sizeof(int));
        RecordCall("SetPixelShaderConstantI", {static_cast<uint64_t>(reg_idx), static_cast<uint64_t>(count)});
        std::vector<int> copydata(data, data + (data ? count * (4 * sizeof(int)) / sizeof(int) : 0));
        m_Replay.push_back([reg_idx, copydata = std::move(copydata), count](IDirect3DDevice9* pDevice)
                           { pDevice->SetPixelShaderConstantI(reg_idx, copydata.data(), count); });
    }
    return m_pDevice->SetPixelShaderConstantI(reg_idx, data, count);
}

HRESULT ForwardingDevice::GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount)
{
    return m_pDevice->GetPixelShaderConstantI(StartRegister, pConstantData, Vector4iCount);
}

// One WINBOOL for each register, as on the vertex side. The log shows the first register and the
// count; the values themselves can be seen only by replaying the call.
HRESULT ForwardingDevice::SetPixelShaderConstantB(UINT reg_idx, const WINBOOL* data, UINT count)
{
    if (m_bRecording)
    {
        NoteConstants("SetPixelShaderConstantB", reg_idx, data, count, sizeof(WINBOOL));
        RecordCall("SetPixelShaderConstantB", {static_cast<uint64_t>(reg_idx), static_cast<uint64_t>(count)});
        std::vector<WINBOOL> copydata(data, data + (data ? count * (sizeof(WINBOOL)) / sizeof(WINBOOL) : 0));
        m_Replay.push_back([reg_idx, copydata = std::move(copydata), count](IDirect3DDevice9* pDevice)
                           { pDevice->SetPixelShaderConstantB(reg_idx, copydata.data(), count); });
    }
    return m_pDevice->SetPixelShaderConstantB(reg_idx, data, count);
}

HRESULT ForwardingDevice::GetPixelShaderConstantB(UINT StartRegister, WINBOOL* pConstantData, UINT BoolCount)
{
    return m_pDevice->GetPixelShaderConstantB(StartRegister, pConstantData, BoolCount);
}

// Patches are forwarded without being logged, even while recording, so neither m_Calls nor a
// replay contains them. The same holds for DrawTriPatch and ProcessVertices.
HRESULT ForwardingDevice::DrawRectPatch(UINT handle, const float* segment_count, const D3DRECTPATCH_INFO* patch_info)
{
    return m_pDevice->DrawRectPatch(handle, segment_count, patch_info);
}

HRESULT ForwardingDevice::DrawTriPatch(UINT handle, const float* segment_count, const D3DTRIPATCH_INFO* patch_info)
{
    return m_pDevice->DrawTriPatch(handle, segment_count, patch_info);
}

HRESULT ForwardingDevice::DeletePatch(UINT Handle)
{
    return m_pDevice->DeletePatch(Handle);
}

// The query works directly on the wrapped device. Its Issue and GetData calls are made on the
// query object, so they do not appear in the log and are not repeated by Replay.
HRESULT ForwardingDevice::CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery)
{
    return m_pDevice->CreateQuery(Type, ppQuery);
}
