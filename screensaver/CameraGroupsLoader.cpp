/*
 * Connects the scene's cameras to the camera control. Each camera name yields a group number, the
 * rules give that group its kind, and the path length and tuned speed give the duration and rate
 * filed with the control. The bindings made on the way keep writing to those shared records, the
 * field-of-view table and the fade colour whenever a tuning value changes. LoadCameraGroups
 * depends on its order: cameras first, then the selector's tuning, then start groups and locks.
 */
#include "CameraGroupsLoader.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Engine/Scene/Camera.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/SettingsTree.h"
#include "Engine/Utils/TuningControl.h"
#include "FrostvaleCameraControl.h"

namespace
{
constexpr float kMinShowSeconds = 1.0f;
constexpr float kMaxShowSeconds = 3600.0f;
constexpr float kNoAnimationShowSeconds = 10.0f;
constexpr float kPi = 3.14159265358979f;

// The group of a name of the form Camera_<digits>_<digits>, above the cap
// as kMaxCameraGroups + 1; -1 for a name of another form.
int PathCameraGroup(const std::string& name)
{
    static const std::string kPrefix = "Camera_";
    if (name.compare(0, kPrefix.size(), kPrefix) != 0)
        return -1;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = kPrefix.size();
    const size_t nGroupStart = i;
    int nGroup = 0;
    // Held at the cap plus one after every digit, so long numbers cannot overflow: 12345 goes 1,
    // 12, 123, 1001, 1001.
    for (; i < name.size() && isDigit(name[i]); ++i)
        nGroup = std::min(nGroup * 10 + (name[i] - '0'), kMaxCameraGroups + 1);
    if (i == nGroupStart || i >= name.size() || name[i] != '_')
        return -1;
    const size_t nIndexStart = ++i;
    while (i < name.size() && isDigit(name[i]))
        ++i;
    // Both numbers need a digit and nothing may follow the second: Camera_3_07 gives 3, while
    // Camera_3_ and Camera_3_7b give -1.
    return i == nIndexStart || i != name.size() ? -1 : nGroup;
}

// The summed straight distances between the key positions in the world.
float PathLength(const Camera& camera)
{
    D3DXMATRIX parentWorld;
    D3DXMatrixIdentity(&parentWorld);
    if (const Object* pParent = camera.GetParent())
        parentWorld = pParent->GetWorldMatrix();
    float fLength = 0.0f;
    D3DXVECTOR3 previous;
    for (int i = 0; i < camera.GetKeyFrameCount(); ++i)
    {
        // Keys are relative to the parent, so its world matrix, read once, brings them into world
        // space; a scaled parent changes the length accordingly. Fewer than two keys give a length
        // of 0, which PathDuration handles.
        const D3DXMATRIX m = camera.GetKeyFrameMatrix(i).matrix * parentWorld;
        const D3DXVECTOR3 position(m._41, m._42, m._43);
        if (i > 0)
        {
            const D3DXVECTOR3 step = position - previous;
            fLength += D3DXVec3Length(&step);
        }
        previous = position;
    }
    return fLength;
}

int CameraKind(const CameraGroupRules& rules, int nGroup)
{
    // The order decides for a group listed more than once: static wins over reversive, and
    // reversive over cycled.
    if (rules.staticGroups.count(nGroup))
        return kCameraStatic;
    if (rules.reversiveGroups.count(nGroup))
        return kCameraReversive;
    if (rules.cycledGroups.count(nGroup))
        return kCameraCycled;
    return kCameraNormal;
}

// A view of no angle divides by zero and one of half a turn or more turns
// over: neither makes a picture.
bool IsFieldOfView(float fRadians)
{
    return fRadians > 0.0f && fRadians < kPi;
}

float ShowSeconds(float fSeconds, float fFallback)
{
    // Written as a negated comparison so that NaN also takes the fallback. The fallback goes
    // through the same clamp.
    if (!(fSeconds > 0.0f) || !std::isfinite(fSeconds))
        fSeconds = fFallback;
    return std::clamp(fSeconds, kMinShowSeconds, kMaxShowSeconds);
}

void BindCamera(Camera& camera, int nGroup, TuningControl& tuning, FrostvaleCameraControl& control,
                FieldOfViewTable& fieldsOfView, const CameraGroupRules& rules)
{
    const std::string prefix = "CameraSettings." + camera.GetName();
    const int nKind = CameraKind(rules, nGroup);
    // Converted to float before subtracting, so an end before the start gives a negative span,
    // which PathDuration and PathRate treat as no animation, instead of a huge wrapped one.
    const float fAnimSeconds =
        (float(uint32_t(camera.GetAnimTimeEnd())) - float(uint32_t(camera.GetAnimTimeStart()))) * 0.001f;
    const float fSpeed = tuning.GetOrCreateValue(prefix + ".Speed", 1.0f).GetFloat();
    const float fPathLength = PathLength(camera);

    // Group 0 gets its field-of-view binding but is not filed. AddCamera would refuse it, and
    // back() below would then not be this camera's record.
    if (nGroup >= 1)
    {
        CameraInfo info;
        info.pCamera = &camera;
        // A path of 50 units at speed 5 is shown for 10 s; with 20 s of animation the rate is 2,
        // so the path ends just as the time is up.
        info.fDuration = PathDuration(fPathLength, fSpeed, fAnimSeconds);
        info.fRate = PathRate(fAnimSeconds, info.fDuration);
        info.nGroup = nGroup;
        info.nKind = nKind;
        info.bForward = (control.NextRandom() & 1) != 0;
        control.AddCamera(info);
        // AddCamera files a copy, so the bindings must hold the stored record; changes to the
        // local info would reach nobody.
        const std::shared_ptr<CameraInfo> pInfo = control.GetCameras().back();
        tuning.Bind(prefix + ".Speed",
                    [&control, pInfo, fPathLength, fAnimSeconds](float fNewSpeed)
                    {
                        pInfo->fDuration = PathDuration(fPathLength, fNewSpeed, fAnimSeconds);
                        pInfo->fRate = PathRate(fAnimSeconds, pInfo->fDuration);
                        control.RefreshShownCamera(pInfo);
                    });
        if (nKind == kCameraCycled)
            tuning.Bind(prefix + ".CycleTime",
                        [&control, pInfo](float fSeconds)
                        {
                            // Only the time shown changes; the rate stays as the speed set it. A
                            // value of 0 or below keeps the present duration, within the clamp.
                            pInfo->fDuration = ShowSeconds(fSeconds, pInfo->fDuration);
                            control.RefreshShownCamera(pInfo);
                        });
    }

    tuning.GetOrCreateValue(prefix + ".FOV.Start", camera.GetFov());
    tuning.GetOrCreateValue(prefix + ".FOV.End", camera.GetFov());
    Camera* pCamera = &camera;
    tuning.Bind(prefix + ".FOV.Start", prefix + ".FOV.End",
                [&fieldsOfView, pCamera, prefix](float fStart, float fEnd)
                {
                    // Both ends must be usable or neither is taken, so the table never holds half
                    // of a new pair.
                    if (!IsFieldOfView(fStart) || !IsFieldOfView(fEnd))
                    {
                        g_Log.Printf("%s.FOV: %g to %g lies outside 0 to pi; the camera keeps the view it had\n",
                                     prefix.c_str(), fStart, fEnd);
                        return;
                    }
                    fieldsOfView[pCamera] = {fStart, fEnd};
                });
}
} // namespace

float PathDuration(float fPathLength, float fSpeed, float fAnimSeconds)
{
    const float fSeconds = fSpeed > 0.0f && fPathLength > 0.0f ? fPathLength / fSpeed : 0.0f;
    return ShowSeconds(fSeconds, fAnimSeconds > 0.0f ? fAnimSeconds : kNoAnimationShowSeconds);
}

float PathRate(float fAnimSeconds, float fDuration)
{
    // Uses the duration after clamping. A path cut down to the one-hour limit therefore plays
    // faster rather than being broken off.
    return fAnimSeconds > 0.0f && fDuration > 0.0f ? fAnimSeconds / fDuration : 1.0f;
}

float CameraSpeedFactor(Node& settings)
{
    const NodeValue& value = settings.GetOrCreate("CameraSpeed");
    switch (value.GetType() == NodeValue::kInt ? value.GetInt() : 0)
    {
    case 0: return 0.5f;
    case 1: return 0.75f;
    case 3: return 1.5f;
    case 4: return 2.0f;
    default: return 1.0f;
    }
}

void LoadCameraGroups(const CameraFinder& findCameras, TuningControl& tuning, Node& settings,
                      FrostvaleCameraControl& control, float fAspectRatio, FieldOfViewTable& fieldsOfView,
                      D3DXCOLOR& fadeColour, const CameraGroupRules& rules)
{
    bool bLoggedLargeGroup = false;
    for (Camera* pCamera : findCameras(".*"))
    {
        // Set before the name is checked, so cameras that match no group get the aspect ratio too.
        pCamera->SetAspect(fAspectRatio);
        const std::string& name = pCamera->GetName();
        int nGroup = PathCameraGroup(name);
        if (nGroup < 0)
        {
            g_Log.Printf("FAILED to match camera name: %s\n", name.c_str());
            continue;
        }
        if (nGroup > kMaxCameraGroups)
        {
            if (!bLoggedLargeGroup)
                g_Log.Printf("Camera %s: groups above %d are not shown\n", name.c_str(), kMaxCameraGroups);
            bLoggedLargeGroup = true;
            // Treated as group 0 from here on: kept out of the selection, but still given its
            // field-of-view binding.
            nGroup = 0;
        }
        BindCamera(*pCamera, nGroup, tuning, control, fieldsOfView, rules);
    }

    // Values that fit no projection (a tuning text without them gives 0)
    // leave the cameras' own planes.
    tuning.Bind("ControlledCamera.NearPlane", "ControlledCamera.FarPlane",
                [&control](float fNear, float fFar)
                {
                    // The negated comparisons also reject NaN. The planes go to the cameras filed
                    // with the control at the time of the call, which leaves out those of group 0.
                    if (!(fNear > 0.0f) || !(fFar > fNear) || !std::isfinite(fFar))
                        return;
                    for (const std::shared_ptr<CameraInfo>& pInfo : control.GetCameras())
                    {
                        pInfo->pCamera->SetNear(fNear);
                        pInfo->pCamera->SetFar(fFar);
                    }
                });
    // Placed after the cameras because it checks the initial group against the moving group count,
    // and before the start groups because it may clear that list.
    control.RegisterTuning(tuning);

    for (const int nGroup : rules.startGroups)
        if (nGroup >= 1 && nGroup <= control.GetMovingGroupCount())
            control.AddStartGroup(nGroup - 1);
    // Each pair is entered in both directions, turned from 1-based numbers to indices: the line "2
    // 5" locks 4 after 1 and 1 after 4. A group does not lock itself.
    for (const std::vector<int>& line : rules.lockLines)
        for (const int a : line)
            for (const int b : line)
                if (a != b)
                    control.AddLock(a - 1, b - 1);
    control.SetFadeGroups(rules.fadeGroups);

    tuning.GetOrCreateValue("Camera.SpeedFactor", 1.0f);
    tuning.GetOrCreateValue("Camera.SpeedFactorForVideo", 1.0f);
    tuning.Bind("Camera.SpeedFactor", "Camera.SpeedFactorForVideo",
                [&control](float fFactor, float /*fVideoFactor*/) { control.SetSpeedFactor(fFactor); });
    // Comes after the bind, so the user's step replaces any factor set until now; a later change
    // of the tuning value replaces the step in turn.
    control.SetSpeedFactor(CameraSpeedFactor(settings));

    tuning.Bind("CameraSelector.FadeColor.r", "CameraSelector.FadeColor.g", "CameraSelector.FadeColor.b",
                [&fadeColour](float r, float g, float b) { fadeColour = D3DXCOLOR(r, g, b, 0.0f); });
}

void LoadCameraGroups(const CameraFinder& findCameras, TuningControl& tuning, Node& settings,
                      FrostvaleCameraControl& control, float fAspectRatio, FieldOfViewTable& fieldsOfView,
                      D3DXCOLOR& fadeColour)
{
    // A missing file gives empty rules: every group then counts as normal, with no locks and no
    // start or fade groups from the rules.
    LoadCameraGroups(findCameras, tuning, settings, control, fAspectRatio, fieldsOfView, fadeColour,
                     ReadCameraGroupRules());
}
