#include "D3DApplication/MessageList.h"

CMessageList::CMessageList(CTimer* pParent) : m_Clock(pParent, 1.0f) {}

void CMessageList::Add(const std::string& text, float fDelay, float fDisplayTime, float x, float y,
                       const float colour[4], float fScale)
{
    m_Messages.Add(GetTime(), text, fDelay, fDisplayTime, x, y, colour, fScale);
}

double CMessageList::GetTime()
{
    return m_Clock.GetTime();
}
