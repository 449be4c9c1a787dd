// The walk over effect documents: roots, techniques, passes and stages in
// document order, "Disabled" at each level, the "Variable:" form, documents
// that do not parse, and the condition and name readers of meta effects.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include <tinyxml.h>

#include "EffectTestSupport.h"
#include "Support/LogCapture.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

namespace
{
// A stage state that marks the stage it landed in.
std::string StageMark(const char* pszOp)
{
    // The operation only has to be a valid one, because StagesOf reads the stage number and not
    // the value.
    return std::string("<TextureStageState State='ColorOp' Value='") + pszOp + "'/>";
}

// Lists the stage of each texture stage state in the order the pass holds them. Repeats stay in,
// so two states in stage 0 give 0, 0.
std::vector<uint32_t> StagesOf(const Pass& pass)
{
    std::vector<uint32_t> stages;
    for (const Pass::StageStateEntry& entry : pass.GetTextureStageStates())
        stages.push_back(entry.nStage);
    return stages;
}

// Both Effect roots add to the same effect, whatever their case. The Other root and the
// Description are passed over without a message.
TEST(EffectLoader, RootsOfAnyCaseFillOneEffect)
{
    const LoadedEffect loaded = LoadEffectText(
        "<?xml version='1.0'?><!-- two roots --><effect><Name>AH.Two</Name>"
        "<Condition><Texture Type='opt'>Diffuse</Texture><Texture/></Condition>"
        "<TECHNIQUE><name>First</name></TECHNIQUE></effect>"
        "<Other/><EFFECT><Technique><Name>Second</Name></Technique><Description>x</Description></EFFECT>");
    EXPECT_TRUE(loaded.bLoaded);
    EXPECT_TRUE(loaded.messages.empty());
    EXPECT_EQ(loaded.effect.GetName(), "AH.Two");
    ASSERT_EQ(loaded.effect.GetTechniqueCount(), 2);
    EXPECT_EQ(loaded.effect.GetTechnique(0).GetName(), "First");
    EXPECT_EQ(loaded.effect.GetTechnique(1).GetName(), "Second");
    // The empty Texture adds no condition. A condition pairs the texture name with the Type
    // attribute.
    ASSERT_EQ(loaded.effect.GetConditions().size(), 1u);
    EXPECT_EQ(loaded.effect.GetConditions()[0], Effect::Condition("Diffuse", "opt"));

    // Well-formed XML is not enough: without an Effect root the load reports false.
    EXPECT_FALSE(LoadEffectText("<Technique/>").bLoaded);
}

// A disabled technique or pass goes as a whole, with what was read before the tag. A disabled
// stage only stops there and keeps its earlier states.
TEST(EffectLoader, DisabledDropsItsLevelAndKeepsWhatCameBefore)
{
    const LoadedEffect loaded =
        LoadEffectText("<Effect>"
                       "<Technique><Name>A</Name></Technique>"
                       "<Technique><Name>B</Name><Pass/><Disabled/><Pass/></Technique>"
                       "<Technique><Name>C</Name>"
                       "  <Pass><Disabled/><Stage><Texture Value='Variable:Dropped'/></Stage></Pass>"
                       "  <Pass><RenderState State='Lighting' Value='Variable:Light'/></Pass>"
                       "  <Pass><RenderState State='Lighting' Value='False'/><Texture Value='Variable:Late'/>"
                       "        <Stage><Texture Value='Variable:Early'/></Stage><Disabled/></Pass>"
                       "  <Pass><Stage>" +
                       StageMark("Add") + StageMark("Modulate") + "<Disabled/>" + StageMark("Lerp") +
                       "</Stage><Stage>" + StageMark("Subtract") +
                       "</Stage></Pass>"
                       "</Technique>"
                       "</Effect>");
    // B is gone, although its first pass came before the Disabled.
    ASSERT_EQ(loaded.effect.GetTechniqueCount(), 2);
    EXPECT_EQ(loaded.effect.GetTechnique(0).GetName(), "A");
    const Technique& c = loaded.effect.GetTechnique(1);
    EXPECT_EQ(c.GetName(), "C");
    // Four passes are written; the first and third are dropped, so the second gets index 0 and the
    // fourth index 1.
    ASSERT_EQ(c.GetPassCount(), 2);
    // The dropped first pass leaves its index to the next one.
    EXPECT_TRUE(c.IsVariableUsedInPass("Light", 0));
    // The third pass is dropped after declaring "Early" for pass index 1.
    EXPECT_TRUE(c.IsVariableUsedInPass("Early", 1));
    // Here Disabled comes before the stage, so the variable is never reached. In the third pass
    // the stage comes first, and its variable stays declared.
    EXPECT_FALSE(c.IsVariableUsed("Dropped"));
    // The stage keeps the two states before its Disabled; the next Stage is
    // still stage 1.
    EXPECT_THAT(StagesOf(c.GetPass(1)), ElementsAre(0u, 0u, 1u));
}

TEST(EffectLoader, StagesAreNumberedByOrderAndANinthIsRefused)
{
    std::string stages;
    for (int i = 0; i < 9; ++i)
        stages += "<Stage>" + StageMark("Add") + "</Stage>";
    const LoadedEffect loaded =
        LoadEffectText("<Effect><Technique><Pass><Stage>" + StageMark("Add") + "</Stage><Stage/><Stage>" +
                       StageMark("Add") + "</Stage></Pass><Pass>" + stages + "</Pass></Technique></Effect>");
    ASSERT_EQ(loaded.effect.GetTechniqueCount(), 1);
    const Technique& technique = loaded.effect.GetTechnique(0);
    // The empty Stage in the middle still uses up number 1, so the marks land in 0 and 2.
    EXPECT_THAT(StagesOf(technique.GetPass(0)), ElementsAre(0u, 2u));
    // Numbering starts again at 0 in the second pass. Its first eight stages are kept and only the
    // ninth is refused.
    EXPECT_THAT(StagesOf(technique.GetPass(1)), ElementsAre(0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u));
    EXPECT_THAT(loaded.messages,
                ElementsAre("Error: Stage 8 is past the last texture stage (7); its states are left out."));
}

TEST(EffectLoader, TheVariablePrefixIsReadInAnyCase)
{
    const LoadedEffect loaded =
        LoadEffectText("<Effect><Technique><Pass><Stage>"
                       "<Texture Value='vArIaBlE:X'/><Texture Value='Variable:X'/><Texture Value='Variable:'/>"
                       "<Texture Value='Variabl:X'/><Texture Value='Var:X'/>"
                       "</Stage></Pass></Technique></Effect>");
    ASSERT_EQ(loaded.effect.GetTechniqueCount(), 1);
    const Technique& technique = loaded.effect.GetTechnique(0);
    const std::vector<Pass::TextureEntry>& textures = technique.GetPass(0).GetTextures();
    // Of the five textures three are kept. The prefix must be complete, colon included, but the
    // name after it may be empty.
    ASSERT_EQ(textures.size(), 3u);
    // The prefix is not part of the name, so both spellings lead to one shared variable, X.
    EXPECT_EQ(textures[0].pVariable, textures[1].pVariable);
    EXPECT_EQ(textures[0].pVariable->GetName(), "X");
    EXPECT_EQ(textures[2].pVariable->GetName(), "");
    EXPECT_TRUE(technique.IsVariableUsed(""));
    EXPECT_THAT(loaded.messages, ElementsAre("Warning: Texture value is not a variable(\"Variabl:X\").",
                                             "Warning: Texture value is not a variable(\"Var:X\")."));
}

// The name is taken at the moment a technique starts, so a later Name changes the effect but not
// the techniques already read.
TEST(EffectLoader, ATechniqueTakesTheEffectNameCurrentWhenItStarts)
{
    const LoadedEffect loaded =
        LoadEffectText("<Effect><Name>Old</Name>"
                       "<Technique><Pass><Stage><Texture Value='Variable:Map'/></Stage></Pass></Technique>"
                       "<Name>New</Name>"
                       "<Technique><Pass><Stage><Texture Value='Variable:Map'/></Stage></Pass></Technique></Effect>");
    ASSERT_EQ(loaded.effect.GetTechniqueCount(), 2);
    EXPECT_EQ(loaded.effect.GetName(), "New");
    EXPECT_EQ(loaded.effect.GetTechnique(0).GetEffectName(), "Old");
    // Variables carry the effect name too. Both techniques use the name Map, yet each has its own
    // variable with its own effect name.
    EXPECT_EQ(loaded.effect.GetTechnique(0).GetPass(0).GetTextures()[0].pVariable->GetEffectName(), "Old");
    EXPECT_EQ(loaded.effect.GetTechnique(1).GetPass(0).GetTextures()[0].pVariable->GetEffectName(), "New");
}

TEST(EffectLoader, TextThatDoesNotParseLoadsWhatWasBuiltWithAMessage)
{
    // The text stops inside an attribute on its third line, which is the row the message must
    // give.
    const LoadedEffect cut = LoadEffectText("<Effect>\n<Technique><Name>One</Name><Pass/></Technique>\n"
                                            "<Technique><Name>Two</Name><Pass><RenderState State='Lighting' Va");
    EXPECT_FALSE(cut.bLoaded);
    // At least one, because the half-read technique Two may be kept or not; only the finished one
    // is certain.
    ASSERT_GE(cut.effect.GetTechniqueCount(), 1);
    EXPECT_EQ(cut.effect.GetTechnique(0).GetName(), "One");
    // The parse error comes first; the cut element may add its own.
    ASSERT_GE(cut.messages.size(), 1u);
    EXPECT_THAT(cut.messages[0], StartsWith("Error: the text is not well-formed XML: "));
    EXPECT_THAT(cut.messages[0], HasSubstr("(row 3, column "));

    const LoadedEffect text = LoadEffectText("this is no effect");
    EXPECT_FALSE(text.bLoaded);
    EXPECT_EQ(text.effect.GetTechniqueCount(), 0);
    ASSERT_EQ(text.messages.size(), 1u);
    EXPECT_THAT(text.messages[0], StartsWith("Error: the text is not well-formed XML: "));

    // Effect::LoadFromText leaves them to its caller.
    Effect effect;
    LogCapture log;
    std::vector<std::string> messages;
    // Called directly, the loader's message goes into the vector and nothing reaches the log.
    EXPECT_FALSE(effect.LoadFromText("<Effect><Technique>", &messages));
    EXPECT_EQ(log.Text(), "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], StartsWith("Error: the text is not well-formed XML: "));
}

TEST(EffectLoader, NestingPastTheLimitIsCutWithAParseError)
{
    // Builds nDepth nested elements between two techniques. The '>' inside the quoted attribute
    // must not be taken for the end of a tag when depth is measured, and the line break puts the
    // nesting on row 2.
    const auto nested = [](int nDepth)
    {
        std::string text = "<Effect><Name>Deep</Name><Technique><Name>One</Name><Pass/></Technique>\n<Description>";
        for (int i = 0; i < nDepth; ++i)
            text += "<a x='1>2'>";
        for (int i = 0; i < nDepth; ++i)
            text += "</a>";
        return text + "</Description><Technique><Name>Two</Name></Technique></Effect>";
    };
    struct Row
    {
        int nDepth;
        bool bLoaded;
        int nTechniques;
    };
    // Below the limit all of it loads; past it, what came before the element.
    const Row rows[] = {{EffectLoader::kMaxElementDepth - 2, true, 2}, {5000, false, 1}, {20000, false, 1}};
    for (const Row& row : rows)
    {
        // Names the depth in a failure message, as the checks are the same for each row.
        SCOPED_TRACE(row.nDepth);
        const LoadedEffect loaded = LoadEffectText(nested(row.nDepth));
        EXPECT_EQ(loaded.bLoaded, row.bLoaded);
        EXPECT_EQ(loaded.effect.GetName(), "Deep");
        EXPECT_EQ(loaded.effect.GetTechniqueCount(), row.nTechniques);
        ASSERT_GE(loaded.effect.GetTechniqueCount(), 1);
        EXPECT_EQ(loaded.effect.GetTechnique(0).GetName(), "One");
        if (row.bLoaded)
            continue;
        ASSERT_GE(loaded.messages.size(), 1u);
        EXPECT_THAT(loaded.messages[0],
                    StartsWith("Error: the text is not well-formed XML: elements nested more than 1000 deep (row 2, "
                               "column "));
    }
}

TEST(EffectLoader, TextsAreCondensedAndCodeKeepsItsLineEnds)
{
    const LoadedEffect loaded =
        LoadEffectText("<Effect><Name>\n  AH.Spaced \n Name </Name><Condition><Texture>  Diffuse\n</Texture>"
                       "</Condition><Technique><Name><![CDATA[ Kept ]]></Name></Technique></Effect>");
    // Runs of blanks and line ends become one space and the ends are trimmed. CDATA is exempt, so
    // " Kept " keeps its spaces.
    EXPECT_EQ(loaded.effect.GetName(), "AH.Spaced Name");
    EXPECT_THAT(loaded.effect.GetConditionTextures(), ElementsAre("Diffuse"));
    EXPECT_EQ(loaded.effect.GetTechnique(0).GetName(), " Kept ");

    TiXmlDocument document;
    document.Parse("<Code>\nvs_2_0 // first\n  mov oPos, v0\n</Code>");
    // This is a static TinyXML setting that applies to every document parsed while it is off, so
    // it is turned on again right after this one parse.
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument kept;
    kept.Parse("<Code>\nvs_2_0 // first\n  mov oPos, v0\n</Code>");
    TiXmlBase::SetCondenseWhiteSpace(true);
    // With true the text comes back as the parser stored it. Without it the same node is condensed
    // on reading, which would join shader lines and let the // comment swallow the instruction
    // after it.
    EXPECT_EQ(GetElementText(kept.FirstChildElement(), true), "\nvs_2_0 // first\n  mov oPos, v0\n");
    EXPECT_EQ(GetElementText(kept.FirstChildElement()), "vs_2_0 // first mov oPos, v0");
    // The program's other parses still condense.
    EXPECT_EQ(GetElementText(document.FirstChildElement(), true), "vs_2_0 // first mov oPos, v0");
}

TEST(EffectLoader, MetaBlocksReadConditionsAndNames)
{
    Effect effect;
    EffectLoader loader;
    // The fragment has no Effect root; this reader takes the Condition element directly.
    EXPECT_TRUE(loader.LoadConditionsFromText(
        "<Condition><Texture>Diffuse</Texture><Texture Type='cube'>Env</Texture></Condition>", effect));
    EXPECT_THAT(effect.GetConditionTextures(), ElementsAre("Diffuse", "Env"));
    EXPECT_TRUE(loader.LoadNameFromText("<Name><![CDATA[AH.Meta]]></Name>", effect));
    EXPECT_EQ(effect.GetName(), "AH.Meta");
    // The first child is an element and not text, so the name read is empty, and it replaces
    // AH.Meta instead of leaving it.
    EXPECT_TRUE(loader.LoadNameFromText("<Name><b/>x</Name>", effect));
    EXPECT_EQ(effect.GetName(), "");
    // Text without any element still returns true and adds no message, so the return value doesn't
    // tell whether a name was found.
    EXPECT_TRUE(loader.LoadNameFromText("not xml", effect));
    EXPECT_TRUE(loader.GetMessages().empty());
}
} // namespace
