// The fixed-function elements of effect files, one table of (element,
// State, Value) and the entry or message each gives.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "EffectTestSupport.h"
#include "Graphics/Effects/EffectStates.h"

namespace
{
// Puts single fixed-function elements through the effect loader and compares the one entry or the
// one message with a table row. Document wraps the element into a minimal effect, FindEntry takes
// the entry out of the pass list that belongs to the element, and the row's message decides which
// outcome is checked. A second test calls the number parsers directly, also under another numeric
// locale, which it must put back because the locale belongs to the whole process. The names below
// are the sorted list that the message for an unknown render state prints, so a newly supported
// state must be added here at its alphabetical place.
constexpr const char* kAllRenderStates =
    "ALPHABLENDENABLE, ALPHAFUNC, ALPHAREF, ALPHATESTENABLE, AMBIENT, AMBIENTMATERIALSOURCE, BLENDOP, CLIPPING, "
    "CLIPPLANEENABLE, COLORVERTEX, COLORWRITEENABLE, CULLMODE, DEBUGMONITORTOKEN, DEPTHBIAS, DESTBLEND, "
    "DIFFUSEMATERIALSOURCE, DITHERENABLE, EMISSIVEMATERIALSOURCE, FILLMODE, FOGCOLOR, FOGDENSITY, FOGENABLE, "
    "FOGEND, FOGSTART, FOGTABLEMODE, FOGVERTEXMODE, INDEXEDVERTEXBLENDENABLE, LASTPIXEL, LIGHTING, LOCALVIEWER, "
    "MULTISAMPLEANTIALIAS, MULTISAMPLEMASK, NORMALIZENORMALS, PATCHEDGESTYLE, POINTSCALEA, POINTSCALEB, "
    "POINTSCALEC, POINTSCALEENABLE, POINTSIZE, POINTSIZEMAX, POINTSIZEMIN, POINTSPRITEENABLE, RANGEFOGENABLE, "
    "SHADEMODE, SPECULARENABLE, SPECULARMATERIALSOURCE, SRCBLEND, STENCILENABLE, STENCILFAIL, STENCILFUNC, "
    "STENCILMASK, STENCILPASS, STENCILREF, STENCILWRITEMASK, STENCILZFAIL, TEXTUREFACTOR, TWEENFACTOR, "
    "VERTEXBLEND, WRAP0, WRAP1, WRAP2, WRAP3, WRAP4, WRAP5, WRAP6, WRAP7, ZENABLE, ZFUNC, ZWRITEENABLE";

// A row describes either an accepted element or a refused one. An empty message means accepted,
// and in refused rows the numbers are unused zeros.
struct Row
{
    const char* pszElement;
    // Pasted into the tag as written. An empty string tests an element without attributes.
    const char* pszAttributes;
    // The entry: state (or stage for a texture) and value; a variable's
    // name instead of the value when pszVariable is set.
    uint32_t nState;
    // The raw 32 bits of the value. For states that take a float these are the float's bits, so
    // 1.0 is 0x3F800000.
    uint32_t nValue;
    // Null for literal values. When set, nValue is not compared.
    const char* pszVariable;
    // Set when the element is refused.
    std::string message;
};

// Builds the smallest document around one element, so a message or entry can only come from that
// element.
std::string Document(const Row& row)
{
    const std::string element = std::string("<") + row.pszElement + " " + row.pszAttributes + "/>";
    // Render states and transforms stand directly in the pass. The other elements belong inside a
    // Stage.
    const bool bInStage = std::string(row.pszElement) != "RenderState" && std::string(row.pszElement) != "Transform";
    // The empty Stage in front makes the tested one stage 1, so an index that wrongly stays 0 is
    // noticed.
    return "<Effect><Technique><Pass><Stage/>" + (bInStage ? "<Stage>" + element + "</Stage>" : element) +
           "</Pass></Technique></Effect>";
}

// The one entry the pass holds, as (state, variable).
bool FindEntry(const Pass& pass, const std::string& element, uint32_t& nState, EffectVariablePtr& pVariable)
{
    // Every branch asks for exactly one entry. With none or several, no branch applies and
    // pVariable stays as the caller passed it.
    if (element == "TextureStageState" && pass.GetTextureStageStates().size() == 1)
    {
        // The stage is checked here, since nState carries the state type for this element.
        EXPECT_EQ(pass.GetTextureStageStates()[0].nStage, 1u);
        nState = pass.GetTextureStageStates()[0].nType;
        pVariable = pass.GetTextureStageStates()[0].pVariable;
    }
    else if (element == "SamplerState" && pass.GetSamplerStates().size() == 1)
    {
        EXPECT_EQ(pass.GetSamplerStates()[0].nStage, 1u);
        nState = pass.GetSamplerStates()[0].nType;
        pVariable = pass.GetSamplerStates()[0].pVariable;
    }
    else if (element == "Texture" && pass.GetTextures().size() == 1)
    {
        // A texture has no state type, so the stage index is returned instead. Texture rows
        // therefore expect 1.
        nState = pass.GetTextures()[0].nStage;
        pVariable = pass.GetTextures()[0].pVariable;
    }
    else if (element == "RenderState" && pass.GetRenderStates().size() == 1)
    {
        nState = pass.GetRenderStates()[0].state;
        pVariable = pass.GetRenderStates()[0].pVariable;
    }
    else if (element == "Transform" && pass.GetTransforms().size() == 1)
    {
        nState = pass.GetTransforms()[0].transform;
        pVariable = pass.GetTransforms()[0].pVariable;
    }
    // Tells found from not found only if the caller passes an empty pVariable.
    return pVariable != nullptr;
}

// A refused element must leave exactly one message and no entry, while its technique and pass
// remain.
TEST(EffectStates, EachElementGivesItsEntryOrOneMessage)
{
    // Flags are combined only where the state allows it: count3|projected gives 3 + 256 = 259, but
    // Texture|Complement is refused as one unknown name. TexCoordIndex takes a number or a name,
    // so 0x10001 is stored as 65537. AlphaRef -1 wraps to 0xFFFFFFFF, and DepthBias 0.25 is stored
    // as the float bits 0x3E800000.
    const Row rows[] = {
        {"TextureStageState", "State='ColorOp' Value='Modulate'", D3DTSS_COLOROP, D3DTOP_MODULATE, nullptr, ""},
        {"TextureStageState", "State='ColourOp' Value='Modulate'", 0, 0, nullptr,
         "Error: Find: ColourOp; expected: ALPHAARG0, ALPHAARG1, ALPHAARG2, ALPHAOP, BUMPENVLOFFSET, BUMPENVLSCALE, "
         "BUMPENVMAT00, BUMPENVMAT01, BUMPENVMAT10, BUMPENVMAT11, COLORARG0, COLORARG1, COLORARG2, COLOROP, "
         "RESULTARG, TEXCOORDINDEX, TEXTURETRANSFORMFLAGS."},
        {"TextureStageState", "State='AlphaArg2' Value='TFactor'", D3DTSS_ALPHAARG2, D3DTA_TFACTOR, nullptr, ""},
        {"TextureStageState", "State='AlphaArg2' Value='Texture|Complement'", 0, 0, nullptr,
         "Error: Find: Texture|Complement; expected: CURRENT, DIFFUSE, SELECTMASK, SPECULAR, TEMP, TEXTURE, "
         "TFACTOR."},
        {"TextureStageState", "State='TexCoordIndex' Value='1'", D3DTSS_TEXCOORDINDEX, 1, nullptr, ""},
        {"TextureStageState", "State='TexCoordIndex' Value='0x10001'", D3DTSS_TEXCOORDINDEX, 65537, nullptr, ""},
        {"TextureStageState", "State='TexCoordIndex' Value='CameraSpaceNormal'", D3DTSS_TEXCOORDINDEX, 0x10000, nullptr,
         ""},
        {"TextureStageState", "State='TexCoordIndex' Value='SphereMap'", 0, 0, nullptr,
         "Error: Find: SphereMap; expected: Dec or Hex number or CAMERASPACENORMAL, CAMERASPACEPOSITION, "
         "CAMERASPACEREFLECTIONVECTOR."},
        {"TextureStageState", "State='TextureTransformFlags' Value='Count2'", D3DTSS_TEXTURETRANSFORMFLAGS, 2, nullptr,
         ""},
        {"TextureStageState", "State='TextureTransformFlags' Value='count3|projected'", D3DTSS_TEXTURETRANSFORMFLAGS,
         259, nullptr, ""},
        {"TextureStageState", "State='BumpEnvMat01' Value='0.5'", D3DTSS_BUMPENVMAT01, 0x3F000000, nullptr, ""},
        {"SamplerState", "State='BorderColor' Value='0x00000000'", D3DSAMP_BORDERCOLOR, 0, nullptr, ""},
        {"SamplerState", "State='BorderColor' Value='0xFF808080'", D3DSAMP_BORDERCOLOR, 0xFF808080, nullptr, ""},
        {"SamplerState", "State='MipMapLodBias' Value='-0.5'", D3DSAMP_MIPMAPLODBIAS, 0xBF000000, nullptr, ""},
        {"SamplerState", "State='MipMapLodBias' Value='half'", 0, 0, nullptr,
         "Error: Find: half; expected: float number."},
        {"SamplerState", "State='AddressU' Value='Variable:DiffuseAddressU'", D3DSAMP_ADDRESSU, 0, "DiffuseAddressU",
         ""},
        {"SamplerState", "State='SRGBTexture' Value='1'", 0, 0, nullptr,
         "Error: Find: SRGBTexture; expected: ADDRESSU, ADDRESSV, ADDRESSW, BORDERCOLOR, MAGFILTER, MAXANISOTROPY, "
         "MAXMIPLEVEL, MINFILTER, MIPFILTER, MIPMAPLODBIAS."},
        {"SamplerState", "State='MinFilter' Value='GaussianQuad'", 0, 0, nullptr,
         "Error: Find: GaussianQuad; expected: ANISOTROPIC, LINEAR, NONE, POINT."},
        {"RenderState", "State='FogEnable' Value='False'", D3DRS_FOGENABLE, 0, nullptr, ""},
        {"RenderState", "State='FogEnable' Value='Yes'", 0, 0, nullptr, "Error: Find: Yes; expected: TRUE or FALSE."},
        {"RenderState", "State='AlphaRef' Value='100'", D3DRS_ALPHAREF, 100, nullptr, ""},
        {"RenderState", "State='AlphaRef' Value='lots'", 0, 0, nullptr,
         "Error: Find: lots; expected: dec or hex number."},
        {"RenderState", "State='FogStart' Value='1'", D3DRS_FOGSTART, 0x3F800000, nullptr, ""},
        {"RenderState", "State='FogColor' Value='0xFF808080'", D3DRS_FOGCOLOR, 0xFF808080, nullptr, ""},
        {"RenderState", "State='TextureFactor' Value='0xFF808080'", D3DRS_TEXTUREFACTOR, 0xFF808080, nullptr, ""},
        {"RenderState", "State='AlphaRef' Value='-1'", D3DRS_ALPHAREF, 0xFFFFFFFF, nullptr, ""},
        {"RenderState", "State='PointSizeMin' Value='2'", D3DRS_POINTSIZE_MIN, 0x40000000, nullptr, ""},
        {"RenderState", "State='DepthBias' Value='0.25'", D3DRS_DEPTHBIAS, 0x3E800000, nullptr, ""},
        {"RenderState", "State='CullMode' Value='ccw'", D3DRS_CULLMODE, D3DCULL_CCW, nullptr, ""},
        {"RenderState", "State='VertexBlend' Value='0Weights'", D3DRS_VERTEXBLEND, D3DVBF_0WEIGHTS, nullptr, ""},
        {"RenderState", "State='TextureFactor' Value='Variable:TextureFactor'", D3DRS_TEXTUREFACTOR, 0, "TextureFactor",
         ""},
        {"RenderState", "State='SeparateAlphaBlendEnable' Value='True'", 0, 0, nullptr,
         std::string("Error: Find: SeparateAlphaBlendEnable; expected: ") + kAllRenderStates + "."},
        {"RenderState", "Value='True'", 0, 0, nullptr, "Error: RenderState without \"State\"; left out."},
        {"RenderState", "State='Lighting'", 0, 0, nullptr, "Error: RenderState without \"Value\"; left out."},
        {"TextureStageState", "State='ColorOp'", 0, 0, nullptr,
         "Error: TextureStageState without \"Value\"; left out."},
        {"Transform", "State='World' Value='Variable:World'", 0, 0, nullptr,
         "Error: Find World; Expected: PROJECTION, TEXTURE0, TEXTURE1, TEXTURE2, TEXTURE3, TEXTURE4, TEXTURE5, "
         "TEXTURE6, TEXTURE7, VIEW\n"},
        {"Transform", "State='Texture0' Value='0'", 0, 0, nullptr, "Transformation value must be variable\n"},
        {"Transform", "State='Texture1' Value='Variable:DiffuseTransform'", D3DTS_TEXTURE1, 0, "DiffuseTransform", ""},
        {"Transform", "Value='Variable:X'", 0, 0, nullptr, "Error: Transform without \"State\"; left out."},
        {"Texture", "Value='Diffuse'", 0, 0, nullptr, "Warning: Texture value is not a variable(\"Diffuse\")."},
        {"Texture", "Value='Variable:DiffuseMap'", 1, 0, "DiffuseMap", ""},
        {"Texture", "", 0, 0, nullptr, "Error: Texture without \"Value\"; left out."},
    };
    for (const Row& row : rows)
    {
        // Shows the whole document on failure, enough to repeat the row alone.
        SCOPED_TRACE(Document(row));
        // Each row is loaded into a new result, so messages and variables of earlier rows cannot
        // mix in.
        LoadedEffect loaded = LoadEffectText(Document(row));
        // Refused rows must load too: a bad element never fails the document.
        ASSERT_TRUE(loaded.bLoaded);
        ASSERT_EQ(loaded.effect.GetTechniqueCount(), 1);
        Technique& technique = loaded.effect.GetTechnique(0);
        ASSERT_EQ(technique.GetPassCount(), 1);
        uint32_t nState = 0;
        // Has to start empty in each round, as FindEntry reports success by it.
        EffectVariablePtr pVariable;
        const bool bEntry = FindEntry(technique.GetPass(0), row.pszElement, nState, pVariable);
        if (!row.message.empty())
        {
            // A refused element must not leave a half-filled entry behind.
            EXPECT_FALSE(bEntry);
            // Asserted before the index below, and it also catches a fault that is reported twice.
            ASSERT_EQ(loaded.messages.size(), 1u);
            EXPECT_EQ(loaded.messages[0], row.message);
            continue;
        }
        EXPECT_TRUE(loaded.messages.empty()) << loaded.messages[0];
        // Stops here without an entry, because the checks below use pVariable.
        ASSERT_TRUE(bEntry);
        EXPECT_EQ(nState, row.nState);
        if (row.pszVariable)
        {
            // Bound to the technique's variable, declared for pass 0.
            EXPECT_EQ(pVariable, technique.GetVariable(row.pszVariable));
            EXPECT_TRUE(technique.IsVariableUsedInPass(row.pszVariable, 0));
        }
        else
        {
            // Float states are compared through their bits as well, so one comparison serves every
            // literal.
            EXPECT_EQ(*pVariable->GetDword(), row.nValue);
            // A literal has no name in the effect, which sets it apart from a variable bound by
            // name.
            EXPECT_EQ(pVariable->GetEffectName(), "");
        }
    }
}

// Effect files write a point in fractions whatever language the program runs in, so the parsers
// must not follow the C locale.
TEST(EffectStates, IntegersAndFloatsIgnoreTheProgramsLocale)
{
    uint32_t nValue = 0;
    EXPECT_TRUE(ParseEffectInteger("0xFF808080", nValue));
    EXPECT_EQ(nValue, 0xFF808080u);
    // A leading zero means octal, so 010 is eight.
    EXPECT_TRUE(ParseEffectInteger("010", nValue));
    EXPECT_EQ(nValue, 8u);
    // The largest 32-bit value must pass whole and not be held at the signed maximum.
    EXPECT_TRUE(ParseEffectInteger("4294967295", nValue));
    EXPECT_EQ(nValue, 0xFFFFFFFFu);
    // Text without a leading number is refused, be it empty or starting with a letter.
    EXPECT_FALSE(ParseEffectInteger("", nValue));
    EXPECT_FALSE(ParseEffectInteger("x1", nValue));

    // A null locale only asks for the current name and changes nothing.
    const char* pszOld = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the next setlocale call may overwrite the string behind the pointer.
    const std::string old = pszOld ? pszOld : "C";
    // German uses a decimal comma. A parser that followed the locale would stop at the point in
    // -0.5 and return zero.
    std::setlocale(LC_NUMERIC, "German_Germany.1252");
    float fValue = 0.0f;
    EXPECT_TRUE(ParseEffectFloat("-0.5", fValue));
    EXPECT_EQ(fValue, -0.5f);
    // Restored before the remaining checks, so that they and later tests run under the earlier
    // locale.
    std::setlocale(LC_NUMERIC, old.c_str());
    EXPECT_FALSE(ParseEffectFloat("half", fValue));

    // What "%f" takes: infinities, values past the float's range, NaN.
    const struct
    {
        const char* pszText;
        // 1e39 is beyond a float but fits a double, while 1e999 is beyond both, and each must end
        // as infinity. 1e-999 is too small and becomes 0. In the seventh row the leading space and
        // plus sign are accepted and the trailing x is ignored.
        float fValue;
    } floats[] = {{"inf", HUGE_VALF}, {"-Infinity", -HUGE_VALF}, {"1e39", HUGE_VALF}, {"-1e39", -HUGE_VALF},
                  {"1e999", HUGE_VALF}, {"1e-999", 0.0f}, {" +2.5x", 2.5f}, {"1e-3", 0.001f}};
    for (const auto& row : floats)
    {
        SCOPED_TRACE(row.pszText);
        // An assertion, since after a failed parse fValue could still hold the number from the
        // previous row.
        ASSERT_TRUE(ParseEffectFloat(row.pszText, fValue));
        // Exact comparison works for infinities too, as equal infinities compare equal.
        EXPECT_EQ(fValue, row.fValue);
    }
    EXPECT_TRUE(ParseEffectFloat("nan", fValue));
    // NaN is unequal even to itself, so it cannot be a row in the table above.
    EXPECT_TRUE(std::isnan(fValue));
    // Only one sign is allowed.
    EXPECT_FALSE(ParseEffectFloat("+-1", fValue));
    EXPECT_FALSE(ParseEffectFloat("", fValue));

    // A literal constant takes them too.
    const LoadedEffect loaded = LoadEffectText("<Effect><Technique><Pass><PixelShaderConstant Register='0' "
                                               "Type='Float4' Value='(inf, 1e39, -0.5, nan)'/></Pass></Technique>"
                                               "</Effect>");
    // Must hold before the constant is indexed. A refused literal would leave the list empty.
    ASSERT_TRUE(loaded.messages.empty()) << loaded.messages[0];
    const float* pVector = loaded.effect.GetTechnique(0).GetPass(0).GetPixelShaderConstants()[0].pVariable->GetVector();
    // Both the word inf and the overflowing 1e39 reach the constant as infinity, so a literal
    // vector follows the same rules as ParseEffectFloat.
    EXPECT_EQ(pVector[0], HUGE_VALF);
    EXPECT_EQ(pVector[1], HUGE_VALF);
    EXPECT_EQ(pVector[2], -0.5f);
    EXPECT_TRUE(std::isnan(pVector[3]));
}
} // namespace
