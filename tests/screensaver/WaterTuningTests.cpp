// The water surface's tuning over a fixture of the shipped text: values
// kept, defaults for missing names, the groups each switch binds, live
// changes, the saved text, and a second Init.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Utils/TuningControl.h"
#include "Support/TestPaths.h"
#include "WaterfallPond.h"

namespace
{
// Checks how the pond's values follow a tree of named tuning values; nothing is drawn, so no
// device is needed. The fixture text is loaded into the tree, then Init binds the names under the
// "Water" prefix, and a few under "Fog", to the pond's setters. The pond's switches have to be set
// before Init, because they decide which names get bound. After that a change travels from the
// tree through a notice to a setter, and the tests read it back from the pond, or look at the
// tree's binding counts and saved text.
class WaterTuning : public testing::Test
{
protected:
    void SetUp() override
    {
        // Loaded in this mode, a name that stays unbound is saved behind "#", which the tests of
        // the saved text depend on.
        ASSERT_TRUE(m_Tuning.LoadFile(TestPaths::Data("screensaver/WaterTuning.txt"), TuningControl::LoadMarkUnused));
    }

    // Stores the value and then sends the notice. Both steps are needed: a stored value without a
    // notice does not reach the pond until the next Init.
    void Change(const std::string& name, float fValue)
    {
        *m_Tuning.GetValuePointer(name) = fValue;
        m_Tuning.NotifyChanged(fValue, name);
    }

    // Written as a line of its own, not behind "#".
    static bool IsWrittenUncommented(const std::string& saved, const std::string& name)
    {
        // The added newline lets a name on the very first line match as well. The space after the
        // name keeps a longer name that starts the same way from matching, and a "#" copy anywhere
        // in the text makes the answer false.
        const std::string text = "\n" + saved;
        return text.find("\n" + name + " ") != std::string::npos && text.find("#" + name + " ") == std::string::npos;
    }

    TuningControl m_Tuning;
};

TEST_F(WaterTuning, TheTextsValuesStayAndMissingNamesGetTheirDefaults)
{
    CWaterfallPond pond;
    pond.Init("Water", &m_Tuning, true);
    const WaterSurfaceValues& v = pond.GetValues();
    EXPECT_EQ(v.fBumpTile, 3.0f) << "not the default 5";
    EXPECT_EQ(v.bumpSpeed[0], D3DXVECTOR2(0, -0.02f));
    EXPECT_EQ(v.bumpSpeed[2], D3DXVECTOR2(-0.003f, 0.003f));
    EXPECT_EQ(v.bumpCorrection, D3DXVECTOR2(0.5f, 0.5f));
    EXPECT_EQ(v.fBumpAttenuationMax, 100000.0f);
    // The text has no water fog colour: created red.
    EXPECT_EQ(v.waterFogColor, D3DXVECTOR4(1, 0, 0, 1));
    // The default also goes into the tree, so a missing name exists there after Init and can be
    // changed like the others.
    EXPECT_EQ(*m_Tuning.GetValuePointer("Fog.ColorR"), 1.0f);
    EXPECT_EQ(v.fWaterFogDensity, 0.00001f);
    EXPECT_EQ(v.fRefractIntensity, 0.01f);
    EXPECT_EQ(v.refractFogColor, D3DXVECTOR4(0, 0, 0, 1));
    EXPECT_EQ(v.refractShadeColor, D3DXVECTOR4(0.6784f, 0.6392f, 0.6314f, 1));
    EXPECT_EQ(v.fRefractAttenuation, 0.48f);
    EXPECT_EQ(pond.GetDepthFactor(), 0.0019f);
    EXPECT_EQ(v.fReflectIntensity, 0.04f);
    EXPECT_EQ(v.fFresnelPower, 13.0f);
    EXPECT_EQ(v.reflectShadeColor, D3DXVECTOR4(1, 1, 1, 1));
    EXPECT_EQ(v.fPlanarVsCubemapFactor, 0.0f);
    // Kept here as written in the text. The halving of X and Y happens on the way to the effect,
    // not in the stored values.
    EXPECT_EQ(v.projectionScale, D3DXVECTOR4(0.98f, 0.94f, 1, 1));
    EXPECT_EQ(pond.GetClipPlaneShift(), 50.0f);
    EXPECT_FALSE(v.bWireframe);
}

TEST_F(WaterTuning, LowQualityTakesTheAttenuationNamesTheTextHoldsCommentedOut)
{
    CWaterfallPond pond;
    // Has to come before Init, which picks one of the two pairs of attenuation names by it.
    pond.SetLowQuality(true);
    pond.Init("Water", &m_Tuning, true);
    EXPECT_EQ(pond.GetValues().fBumpAttenuationMin, 10.0f);
    EXPECT_EQ(pond.GetValues().fBumpAttenuationMax, 20000.0f);
    EXPECT_EQ(m_Tuning.GetBindingCount("Water.Bump.Attenuation_LowQuality.Max"), 1u);
    // The pairs exclude each other: the high quality name stays unbound, so changing it would not
    // disturb this pond.
    EXPECT_EQ(m_Tuning.GetBindingCount("Water.Bump.Attenuation_HiQuality.Max"), 0u);
    // Binding a name lifts its mark, even though the loaded text had it commented out.
    EXPECT_TRUE(IsWrittenUncommented(m_Tuning.GetSaveText(), "Water.Bump.Attenuation_LowQuality.Min"));
}

TEST_F(WaterTuning, EachSwitchBindsItsGroups)
{
    // Each row lists names that must be bound exactly once and names that must not be bound.
    // Simple diffuse outranks refraction: in the first row both are on, yet the refraction names
    // stay unbound.
    const struct
    {
        const char* pszName;
        bool bSimpleDiffuse, bRefraction;
        std::vector<const char*> bound, unbound;
    } kCases[] = {
        {"simple diffuse",
         true,
         true,
         {"Water.Diffuse.Alpha", "Water.Diffuse.Texture.Tiling_X", "Water.ClipPlaneShift"},
         {"Water.Refraction.Intensity", "Water.Refraction.ShadeColor.R", "Water.Reflection.Intensity",
          "Water.ProjectionScale.X"}},
        {"no refraction",
         false,
         false,
         {"Water.Refraction.ShadeColor.R", "Water.Reflection.Intensity", "Water.ProjectionScale.W"},
         {"Water.Refraction.Intensity", "Water.Refraction.DepthFactor", "Water.Refraction.FogColor.R",
          "Water.Diffuse.Alpha"}},
        {"refraction",
         false,
         true,
         {"Water.Refraction.Intensity", "Water.Refraction.Attenuation", "Water.Refraction.ShadeColor.B"},
         {"Water.Diffuse.Alpha", "Water.Refraction.FogColor.A", "Water.Reflection.Color.A"}},
    };
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(row.pszName);
        // A tree of its own for each row, since the bindings of an earlier pond would spoil the
        // counts.
        TuningControl tuning;
        ASSERT_TRUE(tuning.LoadFile(TestPaths::Data("screensaver/WaterTuning.txt"), TuningControl::LoadMarkUnused));
        CWaterfallPond pond;
        pond.SetSimpleDiffuse(row.bSimpleDiffuse);
        pond.SetRefractionEnabled(row.bRefraction);
        pond.Init("Water", &tuning, true);
        for (const char* pszBound : row.bound)
            EXPECT_EQ(tuning.GetBindingCount(pszBound), 1u) << pszBound;
        for (const char* pszUnbound : row.unbound)
            EXPECT_EQ(tuning.GetBindingCount(pszUnbound), 0u) << pszUnbound;
        if (row.bSimpleDiffuse)
        {
            EXPECT_EQ(pond.GetValues().fDiffuseAlpha, 0.7f);
            EXPECT_EQ(pond.GetValues().diffuseTiling, D3DXVECTOR2(1, 1));
            *tuning.GetValuePointer("Water.Reflection.Intensity") = 0.5f;
            // The notice is sent for a name that exists in the tree but has no binding here, so
            // the pond's intensity stays at 0.
            tuning.NotifyChanged(0.5f, "Water.Reflection.Intensity");
            EXPECT_EQ(pond.GetValues().fReflectIntensity, 0.0f) << "the water does not hear it";
        }
        if (!row.bRefraction)
        {
            // Without refraction the shade colour alone makes up the refracted part of the water,
            // so it is still read from the text.
            EXPECT_EQ(pond.GetValues().refractShadeColor, D3DXVECTOR4(0.6784f, 0.6392f, 0.6314f, 1));
        }
    }
}

TEST_F(WaterTuning, ChangesReachThePondAtOnce)
{
    CWaterfallPond pond;
    // Set before Init, so that the first clip plane already holds both parts: height 10 plus shift
    // 50 gives 60, and a shift of 70 then gives 80.
    pond.SetWaterPosition(D3DXVECTOR3(0, 0, 10));
    pond.Init("Water", &m_Tuning, true);
    EXPECT_EQ(pond.GetClipPlane(), D3DXPLANE(0, 0, -1, 60));
    Change("Water.ClipPlaneShift", 70);
    EXPECT_EQ(pond.GetClipPlane(), D3DXPLANE(0, 0, -1, 80));
    Change("Water.Refraction.DepthFactor", 0.004f);
    EXPECT_EQ(pond.GetDepthFactor(), 0.004f);
    Change("Fog.ColorG", 0.5f);
    // Each channel has its own name, so a change of green must leave red, blue and alpha as they
    // were.
    EXPECT_EQ(pond.GetValues().waterFogColor, D3DXVECTOR4(1, 0.5f, 0, 1));
    Change("Water.ProjectionScale.Y", 0.5f);
    // Likewise for one axis of the scale.
    EXPECT_EQ(pond.GetValues().projectionScale, D3DXVECTOR4(0.98f, 0.5f, 1, 1));
}

TEST_F(WaterTuning, ASavedTextHasEveryBoundNameUncommented)
{
    CWaterfallPond pond;
    pond.Init("Water", &m_Tuning, true);
    const std::string saved = m_Tuning.GetSaveText();
    // Uncommented is not quite the same as bound: Water.Refraction.FogColor.A has no binding in
    // the switch test, yet it is expected here as a plain line.
    std::vector<std::string> names = {"Fog.WaterDensity", "Fog.ColorR",          "Fog.ColorG",
                                      "Fog.ColorB",       "Water.WireframeMode", "Water.ClipPlaneShift"};
    for (const char* pszName :
         {"Displ_X", "Displ_Y", "Displ_2X", "Displ_2Y", "Displ_3X", "Displ_3Y", "Tile", "Correction_X", "Correction_Y"})
        names.push_back(std::string("Water.Bump.TexCoord.") + pszName);
    for (const char* pszName : {"Intensity", "FogColor.R", "FogColor.G", "FogColor.B", "FogColor.A", "ShadeColor.R",
                                "ShadeColor.G", "ShadeColor.B", "DepthFactor", "Attenuation"})
        names.push_back(std::string("Water.Refraction.") + pszName);
    for (const char* pszName : {"Intensity", "FresnelPow", "Color.R", "Color.G", "Color.B", "Color.A", "Contrast",
                                "Brightness", "PlanarVsCubemapFactor"})
        names.push_back(std::string("Water.Reflection.") + pszName);
    for (const char* pszAxis : {"X", "Y", "Z", "W"})
        names.push_back(std::string("Water.ProjectionScale.") + pszAxis);
    // The pond is left at its default quality, which takes the high quality pair.
    names.push_back("Water.Bump.Attenuation_HiQuality.Min");
    names.push_back("Water.Bump.Attenuation_HiQuality.Max");
    for (const std::string& name : names)
        EXPECT_TRUE(IsWrittenUncommented(saved, name)) << name;
    EXPECT_FALSE(IsWrittenUncommented(saved, "Water.Bump.Attenuation_LowQuality.Min")) << "not bound: stays marked";
}

TEST_F(WaterTuning, InitAgainRunsTheSettersOnceMoreWithoutBindingAgain)
{
    // Held by pointer so that the pond can be destroyed while the tree lives on.
    auto pPond = std::make_unique<CWaterfallPond>();
    pPond->Init("Water", &m_Tuning, true);
    // Changed without a notice, as a reset may find it.
    *m_Tuning.GetValuePointer("Water.Reflection.FresnelPow") = 7;
    // If Init bound again each time, the counts below would be 4 instead of 1.
    for (int i = 0; i < 3; ++i)
        pPond->Init("Water", &m_Tuning, true);
    // No notice was sent for the 7, so it can have come only from Init running the setters again.
    EXPECT_EQ(pPond->GetValues().fFresnelPower, 7.0f);
    for (const char* pszName : {"Water.Reflection.FresnelPow", "Fog.ColorR", "Water.ProjectionScale.W",
                                "Water.Bump.TexCoord.Correction_Y", "Water.ClipPlaneShift"})
        EXPECT_EQ(m_Tuning.GetBindingCount(pszName), 1u) << pszName;
    // The tree outlives the pond: its bindings then reach nothing.
    pPond.reset();
    Change("Water.Reflection.FresnelPow", 9);
    // Goes through the whole tree, not just one name. There is nothing to compare afterwards; the
    // test passes by getting through both notices with the pond gone.
    m_Tuning.NotifyAll();
}
} // namespace
