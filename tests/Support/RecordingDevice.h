#pragma once
// An IDirect3DDevice9 that draws nothing, for tests that must see exactly
// which calls reach the device.
// - Every call except AddRef, Release and QueryInterface is recorded in
//   order with its arguments, and so are the Lock, Unlock and other changing
//   calls of the resources it creates ("VertexBuffer::Lock").
// - It stores what it is given, so Get* read it back: states, transforms,
//   lights, clip planes, bindings, shader constants. Anything never set reads
//   as 0 (transforms as identity); Reset clears it all again.
// - Results can be scripted per method, caps are editable, and created
//   resources are real objects with system memory behind Lock.
// The test owns the device (on the stack or as a member): Release never
// deletes it, and resources it made must be released before it goes.

#include <windows.h>

#include <d3d9.h>

#include "Engine/Utils/ComPtr.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct RecordedCall
{
    // "SetRenderState", or "Texture::LockRect" for a resource's call.
    const char* pszMethod;
    // Integer, enum, flag and pointer arguments, in order.
    std::vector<uint64_t> args;
    // The numbers behind pointer and float arguments: a matrix, a plane, a
    // light, shader constants, a Clear depth.
    std::vector<float> data;

    // "SetRenderState(22, 2)": arguments below 0x10000 in decimal, others in
    // hexadecimal; data is not shown.
    std::string Text() const;
};

class RecordingDevice : public IDirect3DDevice9
{
public:
    explicit RecordingDevice(UINT nWidth = 640, UINT nHeight = 480, bool bDepthBuffer = true);
    virtual ~RecordingDevice();
    RecordingDevice(const RecordingDevice&) = delete;
    RecordingDevice& operator=(const RecordingDevice&) = delete;

    // Recorded calls, oldest first.
    const std::vector<RecordedCall>& Calls() const { return m_Calls; }
    std::vector<std::string> CallTexts() const;
    // Only the calls of one method.
    std::vector<std::string> CallTexts(const char* pszMethod) const;
    size_t CountOf(const char* pszMethod) const;
    // Every call since construction, recorded or not.
    uint64_t CallCount() const { return m_nCallCount; }
    void ClearCalls() { m_Calls.clear(); }
    // Off: calls are counted but not kept (for long runs and benchmarks).
    void SetRecording(bool bRecording) { m_bRecording = bRecording; }

    // From now on the method returns hr and does nothing else: it changes
    // no state and gives back null objects (so a success code makes a
    // creation call succeed with a null object).
    void SetResult(const char* pszMethod, HRESULT hr);
    // The next calls of the method return these results in turn, as
    // SetResult does, then it behaves as before.
    void SetResultsOnce(const char* pszMethod, const std::vector<HRESULT>& results);
    void ClearResults()
    {
        m_Results.clear();
        m_OnceResults.clear();
    }
    // What GetDeviceCaps answers; HAL-like defaults, free to edit.
    D3DCAPS9& Caps() { return m_Caps; }
    // What GetDirect3D gives out, with a reference; none by default, so
    // that D3DX calls over the device fail. The test owns it.
    void SetDirect3D(IDirect3D9* pD3D) { m_pD3D = pD3D; }

    // Records a call; true when a result is scripted for the method, given
    // in hr. The device's resources record through it too.
    bool RecordCall(const char* pszMethod, std::initializer_list<uint64_t> args, HRESULT& hr,
                    const float* pData = nullptr, size_t nData = 0);

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppObject) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    // IDirect3DDevice9
    STDMETHOD(TestCooperativeLevel)() override;
    STDMETHOD_(UINT, GetAvailableTextureMem)() override;
    STDMETHOD(EvictManagedResources)() override;
    STDMETHOD(GetDirect3D)(IDirect3D9** ppD3D9) override;
    STDMETHOD(GetDeviceCaps)(D3DCAPS9* pCaps) override;
    STDMETHOD(GetDisplayMode)(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
    STDMETHOD(GetCreationParameters)(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
    STDMETHOD(SetCursorProperties)(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) override;
    STDMETHOD_(void, SetCursorPosition)(int X, int Y, DWORD Flags) override;
    STDMETHOD_(WINBOOL, ShowCursor)(WINBOOL bShow) override;
    STDMETHOD(CreateAdditionalSwapChain)
    (D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain9** pSwapChain) override;
    STDMETHOD(GetSwapChain)(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) override;
    STDMETHOD_(UINT, GetNumberOfSwapChains)() override;
    STDMETHOD(Reset)(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
    STDMETHOD(Present)
    (const RECT* src_rect, const RECT* dst_rect, HWND dst_window_override, const RGNDATA* dirty_region) override;
    STDMETHOD(GetBackBuffer)
    (UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) override;
    STDMETHOD(GetRasterStatus)(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) override;
    STDMETHOD(SetDialogBoxMode)(WINBOOL bEnableDialogs) override;
    STDMETHOD_(void, SetGammaRamp)(UINT swapchain_idx, DWORD flags, const D3DGAMMARAMP* ramp) override;
    STDMETHOD_(void, GetGammaRamp)(UINT iSwapChain, D3DGAMMARAMP* pRamp) override;
    STDMETHOD(CreateTexture)
    (UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture,
     HANDLE* pSharedHandle) override;
    STDMETHOD(CreateVolumeTexture)
    (UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
     IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle) override;
    STDMETHOD(CreateCubeTexture)
    (UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture,
     HANDLE* pSharedHandle) override;
    STDMETHOD(CreateVertexBuffer)
    (UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer9** ppVertexBuffer,
     HANDLE* pSharedHandle) override;
    STDMETHOD(CreateIndexBuffer)
    (UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer9** ppIndexBuffer,
     HANDLE* pSharedHandle) override;
    STDMETHOD(CreateRenderTarget)
    (UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
     WINBOOL Lockable, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    STDMETHOD(CreateDepthStencilSurface)
    (UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
     WINBOOL Discard, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    STDMETHOD(UpdateSurface)
    (IDirect3DSurface9* src_surface, const RECT* src_rect, IDirect3DSurface9* dst_surface,
     const POINT* dst_point) override;
    STDMETHOD(UpdateTexture)
    (IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) override;
    STDMETHOD(GetRenderTargetData)(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override;
    STDMETHOD(GetFrontBufferData)(UINT iSwapChain, IDirect3DSurface9* pDestSurface) override;
    STDMETHOD(StretchRect)
    (IDirect3DSurface9* src_surface, const RECT* src_rect, IDirect3DSurface9* dst_surface, const RECT* dst_rect,
     D3DTEXTUREFILTERTYPE filter) override;
    STDMETHOD(ColorFill)(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
    STDMETHOD(CreateOffscreenPlainSurface)
    (UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool, IDirect3DSurface9** ppSurface,
     HANDLE* pSharedHandle) override;
    STDMETHOD(SetRenderTarget)(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
    STDMETHOD(GetRenderTarget)(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
    STDMETHOD(SetDepthStencilSurface)(IDirect3DSurface9* pNewZStencil) override;
    STDMETHOD(GetDepthStencilSurface)(IDirect3DSurface9** ppZStencilSurface) override;
    STDMETHOD(BeginScene)() override;
    STDMETHOD(EndScene)() override;
    STDMETHOD(Clear)
    (DWORD rect_count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    STDMETHOD(GetTransform)(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    STDMETHOD(MultiplyTransform)(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    STDMETHOD(SetViewport)(const D3DVIEWPORT9* viewport) override;
    STDMETHOD(GetViewport)(D3DVIEWPORT9* pViewport) override;
    STDMETHOD(SetMaterial)(const D3DMATERIAL9* material) override;
    STDMETHOD(GetMaterial)(D3DMATERIAL9* pMaterial) override;
    STDMETHOD(SetLight)(DWORD index, const D3DLIGHT9* light) override;
    STDMETHOD(GetLight)(DWORD Index, D3DLIGHT9* pLight) override;
    STDMETHOD(LightEnable)(DWORD Index, WINBOOL Enable) override;
    STDMETHOD(GetLightEnable)(DWORD Index, WINBOOL* pEnable) override;
    STDMETHOD(SetClipPlane)(DWORD index, const float* plane) override;
    STDMETHOD(GetClipPlane)(DWORD Index, float* pPlane) override;
    STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE State, DWORD Value) override;
    STDMETHOD(GetRenderState)(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    STDMETHOD(CreateStateBlock)(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) override;
    STDMETHOD(BeginStateBlock)() override;
    STDMETHOD(EndStateBlock)(IDirect3DStateBlock9** ppSB) override;
    STDMETHOD(SetClipStatus)(const D3DCLIPSTATUS9* clip_status) override;
    STDMETHOD(GetClipStatus)(D3DCLIPSTATUS9* pClipStatus) override;
    STDMETHOD(GetTexture)(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
    STDMETHOD(SetTexture)(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    STDMETHOD(GetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    STDMETHOD(SetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    STDMETHOD(GetSamplerState)(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
    STDMETHOD(SetSamplerState)(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    STDMETHOD(ValidateDevice)(DWORD* pNumPasses) override;
    STDMETHOD(SetPaletteEntries)(UINT palette_idx, const PALETTEENTRY* entries) override;
    STDMETHOD(GetPaletteEntries)(UINT PaletteNumber, PALETTEENTRY* pEntries) override;
    STDMETHOD(SetCurrentTexturePalette)(UINT PaletteNumber) override;
    STDMETHOD(GetCurrentTexturePalette)(UINT* PaletteNumber) override;
    STDMETHOD(SetScissorRect)(const RECT* rect) override;
    STDMETHOD(GetScissorRect)(RECT* pRect) override;
    STDMETHOD(SetSoftwareVertexProcessing)(WINBOOL bSoftware) override;
    STDMETHOD_(WINBOOL, GetSoftwareVertexProcessing)() override;
    STDMETHOD(SetNPatchMode)(float nSegments) override;
    STDMETHOD_(float, GetNPatchMode)() override;
    STDMETHOD(DrawPrimitive)(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    STDMETHOD(DrawIndexedPrimitive)
    (D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex, UINT NumVertices, UINT startIndex,
     UINT primCount) override;
    STDMETHOD(DrawPrimitiveUP)
    (D3DPRIMITIVETYPE primitive_type, UINT primitive_count, const void* data, UINT stride) override;
    STDMETHOD(DrawIndexedPrimitiveUP)
    (D3DPRIMITIVETYPE primitive_type, UINT min_vertex_idx, UINT vertex_count, UINT primitive_count,
     const void* index_data, D3DFORMAT index_format, const void* data, UINT stride) override;
    STDMETHOD(ProcessVertices)
    (UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer9* pDestBuffer,
     IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags) override;
    STDMETHOD(CreateVertexDeclaration)
    (const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration) override;
    STDMETHOD(SetVertexDeclaration)(IDirect3DVertexDeclaration9* pDecl) override;
    STDMETHOD(GetVertexDeclaration)(IDirect3DVertexDeclaration9** ppDecl) override;
    STDMETHOD(SetFVF)(DWORD FVF) override;
    STDMETHOD(GetFVF)(DWORD* pFVF) override;
    STDMETHOD(CreateVertexShader)(const DWORD* byte_code, IDirect3DVertexShader9** shader) override;
    STDMETHOD(SetVertexShader)(IDirect3DVertexShader9* pShader) override;
    STDMETHOD(GetVertexShader)(IDirect3DVertexShader9** ppShader) override;
    STDMETHOD(SetVertexShaderConstantF)(UINT reg_idx, const float* data, UINT count) override;
    STDMETHOD(GetVertexShaderConstantF)(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    STDMETHOD(SetVertexShaderConstantI)(UINT reg_idx, const int* data, UINT count) override;
    STDMETHOD(GetVertexShaderConstantI)(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    STDMETHOD(SetVertexShaderConstantB)(UINT reg_idx, const WINBOOL* data, UINT count) override;
    STDMETHOD(GetVertexShaderConstantB)(UINT StartRegister, WINBOOL* pConstantData, UINT BoolCount) override;
    STDMETHOD(SetStreamSource)
    (UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes, UINT Stride) override;
    STDMETHOD(GetStreamSource)
    (UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* OffsetInBytes, UINT* pStride) override;
    STDMETHOD(SetStreamSourceFreq)(UINT StreamNumber, UINT Divider) override;
    STDMETHOD(GetStreamSourceFreq)(UINT StreamNumber, UINT* Divider) override;
    STDMETHOD(SetIndices)(IDirect3DIndexBuffer9* pIndexData) override;
    STDMETHOD(GetIndices)(IDirect3DIndexBuffer9** ppIndexData) override;
    STDMETHOD(CreatePixelShader)(const DWORD* byte_code, IDirect3DPixelShader9** shader) override;
    STDMETHOD(SetPixelShader)(IDirect3DPixelShader9* pShader) override;
    STDMETHOD(GetPixelShader)(IDirect3DPixelShader9** ppShader) override;
    STDMETHOD(SetPixelShaderConstantF)(UINT reg_idx, const float* data, UINT count) override;
    STDMETHOD(GetPixelShaderConstantF)(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    STDMETHOD(SetPixelShaderConstantI)(UINT reg_idx, const int* data, UINT count) override;
    STDMETHOD(GetPixelShaderConstantI)(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    STDMETHOD(SetPixelShaderConstantB)(UINT reg_idx, const WINBOOL* data, UINT count) override;
    STDMETHOD(GetPixelShaderConstantB)(UINT StartRegister, WINBOOL* pConstantData, UINT BoolCount) override;
    STDMETHOD(DrawRectPatch)(UINT handle, const float* segment_count, const D3DRECTPATCH_INFO* patch_info) override;
    STDMETHOD(DrawTriPatch)(UINT handle, const float* segment_count, const D3DTRIPATCH_INFO* patch_info) override;
    STDMETHOD(DeletePatch)(UINT Handle) override;
    STDMETHOD(CreateQuery)(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) override;

    static constexpr UINT kRenderStateSlots = 256;
    static constexpr UINT kStages = 8;
    static constexpr UINT kStageTypes = 33;
    // Pixel samplers 0 to 15, then the displacement map and vertex samplers
    // (D3DDMAPSAMPLER, D3DVERTEXTEXTURESAMPLER0 to 3).
    static constexpr UINT kSamplerSlots = 21;
    static constexpr UINT kSamplerTypes = 14;
    static constexpr UINT kStreams = 16;
    static constexpr UINT kRenderTargets = 4;
    static constexpr UINT kVertexFloatConstants = 256;
    static constexpr UINT kPixelFloatConstants = 224;
    static constexpr UINT kIntConstants = 16;
    static constexpr UINT kBoolConstants = 16;

private:
    struct Light
    {
        D3DLIGHT9 light;
        WINBOOL bEnabled;
    };
    struct Stream
    {
        ComPtr<IDirect3DVertexBuffer9> pBuffer;
        UINT nOffset;
        UINT nStride;
        UINT nDivider;
    };

    // Forgets every state and binding and makes the swap chain's surfaces.
    void ClearState(const D3DPRESENT_PARAMETERS& parameters);
    static int SamplerSlot(DWORD nSampler);
    // Render targets and depth surfaces; the flag is Lockable or Discard.
    HRESULT CreateSurface(const char* pszMethod, UINT nWidth, UINT nHeight, D3DFORMAT format,
                          D3DMULTISAMPLE_TYPE multiSample, DWORD nQuality, WINBOOL bFlag, DWORD nUsage,
                          IDirect3DSurface9** ppSurface);
    // A recorded call whose scripted result also empties the out pointer.
    template <class Interface>
    bool Scripted(const char* pszMethod, std::initializer_list<uint64_t> args, HRESULT& hr, Interface** ppOut);

    std::vector<RecordedCall> m_Calls;
    uint64_t m_nCallCount = 0;
    bool m_bRecording = true;
    std::vector<std::pair<std::string, HRESULT>> m_Results;
    std::vector<std::pair<std::string, HRESULT>> m_OnceResults; // in the order they are given
    ULONG m_nRefs = 1;

    D3DCAPS9 m_Caps;
    IDirect3D9* m_pD3D = nullptr; // the test's
    D3DPRESENT_PARAMETERS m_Parameters;
    bool m_bInScene = false;
    bool m_bRecordingStateBlock = false;

    DWORD m_RenderStates[kRenderStateSlots];
    DWORD m_StageStates[kStages][kStageTypes];
    DWORD m_SamplerStates[kSamplerSlots][kSamplerTypes];
    std::map<DWORD, D3DMATRIX> m_Transforms;
    std::map<DWORD, Light> m_Lights;
    float m_ClipPlanes[D3DMAXUSERCLIPPLANES][4];
    D3DMATERIAL9 m_Material;
    D3DVIEWPORT9 m_Viewport;
    RECT m_Scissor;
    D3DCLIPSTATUS9 m_ClipStatus;
    D3DGAMMARAMP m_GammaRamp;
    std::map<UINT, std::vector<PALETTEENTRY>> m_Palettes;
    UINT m_nCurrentPalette;
    WINBOOL m_bSoftwareVertexProcessing;
    float m_fNPatchSegments;
    WINBOOL m_bCursorShown;

    ComPtr<IDirect3DBaseTexture9> m_Textures[kSamplerSlots];
    Stream m_Streams[kStreams];
    ComPtr<IDirect3DIndexBuffer9> m_pIndices;
    ComPtr<IDirect3DVertexDeclaration9> m_pDeclaration;
    DWORD m_nFVF;
    ComPtr<IDirect3DVertexShader9> m_pVertexShader;
    ComPtr<IDirect3DPixelShader9> m_pPixelShader;
    float m_VertexConstantsF[kVertexFloatConstants][4];
    int m_VertexConstantsI[kIntConstants][4];
    WINBOOL m_VertexConstantsB[kBoolConstants][1];
    float m_PixelConstantsF[kPixelFloatConstants][4];
    int m_PixelConstantsI[kIntConstants][4];
    WINBOOL m_PixelConstantsB[kBoolConstants][1];

    ComPtr<IDirect3DSurface9> m_pBackBuffer;
    ComPtr<IDirect3DSurface9> m_pAutoDepthStencil;
    ComPtr<IDirect3DSurface9> m_RenderTargetSurfaces[kRenderTargets];
    ComPtr<IDirect3DSurface9> m_pDepthStencil;
    ComPtr<IDirect3DSwapChain9> m_pSwapChain;
};

template <class Interface>
inline bool RecordingDevice::Scripted(const char* pszMethod, std::initializer_list<uint64_t> args, HRESULT& hr,
                                      Interface** ppOut)
{
    if (!RecordCall(pszMethod, args, hr))
        return false;
    if (ppOut)
        *ppOut = nullptr;
    return true;
}
