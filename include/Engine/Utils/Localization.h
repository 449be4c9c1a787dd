#pragma once
// The interface texts in several languages. Code passes its English texts;
// the table, an XML document in UTF-8, gives each text per language in text
// blocks, and translations come out in the language's Windows code page.
//
//   <Root>
//     <Languages><Language Tag="de" Codepage="1252" Name="Deutsch"/>...</Languages>
//     <TextBlock Tag="..."><Var Tag="English text"><String Lang="de" Text="..."/>...</Var>...</TextBlock>
//   </Root>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

class TiXmlDocument;
class TiXmlElement;

class CLocalization
{
public:
    // Loads the table from the file at the path when it exists and parses,
    // else from the program's RCDATA resource with that number, then makes
    // "en" the language (when the table has it). A table that cannot be
    // loaded is logged and leaves the object empty: every text stays as it is.
    CLocalization(const std::string& path, unsigned nResourceId);
    CLocalization(const CLocalization&) = delete;
    CLocalization& operator=(const CLocalization&) = delete;
    ~CLocalization();

    // Make current the first language or text block with exactly this tag
    // (case counts); false leaves the previous one current.
    bool SetLanguage(const std::string& tag);
    bool SetTextBlock(const std::string& tag);

    // Attributes of the current language; "" (0) when there is none. The name
    // is UTF-8, as stored.
    std::string GetLanguageTag() const;
    std::string GetLanguageName() const;
    unsigned GetCodePage() const;

    // Looks the text (in the system's ANSI code page) up in the current text
    // block. True with the translation in the current language's code page;
    // false with the text itself when it has none. A text the block lacks is
    // logged; without a table, language or block nothing is.
    bool TranslateText(const std::string& text, std::string& translation) const;
    // The translation, or the text unchanged.
    std::string Translate(const std::string& text) const;
    // Translate for a printf format: the translation only when it has the
    // same conversions as the text, in the same order, else the text itself
    // (logged), so a table on disk cannot make the caller read arguments it
    // never passed.
    std::string TranslateFormat(const std::string& format) const;
    // Translates the window's own text and those of its direct children.
    void TranslateWindow(HWND hWnd) const;
    // A text in the current language's code page (a translation, or an
    // English text) in UTF-16 for the wide calls: that code page need not be
    // the system's, so the ANSI calls would show other letters.
    std::wstring ToScreenText(const std::string& text) const;

    // The current language's text of the first entry in the current block
    // with this tag and such a text; "translate me!" when there is none.
    std::wstring GetTextW(const std::string& tag) const;
    // GetTextW in the current language's code page.
    std::string GetText(const std::string& tag) const;

private:
    void LoadTable(const std::string& path, unsigned nResourceId);
    const TiXmlElement* CurrentLanguage() const;
    const TiXmlElement* CurrentTextBlock() const;

    std::vector<std::unique_ptr<TiXmlDocument>> m_Documents;
    std::vector<const TiXmlElement*> m_Languages;  // owned by m_Documents
    std::vector<const TiXmlElement*> m_TextBlocks; // owned by m_Documents
    int m_nLanguage = -1;                          // -1: none
    int m_nTextBlock = -1;
};

// The language of a stored "Language" setting: exactly "3: de", "3: fr" or
// "3: ru" gives the code, anything else "en".
std::string LanguageCodeOfSetting(const std::string& stored);

// The program's one table. Each program defines it once, naming its own
// resource:  CLocalization& GetLocalization() { static CLocalization s("", N); return s; }
CLocalization& GetLocalization();

#define g_Localization (::GetLocalization())
