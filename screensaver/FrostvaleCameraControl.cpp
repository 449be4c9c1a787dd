/*
 * Picks each camera one step early, so that the fade at a cut can depend on the group of the
 * camera about to come.
 */
#include "FrostvaleCameraControl.h"

std::shared_ptr<CameraInfo> FrostvaleCameraControl::SelectCamera()
{
    std::shared_ptr<CameraInfo> pResult = m_pNext ? m_pNext : CameraControl::SelectCamera();
    m_pNext = CameraControl::SelectCamera();
    return pResult;
}

FrostvaleCameraControl::~FrostvaleCameraControl() = default;

Camera* FrostvaleCameraControl::UpdateInOrder()
{
    if (m_Cameras.empty())
        return nullptr;
    if (m_Clock.GetTime() >= m_fCurrentDuration || !m_pCurrent)
    {
        ParkCurrent();
        const size_t nIndex = size_t(m_nSwitchCount) % m_Cameras.size();
        m_pPrevious = m_pCurrent;
        // The list wraps: with three cameras and a switch count of 5, camera 2 starts and camera 0
        // is next.
        m_pNext = m_Cameras[(nIndex + 1) % m_Cameras.size()];
        StartInOrder(m_Cameras[nIndex], 1.0f);
    }
    return m_pCurrent->pCamera;
}

float FrostvaleCameraControl::GetFadeFactor()
{
    // A missing camera or an unlisted group gives 1.
    const std::shared_ptr<CameraInfo>& pDeciding = m_Clock.GetTime() > m_fFadeTime ? m_pNext : m_pCurrent;
    if (!pDeciding || !m_FadeGroups.count(pDeciding->nGroup))
        return 1.0f;
    return GetBaseFadeFactor();
}
