// The manor application through device resets on the real device, the
// clock held: every frame after a reset is the frame before the resets, and
// nothing grows from one reset to the next.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>

#include "Engine/Utils/Log.h"
#include "GloomspireFrameProbe.h"
#include "Support/ProcessMemory.h"
#include "Support/TestDevice.h"

// The program's own C++ allocations, counted: Wine's Direct3D keeps memory
// of its own in the process heaps as resources come and go, so their sum
// cannot tell our growth from its.
namespace
{
std::atomic<int64_t> s_nLiveBytes{0};

void* Allocate(size_t nBytes)
{
    void* p = std::malloc(nBytes ? nBytes : 1);
    if (!p)
        throw std::bad_alloc();
    s_nLiveBytes += int64_t(_msize(p));
    return p;
}

void Free(void* p) noexcept
{
    if (!p)
        return;
    s_nLiveBytes -= int64_t(_msize(p));
    std::free(p);
}
} // namespace

void* operator new(size_t nBytes)
{
    return Allocate(nBytes);
}
void* operator new[](size_t nBytes)
{
    return Allocate(nBytes);
}
void* operator new(size_t nBytes, const std::nothrow_t&) noexcept
{
    try
    {
        return Allocate(nBytes);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](size_t nBytes, const std::nothrow_t& tag) noexcept
{
    return operator new(nBytes, tag);
}
void operator delete(void* p) noexcept
{
    Free(p);
}
void operator delete[](void* p) noexcept
{
    Free(p);
}
void operator delete(void* p, size_t) noexcept
{
    Free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Free(p);
}

namespace
{
constexpr UINT kWidth = 320, kHeight = 240;

// What must not grow with resets. The cache's texture bytes only ever grow
// (each re-made render target adds its size again): they must grow by the
// same amount at every reset.
struct Holdings
{
    int32_t nTextureBytes;
    int32_t nBufferBytes;
    size_t nDeviceObjects;
    size_t nBindings;
    size_t nMultiMaterialBindings;
    DWORD nHandles;
    size_t nPrivateBytes;
    size_t nHeapBytes;
    int64_t nOwnBytes;
    double fWorkingSetMB;
};

Holdings Take(GloomspireFrameProbe& app)
{
    const ProcessMemory memory = GetProcessMemory();
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    return {cache.GetCreatedTextureMemory() + cache.GetLoadedTextureMemory(),
            cache.GetVertexBufferMemory() + cache.GetIndexBufferMemory(),
            cache.GetDeviceObjectCount(),
            app.GetTuning().CountAllBindings(),
            app.GetMultiMaterialTuning().CountAllBindings(),
            GetHandleCount(),
            memory.nPrivateBytes,
            GetHeapBytesInUse(),
            s_nLiveBytes.load(),
            memory.fWorkingSetMB};
}
} // namespace

TEST(GloomspireReset, HundredResetsInARowWithTheClockHeld)
{
    TestDevice device(kWidth, kHeight);
    GloomspireStorage storage("Gloomspire");
    ASSERT_NE(nullptr, device.Device()) << device.Error();
    GloomspireFrameProbe app;
    app.UseDevice(device.Device(), WindowedParameters(kWidth, kHeight, device.Window()), device.Window());
    app.PrepareSettings();
    ASSERT_EQ(S_OK, app.InitDeviceObjects());
    GloomspireStorage::Advance(5.0f);

    // The first frame ends with the height fog's tuning; the second is the
    // steady picture.
    ASSERT_EQ(S_OK, app.Frame());
    ASSERT_EQ(S_OK, app.Frame());
    TestPicture steady{kWidth, kHeight, device.ReadPixels()};
    ASSERT_EQ(size_t(kWidth) * kHeight, steady.Pixels.size());
    ASSERT_TRUE(device.SaveBackBuffer(TestPaths::Output("GloomspireSteady.png")));
    ASSERT_GT(CountPixelsApart(std::vector<uint32_t>(steady.Pixels.size(), steady.Pixels[0]), steady, 8), 1000u)
        << "a picture, not one colour";

    // The log keeps its text in memory while its budget lasts: none from here
    // on, so that only its last few lines are kept.
    g_Log.SetHeldLines(0);
    Holdings after9 = {}, after10 = {};
    for (int nReset = 1; nReset <= 100; ++nReset)
    {
        SCOPED_TRACE(testing::Message() << "reset " << nReset);
        ASSERT_EQ(S_OK, app.HandleDeviceReset());
        ASSERT_EQ(S_OK, app.Frame());
        size_t nApart = 0;
        {
            const std::vector<uint32_t> pixels = device.ReadPixels();
            nApart = CountPixelsApart(pixels, steady, 2);
        }
        if (nApart != 0)
            device.SaveBackBuffer(TestPaths::Output("GloomspireAfterReset.png"));
        ASSERT_EQ(0u, nApart);
        if (nReset == 9)
            after9 = Take(app);
        if (nReset == 10)
            after10 = Take(app);
    }
    const Holdings after100 = Take(app);
    g_Log.SetHeldLines(-1);
    const int32_t nTexturesPerReset = after10.nTextureBytes - after9.nTextureBytes;
    EXPECT_EQ(after10.nTextureBytes + 90 * nTexturesPerReset, after100.nTextureBytes);
    EXPECT_EQ(after10.nBufferBytes, after100.nBufferBytes);
    EXPECT_EQ(after10.nDeviceObjects, after100.nDeviceObjects);
    EXPECT_EQ(after10.nBindings, after100.nBindings);
    EXPECT_EQ(after10.nMultiMaterialBindings, after100.nMultiMaterialBindings);
    EXPECT_EQ(after10.nHandles, after100.nHandles);
    EXPECT_EQ(after10.nPrivateBytes, after100.nPrivateBytes);
    EXPECT_EQ(after10.nOwnBytes, after100.nOwnBytes) << "the program's own allocations";
    std::printf("after 10 and 100 resets: buffers %d / %d bytes, textures %d / %d bytes (%d a reset), %zu / %zu "
                "device objects, %zu / %zu bindings, %lu / %lu handles, %zu / %zu private bytes, %lld / %lld own "
                "bytes, %zu / %zu heap bytes, %.1f / %.1f MB working set\n",
                after10.nBufferBytes, after100.nBufferBytes, after10.nTextureBytes, after100.nTextureBytes,
                nTexturesPerReset, after10.nDeviceObjects, after100.nDeviceObjects, after10.nBindings,
                after100.nBindings, static_cast<unsigned long>(after10.nHandles),
                static_cast<unsigned long>(after100.nHandles), after10.nPrivateBytes, after100.nPrivateBytes,
                static_cast<long long>(after10.nOwnBytes), static_cast<long long>(after100.nOwnBytes),
                after10.nHeapBytes, after100.nHeapBytes, after10.fWorkingSetMB, after100.fWorkingSetMB);
}
