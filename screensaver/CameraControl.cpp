/*
 * Picks the next path camera whenever the shown one's time is up and plays it. Update does nothing
 * but return the current camera until m_Clock reaches m_fCurrentDuration; then it parks that
 * camera, draws a group and a camera through SelectCamera, and Play sets the new duration and
 * starts the animation. UpdateInOrder shares the same clock, current camera and switch count, but
 * walks m_Cameras instead of drawing. The fade is worked out from the same clock and duration, so
 * code that changes the duration has to keep the two in step.
 */
#include "CameraControl.h"

#include <cmath>

#include "CameraGroupRules.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Utils/TuningControl.h"

namespace
{
// Fade times below this count as no fade, and speed factors closer to zero are raised to it, which
// keeps both divisors away from zero.
constexpr float kTiny = 1.1920929e-7f;
constexpr float kPi = 3.14159265358979f;
// The speed a camera keeps after its cut: practically stopped, still running.
constexpr float kParkedSpeed = 0.0001f;

void Start(Camera& camera, float fOffsetMs, float fSpeed, int nRepeat)
{
    camera.StartAnimation(fOffsetMs, uint32_t(camera.GetAnimTimeStart()), uint32_t(camera.GetAnimTimeEnd()), fSpeed,
                          nRepeat, true, false);
}
} // namespace

CameraControl::CameraControl(RandomSource random)
    : m_Random(std::move(random)), m_GroupSets{std::make_shared<CameraGroupSet>(), std::make_shared<CameraGroupSet>()},
      m_Clock(GetGlobalTimer())
{
}

CameraControl::~CameraControl() = default;

std::shared_ptr<CameraGroupSet> CameraControl::GetActiveGroupSet()
{
    for (int i = 0; i < 2; ++i)
    {
        // The alternation starts at 1, so the moving set is looked at first. The other set is the
        // fallback when the one whose turn it is has nothing to offer.
        const std::shared_ptr<CameraGroupSet>& pSet = m_GroupSets[size_t((i + m_nSetAlternation) % 2)];
        if (!pSet->IsEmpty() && !pSet->GetCandidates().empty())
            return pSet;
    }
    return nullptr;
}

std::shared_ptr<CameraGroup> CameraControl::SelectGroup()
{
    const std::shared_ptr<CameraGroupSet> pSet = GetActiveGroupSet();
    if (!pSet)
        return nullptr;
    std::vector<int>& excluded = pSet->Excluded();
    // Rebuilt for each draw, since locks of earlier groups would otherwise pile up. An index
    // stands for the same group number in both sets, so a lock also holds when the choice passes
    // from one set to the other.
    excluded.clear();
    if (m_nLastGroup >= 0)
        for (const int nLocked : m_Locks[m_nLastGroup])
            excluded.push_back(nLocked);

    int nGroup;
    if (!m_StartGroups.IsEmpty())
    {
        // The start list is drawn from once; the set's current stays, so the
        // group drawn is not held back from the next choice.
        const int nDrawn = m_StartGroups.Choose(m_Random);
        nGroup = m_StartGroups.GetItems()[size_t(nDrawn)];
        m_StartGroups.Clear();
        pSet->CountUse(nGroup);
    }
    else
        nGroup = pSet->Choose(m_Random);
    m_nLastGroup = nGroup;
    if (nGroup < 0 || nGroup >= pSet->GetCount())
        return nullptr;
    return pSet->GetItems()[size_t(nGroup)];
}

std::shared_ptr<CameraInfo> CameraControl::SelectCamera()
{
    const auto unusable = [](const std::shared_ptr<CameraGroup>& pGroup)
    { return !pGroup || pGroup->IsEmpty() || pGroup->GetCandidates().empty(); };
    std::shared_ptr<CameraGroup> pGroup = SelectGroup();
    // A failed try still updates m_nLastGroup, so the next draw runs under the locks of the group
    // that failed, or under none if that index was negative.
    for (int i = 0; i < 3 && unusable(pGroup); ++i)
        pGroup = SelectGroup();
    if (unusable(pGroup))
        return nullptr;
    // Advanced only after a usable group is found, so failed tries do not use up a set's turn.
    ++m_nSetAlternation;
    const std::shared_ptr<CameraInfo> pInfo = pGroup->GetItems()[size_t(pGroup->Choose(m_Random))];
    ++pInfo->nPlayCount;
    return pInfo;
}

void CameraControl::RegisterTuning(TuningControl& tuning)
{
    // The tuning value is 1-based and 0 means no initial group. The range check needs the moving
    // groups to exist already, so cameras must be added before this call.
    const int nInitial = int(tuning.GetOrCreateValue("CameraSelector.InitialCameraGroup", 0.0f).GetFloat());
    if (nInitial > 0 && nInitial <= GetMovingGroupCount())
    {
        m_StartGroups.Clear();
        m_StartGroups.Add(nInitial - 1);
    }
    // The maxima get values before the bind, because a forward maximum of 0 would turn every
    // forward wish made at a count of 0 or more into a backward play.
    if (!tuning.Exists("CameraSelector.MaxConsecutiveForwards"))
        tuning.GetOrCreateValue("CameraSelector.MaxConsecutiveForwards", 3.0f);
    if (!tuning.Exists("CameraSelector.MaxConsecutiveBackwards"))
        tuning.GetOrCreateValue("CameraSelector.MaxConsecutiveBackwards", 2.0f);
    tuning.Bind("CameraSelector.MinConsecutiveForwards", "CameraSelector.MaxConsecutiveForwards",
                "CameraSelector.MinConsecutiveBackwards", "CameraSelector.MaxConsecutiveBackwards",
                [this](float a, float b, float c, float d) { SetConsecutiveLimits(a, b, c, d); });
}

void CameraControl::SetConsecutiveLimits(float fMinForwards, float fMaxForwards, float fMinBackwards,
                                         float fMaxBackwards)
{
    // Fractions are cut off and a maximum is never below its minimum: 2.9 becomes 2, and a minimum
    // of 4 with a maximum of 3 gives 4 for both.
    m_nMinForwards = std::max(0, int(fMinForwards));
    m_nMaxForwards = std::max(m_nMinForwards, int(fMaxForwards));
    m_nMinBackwards = std::max(0, int(fMinBackwards));
    m_nMaxBackwards = std::max(m_nMinBackwards, int(fMaxBackwards));
}

void CameraControl::ParkCurrent()
{
    if (m_pCurrent && m_pCurrent->pCamera->IsAnimating())
        m_pCurrent->pCamera->SetAnimationSpeed(kParkedSpeed);
}

Camera* CameraControl::Update()
{
    if (m_Clock.GetTime() < m_fCurrentDuration && m_pCurrent)
        return m_pCurrent->pCamera;
    ParkCurrent();
    ++m_nSwitchCount;
    m_Clock.Reset(0.0f);
    // When nothing can be selected the old camera stays current and is played again.
    if (const std::shared_ptr<CameraInfo> pNext = SelectCamera())
        m_pCurrent = pNext;
    if (!m_pCurrent)
    {
        m_fCurrentDuration = 0.0f;
        return nullptr;
    }
    Play(*m_pCurrent);
    return m_pCurrent->pCamera;
}

void CameraControl::Play(CameraInfo& info)
{
    Camera& camera = *info.pCamera;
    // A factor of 0.5 shows a 10 s camera for 20 s. The sign of the factor affects only the
    // playback speed, never the duration.
    m_fCurrentDuration = info.fDuration / std::fabs(m_fSpeedFactor);
    const float fFrom = float(camera.GetAnimTimeStart()), fTo = float(camera.GetAnimTimeEnd());
    const float fSpeed = info.fRate * m_fSpeedFactor;
    // m_nDirectionCount is the length of the current run of plays in one direction, positive for
    // forward and negative for backward. Cycled, normal and static plays count as forward too, so
    // three of them can use up the forward maximum before a reversive camera comes.
    const auto countForward = [this] { m_nDirectionCount = m_nDirectionCount > 0 ? m_nDirectionCount + 1 : 1; };
    switch (info.nKind)
    {
    case kCameraReversive:
    {
        // The first camera of a run always wants forward.
        const bool bWantForward = info.bForward || m_nSwitchCount == 1;
        // The wish is overruled when its own direction has reached its maximum, or when the
        // opposite run is still below its minimum. With a forward maximum of 3, a count of 3 turns
        // a forward wish into a backward play and the count becomes -1. With a backward minimum of
        // 2, a forward wish at -1 is refused and the count goes to -2.
        const bool bFlip =
            bWantForward
                ? (m_nDirectionCount >= 0 ? m_nDirectionCount >= m_nMaxForwards : -m_nDirectionCount < m_nMinBackwards)
                : (m_nDirectionCount < 0 ? -m_nDirectionCount >= m_nMaxBackwards : m_nDirectionCount < m_nMinForwards);
        const bool bForwardNow = bWantForward != bFlip;
        // A granted wish is reversed for this camera's next play; a refused one is kept and tried
        // again.
        if (!bFlip)
            info.bForward = !info.bForward;
        if (bForwardNow)
        {
            countForward();
            Start(camera, fFrom, fSpeed, 1);
        }
        else
        {
            m_nDirectionCount = m_nDirectionCount > 0 ? -1 : m_nDirectionCount - 1;
            // Just before the start, running backward: the path from its end.
            Start(camera, fFrom - 0.1f, -fSpeed, 1);
        }
        break;
    }
    case kCameraCycled:
        countForward();
        // A parked camera is still animating, so it goes on from where it was left. Otherwise the
        // draw sets the entry point: 0 gives the start of the range, 32767 its end.
        if (camera.IsAnimating())
            camera.SetAnimationSpeed(fSpeed);
        else
            Start(camera, float(m_Random()) / 32767.0f * (fTo - fFrom) + fFrom, fSpeed, -1);
        break;
    default:
        countForward();
        Start(camera, 0.0f, fSpeed, -1);
        break;
    }
}

void CameraControl::StartInOrder(const std::shared_ptr<CameraInfo>& pInfo, float fSpeedFactor)
{
    m_pCurrent = pInfo;
    ++pInfo->nPlayCount;
    // This count is also UpdateInOrder's position in the list: with three cameras, counts 0, 1, 2,
    // 3 pick items 0, 1, 2, 0.
    ++m_nSwitchCount;
    m_Clock.Reset(0.0f);
    m_fCurrentDuration = pInfo->fDuration / std::fabs(fSpeedFactor);
    Start(*pInfo->pCamera, 0.0f, fSpeedFactor * pInfo->fRate, 1);
}

Camera* CameraControl::UpdateInOrder()
{
    if (m_Cameras.empty())
        return nullptr;
    if (m_Clock.GetTime() >= m_fCurrentDuration || !m_pCurrent)
    {
        // Must come before StartInOrder, which replaces m_pCurrent.
        ParkCurrent();
        StartInOrder(m_Cameras[size_t(m_nSwitchCount) % m_Cameras.size()], m_fSpeedFactor);
    }
    return m_pCurrent->pCamera;
}

float CameraControl::GetBaseFadeFactor()
{
    if (m_fFadeTime < kTiny)
        return 1.0f;
    const float t = float(m_Clock.GetTime());
    float d = 1.0f;
    if (t <= m_fFadeTime)
        d = t / m_fFadeTime;
    else if (t > m_fCurrentDuration - m_fFadeTime)
        d = (m_fCurrentDuration - t) / m_fFadeTime;
    // Past the end of the duration d turns negative, and the clamp keeps the picture covered until
    // the cut. With a fade of 1 s and a duration of 10 s, both 0.25 s and 9.75 s give d = 0.25 and
    // a factor of about 0.146.
    const float e = std::clamp(d, 0.0f, 1.0f);
    return (std::sin(e * kPi - kPi / 2) + 1.0f) * 0.5f;
}

float CameraControl::GetFadeFactor()
{
    return m_pCurrent ? GetBaseFadeFactor() : 1.0f;
}

void CameraControl::AddCamera(const CameraInfo& info)
{
    if (info.nGroup < 1 || info.nGroup > kMaxCameraGroups || !info.pCamera)
        return;
    CameraGroupSet& set = *m_GroupSets[info.nKind == kCameraStatic ? kStaticSet : kMovingSet];
    // Fills up with empty groups so that item nGroup - 1 exists whatever the order of adding;
    // SelectCamera passes over the empty ones. The group and m_Cameras share one record, so a
    // later change to it reaches both.
    while (set.GetCount() < info.nGroup)
        set.Add(std::make_shared<CameraGroup>());
    const auto pInfo = std::make_shared<CameraInfo>(info);
    set.GetItems()[size_t(info.nGroup - 1)]->Add(pInfo);
    m_Cameras.push_back(pInfo);
}

void CameraControl::SetSpeedFactor(float fFactor)
{
    if (std::fabs(fFactor) < kTiny)
        fFactor = kTiny;
    // Taken before the refresh overwrites the duration. At 4 s of 10 s, doubling the factor gives
    // a duration of 5 s and sets the clock to 2 s.
    const double fFraction = m_fCurrentDuration > 0.0f ? m_Clock.GetTime() / m_fCurrentDuration : 1.0;
    m_fSpeedFactor = fFactor;
    RefreshShownCamera(m_pCurrent);
    m_Clock.Reset(float(fFraction * m_fCurrentDuration));
}

void CameraControl::RefreshShownCamera(const std::shared_ptr<CameraInfo>& pInfo)
{
    if (!pInfo || pInfo != m_pCurrent)
        return;
    // The clock runs on here, so a new duration shorter than the time already shown makes the next
    // Update cut.
    m_fCurrentDuration = m_pCurrent->fDuration / std::fabs(m_fSpeedFactor);
    Camera& camera = *m_pCurrent->pCamera;
    // A backward play stays backward.
    const float fSpeed = m_pCurrent->fRate * m_fSpeedFactor;
    camera.SetAnimationSpeed(camera.GetAnimationSpeed() > 0.0f ? fSpeed : -fSpeed);
}
