// The noise modifier on a driven clock: what its first use makes of the
// meshes, the distance fade against the noise camera, the weights by
// distance from the origin, one move per frame, and the nodes it leaves
// alone. Displacements are compared between modifiers that differ in one
// setting, so the noise itself needs no stand-in.

#include <gtest/gtest.h>

#include <vector>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/Camera.h"
#include "MeshTestSupport.h"
#include "SceneNodeTestSupport.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Scene/Light.h"
#include "Scene/MaxNoiseModifier.h"
#include "Scene/NoiseModifierCamera.h"
#include "Support/RecordingDevice.h"

using namespace MeshTest;
using namespace SceneNodeTestSupport;

namespace
{
// One triangle fan over the positions (three or more), at the origin.
ScenePack::GeomObject NoiseObject(const std::vector<D3DXVECTOR3>& positions)
{
    std::vector<uint16_t> indices;
    // Four positions give {0, 1, 2} and {0, 2, 3}. Adding 1 on the left instead of subtracting on
    // the right keeps an empty list from wrapping around.
    for (uint16_t i = 1; size_t(i) + 1 < positions.size(); ++i)
        indices.insert(indices.end(), {0, i, uint16_t(i + 1)});
    ScenePack::GeomObject message;
    message.mutable_object()->set_name("Flag");
    *message.add_meshframe()->add_mesh() =
        Message(0x112, int(positions.size()), StaticVertices(positions), int(indices.size()), IndexBytes(indices));
    return message;
}

const std::vector<D3DXVECTOR3> kPositions = {{2.4f, 0.3f, 0.7f}, {1.3f, 0.6f, 0.5f}, {0.7f, 1.9f, 0.2f}};

std::vector<D3DXVECTOR3> BufferPositions(const GeomObject& object)
{
    const Mesh& mesh = *object.GetMesh(0);
    // Reads what the vertex buffer holds, not GetVertexData, because the buffer is where the moved
    // positions are looked for. The position comes first in each vertex, so stepping by the stride
    // finds them all.
    const uint8_t* pData = static_cast<const uint8_t*>(mesh.GetVertexBuffer()->GetData());
    std::vector<D3DXVECTOR3> positions(mesh.GetVertexCount());
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = *reinterpret_cast<const D3DXVECTOR3*>(pData + i * mesh.GetStride());
    return positions;
}

// Each vertex's displacement from its rest position.
std::vector<D3DXVECTOR3> Displacements(const GeomObject& object, const std::vector<D3DXVECTOR3>& rest)
{
    // The rest positions must be in the buffer's vertex order and at least as many as its
    // vertices.
    std::vector<D3DXVECTOR3> moved = BufferPositions(object);
    for (size_t i = 0; i < moved.size(); ++i)
        moved[i] -= rest[i];
    return moved;
}

// The scaled move and the full one are rounded separately, so they are compared with a small
// tolerance.
void ExpectScaled(const D3DXVECTOR3& actual, const D3DXVECTOR3& full, float fScale)
{
    EXPECT_NEAR(actual.x, full.x * fScale, 1e-5f);
    EXPECT_NEAR(actual.y, full.y * fScale, 1e-5f);
    EXPECT_NEAR(actual.z, full.z * fScale, 1e-5f);
}

class NoiseModifierTest : public DrivenClockTest
{
protected:
    void SetUp() override
    {
        DrivenClockTest::SetUp();
        CDeviceStateCache::Instance().SetDevice(&m_Device);
        m_Camera.SetLocalPosition(0, -25, 0);
        // D3DXMatrixIdentity returns its argument, so this also fills m_Identity, which
        // PlaceCamera uses later without setting it again.
        m_Camera.Update(*D3DXMatrixIdentity(&m_Identity), nullptr);
    }
    void TearDown() override
    {
        // The noise camera is global and may point at this fixture's member, so it is cleared
        // before the fixture goes. The state cache likewise releases its device objects and then
        // forgets m_Device while that still exists.
        SetNoiseModifierCamera(nullptr);
        CDeviceStateCache::Instance().ReleaseDeviceObjects();
        CDeviceStateCache::Instance().SetDevice(nullptr);
        DrivenClockTest::TearDown();
    }
    static void Configure(MaxNoiseModifier& modifier)
    {
        modifier.SetScale(0.37f);
        modifier.SetPhase(0.3f);
        // A different strength on each axis makes a mix-up of axes visible.
        modifier.SetStrength(1.0f, 2.0f, 3.0f);
    }
    void PlaceCamera(float fDistance)
    {
        m_Camera.SetLocalPosition(0, -fDistance, 0);
        m_Camera.Update(m_Identity, nullptr);
    }

    RecordingDevice m_Device;
    FakeScene m_Scene;
    D3DXMATRIX m_Identity;
    Camera m_Camera{"Eye"};
};
} // namespace

TEST_F(NoiseModifierTest, TheFadeFollowsTheNoiseCameraAndFreezesBeyondTheFarDistance)
{
    GeomObject full(NoiseObject(kPositions), &m_Scene), faded(NoiseObject(kPositions), &m_Scene);
    MaxNoiseModifier plain, fading;
    Configure(plain);
    Configure(fading);
    fading.SetDistanceFade(true, 0.0f, 100.0f);
    // Read before the first Apply, which is what changes the usage.
    const DWORD nUsage = full.GetMesh(0)->GetVertexBufferUsage();

    // This first use happens with the clock at rest, so it prepares the meshes without moving a
    // vertex.
    plain.Apply(full);
    fading.Apply(faded);
    EXPECT_EQ(full.GetMesh(0)->GetVertexBufferUsage(), nUsage | D3DUSAGE_DYNAMIC) << "made dynamic at first use";
    EXPECT_EQ(BufferPositions(full), kPositions) << "the clock has not moved";

    const struct
    {
        const char* name;
        bool bCamera;
        float fDistance;
        float fScale; // of the full move, or < 0: frozen
    } rows[] = {
        {"25 units away", true, 25.0f, 0.75f}, {"at the near distance", true, 0.0f, 1.0f},
        {"90 units away", true, 90.0f, 0.1f},  {"at the far distance", true, 100.0f, -1.0f},
        {"beyond it", true, 150.0f, -1.0f},    {"without a camera", false, 0.0f, -1.0f},
    };
    // The fade runs from 0 to 100, so the scale is 1 - distance / 100: 0.75 at 25 units and 0.1 at
    // 90. At exactly 100 the mesh is frozen, not scaled to nothing, which would put it back at
    // rest. The rows build on each other: the frozen ones keep the positions left by the row at 90
    // units.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        PlaceCamera(row.fDistance);
        SetNoiseModifierCamera(row.bCamera ? &m_Camera : nullptr);
        const std::vector<D3DXVECTOR3> before = BufferPositions(faded);
        Advance(0.125f);
        plain.Apply(full);
        fading.Apply(faded);
        const std::vector<D3DXVECTOR3> whole = Displacements(full, kPositions);
        // Without a real move of the reference, any scale would pass the comparison.
        ASSERT_NE(whole[0], D3DXVECTOR3(0, 0, 0));
        if (row.fScale < 0.0f)
        {
            EXPECT_EQ(BufferPositions(faded), before) << "the last positions stay";
            continue;
        }
        const std::vector<D3DXVECTOR3> moved = Displacements(faded, kPositions);
        for (size_t i = 0; i < moved.size(); ++i)
            ExpectScaled(moved[i], whole[i], row.fScale);
    }
    // Six rows of 0.125 make 0.75, so the three frozen rows were counted as well.
    EXPECT_FLOAT_EQ(fading.GetNoiseTime(), 0.75f) << "the noise time runs on while frozen";
}

TEST_F(NoiseModifierTest, WeightsGrowWithTheSquaredDistanceFromTheOrigin)
{
    // The farthest vertex, one at half its distance, and one at a third.
    const struct
    {
        const char* name;
        std::vector<D3DXVECTOR3> positions;
        // A weight is the square of the distance over the farthest one: 1.2 / 2.4 is a half and
        // gives 0.25, 0.8 / 2.4 is a third and gives 1/9. When the farthest distance is 0 there is
        // no ratio, and each vertex moves in full.
        std::vector<float> weights;
    } rows[] = {
        {"along a line", {{2.4f, 0, 0}, {1.2f, 0, 0}, {0, 0.8f, 0}}, {1.0f, 0.25f, 1.0f / 9}},
        {"every vertex at the origin", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {1.0f, 1.0f, 1.0f}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // New objects and modifiers for each row, so that neither weights nor noise time carry
        // over from the row before.
        GeomObject full(NoiseObject(row.positions), &m_Scene), weighted(NoiseObject(row.positions), &m_Scene);
        MaxNoiseModifier plain, byWeight;
        Configure(plain);
        Configure(byWeight);
        byWeight.SetWeighted(true);
        Advance(0.2f);
        plain.Apply(full);
        byWeight.Apply(weighted);
        const std::vector<D3DXVECTOR3> whole = Displacements(full, row.positions);
        const std::vector<D3DXVECTOR3> moved = Displacements(weighted, row.positions);
        for (size_t i = 0; i < moved.size(); ++i)
        {
            SCOPED_TRACE(i);
            ASSERT_NE(whole[i], D3DXVECTOR3(0, 0, 0));
            ExpectScaled(moved[i], whole[i], row.weights[i]);
        }
    }
}

TEST_F(NoiseModifierTest, OneMovePerFrameThroughTheHierarchyAndOnlyForGeometry)
{
    Object root("Root");
    GeomObject object(NoiseObject(kPositions), &m_Scene);
    root.AddChild(&object);
    MaxNoiseModifier noise;
    Configure(noise);
    // A step of drift is the vector times 0.5, that is (0.5, 0, -1), added once per frame. It does
    // not depend on the frame's length, here 0.1.
    noise.SetDrift(D3DXVECTOR3(1, 0, -2), 0.5f);

    Light lamp("Lamp");
    Object node("Node");
    noise.Apply(lamp);
    noise.Apply(node);
    EXPECT_EQ(noise.GetNoiseTime(), 0.0f);

    object.AddModifier(&noise);
    Advance(0.1f);
    root.UpdateHierarchy();
    // The second pass in the same frame must change nothing: the noise time stays at 0.1 instead
    // of reaching 0.2.
    root.UpdateHierarchy();
    EXPECT_FLOAT_EQ(noise.GetNoiseTime(), 0.1f);
    EXPECT_EQ(noise.GetDriftOffset(), D3DXVECTOR3(0.5f, 0, -1)) << "one drift step for the frame";
    const std::vector<D3DXVECTOR3> once = BufferPositions(object);
    EXPECT_NE(once, kPositions);
    EXPECT_FALSE(object.GetMesh(0)->GetVertexBuffer()->IsUploaded()) << "marked for upload";
    // A direct call in a frame already handled is skipped too, just like one that comes through
    // the hierarchy.
    noise.Apply(object);
    EXPECT_EQ(BufferPositions(object), once);

    Advance(0.1f);
    noise.Apply(object);
    // The second frame adds another (0.5, 0, -1), which makes (1, 0, -2).
    EXPECT_EQ(noise.GetDriftOffset(), D3DXVECTOR3(1, 0, -2));
    EXPECT_NE(BufferPositions(object), once);
    noise.Apply(lamp);
    EXPECT_FLOAT_EQ(noise.GetNoiseTime(), 0.2f);
    // The modifier is destroyed before the object, and the object before the root, so each is
    // taken out while both ends of the link still exist.
    object.RemoveModifier(&noise);
    root.RemoveChild(&object);
}
