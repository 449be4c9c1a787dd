/*
 * Follows one counted object through copies, a move and a self-assignment of its RefPtr, with a
 * deletion counter that the destructor raises.
 */
#include "Engine/Utils/RefCounter.h"

#include <gtest/gtest.h>

namespace
{
struct Counted : RefCounter
{
    explicit Counted(int* pDeleted) : m_pDeleted(pDeleted) {}
    ~Counted() override { ++*m_pDeleted; }
    int* m_pDeleted;
};
} // namespace

TEST(RefCounter, TheLastHolderDeletesAndCopiesStartWithNoHolders)
{
    int nDeleted = 0;
    RefPtr<Counted> first(new Counted(&nDeleted));
    {
        RefPtr<Counted> second = first;
        EXPECT_EQ(first->GetReferenceCount(), 2);
        RefPtr<Counted> moved = std::move(second);
        EXPECT_FALSE(second);
        EXPECT_EQ(first->GetReferenceCount(), 2);
        // A copied object is a new one, whatever the source's holders.
        RefPtr<Counted> copy(new Counted(*first));
        EXPECT_EQ(copy->GetReferenceCount(), 1);
    }
    // The copied object took over m_pDeleted, so its deletion counts in the same variable; this 1
    // is the copy, and the original lives until Reset.
    EXPECT_EQ(nDeleted, 1);
    EXPECT_EQ(first->GetReferenceCount(), 1);
    first = first; // self-assignment keeps the object
    EXPECT_EQ(first->GetReferenceCount(), 1);
    first.Reset();
    EXPECT_EQ(nDeleted, 2);
}
