// The per-map and standard variables a material writes into its technique
// before every pass.

#include "Engine/Graphics/Effects/MaterialEffectBinding.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/MaterialScene.h"
#include "Engine/Graphics/Effects/ShaderLightList.h"
#include "Engine/Graphics/Effects/NormalizationCubeMap.h"

namespace
{
// Pairs a variable's name in an effect with the id that UpdateStandardVariables switches on. A new
// name needs a row here, a case there and a new count in the assertion below.
struct StandardName
{
    const char* pszName;
    StandardVariableId id;
};

// In name order, the order they are bound in.
constexpr StandardName kStandardNames[] = {
    {"Ambient", kStdAmbient},
    {"AmbientColor", kStdAmbientColor},
    {"ClipPlane", kStdClipPlane},
    {"DepthBias", kStdDepthBias},
    {"EnvironmentType", kStdEnvironmentType},
    {"EyePosition", kStdEyePosition},
    {"FogColor", kStdFogColor},
    {"FogDensity", kStdFogDensity},
    {"FogLinearParameters", kStdFogLinearParameters},
    {"FogParams", kStdFogParams},
    {"InverseTransposeViewMatrix", kStdInverseTransposeViewMatrix},
    {"InverseTransposeWorldMatrix", kStdInverseTransposeWorldMatrix},
    {"InverseTransposeWorldViewMatrix", kStdInverseTransposeWorldViewMatrix},
    {"InverseWorldMatrix", kStdInverseWorldMatrix},
    {"LightDirection", kStdLightDirection},
    {"LightMaterialAmbient", kStdLightMaterialAmbient},
    {"LightMaterialDiffuse", kStdLightMaterialDiffuse},
    {"LightMaterialSpecular", kStdLightMaterialSpecular},
    {"LightPosition", kStdLightPosition},
    {"LightRange", kStdLightRange},
    {"LightRangeValues", kStdLightRangeValues},
    {"MaterialDiffuse", kStdMaterialDiffuse},
    {"NormalizationCubeMap", kStdNormalizationCubeMap},
    {"ProjectionMatrix", kStdProjectionMatrix},
    {"ShaderLightParameters", kStdShaderLightParameters},
    {"SpecularType", kStdSpecularType},
    {"TextureFactor", kStdTextureFactor},
    {"Time", kStdTime},
    {"ViewMatrix", kStdViewMatrix},
    {"ViewProjectionMatrix", kStdViewProjectionMatrix},
    {"WorldMatrix", kStdWorldMatrix},
    {"WorldViewMatrix", kStdWorldViewMatrix},
    {"WorldViewProjectionMatrix", kStdWorldViewProjectionMatrix},
};
static_assert(sizeof(kStandardNames) / sizeof(kStandardNames[0]) == 33, "ids 0 to 33 without 19");

// Spans below these are taken at this size, so that no constant is ±inf or
// NaN: a fog start equal to its end is a step at the end, and a smoothness
// of 0 (its start value) is a hard edge.
constexpr float kMinFogSpan = 1e-6f;
constexpr float kMinSmoothness = 1e-3f;

// Reads back a float that a render state holds as its bits: 0x3F800000 gives 1.0f, where a
// conversion by value would give about 1.07e9.
float FloatBits(DWORD nValue)
{
    float f;
    std::memcpy(&f, &nValue, sizeof(f));
    return f;
}

// Unpacks 0xAARRGGBB into x = red, y = green, z = blue and w = alpha, each from 0 to 1: 0xFF804000
// gives about (0.50, 0.25, 0, 1).
D3DXVECTOR4 ColourBytes(DWORD nColour)
{
    return D3DXVECTOR4(((nColour >> 16) & 0xFF) / 255.0f, ((nColour >> 8) & 0xFF) / 255.0f, (nColour & 0xFF) / 255.0f,
                       ((nColour >> 24) & 0xFF) / 255.0f);
}

// Direct3D matrices multiply row vectors and keep translation in the fourth row. Once transposed,
// each row of four floats holds one column, so a shader can transform a point with four dot
// products.
void SetTransposed(EffectVariable& variable, const D3DXMATRIX& matrix)
{
    D3DXMATRIX transposed;
    D3DXMatrixTranspose(&transposed, &matrix);
    variable.SetMatrix(transposed);
}

void SetInverse(EffectVariable& variable, const D3DXMATRIX& matrix)
{
    D3DXMATRIX inverse;
    // A singular matrix has no inverse; identity keeps the constant finite.
    if (!D3DXMatrixInverse(&inverse, nullptr, &matrix))
        D3DXMatrixIdentity(&inverse);
    variable.SetMatrix(inverse);
}

// Reciprocal of fog end minus fog start: 100 and 300 give 1 / 200 = 0.005. A negative span keeps
// its sign, but one smaller in size than kMinFogSpan becomes +1e-6 and gives about 1e6.
float InverseFogSpan(CDeviceStateCache& cache)
{
    const float fSpan = FloatBits(cache.GetRenderState(D3DRS_FOGEND)) - FloatBits(cache.GetRenderState(D3DRS_FOGSTART));
    return 1.0f / (std::fabs(fSpan) < kMinFogSpan ? kMinFogSpan : fSpan);
}
} // namespace

// 0.04 / Attenuation1, and 0 without a linear term (the padding's value),
// never infinite.
float LinearAttenuationDistance(float fAttenuation1)
{
    return fAttenuation1 == 0.0f ? 0.0f : 0.04f / fAttenuation1;
}

// (−1 / range, −1 / smoothness, range / smoothness + 1, its inverse): a range
// of 0 (directional lights) has no falloff term, a smoothness below
// kMinSmoothness is taken as kMinSmoothness.
D3DXVECTOR4 ShaderLightParameters(float fRange, float fSmoothness)
{
    // A range of 10 with a smoothness of 2 gives a ratio of 6 and the result (-0.1, -0.5, 6,
    // 0.167). A range of 0 gives a ratio of 1, so the last two components are both 1.
    const float s = std::max(fSmoothness, kMinSmoothness);
    const float fRatio = fRange / s + 1.0f;
    return D3DXVECTOR4(fRange == 0.0f ? 0.0f : -1.0f / fRange, -1.0f / s, fRatio, 1.0f / fRatio);
}

// Needs a chosen technique. Disabled maps are bound too, though not applied, so that
// UpdatePassVariables can apply one that is enabled later without a new binding.
void MaterialEffectBinding::RebindMapVariables()
{
    m_MapGroups.resize(m_MapList.size());
    for (size_t n = 0; n < m_MapList.size(); ++n)
    {
        m_MapGroups[n].Bind(*m_pChosenTechnique, m_MapList[n].name);
        if (!m_MapList[n].bEnabled)
            continue;
        m_MapList[n].pMap->UpdateTransform();
        m_MapGroups[n].Apply(*m_MapList[n].pMap, true);
    }
}

// Appends and never clears, so callers empty m_StandardBindings when the chosen technique changes.
// Names the technique lacks are passed over, which keeps the work per pass to the variables in
// use. The stored pointers hold only while the technique stays where it is.
void MaterialEffectBinding::BindStandardVariables(Technique& technique)
{
    for (const StandardName& row : kStandardNames)
        if (technique.GetVariables().count(row.pszName) != 0)
            m_StandardBindings.push_back({technique.GetVariable(row.pszName), row.id});
}

void MaterialEffectBinding::UpdatePassVariables(int nLight)
{
    // m_MapGroups is empty until RebindMapVariables has run; the second bound then makes the loop
    // do nothing.
    for (size_t n = 0; n < m_MapList.size() && n < m_MapGroups.size(); ++n)
    {
        if (!m_MapList[n].bEnabled)
            continue;
        m_MapList[n].pMap->UpdateTransform();
        m_MapGroups[n].Apply(*m_MapList[n].pMap, false);
    }
    UpdateStandardVariables(nLight);
}

// The first enabled one of Diffuse and Projection decides; DiffuseAlpha is the fallback even when
// it is not enabled.
uint8_t MaterialEffectBinding::GetTextureFactorOpacity() const
{
    if (m_MapList[kMapDiffuse].bEnabled)
        return m_Diffuse.GetOpacity();
    if (m_MapList[kMapProjection].bEnabled)
        return m_Projection.GetOpacity();
    return m_DiffuseAlpha.GetOpacity();
}

// What several rows of one update read, fetched at the first need.
struct MaterialEffectBinding::PassInputs
{
    CDeviceStateCache& cache;
    IDirect3DDevice9* pDevice;
    bool bMaterial = false;
    D3DMATERIAL9 material = {};
    bool bSlot = false;
    int nSlot = -1;
    D3DLIGHT9 slot = {};

    const D3DMATERIAL9& Material()
    {
        if (!bMaterial && pDevice)
            pDevice->GetMaterial(&material);
        // Set even without a device, in which case the zeroed record is returned and its colours
        // are black.
        bMaterial = true;
        return material;
    }
    // The record of the lowest enabled light slot; null without one.
    const D3DLIGHT9* FirstSlot()
    {
        // bSlot records that the search was made, not that it succeeded, so a scene without lights
        // is searched once per update. The loop ends as soon as nSlot turns non-negative, which
        // leaves the first record found in slot.
        if (!bSlot)
            for (DWORD n = 0; n < CDeviceStateCache::kLightCount && nSlot < 0; ++n)
                if (SUCCEEDED(cache.GetLight(n, &slot)))
                    nSlot = static_cast<int>(n);
        bSlot = true;
        return nSlot >= 0 ? &slot : nullptr;
    }
};

// Walks the bound rows once, so the cost follows what the techniques declare. inputs lives for
// this call alone: the material and the first slot are read afresh on each update and at most once
// within it.
void MaterialEffectBinding::UpdateStandardVariables(int nLight)
{
    PassInputs inputs{*m_pCache, m_pDevice};
    CDeviceStateCache& cache = *m_pCache;
    const D3DXMATRIX& world = *cache.GetTransform(D3DTS_WORLD);
    const D3DXMATRIX& view = *cache.GetTransform(D3DTS_VIEW);
    const D3DXMATRIX& projection = *cache.GetTransform(D3DTS_PROJECTION);
    for (const StandardBinding& binding : m_StandardBindings)
    {
        EffectVariable& variable = *binding.pVariable;
        switch (binding.id)
        {
        case kStdWorldViewProjectionMatrix: SetTransposed(variable, world * view * projection); break;
        case kStdViewProjectionMatrix: SetTransposed(variable, view * projection); break;
        case kStdWorldViewMatrix: SetTransposed(variable, world * view); break;
        case kStdWorldMatrix: SetTransposed(variable, world); break;
        case kStdInverseWorldMatrix:
        {
            D3DXMATRIX inverse;
            if (!D3DXMatrixInverse(&inverse, nullptr, &world))
                D3DXMatrixIdentity(&inverse);
            SetTransposed(variable, inverse);
            break;
        }
        // The inverse transpose, transposed for the shader: the inverse.
        case kStdInverseTransposeWorldMatrix: SetInverse(variable, world); break;
        case kStdInverseTransposeWorldViewMatrix: SetInverse(variable, world * view); break;
        case kStdInverseTransposeViewMatrix: SetInverse(variable, view); break;
        case kStdProjectionMatrix: SetTransposed(variable, projection); break;
        case kStdViewMatrix: SetTransposed(variable, view); break;
        case kStdEyePosition:
        {
            D3DXVECTOR3 eye(0, 0, 0);
            MaterialScene::GetEyePosition(eye);
            variable.SetVector(D3DXVECTOR4(eye.x, eye.y, eye.z, 0));
            break;
        }
        // The opacity becomes the alpha byte and the colour bytes stay 0: 128 gives 0x80000000.
        // The conversion to uint32_t comes first because a byte promoted to int would be shifted
        // into the sign bit.
        case kStdTextureFactor: variable.SetDword(uint32_t(GetTextureFactorOpacity()) << 24); break;
        case kStdNormalizationCubeMap:
            // When the cube map can't be created, the variable is left as it was.
            if (CreateNormalizationCubeMap())
                variable.SetTexture(GetNormalizationCubeMap());
            break;
        case kStdMaterialDiffuse:
        {
            const D3DCOLORVALUE& c = inputs.Material().Diffuse;
            variable.SetVector(D3DXVECTOR4(c.r, c.g, c.b, c.a));
            break;
        }
        case kStdEnvironmentType: variable.SetDword(m_Environment.GetCubeTexture() ? 3 : 2); break;
        case kStdSpecularType: variable.SetDword(m_Specular.GetCubeTexture() ? 3 : 2); break;
        case kStdFogColor: variable.SetVector(ColourBytes(cache.GetRenderState(D3DRS_FOGCOLOR))); break;
        case kStdFogDensity:
        {
            // The scene's fog density reaches the effects only this way: the
            // frame sets D3DRS_FOGDENSITY through the state cache, and the
            // effects read the cache's copy back.
            const float f = FloatBits(cache.GetRenderState(D3DRS_FOGDENSITY));
            variable.SetVector(D3DXVECTOR4(f, f, f, f));
            break;
        }
        case kStdFogLinearParameters:
            // Linear fog is (end - d) * inverse span, so these two values are enough: a fog from
            // 100 to 300 at distance 200 gives 100 * 0.005 = 0.5.
            variable.SetVector(D3DXVECTOR4(InverseFogSpan(cache), FloatBits(cache.GetRenderState(D3DRS_FOGEND)), 0, 0));
            break;
        case kStdFogParams:
            // The fog mode is an integer state and is converted by value, so D3DFOG_LINEAR becomes
            // 3.0; the other states are floats stored as bits.
            variable.SetVector(D3DXVECTOR4(static_cast<float>(cache.GetRenderState(D3DRS_FOGVERTEXMODE)),
                                           FloatBits(cache.GetRenderState(D3DRS_FOGDENSITY)), InverseFogSpan(cache),
                                           FloatBits(cache.GetRenderState(D3DRS_FOGEND))));
            break;
        case kStdAmbient: variable.SetDword(cache.GetRenderState(D3DRS_AMBIENT)); break;
        case kStdAmbientColor: variable.SetVector(ColourBytes(cache.GetRenderState(D3DRS_AMBIENT))); break;
        case kStdTime:
        {
            const float t = static_cast<float>(m_Timer.GetTime());
            variable.SetVector(D3DXVECTOR4(t, t, t, t));
            break;
        }
        case kStdDepthBias:
            variable.SetVector(D3DXVECTOR4(FloatBits(cache.GetRenderState(D3DRS_DEPTHBIAS)), 0, 0, 0));
            break;
        case kStdClipPlane:
        {
            // Bit 0 of the state enables plane 0. The default (0, 0, 0, 1) gives a point with w =
            // 1 a distance of 1, which is on the kept side, so a shader clipping by it cuts
            // nothing.
            D3DXVECTOR4 plane(0, 0, 0, 1);
            if ((cache.GetRenderState(D3DRS_CLIPPLANEENABLE) & 1) && m_pDevice)
                m_pDevice->GetClipPlane(0, plane);
            variable.SetVector(plane);
            break;
        }
        default: UpdateLightVariable(binding, inputs, nLight); break;
        }
    }
}

// Gives each light id its own vector in m_LightScratch, so that filling one array does not
// overwrite another and the storage is reused between updates. The default stands for
// kStdShaderLightParameters, the one other id that gets here.
int MaterialEffectBinding::ScratchIndex(StandardVariableId id)
{
    switch (id)
    {
    case kStdLightPosition: return 0;
    case kStdLightRangeValues: return 1;
    case kStdLightMaterialAmbient: return 2;
    case kStdLightMaterialDiffuse: return 3;
    case kStdLightMaterialSpecular: return 4;
    case kStdLightRange: return 5;
    case kStdLightDirection: return 6;
    default: return 7;
    }
}

// Writes the lights in list order, so that an index means the same light in each of the shader's
// arrays.
void MaterialEffectBinding::UpdateLightArray(const StandardBinding& binding, PassInputs& inputs,
                                             const IShaderLightList& list)
{
    EffectVariable& variable = *binding.pVariable;
    const int nLights = list.GetShaderLightCount();
    const int nDeclared = static_cast<int>(variable.GetArraySize());
    // Lights beyond the declared size are dropped. With 2 lights and 4 declared entries nFilled is
    // 2: positions get 4 entries, the last two of them padding, while ambient gets 2.
    const int nFilled = std::min(nLights, nDeclared);
    const D3DXVECTOR4 kFar(FLT_MAX, FLT_MAX, FLT_MAX, 0);
    const D3DXVECTOR4 kZero(0, 0, 0, 0);
    // The ambient row and the parameters have no padding: one entry per
    // light, cut to the declared size so that no pass logs "too big".
    const bool bUnpadded = binding.id == kStdLightMaterialAmbient || binding.id == kStdShaderLightParameters;
    std::vector<D3DXVECTOR4>& entries = m_LightScratch[ScratchIndex(binding.id)];
    entries.resize(static_cast<size_t>(bUnpadded ? nFilled : nDeclared));
    const bool bFarPadding = binding.id == kStdLightPosition || binding.id == kStdLightRangeValues;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
    {
        D3DXVECTOR4& entry = entries[static_cast<size_t>(i)];
        if (i >= nFilled)
        {
            // FLT_MAX puts an unused light far away, where zero would place it at the origin. The
            // other padded rows get zero, so their colours are black.
            entry = bFarPadding ? kFar : kZero;
            continue;
        }
        const ShaderLight light = list.GetShaderLight(i);
        const D3DLIGHT9& record = *light.pRecord;
        switch (binding.id)
        {
        case kStdLightPosition: entry = light.Position; break;
        case kStdLightRangeValues:
            entry = D3DXVECTOR4(record.Attenuation0, record.Attenuation1, record.Attenuation2,
                                LinearAttenuationDistance(record.Attenuation1));
            break;
        case kStdLightMaterialAmbient:
        {
            // Each entry already contains the scene's ambient colour: a scene value of 0.2, a
            // light's 0.1 and a material's 0.5 give (0.2 + 0.1) * 0.5 = 0.15.
            const D3DXVECTOR4 a = ColourBytes(m_pCache->GetRenderState(D3DRS_AMBIENT));
            const D3DCOLORVALUE& m = inputs.Material().Ambient;
            entry = D3DXVECTOR4((a.x + record.Ambient.r) * m.r, (a.y + record.Ambient.g) * m.g,
                                (a.z + record.Ambient.b) * m.b, 0);
            break;
        }
        case kStdLightMaterialDiffuse:
        {
            const D3DCOLORVALUE& m = inputs.Material().Diffuse;
            entry = D3DXVECTOR4(m.r * record.Diffuse.r, m.g * record.Diffuse.g, m.b * record.Diffuse.b, 1.0f);
            break;
        }
        case kStdLightMaterialSpecular:
        {
            const D3DCOLORVALUE& m = inputs.Material().Specular;
            entry = D3DXVECTOR4(m.r * record.Specular.r, m.g * record.Specular.g, m.b * record.Specular.b,
                                m.a * record.Specular.a);
            break;
        }
        case kStdLightRange: entry = D3DXVECTOR4(light.fRange, light.fRange, light.fRange, 0); break;
        case kStdLightDirection:
            entry = D3DXVECTOR4(record.Direction.x, record.Direction.y, record.Direction.z, 0);
            break;
        default: entry = ShaderLightParameters(light.fRange, light.fSmoothness); break;
        }
    }
    // An empty vector has no element 0 to take the address of, so no entries means a null pointer
    // with a count of 0.
    variable.SetVectorArray(entries.empty() ? nullptr : &entries[0].x, static_cast<uint32_t>(entries.size()));
}

// Three sources are tried in order: an array variable takes the whole light list, a range,
// direction or parameter row takes the light at nLight, and the remaining rows take the first
// slot's light. The declared kind decides first, so the same id can be filled by UpdateLightArray
// in one effect and singly in another.
void MaterialEffectBinding::UpdateLightVariable(const StandardBinding& binding, PassInputs& inputs, int nLight)
{
    EffectVariable& variable = *binding.pVariable;
    const IShaderLightList* pList = m_pCache->GetActiveLightList();
    if (variable.GetKind() == kEffectVariableVectorArray)
    {
        // Without an active list the array keeps its last contents.
        if (pList)
            UpdateLightArray(binding, inputs, *pList);
        return;
    }
    // The pass's light: the light at that position of the current list.
    if (binding.id == kStdLightRange || binding.id == kStdLightDirection || binding.id == kStdShaderLightParameters)
    {
        // nLight is -1 when the pass has no light; a value out of range leaves the variable
        // untouched.
        if (!pList || nLight < 0 || nLight >= pList->GetShaderLightCount())
            return;
        const ShaderLight light = pList->GetShaderLight(nLight);
        if (binding.id == kStdLightRange)
            variable.SetVector(D3DXVECTOR4(light.fRange, light.fRange, light.fRange, light.fRange));
        else if (binding.id == kStdLightDirection)
            variable.SetVector(
                D3DXVECTOR4(light.pRecord->Direction.x, light.pRecord->Direction.y, light.pRecord->Direction.z, 0));
        else
            variable.SetVector(ShaderLightParameters(light.fRange, light.fSmoothness));
        return;
    }
    // The plain rows of the first enabled slot belong to one-light
    // techniques; an OmniPass technique's light variables come per light.
    if (m_bOmniPass)
        return;
    const D3DLIGHT9* pSlot = inputs.FirstSlot();
    const D3DLIGHT9 none = {};
    // The zeroed light keeps the colour rows defined without a slot: ambient becomes the scene's
    // ambient times the material's, and diffuse becomes (0, 0, 0, 1). Position and range values
    // are left alone in that case.
    const D3DLIGHT9& light = pSlot ? *pSlot : none;
    switch (binding.id)
    {
    case kStdLightPosition:
        if (pSlot)
            variable.SetVector(D3DXVECTOR4(light.Position.x, light.Position.y, light.Position.z, 0));
        break;
    case kStdLightRangeValues:
        if (pSlot)
            variable.SetVector(D3DXVECTOR4(light.Attenuation0, light.Attenuation1, light.Attenuation2,
                                           LinearAttenuationDistance(light.Attenuation1)));
        break;
    case kStdLightMaterialAmbient:
    {
        const D3DXVECTOR4 a = ColourBytes(m_pCache->GetRenderState(D3DRS_AMBIENT));
        const D3DCOLORVALUE& m = inputs.Material().Ambient;
        variable.SetVector(D3DXVECTOR4((a.x + light.Ambient.r) * m.r, (a.y + light.Ambient.g) * m.g,
                                       (a.z + light.Ambient.b) * m.b, 0));
        break;
    }
    case kStdLightMaterialDiffuse:
    {
        const D3DCOLORVALUE& m = inputs.Material().Diffuse;
        // Alpha is a fixed 1, so the material's diffuse alpha does not reach the shader through
        // this row.
        variable.SetVector(D3DXVECTOR4(m.r * light.Diffuse.r, m.g * light.Diffuse.g, m.b * light.Diffuse.b, 1.0f));
        break;
    }
    case kStdLightMaterialSpecular:
    {
        const D3DCOLORVALUE& m = inputs.Material().Specular;
        constexpr float k = 3.3f;
        // k scales alpha along with the colour: 0.5 * 0.4 * 3.3 = 0.66. Nothing clamps the
        // products here, so they can exceed 1.
        variable.SetVector(D3DXVECTOR4(m.r * light.Specular.r * k, m.g * light.Specular.g * k,
                                       m.b * light.Specular.b * k, m.a * light.Specular.a * k));
        break;
    }
    default: break;
    }
}
