/*
 * Checks that a scene pack held in memory opens as a storage of keyed files, and that damaged
 * packs are refused with a logged reason. WritePack turns a list of entries into pack bytes,
 * OpenPack puts these into an in-memory storage under a file name, and the pack storage opens that
 * file and serves its contents by key. The in-memory storage counts its open files, which shows
 * whether the pack hands its file back on reopening, failure and destruction. The last two tests
 * change the written bytes, by hand or at random, before opening them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Utils/SSSFileStorage.h"
#include "Support/LogCapture.h"
#include "UtilsTestFiles.h"

using namespace UtilsTestFiles;
using Storage::IStorageFile;

namespace
{
// A storage of named byte strings, each opened as a file of its own copy.
class CBufferStorage : public Storage::IStorage
{
public:
    // The name must match a stored one exactly, case included. The file takes a copy of the bytes,
    // so replacing the map entry later leaves an open file unchanged.
    IStorageFile* OpenFile(const char* pszName) override
    {
        const auto found = m_Files.find(pszName);
        if (found == m_Files.end())
            return nullptr;
        ++m_nOpen;
        return new CBufferFile(found->second);
    }
    void CloseFile(IStorageFile* pFile) override
    {
        m_nOpen -= pFile ? 1 : 0;
        delete pFile;
    }
    bool Enumerate(const char*, std::vector<std::string>*) override { return false; }

    std::map<std::string, std::string> m_Files;
    int m_nOpen = 0;

private:
    class CBufferFile : public IStorageFile
    {
    public:
        explicit CBufferFile(std::string bytes) : m_Bytes(std::move(bytes)) {}
        int32_t GetSize() override { return static_cast<int32_t>(m_Bytes.size()); }
        bool Read(void* pBuffer, int32_t nSize) override
        {
            // The position never exceeds the size, so this difference cannot wrap. Reading 4 bytes
            // at position 8 of 10 copies 2, zeroes the other 2, moves to 10 and returns false.
            const size_t nCopied = std::min(static_cast<size_t>(nSize), m_Bytes.size() - m_nPosition);
            std::memcpy(pBuffer, m_Bytes.data() + m_nPosition, nCopied);
            std::memset(static_cast<char*>(pBuffer) + nCopied, 0, static_cast<size_t>(nSize) - nCopied);
            m_nPosition += nCopied;
            return nCopied == static_cast<size_t>(nSize);
        }
        int32_t GetPosition() override { return static_cast<int32_t>(m_nPosition); }
        void SetPosition(int32_t nOffset) override
        {
            // Clamps to 0..size, which Read relies on. The comparison with 0 comes before the
            // cast, since -1 as size_t would be huge.
            m_nPosition = std::min(static_cast<size_t>(std::max(nOffset, 0)), m_Bytes.size());
        }
        const void* GetData(int32_t) override { return m_Bytes.data() + m_nPosition; }
        void ReleaseData() override {}

    private:
        std::string m_Bytes;
        size_t m_nPosition = 0;
    };
};

struct TPackEntry
{
    std::string name;
    std::string typeCode;
    std::string content;
};

void PutU16(std::string& bytes, size_t nValue)
{
    bytes += static_cast<char>(nValue & 0xFF);
    bytes += static_cast<char>(nValue >> 8 & 0xFF);
}

// Writes the low half first, so the bytes come out in little-endian order: 0x12345678 gives 78 56
// 34 12.
void PutU32(std::string& bytes, size_t nValue)
{
    PutU16(bytes, nValue & 0xFFFF);
    PutU16(bytes, nValue >> 16 & 0xFFFF);
}

// Writes a pack: the directory, then each entry's block in order.
std::string WritePack(const std::vector<TPackEntry>& entries)
{
    // Starts with the 2 bytes of the entry count. An entry adds two 2-byte lengths, its texts and
    // 8 bytes for the two 32-bit fields after them. The leading size field itself is not counted.
    size_t nDirectorySize = 2;
    for (const TPackEntry& entry : entries)
        nDirectorySize += 2 + entry.name.size() + 2 + entry.typeCode.size() + 8;

    std::string pack;
    PutU32(pack, nDirectorySize);
    PutU16(pack, entries.size());
    // Offsets count from the start of the pack, hence the 4 bytes of the size field. For a single
    // entry "A" with no type, the directory takes 2 + 2 + 1 + 2 + 0 + 8 = 15 bytes and the block
    // starts at 19.
    size_t nOffset = 4 + nDirectorySize;
    for (const TPackEntry& entry : entries)
    {
        PutU16(pack, entry.name.size());
        pack += entry.name;
        PutU16(pack, entry.typeCode.size());
        pack += entry.typeCode;
        PutU32(pack, nOffset);
        PutU32(pack, 0);
        // Steps over this block's 4-byte size and its content, so the loop below must write the
        // blocks in the same order and without gaps.
        nOffset += 4 + entry.content.size();
    }
    for (const TPackEntry& entry : entries)
    {
        PutU32(pack, entry.content.size());
        pack += entry.content;
    }
    return pack;
}

class SSSFileStorageTest : public testing::Test
{
protected:
    bool OpenPack(const std::vector<TPackEntry>& entries)
    {
        m_Files.m_Files["scene.sss"] = WritePack(entries);
        return m_Pack.Open(&m_Files, "scene.sss");
    }
    std::string Content(const char* pszKey) { return UtilsTestFiles::Content(m_Pack, pszKey); }

    // Declared before m_Pack so that it is destroyed after it: the pack's destructor still closes
    // its file through this storage.
    CBufferStorage m_Files;
    Storage::CSSSFileStorage m_Pack;
};
} // namespace

TEST_F(SSSFileStorageTest, EmptyDirectoryGivesAnEmptyStorage)
{
    // The pack has 6 bytes: directory size 2 and entry count 0. Opening succeeds, while Enumerate
    // returns false because no key matches.
    ASSERT_TRUE(OpenPack({}));
    std::vector<std::string> keys;
    EXPECT_FALSE(m_Pack.Enumerate(".*", &keys));
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(m_Pack.OpenFile(""), nullptr);
}

TEST_F(SSSFileStorageTest, KnownTypeCodesExtendTheKey)
{
    ASSERT_TRUE(OpenPack({
        {"Tree01", "GO", "tree"},
        {"Cam", "C", "camera"},
        {"Lamp", "L", "light"},
        {"Stone", "M", "material"},
        {"Night", "Env", "environment"},
        {"Bush", "go", "lower case"},
        {"Rock", "Obj", "unknown"},
        {"Plain", "", "no type"},
    }));
    struct Case
    {
        const char* pszKey;
        const char* pszContent;
    };
    // The codes GO, C, L, M and Env add a suffix after "+", and the bare name then finds nothing.
    // The other codes here, "go" in lower case among them, leave the name as the key. Looking up a
    // key respects case.
    const Case cases[] = {
        {"Tree01+object", "tree"}, {"Tree01", "<none>"},           {"Cam+camera", "camera"},
        {"Lamp+light", "light"},   {"Stone+material", "material"}, {"Night+environment", "environment"},
        {"Bush", "lower case"},    {"Bush+object", "<none>"},      {"Rock", "unknown"},
        {"Plain", "no type"},      {"tree01+object", "<none>"},    {nullptr, "<none>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszKey ? c.pszKey : "null");
        EXPECT_EQ(Content(c.pszKey), c.pszContent);
    }
    EXPECT_EQ(m_Pack.GetModificationTime("Tree01+object"), 0);
}

TEST_F(SSSFileStorageTest, EnumeratesKeysInByteOrderAndLaterDuplicatesReplace)
{
    // The two "Door" entries of type M share one key, so the later content wins and the key is
    // listed once. "Door" and "door" with GO stay separate keys.
    ASSERT_TRUE(OpenPack({
        {"door", "GO", "small door"},
        {"Door", "M", "old material"},
        {"Door", "GO", "door object"},
        {"Window", "GO", "window"},
        {"Door", "M", "new material"},
    }));
    std::vector<std::string> keys;
    // The pattern ignores case, unlike OpenFile, and has to match the whole key. "D" (0x44) sorts
    // before "d" (0x64), which puts "door+object" last.
    ASSERT_TRUE(m_Pack.Enumerate("door\\+.*", &keys));
    EXPECT_EQ(keys, (std::vector<std::string>{"Door+material", "Door+object", "door+object"}));
    EXPECT_EQ(Content("Door+material"), "new material");
    EXPECT_EQ(Content("Door+object"), "door object");
    EXPECT_TRUE(m_Pack.Enumerate("window\\+object", nullptr));
    EXPECT_FALSE(m_Pack.Enumerate("Door", nullptr)) << "keys, not bare names";
}

TEST_F(SSSFileStorageTest, TwoOpeningsGiveEqualIndependentCopies)
{
    ASSERT_TRUE(OpenPack({{"A", "", "first"}, {"B", "", "0123456789"}}));
    IStorageFile* pFirst = m_Pack.OpenFile("B");
    IStorageFile* pSecond = m_Pack.OpenFile("B");
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_NE(pFirst->GetData(10), pSecond->GetData(10));
    pFirst->SetPosition(7);
    EXPECT_EQ(pSecond->GetPosition(), 0);
    EXPECT_EQ(ReadAll(*pSecond), "0123456789");
    // With the first copy closed, the second read below would show a buffer shared by the two.
    m_Pack.CloseFile(pFirst);
    pSecond->SetPosition(0);
    EXPECT_EQ(ReadAll(*pSecond), "0123456789") << "not tied to the other copy nor to the pack";
    m_Pack.CloseFile(pSecond);
}

TEST_F(SSSFileStorageTest, PackFileIsClosedThroughItsStorage)
{
    {
        // Lives in an inner block so that its destructor has run before the last count is checked.
        Storage::CSSSFileStorage pack;
        m_Files.m_Files["one.sss"] = WritePack({{"A", "", "a"}});
        ASSERT_TRUE(pack.Open(&m_Files, "one.sss"));
        ASSERT_TRUE(pack.Open(&m_Files, "one.sss")) << "opening again closes the first";
        EXPECT_EQ(m_Files.m_nOpen, 1);
        // A failed Open also gives up the pack opened before: its file is closed and its keys are
        // gone.
        EXPECT_FALSE(pack.Open(&m_Files, "missing.sss"));
        EXPECT_EQ(m_Files.m_nOpen, 0);
        EXPECT_EQ(pack.OpenFile("A"), nullptr);
        ASSERT_TRUE(pack.Open(&m_Files, "one.sss"));
    }
    EXPECT_EQ(m_Files.m_nOpen, 0) << "the destructor closed it";
}

TEST_F(SSSFileStorageTest, DamagedDirectoriesAreRefused)
{
    // A's entry takes 15 bytes and B's 13, so the directory size is 30. A's block lies at 34, B's
    // at 43, and the pack ends at 51.
    const std::string good = WritePack({{"A", "GO", "alpha"}, {"B", "", "beta"}});
    std::string farOffset = good;
    // The sum passes the directory size, count, name length, "A", type length and "GO" to reach
    // the offset at 13, then 3 more bytes to its high byte. The offset 34 becomes 0x7F000022,
    // still positive as a signed number.
    farOffset[4 + 2 + 2 + 1 + 2 + 2 + 3] = '\x7F'; // A's offset, high byte
    std::string hugeBlock = good;
    // B's block is the last 8 bytes, so this is the low byte of its size: 4 becomes 255.
    hugeBlock[good.size() - 8] = '\xFF'; // B's size
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* pszReason;
    };
    // The explicit lengths keep the zero bytes, at which a plain literal would end. A directory
    // size of 9 covers the count, A's name and A's type (2 + 2 + 1 + 2 + 2) and stops just before
    // A's offset.
    const Case cases[] = {
        {"no bytes", "", "no directory size"},
        {"directory larger than the file", std::string("\xFF\xFF\xFF\xFF\x01\x00", 6), "does not fit"},
        {"directory without a count", std::string("\x01\x00\x00\x00\x00", 5), "does not fit"},
        {"entry past the directory", std::string("\x09\x00\x00\x00", 4) + good.substr(4), "runs past the directory"},
        {"offset outside the file", farOffset, "points outside the file"},
        {"block past the end", hugeBlock, "runs past the end"},
        {"truncated pack", good.substr(0, good.size() - 1), "runs past the end"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Files.m_Files["bad.sss"] = c.bytes;
        const LogCapture log;
        EXPECT_FALSE(m_Pack.Open(&m_Files, "bad.sss"));
        EXPECT_TRUE(log.Contains("CSSSFileStorage::ReadDirectory: \"bad.sss\" is damaged: ")) << log.Text();
        EXPECT_TRUE(log.Contains(c.pszReason)) << log.Text();
        EXPECT_FALSE(m_Pack.Enumerate(".*", nullptr));
        EXPECT_EQ(m_Files.m_nOpen, 0);
    }
}

// Random damage to a good pack: every outcome is either a usable storage or
// a logged refusal.
TEST_F(SSSFileStorageTest, MutatedPacksNeverCrashAndEveryRefusalIsLogged)
{
    const std::string good = WritePack({
        {"Tree01", "GO", std::string(40, 't')},
        {"Cam", "C", "camera"},
        {"Stone", "M", std::string(300, 's')},
        {"Night", "Env", ""},
        {"readme", "", "text"},
    });
    // The fixed seed repeats the same damage on every run. The standard fixes the output of
    // mt19937 but not that of its distribution classes, so remainders are taken instead.
    std::mt19937 random(20240611u);
    const LogCapture log;
    int nRefused = 0;
    int nOpened = 0;
    for (int i = 0; i < 10000; ++i)
    {
        std::string bytes = good;
        const int nDamage = 1 + static_cast<int>(random() % 4);
        for (int n = 0; n < nDamage; ++n)
        {
            const size_t nAt = random() % bytes.size();
            switch (random() % 4)
            {
            case 0: bytes[nAt] = static_cast<char>(random()); break;
            case 1: bytes[nAt] ^= static_cast<char>(1u << (random() % 8)); break;
            case 2: bytes.resize(nAt); break;
            default:
                // Up to four bytes become 0xFF, enough to turn a whole 32-bit size or offset into
                // 0xFFFFFFFF.
                for (size_t k = nAt; k < std::min(nAt + 4, bytes.size()); ++k)
                    bytes[k] = '\xFF';
            }
            // A cut at 0 leaves nothing to damage, and the next remainder by bytes.size() would
            // divide by zero. Standing outside the switch, the break ends the damage loop.
            if (bytes.empty())
                break;
        }
        m_Files.m_Files["fuzz.sss"] = bytes;
        if (!m_Pack.Open(&m_Files, "fuzz.sss"))
        {
            ++nRefused;
            continue;
        }
        ++nOpened;
        std::vector<std::string> keys;
        m_Pack.Enumerate(".*", &keys);
        for (const std::string& key : keys)
        {
            IStorageFile* pFile = m_Pack.OpenFile(key.c_str());
            ASSERT_NE(pFile, nullptr) << "an accepted directory serves every key";
            // The cast turns a negative size into a huge one, so this bound catches that too.
            ASSERT_LE(static_cast<size_t>(pFile->GetSize()), bytes.size());
            ReadAll(*pFile);
            m_Pack.CloseFile(pFile);
        }
    }
    const std::string text = log.Text();
    int nLogged = 0;
    for (size_t nAt = text.find(" is damaged: "); nAt != std::string::npos; nAt = text.find(" is damaged: ", nAt + 1))
        ++nLogged;
    // Expects one message per refusal and none from packs that opened.
    EXPECT_EQ(nLogged, nRefused);
    EXPECT_GT(nRefused, 1000);
    EXPECT_GT(nOpened, 100);
    std::printf("%d damaged packs refused, %d still readable\n", nRefused, nOpened);
}
