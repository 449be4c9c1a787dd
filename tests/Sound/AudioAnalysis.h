#pragma once
// Measures on recorded 16-bit stereo at 44100 Hz: where sound is, how
// loud, and whether it breaks off.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace AudioAnalysis
{
constexpr double kRate = 44100.0;
// Well above the null sink's silence (exact zeros), well below any tone.
constexpr int kQuiet = 300;

// Frames [nBegin, nEnd) of the left channel.
struct Span
{
    size_t nBegin = 0;
    size_t nEnd = 0;
    double Seconds() const { return double(nEnd - nBegin) / kRate; }
    bool Empty() const { return nEnd <= nBegin; }
};

inline int Left(const std::vector<int16_t>& samples, size_t nFrame)
{
    return samples[2 * nFrame];
}

inline int Right(const std::vector<int16_t>& samples, size_t nFrame)
{
    return samples[2 * nFrame + 1];
}

// Runs of sound separated by at least fGapSeconds of quiet.
inline std::vector<Span> Sounds(const std::vector<int16_t>& samples, double fGapSeconds = 0.05)
{
    std::vector<Span> spans;
    const size_t nFrames = samples.size() / 2;
    const size_t nGap = size_t(fGapSeconds * kRate);
    size_t nLastLoud = 0;
    bool bOpen = false;
    for (size_t i = 0; i < nFrames; ++i)
    {
        if (std::abs(Left(samples, i)) <= kQuiet)
            continue;
        if (bOpen && i - nLastLoud > nGap)
        {
            spans.back().nEnd = nLastLoud + 1;
            bOpen = false;
        }
        if (!bOpen)
        {
            spans.push_back({i, i + 1});
            bOpen = true;
        }
        nLastLoud = i;
    }
    if (bOpen)
        spans.back().nEnd = nLastLoud + 1;
    return spans;
}

// Where each span starts and how long it lasts, for failure messages.
inline std::string Describe(const std::vector<Span>& spans)
{
    std::string text;
    for (const Span& span : spans)
        text += std::to_string(span.nBegin / kRate) + " s +" + std::to_string(span.Seconds()) + " s\n";
    return text;
}

// What LevelDb gives a span without sound.
constexpr double kNoLevel = -200.0;

// RMS of the left channel in dB of full scale, over the middle of the span
// (its edges may be fading in or out), leaving out the sink's holes.
inline double LevelDb(const std::vector<int16_t>& samples, Span span)
{
    const size_t nTrim = (span.nEnd - span.nBegin) / 5;
    double fSum = 0.0;
    size_t nCount = 0;
    for (size_t i = span.nBegin + nTrim; i < span.nEnd - nTrim; ++i)
    {
        // Digital silence in both channels is a hole of the sink, not sound.
        if (Left(samples, i) == 0 && Right(samples, i) == 0)
            continue;
        fSum += double(Left(samples, i)) * Left(samples, i);
        ++nCount;
    }
    return nCount ? 10.0 * std::log10(fSum / nCount / (32768.0 * 32768.0)) : kNoLevel;
}

// The longest run of quiet frames inside the span, in seconds.
inline double LongestQuiet(const std::vector<int16_t>& samples, Span span)
{
    size_t nRun = 0;
    size_t nLongest = 0;
    for (size_t i = span.nBegin; i < span.nEnd; ++i)
    {
        nRun = std::abs(Left(samples, i)) <= kQuiet / 10 ? nRun + 1 : 0;
        if (nRun > nLongest)
            nLongest = nRun;
    }
    return double(nLongest) / kRate;
}

// When Wine's mixer falls behind (every core busy), the sink drops what was
// playing and records digital silence in both channels instead, whatever
// played. A hole is such a run of 0.5 ms up to fMaxSeconds.
// With a reference tone in the right channel (CReferenceTone) every silence
// of both channels is such a hole, while a hole of the sound under test keeps
// the reference and so stays.
constexpr int kHoleMark = 4 * kQuiet;
// Without a reference: seen up to about 50 ms with every core busy, and
// shorter than every pause between sounds that the tests measure.
constexpr double kLongestSinkHole = 0.15;

// Whether the left channel sounds within a millisecond before frame nEnd
// (bBefore) or from frame nBegin on.
inline bool LeftSoundsNear(const std::vector<int16_t>& samples, size_t nAt, bool bBefore)
{
    const size_t nFrames = samples.size() / 2;
    const size_t nReach = size_t(0.001 * kRate);
    const size_t nBegin = bBefore ? (nAt > nReach ? nAt - nReach : 0) : nAt;
    const size_t nEnd = bBefore ? nAt : std::min(nFrames, nAt + nReach);
    for (size_t i = nBegin; i < nEnd; ++i)
        if (std::abs(Left(samples, i)) > kQuiet)
            return true;
    return false;
}

// The recording with the holes inside a sound of the left channel marked as
// sound, so that spans and quiet stretches see what was played rather than
// what the sink dropped; the frames keep their places. Levels are measured
// on the recording itself (LevelDb leaves the holes out).
inline std::vector<int16_t> FillSinkHoles(std::vector<int16_t> samples, double fMaxSeconds)
{
    const size_t nMin = size_t(0.0005 * kRate);
    const size_t nMax = size_t(fMaxSeconds * kRate);
    const size_t nFrames = samples.size() / 2;
    size_t nRun = 0;
    for (size_t i = 0; i <= nFrames; ++i)
    {
        if (i < nFrames && Left(samples, i) == 0 && Right(samples, i) == 0)
        {
            ++nRun;
            continue;
        }
        const size_t nBegin = i - nRun;
        if (nRun >= nMin && nRun <= nMax && LeftSoundsNear(samples, nBegin, true) && LeftSoundsNear(samples, i, false))
            std::fill(samples.begin() + 2 * nBegin, samples.begin() + 2 * i, int16_t(kHoleMark));
        nRun = 0;
    }
    return samples;
}

// The longest quiet of the left channel while the reference in the right
// sounds on: a hole the sound under test made.
inline double LongestQuietOfOurs(const std::vector<int16_t>& samples, Span span)
{
    size_t nRun = 0;
    size_t nReference = 0;
    size_t nLongest = 0;
    for (size_t i = span.nBegin; i <= span.nEnd; ++i)
    {
        if (i < span.nEnd && std::abs(Left(samples, i)) <= kQuiet / 10)
        {
            ++nRun;
            nReference += std::abs(Right(samples, i)) > kQuiet / 10 ? 1 : 0;
            continue;
        }
        if (2 * nReference > nRun && nRun > nLongest)
            nLongest = nRun;
        nRun = 0;
        nReference = 0;
    }
    return double(nLongest) / kRate;
}
} // namespace AudioAnalysis
