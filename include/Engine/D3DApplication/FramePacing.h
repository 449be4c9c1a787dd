#pragma once
// The main loop's decisions about frames: how often one is shown, how fast
// they come, how the splash fades and how a picture is cropped for another
// monitor.

#include <windows.h>

#include <cstdint>
#include <memory>

class CMultimediaTimer;

// Without a known refresh rate (Xvfb and some drivers report 0) a monitor
// counts as 60 Hz.
constexpr uint32_t kAssumedRefreshRate = 60;

// The refresh rate, or the assumed one for 0.
uint32_t KnownRefreshRate(uint32_t nRefreshRate);
// 25 for a multiple of 25 Hz, else 30.
float MaxFrameRateForRefreshRate(uint32_t nRefreshRate);

// Lets a frame through every 1 / rate seconds of the multimedia clock (the
// global clock in testing mode). The time beyond a period carries into the
// next, so late passes keep the average.
class CFrameLimiter
{
public:
    CFrameLimiter();
    ~CFrameLimiter();

    // A rate of 0 or below counts as 30 frames per second; an infinite one
    // lets every pass through.
    bool IsDue(float fMaxFrameRate);

private:
    std::unique_ptr<CMultimediaTimer> m_pTimer; // made on the first call
};

// Frames per second over measurements of a little more than a second.
class CFrameRateCounter
{
public:
    CFrameRateCounter();
    ~CFrameRateCounter();

    // Counts one frame; at the end of a measurement writes the rate.
    void CountFrame(float& fFramesPerSecond);

private:
    std::unique_ptr<CMultimediaTimer> m_pTimer; // made on the first frame
    uint32_t m_nFrames = 0;
    double m_fMeasurementStart = 0.0;
};

// What the splash fade draws over a frame.
struct FadeDecision
{
    enum Action
    {
        None,
        DrawSplash,   // the splash picture at nSplashAlpha
        DrawQuad,     // the fade colour at fAlpha
        DeleteSplash, // fully faded in: the splash is no longer needed
    };
    Action action = None;
    float fAlpha = 0.0f;
    BYTE nSplashAlpha = 0;
};

FadeDecision DecideFade(float fFadeLevel, bool bSplashExists, bool bSplashReady);

// The centred part of a source picture with the destination's aspect ratio.
RECT CropToAspect(UINT nSourceWidth, UINT nSourceHeight, UINT nDestWidth, UINT nDestHeight);
