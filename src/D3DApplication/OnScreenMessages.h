#pragma once
// Texts shown for a while over the scene (the F1 help, notices): each
// fades in, stays and fades out, drawn with a black shadow under it. The
// caller gives the list's clock; drawing hands out the texts to add to the
// interface text batch.

#include <string>
#include <vector>

class COnScreenMessages
{
public:
    static constexpr double kFadeIn = 0.25;
    static constexpr double kFadeOut = 0.25;

    struct Message
    {
        std::string text;
        double fStart = 0.0;   // list clock at which it shows
        double fDisplay = 0.0; // seconds from its start to its end
        float x = 0.0f;
        float y = 0.0f;
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        float fScale = 1.0f;
        int nOpacity = 0; // 0 to 255, as last drawn
    };

    // One text to add to the batch: position, RGBA and scale.
    struct DrawnText
    {
        std::string text;
        float x = 0.0f;
        float y = 0.0f;
        float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float fScale = 1.0f;
    };

    void Add(double fNow, const std::string& text, double fDelay, double fDisplay, float x, float y,
             const float colour[4], float fScale);
    // In pixels; the text is drawn at its position minus these, its shadow
    // at the position.
    void SetShadowOffsets(float x, float y);
    // Drops the messages that ended, then appends shadow and text of each
    // one that has started.
    void Draw(double fNow, std::vector<DrawnText>& texts);
    // Moves every start earlier by the seconds.
    void MoveStartsEarlier(double fSeconds);
    // The opacity of the oldest message; 0 when there is none.
    int GetFirstOpacity() const;

    const std::vector<Message>& GetMessages() const { return m_Messages; }
    std::vector<Message>& GetMessages() { return m_Messages; }
    void Clear() { m_Messages.clear(); }

    // 0 to 1 at that time of a message's display.
    static double FadeFactor(double fElapsed, double fDisplay);

private:
    std::vector<Message> m_Messages;
    float m_fShadowX = 0.0f;
    float m_fShadowY = 0.0f;
};
