/*
 * Edits the stored play list in a dialog. Opening it splits the registry text into rows, adding
 * takes files from the system's file dialog and replaces an .m3u playlist by the files it names,
 * and only OK joins the rows and writes them back; Cancel and closing leave the registry alone.
 * m_Files holds the same paths as the list view, row for row. InsertRow and OnRemove change both
 * together, and what is saved comes from m_Files, not from the control.
 */
#include "PlaylistDlg.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "Engine/Utils/Localization.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/Registry.h"
#include "Engine/Utils/RegistryKeys.h"
#include "Engine/Utils/TextConversion.h"
#include "Engine/Utils/TextFiles.h"
#include "SettingsStore.h"
#include "ShellServices.h"
#include "TranslatedText.h"

namespace
{
constexpr const char* kTextBlock = "Screensaver Settings Dialog";

// Description and pattern pairs; the first two get translated names.
const std::pair<const char*, const char*> kFilters[] = {
    {" (*.m3u,*.pls;*.mp3;*.wma;*.aac;*.ogg;*.m4a;*.flac;*.wav;*.mid)",
     "*.m3u;*.pls;*.mp3;*.wma;*.aac;*.ogg;*.m4a;*.flac;*.wav;*.mid"},
    {" (*.m3u,*.pls)", "*.m3u;*.pls"},
    {"MP3 (*.mp3)", "*.mp3"},
    {"Windows Media Audio (*.wma)", "*.wma"},
    {"Advanced Audio Coding (*.aac)", "*.aac"},
    {"Ogg Vorbis (*.ogg)", "*.ogg"},
    {"Advanced Audio Coding (*.m4a)", "*.m4a"},
    {"FLAC (*.flac)", "*.flac"},
    {"Windows Audio File (*.wav)", "*.wav"},
    {"MIDI File (*.mid)", "*.mid"},
};

// The filter list: each text ended by a zero, the list by another.
std::string BuildFilters()
{
    std::string filters;
    for (size_t i = 0; i < std::size(kFilters); ++i)
    {
        // Tied to the table's order: the first two descriptions start with a blank because a
        // translated name is put before them. An entry moved to the front would get that name as
        // well.
        if (i == 0)
            filters += g_Localization.Translate("All supported files");
        else if (i == 1)
            filters += g_Localization.Translate("Playlist Files");
        filters += kFilters[i].first;
        filters += '\0';
        filters += kFilters[i].second;
        filters += '\0';
    }
    // The zeros inside are part of the string's length. The zero that ends the list is the
    // terminator that c_str() supplies in OnAdd.
    return filters;
}

bool IsM3uFile(const std::string& path)
{
    constexpr size_t kLength = 4;
    if (path.size() < kLength)
        return false;
    // Compares the last four characters, with only A to Z lowered, whatever the locale: "LIST.M3U"
    // matches, "list.m3u8" and "list.pls" do not.
    std::string extension = path.substr(path.size() - kLength);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return extension == ".m3u";
}
} // namespace

std::vector<std::string> SplitPlayList(const std::string& text)
{
    std::vector<std::string> entries;
    size_t nStart = 0;
    while (nStart < text.size())
    {
        size_t nEnd = text.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = text.size();
        // Skips empty lines and those starting with "#": "#x", "a.mp3", "" and "b.mp3" on four
        // lines give two entries. The length test comes first, so text[nStart] is always a
        // character of this line.
        if (nEnd > nStart && text[nStart] != '#')
            entries.push_back(text.substr(nStart, nEnd - nStart));
        // Past a last line without a line break this is size + 1, which also ends the loop.
        nStart = nEnd + 1;
    }
    return entries;
}

std::vector<std::string> ChosenFiles(const std::vector<char>& buffer)
{
    // Each name runs to its zero or to the buffer's end.
    std::vector<std::string> names;
    for (size_t nStart = 0; nStart < buffer.size() && buffer[nStart] != '\0';)
    {
        const size_t nEnd =
            static_cast<size_t>(std::find(buffer.begin() + nStart, buffer.end(), '\0') - buffer.begin());
        names.emplace_back(buffer.data() + nStart, nEnd - nStart);
        nStart = nEnd + 1;
    }
    // A single choice arrives as one full path and needs no joining. Several arrive as the folder
    // followed by bare names: "C:\Music", "a.mp3", "b.mp3" become "C:\Music\a.mp3" and
    // "C:\Music\b.mp3".
    if (names.size() < 2)
        return names;

    std::string folder = names.front();
    // back() is defined here, as the loop above stops at an empty name and so never stores one. A
    // drive's root such as "C:\" already has its backslash.
    if (folder.back() != '\\')
        folder += '\\';
    std::vector<std::string> files;
    for (size_t i = 1; i < names.size(); ++i)
        files.push_back(folder + names[i]);
    return files;
}

CPlaylistDlg::CPlaylistDlg(Node& settings, std::string productName, IShellServices& shell)
    : m_Settings(settings), m_ProductName(std::move(productName)), m_Shell(shell)
{
}

bool CPlaylistDlg::ProcessWindowMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM, LRESULT& lResult)
{
    lResult = 0;
    switch (uMsg)
    {
    case WM_INITDIALOG:
        OnInitDialog();
        lResult = TRUE;
        return true;
    case WM_CLOSE: EndDialog(0); return true;
    case WM_COMMAND:
        // The dialog manager sends IDOK for Enter and IDCANCEL for Esc with the same zero high
        // word as a button click, so the keys pass this test too.
        if (HIWORD(wParam) != BN_CLICKED)
            return false;
        switch (LOWORD(wParam))
        {
        case kAddId: OnAdd(); return true;
        case kRemoveId: OnRemove(); return true;
        case IDOK: OnOK(); return true;
        case IDCANCEL: EndDialog(0); return true;
        default: return false;
        }
    default: return false;
    }
}

void CPlaylistDlg::OnInitDialog()
{
    // Set before anything else, since the column and InsertRow send their messages to this handle.
    m_hListView = GetDlgItem(GetHwnd(), kListId);

    // Wide enough for a long path without a header to drag.
    const std::string title = "FileName";
    // 8 letters and 98 blanks, so the column is as wide as 106 characters of that text in the
    // list's font, plus 15 pixels.
    const std::string sample = title + std::string(98, ' ');
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<char*>(title.c_str());
    column.cx =
        static_cast<int>(SendMessageA(m_hListView, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(sample.c_str()))) +
        15;
    SendMessageA(m_hListView, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));

    // Stays empty when nothing is read into it, and the dialog then opens without rows.
    std::string stored;
    RegistryReadString(HKEY_LOCAL_MACHINE, RegistryKeys::kProduct, kPlayListValue, stored, true);
    for (const std::string& path : SplitPlayList(stored))
        InsertRow(path);

    g_Localization.SetTextBlock(kTextBlock);
    g_Localization.TranslateWindow(GetHwnd());
}

void CPlaylistDlg::OnAdd()
{
    // Wide: the translated filter names are in the language's code page.
    const std::wstring filters = g_Localization.ToScreenText(BuildFilters());
    // Two zeros past the system's part end every list it may write.
    std::vector<wchar_t> fileName(kFileNameBufferSize + 2, L'\0');
    wchar_t szFileTitle[261] = {};
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = GetHwnd();
    dialog.lpstrFilter = filters.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = fileName.data();
    // Two less than the buffer really holds, which keeps the last two zeros out of the system's
    // reach.
    dialog.nMaxFile = kFileNameBufferSize;
    dialog.lpstrFileTitle = szFileTitle;
    dialog.nMaxFileTitle = static_cast<DWORD>(std::size(szFileTitle));
    dialog.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    dialog.lpstrDefExt = L"*.*";
    if (!m_Shell.ChooseFiles(dialog))
        return;
    // The list keeps its paths in the system's code page, as "PlayList" does.
    const std::string chosen = FromWide(std::wstring(fileName.begin(), fileName.end()));
    // The whole buffer was converted, zeros included, because a conversion stopping at the first
    // zero would keep only the folder of a multiple choice.
    for (const std::string& path : ChosenFiles(std::vector<char>(chosen.begin(), chosen.end())))
        AddFile(path);
}

void CPlaylistDlg::AddFile(const std::string& path)
{
    // Expanded one level deep: the files a playlist names go to InsertRow, not back through here,
    // so an .m3u among them becomes a plain row.
    if (!IsM3uFile(path))
    {
        InsertRow(path);
        return;
    }
    std::vector<std::string> files;
    if (!ReadFileList(files, path))
        g_Log.Printf("CPlaylistDlg::AddFile: the playlist \"%s\" cannot be read or names no existing file\n",
                     path.c_str());
    for (const std::string& file : files)
        InsertRow(file);
}

void CPlaylistDlg::OnRemove()
{
    // The index moves on only when nothing was removed, because the next row slides into the freed
    // place. With A and B of A, B, C selected, row 0 is deleted twice and C is then looked at as
    // row 0.
    for (int nRow = 0; nRow < static_cast<int>(m_Files.size());)
    {
        if (SendMessageA(m_hListView, LVM_GETITEMSTATE, nRow, LVIS_SELECTED) & LVIS_SELECTED)
        {
            SendMessageA(m_hListView, LVM_DELETEITEM, nRow, 0);
            m_Files.erase(m_Files.begin() + nRow);
        }
        else
            ++nRow;
    }
}

void CPlaylistDlg::OnOK()
{
    std::string text;
    JoinLines(m_Files, text);
    if (FAILED(WritePlayList(text)))
    {
        // The list stays for another try.
        ShowWriteError(g_Localization.Translate(CSettingsStore::kSaveErrorText),
                       g_Localization.Translate(CSettingsStore::kSaveErrorCaption));
        return;
    }
    // The same end code as Cancel, so it does not tell the caller whether the list was saved.
    EndDialog(0);
}

HRESULT CPlaylistDlg::WritePlayList(const std::string& text)
{
    // The same key, value and registry view that OnInitDialog reads. Windows refuses writes under
    // HKEY_LOCAL_MACHINE to accounts without the rights, so failure is an ordinary case that OnOK
    // has to handle.
    const HRESULT hr = RegistryWriteString(HKEY_LOCAL_MACHINE, RegistryKeys::kProduct, kPlayListValue, text, true);
    if (FAILED(hr))
        g_Log.Printf("CPlaylistDlg::OnOK: \"%s\" cannot be written\n", kPlayListValue);
    return hr;
}

void CPlaylistDlg::ShowWriteError(const std::string& text, const std::string& caption)
{
    ShowTranslatedError(GetHwnd(), text, caption);
}

void CPlaylistDlg::InsertRow(const std::string& path)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    // The count before the path is added, which is the index just past the last row: with three
    // rows the new one gets 3. Adding to m_Files first would shift it by one.
    item.iItem = static_cast<int>(m_Files.size());
    item.pszText = const_cast<char*>(path.c_str());
    SendMessageA(m_hListView, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    m_Files.push_back(path);
}
