/*
 * Turns effect XML into calls on the target Effect, walking the element tree from effect to
 * technique to pass to stage. Text is first scanned for excessive nesting, then parsed, and
 * whatever could be parsed is loaded even after an error. The technique and pass being read are
 * built in members and copied outward only when complete, so a disabled or failed one leaves
 * nothing in the effect's list. Messages gather in one list that LoadDocument clears, which is why
 * parse errors are added after it has run. The target pointer is set by the entry points that take
 * a target; LoadDocument, LoadConditions and LoadCondition rely on it being set already.
 */
#include "Graphics/Effects/EffectLoader.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Engine/Utils/Format.h"
#include "Engine/Utils/Log.h"

namespace
{
constexpr char kVariablePrefix[] = "variable:";
constexpr size_t kVariablePrefixLength = sizeof(kVariablePrefix) - 1;

// TinyXML condenses white space by default, program-wide; a shader's line
// ends must survive its parse, so they are kept for the time of one.
class KeptWhiteSpace
{
public:
    // The old setting is saved before it is changed, and the destructor puts it back on every way
    // out of the scope, exceptions included.
    KeptWhiteSpace() : m_bWasCondensed(TiXmlBase::IsWhiteSpaceCondensed()) { TiXmlBase::SetCondenseWhiteSpace(false); }
    ~KeptWhiteSpace() { TiXmlBase::SetCondenseWhiteSpace(m_bWasCondensed); }
    KeptWhiteSpace(const KeptWhiteSpace&) = delete;
    KeptWhiteSpace& operator=(const KeptWhiteSpace&) = delete;

private:
    const bool m_bWasCondensed;
};

// As TinyXML reads white space.
bool IsXmlSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r';
}

// Runs of white space made one space, none at either end.
std::string Condensed(const char* pszText)
{
    std::string result;
    // A pending space is written only when another character follows, which drops trailing space;
    // leading space never becomes pending because the result is still empty. "  a \n b " gives "a
    // b".
    bool bSpace = false;
    for (const char* p = pszText; *p; ++p)
    {
        if (IsXmlSpace(*p))
        {
            bSpace = !result.empty();
            continue;
        }
        if (bSpace)
            result += ' ';
        bSpace = false;
        result += *p;
    }
    return result;
}

// The offset of the first start tag nested deeper than nMaxDepth, or npos.
// Comments, CDATA sections, declarations and quoted attribute values are
// passed over; what is not well-formed is left to the parser.
size_t FindTooDeepElement(const std::string& text, int nMaxDepth)
{
    const auto skipPast = [&](size_t nFrom, const char* pszEnd)
    {
        const size_t nAt = text.find(pszEnd, nFrom);
        return nAt == std::string::npos ? nAt : nAt + std::strlen(pszEnd);
    };
    // Counts the elements open at this point. With a limit of 2, "<a><b/><c><d>" goes to 1 at a,
    // stays there past b, reaches 2 at c, and returns 10, the offset of "<d>".
    int nDepth = 0;
    size_t i = 0;
    while (i < text.size())
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        // The comment and CDATA tests must come before the general "<!" one, which would match
        // both and stop at the first ">" inside them.
        if (text.compare(i, 4, "<!--") == 0)
            i = skipPast(i + 4, "-->");
        else if (text.compare(i, 9, "<![CDATA[") == 0)
            i = skipPast(i + 9, "]]>");
        else if (text.compare(i, 2, "<?") == 0 || text.compare(i, 2, "<!") == 0)
            i = skipPast(i + 2, ">");
        else if (text.compare(i, 2, "</") == 0)
        {
            // Stray end tags must not push the depth below zero, or the elements after them could
            // nest past the limit unnoticed.
            nDepth = std::max(0, nDepth - 1);
            i = skipPast(i + 2, ">");
        }
        else
        {
            size_t j = i + 1;
            char quote = 0;
            for (; j < text.size(); ++j)
            {
                const char c = text[j];
                if (quote)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }
            if (j >= text.size())
                return std::string::npos;
            // A self-closing tag opens no level, so it is neither counted nor reported.
            if (text[j - 1] != '/' && ++nDepth > nMaxDepth)
                return i;
            i = j + 1;
        }
        if (i == std::string::npos)
            return std::string::npos;
    }
    return std::string::npos;
}
} // namespace

bool IsElementNamed(const TiXmlElement* pElement, const char* pszName)
{
    return strcasecmp(pElement->Value(), pszName) == 0;
}

// Only the first child counts: text that follows a comment or a nested element is not seen. CDATA
// is returned as written, whatever bKeepWhiteSpace says. A null element gives "", so callers can
// pass a search result unchecked.
std::string GetElementText(const TiXmlElement* pElement, bool bKeepWhiteSpace)
{
    const TiXmlNode* pChild = pElement ? pElement->FirstChild() : nullptr;
    const TiXmlText* pText = pChild ? pChild->ToText() : nullptr;
    if (!pText)
        return std::string();
    return bKeepWhiteSpace || pText->CDATA() ? std::string(pText->Value()) : Condensed(pText->Value());
}

// "VARIABLE:Glow" gives "Glow", and "Variable:" alone gives an empty name and still true. On false
// pName is left untouched, and it may be null when only the test matters.
bool IsVariableReference(const char* pszValue, std::string* pName)
{
    if (!pszValue || std::strlen(pszValue) < kVariablePrefixLength ||
        strncasecmp(pszValue, kVariablePrefix, kVariablePrefixLength) != 0)
        return false;
    if (pName)
        *pName = pszValue + kVariablePrefixLength;
    return true;
}

// A text nested too deep always gives false, even if the part before the cut parses, and
// m_DepthError then holds the reason. Clearing it first keeps an earlier text's error from being
// reported for this one.
bool EffectLoader::Parse(TiXmlDocument& document, const std::string& text)
{
    m_DepthError.clear();
    const KeptWhiteSpace keptWhiteSpace;
    const size_t nTooDeep = FindTooDeepElement(text, kMaxElementDepth);
    if (nTooDeep == std::string::npos)
    {
        document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        return !document.Error();
    }
    // What comes before the element is read as a text cut off there.
    document.Parse(text.substr(0, nTooDeep).c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    // Row and column count from 1, the column in bytes. In "<a>\n  <b>" an element at offset 6,
    // after the line end at 3, is at row 2, column 1 + 6 - 3 - 1 = 3.
    const int nRow = 1 + static_cast<int>(std::count(text.begin(), text.begin() + nTooDeep, '\n'));
    const size_t nLineStart = text.rfind('\n', nTooDeep);
    const int nColumn = 1 + static_cast<int>(nLineStart == std::string::npos ? nTooDeep : nTooDeep - nLineStart - 1);
    m_DepthError = FormatString("Error: the text is not well-formed XML: elements nested more than %d deep (row %d, "
                                "column %d)",
                                kMaxElementDepth, nRow, nColumn);
    return false;
}

// Goes to the front, ahead of the messages from loading the part that parsed. The depth error
// takes precedence because the parser saw only the cut-off text, and its own complaint would be
// about the cut.
void EffectLoader::AddParseError(const TiXmlDocument& document)
{
    m_Messages.insert(m_Messages.begin(),
                      !m_DepthError.empty()
                          ? m_DepthError
                          : FormatString("Error: the text is not well-formed XML: %s (row %d, column %d)",
                                         document.ErrorDesc(), document.ErrorRow(), document.ErrorCol()));
}

// The text is copied because the parser needs a terminator that pText may lack. Techniques and
// conditions are added to those the target already has; nothing is cleared here.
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
    // Read here rather than by TinyXML, so the text passes the depth check.
    std::string text;
    FILE* pFile = std::fopen(fileName.c_str(), "rb");
    if (!pFile)
    {
        // Loading an empty document clears the messages of an earlier load, so the list holds just
        // the open error.
        LoadDocument(TiXmlDocument());
        AddMessage(FormatString("Error: can't open %s", fileName.c_str()));
        return false;
    }
    char buffer[4096];
    for (size_t nRead; (nRead = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0;)
        text.append(buffer, nRead);
    std::fclose(pFile);
    TiXmlDocument document;
    const bool bParsed = Parse(document, text);
    const bool bLoaded = LoadDocument(document);
    if (!bParsed)
        AddParseError(document);
    return bParsed && bLoaded;
}

// Several root "Effect" elements all load into the same target: their techniques and conditions
// add up, and the last name read stays. Other roots are skipped.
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

// The name of the first element is not checked, so the caller must pass the right block. Parse
// failures are not reported: the messages are cleared, and an empty document simply adds no
// conditions.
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

// The heading is used as a printf format, so it must be a trusted literal with a single %s for the
// name.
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

// Works on m_Technique and hands it over only at the end. A "Disabled" child therefore drops the
// whole technique even when its passes were already read, and so does a shader the device refuses.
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

// Children take effect in document order: shader sources are given declarations for the variables
// and textures read so far, so constants and stages must stand before the shader that uses them.
// The declarations and register counters restart with each pass.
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
        // Stages are numbered by position, so the third "Stage" element is stage 2. The number
        // advances even for a stage that is disabled or left out, which keeps the later ones in
        // place.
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
    // The index moves only when a pass is added, so it matches the pass's position in the
    // technique; a disabled pass returns before this and its number goes to the next one.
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
    // "Disabled" only ends the reading here: states before it stay in the pass, unlike in a pass
    // or technique, where it drops the whole element.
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

// Callers must test for null and skip the element; the message already says it was left out.
const char* EffectLoader::RequireAttribute(const TiXmlElement* pElement, const char* pszName)
{
    const char* pszValue = pElement->Attribute(pszName);
    if (!pszValue)
        AddMessage(FormatString("Error: %s without \"%s\"; left out.", pElement->Value(), pszName));
    return pszValue;
}

// The declaration comes first so that the lookup finds the variable under its name. It is recorded
// for m_nPassIndex, the pass still being read.
EffectVariablePtr EffectLoader::UseVariable(const std::string& name, const std::string& paramX,
                                            const std::string& paramY, const std::string& paramZ,
                                            const std::string& paramW)
{
    m_Technique.DeclareVariable(name, m_nPassIndex, paramX, paramY, paramZ, paramW);
    return m_Technique.GetVariable(name);
}
