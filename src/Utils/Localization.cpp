/*
 * Loads an XML table of languages and text blocks and looks texts up in it. LoadTable fills
 * m_Languages and m_TextBlocks with pointers into the parsed document, which m_Documents keeps
 * alive for them. SetLanguage and SetTextBlock pick the current entries by index; a lookup then
 * searches the Var elements of the current block by Tag and takes the String of the current
 * language. The table is UTF-8: TranslateText takes ANSI text and answers in the language's code
 * page, while GetTextW answers in wide characters.
 */
#include "Engine/Utils/Localization.h"

#include <tinyxml.h>

#include <cstdlib>

#include "Engine/Utils/Log.h"
#include "Engine/Utils/NamedResource.h"
#include "Engine/Utils/TextConversion.h"
#include "Engine/Utils/TextFiles.h"

namespace
{
constexpr int kMaxWindowText = 1024;
constexpr const wchar_t* kMissingText = L"translate me!";

std::string AnsiToUtf8(const std::string& text)
{
    // Goes through wide characters, since the Windows conversions have those on one side.
    return FromWide(ToWide(text, CP_ACP), CP_UTF8);
}

std::string Utf8ToCodePage(const std::string& text, UINT nCodePage)
{
    return FromWide(ToWide(text, CP_UTF8), nCodePage);
}

bool AttributeIs(const TiXmlElement& element, const char* pszName, const std::string& value)
{
    const char* pszValue = element.Attribute(pszName);
    // A missing attribute matches nothing, not even an empty value.
    return pszValue && value == pszValue;
}

// The Text of the last String of the entry in that language; a String
// without a Text is no translation.
const char* FindString(const TiXmlElement& var, const std::string& languageTag)
{
    // The result points into the XML element, so it lives only as long as the document does.
    const char* pszText = nullptr;
    for (const TiXmlElement* pString = var.FirstChildElement("String"); pString;
         pString = pString->NextSiblingElement("String"))
    {
        if (AttributeIs(*pString, "Lang", languageTag) && pString->Attribute("Text"))
            pszText = pString->Attribute("Text");
    }
    return pszText;
}

int FindByTag(const std::vector<const TiXmlElement*>& elements, const std::string& tag)
{
    // With duplicate tags the first element wins.
    for (size_t i = 0; i < elements.size(); ++i)
    {
        if (AttributeIs(*elements[i], "Tag", tag))
            return static_cast<int>(i);
    }
    return -1;
}

std::string ReadWindowText(HWND hWnd)
{
    char text[kMaxWindowText];
    // The limit includes the terminator, so a longer window text is cut to 1023 characters.
    const int nLength = GetWindowTextA(hWnd, text, kMaxWindowText);
    return std::string(text, nLength > 0 ? nLength : 0);
}

// The conversion specifications of a printf format in order, each from its
// "%" to its conversion letter; "%%" is none. A "%" that never reaches a
// letter counts with what follows it.
std::vector<std::string> PrintfConversions(const std::string& format)
{
    // The flag, width, precision and length characters that may stand before the letter. "%-5.2f
    // of %lu%%" gives "%-5.2f" and "%lu".
    constexpr const char* kModifiers = "-+ #'0123456789.*hlLqjztI";
    std::vector<std::string> conversions;
    for (size_t nStart = format.find('%'); nStart != std::string::npos; nStart = format.find('%', nStart))
    {
        if (nStart + 1 < format.size() && format[nStart + 1] == '%')
        {
            // Steps over both signs; otherwise the second one would start a conversion of its own.
            nStart += 2;
            continue;
        }
        const size_t nLetter = format.find_first_not_of(kModifiers, nStart + 1);
        // Without a letter the rest of the format is taken, and the next search starts at the end
        // and stops the loop.
        const size_t nEnd = nLetter == std::string::npos ? format.size() : nLetter + 1;
        conversions.push_back(format.substr(nStart, nEnd - nStart));
        nStart = nEnd;
    }
    return conversions;
}

std::string Attribute(const TiXmlElement* pElement, const char* pszName)
{
    const char* pszValue = pElement ? pElement->Attribute(pszName) : nullptr;
    return pszValue ? pszValue : "";
}
} // namespace

std::string LanguageCodeOfSetting(const std::string& stored)
{
    // The whole setting has to match: "3: de" gives "de", while "de" alone or an empty setting
    // falls through to "en".
    for (const char* pszCode : {"de", "fr", "ru"})
    {
        if (stored == std::string("3: ") + pszCode)
            return pszCode;
    }
    return "en";
}

CLocalization::CLocalization(const std::string& path, unsigned nResourceId)
{
    // The table comes first because SetLanguage searches m_Languages. If it has no "en", the first
    // language, chosen by LoadTable, stays current.
    LoadTable(path, nResourceId);
    SetLanguage("en");
}

CLocalization::~CLocalization() = default;

bool CLocalization::SetLanguage(const std::string& tag)
{
    const int nFound = FindByTag(m_Languages, tag);
    // An unknown tag leaves the current language as it was.
    if (nFound >= 0)
        m_nLanguage = nFound;
    return nFound >= 0;
}

bool CLocalization::SetTextBlock(const std::string& tag)
{
    const int nFound = FindByTag(m_TextBlocks, tag);
    if (nFound >= 0)
        m_nTextBlock = nFound;
    return nFound >= 0;
}

std::string CLocalization::GetLanguageTag() const
{
    return Attribute(CurrentLanguage(), "Tag");
}

std::string CLocalization::GetLanguageName() const
{
    return Attribute(CurrentLanguage(), "Name");
}

unsigned CLocalization::GetCodePage() const
{
    const std::string codePage = Attribute(CurrentLanguage(), "Codepage");
    // strtoul would also accept a sign or stop at a letter, so anything but digits is turned away
    // first: "1251" gives 1251, "cp1251" gives 0. To the Windows conversions 0 is CP_ACP.
    if (codePage.empty() || codePage.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<unsigned>(std::strtoul(codePage.c_str(), nullptr, 10));
}

bool CLocalization::TranslateText(const std::string& text, std::string& translation) const
{
    // Set before any return, so that a failed lookup leaves the caller with the original text.
    // Translate ignores the result and relies on this.
    translation = text;
    const TiXmlElement* pLanguage = CurrentLanguage();
    const TiXmlElement* pTextBlock = CurrentTextBlock();
    if (!pLanguage || !pTextBlock)
        return false;

    // The tags in the table are UTF-8, so the ANSI text is converted once before the comparisons.
    const std::string tag = AnsiToUtf8(text);
    for (const TiXmlElement* pVar = pTextBlock->FirstChildElement("Var"); pVar; pVar = pVar->NextSiblingElement("Var"))
    {
        if (!AttributeIs(*pVar, "Tag", tag))
            continue;
        const char* pszText = FindString(*pVar, Attribute(pLanguage, "Tag"));
        // An entry that lacks the current language ends the search without a log line; only a text
        // with no entry at all is logged.
        if (!pszText)
            return false;
        translation = Utf8ToCodePage(pszText, GetCodePage());
        return true;
    }
    g_Log.Printf("Can't translate string \"%s\"\n", text.c_str());
    return false;
}

std::string CLocalization::Translate(const std::string& text) const
{
    std::string translation;
    TranslateText(text, translation);
    return translation;
}

std::string CLocalization::TranslateFormat(const std::string& format) const
{
    std::string translation;
    if (!TranslateText(format, translation))
        return format;
    // The translation will be used with the arguments of the original format, so the conversions
    // must agree in order and spelling. "%s: %d" for "%d: %s" would read the wrong argument types
    // and is refused; so is "%5d" for "%d".
    if (PrintfConversions(translation) != PrintfConversions(format))
    {
        g_Log.Printf("CLocalization::TranslateFormat: the translation of \"%s\" has other conversions; using the "
                     "English text\n",
                     format.c_str());
        return format;
    }
    return translation;
}

void CLocalization::TranslateWindow(HWND hWnd) const
{
    std::string translation;
    // Handles the window itself, then its direct children; their own children are not visited. A
    // text without a translation leaves its window untouched. Setting wide text keeps characters
    // that the system's ANSI code page may not have.
    if (TranslateText(ReadWindowText(hWnd), translation))
        SetWindowTextW(hWnd, ToScreenText(translation).c_str());
    for (HWND hChild = GetTopWindow(hWnd); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT))
    {
        if (TranslateText(ReadWindowText(hChild), translation))
            SetWindowTextW(hChild, ToScreenText(translation).c_str());
    }
}

std::wstring CLocalization::ToScreenText(const std::string& text) const
{
    // Must use the code page that TranslateText encoded with, or the letters beyond ASCII come out
    // wrong.
    return ToWide(text, GetCodePage() ? GetCodePage() : CP_ACP);
}

std::wstring CLocalization::GetTextW(const std::string& tag) const
{
    const TiXmlElement* pLanguage = CurrentLanguage();
    const TiXmlElement* pTextBlock = CurrentTextBlock();
    // Failures in this method return the placeholder, so a gap in the table shows up on screen.
    if (!pLanguage || !pTextBlock)
        return kMissingText;

    const std::string languageTag = Attribute(pLanguage, "Tag");
    for (const TiXmlElement* pVar = pTextBlock->FirstChildElement("Var"); pVar; pVar = pVar->NextSiblingElement("Var"))
    {
        // The tag is compared as it is, without the ANSI conversion that TranslateText makes.
        if (!AttributeIs(*pVar, "Tag", tag))
            continue;
        // If this entry lacks the language, the loop goes on to later entries with the same tag;
        // TranslateText stops at the first.
        if (const char* pszText = FindString(*pVar, languageTag))
            return ToWide(pszText, CP_UTF8);
    }
    return kMissingText;
}

std::string CLocalization::GetText(const std::string& tag) const
{
    return FromWide(GetTextW(tag), GetCodePage());
}

void CLocalization::LoadTable(const std::string& path, unsigned nResourceId)
{
    auto pDocument = std::make_unique<TiXmlDocument>("Languages.xml");
    // A table on disk takes precedence over the one in the resource, which is used when the path
    // is empty or the file does not load.
    if (path.empty() || !pDocument->LoadFile(path.c_str(), TIXML_ENCODING_UTF8))
    {
        // A missing file is normal and stays silent; one that exists but does not load is logged
        // before the resource takes over.
        if (!path.empty() && FileExists(path.c_str()))
            g_Log.Printf("CLocalization::LoadTable: \"%s\", line %d: %s\n", path.c_str(), pDocument->ErrorRow(),
                         pDocument->ErrorDesc());
        const Storage::ResourceBytes bytes =
            Storage::LoadNamedResource(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(nResourceId), RT_RCDATA);
        const char* pData = static_cast<const char*>(bytes.pData);
        const DWORD nSize = bytes.nSize;
        if (!pData || nSize == 0)
        {
            g_Log.Printf("CLocalization::LoadTable: no table in resource %u\n", nResourceId);
            return;
        }
        // The parser needs a terminated text.
        const std::string text(pData, nSize);
        // Starts with a fresh document, so neither nodes nor the error state of the failed file
        // remain.
        pDocument = std::make_unique<TiXmlDocument>("Languages.xml");
        pDocument->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        if (pDocument->Error())
        {
            g_Log.Printf("CLocalization::LoadTable: resource %u, line %d: %s\n", nResourceId, pDocument->ErrorRow(),
                         pDocument->ErrorDesc());
            return;
        }
    }

    const TiXmlElement* pRoot = pDocument->FirstChildElement("Root");
    const TiXmlElement* pLanguages = pRoot ? pRoot->FirstChildElement("Languages") : nullptr;
    const TiXmlElement* pLanguage = pLanguages ? pLanguages->FirstChildElement("Language") : nullptr;
    // No element pointer has been stored up to here, so the document can be dropped on return.
    if (!pLanguage)
    {
        g_Log.Printf("CLocalization::LoadTable: the table has no languages\n");
        return;
    }
    for (; pLanguage; pLanguage = pLanguage->NextSiblingElement("Language"))
        m_Languages.push_back(pLanguage);
    // The first language and, below, the first text block are current until a setter finds
    // another.
    m_nLanguage = 0;
    for (const TiXmlElement* pBlock = pRoot->FirstChildElement("TextBlock"); pBlock;
         pBlock = pBlock->NextSiblingElement("TextBlock"))
        m_TextBlocks.push_back(pBlock);
    // -1 makes CurrentTextBlock return null, which the lookups check before they use it.
    m_nTextBlock = m_TextBlocks.empty() ? -1 : 0;
    // Moving the unique_ptr leaves the document at its address, so the stored element pointers
    // stay valid. Without this they would dangle when the method returns.
    m_Documents.push_back(std::move(pDocument));
}

const TiXmlElement* CLocalization::CurrentLanguage() const
{
    return m_nLanguage >= 0 ? m_Languages[m_nLanguage] : nullptr;
}

const TiXmlElement* CLocalization::CurrentTextBlock() const
{
    return m_nTextBlock >= 0 ? m_TextBlocks[m_nTextBlock] : nullptr;
}
