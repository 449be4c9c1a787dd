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
#include "Support/Direct3DDevice9Methods.inc"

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
