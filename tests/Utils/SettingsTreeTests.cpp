/*
 * Checks a tree of typed settings addressed by paths with "/", and its two stored forms, a text
 * file and the registry. The first tests build trees in memory and pin down how paths, types and
 * fallbacks behave. The others save a tree and compare the exact bytes or registry values, or
 * write such data by hand and load it. Loading by hand-made data shows which entries are skipped
 * and where reading stops. The registry tests share a fixture that gives the running test a
 * scratch key.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Engine/Utils/Log.h"
#include "Engine/Utils/SettingsTree.h"
#include "ScratchRegistryKey.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"

namespace
{
std::string ReadFile(const std::string& path)
{
    // Binary mode keeps "\r\n" as two characters, which the comparisons with saved files depend
    // on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // loader opens it.
    std::ofstream(path, std::ios::binary) << text;
}

class SettingsRegistryTest : public testing::Test
{
protected:
    // Named after the running test, so tests with different names do not see each other's values.
    SettingsRegistryTest() : m_Key(testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    // The data of a REG_SZ value, without its terminator; "" when missing.
    std::string Text(const std::string& subKey, const std::string& name) const
    {
        DWORD nType = 0;
        std::string data;
        if (!m_Key.GetRaw(subKey, name, nType, data) || nType != REG_SZ)
            return std::string();
        // Without a terminator, find gives npos and substr returns the whole data.
        return data.substr(0, data.find('\0'));
    }

    ScratchRegistryKey m_Key;
};
} // namespace

TEST(SettingsTreeTest, GetOrCreateMakesThePathAndThrowsThroughALeaf)
{
    Node tree;
    // A reference into the tree, used to show that later lookups reach the same value. It must not
    // be used once a leaf replaces "a" at the end of the test.
    NodeValue& c = tree.GetOrCreate("a/b/c");
    EXPECT_EQ(c.GetType(), NodeValue::kEmpty);
    EXPECT_TRUE(tree.IsNode("a"));
    EXPECT_TRUE(tree.IsNode("a/b"));
    EXPECT_FALSE(tree.IsNode("a/b/c")) << "a leaf";
    EXPECT_FALSE(tree.IsNode("a/x")) << "missing";
    EXPECT_EQ(&tree.GetOrCreate("a/b/c"), &c);
    EXPECT_EQ(&tree.GetOrCreate("a/b/c/"), &c) << "a trailing slash leaves an empty tail";

    tree.GetOrCreate("n") = 1;
    // Making "n/b" would need a node where the leaf "n" stands. The exception leaves that leaf and
    // its 1 as they were.
    EXPECT_THROW(tree.GetOrCreate("n/b"), Node::KeyNotFound);
    EXPECT_FALSE(tree.IsNode("n/b")) << "through a leaf";
    EXPECT_EQ(tree.GetOrCreate("n").GetInt(), 1);
    EXPECT_EQ(tree.GetOrCreate("n/").GetInt(), 1);

    // An empty name inside a path is refused: saved, it would be the key
    // of the node above.
    for (const char* pszPath : {"a//b", "/a", "a//", ""})
    {
        // One trailing slash is accepted, as in "a/b/c/" above, but "a//" has an empty name before
        // its last slash and is refused.
        SCOPED_TRACE(pszPath);
        const LogCapture log;
        EXPECT_THROW(tree.GetOrCreate(pszPath), Node::KeyNotFound);
        EXPECT_TRUE(log.Contains("Node::GetOrCreate: refused \"" + std::string(pszPath) + "\"")) << log.Text();
    }
    // IsNode does not overlook the trailing slash, although "a" itself is a node at this point.
    EXPECT_FALSE(tree.IsNode("a/"));

    // A leaf put over a node drops the node's values.
    tree.GetOrCreate("a") = "text";
    EXPECT_FALSE(tree.IsNode("a"));
    EXPECT_EQ(tree.GetOrCreate("a").GetString(), "text");
}

TEST(SettingsTreeTest, GettersAnswerOnlyForTheirType)
{
    Node tree;
    tree.GetOrCreate("i") = -3;
    tree.GetOrCreate("f") = 0.25f;
    tree.GetOrCreate("s") = std::string("de");
    tree.GetOrCreate("n/x") = 0;

    const NodeValue& i = tree.GetOrCreate("i");
    EXPECT_EQ(i.GetInt(), -3);
    // The same 32 bits read as unsigned: 4294967296 - 3 = 0xFFFFFFFD.
    EXPECT_EQ(i.GetUInt(), 0xFFFFFFFDu);
    EXPECT_TRUE(i.GetBool());
    // Nothing is converted between types: an int answers 0.0, "" or null to the getters of the
    // others.
    EXPECT_EQ(i.GetFloat(), 0.0f);
    EXPECT_EQ(i.GetString(), "");
    EXPECT_EQ(i.GetNode(), nullptr);

    const NodeValue& f = tree.GetOrCreate("f");
    EXPECT_EQ(f.GetFloat(), 0.25f);
    EXPECT_EQ(f.GetInt(), 0);
    // GetBool reads the int, so a float other than zero still gives false.
    EXPECT_FALSE(f.GetBool());

    EXPECT_EQ(tree.GetOrCreate("s").GetString(), "de");
    EXPECT_EQ(tree.GetOrCreate("s").GetInt(), 0);
    EXPECT_FALSE(tree.GetOrCreate("n/x").GetBool());
    ASSERT_NE(tree.GetOrCreate("n").GetNode(), nullptr);
    // A stored 0 keeps the type kInt, so GetType can tell it from an unset value where GetInt and
    // GetBool cannot.
    EXPECT_EQ(tree.GetOrCreate("n").GetNode()->GetOrCreate("x").GetType(), NodeValue::kInt);
    EXPECT_EQ(NodeValue().GetType(), NodeValue::kEmpty);
}

TEST(SettingsTreeTest, FallbackServesUnsetValuesAndLeavesAnEmptyEntry)
{
    Node tree;
    tree.GetOrCreate("Mode") = 3;
    // "Mode1" is unset, so the 3 of "Mode" is returned without being stored: "Mode1" exists
    // afterwards but stays empty. Once it holds 5, its own value wins.
    EXPECT_EQ(tree.GetOrCreateWithFallback("Mode1", "Mode").GetInt(), 3);
    EXPECT_EQ(tree.GetOrCreate("Mode1").GetType(), NodeValue::kEmpty);

    tree.GetOrCreate("Mode1") = 5;
    EXPECT_EQ(tree.GetOrCreateWithFallback("Mode1", "Mode").GetInt(), 5);

    EXPECT_EQ(tree.GetOrCreateWithFallback("Mode2", "Other").GetType(), NodeValue::kEmpty);
    EXPECT_EQ(tree.GetOrCreate("Other").GetType(), NodeValue::kEmpty) << "the fallback is made too";
}

TEST(SettingsTreeTest, TextFormRoundTrips)
{
    Node tree;
    tree.GetOrCreate("x") = 2;
    tree.GetOrCreate("n/y") = "ab";
    const std::string path = TestPaths::Output("settings.txt");
    // A leaf takes three lines: its full path, its type number and its value. A node has no lines
    // of its own and shows just in the paths, as in "n/y".
    tree.SaveToTextFile(path);
    // Keys in ascending byte order: "n" before "x".
    EXPECT_EQ(ReadFile(path), "n/y\r\n3\r\nab\r\nx\r\n2\r\n2\r\n");

    Node loaded;
    ASSERT_TRUE(loaded.LoadFromTextFile(path));
    EXPECT_EQ(loaded.GetOrCreate("x").GetInt(), 2);
    EXPECT_EQ(loaded.GetOrCreate("n/y").GetString(), "ab");

    Node typed;
    typed.GetOrCreate("f") = 0.5f;
    typed.GetOrCreate("big") = 1234567.0f;
    typed.GetOrCreate("e/unset");
    typed.GetOrCreate("e/z") = "";
    typed.SaveToTextFile(path);
    // An unset value ends after its type line with 4, while an empty text of type 3 still writes
    // an empty third line. The loader has to know this difference to find the next path.
    EXPECT_EQ(ReadFile(path), "big\r\n1\r\n1.23457e+06\r\ne/unset\r\n4\r\ne/z\r\n3\r\n\r\nf\r\n1\r\n0.5\r\n");
    Node reread;
    ASSERT_TRUE(reread.LoadFromTextFile(path));
    EXPECT_EQ(reread.GetOrCreate("f").GetFloat(), 0.5f);
    // Floats are saved with six significant digits, so 1234567 becomes 1.23457e+06 and comes back
    // as 1234570. 0.5 survives unchanged.
    EXPECT_EQ(reread.GetOrCreate("big").GetFloat(), 1234570.0f);
    EXPECT_EQ(reread.GetOrCreate("e/z").GetType(), NodeValue::kString);
    EXPECT_EQ(reread.GetOrCreate("e/unset").GetType(), NodeValue::kEmpty);
}

TEST(SettingsTreeTest, TextLoaderSkipsBadEntriesAndGoesOn)
{
    const std::string path = TestPaths::Output("hostile.txt");
    // The lines end in "\n" alone here, which the loader takes as well as the saved "\r\n".
    // "Mode/x" leads through a leaf, and its value line must still be consumed for "kept" to be
    // read as a path. "odd" has no value line because type 9 reads none.
    WriteFile(path, "Mode\n2\n7\n"
                    "Mode/x\n2\n1\n"
                    "kept\n3\nyes\n"
                    "odd\n9\n"
                    "after\n2\n4\n");
    Node tree;
    const LogCapture log;
    ASSERT_TRUE(tree.LoadFromTextFile(path));
    EXPECT_EQ(tree.GetOrCreate("Mode").GetInt(), 7);
    EXPECT_EQ(tree.GetOrCreate("kept").GetString(), "yes");
    EXPECT_EQ(tree.GetOrCreate("after").GetInt(), 4) << "an unknown type stores nothing and reads no value";
    EXPECT_FALSE(tree.IsNode("odd"));
    EXPECT_TRUE(log.Contains("Node::LoadFromTextFile: skipped \"Mode/x\"")) << log.Text();

    // An int line without a number ends the reading, so "later" is lost too, yet the load still
    // returns true.
    WriteFile(path, "n\n2\nabc\nlater\n2\n1\n");
    Node broken;
    ASSERT_TRUE(broken.LoadFromTextFile(path));
    EXPECT_EQ(broken.GetOrCreate("n").GetType(), NodeValue::kEmpty) << "no number, no value";
    EXPECT_EQ(broken.GetOrCreate("later").GetType(), NodeValue::kEmpty) << "reading stops at the broken line";

    const std::string longText(250, 'L');
    WriteFile(path, "t\n3\n" + longText + "\nlater\n2\n1\n");
    Node cut;
    ASSERT_TRUE(cut.LoadFromTextFile(path));
    // The text is cut after 199 characters, and its remaining 51 stay in the line. Reading does
    // not recover from that, so "later" stays unset.
    EXPECT_EQ(cut.GetOrCreate("t").GetString(), longText.substr(0, 199));
    EXPECT_EQ(cut.GetOrCreate("later").GetType(), NodeValue::kEmpty);

    // A file that is not there gives false, unlike the broken contents above.
    EXPECT_FALSE(Node().LoadFromTextFile(TestPaths::Output("missing.txt")));
}

TEST_F(SettingsRegistryTest, LeavesAreWrittenAsTypedText)
{
    Node tree;
    tree.GetOrCreate("Int") = 42;
    tree.GetOrCreate("Negative") = -7;
    tree.GetOrCreate("Float") = 0.5f;
    tree.GetOrCreate("Text") = "de";
    tree.GetOrCreate("EmptyText") = "";
    tree.GetOrCreate("Unset");
    tree.GetOrCreate("Monitor/0/Mode") = 1;
    ASSERT_TRUE(tree.SaveToRegistry(HKEY_CURRENT_USER, m_Key.Path()));

    EXPECT_EQ(Text("", "Int"), "2: 42");
    EXPECT_EQ(Text("", "Negative"), "2: -7");
    // The registry form writes six decimals, whereas the text file has six significant digits and
    // would hold 0.5.
    EXPECT_EQ(Text("", "Float"), "1: 0.500000");
    EXPECT_EQ(Text("", "Text"), "3: de");
    EXPECT_EQ(Text("Monitor\\0", "Mode"), "2: 1");
    // Six leaves lie directly in the key; without "EmptyText" and "Unset" four remain. "Mode"
    // counts for the sub key Monitor\0.
    EXPECT_EQ(m_Key.ValueCount(""), 4u) << "empty texts and unset values are not written";

    DWORD nType = 0;
    std::string data;
    // Text cuts at the terminator, so the raw bytes are needed to see it: five characters and a
    // zero.
    ASSERT_TRUE(m_Key.GetRaw("", "Int", nType, data));
    EXPECT_EQ(data, std::string("2: 42\0", 6)) << "with the terminator";
}

TEST_F(SettingsRegistryTest, SavingAnUnsetPathMakesOnlyKeys)
{
    Node tree;
    tree.GetOrCreate("a/b/c");
    ASSERT_TRUE(tree.SaveToRegistry(HKEY_CURRENT_USER, m_Key.Path()));
    EXPECT_TRUE(m_Key.HasKey("a"));
    EXPECT_TRUE(m_Key.HasKey("a\\b"));
    // The nodes "a" and "b" become keys, while the leaf "c" would be a value in a\b. ValueCount
    // gives 0 for a missing key too, so the HasKey checks are what prove that a\b exists.
    EXPECT_FALSE(m_Key.HasKey("a\\b\\c"));
    EXPECT_EQ(m_Key.ValueCount("a\\b"), 0u);
}

TEST_F(SettingsRegistryTest, SavingKeepsOtherValues)
{
    ASSERT_TRUE(m_Key.SetText("", "Foreign", "kept"));
    Node tree;
    tree.GetOrCreate("Mine") = 1;
    ASSERT_TRUE(tree.SaveToRegistry(HKEY_CURRENT_USER, m_Key.Path()));
    EXPECT_EQ(Text("", "Foreign"), "kept");
    EXPECT_EQ(Text("", "Mine"), "2: 1");
}

TEST_F(SettingsRegistryTest, ReaderAcceptsOnlySettingTexts)
{
    // One row holds the stored text and what every getter must answer. Getters of another type
    // give 0 or "", so a row fills in just the field of its own type.
    struct Case
    {
        const char* name;
        std::string data;
        uint32_t nType;
        int nInt;
        float fFloat;
        std::string text;
    };
    // An accepted text is a type digit, a colon, a blank and a value. Ints take their base from
    // the prefix: "010" is 8, "0x10" is 16, and "08" stops at the 8, which is no octal digit,
    // leaving 0. A malformed or unknown entry leaves the setting empty.
    const Case cases[] = {
        {"int", "2: 42", NodeValue::kInt, 42, 0, ""},
        {"float", "1: 0.500000", NodeValue::kFloat, 0, 0.5f, ""},
        {"text", "3: de", NodeValue::kString, 0, 0, "de"},
        {"octal", "2: 010", NodeValue::kInt, 8, 0, ""},
        {"hex", "2: 0x10", NodeValue::kInt, 16, 0, ""},
        {"negative", "2: -5", NodeValue::kInt, -5, 0, ""},
        {"bad octal reads its zero", "2: 08", NodeValue::kInt, 0, 0, ""},
        {"tab cuts the text", "3: left\tright", NodeValue::kString, 0, 0, "left"},
        {"spaces after the blank are skipped", "3:   x y", NodeValue::kString, 0, 0, "x y"},
        {"empty text", "3: ", NodeValue::kString, 0, 0, ""},
        {"type 4", "4: x", NodeValue::kEmpty, 0, 0, ""},
        {"no type", "abc", NodeValue::kEmpty, 0, 0, ""},
        {"no blank", "2:5", NodeValue::kEmpty, 0, 0, ""},
        {"int without a number", "2: x", NodeValue::kEmpty, 0, 0, ""},
        {"float without a number", "1: ", NodeValue::kEmpty, 0, 0, ""},
    };
    // The rows are stored side by side and loaded at once, so a bad one must not stop those after
    // it.
    for (const Case& c : cases)
        ASSERT_TRUE(m_Key.SetText("", c.name, c.data));
    // Older data has no terminator; other registry types are read by their bytes.
    ASSERT_TRUE(m_Key.SetRaw("", "unterminated", REG_SZ, "2: 77", 5));
    // Five bytes are the four characters and the literal's terminator; the same count above covers
    // "2: 77" without one.
    ASSERT_TRUE(m_Key.SetRaw("", "binary", REG_BINARY, "2: 9", 5));

    Node tree;
    ASSERT_TRUE(tree.LoadFromRegistry(HKEY_CURRENT_USER, m_Key.Path()));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NodeValue& value = tree.GetOrCreate(c.name);
        EXPECT_EQ(value.GetType(), c.nType);
        EXPECT_EQ(value.GetInt(), c.nInt);
        EXPECT_EQ(value.GetFloat(), c.fFloat);
        EXPECT_EQ(value.GetString(), c.text);
    }
    EXPECT_EQ(tree.GetOrCreate("unterminated").GetInt(), 77);
    EXPECT_EQ(tree.GetOrCreate("binary").GetInt(), 9);
}

TEST_F(SettingsRegistryTest, RoundTripThroughTheRegistry)
{
    Node tree;
    tree.GetOrCreate("Language") = "de";
    tree.GetOrCreate("Gamma") = 1.25f;
    tree.GetOrCreate("Monitor/1/Mode") = 3;
    tree.GetOrCreate("Monitor/1/Name") = "\\\\.\\DISPLAY1";
    ASSERT_TRUE(tree.SaveToRegistry(HKEY_CURRENT_USER, m_Key.Path()));

    Node loaded;
    // "Kept" is not in the registry and has to survive the load. "Monitor" is a leaf where the
    // registry has a sub key, so the load must turn it into a node.
    loaded.GetOrCreate("Kept") = 9;
    loaded.GetOrCreate("Monitor") = 1;
    ASSERT_TRUE(loaded.LoadFromRegistry(HKEY_CURRENT_USER, m_Key.Path()));
    EXPECT_EQ(loaded.GetOrCreate("Language").GetString(), "de");
    EXPECT_EQ(loaded.GetOrCreate("Gamma").GetFloat(), 1.25f);
    EXPECT_EQ(loaded.GetOrCreate("Monitor/1/Mode").GetInt(), 3) << "a sub key replaces a leaf";
    EXPECT_EQ(loaded.GetOrCreate("Monitor/1/Name").GetString(), "\\\\.\\DISPLAY1");
    EXPECT_EQ(loaded.GetOrCreate("Kept").GetInt(), 9) << "loads merge";

    EXPECT_FALSE(Node().LoadFromRegistry(HKEY_CURRENT_USER, m_Key.Path("missing")));
}

TEST_F(SettingsRegistryTest, LongNamesAndTextsRoundTripWhole)
{
    // Around the old 2,048-byte buffers ("3: " and the terminator included).
    for (const size_t nLength : {2044u, 2045u, 2047u, 2048u, 10000u})
    {
        // With "3: " and the terminator, a text of 2,044 characters needs 2,048 bytes and one of
        // 2,045 needs 2,049. The names have the same lengths, and the second one repeats the check
        // below a sub key.
        SCOPED_TRACE(nLength);
        Node tree;
        const std::string name(nLength, 'n');
        const std::string text(nLength, 't');
        tree.GetOrCreate(name) = text;
        tree.GetOrCreate("Long/" + name) = static_cast<int>(nLength);
        ASSERT_TRUE(tree.SaveToRegistry(HKEY_CURRENT_USER, m_Key.Path()));

        Node loaded;
        ASSERT_TRUE(loaded.LoadFromRegistry(HKEY_CURRENT_USER, m_Key.Path()));
        const std::string read = loaded.GetOrCreate(name).GetString();
        EXPECT_EQ(read.size(), text.size());
        // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of up to 10,000
        // characters.
        EXPECT_TRUE(read == text);
        EXPECT_EQ(loaded.GetOrCreate("Long/" + name).GetInt(), static_cast<int>(nLength));
    }
}

TEST_F(SettingsRegistryTest, EmptyPathNamesNeverShareAKey)
{
    Node tree;
    tree.GetOrCreate("a/b") = 8;
    // The exception comes before the assignment, so 5 is stored nowhere and "a/b" keeps its 8.
    EXPECT_THROW(tree.GetOrCreate("a//b") = 5, Node::KeyNotFound);
    ASSERT_TRUE(tree.SaveToRegistry(HKEY_CURRENT_USER, m_Key.Path()));
    EXPECT_EQ(Text("a", "b"), "2: 8");
    EXPECT_EQ(m_Key.ValueCount("a"), 1u);
}

TEST_F(SettingsRegistryTest, HostileNamesAreSkippedAndLogged)
{
    // A name with "/" is a path: through the leaf "Mode" it cannot be stored.
    ASSERT_TRUE(m_Key.SetText("", "Mode", "2: 1"));
    // The registry separates keys by backslashes, so "/" is an ordinary character in its names,
    // but the loader reads it as a path. "Deep/y" therefore becomes a node with a leaf.
    ASSERT_TRUE(m_Key.SetText("", "Mode/x", "2: 2"));
    ASSERT_TRUE(m_Key.SetText("", "Deep/y", "3: nested"));
    ASSERT_TRUE(m_Key.SetText("", "After", "2: 5"));
    // A sub key whose name holds "/" beside the node that path names.
    ASSERT_TRUE(m_Key.SetText("p/q", "v", "2: 6"));
    ASSERT_TRUE(m_Key.SetText("p", "q", "2: 8"));

    Node tree;
    // Puts a node at "p/q" before the load. The value "q" in the key "p" must replace it with the
    // leaf 8, despite the sub key literally named "p/q".
    tree.GetOrCreate("p/q/w") = 1;
    const LogCapture log;
    ASSERT_TRUE(tree.LoadFromRegistry(HKEY_CURRENT_USER, m_Key.Path()));
    EXPECT_EQ(tree.GetOrCreate("Mode").GetInt(), 1);
    EXPECT_EQ(tree.GetOrCreate("Deep/y").GetString(), "nested");
    EXPECT_EQ(tree.GetOrCreate("After").GetInt(), 5);
    EXPECT_EQ(tree.GetOrCreate("p/q").GetInt(), 8);
    EXPECT_TRUE(log.Contains("Node::LoadFromRegistry: skipped value \"Mode/x\"")) << log.Text();
}
