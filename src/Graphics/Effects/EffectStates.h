#pragma once
// The names effect files use for device states and their values, and the
// readers of the value texts. Each lookup or reader leaves the expected text
// empty on success; on failure it returns 0 and fills it with what would
// have been accepted (the caller tests the text, not the value).

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <string>

uint32_t LookupTextureStageState(const std::string& name, std::string& expected);
uint32_t ParseTextureStageStateValue(uint32_t nState, const std::string& text, std::string& expected);
uint32_t LookupSamplerState(const std::string& name, std::string& expected);
uint32_t ParseSamplerStateValue(uint32_t nState, const std::string& text, std::string& expected);
uint32_t LookupRenderState(const std::string& name, std::string& expected);
uint32_t ParseRenderStateValue(uint32_t nState, const std::string& text, std::string& expected);
uint32_t LookupTransform(const std::string& name, std::string& expected);

// Vertex declaration types (FLOAT1 to SHORT4) and usages of "Declaration".
uint32_t LookupDeclarationType(const std::string& name, std::string& expected);
uint32_t LookupDeclarationUsage(const std::string& name, std::string& expected);
// Bytes of a declaration type up to SHORT4; 0 for others.
uint32_t DeclarationTypeSize(uint32_t nType);

// "%i" with all 32 bits kept (hexadecimal after "0x", octal after "0", a
// minus sign wraps); false when the text holds no number.
bool ParseEffectInteger(const std::string& text, uint32_t& nValue);
// "%u": decimal only, whatever its leading zeros; a minus sign wraps.
bool ParseEffectUnsigned(const std::string& text, uint32_t& nValue);
// "%f" in the C locale, whatever the program's locale is: a sign, a
// decimal or exponent form, "inf", "infinity" or "nan" after any white
// space; a value past the float's range is infinite. Gives the character
// after the number, or null when the text holds none.
const char* ReadEffectFloat(const char* pszText, float& fValue);
bool ParseEffectFloat(const std::string& text, float& fValue);
