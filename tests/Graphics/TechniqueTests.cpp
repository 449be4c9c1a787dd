// Techniques and effects without a device: variable tables, deep copies,
// the by-name setters, tuning bindings, needed components and the texture
// conditions.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EffectTestSupport.h"
#include "Engine/Utils/TuningControl.h"
#include "Engine/Graphics/Effects/Effect.h"
#include "Support/LogCapture.h"

namespace
{
// A technique of one pass whose render state and texture read "Colour" and
// "Map", as the loader builds it.
Technique MakeTechnique()
{
    // The third to fifth arguments name a tuning value for the red, green and blue components. The
    // middle one is left blank, so tuning drives red and blue and leaves green alone.
    Technique technique;
    technique.SetEffectName("AH.Test");
    technique.DeclareVariable("Colour", 0, "Tint.R", "", "Tint.B");
    technique.DeclareVariable("Map", 0);
    Pass pass;
    // The pass is given the variable itself, not its value, so a later SetDword on the technique
    // shows through the pass.
    pass.AddRenderState(D3DRS_TEXTUREFACTOR, 0, technique.GetVariable("Colour"));
    pass.AddTexture(0, technique.GetVariable("Map"));
    technique.AddPass(pass);
    return technique;
}

TEST(Technique, ACopySharesNoVariableWithItsSource)
{
    Technique source = MakeTechnique();
    source.SetDword("Colour", 5);
    Technique copy(source);
    // Serials tell techniques apart, so a copy must take its own and not inherit the source's.
    EXPECT_NE(copy.GetSerial(), source.GetSerial());
    EXPECT_EQ(*copy.GetVariable("Colour")->GetDword(), 5u);

    copy.SetDword("Colour", 9);
    EXPECT_EQ(*source.GetVariable("Colour")->GetDword(), 5u);
    // The copy's pass reads the copy's variable.
    EXPECT_EQ(copy.GetPass(0).GetRenderStates()[0].pVariable, copy.GetVariable("Colour"));
    EXPECT_EQ(*copy.GetPass(0).GetRenderStates()[0].pVariable->GetDword(), 9u);

    // The same check in the other direction: a write to the source reaches its own pass, but not
    // the copy.
    source.SetDword("Colour", 1);
    EXPECT_EQ(*copy.GetVariable("Colour")->GetDword(), 9u);
    EXPECT_EQ(*source.GetPass(0).GetRenderStates()[0].pVariable->GetDword(), 1u);

    // Assignment is as deep; assigning to itself changes nothing.
    Technique assigned;
    assigned = source;
    assigned.SetDword("Colour", 3);
    EXPECT_EQ(*source.GetVariable("Colour")->GetDword(), 1u);
    // The serial is the witness for the self-assignment below: had that rebuilt the technique as a
    // new one, the number would differ.
    const uint32_t nSerial = assigned.GetSerial();
    assigned = *&assigned;
    EXPECT_EQ(assigned.GetSerial(), nSerial);
    EXPECT_EQ(copy.GetVariable("Colour")->GetEffectName(), "AH.Test");
}

TEST(Technique, SettersByNameNeverCreateButGetVariableDoes)
{
    Technique technique = MakeTechnique();
    // The whole captured text is compared, so the one error must also be all that was logged.
    LogCapture log;
    const float v[4] = {1, 2, 3, 4};
    technique.SetVector("Missing", v);
    EXPECT_EQ(Unstamped(log.Text()), "Error: Can't find variable \"Missing\" in effect \"AH.Test\"\n");
    // This count has to be taken before GetVariable runs, since that lookup adds the entry.
    EXPECT_EQ(technique.GetVariables().count("Missing"), 0u);
    EXPECT_FALSE(technique.IsVariableUsed("Missing"));

    EffectVariablePtr pMissing = technique.GetVariable("Missing");
    EXPECT_EQ(technique.GetVariables().count("Missing"), 1u);
    EXPECT_EQ(pMissing->GetEffectName(), "AH.Test");
    // Created by lookup, it is still not used by any pass.
    EXPECT_FALSE(technique.IsVariableUsed("Missing"));
    // The technique has a single pass, so index 0 finds the render state's variable, and index 1
    // lies past the end and answers false.
    EXPECT_TRUE(technique.IsVariableUsedInPass("Colour", 0));
    EXPECT_FALSE(technique.IsVariableUsedInPass("Colour", 1));
}

TEST(Technique, ApplyPassCallsTheCallbackEvenForABadIndex)
{
    Technique technique = MakeTechnique();
    int nCalls = 0;
    // With one pass only index 0 is valid. Both -1 and 1 are out of range, yet each call must
    // reach the callback once and then return without touching a pass.
    technique.SetUpdateCallback([&nCalls](Technique&) { ++nCalls; });
    technique.ApplyPass(-1);
    technique.ApplyPass(1);
    EXPECT_EQ(nCalls, 2);
}

TEST(Technique, ClearKeepsTheEffectNameAndCallbackAndTakesANewSerial)
{
    Technique technique = MakeTechnique();
    int nCalls = 0;
    technique.SetUpdateCallback([&nCalls](Technique&) { ++nCalls; });
    const uint32_t nSerial = technique.GetSerial();
    technique.Clear();
    EXPECT_GT(technique.GetSerial(), nSerial);
    EXPECT_EQ(technique.GetPassCount(), 0);
    EXPECT_TRUE(technique.GetVariables().empty());
    EXPECT_EQ(technique.GetEffectName(), "AH.Test");
    // No pass is left after Clear, so index 0 is now a bad index too. The callback still runs,
    // which shows that Clear kept it.
    technique.ApplyPass(0);
    EXPECT_EQ(nCalls, 1);
}

TEST(Technique, NeededComponentsOutsideTheTableSetPosition)
{
    Pass pass;
    // "Tangent" is in the component table and sets its own bit. "x" is not, and falls back to the
    // position bit instead of being ignored.
    pass.AddNeededComponents({"Tangent", "x"});
    EXPECT_EQ(pass.GetNeededComponents(), (1u << kComponentTangent) | (1u << kComponentPosition));
    EXPECT_TRUE(pass.NeedsTangents());
    Technique technique;
    // A technique has no needs of its own: the answer turns true once a pass that needs tangents
    // is added.
    EXPECT_FALSE(technique.NeedsTangents());
    technique.AddPass(pass);
    EXPECT_TRUE(technique.NeedsTangents());
}

TEST(Technique, TuningDrivesTheNamedComponentsOfUsedVectors)
{
    // Declared before the technique, so it is destroyed after it and the binding made below ends
    // while the control still exists.
    TuningControl tuning;
    Technique technique = MakeTechnique();
    const float v[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    technique.GetVariable("Colour")->SetVector(v);
    *tuning.GetOrCreateValuePointer("Water.Tint.R", 0.0f) = 0.25f;
    technique.ApplyTuning(tuning, "Water.");
    // Tint.B did not exist: made at 0.
    EXPECT_TRUE(tuning.Exists("Water.Tint.B"));
    const float* pVector = technique.GetVariable("Colour")->GetVector();
    // The three components take three routes: red had a value under the prefixed name and takes
    // 0.25, green has no tuning name and keeps 0.5, and blue takes the 0 its value was just made
    // with.
    EXPECT_EQ(pVector[0], 0.25f);
    EXPECT_EQ(pVector[1], 0.5f);
    EXPECT_EQ(pVector[2], 0.0f);

    technique.BindTuning(tuning, "Water.");
    // The prefix given to BindTuning is part of the name the notification must carry, and the
    // value comes from the notification's argument.
    tuning.NotifyChanged(0.75f, "Water.Tint.B");
    EXPECT_EQ(technique.GetVariable("Colour")->GetVector()[2], 0.75f);
}

TEST(Technique, ABindingFollowsAMovedTechniqueAndEndsWithIt)
{
    TuningControl tuning;
    // Held by pointer so that the techniques can be destroyed in mid-test while the tuning control
    // lives on.
    auto pTechniques = std::make_unique<std::vector<Technique>>();
    pTechniques->push_back(MakeTechnique());
    // Starting from zeros, the 0.5 checked below can only have come through the binding.
    const float v[4] = {};
    (*pTechniques)[0].GetVariable("Colour")->SetVector(v);
    (*pTechniques)[0].BindTuning(tuning, "");
    // Reallocation moves the technique.
    for (int i = 0; i < 20; ++i)
        pTechniques->push_back(MakeTechnique());
    tuning.NotifyChanged(0.5f, "Tint.R");
    EXPECT_EQ((*pTechniques)[0].GetVariable("Colour")->GetVector()[0], 0.5f);

    // The bound technique is gone from here on. The two notifications have no expectation of their
    // own: they must simply not reach the destroyed variable.
    pTechniques.reset();
    tuning.NotifyChanged(0.25f, "Tint.R");
    tuning.NotifyAll();
}

TEST(Effect, TexturesMatchAsAMultiset)
{
    Effect effect;
    // Order does not matter, but case and number do. "opt" is stored beside the name and does not
    // make the texture optional: {"Diffuse"} alone still fails to match.
    effect.AddCondition("Diffuse");
    effect.AddCondition("Light", "opt");
    EXPECT_TRUE(effect.MatchesTextures({"Light", "Diffuse"}));
    EXPECT_FALSE(effect.MatchesTextures({"Diffuse"}));
    EXPECT_FALSE(effect.MatchesTextures({"Diffuse", "Diffuse"}));
    EXPECT_FALSE(effect.MatchesTextures({"Diffuse", "Light", "Normal"}));
    EXPECT_FALSE(effect.MatchesTextures({"diffuse", "Light"}));
    EXPECT_EQ(effect.GetConditions()[1].second, "opt");

    Effect twice;
    twice.AddCondition("Diffuse");
    twice.AddCondition("Diffuse");
    // Equal names are counted, not merged: two "Diffuse" conditions need two "Diffuse" textures,
    // and a second texture of another name does not fill the place.
    EXPECT_TRUE(twice.MatchesTextures({"Diffuse", "Diffuse"}));
    EXPECT_FALSE(twice.MatchesTextures({"Diffuse", "Light"}));
}

TEST(Effect, AddedTechniquesCarryTheEffectsName)
{
    Effect effect;
    // The name is set before the technique is added, because adding is what passes it on to the
    // technique and its variables.
    effect.SetName("AH.Basic_D");
    Technique technique = MakeTechnique();
    effect.AddTechnique(technique);
    EXPECT_EQ(effect.GetTechnique(0).GetEffectName(), "AH.Basic_D");
    EXPECT_EQ(effect.GetTechnique(0).GetVariable("Colour")->GetEffectName(), "AH.Basic_D");
    // The effect renamed its own copy, so the caller's technique keeps its old name.
    EXPECT_EQ(technique.GetEffectName(), "AH.Test");
    // A copied effect copies its techniques as techniques.
    Effect copy = effect;
    copy.GetTechnique(0).SetDword("Colour", 4);
    EXPECT_EQ(*effect.GetTechnique(0).GetVariable("Colour")->GetDword(), 0u);
}
} // namespace
