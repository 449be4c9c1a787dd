#pragma once
// Reads an effect description (XML, parsed by TinyXML) into an Effect, in
// document order. It writes nothing to the log itself: the caller reads the
// messages, one a line, under a heading of its own.

#include <d3dx9.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Engine/Utils/ComPtr.h"
#include "Engine/Graphics/Effects/Effect.h"

class TiXmlDocument;
class TiXmlElement;

// The device refused a declaration or shader: the technique being loaded is
// dropped.
struct ErrorShaderLoading : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
struct ErrorVertexShaderLoading : ErrorShaderLoading
{
    using ErrorShaderLoading::ErrorShaderLoading;
};
struct ErrorPixelShaderLoading : ErrorShaderLoading
{
    using ErrorShaderLoading::ErrorShaderLoading;
};

// Element names are compared without regard to case.
bool IsElementNamed(const TiXmlElement* pElement, const char* pszName);
// The element's first child when it is text (plain or CDATA), else "".
// Plain text has its white space condensed (runs made one space, none at
// either end) unless it is kept, as a shader's line ends must be.
std::string GetElementText(const TiXmlElement* pElement, bool bKeepWhiteSpace = false);

// The compiler's or assembler's error lines, each with the source line it
// names and a caret under the column when it gives one; the raw error text
// when no line names a place.
std::string FormatShaderErrors(const std::string& errors, const std::string& source);

class EffectLoader
{
public:
    // A shader constant of the pass that names a variable, for the HLSL
    // declarations.
    struct ConstantDeclaration
    {
        int64_t nRegister;
        std::string type;
        std::string name;
        uint32_t nCount;
    };

    // The texture stages (and samplers) a pass may name.
    static constexpr int kStageCount = 8;
    // Deeper elements are not parsed: the parser and the document recurse
    // once per level, and a crafted text would exhaust the stack.
    static constexpr int kMaxElementDepth = 1000;
    // Float constant registers of vs_3_0 and ps_3_0.
    static constexpr int64_t kVertexRegisterCount = 256;
    static constexpr int64_t kPixelRegisterCount = 224;

    EffectLoader() = default;
    EffectLoader(const EffectLoader&) = delete;
    EffectLoader& operator=(const EffectLoader&) = delete;

    // Parses the text (not necessarily terminated) and loads it. False when
    // the text does not parse (what was built before the fault is loaded,
    // with a message) or holds no "Effect" element.
    bool Load(const char* pText, size_t nLength, Effect& target);
    // Clears the messages; loads every root "Effect" element; true when
    // there was one.
    bool LoadDocument(const TiXmlDocument& document);
    // Loads a file from disk as Load does.
    bool LoadFile(const std::string& fileName, Effect& target);
    // The "Texture" children of the element become conditions.
    void LoadConditions(const TiXmlElement* pElement);
    void LoadCondition(const TiXmlElement* pTexture);
    // The meta-effect blocks: the conditions of the text's first element,
    // or the effect's name from its text. Always true.
    bool LoadConditionsFromText(const std::string& text, Effect& target);
    bool LoadNameFromText(const std::string& text, Effect& target);

    const std::vector<std::string>& GetMessages() const { return m_Messages; }
    // The HLSL source of a shader of the current pass: the declarations of
    // the variables and textures read so far, then the text.
    std::string MakeVertexShaderDeclarations(const std::string& text) const;
    std::string MakePixelShaderDeclarations(const std::string& text) const;
    // The heading (a format taking the name), then one message a line;
    // nothing when there are no messages.
    void LogMessages(const char* pszHeading, const std::string& name) const;

private:
    // Parses the text up to any element nested past the limit, keeping its
    // white space; false when it does not parse whole.
    bool Parse(TiXmlDocument& document, const std::string& text);
    void AddParseError(const TiXmlDocument& document);
    void LoadEffect(const TiXmlElement* pEffect);
    void LoadTechnique(const TiXmlElement* pTechnique);
    void LoadPass(const TiXmlElement* pPass);
    void LoadStage(const TiXmlElement* pStage, int nStage);

    using StateLookup = uint32_t (*)(const std::string&, std::string&);
    using ValueParser = uint32_t (*)(uint32_t, const std::string&, std::string&);
    // The steps the three state elements share; false leaves the element
    // out. Gives either the value or the variable.
    bool ReadState(const TiXmlElement* pElement, StateLookup pfnLookup, ValueParser pfnParse, uint32_t& nState,
                   uint32_t& nValue, EffectVariablePtr& pVariable);
    void LoadTextureStageState(const TiXmlElement* pElement, int nStage);
    void LoadSamplerState(const TiXmlElement* pElement, int nStage);
    void LoadTexture(const TiXmlElement* pElement, int nStage);
    void LoadRenderState(const TiXmlElement* pElement);
    void LoadTransform(const TiXmlElement* pElement);
    void LoadShaderConstant(const TiXmlElement* pElement, bool bVertex);
    // Clears the selector and takes the shader's "Name"; the start of both
    // shader elements.
    void BeginShader(const TiXmlElement* pElement);
    // The named shader the element's "Link" points at; null without a link,
    // or after a message when no shader has that name.
    template <class TShader>
    const TShader* FindLinkedShader(const TiXmlElement* pElement, const std::map<std::string, TShader>& shaders,
                                    const char* pszKind);
    void LoadVertexShader(const TiXmlElement* pElement);
    void LoadPixelShader(const TiXmlElement* pElement);
    void LoadMatch(const TiXmlElement* pElement);
    void LoadDeclaration(const TiXmlElement* pElement);
    void LoadStream(const TiXmlElement* pElement);
    void LoadDeclarationRegister(const TiXmlElement* pElement);
    void LoadVertexShaderCode(const TiXmlElement* pElement);
    void LoadPixelShaderCode(const TiXmlElement* pElement);
    // Assembles or compiles the text of a "Code" element; empty after a
    // message when that fails.
    ComPtr<ID3DXBuffer> BuildShader(const TiXmlElement* pElement, bool bVertex);
    // The selector variable of the shader being read, declared for the pass;
    // null for none.
    EffectVariablePtr ResolveSelector();
    // The attribute, or null after a message naming the element.
    const char* RequireAttribute(const TiXmlElement* pElement, const char* pszName);
    // Declares a "Variable:" reference for the current pass and gives its
    // shared variable.
    EffectVariablePtr UseVariable(const std::string& name, const std::string& paramX = std::string(),
                                  const std::string& paramY = std::string(), const std::string& paramZ = std::string(),
                                  const std::string& paramW = std::string());
    void AddMessage(const std::string& message) { m_Messages.push_back(message); }

    std::vector<std::string> m_Messages;
    // Why the last parse stopped early, when the depth limit stopped it.
    std::string m_DepthError;
    Effect* m_pEffect = nullptr; // the caller's
    Technique m_Technique;
    Pass m_Pass;
    int m_nPassIndex = 0;
    // Textures of the pass: {stage, variable name}.
    std::vector<std::pair<int, std::string>> m_SamplerDeclarations;

    struct NamedVertexShader
    {
        ComPtr<IDirect3DVertexShader9> pShader;
        ComPtr<IDirect3DVertexDeclaration9> pDeclaration;
        std::vector<std::string> semantics;
    };

    // The declaration last read, ended by D3DDECL_END; empty before the
    // first.
    std::vector<D3DVERTEXELEMENT9> m_VertexElements;
    std::vector<std::string> m_SemanticNames;
    std::map<uint32_t, uint32_t> m_UsageCounters;
    uint32_t m_nStreamIndex = 0;
    uint16_t m_nStreamOffset = 0;
    std::string m_ShaderName;
    int64_t m_nVertexRegister = 0;
    int64_t m_nPixelRegister = 0;
    std::map<std::string, NamedVertexShader> m_NamedVertexShaders;
    std::map<std::string, ComPtr<IDirect3DPixelShader9>> m_NamedPixelShaders;
    std::string m_SelectorName;
    uint32_t m_nSelectorValue = 0;
    int32_t m_nSelectorDefault = -1;
    std::vector<ConstantDeclaration> m_VertexConstantDeclarations;
    std::vector<ConstantDeclaration> m_PixelConstantDeclarations;
};

// Whether the value is "Variable:" (any case) followed by a name, which may
// be empty; the name goes to pName.
bool IsVariableReference(const char* pszValue, std::string* pName);
