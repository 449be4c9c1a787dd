#include "Graphics/Effects/EffectLoader.h"

#include <tinyxml.h>

#include <cstring>
#include <strings.h>

#include "Engine/Utils/Format.h"
#include "Engine/Utils/Log.h"

namespace
{
constexpr char kVariablePrefix[] = "variable:";
constexpr size_t kVariablePrefixLength = sizeof(kVariablePrefix) - 1;

} // namespace

bool IsElementNamed(const TiXmlElement* pElement, const char* pszName)
{
    return strcasecmp(pElement->Value(), pszName) == 0;
}

std::string GetElementText(const TiXmlElement* pElement)
{
    const TiXmlNode* pChild = pElement ? pElement->FirstChild() : nullptr;
    const TiXmlText* pText = pChild ? pChild->ToText() : nullptr;
    return pText ? std::string(pText->Value()) : std::string();
}

bool IsVariableReference(const char* pszValue, std::string* pName)
{
    if (!pszValue || std::strlen(pszValue) < kVariablePrefixLength ||
        strncasecmp(pszValue, kVariablePrefix, kVariablePrefixLength) != 0)
        return false;
    if (pName)
        *pName = pszValue + kVariablePrefixLength;
    return true;
}

bool EffectLoader::Parse(TiXmlDocument& document, const std::string& text)
{
    document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    return !document.Error();
}

void EffectLoader::AddParseError(const TiXmlDocument& document)
{
    m_Messages.insert(m_Messages.begin(), FormatString("Error: the text is not well-formed XML: %s (row %d, column %d)",
                                                       document.ErrorDesc(), document.ErrorRow(), document.ErrorCol()));
}

bool EffectLoader::Load(const char* pText, size_t nLength, Effect& target)
{
    m_pEffect = &target;
    const std::string text(pText, nLength);
    TiXmlDocument document;
    const bool bParsed = Parse(document, text);
    const bool bLoaded = LoadDocument(document);
    if (!bParsed)
        AddParseError(document);
    return bParsed && bLoaded;
}

bool EffectLoader::LoadFile(const std::string& fileName, Effect& target)
{
    m_pEffect = &target;
    TiXmlDocument document;
    const bool bParsed = document.LoadFile(fileName.c_str(), TIXML_DEFAULT_ENCODING);
    const bool bLoaded = LoadDocument(document);
    if (!bParsed)
        AddParseError(document);
    return bParsed && bLoaded;
}

bool EffectLoader::LoadDocument(const TiXmlDocument& document)
{
    m_Messages.clear();
    bool bFound = false;
    for (const TiXmlElement* pRoot = document.FirstChildElement(); pRoot; pRoot = pRoot->NextSiblingElement())
    {
        if (!IsElementNamed(pRoot, "Effect"))
            continue;
        LoadEffect(pRoot);
        bFound = true;
    }
    return bFound;
}

void EffectLoader::LoadConditions(const TiXmlElement* pElement)
{
    if (!pElement)
        return;
    for (const TiXmlElement* pChild = pElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
        if (IsElementNamed(pChild, "Texture"))
            LoadCondition(pChild);
}

void EffectLoader::LoadCondition(const TiXmlElement* pTexture)
{
    const std::string texture = GetElementText(pTexture);
    if (texture.empty())
        return;
    const char* pszType = pTexture->Attribute("Type");
    m_pEffect->AddCondition(texture, pszType ? pszType : "");
}

bool EffectLoader::LoadConditionsFromText(const std::string& text, Effect& target)
{
    m_pEffect = &target;
    TiXmlDocument document;
    Parse(document, text);
    m_Messages.clear();
    LoadConditions(document.FirstChildElement());
    return true;
}

bool EffectLoader::LoadNameFromText(const std::string& text, Effect& target)
{
    m_pEffect = &target;
    TiXmlDocument document;
    Parse(document, text);
    m_Messages.clear();
    target.SetName(GetElementText(document.FirstChildElement()));
    return true;
}

void EffectLoader::LogMessages(const char* pszHeading, const std::string& name) const
{
    if (m_Messages.empty())
        return;
    g_Log.Printf(pszHeading, name.c_str());
    for (const std::string& message : m_Messages)
        g_Log.Printf("%s\n", message.c_str());
}

void EffectLoader::LoadEffect(const TiXmlElement* pEffect)
{
    for (const TiXmlElement* pChild = pEffect->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
    {
        if (IsElementNamed(pChild, "Name"))
            m_pEffect->SetName(GetElementText(pChild));
        else if (IsElementNamed(pChild, "Condition"))
            LoadConditions(pChild);
        else if (IsElementNamed(pChild, "Technique"))
            LoadTechnique(pChild);
    }
}

void EffectLoader::LoadTechnique(const TiXmlElement* pTechnique)
{
    m_Technique.Clear();
    // The name current now: a later "Name" does not reach this technique.
    m_Technique.SetEffectName(m_pEffect->GetName());
    m_nPassIndex = 0;
    try
    {
        for (const TiXmlElement* pChild = pTechnique->FirstChildElement(); pChild;
             pChild = pChild->NextSiblingElement())
        {
            if (IsElementNamed(pChild, "Name"))
                m_Technique.SetName(GetElementText(pChild));
            else if (IsElementNamed(pChild, "Pass"))
                LoadPass(pChild);
            else if (IsElementNamed(pChild, "Disabled"))
                return;
        }
    }
    catch (const ErrorShaderLoading&)
    {
        // Its message is in the list already.
        return;
    }
    m_pEffect->AddTechnique(m_Technique);
}

void EffectLoader::LoadPass(const TiXmlElement* pPass)
{
    m_Pass.Clear();
    m_SamplerDeclarations.clear();
    m_VertexConstantDeclarations.clear();
    m_PixelConstantDeclarations.clear();
    m_nVertexRegister = 0;
    m_nPixelRegister = 0;
    int nStage = 0;
    for (const TiXmlElement* pChild = pPass->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
    {
        if (IsElementNamed(pChild, "Stage"))
            LoadStage(pChild, nStage++);
        else if (IsElementNamed(pChild, "RenderState"))
            LoadRenderState(pChild);
        else if (IsElementNamed(pChild, "Transform"))
            LoadTransform(pChild);
        else if (IsElementNamed(pChild, "VertexShaderConstant"))
            LoadShaderConstant(pChild, true);
        else if (IsElementNamed(pChild, "PixelShaderConstant"))
            LoadShaderConstant(pChild, false);
        else if (IsElementNamed(pChild, "VertexShader"))
            LoadVertexShader(pChild);
        else if (IsElementNamed(pChild, "PixelShader"))
            LoadPixelShader(pChild);
        else if (IsElementNamed(pChild, "Disabled"))
            return;
    }
    m_Technique.AddPass(m_Pass);
    ++m_nPassIndex;
}

void EffectLoader::LoadStage(const TiXmlElement* pStage, int nStage)
{
    // The device and the state cache have eight stages.
    if (nStage >= kStageCount)
    {
        AddMessage(FormatString("Error: Stage %d is past the last texture stage (%d); its states are left out.", nStage,
                                kStageCount - 1));
        return;
    }
    for (const TiXmlElement* pChild = pStage->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
    {
        if (IsElementNamed(pChild, "TextureStageState"))
            LoadTextureStageState(pChild, nStage);
        else if (IsElementNamed(pChild, "Texture"))
            LoadTexture(pChild, nStage);
        else if (IsElementNamed(pChild, "SamplerState"))
            LoadSamplerState(pChild, nStage);
        else if (IsElementNamed(pChild, "Disabled"))
            return;
    }
}

const char* EffectLoader::RequireAttribute(const TiXmlElement* pElement, const char* pszName)
{
    const char* pszValue = pElement->Attribute(pszName);
    if (!pszValue)
        AddMessage(FormatString("Error: %s without \"%s\"; left out.", pElement->Value(), pszName));
    return pszValue;
}

EffectVariablePtr EffectLoader::UseVariable(const std::string& name, const std::string& paramX,
                                            const std::string& paramY, const std::string& paramZ,
                                            const std::string& paramW)
{
    m_Technique.DeclareVariable(name, m_nPassIndex, paramX, paramY, paramZ, paramW);
    return m_Technique.GetVariable(name);
}
