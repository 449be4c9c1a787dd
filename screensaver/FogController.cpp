/*
 * Works out one fog colour and density from the direction of view. Tuning callbacks fill the
 * points and bands; Evaluate interpolates between the two points around the heading, then mixes in
 * the high or low band by elevation. GetColor and Update each run the whole evaluation again and
 * overwrite the shared result members, so the result getters return whatever the latest evaluation
 * left.
 */
#include "FogController.h"

#include <algorithm>
#include <cmath>

#include "Engine/Scene/Camera.h"
#include "Engine/Utils/TuningControl.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kTiny = 1.1920929e-7f;

float Wrap(float x)
{
    // fmod keeps the sign of x, so -π/2 stays negative here and becomes 3π/2 below. A tiny
    // negative x can round up to 2π itself, so the range is closed at both ends.
    x = std::fmod(x, kTwoPi);
    if (x < 0.0f)
        x += kTwoPi;
    else if (x > kTwoPi)
        x -= kTwoPi;
    return x;
}

bool IsBetween(float h, float a, float b)
{
    // An arc from 350° to 20° passes 0, so its end becomes 380°. A heading of 10° then fails the
    // first test below and passes the second as 370°.
    if (a > b)
        b += kTwoPi;
    return (a <= h && h <= b) || (a <= h + kTwoPi && h + kTwoPi <= b);
}

void Interpolate(const FogPoint& from, const FogPoint& to, float fHeading, D3DXCOLOR& color, float& fDensity)
{
    const float a = Wrap(from.fAngle), t = Wrap(fHeading), b = Wrap(to.fAngle);
    const float fSpan = (b < a ? b + kTwoPi : b) - a;
    // Both lengths run forward from the first point: from 315° to 0° the span is 45°, and a
    // heading of 337.5° gives a part of 22.5°, so g is 0.5.
    const float fPart = (t < a ? t + kTwoPi : t) - a;
    // Two points at one heading: the first one's values.
    const float g = fSpan > kTiny ? fPart / fSpan : 0.0f;
    color = from.color * (1.0f - g) + to.color * g;
    fDensity = (1.0f - g) * from.fDensity + g * to.fDensity;
}

// The band's weight from its start to where it takes over; a band of no
// width takes over at once.
float BandWeight(float fBeyond, float fMin, float fMax)
{
    const float fWidth = fMax - fMin;
    // Only the upper end is clamped; callers pass an elevation already beyond fMin. A band from
    // 10° to 30° weighs 0.25 at 15°.
    return fWidth > kTiny ? std::min(1.0f, (fBeyond - fMin) / fWidth) : 1.0f;
}
} // namespace

void FogController::RegisterTuning(TuningControl& tuning, const std::string& prefix, const std::string& suffix)
{
    // Comes before the bindings because SetPoint drops an index the list does not have yet.
    m_Points.resize(kPointCount);
    const std::string colour = suffix.empty() ? "" : "Color_" + suffix + ".";
    // Without a suffix the bands keep a "Color." level that the points lack: ".Points.45.R", but
    // ".HorizHiAngle.Color.R".
    const std::string bandColour = suffix.empty() ? "Color." : "Color_" + suffix + ".";
    const std::string density = suffix.empty() ? "Density" : "Density_" + suffix;
    // Every variable is created with 0 when the tuning text lacks it.
    tuning.Bind(prefix + ".StartAngle", [this](float fDegrees) { SetStartAngle(fDegrees * kRadiansPerDegree); });
    for (unsigned i = 0; i < kPointCount; ++i)
    {
        const std::string point = prefix + ".Points." + std::to_string(45 * i) + ".";
        const float fAngle = float(45 * i) * kRadiansPerDegree;
        tuning.Bind(point + colour + "R", point + colour + "G", point + colour + "B", point + density,
                    [this, i, fAngle](float r, float g, float b, float d)
                    { SetPoint(i, fAngle, D3DXCOLOR(r, g, b, 1.0f), d); });
    }
    const auto bindBand = [&](const std::string& band, void (FogController::*pfnSet)(float, float, const D3DXCOLOR&),
                              void (FogController::*pfnDensity)(float))
    {
        const std::string name = prefix + band;
        // The callback outlives this call, so it copies the member pointers instead of referring
        // to the lambda's parameters.
        tuning.Bind(name + "MinAngle", name + "MaxAngle", name + bandColour + "R", name + bandColour + "G",
                    name + bandColour + "B",
                    [this, pfnSet](float fMin, float fMax, float r, float g, float b)
                    { (this->*pfnSet)(fMin * kRadiansPerDegree, fMax * kRadiansPerDegree, D3DXCOLOR(r, g, b, 1.0f)); });
        tuning.Bind(name + density, [this, pfnDensity](float d) { (this->*pfnDensity)(d); });
    };
    bindBand(".HorizHiAngle.", &FogController::SetHighBand, &FogController::SetHighDensity);
    bindBand(".HorizLowAngle.", &FogController::SetLowBand, &FogController::SetLowDensity);
}

void FogController::SetStartAngle(float fRadians)
{
    m_fStartAngle = fRadians;
    // Angles are rebuilt from the index, so repeated calls do not add up. SetPoint adds the stored
    // start angle itself, so a change of either value keeps the points 45° apart.
    for (size_t i = 0; i < m_Points.size(); ++i)
        m_Points[i].fAngle = Wrap(fRadians + float(i) * kPi / 4);
}

void FogController::SetPoint(unsigned nIndex, float fRadians, const D3DXCOLOR& color, float fDensity)
{
    if (nIndex >= m_Points.size())
        return;
    FogPoint& point = m_Points[nIndex];
    point.fAngle = Wrap(fRadians + m_fStartAngle);
    point.color = color;
    point.fDensity = fDensity;
}

void FogController::SetHighBand(float fMinRadians, float fMaxRadians, const D3DXCOLOR& color)
{
    m_fHighMinAngle = fMinRadians;
    m_fHighMaxAngle = fMaxRadians;
    m_HighColor = color;
}

void FogController::SetLowBand(float fMinRadians, float fMaxRadians, const D3DXCOLOR& color)
{
    m_fLowMinAngle = fMinRadians;
    m_fLowMaxAngle = fMaxRadians;
    m_LowColor = color;
}

void FogController::DirectionAngles(const D3DXVECTOR3& direction, float* pHeading, float* pElevation)
{
    // asin covers only the half with positive x; the other half is mirrored below. Looking
    // straight up or down divides 0 by 0, and the NaN becomes heading 0.
    float fHeading = std::asin(direction.y / std::sqrt(direction.x * direction.x + direction.y * direction.y));
    if (direction.x < 0.0f)
        fHeading = kPi - fHeading;
    if (std::isnan(fHeading))
        fHeading = 0.0f;
    *pHeading = Wrap(-fHeading);
    const float fElevation = -std::asin(direction.z);
    *pElevation = std::isnan(fElevation) ? 0.0f : fElevation;
}

void FogController::EvaluateCamera()
{
    float fHeading = 0.0f, fElevation = 0.0f;
    if (m_pCamera)
        DirectionAngles(m_pCamera->GetDirection(), &fHeading, &fElevation);
    Evaluate(fHeading, fElevation);
}

void FogController::GetColor(D3DXCOLOR* pOut)
{
    EvaluateCamera();
    *pOut = m_ResultColor;
}

float FogController::Update()
{
    EvaluateCamera();
    return m_fResultDensity;
}

void FogController::Evaluate(float fHeading, float fElevation)
{
    D3DXCOLOR color(0, 0, 0, 0);
    float fDensity = 0.0f;
    // The first point's values stand when it is the only one; with no points the fog is
    // transparent black of density 0.
    if (!m_Points.empty())
    {
        color = m_Points[0].color;
        fDensity = m_Points[0].fDensity;
    }
    bool bMatched = false;
    for (size_t i = 1; i < m_Points.size() && !bMatched; ++i)
        if (IsBetween(fHeading, m_Points[i - 1].fAngle, m_Points[i].fAngle))
        {
            Interpolate(m_Points[i - 1], m_Points[i], fHeading, color, fDensity);
            bMatched = true;
        }
    // The loop leaves out the arc from the last point back to the first. With a start angle of 0,
    // a heading of 340° ends up here.
    if (!bMatched && m_Points.size() >= 2)
        Interpolate(m_Points.back(), m_Points.front(), fHeading, color, fDensity);

    float w = 0.0f;
    D3DXCOLOR bandColor(0, 0, 0, 0);
    float fBandDensity = 0.0f;
    // Looking up is negative, hence the changed signs. With a band from 0.1 to 0.3, an elevation
    // of -0.2 gives w = 0.5, half band and half points.
    if (fElevation < -m_fHighMinAngle)
    {
        w = BandWeight(-fElevation, m_fHighMinAngle, m_fHighMaxAngle);
        bandColor = m_HighColor;
        fBandDensity = m_fHighDensity;
    }
    else if (fElevation > m_fLowMinAngle)
    {
        w = BandWeight(fElevation, m_fLowMinAngle, m_fLowMaxAngle);
        bandColor = m_LowColor;
        fBandDensity = m_fLowDensity;
    }
    m_ResultColor = color * (1.0f - w) + bandColor * w;
    m_fResultDensity = (1.0f - w) * fDensity + w * fBandDensity;
}
