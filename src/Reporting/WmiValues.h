#pragma once
// Reading WMI property values out of their variants.

#include <windows.h>

#include <oaidl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace SystemInfo
{
// The unsigned 32-bit number a property holds (any integer type, or digits
// in a text); false for null, empty and anything else.
bool VariantToUInt32(const VARIANT& value, uint32_t& nValue);
// The numbers of an integer array property, in order; empty for null and
// anything else.
std::vector<uint32_t> VariantToNumbers(const VARIANT& value);
// The text of a string property; empty for anything else.
std::wstring VariantToText(const VARIANT& value);
} // namespace SystemInfo
