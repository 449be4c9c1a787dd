// Mouse look under a scripted cursor: the shipped screensaver and wallpaper
// values, unlimited turning, the reset at a cut, the clamps, and the look
// camera's matrix against worked cases.

#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Utils/TuningControl.h"
#include "InteractiveLook.h"
#include "ScreensaverTestSupport.h"
#include "Support/FakeSystemInput.h"

using namespace ScreensaverTestSupport;

namespace
{
// Drives an InteractiveLook with a fake cursor and a clock moved by hand, and checks the yaw and
// pitch it holds, in radians, and the camera it returns. The fixture makes the look and two source
// cameras; a test calls Start, which fills the tuning values before registering them, and then
// feeds mouse movement through Frame and Rest. Frame updates first and advances the clock
// afterwards, so the seconds of one frame are seen by the next Update.
constexpr float kDegree = 0.0174533f;

struct Value
{
    // The key without its "InteractiveMode" prefix; the leading dot is part of it, as Start joins
    // the two as they are.
    const char* pszName;
    float fValue;
};

// The shipped tuning text's values.
const Value s_Shipped[] = {
    {".Screensaver.HorizontalLimit", 25},
    {".Screensaver.HorizontalOvershoot", 40},
    {".Screensaver.HorizontalReturnSpeed", 1.1f},
    {".Screensaver.VerticalLimit", 12},
    {".Screensaver.VerticalOvershoot", 20},
    {".Screensaver.VerticalReturnSpeed", 1.1f},
    {".Wallpaper.HorizontalLimit", 0},
    {".Wallpaper.HorizontalOvershoot", 12},
    {".Wallpaper.HorizontalReturnSpeed", 0.7f},
    {".Wallpaper.VerticalLimit", 0},
    {".Wallpaper.VerticalOvershoot", 9},
    {".Wallpaper.VerticalReturnSpeed", 0.5f},
    {".Screensaver.FilterKMove", 0.4f},
    {".Screensaver.FilterKReturn", 0.4f},
    {".Wallpaper.FilterKMove", 0.007f},
    {".Wallpaper.FilterKReturn", 0.009f},
    {".Screensaver.MouseMoveSpeed", 0.02f},
    {".Wallpaper.MouseMoveSpeed", 0.015f},
    {".MoveThreshold", 0.0001f},
};

class MouseLookTest : public SceneNodeTestSupport::DrivenClockTest
{
protected:
    // The table tests call this again for each row to get a fresh look and cursor position. The
    // tuning values are not cleared by it, so they carry over from row to row.
    void SetUp() override
    {
        DrivenClockTest::SetUp();
        // The centre of this rectangle is (500, 350), where the screensaver mode is expected to
        // hold the cursor.
        m_Cursor.m_Window = {100, 50, 900, 650};
        m_Cursor.m_Cursor = {0, 0};
        m_pLook = std::make_unique<InteractiveLook>(m_Cursor);
        m_pSource = PathCamera("Camera_01_01");
        m_pOther = PathCamera("Camera_02_01");
    }

    // Shipped values, then the overrides, in the mode given.
    void Start(bool bWallpaper, std::initializer_list<Value> overrides = {})
    {
        for (const Value& value : s_Shipped)
            m_Tuning.GetOrCreateValue(std::string("InteractiveMode") + value.pszName, value.fValue);
        // SetValue is needed as well: the shipped loop has already created these values, so the
        // creating call alone need not change them.
        for (const Value& value : overrides)
            m_Tuning.GetOrCreateValue(std::string("InteractiveMode") + value.pszName, value.fValue)
                .SetValue(value.fValue);
        // The handle is only a non-null token. The window's rectangle comes from the fake cursor.
        m_pLook->SetWindow(reinterpret_cast<HWND>(1), bWallpaper);
        m_pLook->RegisterTuning(m_Tuning, "InteractiveMode");
        // Off the window's centre on purpose, so that a test can see the cursor being moved there
        // once the look is on.
        m_Cursor.m_Cursor = {300, 200};
        m_pLook->Enable(true);
        m_pLook->SetSourceCamera(m_pSource.get());
    }

    // One frame of the given seconds after the mouse moved by (dx, dy).
    void Frame(int dx, int dy, float fSeconds = 0.02f)
    {
        // Moves are relative to where the last Update left the cursor: the centre in screensaver
        // mode, the running position in wallpaper mode.
        m_Cursor.m_Cursor.x += dx;
        m_Cursor.m_Cursor.y += dy;
        m_pLook->Update();
        Advance(fSeconds);
    }
    void Rest(float fSeconds)
    {
        // Steps of a tenth of a second, so Rest(1) makes ten frames without mouse movement.
        for (float t = 0; t < fSeconds; t += 0.1f)
            Frame(0, 0, 0.1f);
    }
    float Yaw() { return m_pLook->GetHorizontal().GetValue(); }
    float Pitch() { return m_pLook->GetVertical().GetValue(); }

    // The look works on this very object, so it is declared before m_pLook and destroyed after it.
    FakeSystemInput m_Cursor;
    TuningControl m_Tuning;
    std::unique_ptr<InteractiveLook> m_pLook;
    std::unique_ptr<Camera> m_pSource, m_pOther;
};
} // namespace

TEST_F(MouseLookTest, ScreensaverTurnsByTheMouse)
{
    Start(false);
    EXPECT_EQ(m_Cursor.m_Cursor.x, 500) << "held at the window's centre";
    EXPECT_EQ(m_Cursor.m_Cursor.y, 350);
    // Adds up to 100 and 50 pixels, or 2° and 1°. Both stay inside the limits of 25° and 12°, so
    // nothing pulls the angles back during the rest, which only lets the filter catch up.
    for (int i = 0; i < 10; ++i)
        Frame(10, 5);
    EXPECT_EQ(m_Cursor.m_Cursor.x, 500);
    Rest(10);
    // Right and down turn by negative angles, 0.02° per pixel once filtered.
    EXPECT_NEAR(Yaw(), -100 * 0.02f * kDegree, 1e-5f);
    EXPECT_NEAR(Pitch(), -50 * 0.02f * kDegree, 1e-5f);
}

TEST_F(MouseLookTest, ScreensaverLimitsDampAndReturn)
{
    struct Row
    {
        const char* pszName;
        int dx, dy;
        float fLimit, fOvershoot;
    };
    // One axis moves per row, in the positive direction, with that axis's shipped limit and
    // overshoot in degrees.
    const Row rows[] = {{"horizontal", -150, 0, 25, 40}, {"vertical", 0, -100, 12, 20}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        SetUp();
        Start(false);
        float fPeak = 0;
        // Asks for 60° and 40°.
        for (int i = 0; i < 20; ++i)
        {
            Frame(row.dx, row.dy);
            fPeak = std::max(fPeak, std::fabs(row.dx ? Yaw() : Pitch()));
        }
        // One of dx and dy is zero, so their sum is the movement of the axis tested: 150 pixels *
        // 20 frames * 0.02° = 60°, and 100 * 20 * 0.02° = 40°.
        const float fAsked = float(std::abs(row.dx + row.dy) * 20) * 0.02f * kDegree;
        EXPECT_GT(fPeak, row.fLimit * kDegree);
        // The lower bound wins: for the horizontal row 60° asked against 25 + 40 = 65°, for the
        // vertical row 40° asked against 12 + 20 = 32°.
        EXPECT_LT(fPeak, std::min(fAsked, (row.fLimit + row.fOvershoot) * kDegree));
        Rest(1);
        // Still past the limit after a second: the return is gradual, not a snap.
        const float fEasing = row.dx ? Yaw() : Pitch();
        EXPECT_GT(fEasing, row.fLimit * kDegree);
        Rest(60);
        EXPECT_NEAR(row.dx ? Yaw() : Pitch(), row.fLimit * kDegree, 1e-6f) << "back to the edge of the free range";
        EXPECT_NEAR(row.dx ? Pitch() : Yaw(), 0.0f, 1e-6f);
    }
}

TEST_F(MouseLookTest, WallpaperDampsAndReturnsStraightAhead)
{
    Start(true);
    const int nMovesBefore = static_cast<int>(m_Cursor.m_CursorSets.size());
    // Read before time moves on: small turns come back within a frame.
    Frame(100, 60, 0.0f);
    EXPECT_EQ(static_cast<int>(m_Cursor.m_CursorSets.size()), nMovesBefore) << "the desktop cursor is only watched";
    // The wallpaper's limits are 0, so no part of the turn is free and even the first step comes
    // out smaller than the velocity behind it.
    EXPECT_LT(std::fabs(Yaw()), std::fabs(m_pLook->GetVelocityX())) << "damped from the start";
    EXPECT_LT(Yaw(), 0.0f);
    EXPECT_LT(Pitch(), 0.0f);
    for (int i = 0; i < 5; ++i)
        Frame(100, 60, 0.0f);

    // -1 means not back yet. The loop allows 3000 frames of 0.05 s, or 150 s, and compares with
    // exactly zero, so an angle that only creeps closer does not count.
    int nYawBack = -1, nPitchBack = -1;
    for (int nFrame = 0; nFrame < 3000 && (nYawBack < 0 || nPitchBack < 0); ++nFrame)
    {
        Frame(0, 0, 0.05f);
        if (nYawBack < 0 && Yaw() == 0.0f)
            nYawBack = nFrame;
        if (nPitchBack < 0 && Pitch() == 0.0f)
            nPitchBack = nFrame;
    }
    // Rules out both an axis that never came back (-1) and one that jumped back at once.
    EXPECT_GT(nYawBack, 10);
    EXPECT_EQ(nYawBack, nPitchBack) << "both axes come back together";
}

TEST_F(MouseLookTest, NegativeLimitNeverReturns)
{
    // A negative limit switches off damping and return for that axis: 20 frames of 150 pixels keep
    // the full 60°.
    Start(false, {{".Screensaver.HorizontalLimit", -1}});
    for (int i = 0; i < 20; ++i)
        Frame(-150, 0);
    Rest(5);
    const float fTurned = Yaw();
    EXPECT_NEAR(fTurned, 60 * kDegree, 1e-4f);
    Rest(60);
    EXPECT_FLOAT_EQ(Yaw(), fTurned);
}

TEST_F(MouseLookTest, ACutResetsWithoutReturn)
{
    Start(false);
    // Asks for 30° and 20°, past both limits, so a return is pending when the cut comes.
    for (int i = 0; i < 10; ++i)
        Frame(-150, -100);
    m_pLook->SetSourceCamera(m_pOther.get());
    EXPECT_EQ(Yaw(), 0.0f);
    EXPECT_EQ(Pitch(), 0.0f);
    EXPECT_EQ(m_pLook->GetVelocityX(), 0.0f);
    Rest(10);
    EXPECT_EQ(Yaw(), 0.0f) << "no movement carried over, no return toward a limit";
    EXPECT_EQ(Pitch(), 0.0f);
    // m_pOther is already the source here, so neither this call nor the one after the movement may
    // reset the angles.
    m_pLook->SetSourceCamera(m_pOther.get());
    Frame(-10, 0);
    m_pLook->SetSourceCamera(m_pOther.get());
    EXPECT_NE(Yaw(), 0.0f) << "the same camera again is no cut";
}

TEST_F(MouseLookTest, Clamps)
{
    Start(false, {{".Screensaver.FilterKMove", 1.5f}, {".Screensaver.FilterKReturn", -0.2f}, {".MoveThreshold", 0}});
    // The filter factors are held between 0 and 1: 1.5 becomes 1 and -0.2 becomes 0.
    EXPECT_EQ(m_pLook->GetFilterKMove(), 1.0f);
    EXPECT_EQ(m_pLook->GetFilterKReturn(), 0.0f);
    // A threshold of 0 is raised to the float epsilon on both axes.
    EXPECT_EQ(m_pLook->GetHorizontal().GetMoveThreshold(), 1.1920929e-7f);
    EXPECT_EQ(m_pLook->GetVertical().GetMoveThreshold(), 1.1920929e-7f);
    // The tuning value is in degrees per pixel, the stored speed in radians.
    EXPECT_NEAR(m_pLook->GetMouseSpeed(), 0.02f * kDegree, 1e-9f);
}

TEST_F(MouseLookTest, LookCameraMatrix)
{
    struct Row
    {
        const char* pszName;
        D3DXMATRIX source;
        int dx, dy;
        D3DXMATRIX expected;
    };
    D3DXMATRIX turned, at;
    D3DXMatrixRotationZ(&turned, 3.14159265f / 2);
    D3DXMatrixTranslation(&at, 100, 200, 50);
    // 90° up about the camera's right axis (world y once the camera is
    // turned), and 90° left about the world's z.
    const Row rows[] = {
        {"pitch", turned * at, 0, -90, D3DXMATRIX(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 100, 200, 50, 1)},
        {"yaw", at, -90, 0, D3DXMATRIX(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 100, 200, 50, 1)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        SetUp();
        // With no limits, filters of 1 and one degree per pixel, a move of 90 pixels is a full 90°
        // turn after a single Update.
        Start(false, {{".Screensaver.HorizontalLimit", -1},
                      {".Screensaver.VerticalLimit", -1},
                      {".Screensaver.FilterKMove", 1},
                      {".Screensaver.FilterKReturn", 1},
                      {".Screensaver.MouseMoveSpeed", 1}});
        m_pSource->SetLocalMatrix(row.source);
        D3DXMATRIX identity;
        // The identity as parent makes the local matrix the world matrix; D3DXMatrixIdentity
        // returns the pointer it is given.
        m_pSource->Update(*D3DXMatrixIdentity(&identity), nullptr);
        m_pSource->SetFov(0.7f);
        m_pSource->SetNear(250);
        m_Cursor.m_Cursor.x += row.dx;
        m_Cursor.m_Cursor.y += row.dy;
        // Update is called directly, not through Frame, because its returned camera is what is
        // tested.
        Camera* pDrawn = m_pLook->Update();
        ASSERT_NE(pDrawn, nullptr);
        EXPECT_EQ(pDrawn, m_pLook->GetLookCamera());
        EXPECT_EQ(pDrawn->GetName(), "347c70a7-f3f8-4619-b4a1-0a73d1be4521");
        EXPECT_FLOAT_EQ(pDrawn->GetFov(), 0.7f);
        EXPECT_FLOAT_EQ(pDrawn->GetNear(), 250.0f);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(pDrawn->GetWorldMatrix()[i], row.expected[i], 2e-4f) << "element " << i;
    }
}

TEST_F(MouseLookTest, ControlledCameraLooksByItself)
{
    Start(false);
    // A source of this name gets no look camera: Update returns null, just as it does without a
    // source. This camera is a local and dies before m_pLook, so the source is set to null before
    // the test ends.
    const std::unique_ptr<Camera> pControlled = PathCamera("ControlledCamera");
    m_pLook->SetSourceCamera(pControlled.get());
    EXPECT_EQ(m_pLook->Update(), nullptr);
    m_pLook->SetSourceCamera(nullptr);
    EXPECT_EQ(m_pLook->Update(), nullptr);
}
