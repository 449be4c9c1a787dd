#pragma once
// Text between a code page and UTF-16, and text out of the fixed-size
// character arrays that system and driver structures carry.

#include <windows.h>

#include <algorithm>
#include <string>

// The whole text converted; empty when it is empty or does not convert.
std::wstring ToWide(const std::string& text, UINT nCodePage = CP_ACP);
std::string FromWide(const std::wstring& text, UINT nCodePage = CP_ACP);

// The characters of the array up to its first zero, or all of them when it
// has none: a filled-in structure need not terminate its texts.
template <class Char, size_t N>
std::basic_string<Char> BoundedText(const Char (&text)[N])
{
    return std::basic_string<Char>(text, std::find(text, text + N, Char()));
}
