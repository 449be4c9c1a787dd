#include "Cameras.h"

#include <algorithm>
#include <cmath>

#include "Layout.h"

namespace SceneGen
{
namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kMinSeconds = 9, kMaxSeconds = 18;

// One arc: round the centre at the radius, through the middle angle by the
// sweep (degrees; the sign gives the direction, the camera's speed the
// length), rising from z0 to z1, looking from target0 to target1.
struct TArc
{
    float cx, cy, fRadius, fMiddle, fSweep, z0, z1;
    Vec3 target0, target1;
};

struct TShipped
{
    const char* pszName;
    float fSpeed;
    float fFov;
};

// The shipped tuning's speed and starting field of view of each camera.
const TShipped kShipped[] = {
    {"Camera_01_01", 710, 0.9f}, {"Camera_01_02", 640, 0.9f}, {"Camera_01_03", 650, 0.9f},
    {"Camera_01_04", 550, 0.9f}, {"Camera_01_05", 500, 0.8f}, {"Camera_02_01", 550, 1.0f},
    {"Camera_02_02", 550, 1.0f}, {"Camera_02_03", 440, 1.0f}, {"Camera_02_04", 600, 1.0f},
    {"Camera_03_01", 470, 1.0f}, {"Camera_03_02", 460, 1.0f}, {"Camera_03_03", 480, 1.0f},
    {"Camera_03_04", 530, 1.0f}, {"Camera_04_01", 430, 1.0f}, {"Camera_04_02", 600, 0.9f},
    {"Camera_04_03", 390, 1.0f}, {"Camera_04_04", 460, 1.0f}, {"Camera_05_01", 440, 0.9f},
    {"Camera_05_02", 350, 0.9f}, {"Camera_05_03", 450, 0.9f}, {"Camera_05_04", 500, 0.9f},
    {"Camera_06_01", 370, 0.8f}, {"Camera_06_02", 490, 0.9f}, {"Camera_06_03", 510, 0.9f},
    {"Camera_06_04", 670, 1.0f}, {"Camera_07_01", 530, 1.0f}, {"Camera_07_02", 700, 0.9f},
    {"Camera_07_03", 350, 1.0f}, {"Camera_07_04", 480, 0.9f}, {"Camera_08_01", 460, 0.9f},
    {"Camera_08_02", 470, 0.9f}, {"Camera_08_03", 400, 0.9f}, {"Camera_08_04", 460, 0.9f},
    {"Camera_09_01", 500, 0.9f}, {"Camera_09_02", 690, 0.9f}, {"Camera_09_03", 360, 0.9f},
    {"Camera_09_04", 390, 0.9f},
};

const Vec3 kManor{kManorX, kManorY, 800};
const Vec3 kPorch{kManorX, kManorY - 900, 350};
const Vec3 kTowerWest{kManorX - 1500, kManorY - 700, 2300}, kTowerEast{kManorX + 1500, kManorY - 700, 2300};

// The arcs in the order of kShipped.
std::vector<TArc> Arcs()
{
    const float mx = kManorX, my = kManorY;
    return {
        // 1: across the lake to the manor, wide.
        {mx, my, 10500, -90, -40, 700, 900, kManor, kManor},
        {mx, my, 11500, -75, -35, 500, 800, kManor, kPorch},
        {mx, my, 9800, -115, 35, 900, 600, kManor, kManor},
        {mx, my, 12500, -100, 30, 1200, 800, kManor, kManor},
        {mx, my, 10000, -65, -40, 400, 600, kPorch, kManor},
        // 2: round the towers, high.
        {mx, my, 3200, -150, 70, 2700, 2500, kTowerWest, kTowerEast},
        {mx, my, 3400, -30, -70, 2500, 2800, kTowerEast, kTowerWest},
        {mx, my, 3000, 160, -70, 2600, 2400, kTowerWest, kManor},
        {mx, my, 3600, 20, 80, 2900, 2600, kTowerEast, kManor},
        // 3: the roofline from the sides.
        {mx, my, 4200, -20, 50, 1800, 1500, kManor, kTowerEast},
        {mx, my, 4000, -160, -50, 1600, 1900, kManor, kTowerWest},
        {mx, my, 4400, 30, 60, 1500, 2000, kManor, kManor},
        {mx, my, 3900, 150, -60, 2000, 1600, kManor, kManor},
        // 4: along the forest's edge towards the manor.
        {mx, my, 7500, 110, 40, 700, 900, kManor, kManor},
        {mx, my, 7800, 200, -45, 900, 700, kManor, kTowerWest},
        {mx, my, 7200, -20, 35, 800, 600, kManor, kManor},
        {mx, my, 8000, 160, 40, 600, 900, kTowerEast, kManor},
        // 5: low over the water.
        {mx, my, 7000, -95, 40, 350, 400, kManor, kManor},
        {mx, my, 6800, -80, -30, 400, 350, kPorch, kManor},
        {mx, my, 7600, -110, -40, 380, 450, kManor, kPorch},
        {mx, my, 8200, -70, -40, 450, 350, kManor, kManor},
        // 6: the facade from the shore.
        {mx, my, 4800, -90, -25, 900, 1100, kPorch, kManor},
        {mx, my, 5000, -110, 40, 1200, 900, kManor, kManor},
        {mx, my, 4600, -70, -45, 800, 1000, kManor, kPorch},
        {mx, my, 5400, -120, 70, 1000, 1300, kTowerWest, kTowerEast},
        // 7: the porch and the gate.
        {mx, my, 2900, -90, 60, 600, 700, kPorch, kPorch},
        {mx, my, 3300, -55, -80, 700, 600, kPorch, kManor},
        {mx, my, 3000, -100, 40, 800, 700, kPorch, kPorch},
        {mx, my, 3100, -120, 70, 550, 750, kPorch, kManor},
        // 8: from the forest behind and beside.
        {mx, my, 6000, 60, 50, 700, 800, kManor, kManor},
        {mx, my, 6300, 120, -50, 800, 600, kManor, kTowerEast},
        {mx, my, 5800, 10, 50, 600, 800, kTowerEast, kManor},
        {mx, my, 6500, 170, -50, 700, 700, kManor, kManor},
        // 9: along the shore, across the water.
        {kLakeX, kLakeY, 8400, 10, 35, 500, 600, kManor, kManor},
        {kLakeX, kLakeY, 8800, 170, -40, 600, 450, kManor, kPorch},
        {kLakeX, kLakeY, 9400, -30, 30, 450, 550, kManor, kManor},
        {kLakeX, kLakeY, 9000, 210, -35, 500, 600, kTowerWest, kManor},
    };
}
} // namespace

std::vector<TCameraPath> MakeCameraPaths()
{
    const std::vector<TArc> arcs = Arcs();
    std::vector<TCameraPath> paths;
    for (size_t n = 0; n < arcs.size() && n < std::size(kShipped); ++n)
    {
        const TArc& arc = arcs[n];
        TCameraPath path;
        path.name = kShipped[n].pszName;
        path.fSpeed = kShipped[n].fSpeed;
        path.fFov = kShipped[n].fFov;
        // The sweep wanted, fitted to the time its speed allows.
        const float fWanted = std::fabs(arc.fSweep) * kPi / 180 * arc.fRadius;
        const float fSeconds = std::clamp(fWanted / path.fSpeed, kMinSeconds, kMaxSeconds);
        const float fSweep = std::copysign(fSeconds * path.fSpeed / arc.fRadius, arc.fSweep);
        const int nKeys = static_cast<int>(fSeconds * 30) + 1;
        for (int k = 0; k < nKeys; ++k)
        {
            const float t = float(k) / float(nKeys - 1);
            const float a = arc.fMiddle * kPi / 180 + fSweep * (t - 0.5f);
            path.eyes.push_back({arc.cx + arc.fRadius * std::cos(a), arc.cy + arc.fRadius * std::sin(a),
                                 arc.z0 + (arc.z1 - arc.z0) * t});
            path.targets.push_back(arc.target0 + (arc.target1 - arc.target0) * t);
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

float PathLength(const TCameraPath& path)
{
    float fLength = 0;
    for (size_t k = 1; k < path.eyes.size(); ++k)
        fLength += Length(path.eyes[k] - path.eyes[k - 1]);
    return fLength;
}
} // namespace SceneGen
