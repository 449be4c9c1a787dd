#pragma once
// The path cameras: 37 named Camera_GG_NN in nine groups, each flying an arc
// of 30-per-second keys, long enough to last 8 to 20 seconds at the speed
// the shipped tuning gives it. Groups the camera rules keep apart show
// alike views: the lake and the facade (1, 5, 6, 7), towers and roofs
// (2, 3), the forest and the shore (4, 8, 9).

#include <string>
#include <vector>

#include "Shapes.h"

namespace SceneGen
{
struct TCameraPath
{
    std::string name;
    float fSpeed = 0; // the shipped "CameraSettings.<name>.Speed"
    float fFov = 1;   // radians, the shipped FOV.Start
    std::vector<Vec3> eyes;
    std::vector<Vec3> targets;
};

std::vector<TCameraPath> MakeCameraPaths();
// The summed distances between the keys' positions.
float PathLength(const TCameraPath& path);
} // namespace SceneGen
