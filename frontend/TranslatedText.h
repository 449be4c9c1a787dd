#pragma once
// Translated texts put on screen: they come in the current language's code
// page, which need not be the system's, so they go through the wide calls.

#include <windows.h>

#include <string>

// A translated text as a wide text.
std::wstring TranslatedWide(const std::string& text);
void SetTranslatedText(HWND hWnd, const std::string& text);
void ShowTranslatedError(HWND hOwner, const std::string& text, const std::string& caption);
