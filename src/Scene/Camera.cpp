#include "Engine/Scene/Camera.h"

#include <cmath>

#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/MaterialScene.h"
#include "Engine/Utils/Log.h"
#include "Scene/NoiseModifierCamera.h"
#include "Engine/Scene/ObjectInformation.h"
#include "Scene/Scene.pb.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kTiny = 1.1920929e-7f;

Camera* s_pAppliedCamera = nullptr;
D3DXPLANE s_CurrentFrustumPlanes[6];
float s_fScreenAspect = 1.7777778f;
Camera* s_pSceneCamera = nullptr;

D3DXVECTOR3 Column(const D3DXMATRIX& m, int c)
{
    return D3DXVECTOR3(m.m[0][c], m.m[1][c], m.m[2][c]);
}

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}
} // namespace

Camera::Camera(const std::string& name) : Object(name), m_FovChangeTimer(GetGlobalTimer(), -1.0f)
{
    InitCamera();
}

Camera::Camera(const ScenePack::Camera& message) : Object(message.object()), m_FovChangeTimer(GetGlobalTimer(), -1.0f)
{
    InitCamera();
    if (!ReadProjection(message))
    {
        g_Log.Printf("Camera \"%s\": its projection fits no camera; the defaults are used\n", GetName().c_str());
        m_fFov = kDefaultFov, m_fNear = kDefaultNear, m_fFar = kDefaultFar, m_fAspect = kDefaultAspect;
        m_fOrthoWidth = m_fOrthoHeight = 1.0f;
        m_bOrthographic = false;
    }
    RebuildProjection();
}

Camera::Camera(const Camera& source, const std::string& name)
    : Object(source, name), m_FovChangeTimer(GetGlobalTimer(), -1.0f)
{
    InitCamera();
    CopyCameraFields(source);
}

Camera& Camera::operator=(const Camera& other)
{
    Object::operator=(other);
    CopyCameraFields(other);
    return *this;
}

Camera::~Camera()
{
    if (s_pAppliedCamera == this)
    {
        s_pAppliedCamera = nullptr;
        MaterialScene::SetEyePosition(nullptr);
    }
    if (s_pSceneCamera == this)
        s_pSceneCamera = nullptr;
    if (GetNoiseModifierCamera() == this)
        SetNoiseModifierCamera(nullptr);
    CObjectInformationRegistry::GetInstance().ForgetCamera(this);
}

void Camera::InitCamera()
{
    D3DXMatrixScaling(&m_MirrorMatrix, 1.0f, -1.0f, 1.0f);
    const D3DXPLANE water(0, 0, 1, 0);
    D3DXMatrixReflect(&m_ReflectionMatrix, &water);
    D3DXMatrixIdentity(&m_ViewMatrix);
    for (D3DXPLANE& plane : m_FrustumPlanes)
        plane = D3DXPLANE(0, 0, 0, 0);
    RebuildProjection();
}

void Camera::CopyCameraFields(const Camera& other)
{
    m_pTargetObject = other.m_pTargetObject;
    m_TargetPoint = other.m_TargetPoint;
    m_bHasTargetPoint = other.m_bHasTargetPoint;
    m_fSavedHeight = other.m_fSavedHeight;
    m_bLockHeight = other.m_bLockHeight;
    m_bHeightSaved = other.m_bHeightSaved;
    for (int i = 0; i < 6; ++i)
        m_FrustumPlanes[i] = other.m_FrustumPlanes[i];
    m_bReflectionEnabled = other.m_bReflectionEnabled;
    m_MirrorMatrix = other.m_MirrorMatrix;
    m_ReflectionMatrix = other.m_ReflectionMatrix;
    m_ViewMatrix = other.m_ViewMatrix;
    m_Up = other.m_Up;
    m_Right = other.m_Right;
    m_fFovChangeDuration = other.m_fFovChangeDuration;
    m_FovChangeTimer = other.m_FovChangeTimer;
    m_fFovTarget = other.m_fFovTarget;
    m_fFovStart = other.m_fFovStart;
    m_bAxisSwap = other.m_bAxisSwap;
    CopyProjection(other);
}

void Camera::CopyProjection(const Camera& source)
{
    m_bOrthographic = source.m_bOrthographic;
    m_fOrthoWidth = source.m_fOrthoWidth;
    m_fOrthoHeight = source.m_fOrthoHeight;
    m_fFov = source.m_fFov;
    m_fAspect = source.m_fAspect;
    m_bFixedAspect = source.m_bFixedAspect;
    m_fNear = source.m_fNear;
    m_fFar = source.m_fFar;
    m_ProjectionMatrix = source.m_ProjectionMatrix;
}

bool Camera::ReadProjection(const ScenePack::Camera& message)
{
    const ScenePack::Matrix& p = message.projectionmatrix();
    if (p.values_size() < 16)
        return false;
    for (const float value : p.values())
        if (!std::isfinite(value))
            return false;
    const float m11 = p.values(0), m22 = p.values(5), m33 = p.values(10), m43 = p.values(14), m44 = p.values(15);
    const float fAspect = m22 / m11;
    const bool bOrthographic = m44 > 0.0f;
    float fNear, fFar;
    if (bOrthographic)
    {
        fNear = -m43 / m33;
        fFar = fNear + 1.0f / m33;
    }
    else
    {
        fFar = m43 / (1.0f - m33);
        fNear = fFar - fFar / m33;
    }
    const float fFov = 2.0f * std::atan(1.0f / m22);
    const float fWidth = 2.0f / m11, fHeight = 2.0f / m22;
    for (const float value : {fAspect, fNear, fFar, fFov, fWidth, fHeight})
        if (!std::isfinite(value))
            return false;
    if (!(fAspect > 0.0f) || !(fFar > fNear))
        return false;
    if (bOrthographic ? !(fWidth > 0.0f && fHeight > 0.0f) : !(fFov > 0.0f && fFov < kPi && fNear > 0.0f))
        return false;
    m_fAspect = fAspect;
    m_bOrthographic = bOrthographic;
    m_fNear = fNear;
    m_fFar = fFar;
    m_fFov = fFov;
    if (bOrthographic)
        m_fOrthoWidth = fWidth, m_fOrthoHeight = fHeight;
    return true;
}

float Camera::GetEffectiveFov() const
{
    if (s_fScreenAspect < m_fAspect)
        return 2.0f * std::atan(std::tan(m_fFov / 2.0f) * s_fScreenAspect / m_fAspect);
    return m_fFov;
}

void Camera::RebuildProjection()
{
    float fFov = GetEffectiveFov();
    if (m_bFixedAspect)
        fFov = 2.0f * std::atan2(std::tan(m_fFov / 2.0f) * 1.3333334f, m_fAspect);
    if (m_bOrthographic)
        D3DXMatrixOrthoLH(&m_ProjectionMatrix, m_fOrthoWidth, m_fOrthoHeight, m_fNear, m_fFar);
    else
        D3DXMatrixPerspectiveFovLH(&m_ProjectionMatrix, fFov, m_fAspect, m_fNear, m_fFar);
}

const D3DXVECTOR3* Camera::GetWorldPosition()
{
    const D3DXVECTOR3* pPosition = Object::GetWorldPosition();
    if (!m_bAxisSwap)
        return pPosition;
    m_SwappedPosition = D3DXVECTOR3(pPosition->x, pPosition->z, pPosition->y);
    return &m_SwappedPosition;
}

void Camera::Apply(IDirect3DDevice9* /*pDevice*/)
{
    s_pAppliedCamera = this;
    UpdateView();
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetTransform(D3DTS_VIEW, &m_ViewMatrix);
    cache.SetTransform(D3DTS_PROJECTION, &m_ProjectionMatrix);
    UpdateFrustumPlanes();
    for (int i = 0; i < 6; ++i)
        s_CurrentFrustumPlanes[i] = m_FrustumPlanes[i];
    // The materials' "EyePosition".
    MaterialScene::SetEyePosition(GetWorldPosition());
}

void Camera::SetPosition(float x, float y, float z)
{
    if (m_bAxisSwap)
        std::swap(y, z);
    m_LocalMatrix._41 = x;
    m_LocalMatrix._42 = y;
    m_LocalMatrix._43 = z;
    UpdateHierarchy(s_pSceneCamera);
}

void Camera::StepFovEasing()
{
    if (m_fFovChangeDuration > kTiny)
    {
        const float r = static_cast<float>(m_FovChangeTimer.GetTime());
        if (r > 0.0f)
        {
            const float e = 0.5f - 0.5f * std::cos(kPi * r / m_fFovChangeDuration);
            m_fFov = e * m_fFovStart + (1.0f - e) * m_fFovTarget;
        }
        else
        {
            m_fFov = m_fFovTarget;
            m_fFovChangeDuration = 0.0f;
        }
        RebuildProjection();
    }
}

void Camera::TakeView(const D3DXMATRIX& view)
{
    m_ViewMatrix = m_bReflectionEnabled ? m_ReflectionMatrix * view * m_MirrorMatrix : view;
    m_Up = Column(m_ViewMatrix, 1);
    m_Right = Column(m_ViewMatrix, 0);
}

void Camera::UpdateView()
{
    StepFovEasing();
    if (m_bLockHeight)
    {
        if (m_bHeightSaved)
            m_WorldMatrix._43 = m_fSavedHeight;
        else
        {
            m_fSavedHeight = m_WorldMatrix._43;
            m_bHeightSaved = true;
        }
    }

    if (m_pTargetObject || m_bHasTargetPoint)
    {
        const D3DXVECTOR3 position(m_WorldMatrix._41, m_WorldMatrix._42, m_WorldMatrix._43);
        const D3DXVECTOR3 target = GetTargetPoint();
        // Exchanging x and y turns the right-handed scene left-handed; the
        // row exchange below turns the view back onto the scene's axes.
        const D3DXVECTOR3 eye(position.y, position.x, position.z), at(target.y, target.x, target.z);
        const D3DXVECTOR3 up(0, 0, 1);
        D3DXMatrixLookAtLH(&m_ViewMatrix, &eye, &at, &up);
        for (int c = 0; c < 3; ++c)
            std::swap(m_ViewMatrix.m[0][c], m_ViewMatrix.m[1][c]);
    }
    else
    {
        D3DXMATRIX world = m_WorldMatrix;
        world._31 = -world._31, world._32 = -world._32, world._33 = -world._33;
        if (!D3DXMatrixInverse(&m_ViewMatrix, nullptr, &world))
            D3DXMatrixIdentity(&m_ViewMatrix);
    }
    if (m_bReflectionEnabled)
        m_ViewMatrix = m_ReflectionMatrix * m_ViewMatrix * m_MirrorMatrix;
    m_Up = Normalized(Column(m_ViewMatrix, 1));
    m_Right = Normalized(Column(m_ViewMatrix, 0));
}

D3DXVECTOR3 Camera::GetViewerUp() const
{
    return Column(m_ViewMatrix, 1);
}

D3DXVECTOR3 Camera::UpdateViewerUp()
{
    UpdateView();
    D3DXVECTOR3 up = m_Up;
    if (m_bAxisSwap)
        std::swap(up.y, up.z);
    return up;
}

void Camera::SetFov(float fFov)
{
    m_fFov = fFov;
    RebuildProjection();
}

void Camera::SetFov(float fFov, float fSeconds)
{
    if (fSeconds < kTiny)
        return SetFov(fFov);
    m_fFovStart = m_fFov;
    m_fFovTarget = fFov;
    m_FovChangeTimer.Reset(fSeconds);
    m_fFovChangeDuration = fSeconds;
    RebuildProjection();
}

void Camera::SetAspect(float fAspect)
{
    m_fAspect = fAspect;
    RebuildProjection();
}

void Camera::SetOrthoSize(float fWidth, float fHeight)
{
    m_fOrthoWidth = fWidth;
    m_fOrthoHeight = fHeight;
    RebuildProjection();
}

void Camera::SetNear(float fNear)
{
    m_fNear = fNear;
    RebuildProjection();
}

void Camera::SetFar(float fFar)
{
    m_fFar = fFar;
    RebuildProjection();
}

void Camera::SetFixedAspect(bool bFixed)
{
    m_bFixedAspect = bFixed;
    RebuildProjection();
}

void Camera::SetTargetObject(Object* pTarget)
{
    m_pTargetObject = pTarget;
    m_bHasTargetPoint = false;
}

void Camera::SetTargetPoint(float x, float y, float z)
{
    m_TargetPoint = D3DXVECTOR3(x, y, z);
    m_bHasTargetPoint = true;
    m_pTargetObject = nullptr;
}

void Camera::ClearTarget()
{
    m_pTargetObject = nullptr;
    m_bHasTargetPoint = false;
    m_TargetPoint = D3DXVECTOR3(0, 0, 0);
}

D3DXVECTOR3 Camera::GetTargetPoint() const
{
    if (m_pTargetObject)
        return *m_pTargetObject->GetWorldPosition();
    return m_bHasTargetPoint ? m_TargetPoint : D3DXVECTOR3(0, 0, 0);
}

D3DXVECTOR3 Camera::GetDirection()
{
    UpdateView();
    return Column(m_ViewMatrix, 2);
}

D3DXVECTOR3 Camera::GetPickRay(float x, float y)
{
    D3DXMATRIX viewProjection = m_ViewMatrix * m_ProjectionMatrix, inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &viewProjection))
        return GetDirection();
    const D3DXVECTOR3 screen(2.0f * x - 1.0f, 1.0f - 2.0f * y, -100.0f);
    D3DXVECTOR3 point;
    D3DXVec3TransformCoord(&point, &screen, &inverse);
    return Normalized(point - *GetWorldPosition());
}

bool Camera::GetEulerAngles(float& a, float& b, float& c) const
{
    const D3DXMATRIX& w = m_WorldMatrix;
    if (w._13 > -1.0f && w._13 < 1.0f)
    {
        a = std::atan2(-w._23, w._33);
        b = std::asin(w._13);
        c = std::atan2(-w._12, w._11);
        return true;
    }
    a = w._13 >= 1.0f ? std::atan2(w._21, w._22) : -std::atan2(w._21, w._22);
    b = w._13 >= 1.0f ? kPi / 2 : -kPi / 2;
    c = 0.0f;
    return false;
}

void Camera::SetReflectionPlane(const D3DXPLANE& plane)
{
    D3DXMatrixReflect(&m_ReflectionMatrix, &plane);
}

void Camera::UpdateFrustumPlanes()
{
    DXUtil::ComputeFrustumPlanes(m_ViewMatrix, m_ProjectionMatrix, m_FrustumPlanes);
}

Camera* Camera::GetCurrentCamera()
{
    return s_pAppliedCamera;
}

const D3DXPLANE* Camera::GetCurrentFrustumPlanes()
{
    return s_CurrentFrustumPlanes;
}

void Camera::SetScreenAspect(float fAspect)
{
    if (fAspect > kTiny)
        s_fScreenAspect = fAspect;
}

float Camera::GetScreenAspect()
{
    return s_fScreenAspect;
}

void Camera::SetSceneCamera(Camera* pCamera)
{
    s_pSceneCamera = pCamera;
}

Camera* Camera::GetSceneCamera()
{
    return s_pSceneCamera;
}

D3DXVECTOR3 Camera::GetCurrentCameraUp()
{
    return s_pSceneCamera ? s_pSceneCamera->UpdateViewerUp() : D3DXVECTOR3(0, 0, 1);
}
