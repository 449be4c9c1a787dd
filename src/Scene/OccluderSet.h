#pragma once
// Occluders: invisible quads in the scene that hide what lies behind them.
// Each frame every quad the camera sees becomes a volume of five planes
// enclosing the space behind it as seen from the camera; the meshes skip
// what lies wholly inside one.

#include <d3dx9math.h>

#include <vector>

#include "Engine/Scene/Geometry/MeshServices.h"

class Camera;
class GeomObject;

struct OccluderRecord
{
    // W0 to W3 around the quad's edge: object space in an occluder, world
    // space in a volume.
    D3DXVECTOR3 corners[4];
    GeomObject* pOwner = nullptr; // the occluder object, not owned
    // Zero in an occluder; a volume's quad plane (the camera on its positive
    // side) and its four side planes.
    D3DXPLANE planes[5] = {};
};

class OccluderSet : public IOccluderSet
{
public:
    OccluderSet() = default;
    OccluderSet(const OccluderSet&) = delete;
    OccluderSet& operator=(const OccluderSet&) = delete;

    // The quad of the object's first mesh, taken from its box in object
    // space; enables the set. An object without vertices adds nothing.
    void AddOccluder(GeomObject& object);
    // Rebuilds the volumes for the camera just applied. Disabled, or
    // without a camera, the set has no volumes. A quad outside the frustum,
    // of no area or seen edge-on makes none.
    void Update(Camera* pCamera);
    const std::vector<OcclusionVolume>& GetVolumes() const override { return m_VolumePlanes; }
    const std::vector<OccluderRecord>& GetVolumeRecords() const { return m_Volumes; }
    const std::vector<OccluderRecord>& GetOccluders() const { return m_Occluders; }

    void Enable() { m_bEnabled = true; }
    // Drops the volumes too: nothing stays hidden.
    void Disable();
    bool IsEnabled() const { return m_bEnabled; }
    // Enabled and given a camera.
    bool IsActive() const { return m_bEnabled && m_pCamera; }
    Camera* GetCamera() const { return m_pCamera; }

private:
    void Clear();

    std::vector<OccluderRecord> m_Occluders;
    std::vector<OccluderRecord> m_Volumes;
    // The volumes' planes as the meshes read them, in the same order.
    std::vector<OcclusionVolume> m_VolumePlanes;
    bool m_bEnabled = false;
    D3DXVECTOR3 m_CameraPosition{0, 0, 0};
    Camera* m_pCamera = nullptr; // of the latest Update, not owned
};
