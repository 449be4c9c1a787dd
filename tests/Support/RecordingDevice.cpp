/*
 * Plays a Direct3D 9 device for tests without drawing anything. A device method first passes its
 * name and arguments to RecordCall or Scripted; when that returns true, a method with an HRESULT
 * returns hr and skips its default behaviour. Otherwise it checks its arguments, keeps the state
 * it was given or creates one of the recording resources. ClearState builds the starting state for
 * both the constructor and Reset, while the recorded calls and the results set by SetResult and
 * SetResultsOnce stay as they are through a Reset.
 */
#include "Support/RecordingDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Support/RecordingResources.h"
#include "Support/TestDevice.h"

namespace
{
// Shared by MakeDefaultCaps and SizeFails, so the size the caps promise is also the largest one
// that creation accepts.
constexpr UINT kMaxTextureSize = 8192;

// Adds no reference of its own: the object must come from its constructor already holding the one
// that the caller will release. ppOut must not be null, so callers check it first.
template <class Interface, class Object>
HRESULT GiveNew(Object* pObject, Interface** ppOut)
{
    *ppOut = pObject;
    return D3D_OK;
}

// Tokens up to and with the end token; comments are skipped whole, since
// their contents may hold anything.
std::vector<DWORD> CopyShaderCode(const DWORD* pCode)
{
    // The first token is the shader version and is copied unexamined, so the scan for the end
    // token starts at 1. Code without an end token would be read past its end.
    std::vector<DWORD> code{pCode[0]};
    for (size_t i = 1;; ++i)
    {
        const DWORD nToken = pCode[i];
        code.push_back(nToken);
        if (nToken == 0x0000FFFF)
            break;
        if ((nToken & 0xFFFF) == 0xFFFE)
        {
            // The upper 16 bits of a comment token count the tokens that follow it. For 0x0002FFFE
            // at index 1, tokens 2 and 3 are copied as they are, i becomes 3 and the loop goes on
            // at 4. Without the skip, a 0x0000FFFF inside the comment would end the copy too
            // early.
            const DWORD nLength = nToken >> 16;
            code.insert(code.end(), pCode + i + 1, pCode + i + 1 + nLength);
            i += nLength;
        }
    }
    return code;
}

// A HAL device much like the test display's.
D3DCAPS9 MakeDefaultCaps()
{
    // Starts from zero, so a capability that is not named below counts as missing.
    D3DCAPS9 caps = {};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.Caps2 = D3DCAPS2_CANAUTOGENMIPMAP | D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_FULLSCREENGAMMA;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps.CursorCaps = D3DCURSORCAPS_COLOR;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWRASTERIZATION |
                   D3DDEVCAPS_TEXTUREVIDEOMEMORY;
    caps.PrimitiveMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                             D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPPLANESCALEDPOINTS | D3DPMISCCAPS_BLENDOP |
                             D3DPMISCCAPS_SEPARATEALPHABLEND | D3DPMISCCAPS_INDEPENDENTWRITEMASKS |
                             D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING;
    caps.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                      D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_SCISSORTEST |
                      D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_ANISOTROPY;
    caps.ZCmpCaps = caps.AlphaCmpCaps = 0xFF;
    caps.SrcBlendCaps = caps.DestBlendCaps = 0x1FFF;
    caps.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                     D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    // None of the flags that restrict texture shapes is set, such as the power-of-two or
    // square-only ones, so code that reads the caps may ask for a size like 640 by 480.
    caps.TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_PROJECTED |
                       D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPCUBEMAP |
                       D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP;
    caps.TextureFilterCaps = caps.CubeTextureFilterCaps = caps.VolumeTextureFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
        D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps.TextureAddressCaps = caps.VolumeTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR |
                                                              D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER |
                                                              D3DPTADDRESSCAPS_INDEPENDENTUV;
    caps.LineCaps =
        D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
    // Width and height equal to this still succeed in SizeFails; one more fails.
    caps.MaxTextureWidth = caps.MaxTextureHeight = kMaxTextureSize;
    caps.MaxVolumeExtent = 2048;
    caps.MaxTextureRepeat = caps.MaxTextureAspectRatio = kMaxTextureSize;
    caps.MaxAnisotropy = 16;
    caps.MaxVertexW = 1e10f;
    caps.GuardBandLeft = caps.GuardBandTop = -32768.0f;
    caps.GuardBandRight = caps.GuardBandBottom = 32768.0f;
    caps.StencilCaps = 0x1FF;
    caps.FVFCaps = 8 | D3DFVFCAPS_PSIZE;
    caps.TextureOpCaps = 0x03FFFFFF;
    // Taken from the class's constants, as are the stream, vertex constant and render target
    // limits below. Changing a constant there changes what the caps announce with it.
    caps.MaxTextureBlendStages = caps.MaxSimultaneousTextures = RecordingDevice::kStages;
    caps.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps.MaxActiveLights = 8;
    caps.MaxUserClipPlanes = 8;
    caps.MaxVertexBlendMatrices = 4;
    caps.MaxPointSize = 64.0f;
    caps.MaxPrimitiveCount = caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = RecordingDevice::kStreams;
    caps.MaxStreamStride = 1024;
    // Shader model 3 for both kinds of shader, so code that picks a path by version takes its 3.0
    // one.
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.MaxVertexShaderConst = RecordingDevice::kVertexFloatConstants;
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps.PixelShader1xMaxValue = 8.0f;
    caps.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_VERTEXELEMENTSCANSHARESTREAMOFFSET;
    caps.NumberOfAdaptersInGroup = 1;
    caps.DeclTypes = 0x3FF;
    // SetRenderTarget and GetRenderTarget reject an index from this count on.
    caps.NumSimultaneousRTs = RecordingDevice::kRenderTargets;
    caps.StretchRectFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps.MaxVShaderInstructionsExecuted = caps.MaxPShaderInstructionsExecuted = 65535;
    caps.MaxVertexShader30InstructionSlots = caps.MaxPixelShader30InstructionSlots = 512;
    return caps;
}

// Returns true when the size cannot be created and only then writes hr. A zero side is an invalid
// call, an oversized one is not available: 0 by 16 gives D3DERR_INVALIDCALL, 8193 by 16 gives
// D3DERR_NOTAVAILABLE. Zero is tested first, so 0 by 8193 is an invalid call too.
bool SizeFails(UINT nWidth, UINT nHeight, HRESULT& hr)
{
    if (nWidth == 0 || nHeight == 0)
        hr = D3DERR_INVALIDCALL;
    else if (nWidth > kMaxTextureSize || nHeight > kMaxTextureSize)
        hr = D3DERR_NOTAVAILABLE;
    else
        return false;
    return true;
}
} // namespace

// Writes the call as a test would compare it, for example "Clear(0, 0, 1, 0xFF000000, 0)". The
// floats in data are not part of the text, so calls that differ only in them read the same.
std::string RecordedCall::Text() const
{
    std::string text = pszMethod;
    text += '(';
    for (size_t i = 0; i < args.size(); ++i)
    {
        // Values below 65536 are written in decimal, larger ones in hex: 65535 gives "65535" and
        // 65536 gives "0x10000". Sizes and counts thus stay readable, while colours and pointers
        // appear in hex.
        char number[32];
        if (args[i] < 0x10000)
            std::snprintf(number, sizeof(number), "%llu", static_cast<unsigned long long>(args[i]));
        else
            std::snprintf(number, sizeof(number), "0x%llX", static_cast<unsigned long long>(args[i]));
        if (i > 0)
            text += ", ";
        text += number;
    }
    text += ')';
    return text;
}

// No window is given, so the device window is null until a Reset names one. m_Parameters must be
// filled before the body runs, because ClearState sizes the back buffer from it.
RecordingDevice::RecordingDevice(UINT nWidth, UINT nHeight, bool bDepthBuffer)
    : m_Caps(MakeDefaultCaps()), m_Parameters(WindowedParameters(nWidth, nHeight, nullptr, bDepthBuffer))
{
    ClearState(m_Parameters);
}

RecordingDevice::~RecordingDevice() = default;

// The texts come in the order the calls were made, so a test can compare whole sequences.
std::vector<std::string> RecordingDevice::CallTexts() const
{
    std::vector<std::string> texts;
    for (const RecordedCall& call : m_Calls)
        texts.push_back(call.Text());
    return texts;
}

// The name must match exactly, including upper and lower case.
std::vector<std::string> RecordingDevice::CallTexts(const char* pszMethod) const
{
    std::vector<std::string> texts;
    for (const RecordedCall& call : m_Calls)
        if (std::strcmp(call.pszMethod, pszMethod) == 0)
            texts.push_back(call.Text());
    return texts;
}

// Counts in the recorded list, so calls made while m_bRecording was off are not included;
// m_nCallCount includes those as well.
size_t RecordingDevice::CountOf(const char* pszMethod) const
{
    return std::count_if(m_Calls.begin(), m_Calls.end(),
                         [pszMethod](const RecordedCall& call) { return std::strcmp(call.pszMethod, pszMethod) == 0; });
}

// The result holds for every later call of the method until it is set again. A second call for the
// same name replaces the first, so the list keeps one entry for each name.
void RecordingDevice::SetResult(const char* pszMethod, HRESULT hr)
{
    for (auto& result : m_Results)
        if (result.first == pszMethod)
        {
            result.second = hr;
            return;
        }
    m_Results.emplace_back(pszMethod, hr);
}

// Adds behind results that are still waiting. Given D3DERR_DEVICELOST and D3D_OK for "Present",
// the first Present is lost, the second succeeds, and later ones follow SetResult or the default.
void RecordingDevice::SetResultsOnce(const char* pszMethod, const std::vector<HRESULT>& results)
{
    for (const HRESULT hr : results)
        m_OnceResults.emplace_back(pszMethod, hr);
}

// Returns true when a result was set for the method and has been put into hr. On false hr is left
// unwritten, so a caller must not read it then. Any set result replaces the default behaviour, a
// success too: with D3D_OK set, the method returns without changing the device's state.
bool RecordingDevice::RecordCall(const char* pszMethod, std::initializer_list<uint64_t> args, HRESULT& hr,
                                 const float* pData, size_t nData)
{
    // Counted whether or not recording is on.
    ++m_nCallCount;
    if (m_bRecording)
    {
        // Keeps the name as a pointer, so it must outlive the recorded call; the string literals
        // passed here do. The arguments and floats are copied, and the caller's array may go away
        // after the call.
        RecordedCall call{pszMethod, std::vector<uint64_t>(args), {}};
        if (pData)
            call.data.assign(pData, pData + nData);
        m_Calls.push_back(std::move(call));
    }
    // One-time results go before the standing ones. The first match is the oldest for that method,
    // and results waiting for other methods keep their place.
    for (auto once = m_OnceResults.begin(); once != m_OnceResults.end(); ++once)
        if (once->first == pszMethod)
        {
            hr = once->second;
            // The erase makes the iterator invalid, so the function has to return here rather than
            // go on with the loop.
            m_OnceResults.erase(once);
            return true;
        }
    for (const auto& result : m_Results)
        if (result.first == pszMethod)
        {
            hr = result.second;
            return true;
        }
    return false;
}

// Puts the device into its state after creation or Reset. It releases the bound resources, then
// makes a new swap chain and depth surface from the parameters. The width, height and formats must
// already be settled, since they are used here as given.
void RecordingDevice::ClearState(const D3DPRESENT_PARAMETERS& parameters)
{
    // States are stored as plain zeros, not as the start values Direct3D documents. A test that
    // depends on a particular state has to set it.
    std::memset(m_RenderStates, 0, sizeof(m_RenderStates));
    std::memset(m_StageStates, 0, sizeof(m_StageStates));
    std::memset(m_SamplerStates, 0, sizeof(m_SamplerStates));
    m_Transforms.clear();
    m_Lights.clear();
    std::memset(m_ClipPlanes, 0, sizeof(m_ClipPlanes));
    m_Material = {};
    // Viewport and scissor both cover the whole back buffer, and the depth range is 0 to 1.
    m_Viewport = {0, 0, parameters.BackBufferWidth, parameters.BackBufferHeight, 0.0f, 1.0f};
    m_Scissor = {0, 0, static_cast<LONG>(parameters.BackBufferWidth), static_cast<LONG>(parameters.BackBufferHeight)};
    m_ClipStatus = {};
    // A linear ramp over the full 16 bits: 0 stays 0, 128 becomes 32896 and 255 becomes 65535.
    for (int i = 0; i < 256; ++i)
        m_GammaRamp.red[i] = m_GammaRamp.green[i] = m_GammaRamp.blue[i] = static_cast<WORD>(i * 257);
    m_Palettes.clear();
    m_nCurrentPalette = 0;
    // Agrees with the software vertex processing flag that GetCreationParameters reports.
    m_bSoftwareVertexProcessing = TRUE;
    m_fNPatchSegments = 0.0f;
    m_bCursorShown = FALSE;

    for (ComPtr<IDirect3DBaseTexture9>& pTexture : m_Textures)
        pTexture.Reset();
    for (Stream& stream : m_Streams)
        stream = {nullptr, 0, 0, 1};
    m_pIndices.Reset();
    m_pDeclaration.Reset();
    m_nFVF = 0;
    m_pVertexShader.Reset();
    m_pPixelShader.Reset();
    std::memset(m_VertexConstantsF, 0, sizeof(m_VertexConstantsF));
    std::memset(m_VertexConstantsI, 0, sizeof(m_VertexConstantsI));
    std::memset(m_VertexConstantsB, 0, sizeof(m_VertexConstantsB));
    std::memset(m_PixelConstantsF, 0, sizeof(m_PixelConstantsF));
    std::memset(m_PixelConstantsI, 0, sizeof(m_PixelConstantsI));
    std::memset(m_PixelConstantsB, 0, sizeof(m_PixelConstantsB));

    // The swap chain has to exist before the next lines, because the back buffer is fetched from
    // it. Replacing it first also means that the buffer fetched belongs to the new parameters.
    m_pSwapChain.Attach(new RecordingSwapChain(this, parameters));
    m_pBackBuffer.Reset();
    m_pSwapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, m_pBackBuffer.GetAddressOf());
    // Stays empty when the parameters ask for no depth buffer; the depth binding below is then
    // empty as well and GetDepthStencilSurface answers D3DERR_NOTFOUND.
    m_pAutoDepthStencil.Reset();
    if (parameters.EnableAutoDepthStencil)
        m_pAutoDepthStencil.Attach(
            new RecordingSurface(this, MakeSurfaceDesc(parameters.BackBufferWidth, parameters.BackBufferHeight,
                                                       parameters.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL,
                                                       D3DPOOL_DEFAULT, D3DRTYPE_SURFACE)));
    // Clears all targets before the first one is bound, so none from before the Reset stays bound
    // at a higher index.
    for (ComPtr<IDirect3DSurface9>& pTarget : m_RenderTargetSurfaces)
        pTarget.Reset();
    m_RenderTargetSurfaces[0] = m_pBackBuffer;
    m_pDepthStencil = m_pAutoDepthStencil;
    // A scene or state block left open does not last past a Reset, so BeginScene and
    // BeginStateBlock work again right after it.
    m_bInScene = false;
    m_bRecordingStateBlock = false;
}

// Maps Direct3D's sampler numbers, which have a gap, to a dense index. Pixel samplers 0 to 15 keep
// their number; the displacement map sampler 256 becomes 16 and the vertex samplers 257 to 260
// become 17 to 20. Anything else gives -1, which must be checked before it is used as an index.
int RecordingDevice::SamplerSlot(DWORD nSampler)
{
    if (nSampler < 16)
        return static_cast<int>(nSampler);
    if (nSampler >= D3DDMAPSAMPLER && nSampler <= D3DVERTEXTEXTURESAMPLER3)
        return static_cast<int>(16 + nSampler - D3DDMAPSAMPLER);
    return -1;
}

// Shared by CreateRenderTarget and CreateDepthStencilSurface, which differ in name and usage.
// bFlag is Lockable for the one and Discard for the other; it is passed on with the arguments but
// does not affect the surface.
HRESULT RecordingDevice::CreateSurface(const char* pszMethod, UINT nWidth, UINT nHeight, D3DFORMAT format,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD nQuality, WINBOOL bFlag, DWORD nUsage,
                                       IDirect3DSurface9** ppSurface)
{
    HRESULT hr;
    if (Scripted(pszMethod,
                 {nWidth, nHeight, static_cast<uint64_t>(format), static_cast<uint64_t>(multiSample), nQuality,
                  static_cast<uint64_t>(bFlag)},
                 hr, ppSurface))
        return hr;
    if (!ppSurface)
        return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    // The out pointer is already null here, so a caller that ignores the failure does not keep an
    // old pointer.
    if (SizeFails(nWidth, nHeight, hr))
        return hr;
    D3DSURFACE_DESC desc = MakeSurfaceDesc(nWidth, nHeight, format, nUsage, D3DPOOL_DEFAULT, D3DRTYPE_SURFACE);
    // MakeSurfaceDesc takes no multisample settings, so they are filled in afterwards.
    desc.MultiSampleType = multiSample;
    desc.MultiSampleQuality = nQuality;
    return GiveNew(new RecordingSurface(this, desc), ppSurface);
}

// Knows only IUnknown and IDirect3DDevice9. Any other interface gets a null pointer and
// E_NOINTERFACE, so code that probes for an extended device finds none.
HRESULT RecordingDevice::QueryInterface(REFIID riid, void** ppObject)
{
    if (!ppObject)
        return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDirect3DDevice9))
    {
        *ppObject = static_cast<IDirect3DDevice9*>(this);
        AddRef();
        return S_OK;
    }
    *ppObject = nullptr;
    return E_NOINTERFACE;
}

// The count is there for tests to look at and for callers that use the return value; it does not
// control the device's lifetime.
ULONG RecordingDevice::AddRef()
{
    return ++m_nRefs;
}

ULONG RecordingDevice::Release()
{
    // The test owns the device; a count of 0 deletes nothing.
    return m_nRefs > 0 ? --m_nRefs : 0;
}

HRESULT RecordingDevice::TestCooperativeLevel()
{
    HRESULT hr;
    if (RecordCall("TestCooperativeLevel", {}, hr))
        return hr;
    return D3D_OK;
}

UINT RecordingDevice::GetAvailableTextureMem()
{
    // The return type has no room for an HRESULT, so a result set for this method has no effect,
    // though a one-time result is still used up. The size is always 536870912 bytes.
    HRESULT hr;
    RecordCall("GetAvailableTextureMem", {}, hr);
    return 512u << 20;
}

HRESULT RecordingDevice::EvictManagedResources()
{
    HRESULT hr;
    if (RecordCall("EvictManagedResources", {}, hr))
        return hr;
    return D3D_OK;
}

// Without an m_pD3D it writes null and fails. Otherwise the caller gets a reference of its own and
// has to release it.
HRESULT RecordingDevice::GetDirect3D(IDirect3D9** ppD3D9)
{
    HRESULT hr;
    if (Scripted("GetDirect3D", {}, hr, ppD3D9))
        return hr;
    if (!ppD3D9)
        return D3DERR_INVALIDCALL;
    *ppD3D9 = m_pD3D;
    if (!m_pD3D)
        return D3DERR_INVALIDCALL;
    m_pD3D->AddRef();
    return D3D_OK;
}

HRESULT RecordingDevice::GetDeviceCaps(D3DCAPS9* pCaps)
{
    HRESULT hr;
    if (RecordCall("GetDeviceCaps", {}, hr))
        return hr;
    if (!pCaps)
        return D3DERR_INVALIDCALL;
    *pCaps = m_Caps;
    return D3D_OK;
}

HRESULT RecordingDevice::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode)
{
    HRESULT hr;
    if (RecordCall("GetDisplayMode", {iSwapChain}, hr))
        return hr;
    // Only the implicit swap chain, number 0, can be asked.
    if (iSwapChain != 0)
        return D3DERR_INVALIDCALL;
    return m_pSwapChain->GetDisplayMode(pMode);
}

// The window comes from the current parameters, so it follows a Reset that names another one.
HRESULT RecordingDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters)
{
    HRESULT hr;
    if (RecordCall("GetCreationParameters", {}, hr))
        return hr;
    if (!pParameters)
        return D3DERR_INVALIDCALL;
    *pParameters = {D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_Parameters.hDeviceWindow,
                    D3DCREATE_SOFTWARE_VERTEXPROCESSING};
    return D3D_OK;
}

HRESULT RecordingDevice::SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap)
{
    HRESULT hr;
    if (RecordCall("SetCursorProperties", {XHotSpot, YHotSpot, Ptr(pCursorBitmap)}, hr))
        return hr;
    return pCursorBitmap ? D3D_OK : D3DERR_INVALIDCALL;
}

void RecordingDevice::SetCursorPosition(int X, int Y, DWORD Flags)
{
    HRESULT hr;
    // Negative coordinates are sign-extended by the cast, so -1 is recorded as 0xFFFFFFFFFFFFFFFF.
    RecordCall("SetCursorPosition", {static_cast<uint64_t>(X), static_cast<uint64_t>(Y), Flags}, hr);
}

WINBOOL RecordingDevice::ShowCursor(WINBOOL bShow)
{
    HRESULT hr;
    RecordCall("ShowCursor", {static_cast<uint64_t>(bShow)}, hr);
    // The old value is returned, as Direct3D does: after a Reset, showing the cursor twice gives
    // FALSE and then TRUE.
    const WINBOOL bWasShown = m_bCursorShown;
    m_bCursorShown = bShow;
    return bWasShown;
}

// The new chain belongs to the caller alone. The device keeps no list of such chains, so
// GetNumberOfSwapChains still gives 1 and GetSwapChain still knows only number 0.
HRESULT RecordingDevice::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                                   IDirect3DSwapChain9** pSwapChain)
{
    HRESULT hr;
    if (Scripted("CreateAdditionalSwapChain", {Ptr(pPresentationParameters)}, hr, pSwapChain))
        return hr;
    if (!pPresentationParameters || !pSwapChain)
        return D3DERR_INVALIDCALL;
    return GiveNew(new RecordingSwapChain(this, *pPresentationParameters), pSwapChain);
}

HRESULT RecordingDevice::GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain)
{
    HRESULT hr;
    if (Scripted("GetSwapChain", {iSwapChain}, hr, pSwapChain))
        return hr;
    if (iSwapChain != 0)
        return D3DERR_INVALIDCALL;
    return GiveBound(m_pSwapChain, pSwapChain);
}

UINT RecordingDevice::GetNumberOfSwapChains()
{
    HRESULT hr;
    RecordCall("GetNumberOfSwapChains", {}, hr);
    return 1;
}

// On success all state and bound resources are replaced through ClearState. A set failure returns
// before anything is touched, so a test can fail a Reset several times and then let one succeed
// with the earlier size still known.
HRESULT RecordingDevice::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters)
{
    HRESULT hr;
    // The size is recorded as it was asked for, before zeros are filled in; null parameters are
    // recorded as 0 by 0.
    const uint64_t nWidth = pPresentationParameters ? pPresentationParameters->BackBufferWidth : 0;
    const uint64_t nHeight = pPresentationParameters ? pPresentationParameters->BackBufferHeight : 0;
    if (RecordCall("Reset", {nWidth, nHeight}, hr))
        return hr;
    if (!pPresentationParameters)
        return D3DERR_INVALIDCALL;
    // Works on a copy, so the caller's structure keeps its zeros and its unknown format.
    D3DPRESENT_PARAMETERS parameters = *pPresentationParameters;
    // A windowed swap chain of size 0 keeps the size it had.
    if (parameters.BackBufferWidth == 0)
        parameters.BackBufferWidth = m_Parameters.BackBufferWidth;
    // Each side is filled in alone: after 640 by 480, a request for 800 by 0 gives 800 by 480.
    if (parameters.BackBufferHeight == 0)
        parameters.BackBufferHeight = m_Parameters.BackBufferHeight;
    if (parameters.BackBufferFormat == D3DFMT_UNKNOWN)
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    // Stored before the state is rebuilt, so the next Reset with a zero size falls back to this
    // one.
    m_Parameters = parameters;
    ClearState(m_Parameters);
    return D3D_OK;
}

// The rectangles and the dirty region are recorded only as 1 for given and 0 for null, while the
// window is recorded by its value. A plain Present reads "Present(0, 0, 0, 0)".
HRESULT RecordingDevice::Present(const RECT* src_rect, const RECT* dst_rect, HWND dst_window_override,
                                 const RGNDATA* dirty_region)
{
    HRESULT hr;
    if (RecordCall("Present",
                   {src_rect != nullptr, dst_rect != nullptr, Ptr(dst_window_override), dirty_region != nullptr}, hr))
        return hr;
    return D3D_OK;
}

HRESULT RecordingDevice::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                       IDirect3DSurface9** ppBackBuffer)
{
    HRESULT hr;
    if (Scripted("GetBackBuffer", {iSwapChain, iBackBuffer, static_cast<uint64_t>(Type)}, hr, ppBackBuffer))
        return hr;
    // There is one back buffer, whatever count the parameters asked for.
    if (iSwapChain != 0 || iBackBuffer != 0)
        return D3DERR_INVALIDCALL;
    return GiveBound(m_pBackBuffer, ppBackBuffer);
}

HRESULT RecordingDevice::GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus)
{
    HRESULT hr;
    if (RecordCall("GetRasterStatus", {iSwapChain}, hr))
        return hr;
    return m_pSwapChain->GetRasterStatus(pRasterStatus);
}

HRESULT RecordingDevice::SetDialogBoxMode(WINBOOL bEnableDialogs)
{
    HRESULT hr;
    if (RecordCall("SetDialogBoxMode", {static_cast<uint64_t>(bEnableDialogs)}, hr))
        return hr;
    return D3D_OK;
}

void RecordingDevice::SetGammaRamp(UINT swapchain_idx, DWORD flags, const D3DGAMMARAMP* ramp)
{
    HRESULT hr;
    // A set result, even a success, keeps the ramp from being stored. The values of the ramp are
    // not recorded, only the chain and the flags.
    if (RecordCall("SetGammaRamp", {swapchain_idx, flags}, hr) || !ramp)
        return;
    m_GammaRamp = *ramp;
}

void RecordingDevice::GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp)
{
    HRESULT hr;
    // When the call has a set result, the caller's ramp is left as it was.
    if (RecordCall("GetGammaRamp", {iSwapChain}, hr) || !pRamp)
        return;
    *pRamp = m_GammaRamp;
}

// The unnamed last parameter, the shared handle, is ignored here and in the other create methods.
// Levels is handed on as given, so a 0 for the full mip chain is left to the texture to work out.
HRESULT RecordingDevice::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                       D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE*)
{
    HRESULT hr;
    if (Scripted("CreateTexture", {Width, Height, Levels, Usage, static_cast<uint64_t>(Format), Pool}, hr, ppTexture))
        return hr;
    if (!ppTexture)
        return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    if (SizeFails(Width, Height, hr))
        return hr;
    // The description is typed as a surface and not as a texture, as it describes the levels.
    return GiveNew(
        new RecordingTexture(this, MakeSurfaceDesc(Width, Height, Format, Usage, Pool, D3DRTYPE_SURFACE), Levels),
        ppTexture);
}

HRESULT RecordingDevice::CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage,
                                             D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture,
                                             HANDLE*)
{
    HRESULT hr;
    if (Scripted("CreateVolumeTexture", {Width, Height, Depth, Levels, Usage, static_cast<uint64_t>(Format), Pool}, hr,
                 ppVolumeTexture))
        return hr;
    if (!ppVolumeTexture)
        return D3DERR_INVALIDCALL;
    *ppVolumeTexture = nullptr;
    // The depth goes through the same check with a second side of 1 that cannot fail, so only the
    // depth decides.
    if (SizeFails(Width, Height, hr) || SizeFails(Depth, 1, hr))
        return hr;
    const D3DVOLUME_DESC desc = {Format, D3DRTYPE_VOLUME, Usage, Pool, Width, Height, Depth};
    return GiveNew(new RecordingVolumeTexture(this, desc, Levels), ppVolumeTexture);
}

HRESULT RecordingDevice::CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                           IDirect3DCubeTexture9** ppCubeTexture, HANDLE*)
{
    HRESULT hr;
    if (Scripted("CreateCubeTexture", {EdgeLength, Levels, Usage, static_cast<uint64_t>(Format), Pool}, hr,
                 ppCubeTexture))
        return hr;
    if (!ppCubeTexture)
        return D3DERR_INVALIDCALL;
    *ppCubeTexture = nullptr;
    // The faces are square, so the one edge length is given for both sides.
    if (SizeFails(EdgeLength, EdgeLength, hr))
        return hr;
    return GiveNew(new RecordingCubeTexture(
                       this, MakeSurfaceDesc(EdgeLength, EdgeLength, Format, Usage, Pool, D3DRTYPE_SURFACE), Levels),
                   ppCubeTexture);
}

HRESULT RecordingDevice::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                            IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE*)
{
    HRESULT hr;
    if (Scripted("CreateVertexBuffer", {Length, Usage, FVF, Pool}, hr, ppVertexBuffer))
        return hr;
    if (!ppVertexBuffer)
        return D3DERR_INVALIDCALL;
    *ppVertexBuffer = nullptr;
    // Direct3D has no empty buffers; a length of 0 fails and leaves the out pointer null.
    if (Length == 0)
        return D3DERR_INVALIDCALL;
    const D3DVERTEXBUFFER_DESC desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, Usage, Pool, Length, FVF};
    return GiveNew(new RecordingVertexBuffer(this, desc, "VertexBuffer::Lock", "VertexBuffer::Unlock"), ppVertexBuffer);
}

HRESULT RecordingDevice::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                           IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE*)
{
    HRESULT hr;
    if (Scripted("CreateIndexBuffer", {Length, Usage, static_cast<uint64_t>(Format), Pool}, hr, ppIndexBuffer))
        return hr;
    if (!ppIndexBuffer)
        return D3DERR_INVALIDCALL;
    *ppIndexBuffer = nullptr;
    // Only the two index formats are accepted, so passing a vertex or texture format by mistake
    // shows up as a failed call.
    if (Length == 0 || (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    const D3DINDEXBUFFER_DESC desc = {Format, D3DRTYPE_INDEXBUFFER, Usage, Pool, Length};
    return GiveNew(new RecordingIndexBuffer(this, desc, "IndexBuffer::Lock", "IndexBuffer::Unlock"), ppIndexBuffer);
}

HRESULT RecordingDevice::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                            DWORD MultisampleQuality, WINBOOL Lockable, IDirect3DSurface9** ppSurface,
                                            HANDLE*)
{
    return CreateSurface("CreateRenderTarget", Width, Height, Format, MultiSample, MultisampleQuality, Lockable,
                         D3DUSAGE_RENDERTARGET, ppSurface);
}

HRESULT RecordingDevice::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                   D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                   WINBOOL Discard, IDirect3DSurface9** ppSurface, HANDLE*)
{
    return CreateSurface("CreateDepthStencilSurface", Width, Height, Format, MultiSample, MultisampleQuality, Discard,
                         D3DUSAGE_DEPTHSTENCIL, ppSurface);
}

// This and the other copy methods below move no pixels. They record the surfaces and check them
// for null, so a test can see that a copy was asked for but not what it would have produced.
HRESULT RecordingDevice::UpdateSurface(IDirect3DSurface9* src_surface, const RECT* src_rect,
                                       IDirect3DSurface9* dst_surface, const POINT* dst_point)
{
    HRESULT hr;
    if (RecordCall("UpdateSurface", {Ptr(src_surface), src_rect != nullptr, Ptr(dst_surface), dst_point != nullptr},
                   hr))
        return hr;
    return src_surface && dst_surface ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT RecordingDevice::UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                                       IDirect3DBaseTexture9* pDestinationTexture)
{
    HRESULT hr;
    if (RecordCall("UpdateTexture", {Ptr(pSourceTexture), Ptr(pDestinationTexture)}, hr))
        return hr;
    return pSourceTexture && pDestinationTexture ? D3D_OK : D3DERR_INVALIDCALL;
}

// The destination keeps what it held before; code that reads it back gets no rendered image.
HRESULT RecordingDevice::GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface)
{
    HRESULT hr;
    if (RecordCall("GetRenderTargetData", {Ptr(pRenderTarget), Ptr(pDestSurface)}, hr))
        return hr;
    return pRenderTarget && pDestSurface ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT RecordingDevice::GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface)
{
    HRESULT hr;
    if (RecordCall("GetFrontBufferData", {iSwapChain, Ptr(pDestSurface)}, hr))
        return hr;
    return iSwapChain == 0 && pDestSurface ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT RecordingDevice::StretchRect(IDirect3DSurface9* src_surface, const RECT* src_rect,
                                     IDirect3DSurface9* dst_surface, const RECT* dst_rect, D3DTEXTUREFILTERTYPE filter)
{
    HRESULT hr;
    if (RecordCall("StretchRect",
                   {Ptr(src_surface), src_rect != nullptr, Ptr(dst_surface), dst_rect != nullptr,
                    static_cast<uint64_t>(filter)},
                   hr))
        return hr;
    return src_surface && dst_surface ? D3D_OK : D3DERR_INVALIDCALL;
}

// The colour is recorded, but the surface's contents do not change.
HRESULT RecordingDevice::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color)
{
    HRESULT hr;
    if (RecordCall("ColorFill", {Ptr(surface), rect != nullptr, color}, hr))
        return hr;
    return surface ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT RecordingDevice::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                                     IDirect3DSurface9** ppSurface, HANDLE*)
{
    HRESULT hr;
    if (Scripted("CreateOffscreenPlainSurface", {Width, Height, static_cast<uint64_t>(Format), Pool}, hr, ppSurface))
        return hr;
    if (!ppSurface)
        return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    if (SizeFails(Width, Height, hr))
        return hr;
    return GiveNew(new RecordingSurface(this, MakeSurfaceDesc(Width, Height, Format, 0, Pool, D3DRTYPE_SURFACE)),
                   ppSurface);
}

// Target 0 must always be bound, so null is refused there; at a higher index null unbinds the
// target. The surface's size and format are not compared with those of the other targets or the
// depth buffer.
HRESULT RecordingDevice::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget)
{
    HRESULT hr;
    if (RecordCall("SetRenderTarget", {RenderTargetIndex, Ptr(pRenderTarget)}, hr))
        return hr;
    if (RenderTargetIndex >= kRenderTargets || (RenderTargetIndex == 0 && !pRenderTarget))
        return D3DERR_INVALIDCALL;
    m_RenderTargetSurfaces[RenderTargetIndex] = pRenderTarget;
    // As Direct3D does, a new first target resets the viewport to all of it.
    D3DSURFACE_DESC desc;
    // Index 0 was checked for null above, so GetDesc can be called here. A 256 by 128 target sets
    // a viewport of 256 by 128 at the origin; code that wants a smaller one must set it after the
    // target.
    if (RenderTargetIndex == 0 && SUCCEEDED(pRenderTarget->GetDesc(&desc)))
        m_Viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    return D3D_OK;
}

HRESULT RecordingDevice::GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget)
{
    HRESULT hr;
    if (Scripted("GetRenderTarget", {RenderTargetIndex}, hr, ppRenderTarget))
        return hr;
    // The out pointer is checked here because the last line reads through it.
    if (RenderTargetIndex >= kRenderTargets || !ppRenderTarget)
        return D3DERR_INVALIDCALL;
    GiveBound(m_RenderTargetSurfaces[RenderTargetIndex], ppRenderTarget);
    return *ppRenderTarget ? D3D_OK : D3DERR_NOTFOUND;
}

HRESULT RecordingDevice::SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil)
{
    HRESULT hr;
    if (RecordCall("SetDepthStencilSurface", {Ptr(pNewZStencil)}, hr))
        return hr;
    // Null is allowed and unbinds the depth buffer; GetDepthStencilSurface then answers
    // D3DERR_NOTFOUND.
    m_pDepthStencil = pNewZStencil;
    return D3D_OK;
}

HRESULT RecordingDevice::GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface)
{
    HRESULT hr;
    if (Scripted("GetDepthStencilSurface", {}, hr, ppZStencilSurface))
        return hr;
    if (!ppZStencilSurface)
        return D3DERR_INVALIDCALL;
    GiveBound(m_pDepthStencil, ppZStencilSurface);
    return *ppZStencilSurface ? D3D_OK : D3DERR_NOTFOUND;
}

// Scenes do not nest: a second BeginScene without an EndScene fails. The flag is changed only by
// the default behaviour, so after a BeginScene with D3D_OK set as its result the device is not in
// a scene and a default EndScene fails.
HRESULT RecordingDevice::BeginScene()
{
    HRESULT hr;
    if (RecordCall("BeginScene", {}, hr))
        return hr;
    if (m_bInScene)
        return D3DERR_INVALIDCALL;
    m_bInScene = true;
    return D3D_OK;
}

HRESULT RecordingDevice::EndScene()
{
    HRESULT hr;
    if (RecordCall("EndScene", {}, hr))
        return hr;
    if (!m_bInScene)
        return D3DERR_INVALIDCALL;
    m_bInScene = false;
    return D3D_OK;
}

HRESULT RecordingDevice::Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                               DWORD stencil)
{
    HRESULT hr;
    // The depth value is a float, so it goes into the call's data and not into the whole-number
    // arguments. A test has to look there for it, as the call's text leaves it out.
    if (RecordCall("Clear", {rect_count, rects != nullptr, flags, color, stencil}, hr, &z, 1))
        return hr;
    return D3D_OK;
}

HRESULT RecordingDevice::CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB)
{
    HRESULT hr;
    if (Scripted("CreateStateBlock", {static_cast<uint64_t>(Type)}, hr, ppSB))
        return hr;
    if (!ppSB)
        return D3DERR_INVALIDCALL;
    // The type appears only in the arguments passed on; the block itself is not told which states
    // it stands for.
    return GiveNew(new RecordingStateBlock(this), ppSB);
}

// Only sets the flag that EndStateBlock needs. A second begin before the end fails and leaves the
// first one open.
HRESULT RecordingDevice::BeginStateBlock()
{
    HRESULT hr;
    if (RecordCall("BeginStateBlock", {}, hr))
        return hr;
    if (m_bRecordingStateBlock)
        return D3DERR_INVALIDCALL;
    m_bRecordingStateBlock = true;
    return D3D_OK;
}

HRESULT RecordingDevice::EndStateBlock(IDirect3DStateBlock9** ppSB)
{
    HRESULT hr;
    if (Scripted("EndStateBlock", {}, hr, ppSB))
        return hr;
    // With a null out pointer the recording stays open, so EndStateBlock can be called again with
    // a valid one.
    if (!ppSB || !m_bRecordingStateBlock)
        return D3DERR_INVALIDCALL;
    m_bRecordingStateBlock = false;
    return GiveNew(new RecordingStateBlock(this), ppSB);
}

// Reports that any combination of states can be drawn in one pass.
HRESULT RecordingDevice::ValidateDevice(DWORD* pNumPasses)
{
    HRESULT hr;
    if (RecordCall("ValidateDevice", {}, hr))
        return hr;
    if (!pNumPasses)
        return D3DERR_INVALIDCALL;
    *pNumPasses = 1;
    return D3D_OK;
}

// Neither this nor the other draw methods check for an open scene, bound buffers or shaders. A
// test that cares about these has to compare the recorded calls.
HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount)
{
    HRESULT hr;
    if (RecordCall("DrawPrimitive", {static_cast<uint64_t>(PrimitiveType), StartVertex, PrimitiveCount}, hr))
        return hr;
    return D3D_OK;
}

HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                              UINT NumVertices, UINT startIndex, UINT primCount)
{
    HRESULT hr;
    // The base index is signed and may be negative; -4 is recorded as 0xFFFFFFFFFFFFFFFC.
    if (RecordCall("DrawIndexedPrimitive",
                   {static_cast<uint64_t>(PrimitiveType), static_cast<uint64_t>(BaseVertexIndex), MinVertexIndex,
                    NumVertices, startIndex, primCount},
                   hr))
        return hr;
    return D3D_OK;
}

HRESULT RecordingDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT primitive_count, const void* data,
                                         UINT stride)
{
    HRESULT hr;
    // The vertices themselves are not read or recorded, only their layout in count and stride. The
    // data pointer is tested for null after the call has been recorded, so a failed draw shows up
    // in the list too.
    if (RecordCall("DrawPrimitiveUP", {static_cast<uint64_t>(primitive_type), primitive_count, stride}, hr))
        return hr;
    return data ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT RecordingDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT min_vertex_idx, UINT vertex_count,
                                                UINT primitive_count, const void* index_data, D3DFORMAT index_format,
                                                const void* data, UINT stride)
{
    HRESULT hr;
    if (RecordCall("DrawIndexedPrimitiveUP",
                   {static_cast<uint64_t>(primitive_type), min_vertex_idx, vertex_count, primitive_count,
                    static_cast<uint64_t>(index_format), stride},
                   hr))
        return hr;
    // Both the indices and the vertices are needed; either one being null fails the call.
    return index_data && data ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT RecordingDevice::ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount,
                                         IDirect3DVertexBuffer9* pDestBuffer, IDirect3DVertexDeclaration9* pVertexDecl,
                                         DWORD Flags)
{
    HRESULT hr;
    if (RecordCall("ProcessVertices",
                   {SrcStartIndex, DestIndex, VertexCount, Ptr(pDestBuffer), Ptr(pVertexDecl), Flags}, hr))
        return hr;
    // The declaration may be null, the destination buffer may not. Nothing is written to the
    // buffer.
    return pDestBuffer ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT RecordingDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                 IDirect3DVertexDeclaration9** declaration)
{
    HRESULT hr;
    // The elements are not among the arguments; they go to the new declaration object.
    if (Scripted("CreateVertexDeclaration", {}, hr, declaration))
        return hr;
    if (!elements || !declaration)
        return D3DERR_INVALIDCALL;
    return GiveNew(new RecordingVertexDeclaration(this, elements), declaration);
}

HRESULT RecordingDevice::CreateVertexShader(const DWORD* byte_code, IDirect3DVertexShader9** shader)
{
    HRESULT hr;
    if (Scripted("CreateVertexShader", {}, hr, shader))
        return hr;
    if (!byte_code || !shader)
        return D3DERR_INVALIDCALL;
    // The code is copied up to its end token, so the caller may free its own array once the call
    // returns.
    return GiveNew(new RecordingVertexShader(this, CopyShaderCode(byte_code)), shader);
}

HRESULT RecordingDevice::CreatePixelShader(const DWORD* byte_code, IDirect3DPixelShader9** shader)
{
    HRESULT hr;
    if (Scripted("CreatePixelShader", {}, hr, shader))
        return hr;
    if (!byte_code || !shader)
        return D3DERR_INVALIDCALL;
    return GiveNew(new RecordingPixelShader(this, CopyShaderCode(byte_code)), shader);
}

HRESULT RecordingDevice::DrawRectPatch(UINT handle, const float* segment_count, const D3DRECTPATCH_INFO* patch_info)
{
    HRESULT hr;
    // Direct3D takes one segment count for each of the four edges, so four floats are copied into
    // the call's data. A null pointer is allowed and leaves the data empty.
    if (RecordCall("DrawRectPatch", {handle, patch_info != nullptr}, hr, segment_count, segment_count ? 4 : 0))
        return hr;
    return D3D_OK;
}

HRESULT RecordingDevice::DrawTriPatch(UINT handle, const float* segment_count, const D3DTRIPATCH_INFO* patch_info)
{
    HRESULT hr;
    // A triangle patch has three edges and so three floats; reading four as above would go past
    // the caller's array.
    if (RecordCall("DrawTriPatch", {handle, patch_info != nullptr}, hr, segment_count, segment_count ? 3 : 0))
        return hr;
    return D3D_OK;
}

HRESULT RecordingDevice::DeletePatch(UINT Handle)
{
    HRESULT hr;
    if (RecordCall("DeletePatch", {Handle}, hr))
        return hr;
    return D3D_OK;
}

// Every query type counts as supported by default. To play a device without one, a test sets
// D3DERR_NOTAVAILABLE for "CreateQuery", which is returned before the null check below.
HRESULT RecordingDevice::CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery)
{
    HRESULT hr;
    if (Scripted("CreateQuery", {static_cast<uint64_t>(Type)}, hr, ppQuery))
        return hr;
    // A null out pointer asks only whether the type is supported.
    if (!ppQuery)
        return D3D_OK;
    return GiveNew(new RecordingQuery(this, Type), ppQuery);
}
