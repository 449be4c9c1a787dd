#pragma once
// The fog colour by the direction of view: eight colour-and-density points
// 45° apart around the horizon, and a band above and one below it that take
// over as the view tilts far enough.

#include <d3dx9.h>

#include <string>
#include <vector>

class Camera;
class TuningControl;

struct FogPoint
{
    float fAngle = 0.0f; // heading, radians in [0, 2π]
    D3DXCOLOR color{0, 0, 0, 0};
    float fDensity = 0.0f;
};

class FogController
{
public:
    static constexpr unsigned kPointCount = 8;

    // Makes the eight points and binds them, the start angle and the bands
    // to the variables under the prefix ("Fog.Controller"); a suffix, when
    // given, ends the colour and density names.
    void RegisterTuning(TuningControl& tuning, const std::string& prefix, const std::string& suffix);

    // Radians; turns every point with it.
    void SetStartAngle(float fRadians);
    // The heading is taken from the start angle.
    void SetPoint(unsigned nIndex, float fRadians, const D3DXCOLOR& color, float fDensity);
    // Elevations in radians from the horizon where the band starts and where
    // it takes over fully.
    void SetHighBand(float fMinRadians, float fMaxRadians, const D3DXCOLOR& color);
    void SetLowBand(float fMinRadians, float fMaxRadians, const D3DXCOLOR& color);
    void SetHighDensity(float fDensity) { m_fHighDensity = fDensity; }
    void SetLowDensity(float fDensity) { m_fLowDensity = fDensity; }

    // The camera of the frame; not owned. Without one the view is taken as
    // level at heading 0.
    void SetCamera(Camera* pCamera) { m_pCamera = pCamera; }
    // Evaluates for the camera's direction.
    void GetColor(D3DXCOLOR* pOut);
    // Evaluates and returns the density.
    float Update();
    // Heading in radians (clockwise from +x seen from above), elevation in
    // radians (positive looking down).
    void Evaluate(float fHeading, float fElevation);

    const D3DXCOLOR& GetResultColor() const { return m_ResultColor; }
    float GetResultDensity() const { return m_fResultDensity; }
    const std::vector<FogPoint>& GetPoints() const { return m_Points; }

    // Heading and elevation of a viewing direction (z up); 0 for what is not
    // a number.
    static void DirectionAngles(const D3DXVECTOR3& direction, float* pHeading, float* pElevation);

private:
    void EvaluateCamera();

    std::vector<FogPoint> m_Points;
    float m_fLowMinAngle = 0.0f;
    float m_fHighMinAngle = 0.0f;
    float m_fLowMaxAngle = 0.0f;
    D3DXCOLOR m_LowColor{0, 0, 0, 0};
    float m_fLowDensity = 0.0f;
    float m_fHighMaxAngle = 0.0f;
    D3DXCOLOR m_HighColor{0, 0, 0, 0};
    float m_fHighDensity = 0.0f;
    Camera* m_pCamera = nullptr;
    D3DXCOLOR m_ResultColor{0, 0, 0, 0};
    float m_fResultDensity = 0.0f;
    float m_fStartAngle = 0.0f;
};
