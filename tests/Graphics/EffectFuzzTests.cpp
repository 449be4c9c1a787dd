// Mutated effect documents: flipped bytes, cuts, swapped elements and
// swapped values from a small corpus. None may crash, reach past the eighth
// stage, or drop an element without a message.

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <random>
#include <string>
#include <strings.h>
#include <vector>

#include <lua.hpp>

#include "EffectTestSupport.h"
#include "Graphics/Effects/LuaMetaText.h"
#include "Graphics/Effects/LuaScriptHost.h"
#include "Support/LogCapture.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Support/RecordingDevice.h"

namespace
{
// Seeds for the first fuzz test, taken in turn by i % 3. The first holds ten elements the loader
// reads: three render states, one transform, four entries in the first stage and two in the
// second. The second has ten stages in one pass, two past the limit, and unknown state names. The
// third is in lower case with attributes left out. The last two contain Disabled, so they reach
// the exact count only if a mutation removes or breaks that word.
const char* const kCorpus[] = {
    "<Effect><Name>AH.Fuzz</Name><Condition><Texture Type='a'>Diffuse</Texture></Condition>"
    "<Technique><Name>T</Name><Pass>"
    "<RenderState State='FogColor' Value='0xFF808080'/><RenderState State='Lighting' Value='Variable:Light'/>"
    "<RenderState State='FogStart' Value='1.5'/><Transform State='Texture0' Value='Variable:Tx'/>"
    "<Stage><TextureStageState State='ColorOp' Value='Modulate'/><Texture Value='Variable:Map'/>"
    "<SamplerState State='AddressU' Value='Clamp'/><SamplerState State='MipMapLodBias' Value='-0.5'/></Stage>"
    "<Stage><TextureStageState State='TexCoordIndex' Value='CameraSpaceNormal'/>"
    "<TextureStageState State='TextureTransformFlags' Value='Count3|Projected'/></Stage>"
    "</Pass></Technique></Effect>",
    "<Effect><Technique><Pass><Stage/><Stage/><Stage/><Stage/><Stage/><Stage/><Stage/><Stage/>"
    "<Stage><TextureStageState State='ColorOp' Value='Add'/></Stage><Stage><Texture Value='Variable:X'/></Stage>"
    "</Pass><Pass><RenderState State='CullMode' Value='Triangle'/><RenderState State='Bogus' Value='1'/>"
    "<Transform State='World' Value='Variable:W'/><Transform State='View' Value='7'/>"
    "<Stage><Texture Value='Diffuse'/><SamplerState State='BorderColor' Value='many'/></Stage></Pass>"
    "</Technique><Technique><Disabled/><Pass/></Technique></Effect>",
    "<effect><technique><pass><disabled/></pass><pass><stage><texturestagestate State='AlphaArg1' "
    "Value='TFactor'/><disabled/><texturestagestate State='AlphaOp' Value='Lerp'/></stage>"
    "<renderstate State='ZEnable'/><renderstate Value='True'/></pass></technique></effect>",
};

// The second technique links to V and P, which the first one defines, so a mutation in a Name or a
// Link can leave a link with no target. The last pixel shader has no name and carries HLSL code
// that reads Tint, the variable bound as a constant in the first pass.
const char* const kShaderCorpus[] = {
    "<Effect><Name>AH.Shaded</Name><Technique><Pass>"
    "<VertexShaderConstant Type='Matrix' Value='Variable:WorldViewProjection'/>"
    "<VertexShaderConstant Register='10' Type='MatrixArray4x3' ArraySize='70' Value='Variable:Bones'/>"
    "<VertexShaderConstant Register='30' Type='Float4' Value='(1, 4000, 0.001, 0)'/>"
    "<PixelShaderConstant Type='Float4' Value='Variable:Tint' Params='Water'/>"
    "<VertexShader Name='V'><Declaration><Stream><Register Number='0' Type='Float3' Semantics='Position'/>"
    "<Register Number='1' Type='Float2' Semantics='TexCoord'/></Stream></Declaration>"
    "<Code>vs_1_1\ndcl_position v0\nmov oPos, v0\n</Code></VertexShader>"
    "<PixelShader Name='P'><Match Value='Variable:Pow' Equal='3' Default='3'/>"
    "<Code>ps_2_0\ndef c0, 1, 0, 0, 1\nmov oC0, c0\n</Code></PixelShader>"
    "</Pass></Technique><Technique><Pass><VertexShader Link='V'/><PixelShader Link='P'>"
    "<Match Value='Variable:Pow' Equal='4'/></PixelShader>"
    "<PixelShader><Code Type='hlsl' Profile='ps_2_0'>float4 main() : COLOR { return Tint; }</Code></PixelShader>"
    "</Pass></Technique></Effect>",
};

// Replacements for a Value attribute, most of them wrong for the state they land in: a variable
// with an empty name, an empty text, a sign or 0x without digits, a vector, and a decimal too
// large for 64 bits.
const char* const kValues[] = {
    "Modulate",  "Variable:Pow",      "300", "-1",   "(1, 2, 3)",        "Float4Array",          "0xFF808080", "-0.5",
    "Variable:", "vArIaBlE:Y",        "",    "True", "Count3|Projected", "99999999999999999999", "-",          "0x",
    "Clamp",     "Texture|Complement"};

// True for the five tags that become one entry in a pass. RenderState and Transform are in the
// list although they belong directly under a Pass, so the count of a stage's children has to rule
// them out again.
bool IsLeaf(const TiXmlElement* pElement)
{
    for (const char* pszName : {"TextureStageState", "SamplerState", "Texture", "RenderState", "Transform"})
        if (strcasecmp(pElement->Value(), pszName) == 0)
            return true;
    return false;
}

// TinyXML returns an element's tag name from Value(). Case is ignored because the loader takes
// tags in any case, and the third seed is written in lower case.
bool Named(const TiXmlElement* pElement, const char* pszName)
{
    return strcasecmp(pElement->Value(), pszName) == 0;
}

// The state elements the loader reads, plus one for each stage past the
// eighth: each gives either an entry or a message. Valid only for documents
// without "Disabled", where every pass is kept.
size_t CountReadElements(const TiXmlDocument& document)
{
    size_t nCount = 0;
    // A document may have several roots, and the loader gathers each Effect root into one effect,
    // so the walk can't stop at the first.
    for (const TiXmlElement* pRoot = document.FirstChildElement(); pRoot; pRoot = pRoot->NextSiblingElement())
    {
        if (!Named(pRoot, "Effect"))
            continue;
        for (const TiXmlElement* pTechnique = pRoot->FirstChildElement(); pTechnique;
             pTechnique = pTechnique->NextSiblingElement())
        {
            if (!Named(pTechnique, "Technique"))
                continue;
            for (const TiXmlElement* pPass = pTechnique->FirstChildElement(); pPass;
                 pPass = pPass->NextSiblingElement())
            {
                if (!Named(pPass, "Pass"))
                    continue;
                // Stages are numbered afresh in each pass.
                int nStage = 0;
                for (const TiXmlElement* pChild = pPass->FirstChildElement(); pChild;
                     pChild = pChild->NextSiblingElement())
                {
                    // These two count only as direct children of the pass. A Texture or
                    // SamplerState at this level is not counted, as the loader reads those only
                    // inside a Stage.
                    if (Named(pChild, "RenderState") || Named(pChild, "Transform"))
                        ++nCount;
                    if (!Named(pChild, "Stage"))
                        continue;
                    // The old value is compared, so stages 0 to 7 go on and the ninth, with index
                    // 8, is the first refused.
                    if (nStage++ >= 8)
                    {
                        // The loader gives one message for a refused stage as a whole, so it adds
                        // one however many states it holds.
                        ++nCount;
                        continue;
                    }
                    // Only direct children of the stage are looked at. A RenderState or Transform
                    // that a tag swap moved in here adds nothing to the count.
                    for (const TiXmlElement* pLeaf = pChild->FirstChildElement(); pLeaf;
                         pLeaf = pLeaf->NextSiblingElement())
                        if (IsLeaf(pLeaf) && !Named(pLeaf, "RenderState") && !Named(pLeaf, "Transform"))
                            ++nCount;
                }
            }
        }
    }
    return nCount;
}

// Adds up the entries of all five kinds over every pass and checks on the way that no entry names
// a stage above 7. The checks are EXPECT and not ASSERT because ASSERT works only in functions
// that return void.
size_t CountEntries(const Effect& effect)
{
    size_t nCount = 0;
    for (int t = 0; t < effect.GetTechniqueCount(); ++t)
        for (int p = 0; p < effect.GetTechnique(t).GetPassCount(); ++p)
        {
            const Pass& pass = effect.GetTechnique(t).GetPass(p);
            for (const auto& entry : pass.GetTextureStageStates())
                EXPECT_LT(entry.nStage, 8u);
            for (const auto& entry : pass.GetSamplerStates())
                EXPECT_LT(entry.nStage, 8u);
            for (const auto& entry : pass.GetTextures())
                EXPECT_LT(entry.nStage, 8u);
            nCount += pass.GetTextureStageStates().size() + pass.GetSamplerStates().size() + pass.GetTextures().size() +
                      pass.GetRenderStates().size() + pass.GetTransforms().size();
        }
    return nCount;
}

// The [begin, end) ranges of the tags in the text.
std::vector<std::pair<size_t, size_t>> Tags(const std::string& text)
{
    std::vector<std::pair<size_t, size_t>> tags;
    // The search goes on one character after the last '<', not after its '>', so ranges can
    // overlap in damaged text. "<a <b>" gives [0, 6) and [3, 6).
    for (size_t nAt = text.find('<'); nAt != std::string::npos; nAt = text.find('<', nAt + 1))
    {
        const size_t nEnd = text.find('>', nAt);
        // With no '>' from here on, no later '<' can be closed either.
        if (nEnd == std::string::npos)
            break;
        tags.emplace_back(nAt, nEnd + 1);
    }
    return tags;
}

// Applies one to three random edits to its own copy of the text, each working on the result of the
// one before. All choices come from the caller's generator, so its seed fixes the whole run.
std::string Mutate(std::string text, std::mt19937& random)
{
    // Gives an index from 0 to nCount - 1. nCount must not be 0, since the subtraction would wrap
    // round to the largest size_t. The empty-text test in the loop and the tag count test below
    // keep to that.
    const auto pick = [&random](size_t nCount) { return std::uniform_int_distribution<size_t>(0, nCount - 1)(random); };
    const int nMutations = 1 + static_cast<int>(pick(3));
    for (int i = 0; i < nMutations && !text.empty(); ++i)
    {
        switch (pick(4))
        {
        case 0:
        {
            static const char kBytes[] = "<>/=\"' aZ0x-|:\0\xff";
            // The - 1 leaves out only the terminator the compiler adds. The written zero byte
            // stays in the choice, and it ends the text early for a parser that is given c_str().
            text[pick(text.size())] = kBytes[pick(sizeof(kBytes) - 1)];
            break;
        }
        // The new length is always below the old one and may be 0, which ends the loop.
        case 1: text.resize(pick(text.size())); break;
        case 2:
        {
            const auto tags = Tags(text);
            if (tags.size() < 2)
                break;
            auto a = tags[pick(tags.size())];
            auto b = tags[pick(tags.size())];
            if (a.first > b.first)
                std::swap(a, b);
            // Also true when both picks are the same tag. Overlapping ranges can't be swapped, as
            // the first replacement would change text that belongs to the other.
            if (a.second > b.first)
                break;
            const std::string first = text.substr(a.first, a.second - a.first);
            const std::string second = text.substr(b.first, b.second - b.first);
            // The later tag is replaced first. The two may differ in length, and doing the earlier
            // one first would shift the offset kept for the later.
            text.replace(b.first, second.size(), first);
            text.replace(a.first, first.size(), second);
            break;
        }
        default:
        {
            // Takes the first Value attribute after a random position. If none follows, this edit
            // changes nothing.
            const size_t nAt = text.find("Value='", pick(text.size()));
            if (nAt == std::string::npos)
                break;
            // 7 is the length of "Value='", so nStart is the first character inside the quotes.
            const size_t nStart = nAt + 7;
            const size_t nEnd = text.find('\'', nStart);
            if (nEnd == std::string::npos)
                break;
            text.replace(nStart, nEnd - nStart, kValues[pick(sizeof(kValues) / sizeof(kValues[0]))]);
            break;
        }
        }
    }
    return text;
}

// Loads each mutated text through the loader and parses it a second time with TinyXML alone. The
// second tree gives the number of elements that must show up as an entry or as a message.
TEST(EffectFuzz, MutatedDocumentsLoadWithAMessagePerDroppedElement)
{
    std::mt19937 random(18);
    size_t nStrictChecks = 0;
    for (int i = 0; i < 10000; ++i)
    {
        const std::string text = Mutate(kCorpus[i % 3], random);
        const LoadedEffect loaded = LoadEffectText(text);
        const size_t nEntries = CountEntries(loaded.effect);
        TiXmlDocument document;
        document.Parse(text.c_str());
        // For malformed text only the refusal and at least one message are required. How much was
        // built before the error is not compared.
        if (document.Error())
        {
            ASSERT_FALSE(loaded.bLoaded) << text;
            ASSERT_FALSE(loaded.messages.empty()) << text;
            continue;
        }
        std::string lower = text;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Disabled drops entries without a message, so the sum below would not hold. The search
        // covers the whole text, so the word in a value or name also skips the document.
        if (lower.find("disabled") != std::string::npos)
            continue;
        ++nStrictChecks;
        // The untouched first seed must add up to 10. If a mutation spoils one state there, one
        // entry fewer and one message more still make 10.
        ASSERT_EQ(nEntries + loaded.messages.size(), CountReadElements(document)) << text;
    }
    // Fails if mutations become so rough that nearly every document is skipped before the exact
    // count.
    EXPECT_GT(nStrictChecks, 500u);
}

TEST(EffectFuzz, MutatedShaderDocumentsOnTheRecordingDevice)
{
    RecordingDevice device;
    // Apply reaches the device through this shared cache, so the device has to be set before the
    // first pass is applied.
    CDeviceStateCache::Instance().SetDevice(&device);
    device.SetRecording(false);
    std::mt19937 random(19);
    size_t nShaders = 0;
    for (int i = 0; i < 10000; ++i)
    {
        const std::string text = Mutate(kShaderCorpus[0], random);
        const LoadedEffect loaded = LoadEffectText(text);
        // Called for its stage checks only; the sum isn't needed here.
        CountEntries(loaded.effect);
        for (int t = 0; t < loaded.effect.GetTechniqueCount(); ++t)
            for (int p = 0; p < loaded.effect.GetTechnique(t).GetPassCount(); ++p)
            {
                const Pass& pass = loaded.effect.GetTechnique(t).GetPass(p);
                // Register plus count is one past the last register written, so equality is
                // allowed: one constant at register 255 gives 256 and passes. The pixel shader
                // bound of 224 works the same way, with 223 as the last register.
                for (const Pass::ConstantEntry& entry : pass.GetVertexShaderConstants())
                    ASSERT_LE(entry.nRegister + entry.nCount, 256u) << text;
                for (const Pass::ConstantEntry& entry : pass.GetPixelShaderConstants())
                    ASSERT_LE(entry.nRegister + entry.nCount, 224u) << text;
                nShaders += pass.GetVertexShaders().size() + pass.GetPixelShaders().size();
                // Each pass is applied, even if its shader code or link was damaged, because
                // applying must not crash either.
                pass.Apply();
            }
    }
    // More than one shader per document on average, which shows that enough documents still got as
    // far as their shaders.
    EXPECT_GT(nShaders, 10000u);
    // The cache outlives this test and the device is a local, so the pointer is cleared here.
    CDeviceStateCache::Instance().SetDevice(nullptr);
}

// Texts with Lua blocks for the meta test. They call into Utils, read both variables, loop up to a
// variable, store a table in itself and use the string and math libraries.
const char* const kMetaCorpus[] = {
    "<Effect><Name>AH.Meta</Name><Condition><Texture>Diffuse</Texture></Condition>\n"
    "<lua>require('Utils') print(Tag('Technique'), Variable.Mode, Tag('/Technique'))</lua>\n"
    "<lua>for i = 1, Variable.Count do print(i, ',') end</lua></Effect>",
    "a<lua>print(\"x\")</lua>b<lua>print(1,2)</lua><lua>local t = {} t[1] = t print(#t)</lua>",
    "<lua>PrintToLog('fuzz') print(string.rep('y', 3), math.floor(2.5), tostring(nil))</lua>",
};
// Two forms of Utils.lua. In the first, Tag('Technique') gives "<Technique>", as 60 and 62 are the
// codes of the angle brackets; in the second it gives the bare name. The second also requires
// Utils from within Utils.
const char* const kLibraryCorpus[] = {
    "function Tag(n) return string.char(60) .. n .. string.char(62) end\n",
    "Count = (Count or 0) + 1\nfunction Tag(n) return tostring(n) end\nrequire('Utils')\n",
};

TEST(EffectFuzz, MutatedMetaTextsAndLibrariesRunBounded)
{
    MemoryStorage storage;
    // One host serves all 10000 runs, so anything a run leaves behind in the Lua state is there
    // for the next.
    LuaScriptHost host;
    ConfigureMetaEffectHost(host, &storage);
    // A mutation can produce an endless loop or an ever-growing string, so the limits must be in
    // place before the first block runs.
    host.SetLimits(200000, 2u << 20);
    std::mt19937 random(1905);
    const int32_t nCount = 3;
    // The table holds addresses, so nCount has to live as long as the table is used. Mode and
    // Count both read the same 3.
    const LuaVariableTable variables = {{"Mode", &nCount}, {"Count", &nCount}};
    const auto pick = [&random](size_t nCount) { return std::uniform_int_distribution<size_t>(0, nCount - 1)(random); };
    static const char kLuaBytes[] = "()[]{}'\",.=<>/\\\n luaprintrequire0123456789-+*#~";
    const auto mutateLua = [&](std::string text)
    {
        for (int i = 0, n = 1 + static_cast<int>(pick(4)); i < n && !text.empty(); ++i)
        {
            const size_t nAt = pick(text.size());
            switch (pick(3))
            {
            case 0: text[nAt] = kLuaBytes[pick(sizeof(kLuaBytes) - 1)]; break;
            // nAt can be 0, which empties the text and ends the loop.
            case 1: text.resize(nAt); break;
            // Inserts a copy of up to 23 characters taken from elsewhere in the same text, which
            // doubles keywords, brackets and quotes.
            default: text.insert(nAt, text.substr(pick(text.size()), pick(24))); break;
            }
        }
        return text;
    };
    LogCapture log;
    size_t nBlocks = 0;
    for (int i = 0; i < 10000; ++i)
    {
        // Two libraries and three texts give all six pairings, since 2 and 3 have no common
        // factor.
        storage.files["Utils.lua"] = mutateLua(kLibraryCorpus[i % 2]);
        const std::string text = mutateLua(kMetaCorpus[i % 3]);
        CLuaMetaText meta;
        meta.SetHost(&host);
        meta.SetText(text.data(), text.size());
        meta.Prepare();
        const CLuaMetaText::UpdateResult result = meta.Update(variables);
        nBlocks += meta.GetBlocks().size();
        // A failed block must not hold up the update: the text counts as updated whether or not
        // its blocks ran.
        ASSERT_TRUE(meta.IsUpdated());
        // Output may exceed the source by less than 1048576 characters, however often a block
        // prints.
        ASSERT_LT(result.second.size(), text.size() + (1u << 20)) << text;
        // A value left on the stack by each run would pile up in the shared state.
        ASSERT_EQ(lua_gettop(host.GetState()), 0);
    }
    // Every block that failed said so, once, with Lua's message.
    const size_t nFailures = log.Count("Error CLuaMetaText::Update in block:\n");
    // Shows that the mutations do reach the error path. The next two checks allow at most as many
    // failures as there were blocks and ask for one Lua message for each.
    EXPECT_GT(nFailures, 100u);
    EXPECT_LE(nFailures, nBlocks);
    EXPECT_EQ(nFailures, log.Count("Error message: "));
}
} // namespace
