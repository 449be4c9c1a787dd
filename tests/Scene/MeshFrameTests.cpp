// Mesh-frame animation on a driven clock: the player's positions over its
// keys, plays that are refused, the timed events, and the blend of the key
// frames into the meshes, with frames that do not match; on the real device
// a three-frame pack morphs.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/Camera.h"
#include "Support/SuiteDevice.h"
#include "MeshTestSupport.h"
#include "Scene/Geometry/SoftwareMesh.h"
#include "SceneNodeTestSupport.h"
#include "ScenePackFiles.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Scene/MeshFramePlayer.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"
#include "Support/TestPaths.h"

using namespace MeshTest;
using namespace SceneNodeTestSupport;

namespace
{
// Per frame (time ms, x offset) a 3 × 3 grid per mesh moved along x; mesh
// m lies at z = m.
ScenePack::GeomObject MorphObject(const std::vector<std::pair<int, float>>& frames, int nMeshes = 1, int nSide = 3)
{
    // Times are in milliseconds, and each frame repeats the same grids with only the offset
    // changed. A vertex's x is thus its grid x plus the blended offset, which the tests can work
    // out by hand.
    ScenePack::GeomObject message;
    message.mutable_object()->set_name("Morpher");
    for (const auto& [nTime, fOffset] : frames)
    {
        ScenePack::MeshFrame& frame = *message.add_meshframe();
        frame.set_time(nTime);
        for (int m = 0; m < nMeshes; ++m)
        {
            IndexedMesh grid = Grid(nSide);
            for (D3DXVECTOR3& p : grid.positions)
                p += D3DXVECTOR3(fOffset, 0.0f, float(m));
            *frame.add_mesh() = StaticMessage(grid);
        }
    }
    return message;
}

// The position of vertex i in the mesh's vertex buffer memory.
D3DXVECTOR3 BufferPosition(const Mesh& mesh, uint32_t i)
{
    // Reads the buffer's memory on our side, not the device's, so a blend shows before any upload.
    // The position has to come first in the vertex, and i is not checked against the vertex count.
    const uint8_t* pData = static_cast<const uint8_t*>(mesh.GetVertexBuffer()->GetData());
    return *reinterpret_cast<const D3DXVECTOR3*>(pData + size_t(i) * mesh.GetStride());
}

// Puts a recording device behind the shared state cache, so tests can count the Direct3D calls and
// need no graphics hardware.
class MeshFrameTest : public DrivenClockTest
{
protected:
    void SetUp() override
    {
        DrivenClockTest::SetUp();
        CDeviceStateCache::Instance().SetDevice(&m_Device);
    }
    void TearDown() override
    {
        // The device objects go first, while their device is still set. The cache must then forget
        // m_Device, which is destroyed with the fixture.
        CDeviceStateCache::Instance().ReleaseDeviceObjects();
        CDeviceStateCache::Instance().SetDevice(nullptr);
        DrivenClockTest::TearDown();
    }

    RecordingDevice m_Device;
    FakeScene m_Scene;
};
} // namespace

TEST_F(MeshFrameTest, PlayerPositionsOverTheKeys)
{
    struct Row
    {
        const char* name;
        std::vector<float> keys;
        // The window and the elapsed time are in seconds, as the player takes them; GeomObject's
        // calls take milliseconds.
        float fStart, fEnd;
        int32_t nRepeat;
        bool bRewind;
        float fElapsed;
        unsigned nIndex;
        float fFactor, fTime;
        bool bPlaying;
    };
    const std::vector<float> k012 = {0, 1, 2};
    // A play that ends on the last key gives index 1 with factor 1, not index 2, so index + 1
    // still names a key. In the row that walks down, even spacing would put 1.0 s in interval 1,
    // but that key is at 1.8; the answer is interval 0 and 1 / 1.8. In the one that walks up, 0.15
    // s lies halfway from key 1 at 0.1 to key 2 at 0.2.
    const Row rows[] = {
        {"repeat 1 at 1.5 s", k012, 0, 2, 1, false, 1.5f, 1, 0.5f, 1.5f, true},
        {"repeat 1 at 2.5 s ends on the last key", k012, 0, 2, 1, false, 2.5f, 1, 1.0f, 2.0f, false},
        {"with rewind it ends at the start", k012, 0, 2, 1, true, 2.5f, 0, 0.0f, 0.0f, false},
        {"repeat -1 wraps and plays on", k012, 0, 2, -1, false, 2.5f, 0, 0.5f, 0.5f, true},
        {"a 500-1500 ms window starts at 0.5 s", k012, 0.5f, 1.5f, -1, false, 0.0f, 0, 0.5f, 0.5f, true},
        {"it runs to 1.25 s", k012, 0.5f, 1.5f, -1, false, 0.75f, 1, 0.25f, 1.25f, true},
        {"and wraps back to 0.5 s", k012, 0.5f, 1.5f, -1, false, 1.0f, 0, 0.5f, 0.5f, true},
        {"a guess past the time walks down", {0, 1.8f, 1.9f, 2}, 0, 2, -1, false, 1.0f, 0, 1.0f / 1.8f, 1.0f, true},
        {"a guess before the time walks up", {0, 0.1f, 0.2f, 1.9f, 2}, 0, 2, -1, false, 0.15f, 1, 0.5f, 0.15f, true},
        {"a repeated key time gives factor 0", {0, 1, 1, 2}, 0, 2, -1, false, 1.0f, 1, 0.0f, 1.0f, true},
        {"equal first and last keys", {1, 1}, 0, 2, -1, false, 1.0f, 0, 0.0f, 1.0f, true},
        {"a time before the first key", {1, 2, 3}, 0, 0.5f, -1, false, 0.25f, 0, 0.0f, 0.25f, true},
        {"a time past the last key", k012, 0, 5, -1, false, 3.0f, 0, 0.0f, 3.0f, true},
        {"a single key", {1}, 0, 2, -1, false, 1.5f, 0, 0.0f, 1.5f, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        MeshFramePlayer player;
        for (float fKey : row.keys)
            player.AddKeyTime(fKey);
        ASSERT_TRUE(player.Play(row.fStart, row.fEnd, 0.0f, 1.0f, row.nRepeat, row.bRewind));
        // Play comes first, so the clock's step counts in full as time played.
        Advance(row.fElapsed);
        // No row expects 99 or -1, so an output that GetFrame leaves unwritten fails the checks
        // below.
        unsigned nIndex = 99;
        float fFactor = -1.0f, fTime = -1.0f;
        player.GetFrame(nIndex, &fFactor, &fTime);
        EXPECT_EQ(nIndex, row.nIndex);
        EXPECT_NEAR(fFactor, row.fFactor, 1e-5f);
        EXPECT_NEAR(fTime, row.fTime, 1e-5f);
        EXPECT_EQ(player.IsPlaying(), row.bPlaying);
    }
}

TEST_F(MeshFrameTest, PlaysWithoutAWindowOrKeysAreRefused)
{
    MeshFramePlayer player;
    for (float fKey : {0.0f, 1.0f, 2.0f})
        player.AddKeyTime(fKey);
    EXPECT_FALSE(player.Play(1, 1, 0, 1, -1, false));
    EXPECT_FALSE(player.Play(2, 1, 0, 1, -1, false)) << "an end before the start";
    unsigned nIndex = 99;
    float fFactor = -1.0f, fTime = -1.0f;
    // An idle player still writes the index, as 0, but leaves the factor and the time alone.
    // Callers need to set those two beforehand.
    player.GetFrame(nIndex, &fFactor, &fTime);
    EXPECT_EQ(nIndex, 0u);
    EXPECT_EQ(fFactor, -1.0f) << "idle: untouched";
    EXPECT_EQ(fTime, -1.0f);

    GeomObject object(MorphObject({{0, 0}, {1000, 10}, {2000, 20}}), &m_Scene);
    GeomObject still(MorphObject({{0, 0}}), &m_Scene);
    // Set to static so that the test can see both sides: a refused play leaves the flag, an
    // accepted one clears it.
    object.SetStatic(true);
    Mesh& mesh = *object.GetMesh(0);
    const DWORD nUsage = mesh.GetVertexBufferUsage();
    const CManagedVertexBuffer* pBuffer = mesh.GetVertexBuffer().get();
    // Setting up the objects may have made calls; from here on the count covers only the refused
    // plays.
    m_Device.ClearCalls();
    const struct
    {
        const char* name;
        GeomObject* pObject;
        uint32_t nStart, nEnd;
    } refusals[] = {{"start = end", &object, 1000, 1000},
                    {"start after end", &object, 2000, 1000},
                    {"one mesh frame", &still, 0, 1000}};
    for (const auto& row : refusals)
    {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(row.pObject->PlayMeshAnimation(row.nStart, row.nEnd, 0, 1, -1, false));
        EXPECT_FALSE(row.pObject->IsMeshAnimationPlaying());
    }
    EXPECT_TRUE(object.IsStatic());
    EXPECT_EQ(mesh.GetVertexBufferUsage(), nUsage) << "no dynamic buffer";
    EXPECT_EQ(mesh.GetVertexBuffer().get(), pBuffer);
    EXPECT_EQ(still.GetMesh(0)->GetVertexBufferUsage(), nUsage);
    EXPECT_EQ(m_Device.Calls().size(), 0u);

    ASSERT_TRUE(object.PlayMeshAnimation(0, 2000, 500, 1, -1, false));
    EXPECT_TRUE(object.IsMeshAnimationPlaying());
    EXPECT_FALSE(object.IsStatic());
    EXPECT_EQ(mesh.GetVertexBufferUsage(), nUsage | D3DUSAGE_DYNAMIC);
    // Asking for the Direct3D buffer brings about its creation, and the count after it shows that
    // the dynamic buffer is made once.
    ASSERT_NE(mesh.GetD3DVertexBuffer(), nullptr);
    ASSERT_EQ(m_Device.CountOf("CreateVertexBuffer"), 1u);
    // The recorded arguments follow the order of CreateVertexBuffer, where the second one is the
    // usage.
    for (const RecordedCall& call : m_Device.Calls())
    {
        if (std::string(call.pszMethod) == "CreateVertexBuffer")
        {
            EXPECT_EQ(call.args.at(1), uint64_t(nUsage | D3DUSAGE_DYNAMIC)) << call.Text();
        }
    }
    // 500 ms into a window of 2000 ms is a quarter.
    EXPECT_NEAR(object.GetMeshAnimationProgress(), 0.25f, 1e-6f);
}

TEST_F(MeshFrameTest, EventsFireWhenThePositionPassesThemInTheWindow)
{
    GeomObject object(MorphObject({{0, 0}, {1000, 10}, {2000, 20}}), &m_Scene);
    std::vector<std::pair<int32_t, float>> fired;
    const auto record = [&](int32_t nArgument, GeomObject* pObject, float fNow)
    {
        EXPECT_EQ(pObject, &object);
        fired.emplace_back(nArgument, fNow);
    };
    // Event times are in seconds. The fifth event has no callback, and passing its time at 1.0 s
    // must do no harm and record nothing.
    object.AddTimeEvent(0.1f, record, 1);
    object.AddTimeEvent(1.0f, record, 2);
    object.AddTimeEvent(1.95f, record, 3);
    object.AddTimeEvent(2.5f, record, 4); // outside the window
    object.AddTimeEvent(1.0f, nullptr, 5);
    // Starts at 900 ms, yet the first update counts everything from the window's start as passed,
    // so the event at 0.1 s fires without the clock moving.
    ASSERT_TRUE(object.PlayMeshAnimation(0, 2000, 900, 1, -1, false));

    // The wrap step goes from 1.9 by 0.3 to 2.2, which is 0.2 in the next round. It passes 1.95
    // and then 0.1, but event 1 is reported before event 3, and both get the new position 0.2 and
    // not their own times.
    const struct
    {
        const char* name;
        float fStep;
        std::vector<std::pair<int32_t, float>> expected;
    } steps[] = {
        {"0 to 0.9", 0.0f, {{1, 0.9f}}}, {"0.9 to 1.1", 0.2f, {{2, 1.1f}}},
        {"1.1 to 1.9", 0.8f, {}},        {"the wrap 1.9 to 0.2", 0.3f, {{1, 0.2f}, {3, 0.2f}}},
        {"0.2 to 0.4", 0.2f, {}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        fired.clear();
        Advance(step.fStep);
        object.UpdateFrame();
        // An assert, because the loop below indexes the expected list by the number of events
        // fired.
        ASSERT_EQ(fired.size(), step.expected.size());
        for (size_t i = 0; i < fired.size(); ++i)
        {
            EXPECT_EQ(fired[i].first, step.expected[i].first);
            EXPECT_NEAR(fired[i].second, step.expected[i].second, 1e-5f);
        }
    }
}

TEST_F(MeshFrameTest, TheBlendTakesOnlyWhatBothFramesAndTheObjectHave)
{
    // Frame 2 has one mesh of the object's two; frame 3's mesh has fewer
    // vertices than the object's.
    ScenePack::GeomObject message = MorphObject({{0, 0}, {1000, 10}, {2000, 20}, {3000, 30}}, 2);
    message.mutable_meshframe(2)->mutable_mesh()->RemoveLast();
    *message.mutable_meshframe(3)->mutable_mesh(0) = StaticMessage(Grid(2));
    GeomObject object(message, &m_Scene);
    ASSERT_EQ(object.GetMeshKeyFrameCount(), 4);
    EXPECT_EQ(object.GetMeshKeyFrame(2)->meshes.size(), 1u);
    Mesh &first = *object.GetMesh(0), &second = *object.GetMesh(1);
    // Index 8 of the nine vertices. Its x is 2 plus the blended offset, so an offset of 5 gives 7.
    const uint32_t nLast = first.GetVertexCount() - 1; // at (2, 2)

    ASSERT_TRUE(object.PlayMeshAnimation(0, 3000, 500, 1, -1, false));
    object.UpdateFrame();
    EXPECT_NEAR(BufferPosition(first, nLast).x, 7.0f, 1e-5f) << "halfway from 0 to 10";
    EXPECT_NEAR(BufferPosition(second, nLast).x, 7.0f, 1e-5f);
    EXPECT_FALSE(first.GetVertexBuffer()->IsUploaded()) << "marked for upload";

    // Halfway from 10 to 20 the first mesh is at 2 + 15 = 17. The second has nothing to blend with
    // and keeps the positions of its last blend.
    Advance(1.0f); // 1.5 s: frames 1 and 2
    object.UpdateFrame();
    EXPECT_NEAR(BufferPosition(first, nLast).x, 17.0f, 1e-5f);
    EXPECT_NEAR(BufferPosition(second, nLast).x, 7.0f, 1e-5f) << "frame 2 has no second mesh";

    // Capturing starts just before the frames that do not match. Two updates follow on purpose:
    // the refusal is logged once and not on each frame.
    LogCapture log;
    Advance(1.0f); // 2.5 s: frames 2 and 3
    object.UpdateFrame();
    object.UpdateFrame();
    EXPECT_NEAR(BufferPosition(first, nLast).x, 17.0f, 1e-5f) << "a short frame is refused";
    EXPECT_EQ(log.Count("morph frames of 9 and 4 vertices refused"), 1u) << log.Text();

    // Frames added in code past the object's meshes.
    GeomObject extra(MorphObject({{0, 0}, {1000, 10}}), &m_Scene);
    // A frame added this way counts as a key frame and moves the last key time, but the player
    // gets no key for it. The window of 0 to 1000 ms below stays within the two keys it has.
    extra.AddMeshFrame(2000, {});
    ASSERT_EQ(extra.GetMeshKeyFrameCount(), 3);
    EXPECT_EQ(extra.GetLastKeyFrameTimeMs(), 2000);
    EXPECT_EQ(extra.GetMeshFramePlayer().GetKeyCount(), 2u) << "the key times stay";
    ASSERT_TRUE(extra.PlayMeshAnimation(0, 1000, 250, 1, -1, false));
    extra.UpdateFrame();
    EXPECT_NEAR(BufferPosition(*extra.GetMesh(0), 0).x, 2.5f, 1e-5f);
    // At 250 ms the position is still between the first two keys, and the key time given is that
    // of the earlier one.
    EXPECT_EQ(extra.GetCurrentKeyTime(), 0);
}

TEST_F(MeshFrameTest, CopiesShareTheKeyFramesAndPlayOnTheirOwn)
{
    GeomObject source(MorphObject({{0, 0}, {1000, 10}, {2000, 20}}, 2), &m_Scene);
    // Playing starts before the copy is made, so that the copy has a running animation to take
    // over.
    ASSERT_TRUE(source.PlayMeshAnimation(0, 2000, 1500, 1, 1, false));
    bool bFired = false;
    source.AddTimeEvent(
        1.6f, [&](int32_t, GeomObject*, float) { bFired = true; }, 0);
    GeomObject copy(source, "Morpher_2", true); // with buffers of its own
    ASSERT_EQ(copy.GetMeshKeyFrameCount(), 3);
    EXPECT_EQ(copy.GetMeshKeyFrame(1)->meshes[1].Get(), source.GetMeshKeyFrame(1)->meshes[1].Get());
    // One reference from the source's frame and one from the copy's: the key frame meshes are
    // shared and not duplicated.
    EXPECT_EQ(source.GetMeshKeyFrame(1)->meshes[1]->GetReferenceCount(), 2);
    EXPECT_EQ(copy.GetFirstKeyFrameTimeMs(), 0);
    EXPECT_EQ(copy.GetLastKeyFrameTimeMs(), 2000);
    EXPECT_TRUE(copy.IsMeshAnimationPlaying());
    // At 1.5 s the key last passed is the one at 1000 ms.
    EXPECT_EQ(copy.GetCurrentKeyTime(), 1000) << "ms";

    // Stops the copy alone. The same clock moves the source on from 1.5 s to 1.75 s, past the
    // event at 1.6 s.
    copy.SetMeshAnimationSpeed(0.0f);
    Advance(0.25f);
    // The copy is updated before the source, because bFired is never reset and could not tell
    // afterwards which of the two had set it.
    copy.UpdateFrame();
    EXPECT_FALSE(bFired) << "the copy stands still at 1.5 s";
    source.UpdateFrame();
    EXPECT_TRUE(bFired) << "the source moved to 1.75 s";
    // The copy did blend, at the position where it stands: halfway between the offsets 10 and 20.
    EXPECT_NEAR(BufferPosition(*copy.GetMesh(1), 0).x, 15.0f, 1e-5f);
    EXPECT_NEAR(source.GetMeshAnimationProgress(), 0.875f, 1e-5f);
}

namespace
{
class MeshFrameDeviceTest : public SuiteDevice<>
{
protected:
    void SetUp() override
    {
        SuiteDevice<>::SetUp();
        // The clock is set to 0 and moves only when the test moves it, so the pictures do not
        // depend on how long drawing takes.
        SetGlobalTimerMode(kTimerModeDebug);
        GetGlobalTimer()->Reset(0.0f);
    }
    void TearDown() override
    {
        // The timer mode is global, so the real clock is put back for the tests that follow.
        SetGlobalTimerMode(kTimerModeReal);
        SuiteDevice<>::TearDown();
    }

    // Draws the object's part under a camera on −Y, in the texture factor's
    // colour, and saves the picture.
    std::vector<uint32_t> Draw(GeomObject& object, const char* pszPicture)
    {
        DrawInTextureFactor(m_pDevice);
        // Without the depth test the quad is drawn whatever an earlier picture left in the depth
        // buffer; Clear resets only the colour.
        CDeviceStateCache::Instance().SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        object.SetRenderStateOverride(D3DRS_TEXTUREFACTOR, 0xFF00FF00);
        EXPECT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
        EXPECT_EQ(m_pDevice->BeginScene(), D3D_OK);
        ApplyCameraOnMinusY(m_Camera, m_pDevice);
        object.GetPart(0)->Draw();
        m_pDevice->EndScene();
        s_pDevice->SaveBackBuffer(TestPaths::Output(pszPicture));
        return s_pDevice->ReadPixels();
    }
    uint32_t At(const std::vector<uint32_t>& pixels, float x, float z)
    {
        // ProjectToScreen is given no camera, so this is used after Draw has applied one. The mask
        // drops alpha, which leaves 00FF00 for the quad and 0 for the background.
        D3DXVECTOR3 screen;
        DXUtil::ProjectToScreen(&screen, D3DXVECTOR3(x, 0, z));
        return s_pDevice->PixelAt(pixels, UINT(screen.x), UINT(screen.y)) & 0xFFFFFF;
    }

    Camera m_Camera{"Camera"};
};
} // namespace

TEST_F(MeshFrameDeviceTest, AThreeFramePackMorphsOnTheDevice)
{
    // The quad's centre moves from x = −30 (0 s) to 30 (1 s), then up to
    // z = 30 (2 s).
    ScenePack::Scene pack;
    ASSERT_TRUE(ScenePackFiles::ParseBytes(ScenePackFiles::PackBytes("Morph.pack"), pack));
    ASSERT_EQ(pack.geomobject_size(), 1);
    FakeScene scene;
    GeomObject object(pack.geomobject(0), &scene);
    Object root("Root");
    root.AddChild(&object);
    root.UpdateHierarchy();
    ASSERT_EQ(object.GetMeshKeyFrameCount(), 3);
    ASSERT_EQ(object.GetKeyTimes(), std::vector<float>({0.0f, 1.0f, 2.0f}));
    // Its material has no effect: the mesh draws once under the object's
    // states.
    object.GetMesh(0)->SetUseMaterial(false);

    const std::vector<uint32_t> still = Draw(object, "MeshFrameStill.png");
    ASSERT_FALSE(still.empty());
    EXPECT_EQ(At(still, -30, 0), 0x00FF00u);
    EXPECT_EQ(At(still, 0, 0), 0u);

    ASSERT_TRUE(object.PlayMeshAnimation(0, 2000, 500, 1, -1, false));
    // Updating the root reaches the object as its child and blends the frames; the Play call alone
    // does not move the vertices.
    root.UpdateHierarchy();
    Mesh& mesh = *object.GetMesh(0);
    // The bounds start inside out, so the first vertex sets both of them.
    D3DXVECTOR3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (uint32_t i = 0; i < mesh.GetVertexCount(); ++i)
    {
        const D3DXVECTOR3 p = BufferPosition(mesh, i);
        D3DXVec3Minimize(&lo, &lo, &p);
        D3DXVec3Maximize(&hi, &hi, &p);
    }
    // The quad is 20 units a side. Halfway from -30 to 30 its centre is at 0, which puts the
    // corners at -10 and 10.
    EXPECT_EQ(lo, D3DXVECTOR3(-10, -10, 0)) << "halfway at f = 0.5";
    EXPECT_EQ(hi, D3DXVECTOR3(10, 10, 0));
    const std::vector<uint32_t> half = Draw(object, "MeshFrameHalf.png");
    EXPECT_EQ(At(half, 0, 0), 0x00FF00u);
    EXPECT_EQ(At(half, -30, 0), 0u);

    // One UpdateFrame at this speed is a step of one second, from 0.5 s to 1.5 s.
    GetGlobalTimer()->SetSpeed(1.0f);
    GetGlobalTimer()->UpdateFrame(); // 1.5 s
    root.UpdateHierarchy();
    const std::vector<uint32_t> late = Draw(object, "MeshFrameLate.png");
    // The centre is now at x = 30, z = 15, so the quad covers z from 5 to 25. The point at z = 30
    // is still empty, which shows a blend and not a jump to the last frame.
    EXPECT_EQ(At(late, 30, 15), 0x00FF00u);
    EXPECT_EQ(At(late, 0, 0), 0u);
    EXPECT_EQ(At(late, 30, 30), 0u);
    // Both nodes are locals and the root is destroyed first, so the object is taken out of it
    // while both still exist.
    root.RemoveChild(&object);
}

TEST_F(MeshFrameTest, FramesInAFormatWithoutAVertexSizeKeepNoRecords)
{
    // The pack check empties such meshes but keeps their format, so the
    // frames still match one another.
    for (const int32_t nFormat : {0x4000, 0x4004, 0x4006, 0x4008, 0x400A, 0x400C, 0x400E, 0x4010})
    {
        SCOPED_TRACE(nFormat);
        ScenePack::GeomObject message = MorphObject({{0, 0.0f}, {1000, 1.0f}});
        for (ScenePack::MeshFrame& frame : *message.mutable_meshframe())
            for (ScenePack::Mesh& mesh : *frame.mutable_mesh())
            {
                mesh.set_vertexformat(nFormat);
                // Counts and bytes are emptied together, so that neither promises data the other
                // lacks.
                mesh.set_numvertices(0);
                mesh.clear_vertices();
                mesh.set_numindices(0);
                mesh.clear_indices();
            }
        GeomObject object(message, &m_Scene);
        ASSERT_EQ(object.GetMeshKeyFrameCount(), 2);
        for (int f = 0; f < 2; ++f)
        {
            ASSERT_EQ(object.GetMeshKeyFrame(f)->meshes.size(), 1u);
            EXPECT_EQ(object.GetMeshKeyFrame(f)->meshes[0]->GetVertexCount(), 0u);
        }
        // The result is not checked. What counts is that the update halfway between the frames
        // gets through with no vertices to blend, whether or not the play was accepted.
        object.PlayMeshAnimation(0, 1000, 0, 1, -1, false);
        Advance(0.5f);
        object.UpdateFrame();
    }
}
