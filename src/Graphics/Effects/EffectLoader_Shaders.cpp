// The handlers of the programmable elements: shader constants with their
// registers, vertex declarations, shaders assembled or compiled from
// "Code", "Match" selectors and "Link" to named shaders.

#include "Graphics/Effects/EffectLoader.h"

#include <tinyxml.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "Engine/Graphics/DXErrorString.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Format.h"
#include "Graphics/Effects/EffectStates.h"

namespace
{
// Turns the shader and constant elements of an effect's XML into device shaders and constants on
// the current pass, m_Pass. Named constants and textures leave declarations that BuildShader puts
// in front of HLSL text, so they must be read before the Code that uses them. In a shader element,
// BeginShader resets name and selector, Match sets the selector, and Code builds, creates and adds
// the shader; vertex Code also needs a Declaration read first. Named shaders are kept in maps,
// where a later Link finds them without building again. Bad input is reported through AddMessage,
// while failing to create a device object also throws.
struct ConstantType
{
    const char* pszName;
    ShaderConstantType type;
    // Registers taken by one unit of the final count, not always by one array element: see the
    // MatrixArray4x3 row.
    int nRegistersPerElement;
    const char* pszHlslType;
    // Whether the declaration shows ArraySize elements.
    bool bArray;
};

// MatrixArray4x3 has 1 register per unit because LoadShaderConstant first multiplies its ArraySize
// by 3, so its count is already in registers. A new row with such a count needs the same care in
// ConstantDeclarationLines, which divides by 3 again.
const ConstantType kConstantTypes[] = {
    {"Float4", kShaderConstantFloat4, 1, "float4", false},
    {"Matrix", kShaderConstantMatrix, 4, "float4x4", false},
    {"MatrixArray", kShaderConstantMatrixArray, 4, "float4x4", true},
    {"MatrixArray4x3", kShaderConstantMatrixArray4x3, 1, "float4x3", true},
    {"Float4Array", kShaderConstantFloat4Array, 1, "float4", true},
};

const ConstantType* FindConstantType(const char* pszType)
{
    // Case is ignored, and a null type falls through to nullptr like an unknown one.
    for (const ConstantType& row : kConstantTypes)
        if (pszType && strcasecmp(pszType, row.pszName) == 0)
            return &row;
    return nullptr;
}

// "%i": the integer, or -1 when the text holds none.
int64_t ReadRegister(const char* pszText)
{
    uint32_t nValue = 0;
    // The cast brings back the sign: a parsed 0xFFFFFFFD becomes -3, which the range check in
    // LoadShaderConstant then refuses.
    return pszText && ParseEffectInteger(pszText, nValue) ? static_cast<int32_t>(nValue) : -1;
}

// Tells an unreadable register from a written -1, since ReadRegister gives -1 for both. Unlike
// ReadRegister it does not test for null, so the caller must.
bool IsInteger(const char* pszText)
{
    uint32_t nValue = 0;
    return ParseEffectInteger(pszText, nValue);
}

// "(%f, %f, %f, %f)" in the C locale.
bool ReadVector(const char* pszText, float* pVector)
{
    const auto skipSpace = [](const char* p)
    {
        // The cast matters because isspace is undefined for negative values, which plain char can
        // give for bytes above 127.
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        return p;
    };
    const char* p = skipSpace(pszText);
    // On an empty text this steps past the terminator, but the function returns at once and p is
    // not read again.
    if (*p++ != '(')
        return false;
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            p = skipSpace(p);
            if (*p++ != ',')
                return false;
        }
        // ReadEffectFloat returns the place after the number, or null when there is none. On
        // failure pVector may already be partly filled, so callers must use it only when the
        // result is true.
        p = ReadEffectFloat(p, pVector[i]);
        if (!p)
            return false;
    }
    return true;
}

// "%s %s[%u] : register(c%u);" lines, brackets only for arrays of more
// than one element.
std::string ConstantDeclarationLines(const std::vector<EffectLoader::ConstantDeclaration>& declarations)
{
    std::string text;
    for (const EffectLoader::ConstantDeclaration& declaration : declarations)
    {
        // The type was stored as the text from the XML, so it is looked up again here. Types
        // without a row are left out.
        const ConstantType* pType = FindConstantType(declaration.type.c_str());
        if (!pType)
            continue;
        // The stored count of a MatrixArray4x3 is in registers: ArraySize 20 at c10 is stored as
        // 60 and gives "float4x3 name[20] : register(c10);".
        const uint32_t nElements =
            pType->bArray ? (pType->type == kShaderConstantMatrixArray4x3 ? declaration.nCount / 3 : declaration.nCount)
                          : 1;
        const unsigned nRegister = static_cast<unsigned>(declaration.nRegister);
        text += nElements > 1
                    ? FormatString("%s %s[%u] : register(c%u);\n", pType->pszHlslType, declaration.name.c_str(),
                                   nElements, nRegister)
                    : FormatString("%s %s : register(c%u);\n", pType->pszHlslType, declaration.name.c_str(), nRegister);
    }
    return text;
}

// One error line's place: "(L,C):" anywhere, "name:L:C:" or "Line L:".
bool FindErrorPlace(const std::string& line, long& nLine, long& nColumn)
{
    // Reads a run of digits at nAt and returns the place after it, or npos when there are none.
    // More than 9 digits are refused so that the value fits a 32-bit long. nLine and nColumn can
    // be changed by attempts that fail later, so they count only when FindErrorPlace returns true.
    const auto digitsAt = [&line](size_t nAt, long& nValue) -> size_t
    {
        size_t nEnd = nAt;
        while (nEnd < line.size() && std::isdigit(static_cast<unsigned char>(line[nEnd])))
            ++nEnd;
        if (nEnd == nAt || nEnd - nAt > 9)
            return std::string::npos;
        nValue = std::strtol(line.c_str() + nAt, nullptr, 10);
        return nEnd;
    };
    for (size_t nOpen = line.find('('); nOpen != std::string::npos; nOpen = line.find('(', nOpen + 1))
    {
        const size_t nComma = digitsAt(nOpen + 1, nLine);
        if (nComma == std::string::npos || nComma >= line.size() || line[nComma] != ',')
            continue;
        const size_t nClose = digitsAt(nComma + 1, nColumn);
        // nClose is at most line.size(), a start that compare accepts, so a line ending right
        // after the digits just fails to match.
        if (nClose != std::string::npos && line.compare(nClose, 2, "):") == 0)
            return true;
    }
    const size_t nColon = line.find(':');
    if (nColon != std::string::npos)
    {
        const size_t nSecond = digitsAt(nColon + 1, nLine);
        if (nSecond != std::string::npos && nSecond < line.size() && line[nSecond] == ':')
        {
            const size_t nThird = digitsAt(nSecond + 1, nColumn);
            if (nThird != std::string::npos && nThird < line.size() && line[nThird] == ':')
                return true;
        }
    }
    if (line.compare(0, 5, "Line ") == 0)
    {
        const size_t nEnd = digitsAt(5, nLine);
        if (nEnd != std::string::npos && nEnd < line.size() && line[nEnd] == ':')
        {
            // This form has no column; -1 tells FormatShaderErrors to draw no caret.
            nColumn = -1;
            return true;
        }
    }
    return false;
}

// How many lines the assembler's "Line N:" counts past the text's own line:
// Wine's counts two more (measured), the SDK's none. Found once with a probe
// whose error is on its second line.
long AssemblerLineOffset()
{
    // A static local initialised by a lambda, so the probe is assembled on the first call only and
    // later calls reuse the number.
    static const long s_nOffset = []
    {
        constexpr char kProbe[] = "ps_2_0\nmov oC0, r99\n";
        ComPtr<ID3DXBuffer> pCode;
        ComPtr<ID3DXBuffer> pErrors;
        // The size leaves out the literal's terminating zero. The return code is not needed, as
        // the error text alone decides the result.
        D3DXAssembleShader(kProbe, UINT(sizeof(kProbe) - 1), nullptr, nullptr, 0, pCode.GetAddressOf(),
                           pErrors.GetAddressOf());
        long nLine = 0;
        // Without an error text of the expected form the offset is 0, which makes WithTextLines
        // return its input unchanged.
        if (!pErrors || std::sscanf(static_cast<const char*>(pErrors->GetBufferPointer()), "Line %ld:", &nLine) != 1)
            return 0L;
        return nLine - 2;
    }();
    return s_nOffset;
}

// The assembler's error text with each "Line N:" made a line of the text.
std::string WithTextLines(const std::string& errors)
{
    const long nOffset = AssemblerLineOffset();
    if (nOffset == 0)
        return errors;
    std::string result;
    size_t nAt = 0;
    while (nAt < errors.size())
    {
        size_t nEnd = errors.find('\n', nAt);
        // The line end stays part of the line, so the pieces join up again with their own line
        // ends.
        nEnd = nEnd == std::string::npos ? errors.size() : nEnd + 1;
        const std::string line = errors.substr(nAt, nEnd - nAt);
        long nLine = 0;
        int nRead = 0;
        if (std::sscanf(line.c_str(), "Line %ld:%n", &nLine, &nRead) == 1 && nRead > 0 && nLine > nOffset)
            result += FormatString("Line %ld:", nLine - nOffset) + line.substr(size_t(nRead));
        else
            result += line;
        nAt = nEnd;
    }
    return result;
}
} // namespace

// Puts the source line and a caret under each error line that names a place. Lines without a place
// are dropped, but if no line has one the whole error text is returned, so a failure is not
// reported as nothing. The source must be the very text the line numbers count, including any
// declarations put before it.
std::string FormatShaderErrors(const std::string& errors, const std::string& source)
{
    // A column may have up to 9 digits; the cap stops such a number from asking for a huge run of
    // spaces.
    constexpr long kMaxCaretColumn = 400;
    std::vector<std::string> sourceLines;
    for (size_t nAt = 0;;)
    {
        // Splits at "\n" only and keeps empty lines, so that index nLine - 1 is the reported line.
        // An empty source still gives one empty line.
        const size_t nEnd = source.find('\n', nAt);
        sourceLines.push_back(source.substr(nAt, nEnd == std::string::npos ? std::string::npos : nEnd - nAt));
        if (nEnd == std::string::npos)
            break;
        nAt = nEnd + 1;
    }
    std::string report;
    size_t nAt = 0;
    while (nAt < errors.size())
    {
        const size_t nEnd = errors.find_first_of("\r\n", nAt);
        const std::string line = errors.substr(nAt, nEnd == std::string::npos ? std::string::npos : nEnd - nAt);
        // Skips a whole run of line ends, so "\r\n" and blank lines count as one break. When
        // nothing but line ends remains, the search gives npos and the next step ends the loop.
        nAt = nEnd == std::string::npos ? errors.size() : errors.find_first_not_of("\r\n", nEnd);
        if (nAt == std::string::npos)
            nAt = errors.size();
        long nLine = 0;
        long nColumn = 0;
        if (line.empty() || !FindErrorPlace(line, nLine, nColumn))
            continue;
        report += line + "\n";
        // A line number outside the source still has its message reported, just without a quoted
        // line.
        if (nLine < 1 || static_cast<size_t>(nLine) > sourceLines.size())
            continue;
        std::string sourceLine = sourceLines[nLine - 1];
        // Source with "\r\n" ends keeps the "\r" after the split, which would garble the report.
        while (!sourceLine.empty() && sourceLine.back() == '\r')
            sourceLine.pop_back();
        report += sourceLine + "\n";
        if (nColumn >= 0)
            report += std::string(std::min(nColumn, kMaxCaretColumn), ' ') + "^\n";
    }
    return report.empty() ? errors : report;
}

std::string EffectLoader::MakeVertexShaderDeclarations(const std::string& text) const
{
    // Text put in front shifts the line numbers of compile errors, so BuildShader hands this
    // joined text, not the original, to FormatShaderErrors.
    return ConstantDeclarationLines(m_VertexConstantDeclarations) + text;
}

std::string EffectLoader::MakePixelShaderDeclarations(const std::string& text) const
{
    // The sampler names come from LoadTexture, which records the variable's name with its stage,
    // so HLSL can sample by that name.
    std::string source;
    for (const auto& [nStage, name] : m_SamplerDeclarations)
        source += FormatString("sampler %s : register(s%u);\n", name.c_str(), static_cast<unsigned>(nStage));
    return source + "\n" + ConstantDeclarationLines(m_PixelConstantDeclarations) + "\n" + text;
}

// Adds one constant to the pass, either bound to a variable or as a literal vector. Registers
// follow on from the previous constant of the same kind unless "Register" sets a new start. Only
// the variable form is recorded for HLSL, because a literal has no name.
void EffectLoader::LoadShaderConstant(const TiXmlElement* pElement, bool bVertex)
{
    const char* pszElement = bVertex ? "VertexShaderConstant" : "PixelShaderConstant";
    const char* pszType = RequireAttribute(pElement, "Type");
    const char* pszValue = pszType ? RequireAttribute(pElement, "Value") : nullptr;
    if (!pszValue)
        return;
    const ConstantType* pType = FindConstantType(pszType);
    if (!pType)
    {
        AddMessage(FormatString("Error in %s->Type: Find %s; Expected %s\n", pszElement, pszType,
                                "\"Matrix\", \"Float4\", \"MatrixArray\", \"MatrixArray4x3\" or \"Float4Array\""));
        return;
    }
    // Vertex and pixel constants each have their own counter. The reference lets the steps below
    // advance the right one.
    int64_t& nCounter = bVertex ? m_nVertexRegister : m_nPixelRegister;
    const char* pszRegister = pElement->Attribute("Register");
    if (pszRegister)
        nCounter = ReadRegister(pszRegister);
    const int64_t nFirst = nCounter;
    const char* pszArraySize = pElement->Attribute("ArraySize");
    // Bounded so that no count can wrap; anything this large is refused below.
    uint64_t nCount =
        pszArraySize ? std::min<unsigned long long>(std::strtoull(pszArraySize, nullptr, 10), 1u << 20) : 1;
    // A 4x3 matrix takes three registers, so from here on the count is in vectors: ArraySize 20
    // becomes 60.
    if (pType->type == kShaderConstantMatrixArray4x3)
        nCount *= 3;
    // Advances the counter before the checks, so even a constant refused below moves the start of
    // the next one. A MatrixArray of 4 at c10 covers c10 to c25 and leaves the counter at 26.
    nCounter = nFirst + static_cast<int64_t>(nCount) * pType->nRegistersPerElement;
    if (pszRegister && !IsInteger(pszRegister))
    {
        AddMessage(FormatString("Error in %s->Register: Find %s; Expected Integer\n", pszElement, pszRegister));
        return;
    }
    // Registers the device does not have would make every apply fail.
    const int64_t nLimit = bVertex ? kVertexRegisterCount : kPixelRegisterCount;
    // nCounter is one past the last register, so being equal to the limit is still allowed. A
    // negative nFirst comes from a negative or unreadable "Register".
    if (nFirst < 0 || nCounter > nLimit)
    {
        AddMessage(FormatString("Error in %s->Register: c%lld to c%lld is outside c0 to c%lld\n", pszElement,
                                static_cast<long long>(nFirst), static_cast<long long>(nCounter - 1),
                                static_cast<long long>(nLimit - 1)));
        return;
    }
    const uint32_t nRegister = static_cast<uint32_t>(nFirst);
    std::string name;
    if (IsVariableReference(pszValue, &name))
    {
        std::string params[4];
        // "Params" fills all four parameters, and ParamX to ParamW then replace single ones. The
        // order matters: the other way round, "Params" would wipe the single settings.
        if (const char* pszParams = pElement->Attribute("Params"))
            for (std::string& param : params)
                param = pszParams;
        const char* kParamNames[] = {"ParamX", "ParamY", "ParamZ", "ParamW"};
        for (int i = 0; i < 4; ++i)
            if (const char* pszParam = pElement->Attribute(kParamNames[i]))
                params[i] = pszParam;
        EffectVariablePtr pVariable = UseVariable(name, params[0], params[1], params[2], params[3]);
        // Set up before the variable goes to the pass. The 4x3 matrices go with the vector arrays
        // because their count is already in vectors.
        pVariable->SetArraySize(static_cast<uint32_t>(nCount));
        if (pType->type == kShaderConstantMatrixArray)
            pVariable->SetMatrixArray(nullptr, 0);
        else if (pType->type == kShaderConstantMatrixArray4x3 || pType->type == kShaderConstantFloat4Array)
            pVariable->SetVectorArray(nullptr, 0);
        if (bVertex)
        {
            m_Pass.AddVertexShaderConstant(nRegister, pType->type, pVariable, static_cast<uint32_t>(nCount));
            m_VertexConstantDeclarations.push_back({nFirst, pszType, name, static_cast<uint32_t>(nCount)});
        }
        else
        {
            m_Pass.AddPixelShaderConstant(nRegister, pType->type, pVariable, static_cast<uint32_t>(nCount));
            m_PixelConstantDeclarations.push_back({nFirst, pszType, name, static_cast<uint32_t>(nCount)});
        }
        return;
    }
    float vector[4];
    if (!ReadVector(pszValue, vector))
    {
        AddMessage(FormatString("Error in %s->Value: Find %s; Expected variable or vector\n", pszElement, pszValue));
        return;
    }
    EffectVariable literal(bVertex ? "LocalVertexShaderConstant" : "LocalPixelShaderConstant", "");
    literal.SetVector(vector);
    const EffectVariablePtr pLiteral = std::make_shared<EffectVariable>(literal);
    // The pass keeps a private copy.
    if (bVertex)
        m_Pass.AddVertexShaderConstant(nRegister, pType->type, pLiteral, 0, true);
    else
        m_Pass.AddPixelShaderConstant(nRegister, pType->type, pLiteral, 0, true);
}

// Gives the variable that chooses among shaders, or null when no Match was read. A default, if
// there is one, is written to the variable on each call, thus for every shader added under that
// Match.
EffectVariablePtr EffectLoader::ResolveSelector()
{
    if (m_SelectorName.empty())
        return nullptr;
    EffectVariablePtr pSelector = UseVariable(m_SelectorName);
    if (m_nSelectorDefault >= 0)
        pSelector->SetDword(static_cast<uint32_t>(m_nSelectorDefault));
    return pSelector;
}

// Sets the selector for the Code elements that follow it in the same shader. A Match, Code, Match,
// Code sequence therefore adds two shaders, each with its own "Equal" value.
void EffectLoader::LoadMatch(const TiXmlElement* pElement)
{
    std::string name;
    if (!IsVariableReference(pElement->Attribute("Value"), &name))
    {
        AddMessage("Expected variable in 'Value' attribute\n");
        return;
    }
    m_SelectorName = name;
    uint32_t nEqual = 0;
    const char* pszEqual = pElement->Attribute("Equal");
    if (!pszEqual || !ParseEffectUnsigned(pszEqual, nEqual))
    {
        AddMessage("Expected integer in 'Equal' attribute\n");
        return;
    }
    m_nSelectorValue = nEqual;
    uint32_t nDefault = 0;
    const char* pszDefault = pElement->Attribute("Default");
    // -1 stands for no default, and ResolveSelector skips every negative value, so a default is
    // applied only from 0 to 2147483647.
    m_nSelectorDefault = pszDefault && ParseEffectInteger(pszDefault, nDefault) ? static_cast<int32_t>(nDefault) : -1;
}

void EffectLoader::LoadDeclaration(const TiXmlElement* pElement)
{
    // Starts the element list afresh. BeginShader does not clear these lists, so Code in a shader
    // without a Declaration works with whatever they still hold.
    m_nStreamIndex = 0;
    m_VertexElements.clear();
    m_SemanticNames.clear();
    // Cleared once per declaration and not per stream, so usage indexes run on across streams: a
    // second register with the same usage gets index 1 even in another stream.
    m_UsageCounters.clear();
    for (const TiXmlElement* pStream = pElement->FirstChildElement(); pStream; pStream = pStream->NextSiblingElement())
    {
        if (!IsElementNamed(pStream, "Stream"))
            continue;
        LoadStream(pStream);
        // Counts only Stream elements, including empty ones; other children do not shift the
        // index.
        ++m_nStreamIndex;
    }
    // CreateVertexDeclaration reads elements until this marker. It also makes the list non-empty
    // after any Declaration, which LoadVertexShaderCode relies on to tell that one was read.
    m_VertexElements.push_back(D3DDECL_END());
}

void EffectLoader::LoadStream(const TiXmlElement* pElement)
{
    // Offsets are relative to their own stream, so each stream begins at 0 again.
    m_nStreamOffset = 0;
    for (const TiXmlElement* pRegister = pElement->FirstChildElement(); pRegister;
         pRegister = pRegister->NextSiblingElement())
        if (IsElementNamed(pRegister, "Register"))
            LoadDeclarationRegister(pRegister);
}

void EffectLoader::LoadDeclarationRegister(const TiXmlElement* pElement)
{
    const char* pszSemantics = pElement->Attribute("Semantics");
    if (!pszSemantics)
    {
        AddMessage("Error in Declaration->Stream->Register->Semantics: empty value\n");
        return;
    }
    const char* pszNumber = pElement->Attribute("Number");
    uint32_t nNumber = 0;
    // "Number" must be an integer, but its value is not used: the usage index comes from the order
    // of the registers.
    if (!pszNumber || !ParseEffectInteger(pszNumber, nNumber))
    {
        AddMessage(FormatString("Error in Declaration->Stream->Register->Number: Find %s; Expected Integer\n",
                                pszNumber ? pszNumber : ""));
        return;
    }
    const char* pszType = pElement->Attribute("Type");
    std::string typeExpected;
    std::string usageExpected;
    // The lookups report failure by filling the expected text, so an empty string means the name
    // was found. Both are done first so that one register can report a wrong type and a wrong
    // semantic together.
    const uint32_t nType = LookupDeclarationType(pszType ? pszType : "", typeExpected);
    const uint32_t nUsage = LookupDeclarationUsage(pszSemantics, usageExpected);
    const uint32_t nUsageIndex = m_UsageCounters[nUsage]++;
    if (!typeExpected.empty())
        AddMessage(FormatString("Error in Declaration->Stream->Register->Type: Find %s; Expected one of: %s\n",
                                pszType ? pszType : "", typeExpected.c_str()));
    if (!usageExpected.empty())
        AddMessage(FormatString("Error in Declaration->Stream->Register->Semantic: Find %s; Expected one of: %s\n",
                                pszSemantics, usageExpected.c_str()));
    // Stream 0xFF is what D3DDECL_END uses, so the index is held to 0xFE to keep an element from
    // passing for the end marker. The offset moves on only for elements added: after a 12-byte
    // type at 0 the next lies at 12.
    if (typeExpected.empty() && usageExpected.empty())
    {
        // Streams and offsets past what a declaration can say are refused by
        // the device when the declaration is made.
        m_VertexElements.push_back({static_cast<WORD>(std::min<uint32_t>(m_nStreamIndex, 0xFE)), m_nStreamOffset,
                                    static_cast<BYTE>(nType), D3DDECLMETHOD_DEFAULT, static_cast<BYTE>(nUsage),
                                    static_cast<BYTE>(nUsageIndex)});
        m_nStreamOffset = static_cast<uint16_t>(m_nStreamOffset + DeclarationTypeSize(nType));
    }
    m_SemanticNames.push_back(pszSemantics);
}

ComPtr<ID3DXBuffer> EffectLoader::BuildShader(const TiXmlElement* pElement, bool bVertex)
{
    // Line ends kept: a "//" comment ends with its line, and error lines
    // count the text's own lines.
    const std::string text = GetElementText(pElement, true);
    // Empty text gives null without a message, and the callers then add nothing.
    if (text.empty())
        return nullptr;
    const char* pszType = pElement->Attribute("Type");
    // Anything but "hlsl", a missing "Type" included, is taken as assembler. Assembler text gets
    // no declarations, so it must use register numbers itself.
    const bool bHlsl = pszType && strcasecmp(pszType, "hlsl") == 0;
    ComPtr<ID3DXBuffer> pCode;
    ComPtr<ID3DXBuffer> pErrors;
    std::string source = text;
    HRESULT hr;
    if (!bHlsl)
    {
        hr = D3DXAssembleShader(text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, pCode.GetAddressOf(),
                                pErrors.GetAddressOf());
    }
    else
    {
        const char* pszProfile = pElement->Attribute("Profile");
        const char* pszEntry = pElement->Attribute("Entry");
        source = bVertex ? MakeVertexShaderDeclarations(text) : MakePixelShaderDeclarations(text);
        hr = D3DXCompileShader(source.c_str(), static_cast<UINT>(source.size()), nullptr, nullptr,
                               pszEntry ? pszEntry : "main", pszProfile ? pszProfile : (bVertex ? "vs_2_0" : "ps_2_0"),
                               0, pCode.GetAddressOf(), pErrors.GetAddressOf(), nullptr);
    }
    // A build failure is only reported and returns null, so loading goes on without this shader.
    // That differs from the callers, which throw when the device refuses built code.
    if (FAILED(hr) || !pCode)
    {
        std::string errors =
            pErrors ? std::string(static_cast<const char*>(pErrors->GetBufferPointer()), pErrors->GetBufferSize())
                    : std::string(DXGetErrorString(hr));
        // The buffer's size can include the terminating zero, which would otherwise end up in the
        // middle of the report.
        while (!errors.empty() && errors.back() == '\0')
            errors.pop_back();
        // Must run before FormatShaderErrors, which uses the line numbers to pick the source lines
        // to quote.
        if (!bHlsl)
            errors = WithTextLines(errors);
        // Reports may be long: built as strings, never through the formatter.
        const std::string report = FormatShaderErrors(errors, source);
        AddMessage(bVertex ? "Error in vertex shader: " + report + "\n" : "Error in pixel shader: \n" + report + "\n");
        return nullptr;
    }
    return pCode;
}

void EffectLoader::LoadVertexShaderCode(const TiXmlElement* pElement)
{
    const ComPtr<ID3DXBuffer> pCode = BuildShader(pElement, true);
    if (!pCode)
        return;
    IDirect3DDevice9* pDevice = CDeviceStateCache::Instance().GetDevice();
    ComPtr<IDirect3DVertexDeclaration9> pDeclaration;
    // Without a declaration read there is no end marker to hand on.
    HRESULT hr = m_VertexElements.empty() || !pDevice
                     ? D3DERR_INVALIDCALL
                     : pDevice->CreateVertexDeclaration(m_VertexElements.data(), pDeclaration.GetAddressOf());
    if (FAILED(hr) || !pDeclaration)
    {
        // The message is added before throwing, as the exception itself carries only a short
        // label.
        AddMessage(FormatString("Effect %s: Failed to create vertex declaration: %s\n", m_pEffect->GetName().c_str(),
                                m_VertexElements.empty() ? "no Declaration before the Code" : DXGetErrorString(hr)));
        throw ErrorVertexShaderLoading("vertex declaration");
    }
    ComPtr<IDirect3DVertexShader9> pShader;
    // pDevice cannot be null here: a missing device has already led to the throw above.
    hr = pDevice->CreateVertexShader(static_cast<const DWORD*>(pCode->GetBufferPointer()), pShader.GetAddressOf());
    if (FAILED(hr) || !pShader)
    {
        AddMessage(FormatString("Effect %s: Failed to create vertex shader: %s\n", m_pEffect->GetName().c_str(),
                                DXGetErrorString(hr)));
        throw ErrorVertexShaderLoading("vertex shader");
    }
    // The pass gets raw pointers, and the local ComPtrs release theirs on return, so the pass must
    // hold its own references. A named shader also stays alive through the map.
    m_Pass.AddVertexShader(pShader.Get(), pDeclaration.Get(), m_nSelectorValue, ResolveSelector());
    m_Pass.AddNeededComponents(m_SemanticNames);
    // The semantics are stored too, so that a Link can ask for the same vertex components. A
    // repeated name replaces the earlier entry; with several Code elements the last one is what a
    // Link finds.
    if (!m_ShaderName.empty())
        m_NamedVertexShaders[m_ShaderName] = {pShader, pDeclaration, m_SemanticNames};
}

void EffectLoader::LoadPixelShaderCode(const TiXmlElement* pElement)
{
    const ComPtr<ID3DXBuffer> pCode = BuildShader(pElement, false);
    if (!pCode)
        return;
    IDirect3DDevice9* pDevice = CDeviceStateCache::Instance().GetDevice();
    ComPtr<IDirect3DPixelShader9> pShader;
    const HRESULT hr = pDevice ? pDevice->CreatePixelShader(static_cast<const DWORD*>(pCode->GetBufferPointer()),
                                                            pShader.GetAddressOf())
                               : D3DERR_INVALIDCALL;
    if (FAILED(hr) || !pShader)
    {
        AddMessage(FormatString("Effect %s: Failed to create pixel shader: %s\n", m_pEffect->GetName().c_str(),
                                DXGetErrorString(hr)));
        throw ErrorPixelShaderLoading("pixel shader");
    }
    m_Pass.AddPixelShader(pShader.Get(), m_nSelectorValue, ResolveSelector());
    if (!m_ShaderName.empty())
        m_NamedPixelShaders[m_ShaderName] = pShader;
}

// Must run before the children are read, or a shader without Match would inherit the previous
// shader's selector.
void EffectLoader::BeginShader(const TiXmlElement* pElement)
{
    m_SelectorName.clear();
    m_nSelectorValue = 0;
    m_nSelectorDefault = -1;
    const char* pszName = pElement->Attribute("Name");
    m_ShaderName = pszName ? pszName : "";
}

// Gives a pointer into the map, or null when there is no "Link" or its target is unknown; only the
// second is reported. Shaders enter the maps as their Code is loaded, so the target must come
// earlier in the load.
template <class TShader>
const TShader* EffectLoader::FindLinkedShader(const TiXmlElement* pElement,
                                              const std::map<std::string, TShader>& shaders, const char* pszKind)
{
    const char* pszLink = pElement->Attribute("Link");
    if (!pszLink)
        return nullptr;
    const auto found = shaders.find(pszLink);
    if (found == shaders.end())
    {
        AddMessage(FormatString("Can't find link to %s %s\n", pszKind, pszLink));
        return nullptr;
    }
    // A ComPtr may overload unary &, as WRL's does, so addressof is used to get the plain address
    // of the entry.
    return std::addressof(found->second);
}

void EffectLoader::LoadVertexShader(const TiXmlElement* pElement)
{
    BeginShader(pElement);
    // Children are handled in document order, so Declaration and Match must stand before the Code
    // they apply to.
    for (const TiXmlElement* pChild = pElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
    {
        if (IsElementNamed(pChild, "Declaration"))
            LoadDeclaration(pChild);
        else if (IsElementNamed(pChild, "Code"))
            LoadVertexShaderCode(pChild);
        else if (IsElementNamed(pChild, "Match"))
            LoadMatch(pChild);
    }
    // Resolved after all children, so a Match at any place in the element applies to the linked
    // shader. An element with both Code and "Link" adds both shaders.
    const NamedVertexShader* pLinked = FindLinkedShader(pElement, m_NamedVertexShaders, "vertex shader");
    if (!pLinked)
        return;
    m_Pass.AddVertexShader(pLinked->pShader.Get(), pLinked->pDeclaration.Get(), m_nSelectorValue, ResolveSelector());
    m_Pass.AddNeededComponents(pLinked->semantics);
}

void EffectLoader::LoadPixelShader(const TiXmlElement* pElement)
{
    BeginShader(pElement);
    for (const TiXmlElement* pChild = pElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
    {
        if (IsElementNamed(pChild, "Code"))
            LoadPixelShaderCode(pChild);
        else if (IsElementNamed(pChild, "Match"))
            LoadMatch(pChild);
    }
    const ComPtr<IDirect3DPixelShader9>* pLinked = FindLinkedShader(pElement, m_NamedPixelShaders, "pixel shader");
    if (!pLinked)
        return;
    // A linked shader is added with this element's own selector, not the one it was first loaded
    // with, so one shader can serve different "Equal" values.
    m_Pass.AddPixelShader(pLinked->Get(), m_nSelectorValue, ResolveSelector());
}
