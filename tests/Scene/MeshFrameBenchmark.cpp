// Figures for the per-frame vertex rewrites of geometry objects: the noise
// modifier and the mesh-frame blend, on grids of about 5,000 and 10,000
// vertices, alone and with the dynamic buffer's upload on the real device.
// Nothing here fails on time.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "Engine/Graphics/DeviceStateCache.h"
#include "MeshTestSupport.h"
#include "Engine/Scene/GeomObject.h"
#include "Scene/MaxNoiseModifier.h"
#include "Support/BenchmarkClock.h"
#include "Support/TestDevice.h"

namespace
{
using namespace MeshTest;

constexpr int kFrames = 50;

// A side × side grid per frame, raised by one unit per frame.
ScenePack::GeomObject GridObject(int nSide, int nFrames)
{
    ScenePack::GeomObject message;
    message.mutable_object()->set_name("Grid");
    for (int f = 0; f < nFrames; ++f)
    {
        std::vector<TexturedVertex> vertices = GridVertices(nSide, false);
        for (TexturedVertex& v : vertices)
            v.position.z = float(f);
        ScenePack::MeshFrame& frame = *message.add_meshframe();
        frame.set_time(1000 * f);
        *frame.add_mesh() = TexturedMessage(vertices, GridIndices(nSide, nSide));
    }
    return message;
}

// Best of three runs of kFrames frames, in seconds per frame; each frame
// moves the driven clock on by 10 ms first.
double SecondsPerFrame(const std::function<void()>& frame)
{
    double fBest = 1e30;
    for (int nRun = 0; nRun < 3; ++nRun)
    {
        const double fStart = BenchmarkSeconds();
        for (int i = 0; i < kFrames; ++i)
        {
            GetGlobalTimer()->UpdateFrame();
            frame();
        }
        fBest = std::min(fBest, BenchmarkSeconds() - fStart);
    }
    return fBest / kFrames;
}

class MeshFrameBenchmark : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGlobalTimerMode(kTimerModeDebug);
        GetGlobalTimer()->Reset(0.0f);
        GetGlobalTimer()->SetSpeed(0.01f);
    }
    void TearDown() override { SetGlobalTimerMode(kTimerModeReal); }

    FakeScene m_Scene;
};
} // namespace

TEST_F(MeshFrameBenchmark, NoiseAndBlendPerVertex)
{
    TestDevice device(64, 64);
    if (!device.Device())
        GTEST_SKIP() << device.Error();
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetDevice(device.Device());
    std::printf("%-22s %9s %16s %20s\n", "vertex rewrite", "vertices", "ns/vertex", "ns/vertex + upload");
    for (const int nSide : {71, 100})
    {
        const int nVertices = nSide * nSide;
        GeomObject noisy(GridObject(nSide, 1), &m_Scene);
        MaxNoiseModifier noise;
        noise.SetScale(0.1f);
        noise.SetStrength(0.5f, 0.5f, 0.5f);
        noise.SetWeighted(true);
        Mesh& noisyMesh = *noisy.GetMesh(0);
        const double fNoise = SecondsPerFrame([&] { noise.Apply(noisy); });
        const double fNoiseUpload = SecondsPerFrame(
            [&]
            {
                noise.Apply(noisy);
                noisyMesh.GetVertexBuffer()->Update();
            });

        GeomObject morphing(GridObject(nSide, 3), &m_Scene);
        morphing.PlayMeshAnimation(0, 2000, 0, 1.0f, -1, false);
        Mesh& morphingMesh = *morphing.GetMesh(0);
        const double fBlend = SecondsPerFrame([&] { morphing.UpdateFrame(); });
        const double fBlendUpload = SecondsPerFrame(
            [&]
            {
                morphing.UpdateFrame();
                morphingMesh.GetVertexBuffer()->Update();
            });

        std::printf("%-22s %9d %16.2f %20.2f\n", "noise modifier", nVertices, fNoise * 1e9 / nVertices,
                    fNoiseUpload * 1e9 / nVertices);
        std::printf("%-22s %9d %16.2f %20.2f\n", "mesh-frame blend", nVertices, fBlend * 1e9 / nVertices,
                    fBlendUpload * 1e9 / nVertices);
        EXPECT_TRUE(morphingMesh.GetVertexBuffer()->IsUploaded());
    }
    cache.ReleaseDeviceObjects();
    cache.SetDevice(nullptr);
}
