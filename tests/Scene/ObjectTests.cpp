// Scene nodes: hierarchy, static nodes, copies, modifiers, billboards,
// metadata and the table square root.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Engine/Scene/Camera.h"
#include "Engine/Scene/Object.h"
#include "SceneNodeTestSupport.h"
#include "Support/LogCapture.h"

using namespace SceneNodeTestSupport;

namespace
{
// Checks what a pass over the hierarchy does to world matrices, modifiers and billboards, and what
// copying, moving and destroying nodes does to the links between them. Most tests build a small
// tree on the stack, change a local matrix, run UpdateHierarchy and compare rows of the resulting
// world matrix. The modifier here only counts its calls, which shows in which pass it was applied.
// The billboard tests hand the pass a camera that is itself a node of the tree.
class CountingModifier : public ObjectModifier
{
public:
    explicit CountingModifier(std::string name = "Counting") : m_Name(std::move(name)) {}
    void Apply(Object&) override { ++m_nApplied; }
    std::string GetTypeName() const override { return m_Name; }
    int m_nApplied = 0;
    std::string m_Name;
};

// Reads the position out of a matrix; the function of the same name in SceneNodeTestSupport builds
// a matrix from a position, so the tests call that one by its full name.
D3DXVECTOR3 Translation(const D3DXMATRIX& m)
{
    return D3DXVECTOR3(m._41, m._42, m._43);
}

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

// Row r is the node's local axis r in the outer space, and its length is the scale along that
// axis.
D3DXVECTOR3 Axis(const D3DXMATRIX& m, int r)
{
    return D3DXVECTOR3(m.m[r][0], m.m[r][1], m.m[r][2]);
}
} // namespace

TEST(ObjectTest, StaticNodeKeepsItsWorldUntilMadeDynamic)
{
    Object root("Root"), parent("Parent"), child("Child");
    root.AddChild(&parent);
    parent.AddChild(&child);
    child.SetLocalMatrix(SceneNodeTestSupport::Translation(1, 0, 0));
    root.UpdateHierarchy();
    child.SetStatic(true);

    parent.SetLocalMatrix(SceneNodeTestSupport::Translation(0, 10, 0));
    root.UpdateHierarchy();
    ExpectNear(Translation(child.GetWorldMatrix()), D3DXVECTOR3(1, 0, 0));

    struct Case
    {
        const char* name;
        void (*wake)(Object&);
    };
    const Case cases[] = {
        {"MakeDynamic", [](Object& o) { o.MakeDynamic(); }},
        {"SetLocalMatrix", [](Object& o) { o.SetLocalMatrix(SceneNodeTestSupport::Translation(1, 0, 0)); }},
        {"a start", [](Object& o) { o.StartAnimation(0, 0, 100, 1, -1, false, false); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Frozen again before the parent moves, so the child's world matrix is out of date when it
        // is woken and only a fresh pass can give 1 + 0 and 0 + 20.
        child.SetStatic(true);
        parent.SetLocalMatrix(SceneNodeTestSupport::Translation(0, 20, 0));
        root.UpdateHierarchy();
        c.wake(child);
        EXPECT_FALSE(child.IsStatic());
        root.UpdateHierarchy();
        ExpectNear(Translation(child.GetWorldMatrix()), D3DXVECTOR3(1, 20, 0));
        // Puts the parent back at the origin while the child is dynamic, so the next case starts
        // from the same world position.
        parent.SetLocalMatrix(SceneNodeTestSupport::Translation(0, 0, 0));
        root.UpdateHierarchy();
    }
}

TEST(ObjectTest, AddChildMovesAChildAndDestructorsDetach)
{
    Object a("A"), b("B");
    auto pChild = std::make_unique<Object>("Child");
    a.AddChild(pChild.get());
    b.AddChild(pChild.get());
    EXPECT_FALSE(a.HasChildren());
    EXPECT_TRUE(b.HasChildren());
    EXPECT_EQ(pChild->GetParent(), &b);
    EXPECT_EQ(pChild->GetParentName(), "B");

    pChild.reset();
    EXPECT_TRUE(b.GetChildren().empty()) << "a deleted child leaves its parent";
    // The pass would visit the deleted child if the parent still listed it.
    b.UpdateHierarchy();

    Object root("Root");
    auto pParent = std::make_unique<Object>("Parent");
    Object grandchild("Grandchild");
    root.AddChild(pParent.get());
    pParent->AddChild(&grandchild);
    pParent.reset();
    EXPECT_EQ(grandchild.GetParent(), nullptr) << "a deleted parent lets go of its children";
    root.UpdateHierarchy();
    EXPECT_TRUE(root.GetChildren().empty());
}

TEST(ObjectTest, CopyStartsWithoutChildrenOrActiveModifiers)
{
    Object parent("Parent"), source("Source"), child("Child");
    CountingModifier active, pending;
    parent.AddChild(&source);
    source.AddChild(&child);
    source.AddModifier(&active);
    source.AddPendingModifier(&pending);

    Object copy(source, "Copy");
    EXPECT_EQ(copy.GetName(), "Copy");
    EXPECT_TRUE(copy.GetChildren().empty());
    EXPECT_EQ(copy.GetModifierCount(), 0);
    // The copy joins the source's parent as a second child, while the source's own child stays
    // where it was.
    EXPECT_EQ(copy.GetParent(), &parent);
    EXPECT_EQ(parent.GetChildren().size(), 2u);
    EXPECT_EQ(child.GetParent(), &source);

    // The pending modifier becomes active only once this pass is over, so its count is still 0
    // here and becomes 1 in the next pass.
    copy.UpdateHierarchy();
    EXPECT_EQ(copy.GetModifier(0), &pending) << "pending modifiers join after a pass";
    EXPECT_EQ(pending.m_nApplied, 0);
    copy.UpdateHierarchy();
    EXPECT_EQ(pending.m_nApplied, 1);
}

TEST(ObjectTest, FindModifierSkips)
{
    Object node("Node");
    CountingModifier first("Noise"), other("Other"), second("Noise");
    node.AddModifier(&first);
    node.AddModifier(&other);
    node.AddModifier(&second);
    EXPECT_EQ(node.FindModifier("Noise"), &first);
    // Zero or a negative number says how many matches to pass over: -1 gives the second one, and
    // -2 runs out of matches. A positive number finds nothing here.
    EXPECT_EQ(node.FindModifier("Noise", -1), &second);
    EXPECT_EQ(node.FindModifier("Noise", -2), nullptr);
    EXPECT_EQ(node.FindModifier("Noise", 1), nullptr);
    EXPECT_EQ(node.FindModifier("Undefined"), nullptr);
    EXPECT_EQ(node.GetModifier(3), nullptr);
    EXPECT_EQ(node.GetModifier(-1), nullptr);
}

TEST(ObjectTest, PackRecordsMetadataAndMissingKeys)
{
    ScenePack::ObjectProperties record = PathRecord("bb3_Sign", {0});
    record.set_metadata("{\"camera_fov_start\": 45}");
    const Object sign(record);
    EXPECT_TRUE(sign.IsBillboard());
    EXPECT_TRUE(sign.IsScreenAlignedBillboard());
    EXPECT_EQ(sign.GetMetadata()["camera_fov_start"], 45);
    EXPECT_NEAR(sign.GetFramePeriod(), 1.0f / 30, 1e-7);

    LogCapture log;
    record.set_name("Broken");
    record.set_metadata("{not json");
    // With its key matrices gone, the node still gets one key, the identity, so its local matrix
    // is defined.
    record.clear_matrixframe();
    const Object broken(record);
    EXPECT_TRUE(broken.GetMetadata().is_null());
    EXPECT_EQ(log.Count("Error: metadata of object \"Broken\" is not JSON; ignored\n"), 1u);
    EXPECT_EQ(broken.GetKeyFrameCount(), 1) << "an identity key";
    D3DXMATRIX identity;
    EXPECT_TRUE(broken.GetLocalMatrix() == *D3DXMatrixIdentity(&identity));
}

TEST(ObjectTest, TableSquareRootFollowsSqrtf)
{
    EXPECT_EQ(Object::TableSquareRoot(0.0f), 0.0f);
    EXPECT_EQ(Object::TableSquareRoot(-4.0f), 0.0f);
    float fWorst = 0.0f;
    // Multiplying by a constant factor spreads about 3,000 samples evenly over the powers of ten,
    // with as many looks at small values as at large ones. The error is relative for the same
    // reason.
    for (double f = 1e-6; f <= 1e12; f *= 1.0137)
    {
        const float x = float(f);
        const float fError = std::fabs(Object::TableSquareRoot(x) - std::sqrt(x)) / std::sqrt(x);
        fWorst = std::max(fWorst, fError);
    }
    EXPECT_LT(fWorst, 3e-5f) << "below 1 too";
    Object node("Node");
    node.SetLocalPosition(3, 4, 0);
    EXPECT_NEAR(node.GetDistanceToLocalPosition(0, 0, 0), 5.0f, 1e-3f);
}

TEST(ObjectTest, DecomposeMatrixGivesScaleRotationTranslation)
{
    D3DXMATRIX s, r, t, m;
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixRotationZ(&r, 0.5f);
    D3DXMatrixTranslation(&t, 5, 6, 7);
    m = s * r * t;
    D3DXMATRIX translation, scale, rotation;
    Object::DecomposeMatrix(m, translation, scale, rotation);
    const D3DXMATRIX back = scale * rotation * translation;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(back[i], m[i], 1e-5f) << i;
    // The product alone would also match if some scale were left in the rotation, so one factor is
    // checked by itself.
    EXPECT_NEAR(scale._22, 3.0f, 1e-5f);
}

// A node at (10, 0, 0) under the root and the camera it faces at the
// origin, 100 above, or straight above; the camera comes first in the walk.
class BillboardTest : public DrivenClockTest
{
protected:
    void SetUp() override
    {
        DrivenClockTest::SetUp();
        m_Root.AddChild(&m_Camera);
        m_Root.AddChild(&m_Node);
        m_Node.SetLocalMatrix(SceneNodeTestSupport::Translation(10, 0, 0));
        m_Node.SetBillboard(true);
        m_Camera.SetLocalMatrix(SceneNodeTestSupport::Translation(0, 0, 0));
    }

    Object m_Root{"Root"};
    Camera m_Camera{"Camera"};
    Object m_Node{"Tree"};
};

TEST_F(BillboardTest, AboutZTurnsLocalYTowardTheCamera)
{
    ScenePack::ObjectProperties record = PathRecord("bb_Tree", {0});
    // Sets the position in the record's only key, so the node stands at x = 10 from its
    // construction.
    SetValues(*record.mutable_matrixframe(0)->mutable_matrix(), SceneNodeTestSupport::Translation(10, 0, 0));
    Object tree(record);
    tree.SetBillboard(true);
    m_Root.AddChild(&tree);
    m_Root.UpdateHierarchy(&m_Camera);
    // The camera is at the origin and the tree at x = 10, so the direction to it is -X.
    ExpectNear(Axis(tree.GetWorldMatrix(), 1), D3DXVECTOR3(-1, 0, 0)); // local +Y toward the camera
    ExpectNear(Axis(tree.GetWorldMatrix(), 2), D3DXVECTOR3(0, 0, 1));  // about Z
    ExpectNear(Translation(tree.GetWorldMatrix()), D3DXVECTOR3(10, 0, 0));
}

TEST_F(BillboardTest, FacingTurnsLocalYTowardTheCameraAndKeepsScale)
{
    D3DXMATRIX scale;
    m_Node.SetLocalMatrix(*D3DXMatrixScaling(&scale, 2, 2, 2) * SceneNodeTestSupport::Translation(10, 0, 0));
    m_Camera.SetLocalMatrix(SceneNodeTestSupport::Translation(0, 0, 0));
    m_Camera.SetTargetPoint(10, 0, 0);
    m_Root.UpdateHierarchy(&m_Camera);
    const D3DXMATRIX& w = m_Node.GetWorldMatrix();
    // The direction is again -X, but the row keeps the node's scale of 2 as its length.
    ExpectNear(Axis(w, 1), D3DXVECTOR3(-2, 0, 0));
    ExpectNear(Axis(w, 2), D3DXVECTOR3(0, 0, 2)); // up stays up
    ExpectNear(Translation(w), D3DXVECTOR3(10, 0, 0));
}

TEST_F(BillboardTest, ScreenAlignedTurnsAboutItsZOnly)
{
    ScenePack::ObjectProperties record = PathRecord("bb3_Sign", {0});
    SetValues(*record.mutable_matrixframe(0)->mutable_matrix(), SceneNodeTestSupport::Translation(10, 0, 0));
    Object sign(record);
    m_Root.AddChild(&sign);
    m_Camera.SetLocalMatrix(SceneNodeTestSupport::Translation(0, -10, 100));
    m_Camera.SetTargetPoint(0, 0, 0);
    m_Camera.UpdateView();
    m_Root.UpdateHierarchy(&m_Camera);
    const D3DXMATRIX& w = sign.GetWorldMatrix();
    ExpectNear(Axis(w, 2), D3DXVECTOR3(0, 0, 1)); // only about its own Z
    const D3DXVECTOR3 up = m_Camera.GetUp();
    // The node's X axis lies across the camera's up direction.
    const D3DXVECTOR3 x = Axis(w, 0);
    // The product is 0 for either sense of the axis, so the check fixes the line it lies on and
    // not its sign.
    EXPECT_NEAR(D3DXVec3Dot(&up, &x), 0.0f, 1e-4f);
}

TEST_F(BillboardTest, WithoutCameraOrDirectionTheWorldStaysPlain)
{
    m_Root.UpdateHierarchy(nullptr);
    ExpectNear(Axis(m_Node.GetWorldMatrix(), 1), D3DXVECTOR3(0, 1, 0));

    // The camera straight above an about-Z billboard: no direction in its plane.
    ScenePack::ObjectProperties record = PathRecord("bb_Tree", {0});
    SetValues(*record.mutable_matrixframe(0)->mutable_matrix(), SceneNodeTestSupport::Translation(10, 0, 0));
    Object tree(record);
    tree.SetBillboard(true);
    m_Root.AddChild(&tree);
    m_Camera.SetLocalMatrix(SceneNodeTestSupport::Translation(10, 0, 100));
    m_Root.UpdateHierarchy(&m_Camera);
    const D3DXMATRIX& w = tree.GetWorldMatrix();
    // The offset to the camera has no part across Z; dividing by its zero length would fill the
    // matrix with values that are not finite.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(w[i]));
    ExpectNear(Axis(w, 1), D3DXVECTOR3(0, 1, 0));
}

// The camera is a node of the walked tree: a billboard after it in the walk
// faces where the walk has just put it, not where it stood before.
TEST_F(BillboardTest, FacesTheCameraWhereTheWalkLeftIt)
{
    m_Root.UpdateHierarchy(&m_Camera);
    ExpectNear(Axis(m_Node.GetWorldMatrix(), 1), D3DXVECTOR3(-1, 0, 0));
    // Now 20 above the node, so one pass must turn local Y from -X to +Z. A billboard that used
    // the camera's place from the pass before would still face -X.
    m_Camera.SetLocalMatrix(SceneNodeTestSupport::Translation(10, 0, 20));
    m_Root.UpdateHierarchy(&m_Camera);
    ExpectNear(Axis(m_Node.GetWorldMatrix(), 1), D3DXVECTOR3(0, 0, 1)); // straight up at the camera
}
