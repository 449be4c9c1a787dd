/*
 * Converts translated texts to wide text through the global localization object, then hands them
 * to the wide window calls.
 */
#include "TranslatedText.h"

#include "Engine/Utils/Localization.h"

std::wstring TranslatedWide(const std::string& text)
{
    return g_Localization.ToScreenText(text);
}

void SetTranslatedText(HWND hWnd, const std::string& text)
{
    // The temporary string lives until the call returns.
    SetWindowTextW(hWnd, TranslatedWide(text).c_str());
}

void ShowTranslatedError(HWND hOwner, const std::string& text, const std::string& caption)
{
    MessageBoxW(hOwner, TranslatedWide(text).c_str(), TranslatedWide(caption).c_str(), MB_OK | MB_ICONERROR);
}
