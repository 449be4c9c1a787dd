#pragma once
// Time in seconds. One global clock per program, advanced once a frame by
// the framework: real time over the performance counter (or the multimedia
// timer), or, in the debug mode, a fixed step per frame so that a run
// repeats exactly. Animated objects own local timers under it.

#include <windows.h>

#include <cstdint>

class CTimer
{
public:
    virtual void SetSpeed(float) {}
    virtual double GetSpeed() { return 0.0; }
    virtual void UpdateFrame() {}
    virtual double GetTime() = 0;
    virtual void Reset(float) {}
    virtual double GetFrameTime() { return 0.0; }
    virtual double GetAverageFrameTime() { return 0.0; }
    virtual void SetFrameTime(float) {}
    virtual void Pause() {}
    virtual void Resume() {}

protected:
    // Timers are members of their owners or live for the whole run; none is
    // deleted through this base.
    ~CTimer() = default;
};

// Holds a timer resolution of the given milliseconds while it lives; a
// period of 0 (unknown) holds none.
class CTimerPeriod
{
public:
    explicit CTimerPeriod(uint32_t nPeriod);
    ~CTimerPeriod();
    CTimerPeriod(const CTimerPeriod&) = delete;
    CTimerPeriod& operator=(const CTimerPeriod&) = delete;

private:
    uint32_t m_nPeriod;
};

// Milliseconds of timeGetTime, raised to the finest resolution around each
// reading only.
class CMultimediaTimer : public CTimer
{
public:
    CMultimediaTimer();

    // Continues from the current time, at the new rate from now on.
    void SetSpeed(float fSpeed) override;
    double GetSpeed() override { return m_fSpeed; }
    double GetTime() override;
    void Reset(float fTime) override;

private:
    uint32_t ReadNow() const;

    uint32_t m_nStart = 0;
    uint32_t m_nPeriod = 0;
    float m_fOffset = 0.0f;
    float m_fSpeed = 1.0f;
};

class CQueryPerformanceTimer : public CTimer
{
public:
    CQueryPerformanceTimer();

    double GetTime() override;
    void Reset(float fTime) override;

private:
    int64_t m_nStart = 0;
    int64_t m_nFrequency = 0;
    double m_fSecondsPerCount = 0.0;
    float m_fOffset = 0.0f;
};

// The real global clock over a hardware timer. Its time moves only in
// UpdateFrame (and Reset): every reader in one frame sees the same value.
template <class THardwareTimer>
class CGlobalRealTimer : public CTimer
{
public:
    CGlobalRealTimer() { m_fLastHardwareTime = m_Hardware.GetTime(); }

    // Applies from the next frame.
    void SetSpeed(float fSpeed) override { m_fSpeed = fSpeed; }
    double GetSpeed() override { return m_fSpeed; }
    void UpdateFrame() override
    {
        if (m_bPaused)
            return;
        const double fHardwareTime = m_Hardware.GetTime();
        ++m_nFrameCount;
        m_fFrameTime = (fHardwareTime - m_fLastHardwareTime) * m_fSpeed;
        m_fLastHardwareTime = fHardwareTime;
        m_fTime += m_fFrameTime;
    }
    double GetTime() override { return m_fTime; }
    // Keeps the paused state.
    void Reset(float fTime) override
    {
        m_fTime = fTime;
        m_fTimeAtReset = fTime;
        m_fFrameTime = 0.0;
        m_fLastHardwareTime = m_Hardware.GetTime();
        m_nFrameCount = 0;
    }
    double GetFrameTime() override { return m_fFrameTime; }
    double GetAverageFrameTime() override
    {
        return m_nFrameCount == 0 ? 0.0 : (m_fTime - m_fTimeAtReset) / m_nFrameCount;
    }
    void SetFrameTime(float fFrameTime) override { m_fFrameTime = fFrameTime; }
    void Pause() override
    {
        m_bPaused = true;
        m_fFrameTime = 0.0;
    }
    // The paused interval never enters the time nor the frame count.
    void Resume() override
    {
        m_bPaused = false;
        m_fLastHardwareTime = m_Hardware.GetTime();
    }

private:
    double m_fSpeed = 1.0;
    double m_fTime = 0.0;
    double m_fLastHardwareTime = 0.0;
    double m_fFrameTime = 0.0;
    THardwareTimer m_Hardware;
    bool m_bPaused = false;
    uint32_t m_nFrameCount = 0;
    double m_fTimeAtReset = 0.0;
};

// Advances by a fixed step per frame, whatever the real time.
class CGlobalDebugTimer : public CTimer
{
public:
    // Sets the step.
    void SetSpeed(float fStep) override { m_fStep = fStep; }
    void UpdateFrame() override { m_fTime += m_fStep; }
    double GetTime() override { return m_fTime; }
    void Reset(float fTime) override { m_fTime = fTime; }
    double GetFrameTime() override { return m_fStep; }

private:
    // The float 0.01, as the step has always been.
    double m_fStep = 0.01f;
    double m_fTime = 0.0;
};

// Runs at its own speed relative to a parent that outlives it. Each read
// takes in the parent's progress since the previous one; speed 0 stops it.
class CLocalTimer : public CTimer
{
public:
    explicit CLocalTimer(CTimer* pParent, float fSpeed = 1.0f, float fTime = 0.0f);

    // The time so far counts at the old speed.
    void SetSpeed(float fSpeed) override;
    double GetSpeed() override { return m_fSpeed; }
    double GetTime() override;
    void Reset(float fTime) override;
    double GetFrameTime() override;
    double GetAverageFrameTime() override;

protected:
    float m_fSpeed;
    double m_fTime;
    double m_fParentTime;
    CTimer* m_pParent; // not owned
};

// A local timer whose speed change covers the whole parent interval since
// the last read, and whose time can be moved.
class CAdjustableLocalTimer : public CLocalTimer
{
public:
    explicit CAdjustableLocalTimer(CTimer* pParent) : CLocalTimer(pParent) {}

    void SetSpeed(float fSpeed) override { m_fSpeed = fSpeed; }
    void AdjustTime(float fDelta) { m_fTime += fDelta; }
};

constexpr int kTimerModeReal = 0;
constexpr int kTimerModeDebug = 1;

// The global clock of the current mode, made on first request and kept for
// the whole run; null in an unknown mode before a real clock exists.
CTimer* GetGlobalTimer();
// Set once, before the first timer exists.
void SetGlobalTimerMode(int nMode);
int GetGlobalTimerMode();

// The platform clocks below, or, in the debug mode, the global clock's time
// counted from 2022-08-01 01:35:25.
void TimerGetLocalTime(SYSTEMTIME* pTime);
void TimerGetSystemTime(SYSTEMTIME* pTime);
int64_t TimerTime64();
DWORD TimerGetTime();
void TimerGetSystemTimeAsFileTime(FILETIME* pTime);
BOOL TimerQueryPerformanceCounter(LARGE_INTEGER* pCount);
BOOL TimerQueryPerformanceFrequency(LARGE_INTEGER* pFrequency);

// The hardware counters behind the real clocks; tests put fakes here.
struct HardwareClock
{
    DWORD(WINAPI* pfnTimeGetTime)();
    BOOL(WINAPI* pfnQueryPerformanceCounter)(LARGE_INTEGER*);
    BOOL(WINAPI* pfnQueryPerformanceFrequency)(LARGE_INTEGER*);
};

// Null restores the platform's counters. Set before timers are made.
void SetHardwareClock(const HardwareClock* pClock);
