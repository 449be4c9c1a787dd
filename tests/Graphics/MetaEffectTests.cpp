// Meta effects: the one-line blocks read at load, compiling the generated
// text, and the cache of compiled copies.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "EffectTestSupport.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Graphics/Effects/LuaMetaText.h"
#include "Graphics/Effects/LuaScriptHost.h"
#include "Support/LogCapture.h"
#include "Engine/Utils/DiskStorage.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace
{
// The length goes along with the pointer, so SetMetaText need not look for a terminator. The
// result is true for a text with a lua block and false for one without, as the cases below show.
bool SetMeta(Effect& effect, const std::string& text)
{
    return effect.SetMetaText(text.data(), text.size());
}

TEST(MetaEffect, OnlyOneLineBlocksAreReadAtLoad)
{
    Effect effect;
    // Name stands on one line and is read. Condition opens and closes on different lines, so its
    // Diffuse is passed over and the condition list stays empty. Loading runs no Lua, which is why
    // the effect is a meta effect but not yet compiled.
    EXPECT_TRUE(SetMeta(effect, "<Effect><Name>AH.Meta</Name>\n<Condition>\n<Texture>Diffuse</Texture>\n"
                                "</Condition><lua>print('x')</lua></Effect>"));
    EXPECT_TRUE(effect.IsMetaEffect());
    EXPECT_FALSE(effect.IsCompiled());
    EXPECT_EQ(effect.GetName(), "AH.Meta");
    EXPECT_THAT(effect.GetConditions(), IsEmpty());

    LogCapture log;
    Effect twice;
    // Here both blocks are on one line each, and both appear twice. The first of each wins. Only
    // the second Condition is reported: the whole log is compared, so the second Name must pass
    // silently.
    EXPECT_TRUE(SetMeta(twice, "<Name>A</Name><Name>B</Name>\n<Condition><Texture>Diffuse</Texture></Condition>\n"
                               "<Condition><Texture>Light</Texture></Condition><lua></lua>"));
    EXPECT_EQ(twice.GetName(), "A");
    EXPECT_THAT(twice.GetConditionTextures(), ElementsAre("Diffuse"));
    EXPECT_EQ(Unstamped(log.Text()), "Error: second Condition block in meta effect \n");
}

TEST(MetaEffect, ATextWithoutLuaChangesNothingElse)
{
    Effect effect;
    effect.SetName("Kept");
    effect.AddCondition("Diffuse");
    effect.AddTechnique(Technique());
    // Name, condition and technique are set beforehand so that any overwriting would show. The
    // false result leaves them alone, yet the source text itself is stored, as the last check
    // reads it back.
    EXPECT_FALSE(SetMeta(effect, "<Effect><Name>Other</Name></Effect>"));
    EXPECT_EQ(effect.GetName(), "Kept");
    EXPECT_EQ(effect.GetTechniqueCount(), 1);
    EXPECT_EQ(effect.GetConditions().size(), 1u);
    EXPECT_FALSE(effect.IsMetaEffect());
    EXPECT_EQ(effect.GetMetaText().GetSource(), "<Effect><Name>Other</Name></Effect>");
}

TEST(MetaEffect, TheGeneratedTextCompilesIntoTechniques)
{
    // Declared ahead of both effects, which are given its address, so that it is destroyed after
    // them.
    LuaScriptHost host;
    ConfigureMetaEffectHost(host, nullptr);
    Effect effect;
    effect.GetMetaText().SetHost(&host);
    // Characters 60 and 62 are the angle brackets. The script prints a Technique element holding
    // one empty Pass, without any such tag standing literally inside the lua block.
    ASSERT_TRUE(SetMeta(effect, "<Effect><Name>AH.Gen</Name><lua>print(string.char(60) .. 'Technique' .. "
                                "string.char(62) .. string.char(60) .. 'Pass/' .. string.char(62) .. "
                                "string.char(60) .. '/Technique' .. string.char(62))</lua></Effect>"));
    MakeMetaEffectWithoutStaticVariables(&effect, nullptr);
    EXPECT_TRUE(effect.IsCompiled());
    // The generated text has no Name, so the one read at load has to survive compiling.
    EXPECT_EQ(effect.GetName(), "AH.Gen");
    ASSERT_EQ(effect.GetTechniqueCount(), 1);
    EXPECT_EQ(effect.GetTechnique(0).GetPassCount(), 1);

    // A text that asks for switches it was not given says so.
    Effect needy;
    needy.GetMetaText().SetHost(&host);
    // The script reads Variable.Mode while no switch values are passed in. That is logged as an
    // error, but the effect still ends up compiled.
    ASSERT_TRUE(SetMeta(needy, "<Effect><lua>print(Variable.Mode)</lua></Effect>"));
    LogCapture log;
    MakeMetaEffectWithoutStaticVariables(&needy, nullptr);
    EXPECT_THAT(Unstamped(log.Text()),
                testing::StartsWith("Error in MakeMetaEffectWithoutStaticVariables - pNewAccessedVariables exist \n"));
    EXPECT_TRUE(needy.IsCompiled());
    // A null effect is accepted; the call only has to return.
    MakeMetaEffectWithoutStaticVariables(nullptr, nullptr);
}

TEST(MetaEffect, CompiledCopiesAreCachedByFileAndSwitchValues)
{
    Storage::CDiskStorage storage;
    EffectManager manager(storage);
    Effect one;
    one.SetName("One");
    Effect two;
    two.SetName("Two");
    // Both copies share a file name and differ in the switch value alone, so a lookup by file name
    // only could not tell One from Two.
    manager.AddCompiledMetaEffect("Meta_D.xml", {{"MatDiffMixType", 0}}, one);
    manager.AddCompiledMetaEffect("Meta_D.xml", {{"MatDiffMixType", 1}}, two);
    const Effect* pFound = manager.FindCompiledMetaEffect("Meta_D.xml", {{"MatDiffMixType", 1}});
    ASSERT_NE(pFound, nullptr);
    EXPECT_EQ(pFound->GetName(), "Two");
    // The cache hands out its own copy, not the address of the effect that was added.
    EXPECT_NE(pFound, &two);
    EXPECT_EQ(manager.FindCompiledMetaEffect("Meta_D.xml", {{"MatDiffMixType", 0}})->GetName(), "One");
    EXPECT_EQ(manager.FindCompiledMetaEffect("Meta_D.xml", {{"MatDiffMixType", 2}}), nullptr);
    EXPECT_EQ(manager.FindCompiledMetaEffect("Other.xml", {{"MatDiffMixType", 0}}), nullptr);
    // An empty set of switches is a key like any other and does not match entries that have
    // values.
    EXPECT_EQ(manager.FindCompiledMetaEffect("Meta_D.xml", {}), nullptr);
}
} // namespace
