// The fog colour by heading and elevation: the eight points, the start
// angle, the bands above and below, and the shipped values.

#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Utils/TuningControl.h"
#include "FogController.h"
#include "ScreensaverTestSupport.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kDegree = kPi / 180;

// Looking toward the heading (clockwise from +x seen from above) and the
// elevation (up positive), both in degrees.
D3DXVECTOR3 Toward(float fHeading, float fUp)
{
    // Both horizontal parts shrink by cos(fUp), which keeps the vector at unit length. Heading 90
    // on the horizon gives (0, -1, 0), the clockwise turn from +x; at an elevation of 90 the
    // horizontal part all but vanishes, so the heading no longer matters.
    return D3DXVECTOR3(std::cos(fHeading * kDegree) * std::cos(fUp * kDegree),
                       -std::sin(fHeading * kDegree) * std::cos(fUp * kDegree), std::sin(fUp * kDegree));
}

// Red climbs and green falls by 1/8 from point to point, so no two points share a colour and a
// blend with the wrong neighbour shows. Point 2, for example, is (0.25, 0.75, 0.5, 1).
D3DXCOLOR PointColour(int i)
{
    return D3DXCOLOR(float(i) / 8, 1.0f - float(i) / 8, 0.5f, 1.0f);
}

void ExpectColour(const D3DXCOLOR& actual, const D3DXCOLOR& expected, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(actual.r, expected.r, fTolerance);
    EXPECT_NEAR(actual.g, expected.g, fTolerance);
    EXPECT_NEAR(actual.b, expected.b, fTolerance);
    EXPECT_NEAR(actual.a, expected.a, fTolerance);
}

class FogTable : public testing::Test
{
protected:
    // Point i coloured PointColour(i) with density i; the upper band red and
    // the lower one blue, both from 30° to 60°.
    void SetUp() override
    {
        for (int i = 0; i < 8; ++i)
        {
            // The points are named by their degrees, not by their index: i = 2 fills
            // "Fog.Controller.Points.90.".
            const std::string point = "Fog.Controller.Points." + std::to_string(45 * i) + ".";
            const D3DXCOLOR c = PointColour(i);
            m_Tuning.GetOrCreateValue(point + "R", c.r);
            m_Tuning.GetOrCreateValue(point + "G", c.g);
            m_Tuning.GetOrCreateValue(point + "B", c.b);
            // With the index as density, the result tells where between two points it was taken:
            // 0.5 lies halfway from point 0 to point 1.
            m_Tuning.GetOrCreateValue(point + "Density", float(i));
        }
        for (const char* pszBand : {"HorizHiAngle", "HorizLowAngle"})
        {
            const std::string band = std::string("Fog.Controller.") + pszBand + ".";
            m_Tuning.GetOrCreateValue(band + "MinAngle", 30);
            m_Tuning.GetOrCreateValue(band + "MaxAngle", 60);
            // Character 5 is the first after "Horiz", 'H' or 'L', and picks red for the upper band
            // and blue for the lower one. The other two channels are not set here, and the tests
            // expect them to be 0.
            m_Tuning.GetOrCreateValue(band + (pszBand[5] == 'H' ? "Color.R" : "Color.B"), 1);
            // The value lies above the points' 0 to 7, so a band mixed in by mistake moves the
            // density too.
            m_Tuning.GetOrCreateValue(band + "Density", 10);
        }
        m_Fog.RegisterTuning(m_Tuning, "Fog.Controller", "");
    }

    void Set(const std::string& name, float fValue)
    {
        // The new value is in place before the name is announced, so whoever is notified reads the
        // new one. SetValue writes it whether the entry was already there or has just been
        // created.
        m_Tuning.GetOrCreateValue(name, fValue).SetValue(fValue);
        m_Tuning.NotifyVariable(name);
    }

    // Runs the direction through the same two steps as a caller would, first to angles and then to
    // a colour. The evaluation stays in m_Fog, so GetResultDensity afterwards belongs to this
    // direction.
    D3DXCOLOR Looking(float fHeading, float fUp)
    {
        float h, e;
        FogController::DirectionAngles(Toward(fHeading, fUp), &h, &e);
        m_Fog.Evaluate(h, e);
        return m_Fog.GetResultColor();
    }

    // Declared before m_Fog, so the tuning tree is built first and destroyed last, and outlives
    // the controller registered with it.
    TuningControl m_Tuning;
    FogController m_Fog;
};
} // namespace

TEST_F(FogTable, Headings)
{
    const D3DXCOLOR red(1, 0, 0, 1), blue(0, 0, 1, 1);
    struct Row
    {
        const char* pszName;
        float fHeading, fUp;
        D3DXCOLOR expected;
        float fDensity;
    };
    // Blends are linear. At 45° up the band from 30° to 60° has weight (45 - 30) / 30 = 0.5, so
    // density 0 mixes with 10 to 5, and 45° down at point 1 gives (1 + 10) / 2 = 5.5. Heading
    // 337.5 checks the wrap: its neighbours are points 7 and 0, hence (7 + 0) / 2 = 3.5.
    const Row rows[] = {
        {"heading 0", 0, 0, PointColour(0), 0},
        {"point 1", 45, 0, PointColour(1), 1},
        {"between points 0 and 1", 22.5f, 0, (PointColour(0) + PointColour(1)) * 0.5f, 0.5f},
        {"point 6", 270, 0, PointColour(6), 6},
        {"between points 7 and 0", 337.5f, 0, (PointColour(7) + PointColour(0)) * 0.5f, 3.5f},
        {"below the upper band", 0, 29, PointColour(0), 0},
        {"half into the upper band", 0, 45, (PointColour(0) + red) * 0.5f, 5},
        {"the upper band", 0, 60, red, 10},
        {"beyond the upper band", 90, 80, red, 10},
        {"half into the lower band", 45, -45, (PointColour(1) + blue) * 0.5f, 5.5f},
        {"straight up", 0, 90, red, 10},
        {"straight down", 0, -90, blue, 10},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        ExpectColour(Looking(row.fHeading, row.fUp), row.expected, 1e-4f);
        // Reads the result left by the Looking call just above, so it has to follow that call.
        EXPECT_NEAR(m_Fog.GetResultDensity(), row.fDensity, 1e-3f);
    }
}

TEST_F(FogTable, StartAngleTurnsEveryPoint)
{
    // Point i moves to 90 + 45 * i degrees, modulo 360. Point 6 lands on 90 + 270 = 360, which
    // wraps to 0, and so heading 0 shows its colour below. The stored angles are in radians.
    Set("Fog.Controller.StartAngle", 90);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(m_Fog.GetPoints()[i].fAngle, std::fmod(kPi / 2 + float(i) * kPi / 4, 2 * kPi), 1e-5f);
    ExpectColour(Looking(90, 0), PointColour(0), 1e-4f);
    ExpectColour(Looking(0, 0), PointColour(6), 1e-4f);
}

TEST_F(FogTable, ABandOfNoWidthTakesOverAtItsStart)
{
    // Minimum and maximum are now both 30, so a weight divided by the band's width would divide by
    // zero. One degree below, the point's colour must be untouched; one degree above, the band
    // must be complete and the density still finite.
    Set("Fog.Controller.HorizHiAngle.MaxAngle", 30);
    ExpectColour(Looking(0, 29), PointColour(0));
    ExpectColour(Looking(0, 31), D3DXCOLOR(1, 0, 0, 1));
    EXPECT_TRUE(std::isfinite(m_Fog.GetResultDensity()));
    // Here the maximum lies below the minimum of 30. Such a band also counts as one without width:
    // at 31° down it is already complete.
    Set("Fog.Controller.HorizLowAngle.MaxAngle", 10);
    ExpectColour(Looking(0, -31), D3DXCOLOR(0, 0, 1, 1));
}

TEST_F(FogTable, TheCameraGivesTheDirection)
{
    // Looking along +x with z up, then turned toward -y (heading 90°).
    const std::unique_ptr<Camera> pCamera = ScreensaverTestSupport::PathCamera("Camera_01_01", 1);
    // The rows are the camera's right, up and backward axes, so the third row (-1, 0, 0) means
    // looking along +x.
    pCamera->SetLocalMatrix(D3DXMATRIX(0, -1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 0, 0, 1));
    D3DXMATRIX identity;
    // D3DXMatrixIdentity fills the matrix and returns its address, so identity is ready for the
    // second Update as well. Update follows each SetLocalMatrix so that the camera takes on the
    // new axes before the fog asks for its direction.
    pCamera->Update(*D3DXMatrixIdentity(&identity), nullptr);
    m_Fog.SetCamera(pCamera.get());
    D3DXCOLOR colour;
    m_Fog.GetColor(&colour);
    ExpectColour(colour, PointColour(0), 1e-4f);
    pCamera->SetLocalMatrix(D3DXMATRIX(1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1));
    pCamera->Update(identity, nullptr);
    // Update returns the density for the camera's present direction; heading 90 is point 2, whose
    // density is 2.
    EXPECT_NEAR(m_Fog.Update(), 2.0f, 1e-4f);
    m_Fog.GetColor(&colour);
    ExpectColour(colour, PointColour(2), 1e-4f);
}

TEST(FogShipped, OneColourExceptNearTheWestPoint)
{
    TuningControl tuning;
    for (int d = 0; d < 360; d += 45)
    {
        const std::string point = "Fog.Controller.Points." + std::to_string(d) + ".";
        // Just the point at 270° differs, and by less than 0.002 in each channel.
        const bool bWest = d == 270;
        tuning.GetOrCreateValue(point + "R", bWest ? 0.3062617779f : 0.3058823645f);
        tuning.GetOrCreateValue(point + "G", bWest ? 0.3667781353f : 0.3686274588f);
        tuning.GetOrCreateValue(point + "B", bWest ? 0.3471457362f : 0.3490196168f);
    }
    // Both bands begin at 180° or more, while an elevation never passes 90°. Their strong reds and
    // greens must therefore stay out of the result, even at 89° up or down.
    const char* const bands[][2] = {{"HorizHiAngle.MinAngle", "190"},  {"HorizHiAngle.MaxAngle", "190"},
                                    {"HorizHiAngle.Color.R", "1"},     {"HorizLowAngle.MinAngle", "180"},
                                    {"HorizLowAngle.MaxAngle", "200"}, {"HorizLowAngle.Color.R", "0.0077220201"},
                                    {"HorizLowAngle.Color.G", "1"}};
    for (const auto& band : bands)
        tuning.GetOrCreateValue(std::string("Fog.Controller.") + band[0], std::stof(band[1]));
    FogController fog;
    fog.RegisterTuning(tuning, "Fog.Controller", "");

    const D3DXCOLOR shipped(0.3058823645f, 0.3686274588f, 0.3490196168f, 1.0f);
    for (float fUp : {-89.0f, 0.0f, 89.0f})
        for (int nHeading = 0; nHeading < 360; ++nHeading)
        {
            SCOPED_TRACE(testing::Message() << nHeading << "°, " << fUp << "° up");
            float h, e;
            FogController::DirectionAngles(Toward(float(nHeading), fUp), &h, &e);
            fog.Evaluate(h, e);
            const D3DXCOLOR& c = fog.GetResultColor();
            // The tolerance has to be finer than one degree's share of the blend. Red differs by
            // about 0.00038 over 45°, some 0.0000084 per degree, which is still well above
            // 0.000001.
            const bool bSame = std::fabs(c.r - shipped.r) < 1e-6f && std::fabs(c.g - shipped.g) < 1e-6f &&
                               std::fabs(c.b - shipped.b) < 1e-6f;
            // The point at 270° reaches as far as its neighbours at 225° and 315°; from those two
            // headings outward the colour is the common one.
            EXPECT_EQ(bSame, nHeading <= 225 || nHeading >= 315);
        }
}
