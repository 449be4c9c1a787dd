// A test program that dies in the middle of its tests, as a test program
// run by the harness can: its test recurses until the stack runs out, or,
// with the filter that picks it, ends the process with status 0, as Wine
// ends some whose stack ran out.

#include <gtest/gtest.h>

#include <windows.h>

#include <climits>

namespace
{
volatile int s_nLimit = INT_MAX;

// Every level keeps a live buffer, so the optimiser cannot fold the calls.
int Deeper(int nLevel)
{
    volatile char buffer[256];
    buffer[0] = char(nLevel);
    if (nLevel == s_nLimit)
        return 0;
    return Deeper(nLevel + 1) + buffer[0];
}
} // namespace

TEST(PrematureExit, StackOverflow)
{
    EXPECT_NE(Deeper(0), 0);
}

TEST(PrematureExit, ExitWithSuccess)
{
    ExitProcess(0);
}
