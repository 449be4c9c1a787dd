#pragma once
// The camera node: a projection from a field of view, aspect and near and
// far distances (or an orthographic box), a view from its world matrix or
// aimed at a target, an eased field-of-view change, a mirrored view for
// reflections and the six frustum planes. The scene's world is right-handed
// and Z-up; the view it builds is Direct3D's left-handed one.

#include "Engine/Scene/BillboardViewer.h"
#include "Engine/Scene/Object.h"

namespace ScenePack
{
class Camera;
}

class Camera : public Object, public BillboardViewer
{
public:
    static constexpr float kDefaultFov = 1.5707964f;
    static constexpr float kDefaultNear = 10.0f;
    static constexpr float kDefaultFar = 10000.0f;
    static constexpr float kDefaultAspect = 1.3333334f;

    explicit Camera(const std::string& name);
    // Field of view, aspect, near and far read back from the pack's
    // projection; one that no camera can have (not finite, a field of view
    // outside (0, π), near ≤ 0 or far ≤ near) is logged and the defaults
    // stay.
    explicit Camera(const ScenePack::Camera& message);
    // A copy under a new name, with no children and no active modifiers.
    Camera(const Camera& source, const std::string& name);
    Camera& operator=(const Camera& other);
    // Clears the applied and the scene camera when they are this one, and
    // the object-information registry forgets it.
    ~Camera() override;

    int GetType() const override { return 2; }
    // With axis swap set, (x, z, y) of the world translation.
    const D3DXVECTOR3* GetWorldPosition() override;
    // Sets view and projection through the state cache and publishes the
    // frustum planes; the device argument is not used.
    virtual void Apply(IDirect3DDevice9* pDevice);
    // Writes the local translation ((x, z, y) with axis swap) and updates
    // the camera's children.
    virtual void SetPosition(float x, float y, float z);
    // Eases the field of view, applies the height lock and builds the view.
    virtual void UpdateView();

    // What billboards read: the world matrix, the view's up vector, and
    // after UpdateView the up vector with y and z exchanged under axis swap.
    const D3DXMATRIX& GetViewerWorld() const override { return GetWorldMatrix(); }
    D3DXVECTOR3 GetViewerUp() const override;
    D3DXVECTOR3 UpdateViewerUp() override;

    void SetFov(float fFov);
    // Eased over the seconds with a cosine curve; below 1.2e-7 s at once.
    void SetFov(float fFov, float fSeconds);
    float GetFov() const { return m_fFov; }
    // After the display-aspect rule, without the fixed 4:3 rule.
    float GetEffectiveFov() const;
    void SetAspect(float fAspect);
    float GetAspect() const { return m_fAspect; }
    void SetOrthoSize(float fWidth, float fHeight);
    float GetOrthoWidth() const { return m_fOrthoWidth; }
    float GetOrthoHeight() const { return m_fOrthoHeight; }
    bool IsOrthographic() const { return m_bOrthographic; }
    void SetNear(float fNear);
    void SetFar(float fFar);
    // Near 100, far 260,000.
    void SetDefaultNear() { SetNear(100.0f); }
    void SetDefaultFar() { SetFar(260000.0f); }
    float GetNear() const { return m_fNear; }
    float GetFar() const { return m_fFar; }
    void SetFixedAspect(bool bFixed);
    void SetAxisSwap(bool bSwap) { m_bAxisSwap = bSwap; }
    bool GetAxisSwap() const { return m_bAxisSwap; }
    void LockHeight() { m_bLockHeight = true; }
    void UnlockHeight() { m_bLockHeight = false; }
    // The target must outlive its use.
    void SetTargetObject(Object* pTarget);
    void SetTargetPoint(float x, float y, float z);
    void ClearTarget();
    Object* GetTargetObject() const { return m_pTargetObject; }
    // The target's world position, the point, else (0, 0, 0).
    D3DXVECTOR3 GetTargetPoint() const;
    // The viewing direction in world space, after UpdateView.
    D3DXVECTOR3 GetDirection();
    const D3DXVECTOR3& GetRight() const { return m_Right; }
    const D3DXVECTOR3& GetUp() const { return m_Up; }
    // x, y in [0, 1] across the viewport.
    D3DXVECTOR3 GetPickRay(float x, float y);
    // False at the poles (|w13| ≥ 1).
    bool GetEulerAngles(float& a, float& b, float& c) const;
    void SetReflectionPlane(const D3DXPLANE& plane);
    // The view mirrored through the reflection plane (the water's).
    void SetReflectionEnabled(bool bEnabled) { m_bReflectionEnabled = bEnabled; }
    bool IsReflectionEnabled() const { return m_bReflectionEnabled; }
    void UpdateFrustumPlanes();
    const D3DXPLANE* GetFrustumPlanes() const { return m_FrustumPlanes; }
    const D3DXMATRIX& GetViewMatrix() const { return m_ViewMatrix; }
    const D3DXMATRIX& GetProjectionMatrix() const { return m_ProjectionMatrix; }
    // Replaced until the next rebuild (a change of field of view, aspect,
    // near or far); the next Apply sends it.
    void SetProjectionMatrix(const D3DXMATRIX& projection) { m_ProjectionMatrix = projection; }

    // The camera applied last, and its planes (left, right, top, bottom,
    // near, far).
    static Camera* GetCurrentCamera();
    static const D3DXPLANE* GetCurrentFrustumPlanes();
    // Width / height of the display; values not above 1.2e-7 are ignored.
    static void SetScreenAspect(float fAspect);
    static float GetScreenAspect();
    // The camera that billboards face; set by the scene each frame and
    // handed to the walk of the tree.
    static void SetSceneCamera(Camera* pCamera);
    static Camera* GetSceneCamera();
    // The scene camera's up vector ((0, 0, 1) without one), y and z
    // exchanged when its axis swap is set.
    static D3DXVECTOR3 GetCurrentCameraUp();

protected:
    // The source's projection matrix and the values it is rebuilt from
    // (perspective or orthographic, field of view, aspect, size, near, far).
    void CopyProjection(const Camera& source);
    // The field-of-view easing of UpdateView alone.
    void StepFovEasing();
    // Mirrors the view through the reflection plane when reflection is on,
    // then takes it with the up and right vectors from its second and first
    // columns.
    void TakeView(const D3DXMATRIX& view);
    // Sets the up vector after TakeView.
    void SetUpVector(const D3DXVECTOR3& up) { m_Up = up; }

private:
    void InitCamera();
    void CopyCameraFields(const Camera& other);
    bool ReadProjection(const ScenePack::Camera& message);
    void RebuildProjection();

    Object* m_pTargetObject = nullptr; // not owned
    D3DXVECTOR3 m_TargetPoint{0, 0, 0};
    bool m_bHasTargetPoint = false;
    float m_fSavedHeight = 0.0f;
    bool m_bLockHeight = false;
    bool m_bHeightSaved = false;
    D3DXPLANE m_FrustumPlanes[6];
    bool m_bReflectionEnabled = false;
    bool m_bOrthographic = false;
    D3DXMATRIX m_MirrorMatrix;
    D3DXMATRIX m_ReflectionMatrix;
    D3DXMATRIX m_ProjectionMatrix;
    D3DXMATRIX m_ViewMatrix;
    D3DXVECTOR3 m_Up{0, 1, 0};
    D3DXVECTOR3 m_Right{1, 0, 0};
    float m_fFov = kDefaultFov;
    float m_fFovChangeDuration = 0.0f;
    CLocalTimer m_FovChangeTimer;
    float m_fFovTarget = 0.0f;
    float m_fFovStart = 0.0f;
    float m_fNear = kDefaultNear;
    float m_fFar = kDefaultFar;
    float m_fAspect = kDefaultAspect;
    bool m_bAxisSwap = false;
    bool m_bFixedAspect = false;
    float m_fOrthoWidth = 1.0f;
    float m_fOrthoHeight = 1.0f;
    D3DXVECTOR3 m_SwappedPosition;
};
