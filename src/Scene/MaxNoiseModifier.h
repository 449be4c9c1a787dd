#pragma once
// Displaces the vertices of a geometry object's meshes by a noise field that
// moves over time, optionally fading with the distance from the noise
// camera and scaled per vertex by its distance from the object's origin.
// Its owner attaches it to the object and sets its fields.

#include <d3dx9math.h>

#include <vector>

#include "Engine/Scene/Object.h"
#include "Engine/Utils/Timer.h"

class GeomObject;

class MaxNoiseModifier : public ObjectModifier
{
public:
    MaxNoiseModifier();

    // Geometry objects only. The first call makes the meshes' vertex
    // buffers dynamic and takes their positions as the rest positions. Each
    // frame the clock moved (once however often it is called), each vertex
    // becomes its rest position plus the noise at its scaled, drifted place
    // times the strength, the fade and, when weighted, its weight. With the
    // distance fade nothing moves without a noise camera or at the far
    // distance and beyond.
    void Apply(Object& node) override;

    // Multiplies a rest position before it enters the noise.
    void SetScale(float fScale) { m_fScale = fScale; }
    // Multiplies the frame time added to the noise time.
    void SetSpeed(float fSpeed) { m_fSpeed = fSpeed; }
    void SetPhase(float fPhase) { m_fPhase = fPhase; }
    // Displacement amplitude per axis.
    void SetStrength(float x, float y, float z) { m_Strength = D3DXVECTOR3(x, y, z); }
    // Weight: (distance from the origin / the mesh's largest) squared. Takes
    // effect at the first use.
    void SetWeighted(bool bWeighted) { m_bWeighted = bWeighted; }
    // Full strength up to the near distance, none from the far one.
    void SetDistanceFade(bool bFade, float fNear = 0.0f, float fFar = 100.0f);
    // The drift offset grows by factor × velocity at every call that moves
    // the vertices, whatever the frame time.
    void SetDrift(const D3DXVECTOR3& velocity, float fFactor);
    const D3DXVECTOR3& GetDriftOffset() const { return m_DriftOffset; }
    float GetNoiseTime() const { return m_fNoiseTime; }

private:
    struct BaseRecord
    {
        D3DXVECTOR3 position; // at rest
        float fDistance;      // from the object's origin, when weighted
        float fWeight;
    };

    void Initialise(GeomObject& object);
    // Takes mesh j's current vertex positions as its rest positions.
    void TakeRestPositions(GeomObject& object, size_t j);
    void MakeBaseRecords(size_t j);
    // The distance fade's factor; false when nothing may move.
    bool FindFade(GeomObject& object, float& fFade) const;
    void Displace(GeomObject& object, size_t j, float fFade);

    float m_fScale = 1.0f;
    float m_fSpeed = 1.0f;
    float m_fPhase = 0.0f;
    D3DXVECTOR3 m_Strength{0.0f, 0.0f, 0.0f};
    std::vector<std::vector<BaseRecord>> m_BaseRecords;    // per mesh
    std::vector<std::vector<D3DXVECTOR3>> m_RestPositions; // per mesh
    bool m_bInitialised = false;
    bool m_bWeighted = false;
    float m_fNoiseTime = 0.0f;
    CLocalTimer m_Timer;
    bool m_bDistanceFade = false;
    float m_fNear = 0.0f;
    float m_fFar = 100.0f;
    float m_fLastTime = 0.0f;
    D3DXVECTOR3 m_DriftOffset{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_DriftVelocity{0.0f, 0.0f, 0.0f};
    float m_fDriftFactor = 0.0f;
};
