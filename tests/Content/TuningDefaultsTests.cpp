// The renderer's tuning defaults as its start-up reads them: resource 108
// in mode 2, with nothing logged and the shipped values read back; the
// scene's parts that register their variables find every one in the text.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "Engine/Utils/TuningControl.h"
#include "FogController.h"
#include "InteractiveLook.h"
#include "ShallowWater.h"
#include "Support/LogCapture.h"
#include "WaterfallPond.h"

namespace
{
// The names of the tree's variables, from its saved text.
std::set<std::string> VariableNames(const TuningControl& tuning)
{
    std::set<std::string> names;
    std::istringstream lines(tuning.GetSaveText());
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.empty() || line[0] == '%' || line[0] == '(')
            continue;
        const size_t nStart = line[0] == '#' ? 1 : 0;
        names.insert(line.substr(nStart, line.find(' ') - nStart));
    }
    return names;
}

TEST(TuningDefaults, LoadCleanlyWithTheShippedValues)
{
    LogCapture log;
    TuningControl tuning;
    ASSERT_TRUE(tuning.Load(108, TuningControl::LoadMarkUnused));
    EXPECT_EQ(log.Text(), "");

    static const struct
    {
        const char* pszName;
        float fValue;
    } kRows[] = {
        {"MipMapNumber", 11.0f},
        {"MultipassDepthBias", -0.00001f},
        {"Sounds.Raven.MinDist", 4000.0f},
        {"BackgroundColor.G", 0.4180601835f},
        {"Ambient.b", 0.3890746832f},
        {"Fog.Mode", 1.0f},
        {"Fog.LinearEnd", 105000.0f},
        {"Fog.ExpHeightFog.Density", 0.0000169938f},
        {"Fog.ExpHeightFog.FogFalloff", 0.0004999999f},
        {"Fog.ExpHeightFog.SceneSize.y", 100000.0f},
        {"CameraSelector.BlackTime", 1.0f},
        // The water's fog is the scene's fog colour, not the code's red.
        {"Fog.ColorR", 0.3058823645f},
        {"Fog.ColorG", 0.3686274588f},
        {"Fog.ColorB", 0.3490196168f},
        {"Water.Bump.TexCoord.Tile", 3.0f},
        {"Water.Bump.TexCoord.Displ_Y", -0.02f},
        {"Water.Refraction.DepthFactor", 0.0019f},
        {"Water.Reflection.FresnelPow", 13.0f},
        {"Water.ProjectionScale.Y", 0.94f},
        {"Water.ClipPlaneShift", 50.0f},
        {"Materials.Skybox.GradientHigh", 270000.0f},
        {"Materials.Windows.GlowIntensity", 1.0f},
        {"Materials.Door.GlowColor.g", 0.62f},
        {"InteractiveMode.Screensaver.HorizontalLimit", 25.0f},
        {"InteractiveMode.Wallpaper.FilterKReturn", 0.009f},
        {"InteractiveMode.MoveThreshold", 0.0001f},
        {"Fog.Controller.Points.270.G", 0.3667781353f},
        {"Fog.Controller.HorizLowAngle.MaxAngle", 200.0f},
        {"Water.ReflectionTexture.Hi.Width", 1024.0f},
        {"Water.ReflectionTexture.Low.Width", 1024.0f},
        {"Water.RefractionTexture.Low.Height", 512.0f},
        {"Water.ReflectionTexture.Smooth.Disp", 0.0179999992f},
        {"Water.ReflectionTexture.Smooth.Low.TotalBlur", 3.0f},
        {"Water.Bump.Attenuation_LowQuality.Max", 20000.0f},
        {"Water.SpecularPower", 140.0f},
        {"Materials.Water.SpecularPower", 140.0f},
        {"Tuning.Pos.y", 240.0f},
        {"LogoColorG", 206.0f},
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.pszName);
        ASSERT_TRUE(tuning.Exists(row.pszName));
        EXPECT_FLOAT_EQ(*tuning.GetValuePointer(row.pszName), row.fValue);
    }
    EXPECT_FALSE(tuning.Exists("Debug.Missing"));
    // The low-quality water's reflection is not blurred.
    ASSERT_TRUE(tuning.Exists("Water.ReflectionTexture.Smooth.Low.IterNum"));
    EXPECT_EQ(*tuning.GetValuePointer("Water.ReflectionTexture.Smooth.Low.IterNum"), 0.0f);
}

// What the mouse look, the fog controller and the water surface register
// under the prefixes the scene set-up hands them is all in the text, so none
// of them falls back on the value the code creates it with.
TEST(TuningDefaults, HoldEveryVariableTheScenesPartsRegister)
{
    TuningControl tuning;
    ASSERT_TRUE(tuning.Load(108, TuningControl::LoadMarkUnused));
    const std::set<std::string> shipped = VariableNames(tuning);

    InteractiveLook look;
    look.RegisterTuning(tuning, "InteractiveMode");
    FogController fog;
    fog.RegisterTuning(tuning, "Fog.Controller", "");
    for (const bool bLowQuality : {false, true})
    {
        CWaterfallPond pond;
        pond.SetLowQuality(bLowQuality);
        pond.SetRefractionEnabled(true);
        pond.SetDepthEnabled(true);
        pond.Init("Water", &tuning, true);
    }
    for (const int nMode : {1, 2})
    {
        ShallowWater water;
        water.SetMode(nMode);
        water.SetRefractionEnabled(true);
        water.ReadTextureSizes(tuning, "Water");
    }

    for (const std::string& name : VariableNames(tuning))
        EXPECT_EQ(shipped.count(name), 1u) << name << " is not in the tuning text";
}
} // namespace
