#pragma once
// The camera selector and player: chooses the path camera to show by the
// group rules, plays its path forward or backward for as long as the path
// takes at its speed, and fades around the cuts.

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Engine/Utils/Timer.h"
#include "RandomSelector.h"

class Camera;
class TuningControl;

enum ECameraKind : int
{
    kCameraNormal = 0,
    kCameraStatic = 1,
    kCameraCycled = 2,
    kCameraReversive = 3,
};

struct CameraInfo
{
    Camera* pCamera = nullptr; // owned by the scene
    float fRate = 1.0f;        // seconds of animation per second shown
    float fDuration = 0.0f;    // seconds shown at speed factor 1
    int nGroup = 0;            // 1-based
    int nPlayCount = 0;
    int nKind = kCameraNormal;
    bool bForward = true; // a reversive camera's wished direction of its next play
};

using CameraGroup = CRandomSelector<std::shared_ptr<CameraInfo>>;
// Item i is the group numbered i + 1.
using CameraGroupSet = CRandomSelector<std::shared_ptr<CameraGroup>>;

class CameraControl
{
public:
    static constexpr int kStaticSet = 0;
    static constexpr int kMovingSet = 1;

    explicit CameraControl(RandomSource random = DefaultRandomSource());
    CameraControl(const CameraControl&) = delete;
    CameraControl& operator=(const CameraControl&) = delete;

    // The first set, moving and static taken in turn, that has a group to
    // choose; null when neither has.
    virtual std::shared_ptr<CameraGroupSet> GetActiveGroupSet();
    // A group that may follow the last one (a start group first); null when
    // there is none.
    virtual std::shared_ptr<CameraGroup> SelectGroup();
    // A camera of a selectable group, trying up to four groups; null when
    // none has one.
    virtual std::shared_ptr<CameraInfo> SelectCamera();
    virtual ~CameraControl();
    // Reads the initial group and binds the limits on consecutive directions.
    virtual void RegisterTuning(TuningControl& tuning);
    // Once per frame: the camera to draw with, cutting to the next one when
    // the shown one's time is over; null while there is no path camera.
    virtual Camera* Update();
    // The same with the cameras taken in the order added.
    virtual Camera* UpdateInOrder();
    // 1 shows the picture, 0 covers it with the fade colour.
    virtual float GetFadeFactor();

    // Files a copy of the camera under its group; a group below 1 is not
    // filed, one above kMaxCameraGroups neither.
    void AddCamera(const CameraInfo& info);
    // Rescales every camera's playback, the shown one's elapsed fraction and
    // direction kept.
    void SetSpeedFactor(float fFactor);
    // After the shown camera's duration or rate changed: its remaining time
    // and animation speed follow at once; nothing for another camera.
    void RefreshShownCamera(const std::shared_ptr<CameraInfo>& pInfo);

    // The control's random source, for the cameras' first wished direction.
    int NextRandom() { return m_Random(); }
    void AddStartGroup(int nGroupIndex) { m_StartGroups.Add(nGroupIndex); }
    // nGroup may not follow nAfter (0-based indices).
    void AddLock(int nAfter, int nGroup) { m_Locks[nAfter].insert(nGroup); }
    int GetMovingGroupCount() const { return m_GroupSets[kMovingSet]->GetCount(); }
    const std::vector<std::shared_ptr<CameraInfo>>& GetCameras() const { return m_Cameras; }
    const std::shared_ptr<CameraInfo>& GetCurrent() const { return m_pCurrent; }
    float GetCurrentDuration() const { return m_fCurrentDuration; }
    double GetClockTime() { return m_Clock.GetTime(); }
    void SetFadeTime(float fSeconds) { m_fFadeTime = fSeconds; }
    float GetFadeTime() const { return m_fFadeTime; }
    float GetSpeedFactor() const { return m_fSpeedFactor; }
    int GetSwitchCount() const { return m_nSwitchCount; }
    int GetDirectionCount() const { return m_nDirectionCount; }
    const std::shared_ptr<CameraGroupSet>& GetGroupSet(int nSet) const { return m_GroupSets[size_t(nSet)]; }

protected:
    // The cosine ease over fadeTime at both ends of the shown camera.
    float GetBaseFadeFactor();
    void SetConsecutiveLimits(float fMinForwards, float fMaxForwards, float fMinBackwards, float fMaxBackwards);
    // Slows the shown camera to a near stop before a cut.
    void ParkCurrent();
    void StartInOrder(const std::shared_ptr<CameraInfo>& pInfo, float fSpeedFactor);

    RandomSource m_Random;
    std::vector<std::shared_ptr<CameraGroupSet>> m_GroupSets;
    std::vector<std::shared_ptr<CameraInfo>> m_Cameras;
    std::map<int, std::set<int>> m_Locks;
    std::shared_ptr<CameraInfo> m_pCurrent;
    CLocalTimer m_Clock;
    float m_fCurrentDuration = 0.0f;
    int m_nSwitchCount = 0;
    float m_fFadeTime = 1.0f;
    float m_fSpeedFactor = 1.0f;
    int m_nSetAlternation = 1;
    int m_nLastGroup = -1;
    CRandomSelector<int> m_StartGroups;
    int m_nDirectionCount = 0;
    int m_nMinForwards = 0;
    int m_nMaxForwards = 3;
    int m_nMinBackwards = 0;
    int m_nMaxBackwards = 2;

private:
    void Play(CameraInfo& info);
};
