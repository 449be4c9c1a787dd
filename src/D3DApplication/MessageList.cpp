#include "D3DApplication/MessageList.h"

#include <algorithm>

CMessageList::CMessageList(CTimer* pParent) : m_Clock(pParent, 1.0f) {}

void CMessageList::Add(const std::string& text, float fDelay, float fDisplayTime, float x, float y,
                       const float colour[4], float fScale)
{
    Message message;
    message.text = text;
    message.fStart = GetTime() + fDelay;
    message.fDisplayTime = fDisplayTime;
    message.x = x;
    message.y = y;
    std::copy(colour, colour + 4, message.colour);
    message.fScale = fScale;
    m_Messages.push_back(std::move(message));
}

double CMessageList::GetTime()
{
    return m_Clock.GetTime();
}

void CMessageList::SetShadowShift(float x, float y)
{
    m_fShadowShiftX = x;
    m_fShadowShiftY = y;
}
