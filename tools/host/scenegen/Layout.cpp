/*
 * Gives the terrain's height as a pure function of position, so the ground mesh and what is set on
 * it agree without sharing data. The wobbled lake distance picks bed or shore and holds the
 * undulation and the terrace back near the water.
 */
#include "Layout.h"

#include <algorithm>
#include <cmath>

namespace SceneGen
{
namespace
{
float SmoothStep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
} // namespace

float LakeDistance(float x, float y)
{
    const float dx = (x - kLakeX) / kLakeRadiusX, dy = (y - kLakeY) / kLakeRadiusY;
    // A little wobble, so the shore is not a drawn ellipse.
    const float a = std::atan2(dy, dx);
    return std::sqrt(dx * dx + dy * dy) * (1 + 0.06f * std::sin(3 * a + 0.7f) + 0.03f * std::sin(7 * a));
}

float GroundHeight(float x, float y)
{
    const float d = LakeDistance(x, y);
    float h;
    // Both branches give -30 at d = 1, so bed and shore meet without a step. The land passes the
    // water level near d = 1.09.
    if (d < 1)
        h = -30 - 320 * (1 - d * d);
    else
        h = -30 + 150 * SmoothStep(1, 1.3f, d);
    // Gentle undulation on land, none on the manor's terrace.
    const float undulation = 40 * std::sin(x * 0.0011f) * std::cos(y * 0.0013f) + 25 * std::sin((x + y) * 0.0023f);
    h += undulation * SmoothStep(1.1f, 1.5f, d);
    const float mx = std::fabs(x - kManorX), my = std::fabs(y - kManorY);
    const float terrace = 1 - SmoothStep(0, 1500, std::max(mx - 3500, my - 2500));
    h = h + (kManorGround - h) * terrace * SmoothStep(1.2f, 1.5f, d);
    // Hills round the valley.
    const float r = std::sqrt(x * x + (y - kGroundCentreY) * (y - kGroundCentreY));
    const float hills = 1200 + 900 * std::sin(x * 0.00017f + 1.3f) * std::sin(y * 0.00021f + 0.4f) +
                        500 * std::sin((x - y) * 0.00043f);
    return h + hills * SmoothStep(16000, 45000, r);
}

uint32_t CRandom::Next()
{
    // A zero state would stay zero for good; these steps never reach it from another value.
    m_nState ^= m_nState << 13;
    m_nState ^= m_nState >> 17;
    m_nState ^= m_nState << 5;
    return m_nState;
}

float CRandom::Uniform(float fLo, float fHi)
{
    return fLo + (fHi - fLo) * float(Next() % 100000) / 100000.0f;
}
} // namespace SceneGen
