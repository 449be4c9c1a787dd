#include "TranslatedText.h"

#include "Engine/Utils/Localization.h"
#include "Engine/Utils/TextConversion.h"

namespace
{
std::wstring Wide(const std::string& text)
{
    const UINT nCodePage = g_Localization.GetCodePage();
    return ToWide(text, nCodePage ? nCodePage : CP_ACP);
}
} // namespace

void SetTranslatedText(HWND hWnd, const std::string& text)
{
    SetWindowTextW(hWnd, Wide(text).c_str());
}

void ShowTranslatedError(HWND hOwner, const std::string& text, const std::string& caption)
{
    MessageBoxW(hOwner, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONERROR);
}
