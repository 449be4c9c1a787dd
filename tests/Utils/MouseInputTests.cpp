// The program's DirectInput mouse: its totals move only on a reading.

#include <gtest/gtest.h>

#include "Engine/Utils/MouseInput.h"

TEST(MouseInputTest, AReadingThatFailsLeavesTheTotals)
{
    CMouseInput& mouse = CMouseInput::Instance();
    ASSERT_NE(mouse.GetDevice(), nullptr) << "Wine has a system mouse";
    // No window acquired it: every reading fails.
    const CMouseInput::Totals before = mouse.GetTotals();
    const CMouseInput::Totals& after = mouse.Poll();
    EXPECT_EQ(&after, &mouse.GetTotals());
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.wheel, before.wheel);
    EXPECT_EQ(mouse.Poll().x, 0);
}
