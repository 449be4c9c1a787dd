/*
 * Loads translation tables from resources and from XML files written on the spot, then checks
 * lookups by language, text block and source text. A table picks a language and a block on
 * loading; SetLanguage and SetTextBlock change that choice, and later lookups follow it. Translate
 * falls back to the source text, while GetText and GetTextW fall back to a placeholder. A
 * LogCapture around a step shows what that step logged.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "Engine/Utils/Localization.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"
#include "UtilsTestFiles.h"

using namespace UtilsTestFiles;

namespace
{
constexpr unsigned kTable = 11;
constexpr unsigned kBrokenTable = 12;
constexpr unsigned kMissingTable = 99;

// Both blocks translate "Antialiasing" into German, but differently, so a wrong block shows up in
// the result. The settings block comes first in the table.
constexpr const char* kSettingsBlock = "Screensaver Settings Dialog";
constexpr const char* kRendererBlock = "Screensaver";

// "Сглаживание" in code page 1251.
constexpr const char* kRuAntialiasing = "\xD1\xE3\xEB\xE0\xE6\xE8\xE2\xE0\xED\xE8\xE5";

std::string WindowText(HWND hWnd)
{
    char text[256];
    const int nLength = GetWindowTextA(hWnd, text, sizeof(text));
    return std::string(text, nLength > 0 ? nLength : 0);
}
} // namespace

// Builds the table on the first call and keeps it until the program ends, so a caller in a static
// initialiser also gets a constructed object.
CLocalization& GetLocalization()
{
    static CLocalization s_Localization("", kTable);
    return s_Localization;
}

TEST(LocalizationTest, EnglishIsCurrentAfterLoading)
{
    EXPECT_EQ(g_Localization.GetLanguageTag(), "en");
    EXPECT_EQ(g_Localization.GetLanguageName(), "English");
    EXPECT_EQ(g_Localization.GetCodePage(), 1252u);

    CLocalization table("", kTable);
    ASSERT_TRUE(table.SetLanguage("ru"));
    // The name is kept in UTF-8 although the language's code page is 1251; translated texts come
    // in the code page instead.
    EXPECT_EQ(table.GetLanguageName(), "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9") << "UTF-8";
    EXPECT_EQ(table.GetCodePage(), 1251u);
}

TEST(LocalizationTest, TranslatesIntoTheCodePageOfTheLanguage)
{
    struct Case
    {
        const char* pszLanguage;
        const char* pszBlock;
        const char* pszText;
        const char* pszExpected;
    };
    // Expected values are bytes in the code page of the language: the German umlaut is the one
    // byte E4 in 1252, where UTF-8 would take two. The empty text counts as translated and is not
    // logged.
    const Case cases[] = {
        {"de", kSettingsBlock, "Antialiasing", "Anti-Aliasing"},
        {"ru", kSettingsBlock, "Antialiasing", kRuAntialiasing},
        {"fr", kSettingsBlock, "Antialiasing", "Anticr\xE9nelage"},
        {"en", kSettingsBlock, "Antialiasing", "Antialiasing"},
        {"de", kSettingsBlock, "Say \"hello\"", "Sag \"hallo\""},
        {"ru", kSettingsBlock, "Say \"hello\"", "\xD1\xEA\xE0\xE6\xE8 \"\xEF\xF0\xE8\xE2\xE5\xF2\""},
        {"de", kSettingsBlock, "Revised", "Neu"},
        {"de", kRendererBlock, "Antialiasing", "Kantengl\xE4ttung"},
        {"ru", kRendererBlock, "Loading...", "\xC7\xE0\xE3\xF0\xF3\xE7\xEA\xE0..."},
        {"de", kSettingsBlock, "", ""},
    };
    CLocalization table("", kTable);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszLanguage) + " " + c.pszBlock + " " + c.pszText);
        const LogCapture log;
        // Language and block are set again in each round, because the table outlives the cases and
        // would keep the choice of the previous one.
        ASSERT_TRUE(table.SetLanguage(c.pszLanguage));
        ASSERT_TRUE(table.SetTextBlock(c.pszBlock));
        std::string translation;
        EXPECT_TRUE(table.TranslateText(c.pszText, translation));
        EXPECT_EQ(translation, c.pszExpected);
        EXPECT_EQ(table.Translate(c.pszText), c.pszExpected);
        EXPECT_EQ(log.Text(), "");
    }
}

TEST(LocalizationTest, UntranslatedTextsComeBackUnchanged)
{
    CLocalization table("", kTable);
    ASSERT_TRUE(table.SetLanguage("de"));
    {
        const LogCapture log;
        std::string translation;
        // The result is false, yet the output is still filled with the source text, so a caller
        // may show it without testing the result.
        EXPECT_FALSE(table.TranslateText("Unknown text", translation));
        EXPECT_EQ(translation, "Unknown text");
        EXPECT_TRUE(log.Contains("Can't translate string \"Unknown text\"\n"));
    }
    {
        const LogCapture log;
        EXPECT_EQ(table.Translate("English only"), "English only") << "no German string";
        EXPECT_EQ(log.Text(), "") << "the text is known, so nothing is logged";
    }
}

TEST(LocalizationTest, TagsMatchExactlyAndFailuresKeepTheChoice)
{
    CLocalization table("", kTable);
    ASSERT_TRUE(table.SetLanguage("de"));
    // The table has this language as "en"; the difference in case alone makes the call fail, and
    // German stays current.
    EXPECT_FALSE(table.SetLanguage("EN"));
    EXPECT_EQ(table.GetLanguageTag(), "de");
    EXPECT_FALSE(table.SetTextBlock("screensaver"));
    EXPECT_EQ(table.Translate("Antialiasing"), "Anti-Aliasing") << "the first block is still current";
}

TEST(LocalizationTest, FirstBlockIsCurrentBeforeSetTextBlock)
{
    CLocalization table("", kTable);
    ASSERT_TRUE(table.SetLanguage("de"));
    EXPECT_EQ(table.Translate("Antialiasing"), "Anti-Aliasing");
    const LogCapture log;
    EXPECT_EQ(table.Translate("Loading..."), "Loading...") << "only in the second block";
    EXPECT_TRUE(log.Contains("Can't translate string \"Loading...\"\n"));
}

TEST(LocalizationTest, TablesThatCannotLoadLeaveTextsAlone)
{
    struct Case
    {
        const char* name;
        unsigned nResource;
        const char* pszLogged;
    };
    const Case cases[] = {
        {"missing resource", kMissingTable, "CLocalization::LoadTable: no table in resource 99\n"},
        {"broken document", kBrokenTable, "CLocalization::LoadTable: resource 12, line "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const LogCapture loading;
        CLocalization table("", c.nResource);
        EXPECT_TRUE(loading.Contains(c.pszLogged)) << loading.Text();

        // This second capture starts after loading, so the load error cannot count against the
        // lookup.
        const LogCapture log;
        EXPECT_EQ(table.Translate("Antialiasing"), "Antialiasing");
        EXPECT_EQ(log.Text(), "") << "an empty table logs no lookups";
        EXPECT_FALSE(table.SetLanguage("en"));
        EXPECT_EQ(table.GetLanguageTag(), "");
        EXPECT_EQ(table.GetCodePage(), 0u);
        EXPECT_EQ(table.GetTextW("Antialiasing"), L"translate me!");
    }
}

TEST(LocalizationTest, AFileAtThePathComesBeforeTheResource)
{
    const std::string folder = TestPaths::FreshFolder("Localization") + "\\";
    // The file starts with a UTF-8 byte order mark and holds UTF-8 text; the two bytes C3 A4 must
    // come out as the single byte E4 of code page 1252.
    WriteFile(folder + "Languages.xml",
              "\xEF\xBB\xBF<Root><Languages><Language Tag=\"de\" Codepage=\"1252\" Name=\"Deutsch\"/></Languages>"
              "<TextBlock Tag=\"Disk\"><Var Tag=\"Antialiasing\"><String Lang=\"de\" Text=\"Gl\xC3\xA4tten\"/>"
              "</Var></TextBlock></Root>");
    CLocalization fromFile(folder + "Languages.xml", kTable);
    EXPECT_EQ(fromFile.GetLanguageTag(), "de") << "no en in this table: the first language stays";
    EXPECT_EQ(fromFile.Translate("Antialiasing"), "Gl\xE4tten");

    // No file is at this path, so loading falls back to resource 11, which has English.
    CLocalization fromResource(folder + "missing.xml", kTable);
    EXPECT_EQ(fromResource.GetLanguageTag(), "en");
}

TEST(LocalizationTest, AFormatIsTranslatedOnlyWithTheSameConversions)
{
    struct Case
    {
        const char* pszText;
        const char* pszGerman;
        bool bTranslated;
    };
    // Arguments are passed by position, so a translation must keep the conversions in the same
    // order and size: with %5.2f and %s swapped, a double would be read as a string pointer. %%
    // takes no argument, which is why "100%% of %u" may become "%u von 100%%". A %n or a lone % in
    // the translation is refused too.
    const Case cases[] = {
        {"Error code: %u.", "Fehlercode: %u.", true},
        {"100%% of %u", "%u von 100%%", true},
        {"%5.2f at %s", "bei %s: %5.2f", false},
        {"Error code: %u.", "Fehlercode: %s.", false},
        {"Count %u", "Anzahl", false},
        {"Name %s", "Name %s %s", false},
        {"Length %lu", "L\xC3\xA4nge %u", false},
        {"No format", "Kein %n Format", false},
        {"Ends in %u", "Endet in %", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszText);
        const std::string folder = TestPaths::FreshFolder("LocalizationFormats") + "\\";
        WriteFile(folder + "Languages.xml",
                  std::string("<Root><Languages><Language Tag=\"de\" Codepage=\"1252\" Name=\"Deutsch\"/>"
                              "</Languages><TextBlock Tag=\"Disk\"><Var Tag=\"") +
                      c.pszText + "\"><String Lang=\"de\" Text=\"" + c.pszGerman + "\"/></Var></TextBlock></Root>");
        // German is the single language and Disk the single block of this file, so both are
        // current without being set.
        const CLocalization table(folder + "Languages.xml", kTable);
        const LogCapture log;
        const std::string translated = table.TranslateFormat(c.pszText);
        if (c.bTranslated)
        {
            EXPECT_EQ(translated, c.pszGerman);
            EXPECT_EQ(log.Text(), "");
        }
        else
        {
            EXPECT_EQ(translated, c.pszText);
            EXPECT_TRUE(log.Contains("has other conversions")) << log.Text();
        }
    }
    const CLocalization table("", kTable);
    EXPECT_EQ(table.TranslateFormat("Unknown %u"), "Unknown %u") << "no translation";
}

TEST(LocalizationTest, GetTextGivesTheStringOrAPlaceholder)
{
    CLocalization table("", kTable);
    ASSERT_TRUE(table.SetLanguage("ru"));
    EXPECT_EQ(table.GetTextW("Antialiasing"), L"\u0421\u0433\u043b\u0430\u0436\u0438\u0432\u0430\u043d\u0438\u0435");
    EXPECT_EQ(table.GetText("Antialiasing"), kRuAntialiasing);
    EXPECT_EQ(table.GetTextW("English only"), L"translate me!") << "no Russian string";
    EXPECT_EQ(table.GetText("Unknown"), "translate me!");
    EXPECT_EQ(table.GetText(""), "");
}

TEST(LocalizationTest, TranslateWindowCoversTheWindowAndItsDirectChildren)
{
    CLocalization table("", kTable);
    ASSERT_TRUE(table.SetLanguage("de"));
    const HWND hWnd =
        CreateWindowExA(0, "STATIC", "Antialiasing", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hWnd, nullptr);
    const HWND hFirst =
        CreateWindowExA(0, "STATIC", "Say \"hello\"", WS_CHILD, 0, 0, 50, 20, hWnd, nullptr, nullptr, nullptr);
    const HWND hSecond =
        CreateWindowExA(0, "STATIC", "Not in the table", WS_CHILD, 0, 20, 50, 20, hWnd, nullptr, nullptr, nullptr);
    // Its caption is in the table, so if it stays "Antialiasing", the child's own children were
    // left out.
    const HWND hGrandchild =
        CreateWindowExA(0, "STATIC", "Antialiasing", WS_CHILD, 0, 0, 20, 10, hFirst, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hFirst && hSecond && hGrandchild);

    const LogCapture log;
    table.TranslateWindow(hWnd);
    EXPECT_EQ(WindowText(hWnd), "Anti-Aliasing");
    EXPECT_EQ(WindowText(hFirst), "Sag \"hallo\"");
    EXPECT_EQ(WindowText(hSecond), "Not in the table");
    EXPECT_EQ(WindowText(hGrandchild), "Antialiasing") << "grandchildren are not visited";
    EXPECT_TRUE(log.Contains("Can't translate string \"Not in the table\"\n"));
    // Destroying the parent destroys the children and the grandchild with it.
    DestroyWindow(hWnd);
}

TEST(LocalizationTest, TranslationsMayRunOnTwoThreadsAtOnce)
{
    CLocalization table("", kTable);
    ASSERT_TRUE(table.SetLanguage("ru"));
    // Each thread gets its own counter, so the test adds no shared writes of its own; the counters
    // are read after the joins.
    const auto translate = [&table](const char* pszText, const std::string& expected, int& nWrong)
    {
        for (int i = 0; i < 3000; ++i)
            nWrong += table.Translate(pszText) != expected;
    };
    int nWrongFirst = 0;
    int nWrongSecond = 0;
    std::thread first(translate, "Antialiasing", std::string(kRuAntialiasing), std::ref(nWrongFirst));
    // The expected text is translated on this thread before the second one starts, while the first
    // may already be translating.
    std::thread second(translate, "Say \"hello\"", table.Translate("Say \"hello\""), std::ref(nWrongSecond));
    first.join();
    second.join();
    EXPECT_EQ(nWrongFirst, 0);
    EXPECT_EQ(nWrongSecond, 0);
}
