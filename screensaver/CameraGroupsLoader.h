#pragma once
// Fills the camera control from the scene's path cameras, "CameraGroups.txt",
// the tuning tree and the user's settings, and binds every tuning variable
// of the cameras and the selector.

#include <d3dx9.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CameraGroupRules.h"

class Camera;
class FrostvaleCameraControl;
class Node;
class TuningControl;

// The scene's cameras whose whole name matches the regular expression, in
// ascending name order.
using CameraFinder = std::function<std::vector<Camera*>(const std::string& pattern)>;
// Start and end field of view of each path camera, radians.
using FieldOfViewTable = std::map<Camera*, std::pair<float, float>>;

// Seconds a path is shown at speed factor 1, kept between 1 s and an hour:
// a speed of 0 or below, or a path of no length, takes the animation's own
// length (10 s without one) instead of never cutting or cutting every frame.
float PathDuration(float fPathLength, float fSpeed, float fAnimSeconds);
// Seconds of animation per second shown; 1 for an empty animation range.
float PathRate(float fAnimSeconds, float fDuration);
// The user's "CameraSpeed" step as a speed factor: 0 to 4 give 0.5, 0.75,
// 1, 1.5 and 2, other integers 1; a value not stored as an integer counts
// as 0.
float CameraSpeedFactor(Node& settings);

// The control, the table and the fade colour are written by the bindings
// and must outlive the tuning tree's use of them. The rules are read from
// "CameraGroups.txt" by the overload without them.
void LoadCameraGroups(const CameraFinder& findCameras, TuningControl& tuning, Node& settings,
                      FrostvaleCameraControl& control, float fAspectRatio, FieldOfViewTable& fieldsOfView,
                      D3DXCOLOR& fadeColour, const CameraGroupRules& rules);
void LoadCameraGroups(const CameraFinder& findCameras, TuningControl& tuning, Node& settings,
                      FrostvaleCameraControl& control, float fAspectRatio, FieldOfViewTable& fieldsOfView,
                      D3DXCOLOR& fadeColour);
