// The renderer's block of the shipped language table: every text the
// renderer hands to translation has a string in each of the four languages,
// and each converts to its language's code page; on a Western system the
// error box, the tray menu and the tray balloon show them in their letters.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <d3d9.h>

#include "D3DApplication/D3DAppErrors.h"
#include "D3DApplication/D3DAppServices.h"
#include "Engine/D3DApplication/LoadingScreen.h"
#include "Engine/D3DApplication/ScreensaverApp.h"
#include "Engine/Utils/Localization.h"
#include "Support/LogCapture.h"

// The renderer's table, as the program holds it.
CLocalization& GetLocalization()
{
    // One table serves the whole process. The language and text block chosen on it outlast the
    // caller, so each test selects both before it translates.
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
    // A set, so a text that is both listed here and handed to the collector counts once.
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
    // Stands where a translator goes: it notes the text and returns it unchanged, so the callers
    // below run as usual while their texts are gathered.
    const auto collect = [&texts](const std::string& text)
    {
        texts.insert(text);
        return text;
    };
    // Steps through the codes by adding one, with the last code included. A code added after
    // ErrWallpaperInit is reached only when this bound moves. The composed messages are dropped;
    // only the calls to collect matter.
    for (HRESULT hr = D3DAppError::ErrNoDirect3D; hr <= D3DAppError::ErrWallpaperInit; ++hr)
        ComposeFatalErrorMessage(hr, collect);
    ComposeFatalErrorMessage(E_OUTOFMEMORY, collect);
    ComposeFatalErrorMessage(D3DERR_OUTOFVIDEOMEMORY, collect);
    D3DApp::TrayMenuState menu;
    // Both switches are set so that the items' texts reach the collector.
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
    // A floor under the collection: the loop over the texts would pass without checking anything
    // if the set came back empty.
    EXPECT_GE(texts.size(), 24u);
    for (const auto& language : kLanguages)
    {
        SCOPED_TRACE(language.pszTag);
        // ASSERT rather than EXPECT, because the checks below would otherwise run against the
        // language of the pass before.
        ASSERT_TRUE(table.SetLanguage(language.pszTag));
        EXPECT_EQ(table.GetCodePage(), language.nCodePage);
        ASSERT_TRUE(table.SetTextBlock("Screensaver"));
        // Made anew in each pass, after the language and the block are selected, so a failed
        // lookup is charged to the language that caused it.
        const LogCapture log;
        for (const std::string& text : texts)
        {
            std::string translation;
            // EXPECT lets one run list every text that is missing. The next check counts question
            // marks, so a translation that rightly holds one would fail there too.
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
        // The integer 42 must come out as "42%", which shows that the translation kept both the
        // number's place and the percent sign.
        const std::string shown = LoadingScreen::FormatLoadingText(loading, 42);
        EXPECT_NE(shown.find("42%"), std::string::npos) << shown;
        // English is left out because its string may equal the built-in text, which the comparison
        // would take for a missing translation.
        if (std::string(language.pszTag) != "en")
        {
            EXPECT_NE(shown, LoadingScreen::FormatLoadingText(LoadingScreen::kLoadingText, 42));
        }
    }
}
// Shows the system's error box on a thread of its own and reads its caption
// and message back wide, as the user sees them; the box is closed.
struct ShownBox
{
    // Both strings stay empty when no box is found, so the test's comparisons fail instead of
    // reading an old value.
    std::wstring caption;
    std::wstring text;
};

// Called for each child window of the box, with lParam pointing to the caller's string. It returns
// TRUE throughout so that every child is seen, and the longest static text is what remains. That
// passes over a static control without text, such as the one that holds the icon.
BOOL CALLBACK LongestStatic(HWND hWnd, LPARAM lParam)
{
    wchar_t szClass[16] = {};
    wchar_t szText[512] = {};
    GetClassNameW(hWnd, szClass, 16);
    GetWindowTextW(hWnd, szText, 512);
    auto& text = *reinterpret_cast<std::wstring*>(lParam);
    if (lstrcmpiW(szClass, L"Static") == 0 && wcslen(szText) > text.size())
        text = szText;
    return TRUE;
}

// Returning FALSE ends the enumeration at the first visible window. With none visible the caller's
// handle keeps its value, null here, and the polling goes on.
BOOL CALLBACK FirstVisible(HWND hWnd, LPARAM lParam)
{
    if (!IsWindowVisible(hWnd))
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return FALSE;
}

ShownBox ShowSystemErrorBox(const std::string& text, const std::string& caption, UINT nCodePage)
{
    struct Request
    {
        std::string text, caption;
        UINT nCodePage;
    } request{text, caption, nCodePage};
    DWORD nThreadId = 0;
    // ShowError does not return while its box is open, so it needs a thread besides the one that
    // reads the box. The lambda captures nothing, as a thread function must, and gets its
    // arguments through the pointer.
    const HANDLE hThread = CreateThread(
        nullptr, 0,
        [](void* pRequest) -> DWORD
        {
            const auto& r = *static_cast<Request*>(pRequest);
            D3DApp::GetSystemProcessControl().ShowError(r.text.c_str(), r.caption.c_str(), r.nCodePage);
            return 0;
        },
        &request, 0, &nThreadId);
    ShownBox shown;
    HWND hBox = nullptr;
    // At most 500 passes of 20 ms, about ten seconds. The thread's identifier limits the search to
    // windows of that thread.
    for (int i = 0; i < 500 && !hBox; ++i)
    {
        Sleep(20);
        EnumThreadWindows(nThreadId, FirstVisible, reinterpret_cast<LPARAM>(&hBox));
    }
    if (hBox)
    {
        wchar_t szCaption[256] = {};
        GetWindowTextW(hBox, szCaption, 256);
        shown.caption = szCaption;
        EnumChildWindows(hBox, LongestStatic, reinterpret_cast<LPARAM>(&shown.text));
        // Acts as a press of OK and ends the box's message loop. It has to follow both reads,
        // since the window is gone afterwards.
        PostMessageW(hBox, WM_COMMAND, IDOK, 0);
    }
    WaitForSingleObject(hThread, 10000);
    CloseHandle(hThread);
    return shown;
}

// Reads by position, so an index in the result is the item's place in the menu. An entry without
// text, such as a separator, still takes a place as an empty string.
std::vector<std::wstring> MenuTexts(HMENU hMenu)
{
    std::vector<std::wstring> texts;
    for (int i = 0; i < GetMenuItemCount(hMenu); ++i)
    {
        wchar_t szText[128] = {};
        GetMenuStringW(hMenu, static_cast<UINT>(i), szText, 128, MF_BYPOSITION);
        texts.push_back(szText);
    }
    return texts;
}

TEST(RendererTexts, TranslationsReachTheScreenInTheirOwnLetters)
{
    // On a system whose own code page is 1251 the Russian row would pass even if the code page
    // argument were ignored.
    ASSERT_EQ(1252u, GetACP()) << "the Russian texts' code page is not the system's";
    // The expected texts are wide, so they depend on no code page. A wrong conversion shows as
    // other letters: the byte 0xC2 is "В" in 1251 and "Â" in 1252.
    const struct
    {
        const char* pszTag;
        const wchar_t* pszCaption;
        const wchar_t* pszNoResources;
        const wchar_t* pszStart;
        const wchar_t* pszRunAtStartup;
        const wchar_t* pszExit;
        const wchar_t* pszStopped;
    } rows[] = {
        {"ru", L"Ошибка!", L"Не удаётся найти файл ресурсов! Переустановите заставку.", L"Запустить",
         L"Запускать при старте Windows", L"Выход", L"Анимированные обои остановлены."},
        {"de", L"Fehler!",
         L"Die Ressourcendatei wurde nicht gefunden! Bitte installieren Sie den Bildschirmschoner neu.", L"Starten",
         L"Beim Windows-Start ausführen", L"Beenden", L"Das Hintergrundbild wurde angehalten."},
        {"fr", L"Erreur !", L"Fichier de ressources introuvable ! Veuillez réinstaller l'économiseur d'écran.",
         L"Démarrer", L"Lancer au démarrage de Windows", L"Quitter", L"Le fond d'écran a été arrêté."},
        {"en", L"Error!", L"Can't find the resource file! Please reinstall screensaver.", L"Start",
         L"Run at Windows startup", L"Exit", L"Wallpaper has been stopped."},
    };
    CLocalization& table = GetLocalization();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszTag);
        ASSERT_TRUE(table.SetLanguage(row.pszTag));
        ASSERT_TRUE(table.SetTextBlock("Screensaver"));
        // Holds the table by reference and so translates into the language this pass has just
        // selected.
        const auto translate = [&table](const std::string& text) { return table.Translate(text); };

        const ShownBox box =
            ShowSystemErrorBox(translate("Can't find the resource file! Please reinstall screensaver."),
                               translate("Error!"), table.GetCodePage());
        EXPECT_EQ(row.pszCaption, box.caption);
        EXPECT_EQ(row.pszNoResources, box.text);

        D3DApp::TrayMenuState state;
        state.bRunAtStartup = true;
        const HMENU hMenu = D3DApp::BuildTrayMenu(state, translate, table.GetCodePage());
        ASSERT_NE(nullptr, hMenu);
        const std::vector<std::wstring> items = MenuTexts(hMenu);
        // The texts are copies by now. Destroying the menu before the assertions keeps it from
        // leaking when one of them leaves the test.
        DestroyMenu(hMenu);
        // Must hold before items[12] is read.
        ASSERT_EQ(13u, items.size());
        EXPECT_EQ(row.pszStart, items[0]);
        EXPECT_EQ(row.pszRunAtStartup, items[10]);
        EXPECT_EQ(row.pszExit, items[12]);

        NOTIFYICONDATAW icon = {};
        icon.cbSize = sizeof(icon);
        icon.uID = D3DApp::kTrayIconId;
        // The icon's identifier has to come through unchanged, since the shell uses it to find the
        // icon the balloon belongs to.
        const NOTIFYICONDATAW balloon =
            D3DApp::MakeTrayBalloon(icon, "Ashgrove Hall 3D Animated Wallpaper",
                                    translate(D3DApp::kWallpaperStoppedText), table.GetCodePage(), 3.0);
        // The wide string makes this a comparison of contents; two bare character pointers would
        // compare as addresses.
        EXPECT_EQ(std::wstring(row.pszStopped), balloon.szInfo);
        EXPECT_EQ(std::wstring(L"Ashgrove Hall 3D Animated Wallpaper"), balloon.szInfoTitle);
        // With NIF_INFO alone the shell takes only the balloon's fields and leaves the icon and
        // its tip as they are.
        EXPECT_EQ(static_cast<UINT>(NIF_INFO), balloon.uFlags);
        // The duration goes in as seconds and comes out as milliseconds: 3.0 becomes 3000.
        EXPECT_EQ(3000u, balloon.uTimeout);
        EXPECT_EQ(D3DApp::kTrayIconId, balloon.uID);
    }
    // Leaves the shared table in English whatever the order of the rows.
    table.SetLanguage("en");
}

// Both texts have 300 characters and fit neither field. szInfo holds 256, so 255 letters and the
// terminator remain; szInfoTitle holds 64, so 63 remain. The differing letters would also show a
// mix-up of the two.
TEST(RendererTexts, ABalloonTextIsCutToItsFieldWithItsEnd)
{
    NOTIFYICONDATAW icon = {};
    const NOTIFYICONDATAW balloon =
        D3DApp::MakeTrayBalloon(icon, std::string(300, 't'), std::string(300, 'x'), 1251, 1.0);
    EXPECT_EQ(std::wstring(std::size(balloon.szInfo) - 1, L'x'), balloon.szInfo);
    EXPECT_EQ(std::wstring(std::size(balloon.szInfoTitle) - 1, L't'), balloon.szInfoTitle);
}
} // namespace
