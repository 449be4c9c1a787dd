/*
 * Stores the language, session count, client id and analytics opt-out in many forms and checks
 * what their direct readers make of each. Two of the readers also write: reading the session count
 * stores the new count, and asking for a missing client id creates one. The order and number of
 * calls within a test therefore matter.
 */
#include <gtest/gtest.h>

#include <regex>

#include "Engine/Utils/RegistryKeys.h"
#include "SettingsStore.h"
#include "KeySnapshot.h"

namespace
{
// The values read directly, outside the settings tree. Each test leaves the
// maker and product keys as it found them.
class SettingsValuesTest : public testing::Test
{
protected:
    // Nothing is cleared before a test, so each one first sets or deletes the value it is about.
    KeySnapshot m_Maker{RegistryKeys::kMaker};
    KeySnapshot m_Product{RegistryKeys::kProduct};
};

// If its type were ignored, this number would give a session count of 13 or switch analytics off;
// the tests expect neither.
const DWORD kDword = 12;

TEST_F(SettingsValuesTest, LanguageIsOneOfThreeExactTextsElseEnglish)
{
    // The match is exact, unlike in the settings tree: "3: de\tx" gives English here, while the
    // tree cuts the text at the tab and keeps "de".
    const struct
    {
        const char* name;
        // The stored size is the string's size, so the "terminated" row passes 6 to keep its null
        // byte after five characters.
        std::string stored; // stored without a terminator
        DWORD nType;
        const char* expected;
    } rows[] = {
        {"de", "3: de", REG_SZ, "de"},
        {"fr", "3: fr", REG_SZ, "fr"},
        {"ru", "3: ru", REG_SZ, "ru"},
        {"upper case", "3: RU", REG_SZ, "en"},
        {"no type", "ru", REG_SZ, "en"},
        {"en", "3: en", REG_SZ, "en"},
        {"a tab after it", "3: de\tx", REG_SZ, "en"},
        {"terminated", std::string("3: fr\0", 6), REG_SZ, "fr"},
        {"not REG_SZ", "3: de", REG_BINARY, "en"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(m_Product.Set("Language", row.nType, row.stored.data(), static_cast<DWORD>(row.stored.size())));
        EXPECT_EQ(row.expected, ReadLanguage());
    }
    m_Product.Delete("Language");
    EXPECT_EQ("en", ReadLanguage()) << "missing";
}

TEST_F(SettingsValuesTest, SessionCountCountsOnOrStartsAgain)
{
    // Only plain digits count on. 2147483646 still becomes 2147483647, the largest int; from there
    // one more would overflow, so the count starts again at 1.
    const struct
    {
        const char* name;
        std::string stored;
        int nExpected;
    } rows[] = {
        {"a count", "12", 13},
        {"leading zeros", "007", 8},
        {"just below the top", "2147483646", 2147483647},
        {"at the top", "2147483647", 1},
        {"20 digits", "12345678901234567890", 1},
        {"trailing letter", "12a", 1},
        {"sign", "-1", 1},
        {"blank", " 12", 1},
        {"empty", "", 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(m_Maker.Set("SessionCount", REG_SZ, row.stored.data(), static_cast<DWORD>(row.stored.size())));
        // Call this once per row, since every call raises the stored count.
        EXPECT_EQ(row.nExpected, ReadSessionCount());
        // The new count is stored as plain decimal without a type prefix, so "007" becomes "8".
        EXPECT_EQ(std::to_string(row.nExpected), m_Maker.Read().at("SessionCount").Text());
    }

    ASSERT_TRUE(m_Maker.Set("SessionCount", REG_DWORD, &kDword, sizeof(kDword)));
    EXPECT_EQ(1, ReadSessionCount()) << "not REG_SZ";
    m_Maker.Delete("SessionCount");
    EXPECT_EQ(1, ReadSessionCount()) << "missing";
    // The call before stored 1, which this one reads and raises to 2.
    EXPECT_EQ(2, ReadSessionCount()) << "the next session";
}

TEST_F(SettingsValuesTest, ClientIdIsMadeOnceAndKept)
{
    m_Maker.Delete("ClientGuid");
    bool bCreated = false;
    const std::string clientId = GetClientGuid(bCreated);
    EXPECT_TRUE(bCreated);
    EXPECT_TRUE(std::regex_match(clientId, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << clientId;
    EXPECT_EQ(clientId, m_Maker.Read().at("ClientGuid").Text());

    // The flag is still true from the first call, so the check below proves that the function
    // resets it.
    EXPECT_EQ(clientId, GetClientGuid(bCreated));
    EXPECT_FALSE(bCreated);

    // An empty value differs from a missing one: it counts as a stored id, and no new one is made.
    ASSERT_TRUE(m_Maker.Set("ClientGuid", REG_SZ, "", 0));
    EXPECT_EQ("", GetClientGuid(bCreated)) << "an empty stored id is returned as it is";
    EXPECT_FALSE(bCreated);
}

TEST_F(SettingsValuesTest, AnyStoredTextSwitchesAnalyticsOff)
{
    m_Maker.Delete("DisableAnalytics");
    EXPECT_FALSE(ReadDisableAnalytics());
    // The presence of a text value decides, not its content, so even "0" and the empty text switch
    // analytics off.
    for (const char* pszText : {"0", "", "1", "no"})
    {
        SCOPED_TRACE(pszText);
        ASSERT_TRUE(m_Maker.SetText("DisableAnalytics", pszText));
        EXPECT_TRUE(ReadDisableAnalytics());
    }
    ASSERT_TRUE(m_Maker.Set("DisableAnalytics", REG_DWORD, &kDword, sizeof(kDword)));
    EXPECT_FALSE(ReadDisableAnalytics()) << "not a text value";
}
} // namespace
