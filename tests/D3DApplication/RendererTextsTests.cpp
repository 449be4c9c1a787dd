// The renderer's block of the shipped language table: every text the
// renderer hands to translation has a string in each of the four languages,
// and each converts to its language's code page.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <d3d9.h>

#include "D3DApplication/D3DAppErrors.h"
#include "Engine/D3DApplication/LoadingScreen.h"
#include "Engine/D3DApplication/ScreensaverApp.h"
#include "Engine/Utils/Localization.h"
#include "Support/LogCapture.h"

// The renderer's table, as the program holds it.
CLocalization& GetLocalization()
{
    static CLocalization s_Table("", 111);
    return s_Table;
}

namespace
{
// The error texts as the fatal error message asks for them, the tray menu's
// items with every optional one shown, and the texts of the start-up message,
// the help's key rows, the loading screen and the tray balloon.
std::set<std::string> RendererTexts()
{
    std::set<std::string> texts = {
        "Error!",
        "Can't find the resource file! Please reinstall screensaver.",
        "- Help",
        "- Show FPS",
        "- Mute",
        "- Take a screenshot to My Pictures",
        "- Open settings",
        "- Start/stop video recording",
        LoadingScreen::kLoadingText,
        D3DApp::kWallpaperStoppedText,
    };
    const auto collect = [&texts](const std::string& text)
    {
        texts.insert(text);
        return text;
    };
    for (HRESULT hr = D3DAppError::ErrNoDirect3D; hr <= D3DAppError::ErrWallpaperInit; ++hr)
        ComposeFatalErrorMessage(hr, collect);
    ComposeFatalErrorMessage(E_OUTOFMEMORY, collect);
    ComposeFatalErrorMessage(D3DERR_OUTOFVIDEOMEMORY, collect);
    D3DApp::TrayMenuState menu;
    menu.bSoundsItem = menu.bMusicItem = true;
    if (const HMENU hMenu = D3DApp::BuildTrayMenu(menu, collect))
        DestroyMenu(hMenu);
    return texts;
}

TEST(RendererTexts, EveryTextHasItsStringInEachLanguage)
{
    CLocalization& table = GetLocalization();
    const struct
    {
        const char* pszTag;
        unsigned nCodePage;
    } kLanguages[] = {{"ru", 1251}, {"en", 1252}, {"de", 1252}, {"fr", 1252}};
    const std::set<std::string> texts = RendererTexts();
    EXPECT_GE(texts.size(), 24u);
    for (const auto& language : kLanguages)
    {
        SCOPED_TRACE(language.pszTag);
        ASSERT_TRUE(table.SetLanguage(language.pszTag));
        EXPECT_EQ(table.GetCodePage(), language.nCodePage);
        ASSERT_TRUE(table.SetTextBlock("Screensaver"));
        const LogCapture log;
        for (const std::string& text : texts)
        {
            std::string translation;
            EXPECT_TRUE(table.TranslateText(text, translation)) << text;
            // A character the code page lacks would come out as "?".
            EXPECT_EQ(std::count(translation.begin(), translation.end(), '?'), 0) << text;
            EXPECT_FALSE(translation.empty()) << text;
        }
        EXPECT_FALSE(log.Contains("Can't translate string")) << log.Text();
        // The loading text stays a format of one integer: its translation,
        // not the English fall-back, shows the percentage.
        std::string loading;
        ASSERT_TRUE(table.TranslateText(LoadingScreen::kLoadingText, loading));
        const std::string shown = LoadingScreen::FormatLoadingText(loading, 42);
        EXPECT_NE(shown.find("42%"), std::string::npos) << shown;
        if (std::string(language.pszTag) != "en")
        {
            EXPECT_NE(shown, LoadingScreen::FormatLoadingText(LoadingScreen::kLoadingText, 42));
        }
    }
}
} // namespace
