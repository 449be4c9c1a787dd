// The stored states and bindings of the recording device.

#include "Support/RecordingDevice.h"

#include <algorithm>

#include "Support/RecordingResources.h"

namespace
{
// Keeps the fixed-function states, bindings and shader constants in plain member tables and maps,
// so that a value accepted by a Set call can be read back by the matching Get. Every public method
// here goes through RecordCall first, directly or by way of Scripted or the two constant
// templates, and only then checks its arguments, so a refused call still reaches the record. A
// scripted result ends an HRESULT method before it touches stored state. Getters that hand out
// interfaces use Scripted, which also nulls the out pointer, and finish in GiveBound. hr has a
// meaning only when RecordCall or Scripted returned true.
constexpr UINT kPaletteEntries = 256;

// Stands in for a transform that has no entry in m_Transforms, so the map needs no filling in
// advance.
D3DMATRIX Identity()
{
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Row by column product a * b. With Direct3D's row vectors (v * M) the result applies a first and
// b second, so the order of the arguments matters to MultiplyTransform.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    // Built in a separate matrix, so the inputs stay unchanged while their elements are still
    // being read.
    D3DMATRIX result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float fSum = 0.0f;
            for (int k = 0; k < 4; ++k)
                fSum += a.m[r][k] * b.m[k][c];
            result.m[r][c] = fSum;
        }
    return result;
}

// Shader constants: registers of Width values each, kept in the record as
// numbers.
template <class T, size_t Width, size_t Count>
HRESULT SetConstants(RecordingDevice& device, const char* pszMethod, T (&store)[Count][Width], UINT nStart,
                     const T* pData, UINT nCount)
{
    // Integers and booleans become floats for the record only; the store keeps the exact type.
    // Above 2^24 the record may round: 16777217 is recorded as 16777216 but reads back exactly.
    // The copy comes before the range check, so pData must hold nCount * Width values even when
    // the registers asked for do not exist.
    const std::vector<float> numbers = pData ? std::vector<float>(pData, pData + nCount * Width) : std::vector<float>();
    HRESULT hr;
    // numbers has to outlive this call, since only a pointer into it is passed.
    if (device.RecordCall(pszMethod, {nStart, nCount}, hr, numbers.data(), numbers.size()))
        return hr;
    // Written as a subtraction because nStart + nCount can wrap in 32 bits: with 256 registers,
    // start 250 and count 0xFFFFFFFF add up to 249 and would pass, while 256 - 250 = 6 refuses
    // them. Testing nStart first keeps the subtraction from wrapping in turn. A start equal to
    // Count passes only with a count of 0.
    if (!pData || nStart > Count || nCount > Count - nStart)
        return D3DERR_INVALIDCALL;
    // The rows of store lie one after another, so a single copy spans registers: start 10, count 2
    // and Width 4 write 8 values, filling registers 10 and 11. Registers outside the range keep
    // their values.
    std::copy(pData, pData + nCount * Width, &store[nStart][0]);
    return D3D_OK;
}

// The reading half of SetConstants, with the table size again deduced from the array. The values
// read are not put in the record, only the start and count.
template <class T, size_t Width, size_t Count>
HRESULT GetConstants(RecordingDevice& device, const char* pszMethod, const T (&store)[Count][Width], UINT nStart,
                     T* pData, UINT nCount)
{
    HRESULT hr;
    if (device.RecordCall(pszMethod, {nStart, nCount}, hr))
        return hr;
    // The same limits as in SetConstants, so each range that can be written can also be read. A
    // refused call leaves pData untouched.
    if (!pData || nStart > Count || nCount > Count - nStart)
        return D3DERR_INVALIDCALL;
    // pData must have room for nCount * Width values: 4 per register for float and integer
    // constants, 1 for booleans.
    std::copy(&store[nStart][0], &store[nStart][0] + nCount * Width, pData);
    return D3D_OK;
}
} // namespace

// Stores one matrix per state number. The number itself is not checked, because a map takes any
// key; world matrices, which start at 256, need no table of their own.
HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    HRESULT hr;
    // The matrix goes into the record as 16 floats in row order, starting at _11.
    if (RecordCall("SetTransform", {static_cast<uint64_t>(state)}, hr, matrix ? &matrix->_11 : nullptr, 16))
        return hr;
    if (!matrix)
        return D3DERR_INVALIDCALL;
    m_Transforms[state] = *matrix;
    return D3D_OK;
}

HRESULT RecordingDevice::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    HRESULT hr;
    if (RecordCall("GetTransform", {static_cast<uint64_t>(State)}, hr))
        return hr;
    if (!pMatrix)
        return D3DERR_INVALIDCALL;
    // find instead of operator[], which would insert an all-zero matrix for a state never set; a
    // read must give identity and leave the map as it was.
    const auto it = m_Transforms.find(State);
    *pMatrix = it == m_Transforms.end() ? Identity() : it->second;
    return D3D_OK;
}

// Changes the stored matrix in place, so a following GetTransform returns the product. The record
// holds the factor that was passed in, not the product.
HRESULT RecordingDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    HRESULT hr;
    if (RecordCall("MultiplyTransform", {static_cast<uint64_t>(state)}, hr, matrix ? &matrix->_11 : nullptr, 16))
        return hr;
    if (!matrix)
        return D3DERR_INVALIDCALL;
    const auto it = m_Transforms.find(state);
    // The new matrix goes on the left and so acts before the stored one. With a stored translation
    // of 10 along x and a new scale of 2, x = 1 becomes 1 * 2 + 10 = 12; the other order would
    // give 22. For a state never set, identity makes the result equal to the new matrix.
    m_Transforms[state] = Multiply(*matrix, it == m_Transforms.end() ? Identity() : it->second);
    return D3D_OK;
}

// Accepts any rectangle and depth range; nothing is compared with the size of the render target.
HRESULT RecordingDevice::SetViewport(const D3DVIEWPORT9* viewport)
{
    HRESULT hr;
    // The depth range is fractional, so it travels as float data beside the four integer
    // arguments. A null viewport is replaced by zeros here because the record is made before the
    // null check.
    const float depth[2] = {viewport ? viewport->MinZ : 0.0f, viewport ? viewport->MaxZ : 0.0f};
    if (RecordCall("SetViewport",
                   {viewport ? viewport->X : 0, viewport ? viewport->Y : 0, viewport ? viewport->Width : 0,
                    viewport ? viewport->Height : 0},
                   hr, depth, 2))
        return hr;
    if (!viewport)
        return D3DERR_INVALIDCALL;
    m_Viewport = *viewport;
    return D3D_OK;
}

HRESULT RecordingDevice::GetViewport(D3DVIEWPORT9* pViewport)
{
    HRESULT hr;
    if (RecordCall("GetViewport", {}, hr))
        return hr;
    if (!pViewport)
        return D3DERR_INVALIDCALL;
    *pViewport = m_Viewport;
    return D3D_OK;
}

HRESULT RecordingDevice::SetMaterial(const D3DMATERIAL9* material)
{
    HRESULT hr;
    // D3DMATERIAL9 consists of floats alone, four colours of 4 and the power, so it is recorded as
    // 68 / 4 = 17 numbers starting at Diffuse.r.
    if (RecordCall("SetMaterial", {}, hr, material ? &material->Diffuse.r : nullptr, sizeof(D3DMATERIAL9) / 4))
        return hr;
    if (!material)
        return D3DERR_INVALIDCALL;
    m_Material = *material;
    return D3D_OK;
}

HRESULT RecordingDevice::GetMaterial(D3DMATERIAL9* pMaterial)
{
    HRESULT hr;
    if (RecordCall("GetMaterial", {}, hr))
        return hr;
    if (!pMaterial)
        return D3DERR_INVALIDCALL;
    *pMaterial = m_Material;
    return D3D_OK;
}

// Any index is accepted, as lights live in a map and not in a fixed table. Setting a light does
// not switch it on.
HRESULT RecordingDevice::SetLight(DWORD index, const D3DLIGHT9* light)
{
    HRESULT hr;
    // Type is an enum and goes with the arguments; the rest of the structure is floats, recorded
    // from Diffuse.r onwards: (104 - 4) / 4 = 25 numbers.
    if (RecordCall("SetLight", {index, light ? static_cast<uint64_t>(light->Type) : 0}, hr,
                   light ? &light->Diffuse.r : nullptr, (sizeof(D3DLIGHT9) - sizeof(D3DLIGHTTYPE)) / 4))
        return hr;
    if (!light)
        return D3DERR_INVALIDCALL;
    // Only the light member is replaced. A light already enabled stays enabled, and an entry made
    // here by operator[] starts zeroed, so disabled.
    m_Lights[index].light = *light;
    return D3D_OK;
}

HRESULT RecordingDevice::GetLight(DWORD Index, D3DLIGHT9* pLight)
{
    HRESULT hr;
    if (RecordCall("GetLight", {Index}, hr))
        return hr;
    const auto it = m_Lights.find(Index);
    // Unlike render states, a light without an entry is an error and does not read as zeros. An
    // entry comes from SetLight or from LightEnable, even one that disables.
    if (!pLight || it == m_Lights.end())
        return D3DERR_INVALIDCALL;
    *pLight = it->second.light;
    return D3D_OK;
}

// Creates the entry when needed, so after this call both GetLight and GetLightEnable succeed for
// the index.
HRESULT RecordingDevice::LightEnable(DWORD Index, WINBOOL Enable)
{
    HRESULT hr;
    if (RecordCall("LightEnable", {Index, static_cast<uint64_t>(Enable)}, hr))
        return hr;
    auto it = m_Lights.find(Index);
    if (it == m_Lights.end())
    {
        // Enabling a light never set gives it Direct3D's default: white,
        // directional, along +z.
        D3DLIGHT9 light = {};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        light.Direction = {0.0f, 0.0f, 1.0f};
        it = m_Lights.emplace(Index, Light{light, FALSE}).first;
    }
    // Stored as exactly TRUE or FALSE, so LightEnable(0, 5) reads back as 1, while the record
    // keeps the 5.
    it->second.bEnabled = Enable ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT RecordingDevice::GetLightEnable(DWORD Index, WINBOOL* pEnable)
{
    HRESULT hr;
    if (RecordCall("GetLightEnable", {Index}, hr))
        return hr;
    const auto it = m_Lights.find(Index);
    // Fails for an index with no entry instead of reporting it as disabled.
    if (!pEnable || it == m_Lights.end())
        return D3DERR_INVALIDCALL;
    *pEnable = it->second.bEnabled;
    return D3D_OK;
}

HRESULT RecordingDevice::SetClipPlane(DWORD index, const float* plane)
{
    HRESULT hr;
    if (RecordCall("SetClipPlane", {index}, hr, plane, 4))
        return hr;
    // The lower of two limits: the editable caps let a test allow fewer planes (with a cap of 6,
    // index 6 is refused), and D3DMAXUSERCLIPPLANES, the size of m_ClipPlanes, holds even if the
    // caps are raised above it.
    if (!plane || index >= std::min<DWORD>(m_Caps.MaxUserClipPlanes, D3DMAXUSERCLIPPLANES))
        return D3DERR_INVALIDCALL;
    std::copy(plane, plane + 4, m_ClipPlanes[index]);
    return D3D_OK;
}

HRESULT RecordingDevice::GetClipPlane(DWORD Index, float* pPlane)
{
    HRESULT hr;
    if (RecordCall("GetClipPlane", {Index}, hr))
        return hr;
    // Follows the caps at the time of the call, so lowering them hides planes that were stored
    // earlier without erasing them.
    if (!pPlane || Index >= std::min<DWORD>(m_Caps.MaxUserClipPlanes, D3DMAXUSERCLIPPLANES))
        return D3DERR_INVALIDCALL;
    std::copy(m_ClipPlanes[Index], m_ClipPlanes[Index] + 4, pPlane);
    return D3D_OK;
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    HRESULT hr;
    if (RecordCall("SetRenderState", {static_cast<uint64_t>(State), Value}, hr))
        return hr;
    // The only check is the table bound, 0 to 255. Numbers that name no Direct3D state are stored
    // too, and values are not examined.
    if (static_cast<UINT>(State) >= kRenderStateSlots)
        return D3DERR_INVALIDCALL;
    m_RenderStates[State] = Value;
    return D3D_OK;
}

HRESULT RecordingDevice::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    HRESULT hr;
    if (RecordCall("GetRenderState", {static_cast<uint64_t>(State)}, hr))
        return hr;
    if (!pValue || static_cast<UINT>(State) >= kRenderStateSlots)
        return D3DERR_INVALIDCALL;
    *pValue = m_RenderStates[State];
    return D3D_OK;
}

HRESULT RecordingDevice::SetClipStatus(const D3DCLIPSTATUS9* clip_status)
{
    HRESULT hr;
    // Null is recorded as two zeros, which looks the same in the arguments as an empty status; the
    // returned code tells them apart.
    if (RecordCall("SetClipStatus",
                   {clip_status ? clip_status->ClipUnion : 0, clip_status ? clip_status->ClipIntersection : 0}, hr))
        return hr;
    if (!clip_status)
        return D3DERR_INVALIDCALL;
    m_ClipStatus = *clip_status;
    return D3D_OK;
}

HRESULT RecordingDevice::GetClipStatus(D3DCLIPSTATUS9* pClipStatus)
{
    HRESULT hr;
    if (RecordCall("GetClipStatus", {}, hr))
        return hr;
    if (!pClipStatus)
        return D3DERR_INVALIDCALL;
    *pClipStatus = m_ClipStatus;
    return D3D_OK;
}

HRESULT RecordingDevice::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture)
{
    HRESULT hr;
    // Scripted and not RecordCall, so that a scripted result leaves the caller with a null texture
    // and not an old pointer that it might release.
    if (Scripted("GetTexture", {Stage}, hr, ppTexture))
        return hr;
    const int nSlot = SamplerSlot(Stage);
    if (nSlot < 0)
        return D3DERR_INVALIDCALL;
    return GiveBound(m_Textures[nSlot], ppTexture);
}

HRESULT RecordingDevice::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture)
{
    HRESULT hr;
    if (RecordCall("SetTexture", {Stage, Ptr(pTexture)}, hr))
        return hr;
    // Stage is not an index into m_Textures: pixel samplers are 0 to 15, but the displacement
    // sampler is 256 and the vertex samplers are 257 to 260. SamplerSlot packs them into the 21
    // slots and gives a negative number for the rest.
    const int nSlot = SamplerSlot(Stage);
    if (nSlot < 0)
        return D3DERR_INVALIDCALL;
    m_Textures[nSlot] = pTexture;
    return D3D_OK;
}

HRESULT RecordingDevice::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    HRESULT hr;
    if (RecordCall("GetTextureStageState", {Stage, static_cast<uint64_t>(Type)}, hr))
        return hr;
    // Stage states have only 8 stages, and Stage is used as the index directly; the extra samplers
    // have textures and sampler states but no stage states.
    if (!pValue || Stage >= kStages || static_cast<UINT>(Type) >= kStageTypes)
        return D3DERR_INVALIDCALL;
    *pValue = m_StageStates[Stage][Type];
    return D3D_OK;
}

// Values are stored as given, with no check against the caps.
HRESULT RecordingDevice::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    HRESULT hr;
    if (RecordCall("SetTextureStageState", {Stage, static_cast<uint64_t>(Type), Value}, hr))
        return hr;
    if (Stage >= kStages || static_cast<UINT>(Type) >= kStageTypes)
        return D3DERR_INVALIDCALL;
    m_StageStates[Stage][Type] = Value;
    return D3D_OK;
}

HRESULT RecordingDevice::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue)
{
    HRESULT hr;
    if (RecordCall("GetSamplerState", {Sampler, static_cast<uint64_t>(Type)}, hr))
        return hr;
    // The same slot mapping as for textures, so a sampler's texture and its states share one slot
    // number.
    const int nSlot = SamplerSlot(Sampler);
    if (!pValue || nSlot < 0 || static_cast<UINT>(Type) >= kSamplerTypes)
        return D3DERR_INVALIDCALL;
    *pValue = m_SamplerStates[nSlot][Type];
    return D3D_OK;
}

HRESULT RecordingDevice::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value)
{
    HRESULT hr;
    if (RecordCall("SetSamplerState", {Sampler, static_cast<uint64_t>(Type), Value}, hr))
        return hr;
    const int nSlot = SamplerSlot(Sampler);
    if (nSlot < 0 || static_cast<UINT>(Type) >= kSamplerTypes)
        return D3DERR_INVALIDCALL;
    m_SamplerStates[nSlot][Type] = Value;
    return D3D_OK;
}

// The entries are not part of the record, only the palette number; a test reads the colours back
// with GetPaletteEntries.
HRESULT RecordingDevice::SetPaletteEntries(UINT palette_idx, const PALETTEENTRY* entries)
{
    HRESULT hr;
    if (RecordCall("SetPaletteEntries", {palette_idx}, hr))
        return hr;
    if (!entries)
        return D3DERR_INVALIDCALL;
    // The caller must supply a full palette of 256 entries, since no count is passed. Setting the
    // same number again replaces the whole palette.
    m_Palettes[palette_idx].assign(entries, entries + kPaletteEntries);
    return D3D_OK;
}

HRESULT RecordingDevice::GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries)
{
    HRESULT hr;
    if (RecordCall("GetPaletteEntries", {PaletteNumber}, hr))
        return hr;
    const auto it = m_Palettes.find(PaletteNumber);
    if (!pEntries || it == m_Palettes.end())
        return D3DERR_INVALIDCALL;
    // Stored palettes have 256 entries each, so pEntries needs room for that many.
    std::copy(it->second.begin(), it->second.end(), pEntries);
    return D3D_OK;
}

HRESULT RecordingDevice::SetCurrentTexturePalette(UINT PaletteNumber)
{
    HRESULT hr;
    if (RecordCall("SetCurrentTexturePalette", {PaletteNumber}, hr))
        return hr;
    // A palette must be set before it can be made current; a refused number leaves the current one
    // as it was.
    if (m_Palettes.find(PaletteNumber) == m_Palettes.end())
        return D3DERR_INVALIDCALL;
    m_nCurrentPalette = PaletteNumber;
    return D3D_OK;
}

HRESULT RecordingDevice::GetCurrentTexturePalette(UINT* PaletteNumber)
{
    HRESULT hr;
    if (RecordCall("GetCurrentTexturePalette", {}, hr))
        return hr;
    if (!PaletteNumber)
        return D3DERR_INVALIDCALL;
    *PaletteNumber = m_nCurrentPalette;
    return D3D_OK;
}

HRESULT RecordingDevice::SetScissorRect(const RECT* rect)
{
    HRESULT hr;
    // Coordinates are signed, so the cast extends the sign: a left edge of -1 is recorded as
    // 0xFFFFFFFFFFFFFFFF, while the stored rectangle keeps -1.
    if (RecordCall("SetScissorRect",
                   {rect ? static_cast<uint64_t>(rect->left) : 0, rect ? static_cast<uint64_t>(rect->top) : 0,
                    rect ? static_cast<uint64_t>(rect->right) : 0, rect ? static_cast<uint64_t>(rect->bottom) : 0},
                   hr))
        return hr;
    if (!rect)
        return D3DERR_INVALIDCALL;
    m_Scissor = *rect;
    return D3D_OK;
}

HRESULT RecordingDevice::GetScissorRect(RECT* pRect)
{
    HRESULT hr;
    if (RecordCall("GetScissorRect", {}, hr))
        return hr;
    if (!pRect)
        return D3DERR_INVALIDCALL;
    *pRect = m_Scissor;
    return D3D_OK;
}

HRESULT RecordingDevice::SetSoftwareVertexProcessing(WINBOOL bSoftware)
{
    HRESULT hr;
    if (RecordCall("SetSoftwareVertexProcessing", {static_cast<uint64_t>(bSoftware)}, hr))
        return hr;
    // Kept as passed, not reduced to TRUE or FALSE as LightEnable does.
    m_bSoftwareVertexProcessing = bSoftware;
    return D3D_OK;
}

WINBOOL RecordingDevice::GetSoftwareVertexProcessing()
{
    HRESULT hr;
    // The call is recorded and counted, but a scripted result is ignored because this method has
    // no HRESULT to return it in.
    RecordCall("GetSoftwareVertexProcessing", {}, hr);
    return m_bSoftwareVertexProcessing;
}

HRESULT RecordingDevice::SetNPatchMode(float nSegments)
{
    HRESULT hr;
    if (RecordCall("SetNPatchMode", {}, hr, &nSegments, 1))
        return hr;
    m_fNPatchSegments = nSegments;
    return D3D_OK;
}

float RecordingDevice::GetNPatchMode()
{
    HRESULT hr;
    // The result is dropped here too: a float return leaves no place for a scripted code.
    RecordCall("GetNPatchMode", {}, hr);
    return m_fNPatchSegments;
}

HRESULT RecordingDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl)
{
    HRESULT hr;
    if (RecordCall("SetVertexDeclaration", {Ptr(pDecl)}, hr))
        return hr;
    // The declaration and the FVF are stored apart. Setting one does not change the other, so each
    // getter returns what its own setter last stored.
    m_pDeclaration = pDecl;
    return D3D_OK;
}

HRESULT RecordingDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl)
{
    HRESULT hr;
    if (Scripted("GetVertexDeclaration", {}, hr, ppDecl))
        return hr;
    return GiveBound(m_pDeclaration, ppDecl);
}

HRESULT RecordingDevice::SetFVF(DWORD FVF)
{
    HRESULT hr;
    if (RecordCall("SetFVF", {FVF}, hr))
        return hr;
    // No check that the code describes a valid vertex format.
    m_nFVF = FVF;
    return D3D_OK;
}

HRESULT RecordingDevice::GetFVF(DWORD* pFVF)
{
    HRESULT hr;
    if (RecordCall("GetFVF", {}, hr))
        return hr;
    if (!pFVF)
        return D3DERR_INVALIDCALL;
    *pFVF = m_nFVF;
    return D3D_OK;
}

HRESULT RecordingDevice::SetVertexShader(IDirect3DVertexShader9* pShader)
{
    HRESULT hr;
    if (RecordCall("SetVertexShader", {Ptr(pShader)}, hr))
        return hr;
    m_pVertexShader = pShader;
    return D3D_OK;
}

HRESULT RecordingDevice::GetVertexShader(IDirect3DVertexShader9** ppShader)
{
    HRESULT hr;
    if (Scripted("GetVertexShader", {}, hr, ppShader))
        return hr;
    return GiveBound(m_pVertexShader, ppShader);
}

HRESULT RecordingDevice::SetVertexShaderConstantF(UINT reg_idx, const float* data, UINT count)
{
    // The array type carries the limits into the template: 256 registers of 4 floats. count is in
    // registers, so count 3 reads 12 floats from data.
    return SetConstants(*this, "SetVertexShaderConstantF", m_VertexConstantsF, reg_idx, data, count);
}

HRESULT RecordingDevice::GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount)
{
    return GetConstants(*this, "GetVertexShaderConstantF", m_VertexConstantsF, StartRegister, pConstantData,
                        Vector4fCount);
}

HRESULT RecordingDevice::SetVertexShaderConstantI(UINT reg_idx, const int* data, UINT count)
{
    return SetConstants(*this, "SetVertexShaderConstantI", m_VertexConstantsI, reg_idx, data, count);
}

HRESULT RecordingDevice::GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount)
{
    return GetConstants(*this, "GetVertexShaderConstantI", m_VertexConstantsI, StartRegister, pConstantData,
                        Vector4iCount);
}

HRESULT RecordingDevice::SetVertexShaderConstantB(UINT reg_idx, const WINBOOL* data, UINT count)
{
    // Boolean registers have Width 1, so count is also the number of values read from data.
    return SetConstants(*this, "SetVertexShaderConstantB", m_VertexConstantsB, reg_idx, data, count);
}

HRESULT RecordingDevice::GetVertexShaderConstantB(UINT StartRegister, WINBOOL* pConstantData, UINT BoolCount)
{
    return GetConstants(*this, "GetVertexShaderConstantB", m_VertexConstantsB, StartRegister, pConstantData, BoolCount);
}

// The divider is not an argument and keeps its value when the buffer of the stream changes;
// SetStreamSourceFreq alone sets it among the calls here.
HRESULT RecordingDevice::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                         UINT Stride)
{
    HRESULT hr;
    // Offset and stride are recorded and stored unchecked; neither is compared with the size of
    // the buffer.
    if (RecordCall("SetStreamSource", {StreamNumber, Ptr(pStreamData), OffsetInBytes, Stride}, hr))
        return hr;
    if (StreamNumber >= kStreams)
        return D3DERR_INVALIDCALL;
    Stream& stream = m_Streams[StreamNumber];
    stream.pBuffer = pStreamData;
    stream.nOffset = OffsetInBytes;
    stream.nStride = Stride;
    return D3D_OK;
}

HRESULT RecordingDevice::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* OffsetInBytes,
                                         UINT* pStride)
{
    HRESULT hr;
    if (Scripted("GetStreamSource", {StreamNumber}, hr, ppStreamData))
        return hr;
    // Checked before either output is written, so a refused call leaves offset and stride alone. A
    // scripted result also leaves them alone and nulls only the buffer pointer.
    if (StreamNumber >= kStreams || !OffsetInBytes || !pStride)
        return D3DERR_INVALIDCALL;
    const Stream& stream = m_Streams[StreamNumber];
    *OffsetInBytes = stream.nOffset;
    *pStride = stream.nStride;
    return GiveBound(stream.pBuffer, ppStreamData);
}

HRESULT RecordingDevice::SetStreamSourceFreq(UINT StreamNumber, UINT Divider)
{
    HRESULT hr;
    if (RecordCall("SetStreamSourceFreq", {StreamNumber, Divider}, hr))
        return hr;
    if (StreamNumber >= kStreams)
        return D3DERR_INVALIDCALL;
    // The divider is kept even if the stream has no buffer, so the two calls may come in either
    // order.
    m_Streams[StreamNumber].nDivider = Divider;
    return D3D_OK;
}

HRESULT RecordingDevice::GetStreamSourceFreq(UINT StreamNumber, UINT* Divider)
{
    HRESULT hr;
    if (RecordCall("GetStreamSourceFreq", {StreamNumber}, hr))
        return hr;
    if (StreamNumber >= kStreams || !Divider)
        return D3DERR_INVALIDCALL;
    *Divider = m_Streams[StreamNumber].nDivider;
    return D3D_OK;
}

HRESULT RecordingDevice::SetIndices(IDirect3DIndexBuffer9* pIndexData)
{
    HRESULT hr;
    if (RecordCall("SetIndices", {Ptr(pIndexData)}, hr))
        return hr;
    // Only the buffer is stored; Direct3D 9 passes the base vertex with the draw call, so there is
    // no offset to keep.
    m_pIndices = pIndexData;
    return D3D_OK;
}

HRESULT RecordingDevice::GetIndices(IDirect3DIndexBuffer9** ppIndexData)
{
    HRESULT hr;
    if (Scripted("GetIndices", {}, hr, ppIndexData))
        return hr;
    return GiveBound(m_pIndices, ppIndexData);
}

HRESULT RecordingDevice::SetPixelShader(IDirect3DPixelShader9* pShader)
{
    HRESULT hr;
    if (RecordCall("SetPixelShader", {Ptr(pShader)}, hr))
        return hr;
    m_pPixelShader = pShader;
    return D3D_OK;
}

HRESULT RecordingDevice::GetPixelShader(IDirect3DPixelShader9** ppShader)
{
    HRESULT hr;
    if (Scripted("GetPixelShader", {}, hr, ppShader))
        return hr;
    return GiveBound(m_pPixelShader, ppShader);
}

HRESULT RecordingDevice::SetPixelShaderConstantF(UINT reg_idx, const float* data, UINT count)
{
    // The pixel table is smaller than the vertex one, 224 registers: start 220 with count 4 fits,
    // count 5 is refused and changes none of them.
    return SetConstants(*this, "SetPixelShaderConstantF", m_PixelConstantsF, reg_idx, data, count);
}

HRESULT RecordingDevice::GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount)
{
    return GetConstants(*this, "GetPixelShaderConstantF", m_PixelConstantsF, StartRegister, pConstantData,
                        Vector4fCount);
}

HRESULT RecordingDevice::SetPixelShaderConstantI(UINT reg_idx, const int* data, UINT count)
{
    return SetConstants(*this, "SetPixelShaderConstantI", m_PixelConstantsI, reg_idx, data, count);
}

HRESULT RecordingDevice::GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount)
{
    return GetConstants(*this, "GetPixelShaderConstantI", m_PixelConstantsI, StartRegister, pConstantData,
                        Vector4iCount);
}

HRESULT RecordingDevice::SetPixelShaderConstantB(UINT reg_idx, const WINBOOL* data, UINT count)
{
    return SetConstants(*this, "SetPixelShaderConstantB", m_PixelConstantsB, reg_idx, data, count);
}

HRESULT RecordingDevice::GetPixelShaderConstantB(UINT StartRegister, WINBOOL* pConstantData, UINT BoolCount)
{
    // Vertex and pixel constants have separate tables, so the same register number in the other
    // shader stage is not affected.
    return GetConstants(*this, "GetPixelShaderConstantB", m_PixelConstantsB, StartRegister, pConstantData, BoolCount);
}
