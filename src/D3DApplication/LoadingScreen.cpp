#include "Engine/D3DApplication/LoadingScreen.h"

#include "D3DApplication/OnScreenMessages.h"
#include "Engine/Graphics/DeviceStateCache.h"

#include <mmsystem.h>

#include <cstdio>

LoadingScreen::CProgress::CProgress(Clock clock) : m_Clock(std::move(clock))
{
    if (!m_Clock)
        m_Clock = [] { return static_cast<float>(timeGetTime()) / 1000.0f; };
}

LoadingScreen::Step LoadingScreen::CProgress::Advance(unsigned nSteps)
{
    const float fNow = m_Clock();
    if (!m_bStarted)
    {
        m_bStarted = true;
        m_fLastTime = fNow - 1.0f;
    }
    m_nStep += nSteps;

    Step step;
    // No steps announced: loading counts as complete.
    step.nPercent = m_nTotal == 0
                        ? 100u
                        : static_cast<unsigned>(static_cast<float>(m_nStep) / static_cast<float>(m_nTotal) * 100.0f);
    if (m_nStep > m_nTotal)
    {
        if (m_nLastPercent != kNoneDrawn && m_nLastPercent > 99)
        {
            step.action = Action::ReleaseLogo;
            return step;
        }
        step.nPercent = 100;
    }
    if (fNow - m_fLastTime > kMinInterval)
    {
        if (step.nPercent > 100 || (step.nPercent == m_nLastPercent && step.nPercent != 100))
            return step;
    }
    else if (step.nPercent != 100)
        return step;
    m_fLastTime = fNow;
    m_nLastPercent = step.nPercent;
    step.action = Action::Draw;
    return step;
}

namespace
{
// Exactly one integer conversion ("%[flags][width][.precision](d|i)") and
// otherwise only "%%".
bool IsOneIntegerFormat(const std::string& format)
{
    int nConversions = 0;
    for (size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] != '%')
            continue;
        if (++i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::string("-+ #0").find(format[i]) != std::string::npos)
            ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            ++i;
        if (i < format.size() && format[i] == '.')
        {
            ++i;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                ++i;
        }
        if (i >= format.size() || (format[i] != 'd' && format[i] != 'i'))
            return false;
        ++nConversions;
    }
    return nConversions == 1;
}
} // namespace

std::string LoadingScreen::FormatLoadingText(const std::string& translated, unsigned nPercent)
{
    const std::string& format = IsOneIntegerFormat(translated) ? translated : std::string(kLoadingText);
    char szText[512] = {};
    std::snprintf(szText, sizeof(szText), format.c_str(), static_cast<int>(nPercent));
    return szText;
}

IDirect3DTexture9* LoadingScreen::LoadLogo(D3DXIMAGE_INFO& info)
{
    constexpr int kLogoResource = 104;
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    IDirect3DTexture9* pTexture = nullptr;
    if (SUCCEEDED(cache.CreateTextureFromFileEx("logo.jpg", D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                                nullptr, &pTexture)))
        return pTexture;
    if (SUCCEEDED(cache.CreateTextureFromResourceEx(
            GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kLogoResource), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1,
            0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &pTexture)))
        return pTexture;
    return nullptr;
}

RECT LoadingScreen::PlaceLogo(unsigned nImageWidth, unsigned nImageHeight, unsigned nWidth, unsigned nHeight,
                              float fMonitorAspect, float fLowestBottom)
{
    const float fScale =
        fMonitorAspect > 1.0f ? static_cast<float>(nHeight) / 1080.0f : static_cast<float>(nWidth) / 1920.0f;
    const LONG nLogoWidth = static_cast<LONG>(static_cast<float>(nImageWidth) * fScale);
    const LONG nLogoHeight = static_cast<LONG>(static_cast<float>(nImageHeight) * fScale);
    RECT rect;
    rect.left = static_cast<LONG>((static_cast<float>(nWidth) - static_cast<float>(nLogoWidth)) * 0.5f);
    rect.top = static_cast<LONG>((static_cast<float>(nHeight) - static_cast<float>(nLogoHeight)) * 0.5f);
    rect.right = rect.left + nLogoWidth;
    rect.bottom = rect.top + nLogoHeight;
    if (static_cast<float>(rect.bottom) > fLowestBottom)
    {
        rect.bottom = static_cast<LONG>(fLowestBottom);
        rect.top = rect.bottom - nLogoHeight;
    }
    return rect;
}

float LoadingScreen::HelpTextScale(unsigned nWidth)
{
    if (nWidth <= 640)
        return 1.5f;
    if (nWidth <= 800)
        return 1.35f;
    if (nWidth <= 1024)
        return 1.2f;
    if (nWidth <= 1280)
        return 1.1f;
    return 1.0f;
}

std::vector<LoadingScreen::HotKeyLine> LoadingScreen::LayOutHotKeys(const std::vector<HotKeyText>& keys, float x,
                                                                    float fGap, float y, float fStep, unsigned nWidth,
                                                                    unsigned nHeight)
{
    const float fWidth = static_cast<float>(nWidth);
    const float fHeight = static_cast<float>(nHeight);
    const int nLabelX = static_cast<int>(x * fWidth / 1024.0f);
    const int nTextX = static_cast<int>(fWidth / 1024.0f * fGap + static_cast<float>(nLabelX));
    const int nStep = static_cast<int>(fStep * fHeight / 768.0f + 2.0f * HelpTextScale(nWidth));
    int nY = static_cast<int>(y * fHeight / 768.0f);
    std::vector<HotKeyLine> lines;
    for (const HotKeyText& key : keys)
    {
        if (key.label.empty() || key.text.empty())
            continue;
        lines.push_back({&key, nLabelX, nTextX, nY});
        nY += nStep;
    }
    return lines;
}

LoadingScreen::CHelp::Press LoadingScreen::CHelp::OnPress(double& fClock, double fListClock,
                                                          COnScreenMessages& messages,
                                                          const std::vector<HotKeyText>& keys, uint32_t nColour,
                                                          float fFontScale, int nVerticalOffset, unsigned nWidth,
                                                          unsigned nHeight)
{
    if (!m_bNeverShown && fClock <= kFirstDisplay)
    {
        const double fShownFrom = COnScreenMessages::kFadeIn + m_fLastDelay;
        const double fShownUntil = m_fLastDelay + m_fLastDisplay - COnScreenMessages::kFadeOut;
        if (fClock <= fShownFrom || fClock >= fShownUntil)
            return Press::Ignored;
        // Every line as far on as the last one's fade-out start.
        const double fAhead = fShownUntil - fClock;
        messages.MoveStartsEarlier(fAhead);
        fClock += fAhead;
        return Press::FadedOut;
    }

    const float colour[4] = {static_cast<float>((nColour >> 16) & 0xFF) / 255.0f,
                             static_cast<float>((nColour >> 8) & 0xFF) / 255.0f,
                             static_cast<float>(nColour & 0xFF) / 255.0f, 1.0f};
    double fDelay = 0.0;
    double fDisplay = kFirstDisplay;
    for (const HotKeyLine& line :
         LayOutHotKeys(keys, 37.0f, 20.0f, static_cast<float>(nVerticalOffset + 100), 15.0f, nWidth, nHeight))
    {
        m_fLastDelay = fDelay;
        m_fLastDisplay = fDisplay;
        messages.Add(fListClock, line.pKey->label, fDelay, fDisplay, static_cast<float>(line.nLabelX),
                     static_cast<float>(line.nY), colour, fFontScale);
        messages.Add(fListClock, line.pKey->text, fDelay, fDisplay, static_cast<float>(line.nTextX),
                     static_cast<float>(line.nY), colour, fFontScale);
        fDelay += kDelayStep;
        fDisplay -= kDisplayStep;
    }
    m_bNeverShown = false;
    fClock = 0.0;
    return Press::Posted;
}
