// The debug overlay: what its shapes, graphs, labels and messages queue, on
// the recording device; fonts and drawing on the real one.

#include <gtest/gtest.h>

#include <windows.h>

#include <d3dx9.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Utils/ComPtr.h"
#include "Engine/Graphics/DebugInfo.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/Timer.h"
#include "Graphics/SimpleMesh.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"
#include "Support/TestDevice.h"
#include "Support/TestPaths.h"
#include "Support/SuiteDevice.h"

namespace
{
const D3DXCOLOR kRed(1.0f, 0.0f, 0.0f, 1.0f);
const D3DXCOLOR kGreen(0.0f, 1.0f, 0.0f, 1.0f);

// Gives the texts in the order they were queued, for comparison with a plain list.
std::vector<std::string> EntryTexts(const CachedText& text)
{
    std::vector<std::string> texts;
    for (const CachedText::TextEntry& entry : text.GetEntries())
        texts.push_back(entry.m_Text);
    return texts;
}

// An overlay under a clock of its own, with the recording device in the
// state cache.
class DebugInfoQueue : public testing::Test
{
protected:
    DebugInfoQueue()
    {
        // The device has to be in the cache before the overlay is built.
        CDeviceStateCache::Instance().SetDevice(&m_Device);
        m_pInfo = std::make_unique<CDebugInfo>(&m_Clock);
    }
    // The shared buffers let go of the recording device's buffers first.
    ~DebugInfoQueue() override
    {
        // The order matters: the overlay goes first, then the shared buffers, and only then is the
        // cache's device cleared. m_Device is a member, so it is still alive throughout this body.
        m_pInfo.reset();
        CDeviceStateCache::Instance().ReleaseDeviceObjects();
        CDeviceStateCache::Instance().SetDevice(nullptr);
    }

    // A line takes two vertices of its own; no vertex is shared between lines.
    size_t WorldLines() const { return m_pInfo->GetWorldLines().GetVertices().size() / 2; }

    RecordingDevice m_Device;
    // Declared before m_pInfo, because the overlay keeps working with this clock and members are
    // destroyed in reverse order.
    CGlobalDebugTimer m_Clock;
    std::unique_ptr<CDebugInfo> m_pInfo;
};
} // namespace

TEST_F(DebugInfoQueue, ShapesQueueTheirLines)
{
    const D3DXVECTOR3 o(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, D3DX_PI / 2);
    // All eight corners coincide at the origin, which is enough here: only the number of lines is
    // checked.
    const D3DXVECTOR3 corners[8] = {};
    struct Row
    {
        const char* name;
        // Queues one shape. The lambdas refer to the locals above, which outlive the table.
        std::function<void(CDebugInfo&)> add;
        size_t nLines;
        // Whole triangles, of three vertices each; the true in the triangle row counts as 1.
        size_t nTriangles;
    };
    // A grid of 2 x 3 cells needs 3 lines one way and 4 the other, while a zero in either count
    // queues nothing. The sphere's 120 lines are three times the circle's 40, and the two flags of
    // the cylinder add 160.
    const Row rows[] = {
        {"grid 0 x 3", [&](CDebugInfo& d) { d.AddGrid(o, 4, 6, 0, 3, kRed); }, 0, 0},
        {"grid 2 x 0", [&](CDebugInfo& d) { d.AddGrid(o, 4, 6, 2, 0, kRed); }, 0, 0},
        {"grid 2 x 3", [&](CDebugInfo& d) { d.AddGrid(o, 4, 6, 2, 3, kRed); }, 3 + 4, 0},
        {"line", [&](CDebugInfo& d) { d.AddLine(o, up, kRed); }, 1, 0},
        {"box", [&](CDebugInfo& d) { d.AddBox(o, 1, 2, 3, kRed); }, 12, 0},
        {"box corners", [&](CDebugInfo& d) { d.AddBoxCorners(corners, kRed); }, 12, 0},
        {"oriented box", [&](CDebugInfo& d) { d.AddOrientedBox(o, up, turn, kRed); }, 12, 0},
        {"circle", [&](CDebugInfo& d) { d.AddCircle(o, up, 2, kRed); }, 40, 0},
        {"sphere", [&](CDebugInfo& d) { d.AddSphere(o, 2, kRed); }, 120, 0},
        {"marker", [&](CDebugInfo& d) { d.AddMarker(o, 2, kRed); }, 12, 0},
        {"cone", [&](CDebugInfo& d) { d.AddCone(o, up, 3, 1, kRed); }, 20 + 21, 0},
        {"cylinder", [&](CDebugInfo& d) { d.AddCylinder(o, up, 3, 1, false, false, kRed, 0); }, 240, 0},
        {"cylinder with spokes", [&](CDebugInfo& d) { d.AddCylinder(o, up, 3, 1, true, true, kRed, 0); }, 400, 0},
        {"triangle", [&](CDebugInfo& d) { d.AddTriangle(o, up, up * 2, kRed); }, 0, true},
        {"arrow", [&](CDebugInfo& d) { d.AddArrow(o, D3DXVECTOR3(3, 0, 0), kRed); }, 0, 6},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Starts from empty lists, so the counts belong to this row alone.
        m_pInfo->ResetFrame();
        row.add(*m_pInfo);
        EXPECT_EQ(WorldLines(), row.nLines);
        EXPECT_EQ(m_pInfo->GetWorldTriangles().GetVertices().size(), 3 * row.nTriangles);
        // Two indices per line: the batch is indexed although its vertices are not shared.
        EXPECT_EQ(m_pInfo->GetWorldLines().GetIndexCount(), 2 * row.nLines);
    }
}

TEST_F(DebugInfoQueue, ShapeGeometry)
{
    // Centred on (1, 2) with sizes 4 and 6, so x runs from -1 to 3 and y from -1 to 5. Its 7 lines
    // fill vertices 0 to 13: first three lines along y, then four along x.
    m_pInfo->AddGrid(D3DXVECTOR3(1, 2, 3), 4, 6, 2, 3, kRed);
    const std::vector<DebugVertex>& grid = m_pInfo->GetWorldLines().GetVertices();
    // The first line runs along y at the left edge, the last along x at the top.
    EXPECT_EQ(grid[0].x, -1.0f);
    EXPECT_EQ(grid[0].y, 5.0f);
    EXPECT_EQ(grid[1].y, -1.0f);
    EXPECT_EQ(grid[13].x, -1.0f);
    EXPECT_EQ(grid[13].y, 5.0f);
    EXPECT_EQ(grid[0].z, 3.0f);
    // The colour is packed as alpha, red, green, blue, a byte each.
    EXPECT_EQ(grid[0].colour, 0xFFFF0000u);

    // Every circle point lies at the radius, in the plane across the normal.
    for (const D3DXVECTOR3& normal : {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1)})
    {
        // Each main axis gets its turn as the normal, since a helper vector used to span the
        // circle's plane must not run parallel to it.
        m_pInfo->ResetFrame();
        m_pInfo->AddCircle(D3DXVECTOR3(5, 5, 5), normal, 2, kGreen);
        for (const DebugVertex& vertex : m_pInfo->GetWorldLines().GetVertices())
        {
            const D3DXVECTOR3 offset(vertex.x - 5, vertex.y - 5, vertex.z - 5);
            EXPECT_NEAR(D3DXVec3Length(&offset), 2.0f, 1e-5f);
            EXPECT_NEAR(D3DXVec3Dot(&offset, &normal), 0.0f, 1e-5f);
        }
    }

    // A box turned a quarter about z swaps its x and y sizes.
    m_pInfo->ResetFrame();
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, D3DX_PI / 2);
    // The sizes are full extents: 2, 4 and 6 become 4, 2 and 6 after the turn, so the largest
    // corner is at 10 + 2, 0 + 1 and 0 + 3.
    m_pInfo->AddOrientedBox(D3DXVECTOR3(10, 0, 0), D3DXVECTOR3(2, 4, 6), turn, kRed);
    // Starts below any possible vertex, so the first one replaces it.
    float fMaxX = -1e9f, fMaxY = -1e9f, fMaxZ = -1e9f;
    for (const DebugVertex& vertex : m_pInfo->GetWorldLines().GetVertices())
    {
        fMaxX = std::max(fMaxX, vertex.x);
        fMaxY = std::max(fMaxY, vertex.y);
        fMaxZ = std::max(fMaxZ, vertex.z);
    }
    EXPECT_NEAR(fMaxX, 12.0f, 1e-5f);
    EXPECT_NEAR(fMaxY, 1.0f, 1e-5f);
    EXPECT_NEAR(fMaxZ, 3.0f, 1e-5f);

    // An arrow straight down still has a head one unit wide.
    m_pInfo->ResetFrame();
    // The direction is parallel to z, where a sideways vector taken from a cross product with z
    // would vanish and leave the head without width.
    m_pInfo->AddArrow(D3DXVECTOR3(0, 0, 5), D3DXVECTOR3(0, 0, 1), kRed);
    const std::vector<DebugVertex>& arrow = m_pInfo->GetWorldTriangles().GetVertices();
    // The first two vertices are the ends of the head's base and the third is its tip. The tip is
    // expected at z 0, one unit past the given end at z 1.
    const D3DXVECTOR3 a(arrow[0].x, arrow[0].y, arrow[0].z), b(arrow[1].x, arrow[1].y, arrow[1].z);
    const D3DXVECTOR3 width = a - b;
    EXPECT_NEAR(D3DXVec3Length(&width), 1.0f, 1e-5f);
    EXPECT_NEAR(arrow[2].z, 0.0f, 1e-5f);
}

TEST_F(DebugInfoQueue, BatchesGrowByAFifth)
{
    for (int i = 0; i < 10; ++i)
        m_pInfo->AddLine(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), kRed);
    m_pInfo->Render();
    // Ten lines need 20 vertices and 20 indices; a fifth on top makes 24.
    EXPECT_EQ(m_pInfo->GetWorldLines().GetVertexCapacity(), 24);
    EXPECT_EQ(m_pInfo->GetWorldLines().GetIndexCapacity(), 24);
    const std::vector<std::string> draws = m_Device.CallTexts("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    // The leading 2 is D3DPT_LINELIST and the 20 is the vertex count. The start index that follows
    // is left open, and the next check takes the 10 lines at the end.
    EXPECT_EQ(draws[0].rfind("DrawIndexedPrimitive(2, 0, 0, 20, ", 0), 0u) << draws[0];
    EXPECT_EQ(draws[0].substr(draws[0].size() - 5), ", 10)");

    // The next frame fits; a bigger one grows the buffers again.
    for (int i = 0; i < 12; ++i)
        m_pInfo->AddLine(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), kRed);
    m_pInfo->Render();
    // 12 lines need exactly 24 vertices, which also shows that the ten lines already drawn no
    // longer count.
    EXPECT_EQ(m_pInfo->GetWorldLines().GetVertexCapacity(), 24);
    for (int i = 0; i < 13; ++i)
        m_pInfo->AddLine(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), kRed);
    m_pInfo->Render();
    // 26 vertices times 1.2 is 31.2, cut to 31.
    EXPECT_EQ(m_pInfo->GetWorldLines().GetVertexCapacity(), 31);
}

TEST_F(DebugInfoQueue, LabelsInFrontOfTheCamera)
{
    // The middle of this viewport is (320, 240). With an identity view the camera sits at the
    // origin looking down +z, so points on the z axis project there.
    D3DVIEWPORT9 viewport = {0, 0, 640, 480, 0.0f, 1.0f};
    m_Device.SetViewport(&viewport);
    D3DXMATRIX view, projection;
    D3DXMatrixIdentity(&view);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 640.0f / 480.0f, 1.0f, 100.0f);
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // The transforms go through the state cache, the viewport straight to the device.
    cache.SetTransform(D3DTS_VIEW, &view);
    cache.SetTransform(D3DTS_PROJECTION, &projection);

    struct Row
    {
        const char* name;
        int nSpacing;
        D3DXVECTOR3 position;
        // Expected y of each text line, half a pixel past the projected point; empty when the
        // label is not shown.
        std::vector<float> ys;
    };
    const Row rows[] = {
        {"behind the camera", 16, D3DXVECTOR3(0, 0, -5), {}},
        {"two lines spaced 16", 16, D3DXVECTOR3(0, 0, 5), {240.5f, 256.5f}},
        {"no console spacing", 0, D3DXVECTOR3(0, 0, 5), {240.5f, 240.5f}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The third argument is the line spacing, and labels use it too. A spacing of 0 is taken
        // as it is and puts both lines on the same y.
        m_pInfo->SetConsole(0, 0, row.nSpacing);
        m_pInfo->AddLabel(row.position, "Gate\nOpen", kGreen, 1.0f);
        // Labels are projected here and not when added, so the text entries exist only after this
        // call.
        m_pInfo->Render();
        std::vector<float> ys;
        for (const CachedText::TextEntry& entry : m_pInfo->GetLabelText().GetEntries())
        {
            EXPECT_EQ(entry.m_fX, 320.5f);
            ys.push_back(entry.m_fY);
        }
        EXPECT_EQ(ys, row.ys);
    }
}

TEST_F(DebugInfoQueue, TimedMessagesLastTheirTime)
{
    // At half speed one UpdateFrame moves this clock on by 0.5 seconds, which the expected counts
    // below rely on.
    m_Clock.SetSpeed(0.5f);
    m_pInfo->SetConsole(10, 20, 15);
    m_pInfo->AddTimedMessage(2.0f, "Saved %s", "values.txt");
    std::vector<size_t> shown;
    for (int nFrame = 0; nFrame < 6; ++nFrame)
    {
        // The clock moves before the overlay is drawn, so the message has already lost half a
        // second in its first frame. In the fourth its time reaches zero and it is dropped.
        m_Clock.UpdateFrame();
        m_pInfo->ConsolePrint("fps");
        m_pInfo->Render();
        shown.push_back(m_pInfo->GetTimedMessages().size());
        if (!m_pInfo->GetTimedMessages().empty())
        {
            // Messages follow the console lines of the frame. The text is still readable after
            // Render.
            EXPECT_EQ(EntryTexts(m_pInfo->GetFrameText()), (std::vector<std::string>{"fps", "Saved values.txt"}));
        }
    }
    // 1.5, 1 and 0.5 seconds left after the first three frames.
    EXPECT_EQ(shown, (std::vector<size_t>{1, 1, 1, 0, 0, 0}));
    // The first console line starts at the console's y of 20 plus the half pixel, in the sixth
    // frame as in the first.
    EXPECT_EQ(m_pInfo->GetFrameText().GetEntries()[0].m_fY, 20.5f);

    // Long texts are cut; the oldest messages give way.
    m_pInfo->AddTimedMessage(1.0f, "%s", std::string(3000, 'x').c_str());
    EXPECT_EQ(m_pInfo->GetTimedMessages().back().text.size(), CDebugInfo::kMaxFormattedChars);
    for (int i = 0; i < 100; ++i)
        m_pInfo->AddTimedMessage(1.0f, "%d", i);
    // With the long text there are 101 messages, more than the limit, so the front of the list is
    // dropped and the newest stays at the back.
    EXPECT_EQ(m_pInfo->GetTimedMessages().size(), CDebugInfo::kMaxTimedMessages);
    EXPECT_EQ(m_pInfo->GetTimedMessages().back().text, "99");
}

TEST_F(DebugInfoQueue, GraphsShowTheNewestValues)
{
    // More values than the graph has room for, all different, so the ones picked can be told
    // apart.
    for (int i = 1; i <= 20; ++i)
        m_pInfo->AddGraphValue("fps", static_cast<float>(i));
    // The graph's corner is (100, 50), its width 10 and its height 20, so the zero line is at y
    // 60. The factor 0.5 turns a value into pixels.
    m_pInfo->DrawGraph(100, 50, 10, 20, "fps", 0.5f, kGreen, kRed);
    const std::vector<RectVertex>& lines = m_pInfo->GetScreenLines().GetVertices();
    // Eight bars fit between the side lines of a graph 10 wide, and four lines make the frame,
    // with two vertices for each.
    ASSERT_EQ(lines.size(), 2u * (8 + 4));
    // Newest first, from the right; positive values point up from y 60.
    EXPECT_EQ(lines[0].x, 108.0f);
    EXPECT_EQ(lines[0].y, 60.0f);
    // The newest value is 20: 60 - 20 * 0.5 = 50.
    EXPECT_EQ(lines[1].y, 50.0f);
    EXPECT_EQ(lines[14].x, 101.0f);
    // The leftmost of the eight bars holds 13: 13 * 0.5 = 6.5.
    EXPECT_EQ(lines[15].y, 60.0f - 6.5f);
    // The frame comes after the 16 bar vertices, in the second colour.
    EXPECT_EQ(lines[16].colour, 0xFFFF0000u);
    EXPECT_EQ(EntryTexts(m_pInfo->GetFrameText()), std::vector<std::string>{"fps"});
    EXPECT_EQ(m_pInfo->GetFrameText().GetEntries()[0].m_fX, 101.5f);

    // A graph never drawn is only its name and frame.
    m_pInfo->ResetFrame();
    m_pInfo->DrawGraph(0, 0, 10, 20, "none", 1.0f, kGreen, kRed);
    EXPECT_EQ(m_pInfo->GetScreenLines().GetVertices().size(), 8u);
    // Drawing an unknown name does not create a graph for it.
    EXPECT_EQ(m_pInfo->GetGraph("none"), nullptr);
}

TEST_F(DebugInfoQueue, NothingGrowsWithoutBound)
{
    // One frame's worth of everything the overlay can queue, with a message that outlasts many
    // frames added on every fiftieth.
    const auto queueFrame = [this](int nFrame)
    {
        m_pInfo->AddBox(D3DXVECTOR3(0, 0, 0), 1, 1, 1, kRed);
        m_pInfo->AddArrow(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), kRed);
        m_pInfo->AddLine2D(D3DXVECTOR2(0, 0), D3DXVECTOR2(5, 5), kRed);
        m_pInfo->AddLabel(D3DXVECTOR3(0, 0, 1), "label", kRed, 1.0f);
        m_pInfo->Print(5, 5, "text", kRed);
        m_pInfo->ConsolePrint("console");
        m_pInfo->ConsolePrintf("frame %d", nFrame);
        m_pInfo->AddGraphValue("frame", static_cast<float>(nFrame));
        if (nFrame % 50 == 0)
            m_pInfo->AddTimedMessage(1000.0f, "message %d", nFrame);
    };
    // Nobody draws or resets; only the clock moves on.
    for (int nFrame = 0; nFrame < 10000; ++nFrame)
    {
        // Queuing under a new clock frame drops what the frame before left behind, even though
        // Render is never called. This keeps the lists short here.
        m_Clock.UpdateFrame();
        queueFrame(nFrame);
    }
    // The counts are those of the last frame alone: 12 box lines, and 6 arrow triangles with 18
    // vertices.
    EXPECT_EQ(WorldLines(), 12u);
    EXPECT_EQ(m_pInfo->GetWorldTriangles().GetVertices().size(), 18u);
    EXPECT_EQ(m_pInfo->GetScreenLines().GetVertices().size(), 2u);
    EXPECT_EQ(m_pInfo->GetLabels().size(), 1u);
    // These are Print and ConsolePrint. Lines from ConsolePrintf are kept in a list of their own.
    EXPECT_EQ(m_pInfo->GetFrameText().GetEntries().size(), 2u);
    EXPECT_EQ(m_pInfo->GetConsoleLines(), std::vector<std::string>{"frame 9999"});
    // Graphs survive the change of frame, so a limit bounds them instead: the oldest values go and
    // the newest is at the back.
    EXPECT_EQ(m_pInfo->GetGraph("frame")->size(), CDebugInfo::kMaxGraphValues);
    EXPECT_EQ(m_pInfo->GetGraph("frame")->back(), 9999.0f);
    // 200 messages were added, more than the limit allows.
    EXPECT_EQ(m_pInfo->GetTimedMessages().size(), CDebugInfo::kMaxTimedMessages);
    // Looks at the memory reserved, not just the size; one box needs 24 vertices.
    EXPECT_LT(m_pInfo->GetWorldLines().GetVertices().capacity(), 64u);

    // Drawn every frame with the clock standing still.
    m_pInfo->ResetFrame();
    for (int nFrame = 0; nFrame < 10000; ++nFrame)
    {
        queueFrame(nFrame);
        // The clock does not move here, so it is having been drawn that makes the next frame start
        // afresh. The lists keep their contents until something new is queued, which is why the
        // counts below are not zero.
        m_pInfo->Render();
    }
    EXPECT_EQ(WorldLines(), 12u);
    EXPECT_EQ(m_pInfo->GetLabels().size(), 1u);
    // Render adds the messages to the frame's text, so the bound has to leave room for them.
    EXPECT_LT(m_pInfo->GetFrameText().GetEntries().size(), 2u + CDebugInfo::kMaxTimedMessages + 1);
    // 24 vertices times 1.2 is 28.8, cut to 28; later frames of the same size do not grow the
    // buffer.
    EXPECT_EQ(m_pInfo->GetWorldLines().GetVertexCapacity(), 28);
}

TEST_F(DebugInfoQueue, ResetFrameKeepsGraphsAndMessages)
{
    m_pInfo->SetConsole(0, 100, 10);
    m_pInfo->ConsolePrintf("%s", "one");
    EXPECT_TRUE(m_pInfo->HasConsoleLines());
    m_pInfo->AddGraphValue("g", 1.0f);
    m_pInfo->AddTimedMessage(5.0f, "stay");
    // Takes the first console line, so that the reset has a position to wind back.
    m_pInfo->ConsolePrint("a");
    m_pInfo->ResetFrame();
    EXPECT_FALSE(m_pInfo->HasConsoleLines());
    EXPECT_EQ(m_pInfo->GetGraph("g")->size(), 1u);
    EXPECT_EQ(m_pInfo->GetTimedMessages().size(), 1u);
    m_pInfo->ConsolePrint("b");
    // Back at the console's top; without the reset the line would be 10 lower, at 110.5.
    EXPECT_EQ(m_pInfo->GetFrameText().GetEntries()[0].m_fY, 100.5f);
}

// --- On the real device ----------------------------------------------------

namespace
{
// Runs in the test's output folder, where the build puts the fonts.
class CurrentFolder
{
public:
    // The saved folder is read before the change. Creating a folder that exists fails harmlessly,
    // so existing output folders work as well.
    explicit CurrentFolder(const std::string& folder)
    {
        GetCurrentDirectoryA(MAX_PATH, m_Saved);
        CreateDirectoryA(folder.c_str(), nullptr);
        SetCurrentDirectoryA(folder.c_str());
    }
    // The current folder belongs to the whole process, so it is put back even when a failed ASSERT
    // leaves the test early.
    ~CurrentFolder() { SetCurrentDirectoryA(m_Saved); }

private:
    char m_Saved[MAX_PATH] = {};
};

class DebugInfoDevice : public SuiteDevice<>
{
protected:
    CGlobalDebugTimer m_Clock;
};
} // namespace

TEST_F(DebugInfoDevice, FontFallsBackToNewFont)
{
    const std::string output = TestPaths::Output("");
    const std::string newFontOnly = TestPaths::Output("NewFontOnly");
    CreateDirectoryA(newFontOnly.c_str(), nullptr);
    // FALSE lets the copy replace one left by an earlier run. The assertion matters because
    // without the font this folder would test the same case as NoFonts.
    ASSERT_TRUE(CopyFileA((output + "NewFont.fnt").c_str(), (newFontOnly + "\\NewFont.fnt").c_str(), FALSE));
    struct Row
    {
        const char* name;
        std::string folder;
        // Tells which font was loaded: 16 for the small one, 42 for NewFont, 0 for none.
        int nLineHeight;
        bool bFailure;
    };
    const Row rows[] = {
        {"both fonts", output, 16, false},
        {"no small font", newFontOnly, 42, false},
        {"no font", TestPaths::Output("NoFonts"), 0, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The order of these three counts. The overlay looks for its fonts while it is being
        // built, so the folder must be set and the log capture running before that.
        const CurrentFolder folder(row.folder);
        const LogCapture capture;
        CDebugInfo info(&m_Clock);
        const std::string log = capture.Text();
        EXPECT_EQ(info.GetLineHeight(), row.nLineHeight);
        EXPECT_EQ(log.find("CDebugInfo: FAILED to find any fonts\n") != std::string::npos, row.bFailure) << log;
        // Text without a font measures nothing and draws nothing.
        EXPECT_EQ(info.Print(0, 0, "Gate", kRed) > 0, row.nLineHeight > 0);
        // Text goes through both ways, queued for Render and with the last argument set, and
        // without a font both must come through.
        m_pDevice->BeginScene();
        info.Render();
        info.Print(0, 0, "now", kRed, true);
        m_pDevice->EndScene();
    }
}

TEST_F(DebugInfoDevice, ShutdownReleasesTheFont)
{
    const CurrentFolder folder(TestPaths::Output(""));
    IDirect3DTexture9* pTexture = CDebugInfo::GetInstance().GetFont().GetTexture();
    ASSERT_NE(pTexture, nullptr);
    // This reference keeps the texture alive past Shutdown, so the pointer can still be used. The
    // count of 0 on release then shows that nobody else holds the texture.
    pTexture->AddRef();
    CDebugInfo::Shutdown();
    EXPECT_EQ(pTexture->Release(), 0u);
}

TEST_F(DebugInfoDevice, RenderDrawsEverything)
{
    const CurrentFolder folder(TestPaths::Output(""));
    CDebugInfo info(&m_Clock);
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    D3DXMATRIX view, projection;
    // z is up: the camera stands 10 back along y and 6 high, looking at the origin.
    const D3DXVECTOR3 eye(0, -10, 6), at(0, 0, 0), up(0, 0, 1);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 3, 1.0f, 1.0f, 100.0f);
    cache.SetTransform(D3DTS_VIEW, &view);
    cache.SetTransform(D3DTS_PROJECTION, &projection);
    // Remembered to show below that Render puts back the states it changes.
    const DWORD nBlend = cache.GetRenderState(D3DRS_ALPHABLENDENABLE);
    const DWORD nCull = cache.GetRenderState(D3DRS_CULLMODE);

    // The first frame's widest console line still sizes the second's
    // background.
    const D3DCOLOR clear = D3DCOLOR_XRGB(40, 40, 90);
    const int nLongWidth = info.MeasureText("A much longer console line");
    // Without this gap the short line's own background could reach the sampled pixel, and the
    // check would prove nothing.
    ASSERT_GT(nLongWidth, info.MeasureText("short") + 20);
    info.SetConsole(10, 200, 16);
    for (const char* pszLine : {"A much longer console line", "short"})
    {
        info.ConsolePrint(pszLine);
        // Wipes the first frame's picture, so what is read back comes from the second one alone.
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
        m_pDevice->BeginScene();
        info.Render();
        m_pDevice->EndScene();
    }
    std::vector<uint32_t> pixels = s_pDevice->ReadPixels();
    ASSERT_FALSE(pixels.empty());
    // y 210 lies within the one console line, from 200 to 216. The background reaches the long
    // line's width but ends within 10 pixels of it.
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 10 + nLongWidth, 210), 0x000000));
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 10 + nLongWidth + 10, 210), clear));
    // Below the single line of 16 pixels, so the background does not extend here.
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 10, 221), clear));

    const D3DXCOLOR white(1, 1, 1, 1);
    info.AddGrid(D3DXVECTOR3(0, 0, 0), 8, 8, 4, 4, D3DXCOLOR(0.3f, 0.3f, 0.3f, 1));
    info.AddBox(D3DXVECTOR3(-2, 0, 1), 2, 2, 2, kRed);
    info.AddSphere(D3DXVECTOR3(2, 0, 1), 1, kGreen);
    info.AddCone(D3DXVECTOR3(0, 2, 0), D3DXVECTOR3(0, 0, 1), 2, 0.7f, D3DXCOLOR(1, 1, 0, 1));
    info.AddArrow(D3DXVECTOR3(-3, -2, 0), D3DXVECTOR3(1, -2, 0), D3DXCOLOR(0, 0.5f, 1, 1));
    info.AddMarker(D3DXVECTOR3(3, 3, 0), 1, white);
    // Crosses the full width at y 5, away from the other items, where a pixel is compared exactly
    // further down.
    info.AddLine2D(D3DXVECTOR2(0, 5), D3DXVECTOR2(255, 5), kGreen);
    // A sine gives values on both sides of zero, up to 10, so bars go up and down within the
    // graph's height of 40.
    for (int i = 0; i < 60; ++i)
        info.AddGraphValue("sin", std::sin(static_cast<float>(i) * 0.3f) * 10.0f);
    info.DrawGraph(150, 20, 60, 40, "sin", 1.0f, kGreen, white);
    info.Print(10, 20, "Overlay", white);
    info.AddLabel(D3DXVECTOR3(-2, 0, 2.5f), "Box", white, 1.0f);
    info.ConsolePrint("console");
    info.AddTimedMessage(10.0f, "timed %d", 1);

    // The depth buffer is cleared as well, before the world shapes are drawn.
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
    m_pDevice->BeginScene();
    info.Render();
    m_pDevice->EndScene();
    ASSERT_TRUE(s_pDevice->SaveBackBuffer(TestPaths::Output("DebugInfo.png")));

    EXPECT_EQ(cache.GetRenderState(D3DRS_ALPHABLENDENABLE), nBlend);
    EXPECT_EQ(cache.GetRenderState(D3DRS_CULLMODE), nCull);
    DWORD nDeviceCull = 0;
    // The cache could report the old value while the device holds another, so the device is asked
    // directly.
    m_pDevice->GetRenderState(D3DRS_CULLMODE, &nDeviceCull);
    EXPECT_EQ(nDeviceCull, nCull);

    pixels = s_pDevice->ReadPixels();
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 100, 5), 0x00FF00));
    // Some of the text and shapes reached the picture.
    int nWhite = 0, nRed = 0;
    for (const uint32_t pixel : pixels)
    {
        // The wide tolerance lets in blended edges of glyphs and lines. The limits below are low
        // on purpose, since exact counts would depend on the rasteriser.
        nWhite += ColoursNear(pixel, 0xFFFFFF, 60) ? 1 : 0;
        nRed += ColoursNear(pixel, 0xFF0000, 60) ? 1 : 0;
    }
    EXPECT_GT(nWhite, 50);
    EXPECT_GT(nRed, 20);
}
