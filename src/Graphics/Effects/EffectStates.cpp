/*
 * Turns the state names and values written in effect files into the numbers Direct3D 9 expects. A
 * caller looks up a state's name first, then passes the number to the matching value parser, which
 * picks a form for that state and reads the text by it. On failure the result is 0 and the
 * expected string receives a description of what would have been accepted. Since 0 is also a
 * proper value, a caller tells the two apart by passing in an empty string and testing it
 * afterwards. The number readers report by return value instead.
 */
#include "Graphics/Effects/EffectStates.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "Graphics/DeviceStateNames.h"

namespace
{
// Rows must be in upper case, because Lookup raises only the searched text; a row with a
// lower-case letter could not be found.
struct NamedValue
{
    const char* pszName;
    uint32_t nValue;
};

// An upper-case name table in byte order, with the expected text of a miss.
class NameTable
{
public:
    template <size_t N>
    explicit NameTable(const NamedValue (&rows)[N])
    {
        for (const NamedValue& row : rows)
            m_Values.emplace(row.pszName, row.nValue);
        // Walking the map gives the names sorted, so the depth-buffer table yields "FALSE, TRUE,
        // USEW" whatever the order of its rows.
        for (const auto& [name, nValue] : m_Values)
            m_Expected += (m_Expected.empty() ? "" : ", ") + name;
    }

    // Ignores case and compares the whole text, spaces included. A hit leaves expected untouched;
    // a miss appends the name list and returns 0, so whatever expected already held stays in
    // front.
    uint32_t Lookup(const std::string& text, std::string& expected) const
    {
        std::string upper = text;
        // toupper is undefined for negative values other than EOF, so bytes above 127 go through
        // unsigned char first.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const auto found = m_Values.find(upper);
        if (found != m_Values.end())
            return found->second;
        expected += m_Expected;
        return 0;
    }
    size_t Size() const { return m_Values.size(); }

private:
    std::map<std::string, uint32_t> m_Values;
    std::string m_Expected;
};

// Both parameters are used with # or ##, which take them unexpanded, so ROW(D3DZB_, TRUE) stays
// "TRUE" and D3DZB_TRUE even where TRUE is a macro.
#define ROW(prefix, name)                                                                                              \
    {                                                                                                                  \
#name, static_cast < uint32_t>(prefix##name)                                                                   \
    }

// --- State names ---------------------------------------------------------
const NamedValue kTextureStageStates[] = {
    ROW(D3DTSS_, COLOROP),        ROW(D3DTSS_, COLORARG1),
    ROW(D3DTSS_, COLORARG2),      ROW(D3DTSS_, ALPHAOP),
    ROW(D3DTSS_, ALPHAARG1),      ROW(D3DTSS_, ALPHAARG2),
    ROW(D3DTSS_, BUMPENVMAT00),   ROW(D3DTSS_, BUMPENVMAT01),
    ROW(D3DTSS_, BUMPENVMAT10),   ROW(D3DTSS_, BUMPENVMAT11),
    ROW(D3DTSS_, TEXCOORDINDEX),  ROW(D3DTSS_, BUMPENVLSCALE),
    ROW(D3DTSS_, BUMPENVLOFFSET), ROW(D3DTSS_, TEXTURETRANSFORMFLAGS),
    ROW(D3DTSS_, COLORARG0),      ROW(D3DTSS_, ALPHAARG0),
    ROW(D3DTSS_, RESULTARG),
};
// Counting the rows stops the build when one is dropped or added by accident; a deliberate new row
// needs the number raised.
static_assert(sizeof(kTextureStageStates) / sizeof(NamedValue) == 17, "texture-stage state names");

const NamedValue kSamplerStates[] = {
    ROW(D3DSAMP_, ADDRESSU),    ROW(D3DSAMP_, ADDRESSV),      ROW(D3DSAMP_, ADDRESSW),  ROW(D3DSAMP_, BORDERCOLOR),
    ROW(D3DSAMP_, MAGFILTER),   ROW(D3DSAMP_, MINFILTER),     ROW(D3DSAMP_, MIPFILTER), ROW(D3DSAMP_, MIPMAPLODBIAS),
    ROW(D3DSAMP_, MAXMIPLEVEL), ROW(D3DSAMP_, MAXANISOTROPY),
};
static_assert(sizeof(kSamplerStates) / sizeof(NamedValue) == 10, "sampler state names");

// Direct3D's states up to BLENDOP plus DEPTHBIAS; the point-size names go
// without the underscore.
const NamedValue kRenderStates[] = {
    ROW(D3DRS_, ZENABLE),
    ROW(D3DRS_, FILLMODE),
    ROW(D3DRS_, SHADEMODE),
    ROW(D3DRS_, ZWRITEENABLE),
    ROW(D3DRS_, ALPHATESTENABLE),
    ROW(D3DRS_, LASTPIXEL),
    ROW(D3DRS_, SRCBLEND),
    ROW(D3DRS_, DESTBLEND),
    ROW(D3DRS_, CULLMODE),
    ROW(D3DRS_, ZFUNC),
    ROW(D3DRS_, ALPHAREF),
    ROW(D3DRS_, ALPHAFUNC),
    ROW(D3DRS_, DITHERENABLE),
    ROW(D3DRS_, ALPHABLENDENABLE),
    ROW(D3DRS_, FOGENABLE),
    ROW(D3DRS_, SPECULARENABLE),
    ROW(D3DRS_, FOGCOLOR),
    ROW(D3DRS_, FOGTABLEMODE),
    ROW(D3DRS_, FOGSTART),
    ROW(D3DRS_, FOGEND),
    ROW(D3DRS_, FOGDENSITY),
    ROW(D3DRS_, DEPTHBIAS),
    ROW(D3DRS_, RANGEFOGENABLE),
    ROW(D3DRS_, STENCILENABLE),
    ROW(D3DRS_, STENCILFAIL),
    ROW(D3DRS_, STENCILZFAIL),
    ROW(D3DRS_, STENCILPASS),
    ROW(D3DRS_, STENCILFUNC),
    ROW(D3DRS_, STENCILREF),
    ROW(D3DRS_, STENCILMASK),
    ROW(D3DRS_, STENCILWRITEMASK),
    ROW(D3DRS_, TEXTUREFACTOR),
    ROW(D3DRS_, WRAP0),
    ROW(D3DRS_, WRAP1),
    ROW(D3DRS_, WRAP2),
    ROW(D3DRS_, WRAP3),
    ROW(D3DRS_, WRAP4),
    ROW(D3DRS_, WRAP5),
    ROW(D3DRS_, WRAP6),
    ROW(D3DRS_, WRAP7),
    ROW(D3DRS_, CLIPPING),
    ROW(D3DRS_, LIGHTING),
    ROW(D3DRS_, AMBIENT),
    ROW(D3DRS_, FOGVERTEXMODE),
    ROW(D3DRS_, COLORVERTEX),
    ROW(D3DRS_, LOCALVIEWER),
    ROW(D3DRS_, NORMALIZENORMALS),
    ROW(D3DRS_, DIFFUSEMATERIALSOURCE),
    ROW(D3DRS_, SPECULARMATERIALSOURCE),
    ROW(D3DRS_, AMBIENTMATERIALSOURCE),
    ROW(D3DRS_, EMISSIVEMATERIALSOURCE),
    ROW(D3DRS_, VERTEXBLEND),
    ROW(D3DRS_, CLIPPLANEENABLE),
    ROW(D3DRS_, POINTSIZE),
    {"POINTSIZEMIN", D3DRS_POINTSIZE_MIN},
    ROW(D3DRS_, POINTSPRITEENABLE),
    ROW(D3DRS_, POINTSCALEENABLE),
    {"POINTSCALEA", D3DRS_POINTSCALE_A},
    {"POINTSCALEB", D3DRS_POINTSCALE_B},
    {"POINTSCALEC", D3DRS_POINTSCALE_C},
    ROW(D3DRS_, MULTISAMPLEANTIALIAS),
    ROW(D3DRS_, MULTISAMPLEMASK),
    ROW(D3DRS_, PATCHEDGESTYLE),
    ROW(D3DRS_, DEBUGMONITORTOKEN),
    {"POINTSIZEMAX", D3DRS_POINTSIZE_MAX},
    ROW(D3DRS_, INDEXEDVERTEXBLENDENABLE),
    ROW(D3DRS_, COLORWRITEENABLE),
    ROW(D3DRS_, TWEENFACTOR),
    ROW(D3DRS_, BLENDOP),
};
static_assert(sizeof(kRenderStates) / sizeof(NamedValue) == 69, "render state names");

const NamedValue kTransforms[] = {
    ROW(D3DTS_, VIEW),     ROW(D3DTS_, PROJECTION), ROW(D3DTS_, TEXTURE0), ROW(D3DTS_, TEXTURE1), ROW(D3DTS_, TEXTURE2),
    ROW(D3DTS_, TEXTURE3), ROW(D3DTS_, TEXTURE4),   ROW(D3DTS_, TEXTURE5), ROW(D3DTS_, TEXTURE6), ROW(D3DTS_, TEXTURE7),
};

// --- Value names -----------------------------------------------------------
const NamedValue kTextureOps[] = {
    ROW(D3DTOP_, DISABLE),
    ROW(D3DTOP_, SELECTARG1),
    ROW(D3DTOP_, SELECTARG2),
    ROW(D3DTOP_, MODULATE),
    ROW(D3DTOP_, MODULATE2X),
    ROW(D3DTOP_, MODULATE4X),
    ROW(D3DTOP_, ADD),
    ROW(D3DTOP_, ADDSIGNED),
    ROW(D3DTOP_, ADDSIGNED2X),
    ROW(D3DTOP_, SUBTRACT),
    ROW(D3DTOP_, ADDSMOOTH),
    ROW(D3DTOP_, BLENDDIFFUSEALPHA),
    ROW(D3DTOP_, BLENDTEXTUREALPHA),
    ROW(D3DTOP_, BLENDFACTORALPHA),
    ROW(D3DTOP_, BLENDTEXTUREALPHAPM),
    ROW(D3DTOP_, BLENDCURRENTALPHA),
    ROW(D3DTOP_, PREMODULATE),
    {"MODULATEALPHAADDCOLOR", D3DTOP_MODULATEALPHA_ADDCOLOR},
    {"MODULATECOLORADDALPHA", D3DTOP_MODULATECOLOR_ADDALPHA},
    {"MODULATEINVALPHAADDCOLOR", D3DTOP_MODULATEINVALPHA_ADDCOLOR},
    {"MODULATEINVCOLORADDALPHA", D3DTOP_MODULATEINVCOLOR_ADDALPHA},
    ROW(D3DTOP_, BUMPENVMAP),
    ROW(D3DTOP_, BUMPENVMAPLUMINANCE),
    ROW(D3DTOP_, DOTPRODUCT3),
    ROW(D3DTOP_, MULTIPLYADD),
    ROW(D3DTOP_, LERP),
};
// The names joined from two words drop Direct3D's underscore: MODULATEALPHAADDCOLOR is found,
// MODULATEALPHA_ADDCOLOR is a miss.
static_assert(sizeof(kTextureOps) / sizeof(NamedValue) == 26, "texture operations");

const NamedValue kTextureArgs[] = {
    ROW(D3DTA_, DIFFUSE),  ROW(D3DTA_, CURRENT), ROW(D3DTA_, TEXTURE),    ROW(D3DTA_, TFACTOR),
    ROW(D3DTA_, SPECULAR), ROW(D3DTA_, TEMP),    ROW(D3DTA_, SELECTMASK),
};
const NamedValue kTexCoordFlags[] = {
    ROW(D3DTSS_TCI_, CAMERASPACENORMAL),
    ROW(D3DTSS_TCI_, CAMERASPACEPOSITION),
    ROW(D3DTSS_TCI_, CAMERASPACEREFLECTIONVECTOR),
};
// Joined flags work only in the exact spellings listed, since Lookup does not split at the bar.
// "COUNT2|PROJECTED" gives 2 | 256 = 258, while "PROJECTED|COUNT2" or a version with spaces is a
// miss.
const NamedValue kTransformFlags[] = {
    ROW(D3DTTFF_, DISABLE),
    ROW(D3DTTFF_, COUNT1),
    ROW(D3DTTFF_, COUNT2),
    ROW(D3DTTFF_, COUNT3),
    ROW(D3DTTFF_, COUNT4),
    ROW(D3DTTFF_, PROJECTED),
    {"COUNT1|PROJECTED", D3DTTFF_COUNT1 | D3DTTFF_PROJECTED},
    {"COUNT2|PROJECTED", D3DTTFF_COUNT2 | D3DTTFF_PROJECTED},
    {"COUNT3|PROJECTED", D3DTTFF_COUNT3 | D3DTTFF_PROJECTED},
    {"COUNT4|PROJECTED", D3DTTFF_COUNT4 | D3DTTFF_PROJECTED},
};
const NamedValue kAddressModes[] = {
    ROW(D3DTADDRESS_, WRAP),   ROW(D3DTADDRESS_, MIRROR),     ROW(D3DTADDRESS_, CLAMP),
    ROW(D3DTADDRESS_, BORDER), ROW(D3DTADDRESS_, MIRRORONCE),
};
const NamedValue kFilters[] = {
    ROW(D3DTEXF_, NONE),
    ROW(D3DTEXF_, POINT),
    ROW(D3DTEXF_, LINEAR),
    ROW(D3DTEXF_, ANISOTROPIC),
};
const NamedValue kDepthBuffering[] = {ROW(D3DZB_, FALSE), ROW(D3DZB_, TRUE), ROW(D3DZB_, USEW)};
const NamedValue kFillModes[] = {ROW(D3DFILL_, POINT), ROW(D3DFILL_, WIREFRAME), ROW(D3DFILL_, SOLID)};
const NamedValue kShadeModes[] = {ROW(D3DSHADE_, FLAT), ROW(D3DSHADE_, GOURAUD), ROW(D3DSHADE_, PHONG)};
const NamedValue kBlends[] = {
    ROW(D3DBLEND_, ZERO),
    ROW(D3DBLEND_, ONE),
    ROW(D3DBLEND_, SRCCOLOR),
    ROW(D3DBLEND_, INVSRCCOLOR),
    ROW(D3DBLEND_, SRCALPHA),
    ROW(D3DBLEND_, INVSRCALPHA),
    ROW(D3DBLEND_, DESTALPHA),
    ROW(D3DBLEND_, INVDESTALPHA),
    ROW(D3DBLEND_, DESTCOLOR),
    ROW(D3DBLEND_, INVDESTCOLOR),
    ROW(D3DBLEND_, SRCALPHASAT),
    ROW(D3DBLEND_, BOTHSRCALPHA),
    ROW(D3DBLEND_, BOTHINVSRCALPHA),
};
const NamedValue kCullModes[] = {ROW(D3DCULL_, NONE), ROW(D3DCULL_, CW), ROW(D3DCULL_, CCW)};
const NamedValue kComparisons[] = {
    ROW(D3DCMP_, NEVER),   ROW(D3DCMP_, LESS),     ROW(D3DCMP_, EQUAL),        ROW(D3DCMP_, LESSEQUAL),
    ROW(D3DCMP_, GREATER), ROW(D3DCMP_, NOTEQUAL), ROW(D3DCMP_, GREATEREQUAL), ROW(D3DCMP_, ALWAYS),
};
const NamedValue kFogModes[] = {ROW(D3DFOG_, NONE), ROW(D3DFOG_, EXP), ROW(D3DFOG_, EXP2), ROW(D3DFOG_, LINEAR)};
const NamedValue kStencilOps[] = {
    ROW(D3DSTENCILOP_, KEEP),    ROW(D3DSTENCILOP_, ZERO),   ROW(D3DSTENCILOP_, REPLACE), ROW(D3DSTENCILOP_, INCRSAT),
    ROW(D3DSTENCILOP_, DECRSAT), ROW(D3DSTENCILOP_, INVERT), ROW(D3DSTENCILOP_, INCR),    ROW(D3DSTENCILOP_, DECR),
};
const NamedValue kMaterialSources[] = {ROW(D3DMCS_, MATERIAL), ROW(D3DMCS_, COLOR1), ROW(D3DMCS_, COLOR2)};
const NamedValue kVertexBlends[] = {
    {"DISABLE", D3DVBF_DISABLE},   {"1WEIGHTS", D3DVBF_1WEIGHTS}, {"2WEIGHTS", D3DVBF_2WEIGHTS},
    {"3WEIGHTS", D3DVBF_3WEIGHTS}, {"TWEENING", D3DVBF_TWEENING}, {"0WEIGHTS", D3DVBF_0WEIGHTS},
};
const NamedValue kPatchEdges[] = {ROW(D3DPATCHEDGE_, DISCRETE), ROW(D3DPATCHEDGE_, CONTINUOUS)};
// ENABLE is 0 and DISABLE is 1 in Direct3D, the reverse of the usual reading, so a returned 0 here
// can be a successful result.
const NamedValue kDebugTokens[] = {ROW(D3DDMT_, ENABLE), ROW(D3DDMT_, DISABLE)};
const NamedValue kBlendOps[] = {
    ROW(D3DBLENDOP_, ADD), ROW(D3DBLENDOP_, SUBTRACT), ROW(D3DBLENDOP_, REVSUBTRACT),
    ROW(D3DBLENDOP_, MIN), ROW(D3DBLENDOP_, MAX),
};

// --- Vertex declarations ---------------------------------------------------
const NamedValue kDeclarationTypes[] = {
    ROW(D3DDECLTYPE_, FLOAT1),       ROW(D3DDECLTYPE_, FLOAT2), ROW(D3DDECLTYPE_, FLOAT3), ROW(D3DDECLTYPE_, FLOAT4),
    {"COLOR", D3DDECLTYPE_D3DCOLOR}, ROW(D3DDECLTYPE_, UBYTE4), ROW(D3DDECLTYPE_, SHORT2), ROW(D3DDECLTYPE_, SHORT4),
};
const NamedValue kDeclarationUsages[] = {
    ROW(D3DDECLUSAGE_, POSITION), ROW(D3DDECLUSAGE_, BLENDWEIGHT), ROW(D3DDECLUSAGE_, BLENDINDICES),
    ROW(D3DDECLUSAGE_, NORMAL),   ROW(D3DDECLUSAGE_, TEXCOORD),    ROW(D3DDECLUSAGE_, TANGENT),
    ROW(D3DDECLUSAGE_, BINORMAL), ROW(D3DDECLUSAGE_, COLOR),
};
#undef ROW

// --- Value forms -------------------------------------------------------------
enum class Form
{
    Named,
    Integer,
    // The text is a float, the result its 32-bit pattern, as Direct3D takes float states through a
    // DWORD.
    Float,
    Boolean,
    // Either a number or the name of a generated coordinate source.
    TexCoordIndex,
};

struct ValueForm
{
    Form form;
    const NameTable* pTable; // Named only
};

// Tables are made on first use by a thread-safe static initialisation.
#define TABLE(rows)                                                                                                    \
    []() -> const NameTable*                                                                                           \
    {                                                                                                                  \
        static const NameTable s_Table(rows);                                                                          \
        return &s_Table;                                                                                               \
    }()

// Each written TABLE has its own lambda and so its own static table; calls through this function
// share one.
const NameTable& TexCoordFlagTable()
{
    return *TABLE(kTexCoordFlags);
}

ValueForm TextureStageForm(uint32_t nState)
{
    switch (nState)
    {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP: return {Form::Named, TABLE(kTextureOps)};
    case D3DTSS_COLORARG0:
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_RESULTARG: return {Form::Named, TABLE(kTextureArgs)};
    case D3DTSS_TEXCOORDINDEX: return {Form::TexCoordIndex, nullptr};
    case D3DTSS_TEXTURETRANSFORMFLAGS: return {Form::Named, TABLE(kTransformFlags)};
    // Left for this case among the named states are the four BUMPENVMAT entries, BUMPENVLSCALE and
    // BUMPENVLOFFSET, which Direct3D reads as float bits.
    default: return {Form::Float, nullptr};
    }
}

ValueForm SamplerForm(uint32_t nState)
{
    switch (nState)
    {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
    case D3DSAMP_ADDRESSW: return {Form::Named, TABLE(kAddressModes)};
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
    case D3DSAMP_MIPFILTER: return {Form::Named, TABLE(kFilters)};
    case D3DSAMP_MIPMAPLODBIAS: return {Form::Float, nullptr};
    // Among the named states this leaves BORDERCOLOR, MAXMIPLEVEL and MAXANISOTROPY, so a border
    // colour is written as a number such as 0xFF000000.
    default: return {Form::Integer, nullptr};
    }
}

ValueForm RenderForm(uint32_t nState)
{
    // The two predicates are asked first, so a state they claim never reaches the switch, even if
    // it has a case there. A state gets a name table only when both turn it down.
    if (IsBooleanRenderState(static_cast<int>(nState)))
        return {Form::Boolean, nullptr};
    if (IsFloatRenderState(static_cast<int>(nState)))
        return {Form::Float, nullptr};
    switch (nState)
    {
    case D3DRS_ZENABLE: return {Form::Named, TABLE(kDepthBuffering)};
    case D3DRS_FILLMODE: return {Form::Named, TABLE(kFillModes)};
    case D3DRS_SHADEMODE: return {Form::Named, TABLE(kShadeModes)};
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND: return {Form::Named, TABLE(kBlends)};
    case D3DRS_CULLMODE: return {Form::Named, TABLE(kCullModes)};
    case D3DRS_ZFUNC:
    case D3DRS_ALPHAFUNC:
    case D3DRS_STENCILFUNC: return {Form::Named, TABLE(kComparisons)};
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE: return {Form::Named, TABLE(kFogModes)};
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS: return {Form::Named, TABLE(kStencilOps)};
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE: return {Form::Named, TABLE(kMaterialSources)};
    case D3DRS_VERTEXBLEND: return {Form::Named, TABLE(kVertexBlends)};
    case D3DRS_PATCHEDGESTYLE: return {Form::Named, TABLE(kPatchEdges)};
    case D3DRS_DEBUGMONITORTOKEN: return {Form::Named, TABLE(kDebugTokens)};
    case D3DRS_BLENDOP: return {Form::Named, TABLE(kBlendOps)};
    default: return {Form::Integer, nullptr};
    }
}

// The expected string must come in empty: the named form appends to it and the other forms
// overwrite it, and in both cases it is left alone on success.
uint32_t ParseValue(const ValueForm& form, const std::string& text, std::string& expected)
{
    switch (form.form)
    {
    case Form::Named: return form.pTable->Lookup(text, expected);
    case Form::Integer:
    {
        uint32_t nValue = 0;
        if (!ParseEffectInteger(text, nValue))
            expected = "dec or hex number";
        return nValue;
    }
    case Form::Float:
    {
        float fValue = 0.0f;
        if (!ParseEffectFloat(text, fValue))
        {
            expected = "float number";
            return 0;
        }
        uint32_t nBits = 0;
        // Copies the bits instead of converting the value: "1.0" becomes 0x3F800000, not 1. memcpy
        // does this without breaking the aliasing rules.
        std::memcpy(&nBits, &fValue, sizeof(nBits));
        return nBits;
    }
    case Form::Boolean:
    {
        // The name list Lookup would report goes into a scratch string, whose only use is to show
        // a miss; the message has its own wording.
        std::string unused;
        static const NamedValue kBooleans[] = {{"FALSE", 0}, {"TRUE", 1}};
        const uint32_t nValue = TABLE(kBooleans)->Lookup(text, unused);
        if (!unused.empty())
            expected = "TRUE or FALSE";
        return nValue;
    }
    case Form::TexCoordIndex:
    {
        uint32_t nValue = 0;
        // Numbers are tried first: "2" selects coordinate set 2, and "CAMERASPACENORMAL", which
        // has no leading digit, falls through to the names and gives 0x10000. Names cannot be
        // joined with an index; 0x10001 says the same as a number.
        if (ParseEffectInteger(text, nValue))
            return nValue;
        std::string flags;
        nValue = TexCoordFlagTable().Lookup(text, flags);
        if (!flags.empty())
            expected = "Dec or Hex number or " + flags;
        return nValue;
    }
    }
    return 0;
}

// Through 64 bits, so a colour such as 0xFF808080 keeps its top bit (a
// 32-bit "%i" may stop at 0x7FFFFFFF); a minus sign wraps as "%i" and "%u"
// do.
bool ParseLow32Bits(const std::string& text, int nBase, uint32_t& nValue)
{
    const char* pszText = text.c_str();
    char* pEnd = nullptr;
    // strtoull skips leading white space and stops at the first character that does not fit, so
    // "16 px" gives 16. "-1" wraps to 64 one bits, of which the cast keeps 0xFFFFFFFF.
    const unsigned long long nWide = std::strtoull(pszText, &pEnd, nBase);
    if (pEnd == pszText)
        return false;
    nValue = static_cast<uint32_t>(nWide);
    return true;
}
} // namespace

// Base 0 lets the prefix decide: "10" is ten, "0x10" sixteen and "010" eight.
bool ParseEffectInteger(const std::string& text, uint32_t& nValue)
{
    return ParseLow32Bits(text, 0, nValue);
}

// Always decimal: "010" is ten here, and "0x10" gives 0 because reading stops at the x.
bool ParseEffectUnsigned(const std::string& text, uint32_t& nValue)
{
    return ParseLow32Bits(text, 10, nValue);
}

// Returns the position after the number, so a caller can go on reading a list from there, or null
// when no number starts the text. fValue is written only on success. from_chars ignores the
// locale, so the decimal separator is a point everywhere.
const char* ReadEffectFloat(const char* pszText, float& fValue)
{
    const char* p = pszText;
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // from_chars takes no plus sign and no white space.
    const bool bPlus = *p == '+';
    if (bPlus)
        ++p;
    // Without this check "+-5" would be read as -5, since the plus has already been stepped over.
    if (bPlus && *p == '-')
        return nullptr;
    // Read as a double first, so values too large for a float arrive as finite numbers and are
    // sorted out below.
    double fWide = 0;
    const char* pEnd = p + std::strlen(p);
    const std::from_chars_result result = std::from_chars(p, pEnd, fWide, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return nullptr;
    if (result.ec == std::errc::result_out_of_range)
    {
        // Past even a double: the exponent's sign tells which way.
        const char* pExponent = std::find_if(p, result.ptr, [](char c) { return c == 'e' || c == 'E'; });
        // from_chars leaves fWide untouched when out of range, so the value is set here: "1e-400"
        // gives 0 and "1e400" infinity. The sign is put back afterwards, which makes "-1e-400" a
        // negative zero.
        fWide = pExponent + 1 < result.ptr && pExponent[1] == '-' ? 0.0 : HUGE_VAL;
        if (*p == '-')
            fWide = -fWide;
    }
    // Converting a finite double outside the float range is undefined in C++, so 1e39 is turned
    // into infinity by hand. Infinities and NaN, which from_chars also accepts as words, pass
    // through the plain cast.
    if (std::isfinite(fWide) && std::fabs(fWide) > FLT_MAX)
        fValue = fWide > 0 ? HUGE_VALF : -HUGE_VALF;
    else
        fValue = static_cast<float>(fWide);
    return result.ptr;
}

// Only the start of the text has to be a number: "0.5f" gives 0.5. On failure fValue stays as it
// was.
bool ParseEffectFloat(const std::string& text, float& fValue)
{
    float fRead = 0.0f;
    if (!ReadEffectFloat(text.c_str(), fRead))
        return false;
    fValue = fRead;
    return true;
}

uint32_t LookupTextureStageState(const std::string& name, std::string& expected)
{
    return TABLE(kTextureStageStates)->Lookup(name, expected);
}

uint32_t ParseTextureStageStateValue(uint32_t nState, const std::string& text, std::string& expected)
{
    return ParseValue(TextureStageForm(nState), text, expected);
}

uint32_t LookupSamplerState(const std::string& name, std::string& expected)
{
    return TABLE(kSamplerStates)->Lookup(name, expected);
}

// For MAGFILTER "linear" gives 2; for MIPMAPLODBIAS "-0.5" gives the float bits 0xBF000000.
uint32_t ParseSamplerStateValue(uint32_t nState, const std::string& text, std::string& expected)
{
    return ParseValue(SamplerForm(nState), text, expected);
}

uint32_t LookupRenderState(const std::string& name, std::string& expected)
{
    return TABLE(kRenderStates)->Lookup(name, expected);
}

uint32_t ParseRenderStateValue(uint32_t nState, const std::string& text, std::string& expected)
{
    return ParseValue(RenderForm(nState), text, expected);
}

uint32_t LookupTransform(const std::string& name, std::string& expected)
{
    return TABLE(kTransforms)->Lookup(name, expected);
}

// FLOAT1 is 0, the same number a miss returns, so only expected shows whether the name was known.
// A packed colour is written "COLOR", not "D3DCOLOR".
uint32_t LookupDeclarationType(const std::string& name, std::string& expected)
{
    return TABLE(kDeclarationTypes)->Lookup(name, expected);
}

uint32_t LookupDeclarationUsage(const std::string& name, std::string& expected)
{
    return TABLE(kDeclarationUsages)->Lookup(name, expected);
}

uint32_t DeclarationTypeSize(uint32_t nType)
{
    // Bytes per element, indexed by the Direct3D type number: FLOAT1 to FLOAT4 are 0 to 3, then
    // D3DCOLOR, UBYTE4, SHORT2 and SHORT4 as 4 to 7. The order must follow those numbers. FLOAT3
    // is 2 and gives 12.
    static const uint32_t kSizes[] = {4, 8, 12, 16, 4, 4, 4, 8};
    // Types past SHORT4, such as D3DDECLTYPE_UNUSED, give 0 instead of reading beyond the array.
    return nType < sizeof(kSizes) / sizeof(kSizes[0]) ? kSizes[nType] : 0;
}
