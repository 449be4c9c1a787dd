/*
 * Turns a source camera by the mouse: each update reads the cursor, smooths its movement into a
 * velocity per axis, moves a horizontal and a vertical angle by it, and builds a copy of the
 * source camera turned by both. Limits, speeds and filter factors exist twice, for the screensaver
 * and for the wallpaper, and the window's mode picks the set. The mode has to be set before tuning
 * is registered and the look enabled. Tuning callbacks write straight into the object, so it must
 * outlive them.
 */
#include "InteractiveLook.h"

#include <algorithm>
#include <cmath>

#include "Engine/Scene/Camera.h"
#include "Engine/Utils/TuningControl.h"

namespace
{
constexpr float kTiny = 1.1920929e-7f;
constexpr float kRadiansPerDegree = 0.0174533f;

struct AxisVariables
{
    const char* pszAxis;                    // ".Screensaver.Horizontal" and so on
    float fLimit, fOvershoot, fReturnSpeed; // created with, degrees
};

struct FilterVariable
{
    const char* pszName;
    float fCreatedWith;
    bool bMove;
    bool bWallpaper;
};

const FilterVariable s_Filters[] = {
    {".Screensaver.FilterKMove", 0.1f, true, false},
    {".Screensaver.FilterKReturn", 1.0f, false, false},
    {".Wallpaper.FilterKMove", 0.01f, true, true},
    {".Wallpaper.FilterKReturn", 0.3f, false, true},
};
} // namespace

InteractiveLook::InteractiveLook(Input::ISystemInput& input) : m_Input(input) {}

InteractiveLook::~InteractiveLook() = default;

void InteractiveLook::SetWindow(HWND hWindow, bool bWallpaperMode)
{
    m_hWindow = hWindow;
    m_bWallpaperMode = bWallpaperMode;
}

// Applies the set of the current mode only. SetWindow doesn't call this, so after a change of mode
// the old limits stay until a tuning callback runs.
void InteractiveLook::ApplyModeParameters()
{
    const AxisParameters& h = m_HorizontalParameters[Mode()];
    const AxisParameters& v = m_VerticalParameters[Mode()];
    m_Horizontal.SetLimits(h.fLimit, h.fOvershoot, h.fReturnSpeed);
    m_Vertical.SetLimits(v.fLimit, v.fOvershoot, v.fReturnSpeed);
}

void InteractiveLook::RegisterTuning(TuningControl& tuning, const std::string& prefix)
{
    const AxisVariables axes[] = {
        {".Wallpaper.Horizontal", -1.0f, 0.0f, 30.0f},
        {".Screensaver.Horizontal", -1.0f, 0.0f, 30.0f},
        {".Wallpaper.Vertical", 75.0f, 0.0f, 30.0f},
        {".Screensaver.Vertical", 75.0f, 0.0f, 30.0f},
    };
    // Runs parallel to axes: entry i receives the values of axis i, so the two lists have to be
    // reordered together.
    AxisParameters* const targets[] = {&m_HorizontalParameters[kWallpaper], &m_HorizontalParameters[kScreensaver],
                                       &m_VerticalParameters[kWallpaper], &m_VerticalParameters[kScreensaver]};
    for (size_t i = 0; i < std::size(axes); ++i)
    {
        const std::string name = prefix + axes[i].pszAxis;
        tuning.GetOrCreateValue(name + "Limit", axes[i].fLimit);
        tuning.GetOrCreateValue(name + "Overshoot", axes[i].fOvershoot);
        tuning.GetOrCreateValue(name + "ReturnSpeed", axes[i].fReturnSpeed);
        AxisParameters* pTarget = targets[i];
        // Tuning is in degrees and the stored values in radians: a limit of 75 becomes about
        // 1.309.
        tuning.Bind(name + "Limit", name + "Overshoot", name + "ReturnSpeed",
                    [this, pTarget](float fLimit, float fOvershoot, float fReturnSpeed)
                    {
                        *pTarget = {fLimit * kRadiansPerDegree, fOvershoot * kRadiansPerDegree,
                                    fReturnSpeed * kRadiansPerDegree};
                        ApplyModeParameters();
                    });
    }
    for (const FilterVariable& filter : s_Filters)
    {
        const std::string name = prefix + filter.pszName;
        tuning.GetOrCreateValue(name, filter.fCreatedWith);
        // Indexing with a bool puts the screensaver at 0 and the wallpaper at 1, which the index
        // from Mode() has to agree with.
        float* pTarget = filter.bMove ? &m_fFilterKMove[filter.bWallpaper] : &m_fFilterKReturn[filter.bWallpaper];
        // At 1 the velocity follows the mouse at once, at 0 it never changes; a factor outside
        // this range could make the filter overshoot or grow.
        tuning.Bind(name, [pTarget](float k) { *pTarget = std::clamp(k, 0.0f, 1.0f); });
    }
    tuning.GetOrCreateValue(prefix + ".Screensaver.MouseMoveSpeed", 0.1f);
    tuning.GetOrCreateValue(prefix + ".Wallpaper.MouseMoveSpeed", 0.05f);
    tuning.Bind(prefix + ".Screensaver.MouseMoveSpeed", prefix + ".Wallpaper.MouseMoveSpeed",
                [this](float fScreensaver, float fWallpaper)
                {
                    m_fMouseSpeed[kScreensaver] = fScreensaver * kRadiansPerDegree;
                    m_fMouseSpeed[kWallpaper] = fWallpaper * kRadiansPerDegree;
                });
    tuning.GetOrCreateValue(prefix + ".MoveThreshold", 0.00001f);
    tuning.Bind(prefix + ".MoveThreshold",
                [this](float fThreshold)
                {
                    m_Horizontal.SetMoveThreshold(std::max(kTiny, fThreshold));
                    m_Vertical.SetMoveThreshold(std::max(kTiny, fThreshold));
                });
}

// Starts from a known cursor position, so that the first ReadMouse sees only movement made since
// and not a jump. The screensaver moves the cursor to the window's centre; the wallpaper leaves it
// to the user and just notes where it is.
void InteractiveLook::Enable(bool bEnabled)
{
    m_bEnabled = bEnabled;
    if (!bEnabled)
        return ResetView();
    RECT rect;
    POINT cursor;
    if (!m_bWallpaperMode && m_Input.GetWindowRect(m_hWindow, rect))
    {
        m_LastCursor = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        m_Input.SetCursorPos(m_LastCursor.x, m_LastCursor.y);
    }
    else if (m_bWallpaperMode && m_Input.GetCursorPos(cursor))
        m_LastCursor = cursor;
}

void InteractiveLook::ResetView()
{
    m_Horizontal.Reset();
    m_Vertical.Reset();
    m_fVelocityX = m_fVelocityY = 0.0f;
}

// Given the same camera on each frame this keeps the view; a change of camera drops the angles and
// velocities gathered on the old one.
void InteractiveLook::SetSourceCamera(Camera* pCamera)
{
    if (pCamera != m_pSourceCamera)
        ResetView();
    m_pSourceCamera = pCamera;
}

void InteractiveLook::ReadMouse()
{
    if (!m_bEnabled)
        return;
    RECT rect;
    POINT cursor;
    if (!m_Input.GetWindowRect(m_hWindow, rect) || !m_Input.GetCursorPos(cursor))
        return;
    const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    // Outside the window the mouse doesn't turn the view, but the last position is still updated
    // below, so coming back in doesn't add up the whole detour.
    if (cursor.x >= rect.left && cursor.x <= rect.right && cursor.y >= rect.top && cursor.y <= rect.bottom)
    {
        const float dx = float(cursor.x - m_LastCursor.x), dy = float(cursor.y - m_LastCursor.y);
        const size_t nMode = Mode();
        const float kx = std::fabs(dx) > kTiny ? m_fFilterKMove[nMode] : m_fFilterKReturn[nMode];
        const float ky = std::fabs(dy) > kTiny ? m_fFilterKMove[nMode] : m_fFilterKReturn[nMode];
        // Moving the mouse right or down turns the view by a negative angle.
        m_fVelocityX = (1.0f - kx) * m_fVelocityX - m_fMouseSpeed[nMode] * dx * kx;
        m_fVelocityY = (1.0f - ky) * m_fVelocityY - m_fMouseSpeed[nMode] * dy * ky;
        const bool bHorizontal = m_Horizontal.Move(m_fVelocityX);
        const bool bVertical = m_Vertical.Move(m_fVelocityY);
        if (bHorizontal || bVertical)
        {
            // Both axes come back together, over the longer return.
            const float fSeconds = std::max(bHorizontal ? m_Horizontal.GetReturnDuration() : 0.0f,
                                            bVertical ? m_Vertical.GetReturnDuration() : 0.0f);
            m_Horizontal.StartReturn(fSeconds);
            m_Vertical.StartReturn(fSeconds);
        }
    }
    if (m_bWallpaperMode)
        m_LastCursor = cursor;
    else
    {
        // Recentring on each read keeps the cursor from running into a screen edge, where further
        // movement couldn't be measured.
        m_LastCursor = centre;
        m_Input.SetCursorPos(centre.x, centre.y);
    }
}

// The returned camera belongs to this object and is reused by each call, so callers must not
// delete it. Without a source the result is null.
Camera* InteractiveLook::Update()
{
    if (!m_pSourceCamera)
        return nullptr;
    ReadMouse();
    if (!m_pLookCamera)
        m_pLookCamera = std::make_unique<Camera>(kLookCameraName);
    Camera& look = *m_pLookCamera;
    const Camera& source = *m_pSourceCamera;
    look.SetFov(source.GetFov());
    look.SetAspect(source.GetAspect());
    look.SetNear(source.GetNear());
    look.SetFar(source.GetFar());

    const D3DXMATRIX& w = source.GetWorldMatrix();
    const float fYaw = m_Horizontal.GetValue(), fPitch = m_Vertical.GetValue();
    // Turned about the camera's own position: first about its right axis,
    // then about the world's up (z) axis.
    const D3DXVECTOR3 unitX(1, 0, 0);
    D3DXVECTOR3 right;
    D3DXVec3TransformNormal(&right, &unitX, &w);
    D3DXVec3Normalize(&right, &right);
    D3DXMATRIX toOrigin, pitch, yaw, back;
    D3DXMatrixTranslation(&toOrigin, -w._41, -w._42, -w._43);
    D3DXMatrixRotationAxis(&pitch, &right, fPitch);
    D3DXMatrixRotationZ(&yaw, fYaw);
    D3DXMatrixTranslation(&back, w._41, w._42, w._43);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // D3DX multiplies row vectors, so the product applies from left to right. Yaw comes after
    // pitch and about the world's z, which adds no roll to the view.
    look.SetLocalMatrix(w * toOrigin * pitch * yaw * back);
    look.MakeDynamic();
    // The matrix is already in world space, so the parent passed is the identity.
    look.Update(identity, Camera::GetSceneCamera());
    look.UpdateView();
    return source.GetName() == kControlledCameraName ? nullptr : &look;
}
