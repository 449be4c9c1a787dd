#pragma once
// The renderer's timed texts over the scene (the help lines among them) on
// the list's own clock: each starts after a delay, fades in, stays for its
// display time and fades out. The application draws them each frame.

#include <string>
#include <vector>

#include "D3DApplication/OnScreenMessages.h"
#include "Engine/Utils/Timer.h"

class CMessageList
{
public:
    using Message = COnScreenMessages::Message;

    static constexpr float kFadeInTime = static_cast<float>(COnScreenMessages::kFadeIn);
    static constexpr float kFadeOutTime = static_cast<float>(COnScreenMessages::kFadeOut);

    // The clock runs at speed 1 under the parent.
    explicit CMessageList(CTimer* pParent);
    CMessageList(const CMessageList&) = delete;
    CMessageList& operator=(const CMessageList&) = delete;

    void Add(const std::string& text, float fDelay, float fDisplayTime, float x, float y, const float colour[4],
             float fScale);
    double GetTime();
    // Oldest first.
    std::vector<Message>& GetMessages() { return m_Messages.GetMessages(); }
    const std::vector<Message>& GetMessages() const { return m_Messages.GetMessages(); }
    COnScreenMessages& GetOnScreen() { return m_Messages; }

    float GetFadeInTime() const { return kFadeInTime; }
    float GetFadeOutTime() const { return kFadeOutTime; }
    // Pixels the text lies above and left of its black shadow.
    void SetShadowShift(float x, float y) { m_Messages.SetShadowOffsets(x, y); }

private:
    CLocalTimer m_Clock;
    COnScreenMessages m_Messages;
};
