/*
 * Checks three storages behind one interface: a disk folder, the program's own resources and the
 * main storage that asks its members in order. The resource tests rely on data built into the test
 * program, such as SHARED.TXT with the text "resource". The disk tests write their files into a
 * fresh folder first. The main storage is one object for the whole program, so its fixture mounts
 * a counting disk storage during a test and must remove it afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "Engine/Utils/DiskStorage.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Utils/ResourceStorage.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"
#include "UtilsTestFiles.h"

using namespace UtilsTestFiles;
using Storage::IStorage;
using Storage::IStorageFile;

namespace
{
// Counts the files a member storage gives out and takes back.
class CCountingStorage : public Storage::CDiskStorage
{
public:
    IStorageFile* OpenFile(const char* pszName) override
    {
        IStorageFile* pFile = CDiskStorage::OpenFile(pszName);
        // Failed openings are not counted, so a return to 0 means that the files given out came
        // back to this storage and not to another member.
        m_nOpen += pFile ? 1 : 0;
        return pFile;
    }
    void CloseFile(IStorageFile* pFile) override
    {
        m_nOpen -= pFile ? 1 : 0;
        CDiskStorage::CloseFile(pFile);
    }
    int m_nOpen = 0;
};

class MainStorageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // "shared.txt" and "alpha.xml" also exist as resources, so they show which member answers
        // and how duplicates are listed. "extra.xml" is found in the folder alone.
        m_Folder = TestPaths::FreshFolder("MainStorage") + "\\";
        WriteFile(m_Folder + "shared.txt", "disk");
        WriteFile(m_Folder + "alpha.xml", "<disk/>");
        WriteFile(m_Folder + "extra.xml", "<extra/>");
        m_Disk.SetRootPath(m_Folder);
    }
    // The main storage outlives the fixture and would keep using m_Disk after its destruction. The
    // loop covers a test that added the folder more than once, and does nothing when the test
    // removed it itself.
    void TearDown() override
    {
        while (Mounted())
            GetMainStorage().RemoveStorage(&m_Disk);
    }
    bool Mounted()
    {
        // The folder's own file answers only while the folder is mounted.
        return Content(GetMainStorage(), "extra.xml") != "<none>";
    }

    std::string m_Folder;
    CCountingStorage m_Disk;
};
} // namespace

TEST(ResourceStorageTest, OpensRcdataByAnySpellingOfItsName)
{
    Storage::CResourceStorage resources;
    for (const char* pszName : {"SHARED.TXT", "shared.txt", "Shared.Txt"})
    {
        SCOPED_TRACE(pszName);
        EXPECT_EQ(Content(resources, pszName), "resource");
    }
    EXPECT_EQ(Content(resources, "missing.txt"), "<none>");
    EXPECT_EQ(resources.OpenFile(nullptr), nullptr);
    // An empty resource opens as a file of 0 bytes, which differs from a name that is not found.
    EXPECT_EQ(Content(resources, "EMPTY.TXT"), "");
}

TEST(ResourceStorageTest, OpensNamesWhereUnderscoresMeetLetters)
{
    Storage::CResourceStorage resources;
    // "_" (0x5F) lies between the upper-case and lower-case letters: it sorts after "A" (0x41) but
    // before "a" (0x61). A search using one order on names sorted by the other would miss some of
    // these.
    const std::pair<const char*, const char*> cases[] = {
        {"Sort_A.txt", "1"}, {"SORTA.TXT", "2"}, {"sort_b.txt", "3"}, {"SortB.txt", "4"}, {"SORTC.TXT", "5"}};
    for (const auto& [pszName, pszContent] : cases)
    {
        SCOPED_TRACE(pszName);
        EXPECT_EQ(Content(resources, pszName), pszContent);
    }
    EXPECT_EQ(Content(resources, "SORT_.TXT"), "<none>");
}

TEST(ResourceStorageTest, EnumeratesWholeNamesOfEveryResource)
{
    Storage::CResourceStorage resources;
    struct Case
    {
        const char* name;
        const char* pszPattern;
        bool bResult;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"suffix, case ignored", ".*\\.xml", true, {"ALPHA.XML", "BETA.XML"}},
        {"part of a name selects nothing", "xml", false, {}},
        {"numbered resources in decimal", "1[0-9]", true, {"11", "12"}},
        {"no match", "nothing.*", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The vector starts with an entry because Enumerate has to append to it and not clear it.
        std::vector<std::string> names{"kept"};
        EXPECT_EQ(resources.Enumerate(c.pszPattern, &names), c.bResult);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(names, expected);
        // The result tells whether a name matched, even when there is no vector to fill.
        EXPECT_EQ(resources.Enumerate(c.pszPattern, nullptr), c.bResult) << "asked without a vector";
    }
}

TEST(StorageTest, InvalidPatternIsRefusedAndLogged)
{
    Storage::CResourceStorage resources;
    Storage::CDiskStorage disk;
    const std::pair<IStorage*, const char*> storages[] = {
        {&resources, "CResourceStorage::Enumerate"},
        {&disk, "CDiskStorage::Enumerate"},
        {&GetMainStorage(), "CMetaStorage::Enumerate"},
    };
    for (const auto& storage : storages)
    {
        SCOPED_TRACE(storage.second);
        const LogCapture log;
        std::vector<std::string> names;
        // The group and the bracket are left open. The error must end in a false result and a log
        // entry, not in an exception that reaches the caller.
        EXPECT_FALSE(storage.first->Enumerate("([a-z", &names));
        EXPECT_TRUE(names.empty());
        EXPECT_TRUE(log.Contains(std::string(storage.second) + ": invalid pattern \"([a-z\""));
        EXPECT_FALSE(storage.first->Enumerate(nullptr, &names));
    }
}

TEST(StorageTest, CloseFileOfNullDoesNothing)
{
    Storage::CResourceStorage resources;
    Storage::CDiskStorage disk;
    resources.CloseFile(nullptr);
    disk.CloseFile(nullptr);
    GetMainStorage().CloseFile(nullptr);
}

TEST(DiskStorageTest, RootGetsOneTrailingBackslash)
{
    const std::string folder = TestPaths::FreshFolder("DiskRoot") + "\\";
    WriteFile(folder + "file.txt", "text");
    const std::string bare = folder.substr(0, folder.size() - 1);
    for (const std::string& root : {bare, folder})
    {
        SCOPED_TRACE(root);
        Storage::CDiskStorage disk;
        disk.SetRootPath(root);
        EXPECT_EQ(disk.GetRootPath(), folder);
        EXPECT_EQ(Content(disk, "file.txt"), "text");
    }
    Storage::CDiskStorage disk;
    disk.SetRootPath("");
    // An empty root gets no backslash, since "\" alone would mean the root of the current drive.
    EXPECT_EQ(disk.GetRootPath(), "") << "the current folder";
}

TEST(DiskStorageTest, EnumerateTellsAFolderWithoutMatchFromAMissingOne)
{
    const std::string folder = TestPaths::FreshFolder("DiskEnumerate") + "\\";
    WriteFile(folder + "one.txt", "1");
    WriteFile(folder + "Two.TXT", "2");
    Storage::CDiskStorage disk;
    disk.SetRootPath(folder);

    std::vector<std::string> names;
    // The result differs from that of the resources: true says that the folder could be listed,
    // even when no name matches.
    EXPECT_TRUE(disk.Enumerate(".*\\.png", &names)) << "the folder was listed";
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(disk.Enumerate(".*\\.txt", &names));
    // The order of a folder listing depends on the file system, so the names are sorted before
    // they are compared. Upper case sorts first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Two.TXT", "one.txt"}));

    names.clear();
    EXPECT_TRUE(disk.Enumerate("\\.+", &names)) << "the folder's own entries count";
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", ".."}));
    EXPECT_TRUE(disk.Enumerate("nothing", nullptr));

    disk.SetRootPath(folder + "missing");
    // Enumerate appends, so the names found earlier have to be removed before the check for an
    // empty vector.
    names.clear();
    EXPECT_FALSE(disk.Enumerate(".*", &names));
    EXPECT_FALSE(disk.Enumerate(".*", nullptr));
    EXPECT_TRUE(names.empty());
}

TEST(DiskStorageTest, GetDataCopiesWithoutMovingAndZeroesPastTheEnd)
{
    const std::string folder = TestPaths::FreshFolder("DiskData") + "\\";
    WriteFile(folder + "digits.bin", "0123456789");
    Storage::CDiskStorage disk;
    disk.SetRootPath(folder);
    IStorageFile* pFile = disk.OpenFile("digits.bin");
    ASSERT_NE(pFile, nullptr);

    EXPECT_EQ(pFile->GetSize(), 10);
    pFile->SetPosition(2);
    // The text is read before GetData is called again, so the test does not rely on an earlier
    // pointer staying valid.
    const char* pFirst = static_cast<const char*>(pFile->GetData(4));
    EXPECT_EQ(std::string(pFirst, 4), "2345");
    EXPECT_EQ(pFile->GetPosition(), 2);

    pFile->SetPosition(8);
    // Two bytes are left at position 8, so the other four of the six come back as zeros. The
    // position stays at 8, and the Read below starts from there.
    const char* pTail = static_cast<const char*>(pFile->GetData(6));
    EXPECT_EQ(std::string(pTail, 6), std::string("89\0\0\0\0", 6));
    EXPECT_EQ(pFile->GetPosition(), 8);
    pFile->ReleaseData();

    char buffer[4];
    EXPECT_FALSE(pFile->Read(buffer, 4)) << "only two bytes were left";
    EXPECT_EQ(std::string(buffer, 4), std::string("89\0\0", 4));
    EXPECT_EQ(pFile->GetSize(), 10) << "measuring keeps the position";
    disk.CloseFile(pFile);
}

TEST(DiskStorageTest, ModificationTimeComesFromTheFileSystem)
{
    const std::string folder = TestPaths::FreshFolder("DiskTime") + "\\";
    WriteFile(folder + "now.txt", "now");
    Storage::CDiskStorage disk;
    disk.SetRootPath(folder);
    const int64_t nNow = static_cast<int64_t>(std::time(nullptr));
    // The two minutes allow for differences between the clock and the file system's time stamps.
    // The value counts seconds as std::time does.
    EXPECT_NEAR(static_cast<double>(disk.GetModificationTime("now.txt")), static_cast<double>(nNow), 120.0);
    // 0 stands for an unknown time, both for a missing file and for a resource, which has none to
    // give.
    EXPECT_EQ(disk.GetModificationTime("missing.txt"), 0);
    EXPECT_EQ(Storage::CResourceStorage().GetModificationTime("SHARED.TXT"), 0);
}

TEST(MemoryFileTest, ReadsAndPositionsStopAtTheEnd)
{
    Storage::CResourceStorage resources;
    IStorageFile* pFile = resources.OpenFile("SHARED.TXT");
    ASSERT_NE(pFile, nullptr);
    ASSERT_EQ(pFile->GetSize(), 8);

    // Positions are clamped to 0..8, so 100 ends at the size and -5 at the start.
    pFile->SetPosition(100);
    EXPECT_EQ(pFile->GetPosition(), 8);
    pFile->SetPosition(-5);
    EXPECT_EQ(pFile->GetPosition(), 0);

    EXPECT_EQ(std::string(static_cast<const char*>(pFile->GetData(8)), 8), "resource");
    pFile->SetPosition(6);
    EXPECT_EQ(std::string(static_cast<const char*>(pFile->GetData(5)), 5), std::string("ce\0\0\0", 5))
        << "a request past the end is padded, not read beyond";
    EXPECT_EQ(pFile->GetPosition(), 6);

    char buffer[5];
    // Copies the last two bytes, zeroes the other three and stops at 8. GetData with the same
    // request left the position at 6.
    EXPECT_FALSE(pFile->Read(buffer, 5));
    EXPECT_EQ(std::string(buffer, 5), std::string("ce\0\0\0", 5));
    EXPECT_EQ(pFile->GetPosition(), 8);
    EXPECT_FALSE(pFile->Read(buffer, 1));
    EXPECT_EQ(pFile->GetPosition(), 8);
    resources.CloseFile(pFile);
}

TEST_F(MainStorageTest, ResourcesBeatAFolderAtTheBackAndLoseToOneAtTheFront)
{
    Storage::CMainStorage& storage = GetMainStorage();
    EXPECT_EQ(&storage, &GetMainStorage());

    storage.AddStorage(&m_Disk, false);
    EXPECT_EQ(Content(storage, "shared.txt"), "resource");
    EXPECT_EQ(Content(storage, "extra.xml"), "<extra/>");

    // The same storage is added a second time, now ahead of the resources, and the first member
    // that has the file wins.
    storage.AddStorage(&m_Disk, true);
    EXPECT_EQ(Content(storage, "shared.txt"), "disk");
    EXPECT_EQ(Content(storage, "missing.txt"), "<none>");
    EXPECT_EQ(m_Disk.m_nOpen, 0) << "every file went back to the member that opened it";
}

TEST_F(MainStorageTest, EnumeratesEveryMemberInOrderKeepingDuplicates)
{
    Storage::CMainStorage& storage = GetMainStorage();
    storage.AddStorage(&m_Disk, false);
    std::vector<std::string> names;
    ASSERT_TRUE(storage.Enumerate(".*\\.xml", &names));
    // Two resources and two files match. "ALPHA.XML" and "alpha.xml" are both kept, although
    // either name would open the same first member's file. The assertion also guards the indexing
    // below.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "ALPHA.XML");
    EXPECT_EQ(names[1], "BETA.XML");
    // Only the folder's part is sorted, since its listing order is not fixed; the resources must
    // come first on their own.
    std::sort(names.begin() + 2, names.end());
    EXPECT_EQ(names[2], "alpha.xml");
    EXPECT_EQ(names[3], "extra.xml");

    EXPECT_TRUE(storage.Enumerate("extra\\.xml", nullptr)) << "one member answering is enough";
}

TEST_F(MainStorageTest, ModificationTimeIsTheFirstKnownOne)
{
    Storage::CMainStorage& storage = GetMainStorage();
    storage.AddStorage(&m_Disk, false);
    // Members that answer 0 are passed over. The time can thus come from the folder while OpenFile
    // would serve the resource of that name.
    EXPECT_NE(storage.GetModificationTime("shared.txt"), 0) << "the resource does not know, the folder does";
    EXPECT_EQ(storage.GetModificationTime("missing.txt"), 0);
}

TEST_F(MainStorageTest, RemovingAMemberClosesItsOpenFiles)
{
    Storage::CMainStorage& storage = GetMainStorage();
    storage.AddStorage(&m_Disk, true);
    IStorageFile* pDiskFile = storage.OpenFile("extra.xml");
    IStorageFile* pResourceFile = storage.OpenFile("BETA.XML");
    ASSERT_NE(pDiskFile, nullptr);
    ASSERT_NE(pResourceFile, nullptr);
    EXPECT_EQ(m_Disk.m_nOpen, 1);

    // Closes pDiskFile as well, so it must not be used or closed after this line. The resource
    // file belongs to another member and stays open until it is closed below.
    storage.RemoveStorage(&m_Disk);
    EXPECT_EQ(m_Disk.m_nOpen, 0);
    EXPECT_EQ(Content(storage, "extra.xml"), "<none>");
    EXPECT_EQ(ReadAll(*pResourceFile), "<beta/>");
    storage.CloseFile(pResourceFile);
}
