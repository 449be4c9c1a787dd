// The handlers of the fixed-function elements: stage, sampler and render
// states, textures and transforms.

#include "Graphics/Effects/EffectLoader.h"

#include <tinyxml.h>

#include "Engine/Utils/Format.h"
#include "Graphics/Effects/EffectStates.h"

namespace
{
// Reads state, texture and transform elements and adds each to the current pass, m_Pass. ReadState
// does the shared work for the three kinds of state, with a lookup and a value parser passed in,
// and yields either a literal value or a variable. Textures and transforms accept variables only.
// LoadTexture also records a sampler name that pixel shaders in HLSL declare, so textures must be
// read before the pixel Code that uses them. An element that cannot be read is reported and left
// out.
std::string FindMessage(const char* pszText, const std::string& expected)
{
    return FormatString("Error: Find: %s; expected: %s.", pszText, expected.c_str());
}
} // namespace

// On true, either pVariable is set and nValue is left as the caller had it, or nValue holds the
// parsed literal. On false a state or value of unknown form has been reported, and the outputs
// must not be used.
bool EffectLoader::ReadState(const TiXmlElement* pElement, StateLookup pfnLookup, ValueParser pfnParse,
                             uint32_t& nState, uint32_t& nValue, EffectVariablePtr& pVariable)
{
    const char* pszState = RequireAttribute(pElement, "State");
    const char* pszValue = pszState ? RequireAttribute(pElement, "Value") : nullptr;
    if (!pszValue)
        return false;
    std::string expected;
    // The lookup fills the expected text only on failure, so that string and not the returned
    // number tells whether the name is known.
    nState = pfnLookup(pszState, expected);
    if (!expected.empty())
    {
        AddMessage(FindMessage(pszState, expected));
        return false;
    }
    std::string name;
    if (IsVariableReference(pszValue, &name))
    {
        // A variable's value is the device's own: no value form applies.
        pVariable = UseVariable(name);
        return true;
    }
    // The state is passed along because the accepted value forms depend on it. The string is still
    // empty here, so it can signal the parser's failure too.
    nValue = pfnParse(nState, pszValue, expected);
    if (!expected.empty())
    {
        AddMessage(FindMessage(pszValue, expected));
        return false;
    }
    return true;
}

void EffectLoader::LoadTextureStageState(const TiXmlElement* pElement, int nStage)
{
    uint32_t nState = 0;
    // Starts at 0 because ReadState does not write it for a variable, yet it is passed to the pass
    // either way.
    uint32_t nValue = 0;
    EffectVariablePtr pVariable;
    if (ReadState(pElement, &LookupTextureStageState, &ParseTextureStageStateValue, nState, nValue, pVariable))
        m_Pass.AddTextureStageState(nStage, static_cast<D3DTEXTURESTAGESTATETYPE>(nState), nValue, pVariable);
}

void EffectLoader::LoadSamplerState(const TiXmlElement* pElement, int nStage)
{
    uint32_t nState = 0;
    uint32_t nValue = 0;
    EffectVariablePtr pVariable;
    if (ReadState(pElement, &LookupSamplerState, &ParseSamplerStateValue, nState, nValue, pVariable))
        m_Pass.AddSamplerState(nStage, static_cast<D3DSAMPLERSTATETYPE>(nState), nValue, pVariable);
}

void EffectLoader::LoadRenderState(const TiXmlElement* pElement)
{
    uint32_t nState = 0;
    uint32_t nValue = 0;
    EffectVariablePtr pVariable;
    if (ReadState(pElement, &LookupRenderState, &ParseRenderStateValue, nState, nValue, pVariable))
        m_Pass.AddRenderState(static_cast<D3DRENDERSTATETYPE>(nState), nValue, pVariable);
}

void EffectLoader::LoadTexture(const TiXmlElement* pElement, int nStage)
{
    const char* pszValue = RequireAttribute(pElement, "Value");
    if (!pszValue)
        return;
    std::string name;
    if (!IsVariableReference(pszValue, &name))
    {
        AddMessage(FormatString("Warning: Texture value is not a variable(\"%s\").", pszValue));
        return;
    }
    m_Pass.AddTexture(nStage, UseVariable(name));
    // MakePixelShaderDeclarations turns this into a sampler line: stage 0 with the name "Diffuse"
    // gives "sampler Diffuse : register(s0);".
    m_SamplerDeclarations.emplace_back(nStage, name);
}

void EffectLoader::LoadTransform(const TiXmlElement* pElement)
{
    const char* pszState = RequireAttribute(pElement, "State");
    const char* pszValue = pszState ? RequireAttribute(pElement, "Value") : nullptr;
    if (!pszValue)
        return;
    std::string expected;
    // The state name is checked before the value, so an element with both wrong reports only the
    // state.
    const uint32_t nTransform = LookupTransform(pszState, expected);
    if (!expected.empty())
    {
        AddMessage(FormatString("Error: Find %s; Expected: %s\n", pszState, expected.c_str()));
        return;
    }
    std::string name;
    if (!IsVariableReference(pszValue, &name))
    {
        AddMessage("Transformation value must be variable\n");
        return;
    }
    m_Pass.AddTransform(static_cast<D3DTRANSFORMSTATETYPE>(nTransform), UseVariable(name));
}
