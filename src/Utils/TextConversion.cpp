#include "Engine/Utils/TextConversion.h"

std::wstring ToWide(const std::string& text, UINT nCodePage)
{
    if (text.empty())
        return std::wstring();
    const int nLength = MultiByteToWideChar(nCodePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (nLength <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(nLength), L'\0');
    MultiByteToWideChar(nCodePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], nLength);
    return wide;
}

std::string FromWide(const std::wstring& wide, UINT nCodePage)
{
    if (wide.empty())
        return std::string();
    const int nLength =
        WideCharToMultiByte(nCodePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (nLength <= 0)
        return std::string();
    std::string text(static_cast<size_t>(nLength), '\0');
    WideCharToMultiByte(nCodePage, 0, wide.data(), static_cast<int>(wide.size()), &text[0], nLength, nullptr, nullptr);
    return text;
}
