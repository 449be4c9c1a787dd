/*
 * Blurs a texture by adding up slightly shifted copies of it, each at a share of the brightness,
 * over several passes. Render saves the device's target, calls RenderIteration once per pass and
 * puts the target back; the passes alternate between two work textures, so the source is only
 * read. Each pass takes its shifts from a table of random offsets shared by all blur objects and
 * draws them in groups with DrawSamples, or singly with DrawSample. SetTotalBlur or SetParameters
 * must set the strength before Render. A failed target or viewport call clears m_bValid, and
 * nothing here sets it again, so later renders return null.
 */
#include "Engine/Graphics/BlurRender.h"

#include "Engine/Graphics/CheckResult.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Graphics/StateTables.h"
#include "Engine/Utils/Log.h"
#include "Engine/Graphics/RenderToTexture.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr const char* kSourceName = "src/Graphics/BlurRender";
constexpr size_t kOffsetCount = 10000;
// The strength mapping of SetTotalBlur.
constexpr int kBlurThreshold = 5;
constexpr int kMaxIterations = 5;
constexpr int kMaxSteps = 4;
constexpr float kDisplacementPerUnit = 0.0001f;
// Ten times the limit below which Render skips the work, so the weakest displacement still counts
// as a blur.
constexpr float kMinDisplacement = 0.000001f;

// The samples add up, without alpha test or depth.
constexpr CDeviceStateCache::TRenderStateValue kAccumulate[] = {
    {D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_ALPHATESTENABLE, FALSE}, {D3DRS_ZENABLE, FALSE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ONE},
};
// Each sample's quad: no fog, no depth.
constexpr CDeviceStateCache::TRenderStateValue kSampleQuad[] = {
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_ZENABLE, FALSE},
    {D3DRS_DEPTHBIAS, 0},
};
// Offsets past the edge mirror the picture back in.
constexpr StateTables::SamplerStates kMirror[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR},
    {D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR},
};

// One table serves all blur objects. Each new object refills it, which also changes the offsets
// that existing ones use from then on.
std::vector<D3DXVECTOR2>& OffsetTable()
{
    static std::vector<D3DXVECTOR2> table;
    return table;
}

float UniformRandom(float a, float b)
{
    // The divisor is the largest value of rand() in the Windows runtime, so both a and b can be
    // returned.
    return a + (static_cast<float>(rand()) / 32767.0f) * (b - a);
}

float GaussianRandom()
{
    // This is the Box-Muller method: two uniform numbers give one normally distributed one, with
    // mean 0 and deviation 1. The first must stay above zero, as its logarithm would be infinite;
    // the lower limit of 0.0001 also keeps results within about 4.3 of zero.
    const float u1 = UniformRandom(0.0001f, 0.9999f);
    const float u2 = UniformRandom(0.0f, 1.0f);
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(2.0f * D3DX_PI * u2);
}

void FillOffsetTable()
{
    std::vector<D3DXVECTOR2>& table = OffsetTable();
    table.clear();
    table.reserve(kOffsetCount);
    for (size_t n = 0; n < kOffsetCount; ++n)
    {
        // Drawn in a statement of its own, since the order in which two arguments are evaluated is
        // not fixed and x and y could change places.
        const float x = GaussianRandom();
        table.emplace_back(x, GaussianRandom());
    }
}

void LogSize(UINT nWidth, UINT nHeight)
{
    if (nWidth == 0 || nHeight == 0)
        g_Log.Printf("CRandomBlur constructor. Width: %u; Height: %u\n", nWidth, nHeight);
}

// Makes a grey of the weight for the texture factor. DrawSample takes its alpha from the texture
// and leaves this one at 255; DrawSamples needs the weight in alpha too, as its later stages
// multiply by it.
D3DCOLOR WeightColour(float fWeight, bool bAlphaToo)
{
    const DWORD c = ColourChannelByte(fWeight);
    return ((bAlphaToo ? c : 255u) << 24) | (c << 16) | (c << 8) | c;
}

struct TSampleVertex
{
    float x, y, z, rhw, u, v;
};
} // namespace

DWORD GetTextureFVF(int nTextures)
{
    if (nTextures < 1 || nTextures > 8)
    {
        g_Log.Printf("CRandomBlur::GetTextureFVF bad texture count %d.\n", nTextures);
        return D3DFVF_XYZRHW;
    }
    // The count has its own bits in the format, and each set has two floats unless told otherwise,
    // which fits the u and v pairs DrawSamples writes.
    return D3DFVF_XYZRHW | (static_cast<DWORD>(nTextures) << D3DFVF_TEXCOUNT_SHIFT);
}

CRandomBlur::CRandomBlur(IDirect3DDevice9* pDevice, IDirect3DTexture9* pSource, int nHeight, int nWidth,
                         bool bModulated)
    : m_pSource(pSource), m_pDevice(pDevice), m_bModulated(bModulated)
{
    // With no device or source the object stays without textures, and the cleared flag makes
    // Render return before it uses them.
    if (!pDevice || !pSource)
    {
        m_bValid = false;
        return;
    }
    if (!SaveTarget())
        m_bValid = false;

    D3DSURFACE_DESC desc = {};
    pSource->GetLevelDesc(0, &desc);
    m_nWidth = desc.Width;
    m_nHeight = desc.Height;
    LogSize(m_nWidth, m_nHeight);
    // Height comes before width in the parameters. The given size counts only when both are
    // nonzero; otherwise the source's size stays. Signs are dropped.
    if (nHeight != 0 && nWidth != 0)
    {
        m_nHeight = static_cast<UINT>(std::abs(nHeight));
        m_nWidth = static_cast<UINT>(std::abs(nWidth));
        LogSize(m_nWidth, m_nHeight);
    }
    // Two textures are enough for all passes: while one is read, the other is drawn. They take the
    // source's format.
    for (int n = 0; n < 2; ++n)
        m_Textures.emplace_back(new CManagedTexture(m_nWidth, m_nHeight, desc.Format));

    m_Rect = {0, 0, static_cast<LONG>(m_nWidth), static_cast<LONG>(m_nHeight)};
    m_Viewport = {0, 0, m_nWidth, m_nHeight, 0.0f, 1.0f};
    LogSize(m_nWidth, m_nHeight);
    FillOffsetTable();

    D3DCAPS9 caps = {};
    pDevice->GetDeviceCaps(&caps);
    // Keeps the count within the eight stages that the fixed pipeline knows, and at one or more
    // even when the card reports none.
    m_nMaxTextures = std::max(1, std::min(8, static_cast<int>(caps.MaxSimultaneousTextures)));
    // A vertex has four position floats and two per texture: with eight textures that is 20 floats
    // or 80 bytes, and 120 floats for the six vertices.
    m_nVertexStride = (m_nMaxTextures * 2 + 4) * static_cast<int>(sizeof(float));
    m_Vertices.assign(static_cast<size_t>(6 * (m_nMaxTextures * 2 + 4)), 0.0f);
}

IDirect3DTexture9* CRandomBlur::GetTarget(size_t nIndex) const
{
    return nIndex < m_Textures.size() ? m_Textures[nIndex]->GetTexture() : nullptr;
}

void CRandomBlur::LimitTextureStages(int nStages)
{
    // The limit can be lowered but not raised, because the vertex buffer was sized in the
    // constructor. The stride keeps its first value, and the device skips the unused floats at
    // each vertex's end.
    m_nMaxTextures = std::max(1, std::min(m_nMaxTextures, nStages));
}

void CRandomBlur::SetParameters(int nIterations, int nSteps, float fDisplacement)
{
    // Negative counts become zero, which Render takes as no blur. The displacement may be
    // negative, since Render tests its absolute value.
    m_nIterations = std::max(0, nIterations);
    m_nSteps = std::max(0, nSteps);
    m_fDisplacement = fDisplacement;
}

void CRandomBlur::SetTotalBlur(int nTotal)
{
    m_nTotalBlur = nTotal;
    if (nTotal <= 0)
    {
        m_nIterations = 0;
        m_nSteps = 0;
        m_fDisplacement = 0.0f;
    }
    else if (nTotal < kBlurThreshold)
    {
        // The conversions cut off fractions. A total of 3 gives a share of 0.6, so 3 passes and,
        // from 2.4, 2 samples. A total of 1 gives 1 pass but 0 samples, from 0.8, and Render then
        // hands back the source.
        const float fShare = static_cast<float>(nTotal) * 0.2f;
        m_nIterations = static_cast<int>(static_cast<float>(kMaxIterations) * fShare);
        m_nSteps = static_cast<int>(static_cast<float>(kMaxSteps) * fShare);
        m_fDisplacement = kMinDisplacement;
    }
    else
    {
        m_nIterations = kMaxIterations;
        m_nSteps = kMaxSteps;
        // From here on only the distance grows. A total of 105 gives 100 * 0.0001 + 0.000001 =
        // 0.010001, so an offset of 1 moves the picture by about 10 texels in a texture 1024 wide.
        m_fDisplacement = static_cast<float>(nTotal - kBlurThreshold) * kDisplacementPerUnit + kMinDisplacement;
    }
}

D3DXVECTOR2 CRandomBlur::GetOffset(int nSample) const
{
    const std::vector<D3DXVECTOR2>& table = OffsetTable();
    // Sample numbers past the end start again at the front. The table must not be empty, or the
    // remainder would divide by zero; the constructor fills it.
    D3DXVECTOR2 offset = table[static_cast<size_t>(nSample) % table.size()];
    offset.x *= m_fDisplacementAspect;
    return offset;
}

void CRandomBlur::Fail(unsigned nLine)
{
    LogErrorAt(kSourceName, nLine);
    m_bValid = false;
}

bool CRandomBlur::SaveTarget()
{
    bool bSaved = true;
    IDirect3DSurface9* pSurface = nullptr;
    if (SUCCEEDED(m_pDevice->GetRenderTarget(0, &pSurface)))
    {
        m_pSavedRenderTarget = pSurface;
        pSurface->Release();
    }
    else
    {
        Fail(__LINE__);
        bSaved = false;
    }
    pSurface = nullptr;
    const HRESULT hrDepth = m_pDevice->GetDepthStencilSurface(&pSurface);
    m_pSavedDepthStencil = pSurface;
    // A device may have no depth buffer at all, which it reports as D3DERR_NOTFOUND. That is no
    // error: the saved null makes RestoreTarget unbind the depth buffer again.
    if (pSurface)
        pSurface->Release();
    else if (hrDepth != D3DERR_NOTFOUND)
    {
        Fail(__LINE__);
        bSaved = false;
    }
    if (FAILED(m_pDevice->GetViewport(&m_SavedViewport)))
        bSaved = false;
    return bSaved;
}

void CRandomBlur::RestoreTarget()
{
    // The viewport must come last, because setting a render target resets it to the whole surface.
    // The first call that fails ends the chain.
    if (!D3D_CHECK_AT(kSourceName, m_pDevice->SetRenderTarget(0, m_pSavedRenderTarget)) ||
        !D3D_CHECK_AT(kSourceName, m_pDevice->SetDepthStencilSurface(m_pSavedDepthStencil)) ||
        !D3D_CHECK_AT(kSourceName, m_pDevice->SetViewport(&m_SavedViewport)))
        m_bValid = false;
}

IDirect3DTexture9* CRandomBlur::Render()
{
    if (!m_bValid)
        return nullptr;
    // Saved anew at each call, as the caller may have bound another target since the constructor
    // ran.
    if (!SaveTarget())
        m_bValid = false;
    // Nothing to blur: the caller gets the source itself, not a copy.
    if (m_nSteps == 0 || m_nIterations == 0 || std::fabs(m_fDisplacement) < 0.0000001f)
    {
        RestoreTarget();
        return m_pSource;
    }
    m_bSourceChanged = false;
    for (int i = 0; i < m_nIterations; ++i)
    {
        // Pass 0 goes from the source to texture 0, pass 1 from 0 to 1, pass 2 from 1 to 0. After
        // five passes the last one, number 4, has written texture 0, which the index (5 - 1) % 2
        // at the end finds.
        IDirect3DTexture9* pFrom = i == 0 ? m_pSource : m_Textures[static_cast<size_t>((i - 1) % 2)]->GetTexture();
        IDirect3DTexture9* pTo = m_Textures[static_cast<size_t>(i % 2)]->GetTexture();
        if (!pFrom || !pTo || FAILED(RenderIteration(pFrom, pTo, i)))
        {
            Fail(__LINE__);
            RestoreTarget();
            return nullptr;
        }
    }
    RestoreTarget();
    if (!m_bValid)
        return nullptr;
    return m_Textures[static_cast<size_t>((m_nIterations - 1) % 2)]->GetTexture();
}

HRESULT CRandomBlur::RenderIteration(IDirect3DTexture9* pSource, IDirect3DTexture9* pTarget, int nIteration)
{
    IDirect3DSurface9* pLevel = nullptr;
    HRESULT hr = pTarget->GetSurfaceLevel(0, &pLevel);
    if (SUCCEEDED(hr))
    {
        hr = m_pDevice->SetRenderTarget(0, pLevel);
        pLevel->Release();
    }
    if (SUCCEEDED(hr))
        hr = m_pDevice->SetDepthStencilSurface(nullptr);
    if (!D3D_CHECK_AT(kSourceName, hr))
    {
        m_bValid = false;
        return hr;
    }
    // Set after the target, which has just reset it. This and the earlier failure return before
    // PushStates, so pushes and pops stay paired.
    hr = m_pDevice->SetViewport(&m_Viewport);
    if (FAILED(hr))
    {
        D3DSURFACE_DESC desc = {};
        pSource->GetLevelDesc(0, &desc);
        g_Log.Printf("ViewPort.W = %i, ViewPort.H = %i \n", static_cast<int>(m_Viewport.Width),
                     static_cast<int>(m_Viewport.Height));
        g_Log.Printf(" Texture.W = %i,  Texture.H = %i \n", static_cast<int>(desc.Width),
                     static_cast<int>(desc.Height));
        Fail(__LINE__);
        return hr;
    }
    // The samples are added to what the target holds, so it must start black or the result of an
    // earlier pass would shine through.
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0);

    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.PushStates();
    cache.SetRenderStates(kAccumulate);
    const int s = m_nSteps;
    if (s >= 1)
    {
        D3DXVECTOR2 mean(0.0f, 0.0f);
        for (int n = 0; n < s; ++n)
            mean += GetOffset(s * nIteration + n);
        mean /= static_cast<float>(s);
        const D3DXVECTOR2 halfTexel(0.5f / static_cast<float>(m_nWidth), 0.5f / static_cast<float>(m_nHeight));
        std::vector<D3DXVECTOR2> offsets(static_cast<size_t>(s));
        // Taking away the mean keeps the picture in place: x offsets of 1 and 3 have the mean 2
        // and become -1 and +1. The half texel is needed because Direct3D 9 puts pixel centres at
        // whole coordinates but texel centres at halves; without it each pass would shift and
        // smear the picture. A single sample loses its whole offset this way.
        for (int n = 0; n < s; ++n)
            offsets[static_cast<size_t>(n)] = (GetOffset(s * nIteration + n) - mean) * m_fDisplacement + halfTexel;

        // Equal weights add up to 1, so the brightness stays. The modulate factor changes that sum
        // on purpose, making the result brighter or darker.
        float fWeight = 1.0f / static_cast<float>(s);
        if (m_bModulated)
            fWeight *= m_fModulateFactor;
        int n = 0;
        while (n < s)
        {
            if (s - n < 2 || m_nMaxTextures < 2)
            {
                DrawSample(fWeight, offsets[static_cast<size_t>(n)], pSource);
                ++n;
            }
            else
            {
                // Four samples with three stages give one group of three, and the one left over
                // goes through DrawSample. Both ways add to the same target, so the grouping
                // changes the number of draws and not which samples are used.
                const int nCount = std::min(s - n, m_nMaxTextures);
                DrawSamples(n, nCount, offsets.data() + n, pSource, fWeight);
                n += nCount;
            }
        }
    }
    cache.PopStates();
    return S_OK;
}

void CRandomBlur::DrawSample(float fWeight, const D3DXVECTOR2& offset, IDirect3DTexture9* pSource)
{
    const float l = static_cast<float>(m_Rect.left), t = static_cast<float>(m_Rect.top);
    const float r = static_cast<float>(m_Rect.right), b = static_cast<float>(m_Rect.bottom);
    const float du = offset.x, dv = offset.y;
    const TSampleVertex vertices[6] = {{l, t, 0, 1, du, dv}, {r, t, 0, 1, 1 + du, dv},     {r, b, 0, 1, 1 + du, 1 + dv},
                                       {l, t, 0, 1, du, dv}, {r, b, 0, 1, 1 + du, 1 + dv}, {l, b, 0, 1, du, 1 + dv}};
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.PushStates();
    StateTables::SetSamplerStates(cache, 0, kMirror);
    cache.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    m_pDevice->SetTexture(0, pSource);
    cache.SetRenderState(D3DRS_TEXTUREFACTOR, WeightColour(fWeight, false));
    cache.SetTextureStageStates(
        0, {{D3DTSS_COLORARG1, D3DTA_TEXTURE},
            {D3DTSS_COLORARG2, D3DTA_TFACTOR},
            {D3DTSS_COLOROP, DWORD(std::fabs(1.0f - fWeight) < 0.00001f ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE)},
            {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
            {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}});
    cache.SetTextureStageStates(1, StateTables::kStageOff);
    cache.SetRenderStates(kSampleQuad);
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    m_pDevice->SetVertexShader(nullptr);
    m_pDevice->SetPixelShader(nullptr);
    m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, vertices, sizeof(TSampleVertex));
    // The texture read here may be the target of the next pass, and it must not be bound for
    // reading while it is drawn to.
    m_pDevice->SetTexture(0, nullptr);
    cache.PopStates();
}

HRESULT CRandomBlur::DrawSamples(int nFirst, int nCount, const D3DXVECTOR2* pOffsets, IDirect3DTexture9* pSource,
                                 float fWeight)
{
    (void)nFirst;
    // RenderIteration asks for groups of at least two and at most m_nMaxTextures. More would read
    // coordinates the vertices don't have.
    if (nCount < 2 || nCount > m_nMaxTextures)
        return E_FAIL;
    // Two triangles, each corner with its screen position and its plain texture coordinate.
    const float corners[6][4] = {
        {float(m_Rect.left), float(m_Rect.top), 0, 0},     {float(m_Rect.right), float(m_Rect.top), 1, 0},
        {float(m_Rect.right), float(m_Rect.bottom), 1, 1}, {float(m_Rect.left), float(m_Rect.top), 0, 0},
        {float(m_Rect.right), float(m_Rect.bottom), 1, 1}, {float(m_Rect.left), float(m_Rect.bottom), 0, 1}};
    const size_t nFloats = static_cast<size_t>(m_nVertexStride) / sizeof(float);
    for (size_t v = 0; v < 6; ++v)
    {
        float* pVertex = m_Vertices.data() + v * nFloats;
        pVertex[0] = corners[v][0];
        pVertex[1] = corners[v][1];
        pVertex[2] = 0.0f;
        pVertex[3] = 1.0f;
        // All sets named by the vertex format are filled, also those past nCount, since the format
        // announces m_nMaxTextures of them.
        for (int j = 0; j < m_nMaxTextures; ++j)
        {
            const D3DXVECTOR2 offset = j < nCount ? pOffsets[j] : D3DXVECTOR2(0.0f, 0.0f);
            pVertex[4 + 2 * j] = corners[v][2] + offset.x;
            pVertex[5 + 2 * j] = corners[v][3] + offset.y;
        }
    }
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.PushStates();
    cache.SetRenderStates(kSampleQuad);
    cache.SetRenderState(D3DRS_TEXTUREFACTOR, WeightColour(fWeight, true));
    for (int j = 0; j < nCount; ++j)
    {
        const DWORD nStage = static_cast<DWORD>(j);
        // Stage 0 multiplies the texture by the weight. Each later stage adds its texture times
        // the alpha of the current colour, and that alpha is the weight because each stage passes
        // on the factor's alpha. With three samples at weight w the result is w*t0 + w*t1 + w*t2,
        // in one draw.
        cache.SetTextureStageStates(nStage,
                                    {{D3DTSS_COLORARG1, DWORD(j == 0 ? D3DTA_TEXTURE : D3DTA_CURRENT)},
                                     {D3DTSS_COLORARG2, DWORD(j == 0 ? D3DTA_TFACTOR : D3DTA_TEXTURE)},
                                     {D3DTSS_COLOROP, DWORD(j == 0 ? D3DTOP_MODULATE : D3DTOP_MODULATEALPHA_ADDCOLOR)},
                                     {D3DTSS_ALPHAARG1, D3DTA_TFACTOR},
                                     {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                                     {D3DTSS_TEXCOORDINDEX, nStage}});
        StateTables::SetSamplerStates(cache, nStage, kMirror);
        m_pDevice->SetTexture(nStage, pSource);
    }
    // The first disabled stage ends the chain, so stages left on by other code don't join in. With
    // all eight in use there is no next stage to turn off.
    if (nCount < 8)
        cache.SetTextureStageStates(static_cast<DWORD>(nCount), StateTables::kStageOff);
    m_pDevice->SetFVF(GetTextureFVF(m_nMaxTextures));
    m_pDevice->SetVertexShader(nullptr);
    m_pDevice->SetPixelShader(nullptr);
    const HRESULT hr =
        m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, m_Vertices.data(), static_cast<UINT>(m_nVertexStride));
    // Each stage is unbound for the same reason as in DrawSample: the next pass may draw into this
    // texture.
    for (int j = 0; j < nCount; ++j)
        m_pDevice->SetTexture(static_cast<DWORD>(j), nullptr);
    cache.PopStates();
    return hr;
}
