// Figures for the Ogg path; nothing here fails on time.
//   Decode: seconds of 44.1 kHz stereo decoded per wall second, by quality;
//   the renderer's own Oggs decoded whole from its resources (the ambience
//   is decoded so at start-up).
//   Streaming: a looped track with every core busy: restarts after
//   underruns and the smallest margin of queued sound.
// The 60 s streaming run is DISABLED_ (run with --gtest_also_run_disabled_tests).

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Sound/DirectSound.h"
#include "Sound/OggSoundRead.h"
#include "Sound/OggStream.h"
#include "SoundFixtures.h"
#include "SoundTestDevice.h"
#include "Support/BenchmarkClock.h"

namespace
{
// Three tones over a noise bed: harder to code than a bare sine.
std::vector<int16_t> Music(double fSeconds)
{
    // A frame holds one value per channel: 5 s are 220500 frames and 441000 values.
    const size_t nFrames = size_t(fSeconds * 44100);
    std::vector<int16_t> samples(nFrames * 2);
    // The seed is fixed, so the noise, and with it the work for the coder, is the same in each
    // run.
    uint32_t nNoise = 12345;
    for (size_t i = 0; i < nFrames; ++i)
    {
        const double t = double(i) / 44100.0;
        // The amplitudes add up to 0.45 and the noise adds at most 0.05, so the peak stays near
        // half scale and the cast to 16 bits cannot overflow.
        const double fTones = 0.2 * std::sin(6.2831853 * 220 * t) + 0.15 * std::sin(6.2831853 * 331 * t) +
                              0.1 * std::sin(6.2831853 * 442 * t);
        for (int c = 0; c < 2; ++c)
        {
            // Drawn anew for each channel, so left and right differ. Only the upper 16 bits are
            // used, as the low bits of such a generator repeat quickly.
            nNoise = nNoise * 1664525u + 1013904223u;
            const double fNoise = (double(nNoise >> 16) / 65536.0 - 0.5) * 0.1;
            samples[2 * i + c] = int16_t(std::lround((fTones + fNoise) * 32767.0));
        }
    }
    return samples;
}

// Reads the opened stream to its end; the wall seconds it took.
double DecodeWhole(COggSoundRead& reader, uint64_t& nBytes)
{
    std::vector<uint8_t> piece(40960);
    const double fStart = BenchmarkSeconds();
    nBytes = 0;
    for (;;)
    {
        uint32_t nRead = 0;
        // The end of the stream is a success with zero bytes, so the result and the count are
        // tested apart. A failure marks the test but still returns the time so far.
        if (reader.Read(uint32_t(piece.size()), piece.data(), &nRead) != S_OK)
        {
            ADD_FAILURE() << "the decoder failed after " << nBytes << " bytes";
            break;
        }
        if (nRead == 0)
            break;
        nBytes += nRead;
    }
    return BenchmarkSeconds() - fStart;
}

TEST(SoundBenchmark, OggDecodeThroughput)
{
    std::printf("%-8s %-9s %-8s %-12s %s\n", "quality", "seconds", "bytes", "decode (s)", "x real time");
    for (double fSeconds : {5.0, 20.0})
    {
        const std::vector<int16_t> samples = Music(fSeconds);
        for (float fQuality : {0.0f, 0.5f, 1.0f})
        {
            const std::vector<uint8_t> bytes = ToneFiles::Ogg(samples, 44100, 2, fQuality);
            const std::string path = SoundFixtures::Write("bench.ogg", bytes);
            // The reader lives for one round only, so it is gone before the next round writes
            // bench.ogg again.
            COggSoundRead reader;
            ASSERT_EQ(reader.Open(0, path.c_str()), S_OK);
            uint64_t nTotal = 0;
            const double fElapsed = DecodeWhole(reader, nTotal);
            // Two bytes per value: 5 s must give exactly 882000 bytes, with no padding or loss at
            // the end.
            EXPECT_EQ(nTotal, samples.size() * 2);
            std::printf("%-8.1f %-9.0f %-8zu %-12.3f %.0f\n", fQuality, fSeconds, bytes.size(), fElapsed,
                        fSeconds / fElapsed);
        }
    }
}

TEST(SoundBenchmark, ShippedOggDecodeTime)
{
    static const struct
    {
        WORD nId;
        const char* pszName;
    } kSounds[] = {{200, "Ashgrove_Hall.ogg"}, {0, "Ashgrove_Hall_ambient.ogg"}, {205, "crow.ogg"}};
    std::printf("%-26s %-9s %-9s %-12s %s\n", "sound", "channels", "seconds", "decode (s)", "x real time");
    for (const auto& sound : kSounds)
    {
        COggSoundRead reader;
        ASSERT_EQ(reader.Open(sound.nId, sound.pszName), S_OK) << sound.pszName;
        WAVEFORMATEX format{};
        reader.GetFormat(&format);
        uint64_t nTotal = 0;
        const double fElapsed = DecodeWhole(reader, nTotal);
        // The byte rate comes from the opened sound's own format, so the division holds for mono
        // and stereo and for different sample rates.
        const double fSeconds = double(nTotal) / format.nAvgBytesPerSec;
        EXPECT_NEAR(fSeconds, reader.GetDuration(), 0.1) << sound.pszName;
        std::printf("%-26s %-9u %-9.1f %-12.3f %.0f\n", sound.pszName, unsigned(format.nChannels), fSeconds, fElapsed,
                    fSeconds / fElapsed);
        reader.Close();
    }
}

void StreamWithBusyCores(double fSeconds)
{
    ASSERT_SOUND_DEVICE();
    COggStream stream;
    ASSERT_TRUE(stream.Init());
    // The track lasts 10 s: the 5 s run ends before its first loop join, the 60 s run crosses the
    // join several times.
    ASSERT_TRUE(stream.Open(0, SoundFixtures::Write("busy.ogg", ToneFiles::Ogg(Music(10.0), 44100, 2)).c_str()));
    stream.SetVolume(0);

    std::atomic<bool> bStop{false};
    std::vector<std::thread> busy;
    // hardware_concurrency may return 0 when the number is unknown; one thread is started even
    // then.
    const unsigned nCores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < nCores; ++i)
        busy.emplace_back(
            [&bStop]
            {
                // volatile keeps the compiler from removing a loop whose result nobody reads.
                volatile double x = 1.0;
                // Relaxed order is enough, since the flag hands over no other data.
                while (!bStop.load(std::memory_order_relaxed))
                    x = x * 1.0000001 + 1e-9;
            });
    ASSERT_TRUE(stream.Play(true));
    Sleep(DWORD(fSeconds * 1000));
    // The figures are read before Stop, after which the state would no longer be looped.
    const int nState = stream.GetState();
    const uint32_t nUnderruns = stream.GetUnderruns();
    const int64_t nMarginMs = stream.GetSoundStream()->GetSmallestQueuedMs();
    stream.Stop();
    // The threads leave their loops only once this is set, so it has to come before the joins.
    bStop = true;
    for (std::thread& thread : busy)
        thread.join();
    // Only the state is checked; underruns and margin are printed, because they depend on the
    // machine's load.
    EXPECT_EQ(nState, COggStream::kStateLooped);
    std::printf("looped %.0f s, %u busy threads: %u underruns, smallest queued margin %lld ms of a %u ms ring\n",
                fSeconds, nCores, nUnderruns, static_cast<long long>(nMarginMs),
                unsigned(stream.GetSoundStream()->GetRingSize() * 1000ull /
                         stream.GetSoundStream()->GetFormat().nAvgBytesPerSec));
}

TEST(SoundBenchmark, LoopedStreamWithEveryCoreBusy)
{
    StreamWithBusyCores(5.0);
}

TEST(SoundBenchmark, DISABLED_LoopedStreamWithEveryCoreBusyForAMinute)
{
    StreamWithBusyCores(60.0);
}
} // namespace
