// The render queue's order and its part bookkeeping, with parts whose keys
// the test sets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Scene/RenderQueue.h"

namespace
{
// Shared by all parts: TestPart::Draw appends its name here, so the contents after a render are
// the order the queue drew in. It has to be cleared before a render whose order is checked.
std::vector<std::string> g_Drawn;

class TestPart : public RenderQueueObjectPart
{
public:
    TestPart(const char* pszName, int32_t nGroup, float fDepth) : m_pszName(pszName)
    {
        // The keys are fixed here, and UpdateSortKey below only counts its calls, so the queue
        // sorts by exactly the values the test chose.
        m_nGroupKey = nGroup;
        m_fDepthKey = fDepth;
    }
    void Draw() override { g_Drawn.push_back(m_pszName); }
    void UpdateSortKey() override { ++m_nUpdates; }
    int m_nUpdates = 0;

private:
    const char* m_pszName;
};

class TestObject : public RenderQueueObject
{
public:
    explicit TestObject(std::vector<TestPart*> parts) : m_Parts(std::move(parts)) {}
    int GetPartCount() override { return int(m_Parts.size()); }
    RenderQueueObjectPart* GetPart(int nIndex) override { return m_Parts[nIndex]; }

private:
    std::vector<TestPart*> m_Parts;
};
} // namespace

TEST(RenderQueueTest, OpaqueGroupsComeFirstNearToFarThenTransparentFarFirst)
{
    // Groups sort ascending and depth ascending within a group, so otherB comes after farA despite
    // its depth of 1. Transparent parts carry negated depths: -10 sorts before -5, which puts the
    // farther glass first.
    TestPart nearA("nearA", 100000, 5), farA("farA", 100000, 50), otherBuffer("otherB", 100001, 1),
        glassNear("glass5", 200000, -5), glassFar("glass10", 200000, -10), index1("mesh1", 100000, 20.0001f),
        index0("mesh0", 100000, 20);
    TestObject a({&glassNear, &farA, &index1}), b({&otherBuffer, &glassFar, &nearA, &index0});
    RenderQueue queue;
    queue.Add(a);
    queue.Add(b);
    ASSERT_EQ(queue.GetCount(), 7);
    // The first object filled indices 0 to 2, so index 3 is the first part of the second.
    EXPECT_EQ(queue.GetPart(3), &otherBuffer) << "the object's parts in order";
    g_Drawn.clear();
    queue.Render();
    EXPECT_EQ(g_Drawn, std::vector<std::string>({"nearA", "mesh0", "mesh1", "farA", "otherB", "glass10", "glass5"}));
    EXPECT_EQ(nearA.m_nUpdates, 1);
    EXPECT_EQ(glassFar.m_nUpdates, 1);
}

TEST(RenderQueueTest, RemoveTakesTheFirstOccurrencesAndEveryQueueDropsAGoingPart)
{
    TestPart p1("1", 0, 0), p2("2", 0, 0), p3("3", 0, 0), p4("4", 0, 0);
    TestObject object({&p1, &p2}), never({&p4});
    RenderQueue first, second;
    first.Add(object);
    first.AddPart(&p3);
    first.AddPart(&p1);
    first.Remove(never);
    // The queue holds 1, 2, 3, 1; the first 1 and the 2 go, leaving 3, 1.
    first.Remove(object);
    ASSERT_EQ(first.GetCount(), 2);
    EXPECT_EQ(first.GetPart(0), &p3);
    EXPECT_EQ(first.GetPart(1), &p1);
    // Part 2 is already gone, which must not stop the remaining 1 from being removed.
    first.Remove(object);
    EXPECT_EQ(first.GetCount(), 1);
    first.Remove(object);
    EXPECT_EQ(first.GetCount(), 1) << "an object no longer there changes nothing";

    first.AddPart(&p2);
    first.AddPart(&p2);
    second.Add(object);
    // The first queue holds 3, 2, 2 and the second 1, 2, so every occurrence has to go, not just
    // the first in each queue.
    RenderQueue::RemoveFromEveryQueue(&p2);
    EXPECT_EQ(first.GetCount(), 1);
    EXPECT_EQ(second.GetCount(), 1);
    EXPECT_EQ(second.GetPart(0), &p1);
    first.Clear();
    EXPECT_EQ(first.GetCount(), 0);
}

TEST(RenderQueueTest, VertexBufferOrdinalsFollowFirstRequest)
{
    // Ordinals are shared by the whole process and earlier tests may have requested some, so the
    // checks are relative to this count.
    const size_t nBefore = VertexBufferOrdinals::GetCount();
    auto* pA = reinterpret_cast<IDirect3DVertexBuffer9*>(uintptr_t(0xA000));
    // These made-up addresses serve only as keys. The second is lower than the first, so numbering
    // by address would give the opposite order.
    auto* pB = reinterpret_cast<IDirect3DVertexBuffer9*>(uintptr_t(0x1000));
    const int32_t nA = VertexBufferOrdinals::Get(pA);
    EXPECT_EQ(nA, int32_t(nBefore));
    EXPECT_EQ(VertexBufferOrdinals::Get(pB), nA + 1) << "first-seen order, not address order";
    EXPECT_EQ(VertexBufferOrdinals::Get(pA), nA);
    EXPECT_EQ(VertexBufferOrdinals::GetCount(), nBefore + 2);
}
