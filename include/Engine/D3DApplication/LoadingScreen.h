#pragma once
// The loading screen's and the F1 help's decisions and layout, apart from
// the device: when a progress call draws, the text it shows, where the logo
// and the hot-key lines go, and what an F1 press does.

#include <windows.h>

#include <d3dx9.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class COnScreenMessages;

namespace LoadingScreen
{
constexpr const char* kLoadingText = "Loading... %.1i%%";
// Seconds between two pictures of different percentages.
constexpr float kMinInterval = 0.05f;

// What one progress call does.
enum class Action
{
    Skip,        // nothing drawn
    Draw,        // a picture of the percentage
    ReleaseLogo, // past 100 % after the 100 % picture: the logo goes
};

struct Step
{
    Action action = Action::Skip;
    unsigned nPercent = 0;
};

// Counts the loading steps and throttles the pictures; the clock gives
// seconds (timeGetTime / 1000 unless a test gives another).
class CProgress
{
public:
    using Clock = std::function<float()>;
    static constexpr unsigned kNoneDrawn = 255;

    explicit CProgress(Clock clock = Clock());

    Step Advance(unsigned nSteps);
    void SetTotal(unsigned nTotal) { m_nTotal = nTotal; }
    unsigned GetStep() const { return m_nStep; }
    unsigned GetTotal() const { return m_nTotal; }

private:
    Clock m_Clock;
    unsigned m_nStep = 0;
    unsigned m_nTotal = 0;
    unsigned m_nLastPercent = kNoneDrawn;
    float m_fLastTime = 0.0f;
    bool m_bStarted = false;
};

// The translated loading text with the percentage; a translation that is
// not one integer conversion (and "%%") falls back to the English text.
std::string FormatLoadingText(const std::string& translated, unsigned nPercent);

// The logo: "logo.jpg" in the working folder, else the program's RCDATA
// resource 104; its image size in the information. Counted by the state
// cache; null when neither loads.
IDirect3DTexture9* LoadLogo(D3DXIMAGE_INFO& info);

// The logo's rectangle: scaled to a 1080-line (or, on narrow monitors,
// 1920-column) screen, centred, its bottom no lower than fLowestBottom.
RECT PlaceLogo(unsigned nImageWidth, unsigned nImageHeight, unsigned nWidth, unsigned nHeight, float fMonitorAspect,
               float fLowestBottom);

// The width factor of the help and interface texts for a back buffer this
// wide.
float HelpTextScale(unsigned nWidth);

struct HotKeyText
{
    std::string label; // "F1"
    std::string text;  // "- Help"
};

struct HotKeyLine
{
    const HotKeyText* pKey = nullptr;
    int nLabelX = 0;
    int nTextX = 0;
    int nY = 0; // the line's bottom edge
};

// Pixel positions of the lines of the keys that have both a label and a
// text, from 1024 × 768 units: the label at x, the text a gap further,
// lines one step apart from y.
std::vector<HotKeyLine> LayOutHotKeys(const std::vector<HotKeyText>& keys, float x, float fGap, float y, float fStep,
                                      unsigned nWidth, unsigned nHeight);

// The F1 help: posts the hot-key lines as messages that come one after
// the other, or fades the shown ones out.
class CHelp
{
public:
    static constexpr double kFirstDisplay = 7.0;
    static constexpr double kDelayStep = 0.1;
    static constexpr double kDisplayStep = 0.25;

    enum class Press
    {
        Posted,
        FadedOut,
        Ignored,
    };

    // fClock: the help clock; fListClock: the message list's clock. The
    // help clock is reset by a posting (to 0) and moved by a fade-out.
    Press OnPress(double& fClock, double fListClock, COnScreenMessages& messages, const std::vector<HotKeyText>& keys,
                  uint32_t nColour, float fFontScale, int nVerticalOffset, unsigned nWidth, unsigned nHeight);

private:
    bool m_bNeverShown = true;
    double m_fLastDelay = 0.0;
    double m_fLastDisplay = kFirstDisplay;
};
} // namespace LoadingScreen
