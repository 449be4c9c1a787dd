/*
 * Records the device state of one rendering pass and replays it on the Direct3D 9 device. The Add
 * methods append entries whose values sit in effect variables, either the caller's shared one or a
 * local one made for the entry, so a change to a shared variable shows at the next Apply. Apply
 * sends render, stage and sampler states, textures and transforms first, then picks the shaders
 * and uploads their constants. RebindVariables moves the entries to another table's variables and
 * leaves registers, stages and types as recorded.
 */
#include "Engine/Graphics/Effects/Pass.h"

#include <cstring>

#include "Engine/Graphics/DeviceStateCache.h"

namespace
{
constexpr uint32_t kStageCount = CDeviceStateCache::kStageCount;

// The caller's variable is shared, not copied. The fallback is a new object on each call, so two
// entries added without a variable never share a value.
EffectVariablePtr LocalVariable(const char* pszName, const EffectVariablePtr& pVariable)
{
    return pVariable ? pVariable : std::make_shared<EffectVariable>(pszName, std::string());
}

// nValue counts only when no variable is given; otherwise the variable's own value is used and
// nValue is dropped.
EffectVariablePtr LocalDword(const char* pszName, uint32_t nValue, const EffectVariablePtr& pVariable)
{
    if (pVariable)
        return pVariable;
    EffectVariablePtr pLocal = LocalVariable(pszName, nullptr);
    pLocal->SetDword(nValue);
    return pLocal;
}

// A literal is copied into a private variable, so later changes to the source do not reach the
// pass. Otherwise the entry follows the caller's variable.
EffectVariablePtr ConstantVariable(const char* pszLocalName, const EffectVariablePtr& pVariable, bool bLiteral)
{
    if (!bLiteral)
        return pVariable;
    EffectVariablePtr pLocal = std::make_shared<EffectVariable>(pszLocalName, std::string());
    if (pVariable)
        pLocal->CopyValueFrom(*pVariable);
    return pLocal;
}

using SetConstantF = HRESULT (STDMETHODCALLTYPE IDirect3DDevice9::*)(UINT, const float*, UINT);

// The device setter comes in as a member pointer, so pixel and vertex constants share one switch.
// The last argument counts registers of four floats: one matrix takes 4, an array of 3 matrices
// takes 12.
void SetConstants(IDirect3DDevice9* pDevice, SetConstantF pfnSet, const std::vector<Pass::ConstantEntry>& constants)
{
    for (const Pass::ConstantEntry& entry : constants)
    {
        const EffectVariable& variable = *entry.pVariable;
        switch (entry.type)
        {
        case kShaderConstantFloat4: (pDevice->*pfnSet)(entry.nRegister, variable.GetVector(), 1); break;
        case kShaderConstantMatrix: (pDevice->*pfnSet)(entry.nRegister, variable.GetMatrix(), 4); break;
        case kShaderConstantMatrixArray:
            // An empty array uploads nothing and leaves the registers as they were.
            if (variable.GetMatrixCount() > 0)
                (pDevice->*pfnSet)(entry.nRegister, variable.GetMatrixArray(), 4 * variable.GetMatrixCount());
            break;
        // Both types read the vector array, whose count is already in registers, so there is no
        // factor of 4 here.
        case kShaderConstantMatrixArray4x3:
        case kShaderConstantFloat4Array:
            if (variable.GetVectorCount() > 0)
                (pDevice->*pfnSet)(entry.nRegister, variable.GetVectorArray(), variable.GetVectorCount());
            break;
        default: break;
        }
    }
}

// The first match in the order of adding wins. A choice without a selector always matches, so the
// ones added after it are never reached. With selector values 0 and 1 and a selector holding 1,
// the second choice is returned. The result points into the vector and is valid only while that is
// unchanged; null means no match.
template <class Choice>
const Choice* ChooseShader(const std::vector<Choice>& choices)
{
    for (const Choice& choice : choices)
        if (!choice.pSelector || *choice.pSelector->GetDword() == choice.nSelectorValue)
            return &choice;
    return nullptr;
}

// Matching goes by name alone. A variable that the table lacks, or lists with a null pointer,
// stays in place.
void Rebind(EffectVariablePtr& pVariable, const TechniqueVariableTable& table)
{
    if (!pVariable)
        return;
    const auto found = table.find(pVariable->GetName());
    if (found != table.end() && found->second.pVariable)
        pVariable = found->second.pVariable;
}
} // namespace

void Pass::AddTextureStageState(uint32_t nStage, D3DTEXTURESTAGESTATETYPE type, uint32_t nValue,
                                const EffectVariablePtr& pVariable)
{
    m_TextureStageStates.push_back(
        {nStage, static_cast<uint32_t>(type), LocalDword("LocalTextureStageState", nValue, pVariable)});
}

void Pass::AddSamplerState(uint32_t nSampler, D3DSAMPLERSTATETYPE type, uint32_t nValue,
                           const EffectVariablePtr& pVariable)
{
    m_SamplerStates.push_back(
        {nSampler, static_cast<uint32_t>(type), LocalDword("LocalSamplerState", nValue, pVariable)});
}

void Pass::AddRenderState(D3DRENDERSTATETYPE state, uint32_t nValue, const EffectVariablePtr& pVariable)
{
    m_RenderStates.push_back({state, LocalDword("LocalRenderState", nValue, pVariable)});
}

void Pass::AddTexture(uint32_t nStage, const EffectVariablePtr& pVariable)
{
    EffectVariablePtr pEntry = LocalVariable("LocalTexture", pVariable);
    // Only the new local variable is given a null texture, which makes Apply unbind the stage; the
    // caller's variable keeps what it holds.
    if (!pVariable)
        pEntry->SetTexture(nullptr);
    m_Textures.push_back({nStage, pEntry});
}

void Pass::AddTransform(D3DTRANSFORMSTATETYPE transform, const EffectVariablePtr& pVariable)
{
    m_Transforms.push_back({transform, LocalVariable("LocalTransformationVariable", pVariable)});
}

void Pass::AddPixelShaderConstant(uint32_t nRegister, ShaderConstantType type, const EffectVariablePtr& pVariable,
                                  uint32_t nCount, bool bLiteral)
{
    // A literal is stored with a count of 0, whatever nCount says.
    m_PixelConstants.push_back(
        {nRegister, type, ConstantVariable("LocalPixelShaderConstant", pVariable, bLiteral), bLiteral ? 0 : nCount});
}

void Pass::AddVertexShaderConstant(uint32_t nRegister, ShaderConstantType type, const EffectVariablePtr& pVariable,
                                   uint32_t nCount, bool bLiteral)
{
    m_VertexConstants.push_back(
        {nRegister, type, ConstantVariable("LocalVertexShaderConstant", pVariable, bLiteral), bLiteral ? 0 : nCount});
}

void Pass::AddPixelShader(IDirect3DPixelShader9* pShader, uint32_t nSelectorValue, const EffectVariablePtr& pSelector)
{
    m_PixelShaders.push_back({nSelectorValue, pSelector, pShader});
}

void Pass::AddVertexShader(IDirect3DVertexShader9* pShader, IDirect3DVertexDeclaration9* pDeclaration,
                           uint32_t nSelectorValue, const EffectVariablePtr& pSelector)
{
    m_VertexShaders.push_back({nSelectorValue, pSelector, pShader, pDeclaration});
}

void Pass::AddNeededComponents(const std::vector<std::string>& names)
{
    static const struct
    {
        const char* pszName;
        VertexComponent component;
    } kComponents[] = {
        {"Position", kComponentPosition}, {"Normal", kComponentNormal},     {"TexCoord", kComponentTexCoord},
        {"Tangent", kComponentTangent},   {"Binormal", kComponentBinormal},
    };
    for (const std::string& name : names)
    {
        VertexComponent component = kComponentPosition;
        for (const auto& row : kComponents)
            if (name == row.pszName)
                component = row.component;
        // The enum value is a bit position, not a mask. Bits add up over calls, and a name that is
        // not in the table counts as Position.
        m_nNeededComponents |= 1u << component;
    }
}

// Assigning a default pass resets the entry lists and the component bits together.
void Pass::Clear()
{
    *this = Pass();
}

// Variables are read here, not when they were added. Entries go out in the order of adding, so a
// later one for the same state wins. Without a device nothing is touched.
void Pass::Apply() const
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    IDirect3DDevice9* pDevice = cache.GetDevice();
    if (!pDevice)
        return;

    // The highest stage the pass names; the one above it is switched off.
    int nTopStage = -1;
    const auto seeStage = [&nTopStage](uint32_t nStage)
    {
        // The comparison is signed because nTopStage starts at −1, which as an unsigned number
        // would exceed every stage.
        if (static_cast<int>(nStage) > nTopStage)
            nTopStage = static_cast<int>(nStage);
    };
    for (const RenderStateEntry& entry : m_RenderStates)
        cache.SetRenderState(entry.state, *entry.pVariable->GetDword());
    for (const StageStateEntry& entry : m_TextureStageStates)
    {
        cache.SetTextureStageState(entry.nStage, static_cast<D3DTEXTURESTAGESTATETYPE>(entry.nType),
                                   *entry.pVariable->GetDword());
        seeStage(entry.nStage);
    }
    for (const StageStateEntry& entry : m_SamplerStates)
    {
        cache.SetSamplerState(entry.nStage, static_cast<D3DSAMPLERSTATETYPE>(entry.nType),
                              *entry.pVariable->GetDword());
        seeStage(entry.nStage);
    }
    // Textures are not cached: each goes to the device every time, and a
    // save scope does not put it back.
    for (const TextureEntry& entry : m_Textures)
    {
        pDevice->SetTexture(entry.nStage, *entry.pVariable->GetTexture());
        seeStage(entry.nStage);
    }
    // Fixed-function texture blending ends at the first stage whose colour operation is disabled,
    // so stages left on by an earlier pass have no effect. A pass that names stages 0 and 1
    // switches off stage 2; one that names none switches off stage 0. When the last stage is in
    // use there is none above it to switch off.
    if (nTopStage < static_cast<int>(kStageCount) - 1)
    {
        const DWORD nOff = static_cast<DWORD>(nTopStage + 1);
        cache.SetTextureStageState(nOff, D3DTSS_COLOROP, D3DTOP_DISABLE);
        cache.SetTextureStageState(nOff, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        pDevice->SetTexture(nOff, nullptr);
    }
    for (const TransformEntry& entry : m_Transforms)
        cache.SetTransform(entry.transform, reinterpret_cast<const D3DMATRIX*>(entry.pVariable->GetMatrix()));

    // Pixel constants are uploaded only when a shader is chosen. With no match the pixel shader is
    // unbound, and the texture stage states set above take effect.
    if (const PixelShaderChoice* pChoice = ChooseShader(m_PixelShaders))
    {
        SetConstants(pDevice, &IDirect3DDevice9::SetPixelShaderConstantF, m_PixelConstants);
        pDevice->SetPixelShader(pChoice->pShader.Get());
    }
    else
    {
        pDevice->SetPixelShader(nullptr);
    }

    // Without a vertex shader choice the fixed-function set-up of the caller
    // stays: shader, declaration and coordinate indices alike.
    const VertexShaderChoice* pVertex = ChooseShader(m_VertexShaders);
    if (!pVertex)
        return;
    SetConstants(pDevice, &IDirect3DDevice9::SetVertexShaderConstantF, m_VertexConstants);
    // With a vertex shader each stage takes the coordinate set of its own number and texture
    // transforms are off. This runs after the pass's own stage states, so it overrides any values
    // they gave for these two types.
    for (DWORD nStage = 0; nStage < kStageCount; ++nStage)
    {
        cache.SetTextureStageState(nStage, D3DTSS_TEXCOORDINDEX, nStage);
        cache.SetTextureStageState(nStage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
    // Shader and declaration go straight to the device, past the state cache, on every Apply.
    pDevice->SetVertexShader(pVertex->pShader.Get());
    pDevice->SetVertexDeclaration(pVertex->pDeclaration.Get());
}

// Selectors are rebound along with the values, so the choice of shader follows the new table too.
// The pass shares ownership of the variables it takes from the table.
void Pass::RebindVariables(const TechniqueVariableTable& table)
{
    for (StageStateEntry& entry : m_TextureStageStates)
        Rebind(entry.pVariable, table);
    for (StageStateEntry& entry : m_SamplerStates)
        Rebind(entry.pVariable, table);
    for (RenderStateEntry& entry : m_RenderStates)
        Rebind(entry.pVariable, table);
    for (TextureEntry& entry : m_Textures)
        Rebind(entry.pVariable, table);
    for (TransformEntry& entry : m_Transforms)
        Rebind(entry.pVariable, table);
    for (ConstantEntry& entry : m_PixelConstants)
        Rebind(entry.pVariable, table);
    for (ConstantEntry& entry : m_VertexConstants)
        Rebind(entry.pVariable, table);
    for (PixelShaderChoice& choice : m_PixelShaders)
        Rebind(choice.pSelector, table);
    for (VertexShaderChoice& choice : m_VertexShaders)
        Rebind(choice.pSelector, table);
}
