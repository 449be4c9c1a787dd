#pragma once
// Scene nodes under a driven clock: the global clock in its fixed-step mode,
// moved only by the test, and node records made in code.

#include <gtest/gtest.h>

#include <d3dx9.h>

#include <string>
#include <vector>

#include "Engine/Utils/Timer.h"
#include "Scene/Scene.pb.h"

namespace SceneNodeTestSupport
{
// Nodes made during the test run on the fixed-step clock.
class DrivenClockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGlobalTimerMode(kTimerModeDebug);
        GetGlobalTimer()->Reset(0.0f);
    }
    void TearDown() override { SetGlobalTimerMode(kTimerModeReal); }

    static void Advance(float fSeconds)
    {
        GetGlobalTimer()->SetSpeed(fSeconds);
        GetGlobalTimer()->UpdateFrame();
    }
};

inline D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX m;
    return *D3DXMatrixTranslation(&m, x, y, z);
}

inline void SetValues(ScenePack::Matrix& out, const D3DXMATRIX& m)
{
    out.clear_values();
    for (int i = 0; i < 16; ++i)
        out.add_values(m[i]);
}

// A node record whose key k lies at times[k] ms, translated to (k, 0, 0).
inline ScenePack::ObjectProperties PathRecord(const std::string& name, const std::vector<int32_t>& times,
                                              int32_t nAnimTimeEnd = -1)
{
    ScenePack::ObjectProperties record;
    record.set_name(name);
    for (size_t k = 0; k < times.size(); ++k)
    {
        ScenePack::MatrixFrame& frame = *record.add_matrixframe();
        frame.set_time(times[k]);
        SetValues(*frame.mutable_matrix(), Translation(float(k), 0, 0));
    }
    record.set_animtimeend(nAnimTimeEnd >= 0 ? nAnimTimeEnd : (times.empty() ? 0 : times.back()));
    return record;
}

// Key times of a 30-per-second path of n keys.
inline std::vector<int32_t> ThirtyPerSecond(int n)
{
    std::vector<int32_t> times;
    for (int k = 0; k < n; ++k)
        times.push_back(k * 1000 / 30);
    return times;
}
} // namespace SceneNodeTestSupport
