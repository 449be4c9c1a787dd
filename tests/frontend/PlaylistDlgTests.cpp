// The playlist dialog run inside this process: the open-file dialog's
// answers handed in as the system gives them, rows read back from the list
// control, "PlayList" read back from the registry.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "DialogDriver.h"
#include "Engine/Utils/Localization.h"
#include "Engine/Utils/RegistryKeys.h"
#include "Engine/Utils/SettingsTree.h"
#include "Engine/Utils/TextConversion.h"
#include "Engine/Utils/TextFiles.h"
#include "FrontEndProcess.h"
#include "KeySnapshot.h"
#include "PlaylistDlg.h"
#include "ScreenImage.h"
#include "ShellServices.h"
#include "Support/TestPaths.h"

using namespace DialogDriver;

namespace
{
using Buffer = std::vector<char>;

// The names as the open-file dialog returns them: each ended by a zero.
Buffer Chosen(const std::vector<std::string>& names)
{
    Buffer buffer;
    for (const std::string& name : names)
    {
        buffer.insert(buffer.end(), name.begin(), name.end());
        buffer.push_back('\0');
    }
    return buffer;
}

// Answers the open-file dialog with the buffers queued (names in the
// system's code page), or as cancelled; the real system dialog when asked to.
class CFakeShell final : public IShellServices
{
public:
    bool ChooseFiles(OPENFILENAMEW& dialog) override
    {
        m_nMaxFile = dialog.nMaxFile;
        m_Filters.assign(dialog.lpstrFilter, dialog.lpstrFilter + FilterLength(dialog.lpstrFilter));
        if (m_bSystem)
            return GetSystemShell().ChooseFiles(dialog);
        if (m_Answers.empty())
            return false;
        const Buffer answer = m_Answers.front();
        m_Answers.pop_front();
        const std::wstring wide = ToWide(std::string(answer.begin(), answer.end()));
        std::copy_n(wide.begin(), std::min<size_t>(wide.size(), dialog.nMaxFile), dialog.lpstrFile);
        return true;
    }
    void OpenAddress(HWND, const std::string&) override {}

    static size_t FilterLength(const wchar_t* pszFilters)
    {
        size_t nLength = 0;
        while (pszFilters[nLength] || pszFilters[nLength + 1])
            ++nLength;
        return nLength + 2;
    }
    // The filter texts, each without its zero.
    std::vector<std::wstring> FilterTexts() const
    {
        std::vector<std::wstring> texts;
        for (size_t nStart = 0; nStart < m_Filters.size() && m_Filters[nStart];)
        {
            const size_t nEnd = m_Filters.find(L'\0', nStart);
            texts.push_back(m_Filters.substr(nStart, nEnd - nStart));
            nStart = nEnd + 1;
        }
        return texts;
    }

    std::deque<Buffer> m_Answers;
    bool m_bSystem = false;
    DWORD m_nMaxFile = 0;
    std::wstring m_Filters;
};

class CTestPlaylistDlg final : public CPlaylistDlg
{
public:
    explicit CTestPlaylistDlg(IShellServices& shell) : CPlaylistDlg(m_Settings, "Ashgrove Hall 3D Screensaver", shell)
    {
    }
    bool m_bFailWrite = false;
    int m_nWriteErrors = 0;

protected:
    HRESULT WritePlayList(const std::string& text) override
    {
        return m_bFailWrite ? E_FAIL : CPlaylistDlg::WritePlayList(text);
    }
    void ShowWriteError(const std::string&, const std::string&) override { ++m_nWriteErrors; }

private:
    Node m_Settings;
};

std::vector<std::string> Rows(HWND hDialog)
{
    const HWND hList = Item(hDialog, CPlaylistDlg::kListId);
    std::vector<std::string> rows;
    const int nCount = static_cast<int>(SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < nCount; ++i)
    {
        std::vector<char> text(70000, '\0');
        LVITEMA item = {};
        item.iSubItem = 0;
        item.pszText = text.data();
        item.cchTextMax = static_cast<int>(text.size());
        SendMessageA(hList, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        rows.emplace_back(text.data());
    }
    return rows;
}

// Selects the row, or every row for -1.
void Select(HWND hDialog, int nRow)
{
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageA(Item(hDialog, CPlaylistDlg::kListId), LVM_SETITEMSTATE, static_cast<WPARAM>(nRow),
                 reinterpret_cast<LPARAM>(&item));
}

class PlaylistDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        m_Folder = TestPaths::FreshFolder("Playlist");
        for (const char* pszName : {"a.mp3", "b.ogg", "c.wav", "list.pls"})
            FrontEndProcess::WriteFileText(File(pszName), "x");
        m_Product.Delete(CPlaylistDlg::kPlayListValue);
    }

    std::string File(const std::string& name) const { return m_Folder + "\\" + name; }
    std::string Stored() const
    {
        const auto values = m_Product.Read();
        const auto found = values.find(CPlaylistDlg::kPlayListValue);
        return found == values.end() ? "<none>" : found->second.Text();
    }
    // Opens the dialog, presses "Add..." once per queued answer.
    std::vector<std::string> AddThroughTheDialog(std::vector<Buffer> answers)
    {
        CFakeShell shell;
        shell.m_Answers.assign(answers.begin(), answers.end());
        CTestPlaylistDlg dialog(shell);
        const CDialogThread thread(dialog, CPlaylistDlg::kTemplateId);
        EXPECT_NE(nullptr, thread.Window());
        for (size_t i = 0; i < answers.size(); ++i)
            Click(thread.Window(), CPlaylistDlg::kAddId);
        const std::vector<std::string> rows = Rows(thread.Window());
        EXPECT_EQ(rows, dialog.GetFiles());
        Press(thread.Window(), IDCANCEL);
        EXPECT_TRUE(thread.WaitForEnd(kWait));
        return rows;
    }

    KeySnapshot m_Product{RegistryKeys::kProduct};
    std::string m_Folder;
};

TEST_F(PlaylistDialogTest, ChosenFilesBecomeRows)
{
    const std::string m3u = "#EXTM3U\nb.ogg\n" + File("a.mp3") + "\nmissing.mp3\n\n";
    FrontEndProcess::WriteFileText(File("list.m3u"), m3u);
    FrontEndProcess::WriteFileText(File("LIST2.M3U"), m3u);
    const struct
    {
        const char* pszCase;
        Buffer answer;
        std::vector<std::string> rows;
    } cases[] = {
        {"one file", Chosen({File("a.mp3")}), {File("a.mp3")}},
        {"three in one folder",
         Chosen({m_Folder, "a.mp3", "b.ogg", "c.wav"}),
         {File("a.mp3"), File("b.ogg"), File("c.wav")}},
        {"at a drive root", Chosen({"C:\\", "x.mp3", "y.mp3"}), {"C:\\x.mp3", "C:\\y.mp3"}},
        {"an M3U list", Chosen({File("list.m3u")}), {File("b.ogg"), File("a.mp3")}},
        {"an M3U list in capitals", Chosen({File("LIST2.M3U")}), {File("b.ogg"), File("a.mp3")}},
        {"a PLS list stays one entry", Chosen({File("list.pls")}), {File("list.pls")}},
        {"an M3U list that is missing", Chosen({File("gone.m3u")}), {}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.pszCase);
        EXPECT_EQ(test.rows, AddThroughTheDialog({test.answer}));
    }
}

TEST_F(PlaylistDialogTest, TheOpenFileDialogIsAskedForManyFilesWithTheTenFilters)
{
    CFakeShell shell;
    CTestPlaylistDlg dialog(shell);
    const CDialogThread thread(dialog, CPlaylistDlg::kTemplateId);
    ASSERT_NE(nullptr, thread.Window());
    Click(thread.Window(), CPlaylistDlg::kAddId);
    EXPECT_EQ(65535u, shell.m_nMaxFile);
    size_t nTexts = 0;
    for (const wchar_t c : shell.m_Filters)
        nTexts += c == L'\0';
    EXPECT_EQ(21u, nTexts) << "ten pairs and the list's end";
    EXPECT_EQ(0u, shell.m_Filters.find(L"All supported files (*.m3u,*.pls;*.mp3;"));
    EXPECT_TRUE(Rows(thread.Window()).empty()) << "cancelled";
    Press(thread.Window(), IDCANCEL);
}

TEST_F(PlaylistDialogTest, RemoveOkAndCancel)
{
    m_Product.SetText(CPlaylistDlg::kPlayListValue, "r0\nr1\nr2\nr3\n");
    {
        CFakeShell shell;
        shell.m_Answers = {Chosen({File("a.mp3")})};
        CTestPlaylistDlg dialog(shell);
        const CDialogThread thread(dialog, CPlaylistDlg::kTemplateId);
        ASSERT_NE(nullptr, thread.Window());
        Click(thread.Window(), CPlaylistDlg::kAddId);
        EXPECT_EQ(5u, Rows(thread.Window()).size());
        Press(thread.Window(), IDCANCEL);
        ASSERT_TRUE(thread.WaitForEnd(kWait));
    }
    EXPECT_EQ("r0\nr1\nr2\nr3\n", Stored()) << "Cancel stores nothing";

    {
        CFakeShell shell;
        CTestPlaylistDlg dialog(shell);
        const CDialogThread thread(dialog, CPlaylistDlg::kTemplateId);
        ASSERT_NE(nullptr, thread.Window());
        for (const int nRow : {1, 2})
            Select(thread.Window(), nRow);
        Sleep(200);
        SaveBitmap(CaptureWindow(thread.Window()), "PlaylistDialog-en.bmp");
        Click(thread.Window(), CPlaylistDlg::kRemoveId);
        EXPECT_EQ((std::vector<std::string>{"r0", "r3"}), Rows(thread.Window()));
        Press(thread.Window(), IDOK);
        ASSERT_TRUE(thread.WaitForEnd(kWait));
    }
    EXPECT_EQ("r0\nr3\n", Stored()) << "stored entries kept though their files are missing";

    {
        CFakeShell shell;
        CTestPlaylistDlg dialog(shell);
        const CDialogThread thread(dialog, CPlaylistDlg::kTemplateId);
        ASSERT_NE(nullptr, thread.Window());
        Select(thread.Window(), -1);
        Click(thread.Window(), CPlaylistDlg::kRemoveId);
        Press(thread.Window(), IDOK);
        ASSERT_TRUE(thread.WaitForEnd(kWait));
    }
    EXPECT_EQ("", Stored()) << "no rows store an empty text";
}

TEST_F(PlaylistDialogTest, AFailedWriteKeepsTheDialogAndItsRows)
{
    m_Product.SetText(CPlaylistDlg::kPlayListValue, "r0\n");
    CFakeShell shell;
    CTestPlaylistDlg dialog(shell);
    dialog.m_bFailWrite = true;
    const CDialogThread thread(dialog, CPlaylistDlg::kTemplateId);
    ASSERT_NE(nullptr, thread.Window());
    Press(thread.Window(), IDOK);
    EXPECT_EQ(1, dialog.m_nWriteErrors);
    EXPECT_FALSE(thread.WaitForEnd(200)) << "still open";
    EXPECT_EQ((std::vector<std::string>{"r0"}), Rows(thread.Window()));
    dialog.m_bFailWrite = false;
    Press(thread.Window(), IDOK);
    EXPECT_TRUE(thread.WaitForEnd(kWait));
}

TEST_F(PlaylistDialogTest, TheTextsFollowTheSelectedLanguage)
{
    m_Product.SetText(CPlaylistDlg::kPlayListValue, File("a.mp3") + "\n");
    ASSERT_TRUE(g_Localization.SetLanguage("de"));
    {
        CFakeShell shell;
        CTestPlaylistDlg dialog(shell);
        const CDialogThread thread(dialog, CPlaylistDlg::kTemplateId);
        ASSERT_NE(nullptr, thread.Window());
        EXPECT_EQ(L"Wiedergabeliste", TextOf(thread.Window()));
        EXPECT_EQ(L"Hinzuf\u00fcgen...", Text(thread.Window(), CPlaylistDlg::kAddId));
        Sleep(200);
        SaveBitmap(CaptureWindow(thread.Window()), "PlaylistDialog-de.bmp");
    }
    g_Localization.SetLanguage("en");
}

// On a Western system the translated filter names still reach the
// open-file dialog in their own letters.
TEST_F(PlaylistDialogTest, TheFilterNamesArriveInEachLanguagesLetters)
{
    ASSERT_EQ(1252u, GetACP()) << "the system's code page is not the Russian texts'";
    const struct
    {
        const char* pszLanguage;
        const wchar_t* pszAll;
        const wchar_t* pszPlaylists;
    } rows[] = {
        {"ru", L"Все поддерживаемые файлы", L"Списки воспроизведения"},
        {"de", L"Alle unterstützten Dateien", L"Wiedergabelisten"},
        {"fr", L"Tous les fichiers pris en charge", L"Listes de lecture"},
        {"en", L"All supported files", L"Playlist Files"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszLanguage);
        ASSERT_TRUE(g_Localization.SetLanguage(row.pszLanguage));
        CFakeShell shell;
        CTestPlaylistDlg dialog(shell);
        const CDialogThread thread(dialog, CPlaylistDlg::kTemplateId);
        ASSERT_NE(nullptr, thread.Window());
        Click(thread.Window(), CPlaylistDlg::kAddId);
        const std::vector<std::wstring> texts = shell.FilterTexts();
        ASSERT_EQ(20u, texts.size());
        EXPECT_EQ(std::wstring(row.pszAll) + L" (*.m3u,*.pls;*.mp3;*.wma;*.aac;*.ogg;*.m4a;*.flac;*.wav;*.mid)",
                  texts[0]);
        EXPECT_EQ(std::wstring(row.pszPlaylists) + L" (*.m3u,*.pls)", texts[2]);
        EXPECT_EQ(L"*.m3u;*.pls", texts[3]);
        Press(thread.Window(), IDCANCEL);
        EXPECT_TRUE(thread.WaitForEnd(kWait));
    }
    g_Localization.SetLanguage("en");
}

TEST_F(PlaylistDialogTest, AMegabyteListLoadsAndSavesUnchanged)
{
    std::string stored;
    for (int i = 0; stored.size() < 1024 * 1024; ++i)
        stored += "D:\\Music\\Album " + std::to_string(i / 12) + "\\Track " + std::to_string(i) +
                  " - a long enough title for a real file name.mp3\n";
    m_Product.SetText(CPlaylistDlg::kPlayListValue, stored);
    CFakeShell shell;
    CTestPlaylistDlg dialog(shell);
    const CDialogThread thread(dialog, CPlaylistDlg::kTemplateId);
    ASSERT_NE(nullptr, thread.Window());
    Press(thread.Window(), IDOK);
    ASSERT_TRUE(thread.WaitForEnd(kWait));
    EXPECT_EQ(stored, Stored());
}

// Text of random bytes weighted towards what matters to the splitting.
std::string RandomText(std::mt19937& random, size_t nMaxLength)
{
    static const char kAlphabet[] = {'\n', '\r', '\0', '#', '\\', 'a', 'Z', ':', '.', ' '};
    std::string text(std::uniform_int_distribution<size_t>(0, nMaxLength)(random), ' ');
    for (char& c : text)
        c = random() % 3 ? kAlphabet[random() % sizeof(kAlphabet)] : static_cast<char>(random());
    return text;
}

TEST(PlaylistParsing, MutatedValuesAndBuffersGiveNonEmptyLinesOfTheInput)
{
    std::mt19937 random(40);
    for (int i = 0; i < 10000; ++i)
    {
        std::string text = RandomText(random, 200);
        if (random() % 4 == 0 && !text.empty())
            text.back() = '\n';
        const std::vector<std::string> entries = SplitPlayList(text);
        const std::string lines = "\n" + text + "\n";
        for (const std::string& entry : entries)
        {
            ASSERT_FALSE(entry.empty());
            ASSERT_NE('#', entry.front());
            ASSERT_EQ(std::string::npos, entry.find('\n'));
            ASSERT_NE(std::string::npos, lines.find("\n" + entry + "\n"));
        }
        std::string joined;
        JoinLines(entries, joined);
        ASSERT_EQ(entries, SplitPlayList(joined)) << "what is shown is written back";

        std::vector<char> buffer(text.begin(), text.end());
        if (random() % 2)
            buffer.push_back('\0');
        for (const std::string& file : ChosenFiles(buffer))
        {
            ASSERT_FALSE(file.empty());
            ASSERT_EQ(std::string::npos, file.find('\0'));
        }
    }
}

TEST_F(PlaylistDialogTest, MutatedStoredValuesAndAnswersAreShownAndWrittenBack)
{
    std::mt19937 random(41);
    for (int i = 0; i < 12; ++i)
    {
        std::string text = RandomText(random, 400);
        text.erase(std::find(text.begin(), text.end(), '\0'), text.end()); // a registry text ends at its zero
        m_Product.SetText(CPlaylistDlg::kPlayListValue, text);
        const std::string answer = RandomText(random, 300);
        CFakeShell shell;
        shell.m_Answers = {Buffer(answer.begin(), answer.end())};
        CTestPlaylistDlg dialog(shell);
        const CDialogThread thread(dialog, CPlaylistDlg::kTemplateId);
        ASSERT_NE(nullptr, thread.Window());
        const std::vector<std::string> entries = SplitPlayList(text);
        EXPECT_EQ(entries, Rows(thread.Window()));
        Click(thread.Window(), CPlaylistDlg::kAddId);
        const std::vector<std::string> rows = Rows(thread.Window());
        ASSERT_GE(rows.size(), entries.size());
        EXPECT_TRUE(std::equal(entries.begin(), entries.end(), rows.begin()));
        Press(thread.Window(), IDOK);
        ASSERT_TRUE(thread.WaitForEnd(kWait));
        std::string expected;
        JoinLines(rows, expected);
        EXPECT_EQ(expected, Stored());
    }
}

BOOL CALLBACK FindFirstEdit(HWND hChild, LPARAM lParam)
{
    char szClass[16] = {};
    GetClassNameA(hChild, szClass, sizeof(szClass));
    if (_stricmp(szClass, "Edit") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hChild;
    return FALSE;
}

// The system's own open-file dialog: a path typed, Open pressed.
TEST_F(PlaylistDialogTest, TheSystemOpenFileDialogAddsTheTypedFile)
{
    CFakeShell shell;
    shell.m_bSystem = true;
    CTestPlaylistDlg dialog(shell);
    const CDialogThread thread(dialog, CPlaylistDlg::kTemplateId);
    ASSERT_NE(nullptr, thread.Window());
    PostMessageW(thread.Window(), WM_COMMAND, MAKEWPARAM(CPlaylistDlg::kAddId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Item(thread.Window(), CPlaylistDlg::kAddId)));
    const HWND hOpen = WaitForDialog(0, thread.ThreadId(), thread.Window());
    ASSERT_NE(nullptr, hOpen);
    Sleep(300);
    SaveBitmap(CaptureWindow(hOpen), "OpenFileDialog.bmp");
    // The file name box: the first edit control, wherever it sits.
    HWND hName = nullptr;
    EnumChildWindows(hOpen, FindFirstEdit, reinterpret_cast<LPARAM>(&hName));
    ASSERT_NE(nullptr, hName);
    SendMessageA(hName, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(File("c.wav").c_str()));
    PostMessageW(hOpen, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hOpen, IDOK)));
    const DWORD nStart = GetTickCount();
    while (dialog.GetFiles().empty() && GetTickCount() - nStart < kWait)
        Sleep(50);
    EXPECT_EQ((std::vector<std::string>{File("c.wav")}), Rows(thread.Window()));
}
} // namespace
