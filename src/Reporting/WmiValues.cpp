#include "Reporting/WmiValues.h"

#include <oleauto.h>

#include <limits>

namespace SystemInfo
{
namespace
{
// WMI hands unsigned properties out in signed variants of the same width
// (an adapter with 3 GiB reads as a negative VT_I4), so the bits count.
bool IntegerToUInt32(VARTYPE nType, const void* pData, uint32_t& nValue)
{
    switch (nType)
    {
    case VT_I1: nValue = static_cast<uint8_t>(*static_cast<const int8_t*>(pData)); return true;
    case VT_UI1: nValue = *static_cast<const uint8_t*>(pData); return true;
    case VT_I2: nValue = static_cast<uint16_t>(*static_cast<const int16_t*>(pData)); return true;
    case VT_UI2: nValue = *static_cast<const uint16_t*>(pData); return true;
    case VT_I4:
    case VT_INT: nValue = static_cast<uint32_t>(*static_cast<const int32_t*>(pData)); return true;
    case VT_UI4:
    case VT_UINT: nValue = *static_cast<const uint32_t*>(pData); return true;
    case VT_I8:
    {
        const int64_t n = *static_cast<const int64_t*>(pData);
        if (n < 0 || n > std::numeric_limits<uint32_t>::max())
            return false;
        nValue = static_cast<uint32_t>(n);
        return true;
    }
    case VT_UI8:
    {
        const uint64_t n = *static_cast<const uint64_t*>(pData);
        if (n > std::numeric_limits<uint32_t>::max())
            return false;
        nValue = static_cast<uint32_t>(n);
        return true;
    }
    default: return false;
    }
}

// 64-bit WMI properties arrive as decimal text.
bool DigitsToUInt32(const std::wstring& text, uint32_t& nValue)
{
    if (text.empty())
        return false;
    uint64_t n = 0;
    for (const wchar_t c : text)
    {
        if (c < L'0' || c > L'9')
            return false;
        n = n * 10 + static_cast<uint64_t>(c - L'0');
        if (n > std::numeric_limits<uint32_t>::max())
            return false;
    }
    nValue = static_cast<uint32_t>(n);
    return true;
}
} // namespace

bool VariantToUInt32(const VARIANT& value, uint32_t& nValue)
{
    if (V_VT(&value) == VT_BSTR)
        return DigitsToUInt32(VariantToText(value), nValue);
    // Every integer member of the variant starts at the same address.
    return IntegerToUInt32(V_VT(&value), &V_I1(&value), nValue);
}

std::vector<uint32_t> VariantToNumbers(const VARIANT& value)
{
    std::vector<uint32_t> numbers;
    if ((V_VT(&value) & VT_ARRAY) == 0 || (V_VT(&value) & VT_BYREF) != 0)
        return numbers;
    SAFEARRAY* pArray = V_ARRAY(&value);
    const VARTYPE nElementType = V_VT(&value) & VT_TYPEMASK;
    LONG nLower = 0;
    LONG nUpper = -1;
    if (!pArray || SafeArrayGetDim(pArray) != 1 || FAILED(SafeArrayGetLBound(pArray, 1, &nLower)) ||
        FAILED(SafeArrayGetUBound(pArray, 1, &nUpper)) || nUpper < nLower)
        return numbers;
    void* pData = nullptr;
    if (FAILED(SafeArrayAccessData(pArray, &pData)))
        return numbers;
    const UINT nElementSize = SafeArrayGetElemsize(pArray);
    const size_t nCount = static_cast<size_t>(nUpper) - static_cast<size_t>(nLower) + 1;
    numbers.reserve(nCount);
    for (size_t i = 0; i < nCount; ++i)
    {
        uint32_t n = 0;
        if (!IntegerToUInt32(nElementType, static_cast<const BYTE*>(pData) + i * nElementSize, n))
        {
            numbers.clear();
            break;
        }
        numbers.push_back(n);
    }
    SafeArrayUnaccessData(pArray);
    return numbers;
}

std::wstring VariantToText(const VARIANT& value)
{
    if (V_VT(&value) != VT_BSTR || !V_BSTR(&value))
        return std::wstring();
    return std::wstring(V_BSTR(&value), SysStringLen(V_BSTR(&value)));
}
} // namespace SystemInfo
