#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Utils/TextFiles.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"
#include "UtilsTestFiles.h"

using namespace UtilsTestFiles;
using Lines = std::vector<std::string>;

TEST(ReadStringsFileTest, SplitsAtEveryLineEndCharacter)
{
    struct Case
    {
        const char* pszName;
        Lines expected;
    };
    const Case cases[] = {
        {"LINES_CRLF.TXT", {"a", "", "b"}},
        {"lines_lf.txt", {"x", ""}},
        {"SHARED.TXT", {"resource"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        Lines lines{"old"};
        EXPECT_TRUE(ReadStringsFile(c.pszName, lines));
        EXPECT_EQ(lines, c.expected);
    }
}

TEST(ReadStringsFileTest, MissingAndEmptyFilesAreLoggedAndKeepTheLines)
{
    for (const char* pszName : {"missing.txt", "EMPTY.TXT"})
    {
        SCOPED_TRACE(pszName);
        const LogCapture log;
        Lines lines{"kept"};
        EXPECT_FALSE(ReadStringsFile(pszName, lines));
        EXPECT_EQ(lines, Lines{"kept"});
        EXPECT_TRUE(log.Contains("Error: Failed to open strings file name \"" + std::string(pszName) + "\".\n"));
    }
}

TEST(FileExistsTest, FilesAndFoldersExist)
{
    const std::string folder = TestPaths::FreshFolder("FileExists") + "\\";
    WriteFile(folder + "file.txt", "x");
    EXPECT_TRUE(FileExists((folder + "file.txt").c_str()));
    EXPECT_TRUE(FileExists(folder.c_str()));
    EXPECT_FALSE(FileExists((folder + "missing.txt").c_str()));
    EXPECT_FALSE(FileExists(nullptr));
}

class FileListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Music = TestPaths::FreshFolder("Music") + "\\";
        m_Other = TestPaths::FreshFolder("OtherMusic") + "\\";
        WriteFile(m_Music + "song.mp3", "1");
        WriteFile(m_Music + "other.mp3", "2");
        WriteFile(m_Other + "x.ogg", "3");
    }

    std::string m_Music;
    std::string m_Other;
};

TEST_F(FileListTest, FindsItemsInTheFolderOrAsGiven)
{
    const std::string text = "#EXTM3U\nsong.mp3\n" + m_Other + "x.ogg\n\n\nmissing.mp3\n song.mp3\n#other.mp3";
    Lines files;
    EXPECT_TRUE(FindExistingFiles(files, m_Music, text));
    EXPECT_EQ(files, (Lines{m_Music + "song.mp3", m_Other + "x.ogg"}));

    Lines prefilled{"earlier"};
    EXPECT_TRUE(FindExistingFiles(prefilled, m_Music, "missing.mp3\n")) << "the vector was not empty";
    EXPECT_EQ(prefilled, Lines{"earlier"});
    Lines none;
    EXPECT_FALSE(FindExistingFiles(none, m_Music, "#only a comment\n"));
}

TEST_F(FileListTest, ReadsAListRelativeToItsFolderSkippingOverlongLines)
{
    const LogCapture log;
    WriteFile(m_Music + "list.m3u", "#EXTM3U\r\n" + std::string("junk\0tail\r\n", 11) + "song.mp3\r\n" +
                                        std::string(3000, 'z') + "\r\n" + m_Other + "x.ogg\r\nother.mp3");
    Lines files;
    EXPECT_TRUE(ReadFileList(files, m_Music + "list.m3u"));
    EXPECT_EQ(files, (Lines{m_Music + "song.mp3", m_Other + "x.ogg", m_Music + "other.mp3"}))
        << "a zero byte ends only its own line; the lines after the long one are kept";
    EXPECT_TRUE(log.Contains("ReadFileList: line 4 of \"" + m_Music + "list.m3u\" is longer than 2022 characters"));

    Lines missing{"kept"};
    EXPECT_TRUE(ReadFileList(missing, m_Music + "missing.m3u"));
    EXPECT_EQ(missing, Lines{"kept"});
    Lines none;
    EXPECT_FALSE(ReadFileList(none, m_Music + "missing.m3u"));
}

TEST_F(FileListTest, JoinedLinesComeBackThroughFindExistingFiles)
{
    const Lines files{m_Music + "song.mp3", m_Other + "x.ogg", m_Music + "other.mp3"};
    std::string text = "start\n";
    JoinLines(Lines{}, text);
    EXPECT_EQ(text, "start\n");

    text.clear();
    JoinLines(files, text);
    EXPECT_EQ(text, files[0] + "\n" + files[1] + "\n" + files[2] + "\n");
    Lines found;
    EXPECT_TRUE(FindExistingFiles(found, "", text));
    EXPECT_EQ(found, files);
}

TEST_F(FileListTest, WriteLinesWritesTextLinesAndReportsFailure)
{
    const Lines files{m_Music + "song.mp3", "other.mp3"};
    const std::string list = m_Music + "saved.m3u";
    ASSERT_TRUE(WriteLines(files, list));
    EXPECT_EQ(ReadFile(list), files[0] + "\r\nother.mp3\r\n");
    Lines readBack;
    EXPECT_TRUE(ReadFileList(readBack, list));
    EXPECT_EQ(readBack, (Lines{m_Music + "song.mp3", m_Music + "other.mp3"}));

    for (const std::string& path : {m_Music + "missing\\saved.m3u", m_Other.substr(0, m_Other.size() - 1)})
    {
        SCOPED_TRACE(path);
        const LogCapture log;
        EXPECT_FALSE(WriteLines(files, path));
        EXPECT_TRUE(log.Contains("WriteLines: cannot create \"" + path + "\""));
    }
}
