#pragma once
// This scene's camera control: it chooses one camera ahead, so that a cut
// fades out only when the coming camera's group fades, and fades in only
// when the new camera's group does.

#include <set>

#include "CameraControl.h"

class FrostvaleCameraControl : public CameraControl
{
public:
    explicit FrostvaleCameraControl(RandomSource random = DefaultRandomSource()) : CameraControl(std::move(random)) {}

    // The camera chosen ahead (two at the first call), then the one after it.
    std::shared_ptr<CameraInfo> SelectCamera() override;
    ~FrostvaleCameraControl() override;
    // In list order, with the durations and rates as they are.
    Camera* UpdateInOrder() override;
    float GetFadeFactor() override;

    // 1-based group numbers.
    void SetFadeGroups(const std::set<int>& groups) { m_FadeGroups = groups; }
    const std::shared_ptr<CameraInfo>& GetNext() const { return m_pNext; }

private:
    std::shared_ptr<CameraInfo> m_pNext;
    std::shared_ptr<CameraInfo> m_pPrevious;
    std::set<int> m_FadeGroups;
};
