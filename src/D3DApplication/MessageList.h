#pragma once
// The timed texts shown over the scene (the help lines among them): each
// starts after a delay on the list's own clock, fades in, stays for its
// display time and fades out. The application draws them each frame.

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Utils/Timer.h"

class CMessageList
{
public:
    struct Message
    {
        std::string text;
        double fStart = 0.0;       // seconds on the list's clock
        float fDisplayTime = 0.0f; // seconds, fades included
        float x = 0.0f;
        float y = 0.0f;
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // r, g, b, a
        float fScale = 1.0f;
        uint8_t nOpacity = 0; // 0..255, as last drawn
    };

    static constexpr float kFadeInTime = 0.25f;
    static constexpr float kFadeOutTime = 0.25f;

    // The clock runs at speed 1 under the parent.
    explicit CMessageList(CTimer* pParent);
    CMessageList(const CMessageList&) = delete;
    CMessageList& operator=(const CMessageList&) = delete;

    void Add(const std::string& text, float fDelay, float fDisplayTime, float x, float y, const float colour[4],
             float fScale);
    double GetTime();
    // Oldest first.
    std::vector<Message>& GetMessages() { return m_Messages; }
    const std::vector<Message>& GetMessages() const { return m_Messages; }

    float GetFadeInTime() const { return m_fFadeInTime; }
    float GetFadeOutTime() const { return m_fFadeOutTime; }
    // Screen units the black shadow lies below and right of each text.
    void SetShadowShift(float x, float y);
    float GetShadowShiftX() const { return m_fShadowShiftX; }
    float GetShadowShiftY() const { return m_fShadowShiftY; }

private:
    float m_fFadeInTime = kFadeInTime;
    float m_fFadeOutTime = kFadeOutTime;
    float m_fShadowShiftX = 0.8f;
    float m_fShadowShiftY = 0.9f;
    CLocalTimer m_Clock;
    std::vector<Message> m_Messages;
};
