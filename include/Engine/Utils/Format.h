#pragma once
// printf-style formatting into strings.

#include <cstdarg>
#include <string>

#include "Engine/Utils/PrintfFormat.h"

// The formatted text, or "" when formatting fails or the text passes 4,090
// characters.
std::string FormatString(const char* pszFormat, ...) ENGINE_PRINTF_FORMAT(1, 2);
std::string FormatStringV(const char* pszFormat, va_list args);

// Formats into the next of ten rotating buffers; the text stays valid for
// ten further calls. Cut at 14,996 characters.
const char* FormatTempString(const char* pszFormat, ...) ENGINE_PRINTF_FORMAT(1, 2);
