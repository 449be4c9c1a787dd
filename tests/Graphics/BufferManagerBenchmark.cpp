// Refill costs of shared buffers on the recording device: a static buffer
// refilling one changed piece, and a dynamic buffer refilled whole for each
// changed piece.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Engine/Graphics/BufferManager.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Support/BenchmarkClock.h"
#include "Support/RecordingDevice.h"

namespace
{
// Microseconds per update when each round changes `changed` of `pieces`
// pieces of `bytes` bytes and updates them.
double Measure(DWORD nUsage, int nPieces, int nChanged, UINT nBytes, int nRounds)
{
    CVertexBufferManager manager;
    std::vector<std::shared_ptr<CManagedVertexBuffer>> pieces;
    for (int i = 0; i < nPieces; ++i)
        pieces.push_back(
            manager.CreateBuffer(nBytes, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, nUsage, D3DPOOL_DEFAULT, false, "Benchmark"));
    pieces[0]->Update();
    const double fStart = BenchmarkSeconds();
    for (int nRound = 0; nRound < nRounds; ++nRound)
        for (int i = 0; i < nChanged; ++i)
        {
            const std::shared_ptr<CManagedVertexBuffer>& pPiece = pieces[(nRound * 7 + i) % nPieces];
            static_cast<uint8_t*>(pPiece->Lock(true))[0] = static_cast<uint8_t>(nRound);
            pPiece->Update();
        }
    const double fElapsed = BenchmarkSeconds() - fStart;
    manager.ReleaseDeviceResources();
    return fElapsed * 1e6 / (static_cast<double>(nRounds) * nChanged);
}
} // namespace

TEST(BufferManagerBenchmark, RefillCosts)
{
    RecordingDevice device;
    device.SetRecording(false);
    CDeviceStateCache::Instance().SetDevice(&device);

    std::printf("static, 200 pieces of 2,000 bytes, one changed: %.2f us per update\n",
                Measure(D3DUSAGE_WRITEONLY, 200, 1, 2000, 20000));
    std::printf("dynamic, 20 pieces of 80 bytes, each changed: %.2f us per update\n",
                Measure(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 20, 20, 80, 5000));
    std::printf("dynamic, 20 pieces of 8,000 bytes, each changed: %.2f us per update\n",
                Measure(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 20, 20, 8000, 2000));

    CDeviceStateCache::Instance().SetDevice(nullptr);
}
