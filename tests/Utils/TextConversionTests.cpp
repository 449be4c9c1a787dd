#include "Engine/Utils/TextConversion.h"

#include <gtest/gtest.h>

namespace
{
TEST(TextConversion, ConvertsThroughTheNamedCodePage)
{
    const std::string latin1 = "Caf\xE9";
    EXPECT_EQ(ToWide(latin1, 1252), L"Caf\u00E9");
    EXPECT_EQ(FromWide(ToWide(latin1, 1252), CP_UTF8), "Caf\xC3\xA9");
    EXPECT_EQ(FromWide(L"\u0436", 1251), "\xE6");
    EXPECT_EQ(ToWide(std::string("a\0b", 3), CP_UTF8), std::wstring(L"a\0b", 3)) << "the whole text, zeros too";
    EXPECT_EQ(ToWide(""), L"");
    EXPECT_EQ(FromWide(L""), "");
}

TEST(TextConversion, BoundedTextStopsAtTheFirstZeroOrTheArraysEnd)
{
    const char terminated[8] = "ab\0cd";
    const char full[4] = {'w', 'x', 'y', 'z'};
    const wchar_t wide[4] = {L'p', L'q', 0, L'r'};
    EXPECT_EQ(BoundedText(terminated), "ab");
    EXPECT_EQ(BoundedText(full), "wxyz");
    EXPECT_EQ(BoundedText(wide), L"pq");
}
} // namespace
