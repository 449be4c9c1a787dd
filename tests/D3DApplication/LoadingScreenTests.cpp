// The loading screen's throttle on an injected clock, its text and logo
// placement, the hot-key layout, the F1 help's presses and the on-screen
// messages' fades.

#include "Engine/D3DApplication/LoadingScreen.h"
#include "D3DApplication/OnScreenMessages.h"

#include <gtest/gtest.h>

#include <vector>

using namespace LoadingScreen;

namespace
{
// Supplies the time that the loading progress reads, so a test decides how many milliseconds lie
// between two steps. The other functions take time, screen size and texts as arguments and are
// checked against positions and opacities worked out by hand. The help test joins the parts: a key
// press lays out the hot keys, posts them as on-screen messages and later shifts those messages in
// time.
struct FakeClock
{
    float fNow = 100.0f;
    // The function returned refers to this object and reads fNow at each call, so the FakeClock
    // must outlive the progress object and stay where it is. The tests declare it first for that
    // reason.
    CProgress::Clock Get()
    {
        return [this] { return fNow; };
    }
};

// Two of the five entries lack a label or a text and must be skipped, which leaves three lines:
// F1, M and P.
const std::vector<HotKeyText> kKeys = {
    {"F1", "- Help"}, {"F", ""}, {"", "- Nothing"}, {"M", "- Mute"}, {"P", "- Screenshot"}};
} // namespace

TEST(LoadingProgress, ThrottlesPicturesOfTheSamePercentage)
{
    FakeClock clock;
    CProgress progress(clock.Get());
    // With 200 steps one step is half a percent, so the first one still shows 0 % and the second
    // reaches 1 %.
    progress.SetTotal(200);

    Step step = progress.Advance(1);
    EXPECT_EQ(step.action, Action::Draw) << "the first call draws";
    EXPECT_EQ(step.nPercent, 0u);

    clock.fNow += 0.01f;
    EXPECT_EQ(progress.Advance(1).action, Action::Skip) << "1 %, within 50 ms";
    clock.fNow += 0.1f;
    // Advancing by 0 adds no step but still asks for a decision, so the 1 % skipped before is
    // drawn now that the time has passed.
    step = progress.Advance(0);
    EXPECT_EQ(step.action, Action::Draw) << "1 % after 50 ms: changed";
    EXPECT_EQ(step.nPercent, 1u);
    clock.fNow += 0.1f;
    EXPECT_EQ(progress.Advance(0).action, Action::Skip) << "the same 1 % after 50 ms";

    // This brings the count to 199 of 200, which is 99 %, and draws a picture. The last step
    // therefore comes only 10 ms after one and tests that 100 % is exempt from the wait.
    progress.Advance(197);
    clock.fNow += 0.01f;
    step = progress.Advance(1);
    EXPECT_EQ(step.nPercent, 100u);
    EXPECT_EQ(step.action, Action::Draw) << "100 %, 10 ms after a picture";

    clock.fNow += 0.01f;
    EXPECT_EQ(progress.Advance(100000).action, Action::ReleaseLogo) << "past 100 % after the 100 % picture";
}

TEST(LoadingProgress, PastTheTotalBeforeA100PercentPictureShows100)
{
    FakeClock clock;
    CProgress progress(clock.Get());
    progress.SetTotal(10);
    progress.Advance(5);
    clock.fNow += 0.01f;
    // The count is far past the total, yet the logo is not released, because no picture has shown
    // 100 % so far. The percentage is held to 100.
    const Step step = progress.Advance(100000);
    EXPECT_EQ(step.action, Action::Draw);
    EXPECT_EQ(step.nPercent, 100u);
}

TEST(LoadingProgress, NoAnnouncedStepsMeans100Percent)
{
    // Without SetTotal there is nothing to divide by. Even a first step of 0 must give 100 % and a
    // picture, and the step after it releases the logo.
    for (unsigned nFirst : {0u, 1u})
    {
        FakeClock clock;
        CProgress progress(clock.Get());
        const Step step = progress.Advance(nFirst);
        EXPECT_EQ(step.action, Action::Draw) << nFirst;
        EXPECT_EQ(step.nPercent, 100u) << nFirst;
        clock.fNow += 0.01f;
        EXPECT_EQ(progress.Advance(1).action, Action::ReleaseLogo) << nFirst;
    }
}

TEST(LoadingText, TranslationsWithOneIntegerConversion)
{
    // A translation is used as a format only if it holds exactly one integer conversion; otherwise
    // the English text is used. With the single integer passed, %s would take the number for a
    // pointer, a second %i would read an argument that does not exist, and %n would write to
    // memory. A doubled percent sign is not a conversion, and widths such as %3i are kept.
    const struct
    {
        const char* pszTranslated;
        const char* pszText;
    } cases[] = {
        {"Loading... %.1i%%", "Loading... 42%"}, {"Laden... %d %%", "Laden... 42 %"},
        {"%3i%% geladen", " 42% geladen"},       {"Loading %s", "Loading... 42%"},
        {"%i of %i", "Loading... 42%"},          {"No number", "Loading... 42%"},
        {"Broken %", "Loading... 42%"},          {"%n", "Loading... 42%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatLoadingText(c.pszTranslated, 42), c.pszText) << c.pszTranslated;
}

TEST(LoadingLogo, CentredScaledAndHeldAboveTheBar)
{
    // 1920 × 1080 on a wide monitor: scale 1, centred.
    RECT rect = PlaceLogo(800, 300, 1920, 1080, 1.78f, 450.0f * 1080 / 600);
    // (1920 - 800) / 2 = 560 and (1080 - 300) / 2 = 390. The limit is 810 here, well below the
    // logo's bottom edge at 690, so it changes nothing.
    EXPECT_EQ(rect.left, 560);
    EXPECT_EQ(rect.top, 390);
    EXPECT_EQ(rect.right, 1360);
    EXPECT_EQ(rect.bottom, 690);

    // 800 × 600: scale 600 / 1080; the bottom is held at 450.
    rect = PlaceLogo(800, 900, 800, 600, 1.33f, 450.0f);
    // The scaled logo is 500 high and would end at 550 if centred. It is moved up as a whole, not
    // shrunk, so its top lies at -50, outside the screen.
    EXPECT_EQ(rect.bottom, 450);
    EXPECT_EQ(rect.bottom - rect.top, 500);
    EXPECT_EQ(rect.right - rect.left, 444);

    // A narrow monitor scales by width.
    rect = PlaceLogo(960, 100, 960, 1280, 0.75f, 1e6f);
    // 960 / 1920 halves the logo. Scaling by height, 1280 / 1080, would make it wider than the
    // screen. The huge limit keeps the bar out of this case.
    EXPECT_EQ(rect.right - rect.left, 480);
    EXPECT_EQ(rect.left, 240);
}

TEST(HotKeyLayout, KeysWithoutLabelOrTextLeaveNoGap)
{
    const auto lines = LayOutHotKeys(kKeys, 37.0f, 20.0f, 645.0f, 15.0f, 1024, 768);
    // The lines below index the result, so a wrong count has to end the test here.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].pKey->label, "F1");
    EXPECT_EQ(lines[1].pKey->label, "M");
    EXPECT_EQ(lines[2].pKey->label, "P");
    EXPECT_EQ(lines[0].nLabelX, 37);
    EXPECT_EQ(lines[0].nTextX, 57);
    EXPECT_EQ(lines[0].nY, 645);
    // 15 + 2 × 1.2 at 1024 wide, truncated.
    EXPECT_EQ(lines[1].nY - lines[0].nY, 17);
    EXPECT_EQ(lines[2].nY - lines[1].nY, 17);

    const auto wide = LayOutHotKeys(kKeys, 37.0f, 20.0f, 645.0f, 15.0f, 1920, 1080);
    // Positions are given for 1024 × 768 and scaled to the screen, then truncated: 37 × 1.875 =
    // 69.4 gives 69, (37 + 20) × 1.875 = 106.9 gives 106, and 645 × 1080 / 768 = 907.03 gives 907.
    EXPECT_EQ(wide[0].nLabelX, 69);
    EXPECT_EQ(wide[0].nTextX, 106);
    EXPECT_EQ(wide[0].nY, 907);
    EXPECT_EQ(wide[1].nY - wide[0].nY, 23);
}

TEST(HelpTextScale, ByWidth)
{
    EXPECT_FLOAT_EQ(HelpTextScale(640), 1.5f);
    EXPECT_FLOAT_EQ(HelpTextScale(800), 1.35f);
    EXPECT_FLOAT_EQ(HelpTextScale(1024), 1.2f);
    // The upper end of a step belongs to it: 1280 still has 1.1, and one pixel more gives 1.0.
    EXPECT_FLOAT_EQ(HelpTextScale(1280), 1.1f);
    EXPECT_FLOAT_EQ(HelpTextScale(1281), 1.0f);
}

TEST(OnScreenMessages, OpacityThroughTheFades)
{
    COnScreenMessages messages;
    const float colour[4] = {1.0f, 0.5f, 0.25f, 0.8f};
    // Added at 10.0 with a delay of 1 s and shown for 2 s, so the message runs from 11.0 to 13.0.
    messages.Add(10.0, "Hello", 1.0, 2.0, 100.0f, 50.0f, colour, 1.5f);
    messages.SetShadowOffsets(2.0f, 3.0f);

    const struct
    {
        double fNow;
        size_t nTexts;
        int nOpacity;
    } cases[] = {
        {10.5, 0, 0},                                       // not started
        {11.0, 2, 0},                                       // starts
        {11.125, 2, 127},                                   // half faded in
        {11.25, 2, 255},  {12.5, 2, 255}, {12.875, 2, 127}, // half faded out
        {13.0, 2, 0},
    };
    // The times have to rise, because drawing after a message's end removes it for good. At
    // exactly 13.0 it is still there, with opacity 0.
    for (const auto& c : cases)
    {
        std::vector<COnScreenMessages::DrawnText> texts;
        messages.Draw(c.fNow, texts);
        ASSERT_EQ(texts.size(), c.nTexts) << c.fNow;
        if (c.nTexts == 0)
            continue;
        EXPECT_EQ(messages.GetFirstOpacity(), c.nOpacity) << c.fNow;
        // The drawn alpha is the colour's own 0.8 times the fade, 0.4 at 11.125. The opacity
        // checked above holds the fade alone, so it reads 127 there.
        const float fAlpha = 0.8f * static_cast<float>(COnScreenMessages::FadeFactor(c.fNow - 11.0, 2.0));
        // Shadow first, black, at the position; then the text moved back.
        EXPECT_FLOAT_EQ(texts[0].x, 100.0f);
        EXPECT_FLOAT_EQ(texts[0].y, 50.0f);
        EXPECT_FLOAT_EQ(texts[0].colour[0], 0.0f);
        EXPECT_FLOAT_EQ(texts[0].colour[3], fAlpha);
        EXPECT_FLOAT_EQ(texts[1].x, 98.0f);
        EXPECT_FLOAT_EQ(texts[1].y, 47.0f);
        EXPECT_FLOAT_EQ(texts[1].colour[1], 0.5f);
        EXPECT_FLOAT_EQ(texts[1].colour[3], fAlpha);
        EXPECT_FLOAT_EQ(texts[1].fScale, 1.5f);
    }
    std::vector<COnScreenMessages::DrawnText> texts;
    messages.Draw(13.01, texts);
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(messages.GetMessages().empty()) << "ended messages are dropped";
    EXPECT_EQ(messages.GetFirstOpacity(), 0);
}

TEST(Help, PressesAtEachMoment)
{
    COnScreenMessages messages;
    CHelp help;
    double fClock = 0.0;
    // The clock counts seconds since the help was last posted. It is 0 here, which would be too
    // early for a second press, but with nothing posted yet the first press goes through.
    EXPECT_EQ(help.OnPress(fClock, 50.0, messages, kKeys, 0xFF204060, 1.0f, 0, 1024, 768), CHelp::Press::Posted);
    ASSERT_EQ(messages.GetMessages().size(), 6u) << "three lines, label and text";
    const auto& last = messages.GetMessages()[4];
    EXPECT_EQ(last.text, "P");
    // The third line starts 0.2 s after the press; the presses below are timed against this start.
    EXPECT_DOUBLE_EQ(last.fStart, 50.2);
    EXPECT_DOUBLE_EQ(last.fDisplay, 6.5);
    EXPECT_FLOAT_EQ(last.y, 100.0f + 2 * 17);
    EXPECT_FLOAT_EQ(messages.GetMessages()[0].colour[0], 0x20 / 255.0f);
    EXPECT_FLOAT_EQ(messages.GetMessages()[0].colour[2], 0x60 / 255.0f);

    // During the first 0.25 s after the last line started: nothing.
    fClock = 0.3;
    // The last line started at 0.2 and needs until 0.45 to fade in, so 0.3 is too early and the
    // clock stays as it was.
    EXPECT_EQ(help.OnPress(fClock, 50.3, messages, kKeys, 0xFF204060, 1.0f, 0, 1024, 768), CHelp::Press::Ignored);
    EXPECT_DOUBLE_EQ(fClock, 0.3);

    // Fully shown: everything moves on to the last line's fade-out.
    fClock = 2.0;
    EXPECT_EQ(help.OnPress(fClock, 52.0, messages, kKeys, 0xFF204060, 1.0f, 0, 1024, 768), CHelp::Press::FadedOut);
    // The clock jumps from 2.0 to 6.45 and the messages are shifted by the same 4.45 s. The last
    // line then ends at 52.25, so its fade-out begins exactly at 52.0.
    EXPECT_DOUBLE_EQ(fClock, 0.2 + 6.5 - 0.25);
    std::vector<COnScreenMessages::DrawnText> texts;
    messages.Draw(52.0, texts);
    // Six messages give two texts each, the shadow and the text itself.
    EXPECT_EQ(texts.size(), 12u) << "every line still shows, fading";
    EXPECT_EQ(messages.GetMessages()[4].nOpacity, 255) << "the last line starts its fade-out";
    messages.Draw(52.125, texts);
    EXPECT_EQ(messages.GetMessages()[4].nOpacity, 127);

    // During the fade-out: nothing; after 7 s: shown again.
    fClock = 6.6;
    // 6.6 lies between the start of the fade-out at 6.45 and the end at 7 s, where a press has no
    // effect.
    EXPECT_EQ(help.OnPress(fClock, 52.2, messages, kKeys, 0xFF204060, 1.0f, 0, 1024, 768), CHelp::Press::Ignored);
    fClock = 7.01;
    EXPECT_EQ(help.OnPress(fClock, 60.0, messages, kKeys, 0xFF204060, 1.0f, 0, 1024, 768), CHelp::Press::Posted);
    EXPECT_DOUBLE_EQ(fClock, 0.0);
}
