#pragma once
// The free camera the user flies with mouse and keyboard to inspect the
// scene. One controlled camera exists in the program at most; a 20 ms thread
// timer drives its input while it exists. It keeps ten numbered viewpoints,
// saved in "ControlledCameraStates.bin". The camera keeps its position and
// orientation in a Y-up frame; its world matrix is the translation to the
// same point in the Z-up scene.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "Engine/Scene/Camera.h"
#include "Engine/Utils/SystemInput.h"

// One numbered viewpoint, as the states file holds it (little-endian).
struct ControlledCameraState
{
    float position[3];
    float centre[3];    // the orbiting camera's
    float axis[3];      // the orbiting camera's
    float orientation[16]; // row-major, the free camera's
    int32_t reserved[2];
    uint8_t valid;      // 1 when the slot holds a state
    uint8_t padding[3];
    float fFar;
    float fNear;
    float fFov;         // 0 or less: keep the current one
    float fRoll;        // the orbiting camera's
};
static_assert(sizeof(ControlledCameraState) == 128, "a state record is 128 bytes");
static_assert(offsetof(ControlledCameraState, orientation) == 36 && offsetof(ControlledCameraState, valid) == 108 &&
                  offsetof(ControlledCameraState, fFar) == 112,
              "the state record's layout");

class CControlledCamera : public Camera
{
public:
    static constexpr int kStateCount = 10;
    using States = std::array<ControlledCameraState, kStateCount>;

    // The controlled camera when there is one. Otherwise a new one, placed
    // from a usable slot 1 of the states file, else from the source camera,
    // else with near 100 and far 260,000; the timer starts.
    static CControlledCamera* Create(Camera* pSource);
    static CControlledCamera* GetInstance();
    // Makes the camera the controlled one and deletes the previous one; the
    // current one again changes nothing. Null deletes the current one.
    static void SetInstance(CControlledCamera* pCamera);
    // Where the cameras read and write their states; "ControlledCameraStates.bin"
    // in the current folder unless set.
    static void SetStatesPath(const std::string& path);
    static const std::string& GetStatesPath();
    // The input every controlled camera reads; null: the system's.
    static void SetInput(Input::ISystemInput* pInput);
    // Whether the program's 20 ms timer runs.
    static bool IsTimerRunning();

    CControlledCamera();
    CControlledCamera(const CControlledCamera&) = delete;
    CControlledCamera& operator=(const CControlledCamera&) = delete;
    // Writes the states file when asked to; the controlled camera itself
    // stops being it and the timer stops.
    ~CControlledCamera() override;

    // One timer tick: the cursor, keys and mouse moves steer the camera.
    virtual void UpdateInput();
    // The keys (virtual-key codes) the camera consumes.
    virtual bool IsControlKey(int nVirtualKey) const;
    virtual void GetAngles(float& a, float& b) const;

    // Stores the position in the camera's own Y-up frame.
    void SetPosition(float x, float y, float z) override;
    // view = inverse(orientation × translation(position) × the y-z exchange).
    void UpdateView() override;
    // The position, or (x, z, y) with axis swap set.
    const D3DXVECTOR3* GetWorldPosition() override;

    void SetWindow(HWND hWindow) { m_hWindow = hWindow; }
    // Also lets a locked cursor go.
    void SetInputDisabled(bool bDisabled);
    void SetMotionParameters(float fMoveSpeed, float fSecondSpeed, float fThirdSpeed, float fSmall1, float fSmall2,
                             float fSmall3);
    float GetMoveSpeed() const { return m_fMoveSpeed; }
    void SetAngles(float a, float b);
    void SetOrientation(const D3DXMATRIX& orientation);
    const D3DXMATRIX& GetOrientation() const { return m_Orientation; }
    const D3DXVECTOR3& GetPosition() const { return m_Position; }
    void SetKeyboardFlying(bool bLetters) { m_bKeyboardFlying = bLetters; }
    void SetSaveStatesOnDestruction(bool bSave) { m_bSaveStatesOnDestruction = bSave; }
    bool IsCursorOutside() const { return m_bCursorOutside; }
    bool IsStateLoaded() const { return m_bStateLoaded; }
    const CMouseInput::Totals& GetLastMouseTotals() const { return m_LastTotals; }

    // A slot outside 0-9 changes nothing; a slot that cannot be used is not
    // loaded.
    void SaveState(int nSlot);
    void LoadState(int nSlot);
    const States& GetStates() const { return m_States; }
    // All ten records; a file that cannot be written is logged.
    bool SaveStatesToFile(const std::string& path) const;
    // Exactly ten records, or nothing is read (logged, unless the file is
    // missing); a slot whose flag is neither 0 nor 1 or whose values no
    // camera can have is logged once and never applied.
    bool LoadStatesFromFile(const std::string& path);
    // Valid (its flag is 1), finite, a field of view below π, near above 0
    // and far above near.
    static bool IsUsable(const ControlledCameraState& state);

protected:
    static Input::ISystemInput& Input();
    // The keys both cameras consume: the left button, Ctrl, Caps Lock, 255,
    // the digits, and the letters with keyboard flying.
    bool IsSharedControlKey(int nVirtualKey) const;
    static bool IsOneOf(int nVirtualKey, std::initializer_list<int> keys);
    // Makes the camera the program's one and starts the timer.
    static void Install(CControlledCamera* pCamera);
    // The digit keys: with Ctrl save, with Shift clear, else load.
    void HandleSlotKeys();
    virtual void WriteSlot(ControlledCameraState& state);
    virtual void ReadSlot(const ControlledCameraState& state);
    // Whether the cursor lies in the window's rectangle (edges inside; no
    // rectangle: anywhere).
    bool IsCursorInside(const POINT& cursor);
    bool IsHeld(int nVirtualKey) { return Input().IsKeyHeld(nVirtualKey); }
    // Cursor keys, End and Insert, or A, D, W, S, R, F with keyboard flying.
    void ReadMoveKeys(bool& bLeft, bool& bRight, bool& bForward, bool& bBack, bool& bUp, bool& bDown);

    D3DXVECTOR3 m_Position{0, 0, 0};
    D3DXMATRIX m_Orientation;
    States m_States{};
    bool m_bKeyboardFlying = false;
    bool m_bInputDisabled = false;
    bool m_bStateLoaded = false;
    bool m_bSaveStatesOnDestruction = true;

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void PlaceFromSource(Camera& source);
    void Look(float dx, float dy, bool bAboutPivot);
    void LockCursor(bool bLooking);

    float m_fAngles[2] = {0.0f, 0.0f};
    float m_fMoveSpeed = 40.0f;
    float m_fSecondSpeed = 40.0f;
    float m_fThirdSpeed = 40.0f;
    float m_fSmall[3] = {0.0001f, 0.0001f, 0.0001f};
    CMouseInput::Totals m_LastTotals;
    HWND m_hWindow = nullptr;
    bool m_bCursorOutside = false;
    bool m_bCursorLocked = false;
    POINT m_LockedCursor{0, 0};
    D3DXVECTOR3 m_SwappedPosition{0, 0, 0};
};
