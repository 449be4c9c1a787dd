/*
 * Checks how VARIANT values are turned into 32-bit numbers, lists of numbers and text. Each test
 * fills a Variant by hand, passes its value to one of the converters and lets the destructor free
 * the string or array. Unsuitable content is an ordinary result: false for a number, an empty list
 * or an empty text.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <oleauto.h>

#include "Reporting/WmiValues.h"

using namespace SystemInfo;

namespace
{
// A variant that frees what it holds.
struct Variant
{
    // The type has to be valid from the start, because VariantClear in the destructor reads it to
    // decide what to free.
    Variant() { VariantInit(&value); }
    ~Variant() { VariantClear(&value); }
    // A copy would hold the same string or array, and both destructors would free it.
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;

    VARIANT value;
};

// The variant takes over the array and must hold nothing before, since its old content is
// overwritten without being freed. T must have the element size of nType, such as LONG for VT_I4,
// because the items are written through a T pointer.
template <typename T>
void SetArray(Variant& variant, VARTYPE nType, const std::vector<T>& items)
{
    SAFEARRAY* pArray = SafeArrayCreateVector(nType, 0, static_cast<ULONG>(items.size()));
    void* pData = nullptr;
    SafeArrayAccessData(pArray, &pData);
    std::copy(items.begin(), items.end(), static_cast<T*>(pData));
    SafeArrayUnaccessData(pArray);
    V_VT(&variant.value) = VT_ARRAY | nType;
    V_ARRAY(&variant.value) = pArray;
}

TEST(WmiValues, NumbersOfEveryIntegerFormAndTheirLimits)
{
    // A VT_I4 is read by its bits, so -1073741824 (0xC0000000) gives 3221225472. A VT_I8 is read
    // by its value, so -1 and 4294967296 are out of range.
    const struct
    {
        const char* name;
        VARTYPE nType;
        LONGLONG nInteger;
        const wchar_t* text;
        bool bValid;
        uint32_t nExpected;
    } rows[] = {
        {"I4", VT_I4, 268435456, nullptr, true, 268435456u},
        {"I4 above 2 GiB", VT_I4, -1073741824, nullptr, true, 3221225472u},
        {"UI4", VT_UI4, 4294967295LL, nullptr, true, 4294967295u},
        {"UI2", VT_UI2, 65535, nullptr, true, 65535u},
        {"I8", VT_I8, 4294967295LL, nullptr, true, 4294967295u},
        {"I8 past 32 bits", VT_I8, 4294967296LL, nullptr, false, 0},
        {"I8 negative", VT_I8, -1, nullptr, false, 0},
        {"digits", VT_BSTR, 0, L"4294967295", true, 4294967295u},
        {"digits past 32 bits", VT_BSTR, 0, L"4294967296", false, 0},
        {"not digits", VT_BSTR, 0, L"12a", false, 0},
        {"empty text", VT_BSTR, 0, L"", false, 0},
        {"null", VT_NULL, 0, nullptr, false, 0},
        {"empty", VT_EMPTY, 0, nullptr, false, 0},
        {"double", VT_R8, 0, nullptr, false, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Variant variant;
        V_VT(&variant.value) = row.nType;
        // The last branch also serves VT_UI4 and VT_UI2: the cast keeps the low 32 bits, so
        // 4294967295 is stored as all ones.
        if (row.nType == VT_BSTR)
            V_BSTR(&variant.value) = SysAllocString(row.text);
        else if (row.nType == VT_I8 || row.nType == VT_UI8)
            V_I8(&variant.value) = row.nInteger;
        else if (row.nType == VT_R8)
            V_R8(&variant.value) = 1.5;
        else
            V_I4(&variant.value) = static_cast<LONG>(row.nInteger);
        uint32_t nValue = 7;
        EXPECT_EQ(row.bValid, VariantToUInt32(variant.value, nValue));
        // After a refusal the output is left unchecked.
        if (row.bValid)
        {
            EXPECT_EQ(row.nExpected, nValue);
        }
    }
}

TEST(WmiValues, ArraysOfNumbers)
{
    Variant words;
    SetArray<LONG>(words, VT_I4, {68, 69, 0x141});
    // 0x141 arrives whole; the cut to the low byte belongs to the monitor name, not to this
    // conversion.
    EXPECT_EQ((std::vector<uint32_t>{68, 69, 0x141}), VariantToNumbers(words.value));

    Variant shorts;
    SetArray<USHORT>(shorts, VT_UI2, {76, 76});
    EXPECT_EQ((std::vector<uint32_t>{76, 76}), VariantToNumbers(shorts.value));

    Variant empty;
    SetArray<LONG>(empty, VT_I4, {});
    EXPECT_TRUE(VariantToNumbers(empty.value).empty());

    Variant null;
    V_VT(&null.value) = VT_NULL;
    EXPECT_TRUE(VariantToNumbers(null.value).empty());

    Variant doubles;
    SetArray<double>(doubles, VT_R8, {1.0});
    EXPECT_TRUE(VariantToNumbers(doubles.value).empty());
}

TEST(WmiValues, TextOnlyFromStrings)
{
    Variant text;
    V_VT(&text.value) = VT_BSTR;
    V_BSTR(&text.value) = SysAllocString(L"PCI\\VEN_10DE");
    EXPECT_EQ(L"PCI\\VEN_10DE", VariantToText(text.value));

    Variant number;
    V_VT(&number.value) = VT_I4;
    V_I4(&number.value) = 5;
    // The number 5 is not turned into the text "5".
    EXPECT_EQ(L"", VariantToText(number.value));
}
} // namespace
