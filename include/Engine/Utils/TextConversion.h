#pragma once
// Text between a code page and UTF-16, and text out of the fixed-size
// character arrays that system and driver structures carry.

#include <windows.h>

#include <cstring>
#include <string>

// The whole text converted; empty when it is empty or does not convert.
std::wstring ToWide(const std::string& text, UINT nCodePage = CP_ACP);
std::string FromWide(const std::wstring& text, UINT nCodePage = CP_ACP);

// The characters of the array up to its first zero, or all of them when it
// has none: a filled-in structure need not terminate its texts.
template <size_t N>
std::string BoundedText(const char (&text)[N])
{
    return std::string(text, strnlen(text, N));
}
