// The renderer's tuning defaults as its start-up reads them: resource 108
// in mode 2, with nothing logged and the shipped values read back.

#include <gtest/gtest.h>

#include "Engine/Utils/TuningControl.h"
#include "Support/LogCapture.h"

namespace
{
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
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.pszName);
        ASSERT_TRUE(tuning.Exists(row.pszName));
        EXPECT_FLOAT_EQ(*tuning.GetValuePointer(row.pszName), row.fValue);
    }
    EXPECT_FALSE(tuning.Exists("Debug.Missing"));
}
} // namespace
