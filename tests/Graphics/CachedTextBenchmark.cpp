// Cost of a text batch that changes every frame: clearing, adding and
// laying out 2,000 characters, and measuring them.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Engine/Graphics/BitmapFont.h"
#include "Engine/Graphics/CachedText.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Support/BenchmarkClock.h"
#include "TestFontFile.h"

// Each frame repeats the full cycle of clear, add and build, while measuring is timed on its own,
// since it needs no built batch.
TEST(CachedTextBenchmark, FrameOfTwoThousandCharacters)
{
    // Without a device the batch fills only the system copies of its buffers, so the times hold no
    // drawing.
    CDeviceStateCache::Instance().SetDevice(nullptr);
    BitmapFont font;
    const std::vector<uint8_t> bytes = MakeLayoutFont().Bytes();
    font.LoadFromMemory(bytes.data(), bytes.size());
    CachedText batch;
    batch.SetFont(&font);

    // 40 lines of 50 characters, kerned pairs and bytes without a glyph.
    std::string line;
    // Each pass adds seven bytes, so eight passes reach 56 and the resize cuts that to 50; 40 such
    // lines make 2,000 characters.
    while (line.size() < 50)
        line += "AVB\xC9 AV";
    line.resize(50);
    constexpr int kFrames = 2000;

    const double fStart = BenchmarkSeconds();
    for (int nFrame = 0; nFrame < kFrames; ++nFrame)
    {
        // A built batch leaves out added text until it is cleared, so without this the later
        // frames would time no layout.
        batch.Clear();
        for (int i = 0; i < 40; ++i)
            batch.AddText(line, 10.0f, 10.0f + 20.0f * i, 1, 1, 1, 1, 1);
        batch.Build();
    }
    const double fBuild = (BenchmarkSeconds() - fStart) * 1e6 / kFrames;
    ASSERT_EQ(batch.GetTotalChars(), 2000);

    // The sum is checked after the loop, so the measuring cannot be dropped as unused work.
    float fWidth = 0.0f;
    const double fMeasureStart = BenchmarkSeconds();
    for (int nFrame = 0; nFrame < kFrames; ++nFrame)
        for (int i = 0; i < 40; ++i)
            fWidth += batch.MeasureText(line.c_str(), 1.0f);
    const double fMeasure = (BenchmarkSeconds() - fMeasureStart) * 1e6 / kFrames;
    ASSERT_GT(fWidth, 0.0f);

    std::printf("clear, add and build 2,000 characters: %.1f us per frame\n", fBuild);
    std::printf("measure 2,000 characters: %.1f us per frame\n", fMeasure);
}
