#include "D3DApplication/OnScreenMessages.h"

#include <algorithm>

void COnScreenMessages::Add(double fNow, const std::string& text, double fDelay, double fDisplay, float x, float y,
                            const float colour[4], float fScale)
{
    Message message;
    message.text = text;
    message.fStart = fNow + fDelay;
    message.fDisplay = fDisplay;
    message.x = x;
    message.y = y;
    std::copy(colour, colour + 4, message.colour);
    message.fScale = fScale;
    m_Messages.push_back(std::move(message));
}

void COnScreenMessages::SetShadowOffsets(float x, float y)
{
    m_fShadowX = x;
    m_fShadowY = y;
}

double COnScreenMessages::FadeFactor(double fElapsed, double fDisplay)
{
    if (fElapsed < 0.0 || fElapsed > fDisplay)
        return 0.0;
    double fFactor = 1.0;
    if (fElapsed < kFadeIn)
        fFactor = fElapsed / kFadeIn;
    if (fDisplay - fElapsed < kFadeOut)
        fFactor = std::min(fFactor, (fDisplay - fElapsed) / kFadeOut);
    return fFactor;
}

void COnScreenMessages::Draw(double fNow, std::vector<DrawnText>& texts)
{
    m_Messages.erase(std::remove_if(m_Messages.begin(), m_Messages.end(),
                                    [fNow](const Message& message)
                                    { return fNow - message.fStart > message.fDisplay; }),
                     m_Messages.end());
    for (Message& message : m_Messages)
    {
        const double fElapsed = fNow - message.fStart;
        if (fElapsed < 0.0)
            continue;
        const double fFactor = FadeFactor(fElapsed, message.fDisplay);
        const float fAlpha = static_cast<float>(message.colour[3] * fFactor);
        DrawnText shadow;
        shadow.text = message.text;
        shadow.x = message.x;
        shadow.y = message.y;
        shadow.colour[3] = fAlpha;
        shadow.fScale = message.fScale;
        DrawnText text = shadow;
        text.x -= m_fShadowX;
        text.y -= m_fShadowY;
        std::copy(message.colour, message.colour + 3, text.colour);
        texts.push_back(std::move(shadow));
        texts.push_back(std::move(text));
        message.nOpacity = static_cast<int>(fFactor * 255.0);
    }
}

void COnScreenMessages::MoveStartsEarlier(double fSeconds)
{
    for (Message& message : m_Messages)
        message.fStart -= fSeconds;
}

int COnScreenMessages::GetFirstOpacity() const
{
    return m_Messages.empty() ? 0 : m_Messages.front().nOpacity;
}
