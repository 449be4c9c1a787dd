// Linked into every test program of the framework: at its end the system's
// own power object must never have suspended the machine, changed its power
// state or switched the monitors off.

#include "D3DApplication/D3DAppServices.h"

#include <gtest/gtest.h>

namespace
{
class SystemPowerCheck : public testing::Environment
{
public:
    void TearDown() override
    {
        const D3DApp::PowerCallCounts counts = D3DApp::GetSystemPowerCallCounts();
        EXPECT_EQ(0u, counts.nSuspend);
        EXPECT_EQ(0u, counts.nSystemPowerState);
        EXPECT_EQ(0u, counts.nMonitorBroadcast);
    }
};

testing::Environment* const s_pCheck = testing::AddGlobalTestEnvironment(new SystemPowerCheck);
} // namespace
