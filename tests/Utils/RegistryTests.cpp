/*
 * Writes values under a scratch key and reads them back through the registry functions, checking
 * both the HRESULT and what happens to the output. Raw access through the scratch key sets up
 * types and sizes that a plain text write would not produce, and shows the stored bytes. The last
 * two tests deal with the 64-bit and 32-bit views, in which one path can lead to different keys.
 */
#include <gtest/gtest.h>

#include "Engine/Utils/Registry.h"
#include "ScratchRegistryKey.h"

namespace
{
// Preset in the output, so that a read that leaves it alone can be told from one that empties it.
constexpr const char* kUnchanged = "unchanged";
} // namespace

TEST(RegistryTest, ReadStringAcceptsOnlyTextAndKeepsTheOutputOtherwise)
{
    const ScratchRegistryKey key("ReadString");
    const DWORD nNumber = 7;
    ASSERT_TRUE(key.SetRaw("", "dword", REG_DWORD, &nNumber, sizeof(nNumber)));
    ASSERT_TRUE(key.SetRaw("", "empty", REG_SZ, "", 0));
    ASSERT_TRUE(key.SetRaw("", "zero only", REG_SZ, "", 1));
    ASSERT_TRUE(key.SetRaw("", "no terminator", REG_SZ, "abc", 3));
    // The 6 bytes are a, b, 0, c, d and the literal's own terminator; the value read ends at the
    // first zero and is "ab".
    ASSERT_TRUE(key.SetRaw("", "inner zero", REG_SZ, "ab\0cd", 6));
    ASSERT_TRUE(key.SetRaw("", "leading zero", REG_SZ, "\0ab", 4));
    ASSERT_TRUE(key.SetRaw("", "expand", REG_EXPAND_SZ, "x", 2));
    ASSERT_TRUE(key.SetText("", "text", "Brindlecot"));

    struct Case
    {
        const char* name;
        std::string subKey;
        HRESULT hrExpected;
        std::string expected;
    };
    // Success does not always mean a new value: a REG_SZ of 0 bytes returns S_OK and leaves the
    // output, while one holding a single zero byte empties it. Text without a terminator is read
    // by its size, so "abc" comes back whole.
    const Case cases[] = {
        {"dword", key.Path(), E_FAIL, kUnchanged},   {"expand", key.Path(), E_FAIL, kUnchanged},
        {"missing", key.Path(), E_FAIL, kUnchanged}, {"text", key.Path() + "\\missing", E_FAIL, kUnchanged},
        {"empty", key.Path(), S_OK, kUnchanged},     {"zero only", key.Path(), S_OK, ""},
        {"leading zero", key.Path(), S_OK, ""},      {"no terminator", key.Path(), S_OK, "abc"},
        {"inner zero", key.Path(), S_OK, "ab"},      {"text", key.Path(), S_OK, "Brindlecot"},
    };
    for (const Case& c : cases)
    {
        // The parentheses make a std::string first; without them two char pointers would be added,
        // which does not compile.
        SCOPED_TRACE(c.name + (" in " + c.subKey));
        std::string value = kUnchanged;
        EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, c.subKey, c.name, value, true), c.hrExpected);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(RegistryTest, ReadDwordAcceptsOnlyDwords)
{
    const ScratchRegistryKey key("ReadDword");
    const DWORD nNumber = 0x12345678;
    ASSERT_TRUE(key.SetRaw("", "dword", REG_DWORD, &nNumber, sizeof(nNumber)));
    ASSERT_TRUE(key.SetText("", "text", "2: 1"));

    // The 5 must survive both failed reads, the one of a wrong type and the one of a missing
    // value.
    DWORD nValue = 5;
    EXPECT_EQ(RegistryReadDword(HKEY_CURRENT_USER, key.Path(), "text", &nValue, false), E_FAIL);
    EXPECT_EQ(RegistryReadDword(HKEY_CURRENT_USER, key.Path(), "missing", &nValue, false), E_FAIL);
    EXPECT_EQ(nValue, 5u);
    EXPECT_EQ(RegistryReadDword(HKEY_CURRENT_USER, key.Path(), "dword", nullptr, false), E_FAIL);
    EXPECT_EQ(RegistryReadDword(HKEY_CURRENT_USER, key.Path(), "dword", &nValue, false), S_OK);
    EXPECT_EQ(nValue, nNumber);
}

TEST(RegistryTest, WriteCreatesTheKeyAndDeleteRemovesTheValue)
{
    const ScratchRegistryKey key("WriteDelete");
    const std::string subKey = key.Path("new\\deeper");
    // The test makes neither level of new\deeper itself, so the write has to create them.
    ASSERT_EQ(RegistryWriteString(HKEY_CURRENT_USER, subKey, "Language", "de", true), S_OK);

    DWORD nType = 0;
    std::string data;
    ASSERT_TRUE(key.GetRaw("new\\deeper", "Language", nType, data));
    EXPECT_EQ(nType, static_cast<DWORD>(REG_SZ));
    // The length 3 is given because a string built from the literal alone would end before the
    // zero.
    EXPECT_EQ(data, std::string("de\0", 3)) << "written with its terminator";

    std::string value;
    EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, subKey, "Language", value, true), S_OK);
    EXPECT_EQ(value, "de");
    EXPECT_EQ(RegistryWriteString(HKEY_CURRENT_USER, subKey, "Language", "fr", true), S_OK);
    EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, subKey, "Language", value, true), S_OK);
    EXPECT_EQ(value, "fr");

    EXPECT_EQ(RegistryDeleteValue(HKEY_CURRENT_USER, subKey, "Language", true), S_OK);
    EXPECT_FALSE(key.GetRaw("new\\deeper", "Language", nType, data));
    EXPECT_EQ(RegistryDeleteValue(HKEY_CURRENT_USER, subKey, "Language", true), E_FAIL);
    EXPECT_EQ(RegistryDeleteValue(HKEY_CURRENT_USER, key.Path("absent"), "Language", true), E_FAIL);
}

TEST(RegistryTest, SixtyFourBitViewFlag)
{
    struct Case
    {
        REGSAM access;
        bool bUse64BitView;
        REGSAM expected;
    };
    // A 64-bit build runs on 64-bit Windows only.
    const Case cases[] = {
        {KEY_READ, false, 0x20019},
        {KEY_READ, true, 0x20119},
        {KEY_SET_VALUE, false, 0x2},
        {KEY_SET_VALUE, true, 0x102},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.access << (c.bUse64BitView ? " with" : " without") << " the flag");
        // The 64-bit view adds KEY_WOW64_64KEY, 0x100, to the access rights: 0x20019 becomes
        // 0x20119.
        EXPECT_EQ(RegistryAccess(c.access, c.bUse64BitView), c.expected);
    }

    // A 64-bit program's own view is the 64-bit one: both reach one value.
    const ScratchRegistryKey key("View");
    ASSERT_EQ(RegistryWriteString(HKEY_CURRENT_USER, key.Path(), "v", "64", true), S_OK);
    std::string value;
    EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, key.Path(), "v", value, false), S_OK);
    EXPECT_EQ(value, "64");
}

TEST(RegistryTest, ThirtyTwoBitViewReadsWhatA32BitProgramWrote)
{
    // HKEY_LOCAL_MACHINE\Software is split by view; the current user's is not.
    const char* pszKey = "Software\\AshgroveTests32";
    HKEY hKey = nullptr;
    // KEY_WOW64_32KEY puts the key where a 32-bit program would see it; writing below
    // HKEY_LOCAL_MACHINE needs administrator rights.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, pszKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr,
                              &hKey, nullptr),
              ERROR_SUCCESS);
    const char szData[] = "C:\\x86";
    RegSetValueExA(hKey, "InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(szData), sizeof(szData));
    RegCloseKey(hKey);

    std::string value;
    EXPECT_EQ(RegistryReadString32BitView(HKEY_LOCAL_MACHINE, pszKey, "InstallLocation", value), S_OK);
    EXPECT_EQ(value, "C:\\x86");
    std::string native = "unchanged";
    // The 64-bit view has no such key, so the plain read fails and keeps the output.
    EXPECT_EQ(RegistryReadString(HKEY_LOCAL_MACHINE, pszKey, "InstallLocation", native, true), E_FAIL);
    EXPECT_EQ(native, "unchanged");

    // The same view flag is needed to find the key again; the checks after its creation are
    // EXPECT, so a failed one still gets here.
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, pszKey, KEY_WOW64_32KEY, 0);
}
