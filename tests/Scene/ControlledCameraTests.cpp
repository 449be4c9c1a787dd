// The free and the orbiting controlled cameras driven by scripted input: the
// look and its pole limits, the speeds, the wheel, the cursor outside the
// window, the numbered states and their file, and the one program-wide
// camera with its timer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <vector>

#include "Engine/Scene/ControlledCamera.h"
#include "Scene/RoundControlledCamera.h"
#include "Scene/Scene.pb.h"
#include "Support/FakeSystemInput.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"

namespace
{
// The camera's states path, input source and current instance are static and so shared by the
// whole program. SetUp points them at this fixture and TearDown puts them back, which keeps one
// test's camera, keys or file from reaching the next.
class ControlledCameraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Create reads slot one from the file at this path, so the folder has to start empty: a
        // file left by an earlier run would place the camera somewhere other than the origin.
        m_Path = TestPaths::FreshFolder("CameraStates") + "\\ControlledCameraStates.bin";
        CControlledCamera::SetStatesPath(m_Path);
        CControlledCamera::SetInput(&m_Input);
    }
    void TearDown() override
    {
        // The camera goes first, while the input and the path still belong to the test. It can
        // save its states when it is destroyed, and with the path already reset that write would
        // go to the default file name.
        CControlledCamera::SetInstance(nullptr);
        CControlledCamera::SetInput(nullptr);
        CControlledCamera::SetStatesPath("ControlledCameraStates.bin");
    }

    // The free camera, at the origin looking along +z, move speed 40.
    CControlledCamera& Free()
    {
        // Create hands back the existing camera if there is one, so this gives a fresh camera at
        // the origin only when no instance is set yet.
        CControlledCamera* pCamera = CControlledCamera::Create(nullptr);
        // With these values a held key moves the camera 40 units per tick along each of the three
        // axes, the figure the motion table is built on.
        pCamera->SetMotionParameters(40, 40, 40, 0, 0, 0);
        return *pCamera;
    }
    void Tick(CControlledCamera& camera, int nTicks = 1)
    {
        // Calls UpdateInput directly, so the test decides how many ticks pass between two checks.
        for (int i = 0; i < nTicks; ++i)
            camera.UpdateInput();
    }
    static D3DXVECTOR3 Forward(const CControlledCamera& camera)
    {
        // D3DX multiplies row vectors, so the third row of the orientation is where the camera's
        // own z axis points. Identity gives (0, 0, 1).
        const D3DXMATRIX& m = camera.GetOrientation();
        return D3DXVECTOR3(m._31, m._32, m._33);
    }
    std::vector<char> ReadFile() const
    {
        // Binary mode keeps the bytes as they are; text mode on Windows would fold line ends and
        // shorten the result. A missing file also reads as an empty vector, the same as an empty
        // one.
        std::ifstream file(m_Path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    void WriteFile(const std::vector<char>& bytes) const
    {
        std::ofstream file(m_Path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), std::streamsize(bytes.size()));
    }
    // Ten records, slot 1 valid at (1, 2, 3), looking along +z.
    static CControlledCamera::States GoodStates()
    {
        // The braces zero the records, so the other nine slots have a valid byte of 0 and count as
        // empty, not as damaged.
        CControlledCamera::States states{};
        ControlledCameraState& s = states[1];
        const float position[3] = {1, 2, 3};
        std::memcpy(s.position, position, sizeof position);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        std::memcpy(s.orientation, &identity, sizeof s.orientation);
        s.valid = 1;
        // These values differ from the defaults on purpose: a test can tell a field of view of 0.8
        // taken from the slot from the default of 1.0471976, and the far of 8000 shows up in the
        // move speed.
        s.fNear = 5, s.fFar = 8000, s.fFov = 0.8f;
        return states;
    }
    void WriteStates(const CControlledCamera::States& states) const
    {
        std::vector<char> bytes(sizeof(states));
        std::memcpy(bytes.data(), states.data(), bytes.size());
        WriteFile(bytes);
    }

    // SetInput receives only a pointer to this member, so TearDown has to clear it before the
    // fixture is destroyed.
    FakeSystemInput m_Input;
    std::string m_Path;
};
} // namespace

// At 0.002 rad per count, the rate checked below for yaw, 100 counts are 0.2 rad a tick and 60
// ticks are 12 rad. That is far more than the half turn between the poles, so without a limit the
// view would tip over.
TEST_F(ControlledCameraTest, PitchStopsShortOfThePolesAndYawTurnsAboutUp)
{
    CControlledCamera& camera = Free();
    m_Input.m_Held = {VK_LBUTTON};
    for (const int nStep : {100, -100})
    {
        // Both start outside the possible range of 0 to π, so the first angle measured replaces
        // them.
        float fLowest = 10.0f, fHighest = -10.0f;
        for (int i = 0; i < 60; ++i)
        {
            // The input reports running totals and the camera acts on the difference since its
            // last tick. Adding to the total each time is what makes a steady movement; a constant
            // total would be no movement.
            m_Input.m_Totals.y += nStep;
            Tick(camera);
            const D3DXVECTOR3 f = Forward(camera);
            // The angle from straight up: 0 looks up, π/2 is level and π looks down. Dividing by
            // the length keeps rounding in the matrix from distorting the angle.
            const float fFromUp = std::acos(f.y / D3DXVec3Length(&f));
            fLowest = std::min(fLowest, fFromUp), fHighest = std::max(fHighest, fFromUp);
        }
        SCOPED_TRACE(nStep);
        // The limits lie 0.01 rad from each pole: 0.01 at the top and π − 0.01 = 3.1315927 at the
        // bottom, with a little room for rounding. The looser check after them accepts a camera
        // that stops up to a step short of the limit.
        EXPECT_GE(fLowest, 0.0099f);
        EXPECT_LE(fHighest, 3.1315928f + 1e-4f);
        // It came near the pole it was turned to.
        EXPECT_TRUE(fLowest < 0.25f || fHighest > 2.9f);
    }
    // The cursor stays where the look began.
    ASSERT_FALSE(m_Input.m_CursorSets.empty());
    EXPECT_EQ(m_Input.m_CursorSets.back().x, 50);

    // This is the same camera as above, since Create returns the existing one. Setting its
    // orientation to identity removes the pitch left by the loop, so that the yaw starts from a
    // level view.
    CControlledCamera& level = *CControlledCamera::Create(nullptr);
    D3DXMATRIX identity;
    level.SetOrientation(*D3DXMatrixIdentity(&identity));
    m_Input.m_Totals.x += 500;
    Tick(level);
    const D3DXVECTOR3 f = Forward(level);
    EXPECT_NEAR(f.y, 0.0f, 1e-5f) << "yaw keeps the view level";
    EXPECT_NEAR(std::atan2(f.x, f.z), 1.0f, 1e-4f) << "500 counts at 0.002 rad";
}

// Each row is one tick and compares the distance moved, not the place reached, because the camera
// is never put back between rows. Caps Lock divides the step by five: 40 becomes 8.
TEST_F(ControlledCameraTest, CapsLockMovesFiveTimesSlowerAndTheWheelBeatsAHeldKey)
{
    CControlledCamera& camera = Free();
    struct Row
    {
        const char* name;
        std::set<int> held;
        bool bCapsLock;
        int nWheel;
        D3DXVECTOR3 move;
    };
    // The wheel moves 2 units per count here: 3 counts give 6, and with Caps Lock −5 counts give
    // −10 / 5 = −2. With the up key held as well the answer stays 6, not 46, since the wheel
    // replaces the key's step.
    const Row rows[] = {
        {"forward", {VK_UP}, false, 0, {0, 0, 40}},
        {"back, Caps Lock", {VK_DOWN}, true, 0, {0, 0, -8}},
        {"left", {VK_LEFT}, false, 0, {-40, 0, 0}},
        {"right, Caps Lock", {VK_RIGHT}, true, 0, {8, 0, 0}},
        {"up", {VK_END}, false, 0, {0, 40, 0}},
        {"down, Caps Lock", {VK_INSERT}, true, 0, {0, -8, 0}},
        {"wheel over the key", {VK_UP}, false, 3, {0, 0, 6}},
        {"wheel back, Caps Lock", {}, true, -5, {0, 0, -2}},
        {"nothing", {}, false, 0, {0, 0, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_Input.m_Held = row.held;
        m_Input.m_bCapsLock = row.bCapsLock;
        // Another running total, which is 0, then 3, then −2 over the rows. The last row leaves it
        // at −2 and expects no move, so an old wheel turn must not act twice.
        m_Input.m_Totals.wheel += row.nWheel;
        const D3DXVECTOR3 before = camera.GetPosition();
        Tick(camera);
        const D3DXVECTOR3 move = camera.GetPosition() - before;
        EXPECT_NEAR(move.x, row.move.x, 1e-4f);
        EXPECT_NEAR(move.y, row.move.y, 1e-4f);
        EXPECT_NEAR(move.z, row.move.z, 1e-4f);
    }
    // The world matrix is the point in the Z-up scene.
    camera.SetPosition(1, 2, 3);
    // The matrices are rebuilt here from the position, so they are read only after this call. The
    // scene has z up, which swaps the last two coordinates: (1, 2, 3) becomes (1, 3, 2), also in
    // the inverse of the view matrix.
    camera.UpdateView();
    EXPECT_EQ(camera.GetWorldMatrix()._42, 3.0f);
    EXPECT_EQ(camera.GetWorldMatrix()._43, 2.0f);
    D3DXMATRIX inverse;
    D3DXMatrixInverse(&inverse, nullptr, &camera.GetViewMatrix());
    EXPECT_EQ(D3DXVECTOR3(inverse._41, inverse._42, inverse._43), D3DXVECTOR3(1, 3, 2));
}

TEST_F(ControlledCameraTest, TheCursorOutsideFreezesTheCameraButKeepsTheTotals)
{
    CControlledCamera& camera = Free();
    m_Input.m_Held = {VK_LBUTTON, VK_UP};
    // One pixel past the edge: 101 counts as outside, while 100, used further down, is still
    // inside.
    m_Input.m_Cursor = {101, 50};
    m_Input.m_Totals.x = 700, m_Input.m_Totals.wheel = 20;
    Tick(camera, 3);
    EXPECT_TRUE(camera.IsCursorOutside());
    EXPECT_EQ(camera.GetPosition(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(Forward(camera), D3DXVECTOR3(0, 0, 1));
    // The totals are taken over even while the camera is frozen. On return the difference is 700 −
    // 700 = 0; had the old total been kept, the view would swing by all 700 counts at once.
    EXPECT_EQ(camera.GetLastMouseTotals().x, 700);

    // Back on the edge (inside): no jump from the moves made outside.
    m_Input.m_Held = {VK_LBUTTON};
    m_Input.m_Cursor = {100, 100};
    Tick(camera);
    EXPECT_FALSE(camera.IsCursorOutside());
    EXPECT_EQ(Forward(camera), D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(camera.GetPosition(), D3DXVECTOR3(0, 0, 0));

    // Disabled input keeps the totals too.
    camera.SetInputDisabled(true);
    m_Input.m_Totals.x += 300;
    m_Input.m_Held = {VK_LBUTTON, VK_UP};
    Tick(camera);
    EXPECT_EQ(camera.GetLastMouseTotals().x, 1000);
    EXPECT_EQ(camera.GetPosition(), D3DXVECTOR3(0, 0, 0));
}

// A digit with Ctrl stores the view in that slot, with Shift it empties the slot, and alone it
// loads the slot. Each is read from the held keys during a tick.
TEST_F(ControlledCameraTest, CtrlSavesShiftClearsAndADigitRestores)
{
    CControlledCamera& camera = Free();
    camera.SetPosition(10, 20, 30);
    camera.SetFov(0.7f);
    m_Input.m_Held = {VK_CONTROL, '3'};
    Tick(camera);
    EXPECT_EQ(camera.GetStates()[3].valid, 1);
    EXPECT_EQ(camera.GetStates()[3].fFov, 0.7f);

    m_Input.m_Held = {VK_END};
    // Two ticks upwards add 80 units, and the field of view is changed as well, so the restore has
    // something to undo in both.
    Tick(camera, 2);
    camera.SetFov(1.1f);
    m_Input.m_Held = {'3'};
    Tick(camera);
    EXPECT_EQ(camera.GetPosition(), D3DXVECTOR3(10, 20, 30));
    EXPECT_EQ(camera.GetFov(), 0.7f);
    EXPECT_TRUE(camera.IsStateLoaded());

    m_Input.m_Held = {VK_SHIFT, '3'};
    Tick(camera);
    EXPECT_EQ(camera.GetStates()[3].valid, 0);
    camera.SetPosition(0, 0, 0);
    m_Input.m_Held = {'3'};
    Tick(camera);
    EXPECT_EQ(camera.GetPosition(), D3DXVECTOR3(0, 0, 0)) << "a cleared slot loads nothing";

    // A stored field of view of 0 keeps the current one.
    CControlledCamera::States states = GoodStates();
    // Zero passes the file's checks, unlike π or more, and means that the slot holds no field of
    // view of its own. The position is still taken.
    states[1].fFov = 0.0f;
    WriteStates(states);
    ASSERT_TRUE(camera.LoadStatesFromFile(m_Path));
    camera.SetFov(1.2f);
    camera.LoadState(1);
    EXPECT_EQ(camera.GetPosition(), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(camera.GetFov(), 1.2f);
}

// Slot one of the states file comes before the source camera, and an existing instance comes
// before both. The first half runs without a file, so the source's values show.
TEST_F(ControlledCameraTest, OneCameraForTheProgramPlacedFromSlotOneBeforeTheSource)
{
    Camera source("Path");
    source.SetNear(4.0f);
    source.SetFar(4000.0f);
    CControlledCamera* pFirst = CControlledCamera::Create(&source);
    EXPECT_TRUE(CControlledCamera::IsTimerRunning());
    EXPECT_EQ(pFirst->GetName(), "ControlledCamera");
    EXPECT_NEAR(pFirst->GetNear(), 4.0f, 1e-3f) << "near and far from the source's projection";
    EXPECT_NEAR(pFirst->GetFar(), 4000.0f, 1.0f);
    EXPECT_NEAR(pFirst->GetMoveSpeed(), 20.0f, 0.01f);
    EXPECT_EQ(CControlledCamera::Create(nullptr), pFirst);
    EXPECT_EQ(CControlledCamera::GetInstance(), pFirst);
    // SetInstance owns the camera it holds and deletes the one it replaces. Given the same pointer
    // it must leave the object alone, or the instance would point at freed memory.
    CControlledCamera::SetInstance(pFirst);
    EXPECT_EQ(CControlledCamera::GetInstance(), pFirst) << "setting the current one again changes nothing";

    CControlledCamera::SetInstance(nullptr);
    EXPECT_EQ(CControlledCamera::GetInstance(), nullptr);
    EXPECT_FALSE(CControlledCamera::IsTimerRunning()) << "the timer stops with the last camera";

    // Written only after the first camera is gone, because a camera may save its own states over
    // the file as it is destroyed.
    WriteStates(GoodStates());
    CControlledCamera* pPlaced = CControlledCamera::Create(&source);
    EXPECT_EQ(pPlaced->GetPosition(), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(pPlaced->GetFov(), 0.8f);
    EXPECT_TRUE(pPlaced->IsStateLoaded());
    // 8000 × 0.0025 = 20, so the slot's far still sets the speed although it is not applied to the
    // projection. The near of 2 is neither the slot's 5 nor the source's 4.
    EXPECT_NEAR(pPlaced->GetMoveSpeed(), 20.0f, 1e-3f) << "far × 0.0025";
    EXPECT_EQ(pPlaced->GetNear(), 2.0f) << "the slot's near and far are not applied";

    auto* pReplacement = new CControlledCamera;
    pReplacement->SetSaveStatesOnDestruction(false);
    CControlledCamera::SetInstance(pReplacement);
    EXPECT_EQ(CControlledCamera::GetInstance(), pReplacement);
    EXPECT_TRUE(CControlledCamera::IsTimerRunning());
}

TEST_F(ControlledCameraTest, ASourceCameraHandsOnItsProjection)
{
    D3DXMATRIX perspective, orthographic;
    D3DXMatrixPerspectiveFovLH(&perspective, 0.9f, 16.0f / 9.0f, 5.0f, 5000.0f);
    D3DXMatrixOrthoLH(&orthographic, 400, 300, 1, 1000);
    struct Row
    {
        const char* name;
        const D3DXMATRIX& projection;
        bool bOrthographic;
        float fNear, fFar;
    };
    const Row rows[] = {
        {"perspective", perspective, false, 5.0f, 5000.0f},
        {"orthographic", orthographic, true, 1.0f, 1000.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ScenePack::Camera message;
        message.mutable_object()->set_name("Top");
        ScenePack::Matrix& key = *message.mutable_object()->add_matrixframe()->mutable_matrix();
        for (int i = 0; i < 16; ++i)
        {
            // Elements 0, 5, 10 and 15 are the diagonal of a 4 × 4 matrix, so the key frame is an
            // identity and the source stands at the origin.
            key.add_values(i % 5 == 0 ? 1.0f : 0.0f);
            message.mutable_projectionmatrix()->add_values(row.projection[i]);
        }
        Camera source(message);
        ASSERT_EQ(source.IsOrthographic(), row.bOrthographic);
        CControlledCamera& camera = *CControlledCamera::Create(&source);
        EXPECT_EQ(camera.IsOrthographic(), row.bOrthographic);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(camera.GetProjectionMatrix()[i], source.GetProjectionMatrix()[i]) << "element " << i;
        // Near and far are worked back from the projection. For 5 and 5000 its _33 is 5000 / 4995,
        // about 1.001, so far hangs on a tiny difference from 1 and needs a relative tolerance.
        EXPECT_NEAR(camera.GetNear(), row.fNear, row.fNear * 1e-3f);
        EXPECT_NEAR(camera.GetFar(), row.fFar, row.fFar * 1e-3f);
        // Rebuilt from its own values, the projection keeps its kind.
        camera.SetFar(row.fFar);
        // _44 tells the kinds apart: 0 in a perspective matrix and 1 in an orthographic one.
        // SetFar is called just before to force the rebuild.
        EXPECT_NEAR(camera.GetProjectionMatrix()._44, row.bOrthographic ? 1.0f : 0.0f, 1e-6f);
        // Without this the second row would get the first row's camera back from Create and never
        // look at the orthographic source.
        CControlledCamera::SetInstance(nullptr);
    }
}

TEST_F(ControlledCameraTest, AStatesFileRoundTripsAndABadOneChangesNothing)
{
    CControlledCamera::States good = GoodStates();
    good[4] = good[1];
    // A roll in slot 4 only, so that a round trip which kept just slot one would not match.
    good[4].fRoll = 0.25f;
    good[7].reserved[0] = 0;
    std::vector<char> goodBytes(sizeof(good));
    std::memcpy(goodBytes.data(), good.data(), goodBytes.size());
    ASSERT_EQ(goodBytes.size(), 1280u);
    {
        WriteFile(goodBytes);
        CControlledCamera camera;
        ASSERT_TRUE(camera.LoadStatesFromFile(m_Path));
        // Removing the file makes the save create it again; otherwise a save that did nothing
        // would leave the old bytes and still match.
        std::remove(m_Path.c_str());
        ASSERT_TRUE(camera.SaveStatesToFile(m_Path));
        EXPECT_EQ(ReadFile(), goodBytes) << "byte for byte";
        camera.SetSaveStatesOnDestruction(false);
    }

    const float fNaN = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
    struct Row
    {
        const char* name;
        std::vector<char> bytes;
    };
    std::vector<Row> rows = {{"empty", {}},
                             {"1,279 bytes", std::vector<char>(goodBytes.begin(), goodBytes.end() - 1)},
                             {"1,281 bytes", goodBytes},
                             {"12,800 bytes", std::vector<char>(12800, 1)}};
    // Makes row 2 one byte too long. The index depends on the order of the list above.
    rows[2].bytes.push_back(0);
    // Builds a file of the right size with a single change in slot one, so each row is refused for
    // that change alone.
    const auto withSlot1 = [&](const std::function<void(ControlledCameraState&)>& change)
    {
        CControlledCamera::States states = GoodStates();
        change(states[1]);
        std::vector<char> bytes(sizeof(states));
        std::memcpy(bytes.data(), states.data(), bytes.size());
        return bytes;
    };
    // The exception among the rows: 0 marks an empty slot, so the file is accepted without a
    // message and there is just nothing to load. Other values than 0 and 1 are damage.
    rows.push_back({"valid byte 0", withSlot1([](ControlledCameraState& s) { s.valid = 0; })});
    rows.push_back({"valid byte 2", withSlot1([](ControlledCameraState& s) { s.valid = 2; })});
    rows.push_back({"valid byte 255", withSlot1([](ControlledCameraState& s) { s.valid = 255; })});
    rows.push_back({"NaN position", withSlot1([&](ControlledCameraState& s) { s.position[1] = fNaN; })});
    rows.push_back({"infinite orientation", withSlot1([&](ControlledCameraState& s) { s.orientation[5] = fInf; })});
    rows.push_back({"field of view of π", withSlot1([](ControlledCameraState& s) { s.fFov = 3.1415927f; })});
    rows.push_back({"near 0", withSlot1([](ControlledCameraState& s) { s.fNear = 0; })});
    rows.push_back({"far below near", withSlot1([](ControlledCameraState& s) { s.fFar = 1; })});
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        WriteFile(row.bytes);
        // Capturing starts before Create, since that is where the file is read and the complaint
        // logged.
        LogCapture log;
        CControlledCamera* pCamera = CControlledCamera::Create(nullptr);
        pCamera->SetSaveStatesOnDestruction(false);
        EXPECT_FALSE(pCamera->IsStateLoaded());
        EXPECT_EQ(pCamera->GetPosition(), D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(pCamera->GetFov(), 1.0471976f);
        // Asking for the slot directly must not bring back anything from the refused file.
        pCamera->LoadState(1);
        EXPECT_FALSE(pCamera->IsStateLoaded());
        pCamera->UpdateView();
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(std::isfinite(pCamera->GetViewMatrix()[i]));
        const size_t nLines = std::string(row.name) == "valid byte 0" ? 0u : 1u;
        EXPECT_EQ(log.Count("\n"), nLines) << log.Text();
        // Destroyed before the file is read back, so that a write made during destruction would
        // show in the comparison.
        CControlledCamera::SetInstance(nullptr);
        EXPECT_EQ(ReadFile(), row.bytes) << "nothing was written";
    }

    // A file that cannot be written is logged and stays as it was. (The
    // read-only attribute does not stop a process run as root under Wine; a
    // handle that shares only reading does.)
    WriteFile(goodBytes);
    ASSERT_TRUE(SetFileAttributesA(m_Path.c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE hLock = CreateFileA(m_Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hLock, INVALID_HANDLE_VALUE);
    {
        LogCapture log;
        // Create can still read the file, as the lock shares reading. Storing slot 2 and then
        // destroying the camera must together log one failure, not one each.
        CControlledCamera::Create(nullptr)->SaveState(2);
        CControlledCamera::SetInstance(nullptr);
        EXPECT_EQ(log.Count("could not be written"), 1u);
    }
    CloseHandle(hLock);
    EXPECT_EQ(ReadFile(), goodBytes);
    // Windows does not delete a read-only file, so the attribute is cleared to let the folder be
    // emptied again.
    SetFileAttributesA(m_Path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ControlledCameraTest, OrbitJumpsTheCursorBackWithoutTurningAndLimitsThePitch)
{
    auto& camera = static_cast<CRoundControlledCamera&>(*CRoundControlledCamera::Create(false));
    camera.SetPositionAndAxis(D3DXVECTOR3(0, -1000, 0), D3DXVECTOR3(0, 0, 1));
    camera.UpdateView();
    // The view looks from the position at the centre, tilted by the middle
    // of the limits.
    const D3DXVECTOR3 toCentre(0, 1, 0);
    // The limits are 0.5235988 and 2.0943952 rad, or 30° and 120°. Their middle is 75°, which is
    // the 1.3089969 expected here.
    EXPECT_NEAR(std::acos(D3DXVec3Dot(&toCentre, &camera.GetAxis())), 1.3089969f, 1e-4f);

    m_Input.m_Held = {VK_LBUTTON};
    m_Input.m_Cursor = {395, 200};
    Tick(camera);
    EXPECT_FALSE(m_Input.m_bCursorShown) << "hidden while turning";
    // Taken after the first tick, which begins the drag and gives the camera a cursor position to
    // measure from.
    const D3DXVECTOR3 start = camera.GetAxis();
    m_Input.m_Cursor = {405, 200};
    Tick(camera);
    EXPECT_EQ(m_Input.m_Cursor.x, 200) << "set back to 200";
    const D3DXVECTOR3 afterMove = camera.GetAxis();
    // Rounding can lift the dot product of two equal directions just above 1, where acos gives
    // NaN. Ten pixels turn about 0.02 rad; the jump from 405 to 200 would give some twenty times
    // that.
    const float fTurn = std::acos(std::min(1.0f, D3DXVec3Dot(&start, &afterMove)));
    EXPECT_GT(fTurn, 0.015f);
    EXPECT_LT(fTurn, 0.025f) << "the 10 pixels moved, not the jump";
    Tick(camera);
    EXPECT_EQ(camera.GetAxis(), afterMove) << "the jump itself turns nothing";

    // Pitching down runs into the limit: the turn that would cross it is
    // undone.
    for (int i = 0; i < 400; ++i)
    {
        m_Input.m_Cursor.y += 50;
        Tick(camera);
        // The unit vector from the centre to the camera. Its negative looks at the centre, so the
        // angle to the axis is the tilt that has to stay within 30° and 120° after every tick.
        const D3DXVECTOR3 d0 = camera.GetPosition() / D3DXVec3Length(&camera.GetPosition());
        const float fAngle = std::acos(-D3DXVec3Dot(&d0, &camera.GetAxis()));
        ASSERT_GE(fAngle, 0.5235988f - 1e-4f);
        ASSERT_LE(fAngle, 2.0943952f + 1e-4f);
    }
    m_Input.m_Held.clear();
    Tick(camera);
    EXPECT_TRUE(m_Input.m_bCursorShown);
    EXPECT_EQ(m_Input.m_Cursor.x, 395) << "shown where it was hidden";
}

// Three ticks one way give −0.03, and five the other way bring it to −0.03 + 0.05 = 0.02. With the
// switch off the key is still held but the roll stays.
TEST_F(ControlledCameraTest, OrbitRollsByAHundredthPerTickAndKeepsAStatesFieldOfView)
{
    auto& camera = static_cast<CRoundControlledCamera&>(*CRoundControlledCamera::Create(false));
    m_Input.m_Held = {VK_DELETE};
    Tick(camera, 3);
    EXPECT_NEAR(camera.GetRoll(), -0.03f, 1e-6f);
    m_Input.m_Held = {VK_NEXT};
    Tick(camera, 5);
    EXPECT_NEAR(camera.GetRoll(), 0.02f, 1e-6f);
    camera.SetSwitches(true, false, true, true);
    Tick(camera);
    EXPECT_NEAR(camera.GetRoll(), 0.02f, 1e-6f) << "roll keys off";

    CControlledCamera::States states = GoodStates();
    states[1].fFov = 0.0f;
    // The orbiting camera also reads the axis, which GoodStates leaves at zero length.
    const float axis[3] = {0, 1, 0};
    std::memcpy(states[1].axis, axis, sizeof axis);
    WriteStates(states);
    CControlledCamera::SetInstance(nullptr);
    auto& loaded = static_cast<CRoundControlledCamera&>(*CRoundControlledCamera::Create(true));
    EXPECT_TRUE(loaded.IsStateLoaded());
    EXPECT_EQ(loaded.GetPosition(), D3DXVECTOR3(1, 2, 3));
    // Here the slot's near is applied, unlike in the free camera, which keeps its own.
    EXPECT_EQ(loaded.GetNear(), 5.0f);
    EXPECT_EQ(loaded.GetFov(), 1.0471976f) << "a field of view of 0 is not taken";
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(std::isfinite(loaded.GetViewMatrix()[i]));
    // The two cameras claim different keys: Delete rolls the orbiting one, Shift clears slots in
    // the free one. W belongs to the free camera only while keyboard flying is on.
    EXPECT_TRUE(loaded.IsControlKey(VK_DELETE));
    EXPECT_FALSE(loaded.IsControlKey(VK_SHIFT));
    CControlledCamera free;
    free.SetSaveStatesOnDestruction(false);
    EXPECT_TRUE(free.IsControlKey(VK_SHIFT));
    EXPECT_FALSE(free.IsControlKey(VK_DELETE));
    EXPECT_FALSE(free.IsControlKey('W'));
    free.SetKeyboardFlying(true);
    EXPECT_TRUE(free.IsControlKey('W'));
}
