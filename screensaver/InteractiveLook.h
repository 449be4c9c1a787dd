#pragma once
// Mouse look: turns a look camera of its own about the path camera's
// position by two soft-limited angles that follow the mouse, so the path
// camera and its timing stay untouched. As a screensaver the cursor is held
// at the window's centre; as a wallpaper it is only watched.

#include <windows.h>

#include <memory>
#include <string>

#include "Engine/Utils/SystemInput.h"
#include "LookAxis.h"

class Camera;
class TuningControl;

class InteractiveLook
{
public:
    // The object name of the look camera, which no scene object has.
    static constexpr const char* kLookCameraName = "347c70a7-f3f8-4619-b4a1-0a73d1be4521";
    // The free-flying debug camera looks by itself.
    static constexpr const char* kControlledCameraName = "ControlledCamera";

    explicit InteractiveLook(Input::ISystemInput& input = Input::System());
    ~InteractiveLook();
    InteractiveLook(const InteractiveLook&) = delete;
    InteractiveLook& operator=(const InteractiveLook&) = delete;

    // Before RegisterTuning: the bindings copy the mode's parameter sets.
    void SetWindow(HWND hWindow, bool bWallpaperMode);
    // Registers the variables under the prefix ("InteractiveMode") with
    // their defaults and binds them.
    void RegisterTuning(TuningControl& tuning, const std::string& prefix);
    // On: holds the cursor at the window's centre as a screensaver, starts
    // watching it as a wallpaper. Off: the view stays straight ahead.
    void Enable(bool bEnabled);
    // The path camera of this frame; a different one than before (a cut)
    // first brings the view straight ahead at once.
    void SetSourceCamera(Camera* pCamera);
    // Angles 0, no return running, no movement carried over.
    void ResetView();
    // Once per frame after SetSourceCamera: reads the mouse and places the
    // look camera. Returns the camera the scene draws with, or null when the
    // scene's current camera stays (no path camera, or the debug camera).
    Camera* Update();
    // Moves the two axes by the cursor's movement; called by Update.
    void ReadMouse();

    bool IsEnabled() const { return m_bEnabled; }
    Camera* GetSourceCamera() const { return m_pSourceCamera; }
    Camera* GetLookCamera() const { return m_pLookCamera.get(); }
    LookAxis& GetHorizontal() { return m_Horizontal; }
    LookAxis& GetVertical() { return m_Vertical; }
    float GetVelocityX() const { return m_fVelocityX; }
    float GetVelocityY() const { return m_fVelocityY; }
    float GetMouseSpeed() const { return m_fMouseSpeed[Mode()]; }
    float GetFilterKMove() const { return m_fFilterKMove[Mode()]; }
    float GetFilterKReturn() const { return m_fFilterKReturn[Mode()]; }

private:
    // Limit, overshoot and return speed, radians.
    struct AxisParameters
    {
        float fLimit = 0.0f;
        float fOvershoot = 0.0f;
        float fReturnSpeed = 0.0f;
    };
    enum EMode
    {
        kScreensaver = 0,
        kWallpaper = 1,
    };

    size_t Mode() const { return m_bWallpaperMode ? kWallpaper : kScreensaver; }
    void ApplyModeParameters();

    Input::ISystemInput& m_Input; // the program's, or a test's
    std::unique_ptr<Camera> m_pLookCamera;
    Camera* m_pSourceCamera = nullptr; // owned by the scene
    bool m_bEnabled = false;
    bool m_bWallpaperMode = false;
    HWND m_hWindow = nullptr;
    POINT m_LastCursor{0, 0};
    float m_fVelocityX = 0.0f;
    float m_fVelocityY = 0.0f;
    // By mode: screensaver, wallpaper.
    float m_fFilterKMove[2] = {0.1f, 0.01f};
    float m_fFilterKReturn[2] = {1.0f, 0.3f};
    AxisParameters m_HorizontalParameters[2];
    AxisParameters m_VerticalParameters[2];
    LookAxis m_Horizontal; // yaw
    LookAxis m_Vertical;   // pitch
    float m_fMouseSpeed[2] = {0.0034906585f, 0.00069813168f};
};
