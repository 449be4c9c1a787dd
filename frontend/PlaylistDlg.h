#pragma once
// The user's own music list: shown from "PlayList" of the product key,
// extended with files chosen in the open-file dialog (an M3U list adds the
// files it names), and stored at once on OK.

#include <windows.h>

#include <string>
#include <vector>

#include "WindowImpl.h"

class IShellServices;
class Node;

class CPlaylistDlg : public CDialogImpl
{
public:
    static constexpr UINT kTemplateId = 162;
    static constexpr UINT kListId = 1053;
    static constexpr UINT kAddId = 1054;
    static constexpr UINT kRemoveId = 1055;
    static constexpr const char* kPlayListValue = "PlayList";
    // Characters of the open-file dialog's file-name buffer.
    static constexpr DWORD kFileNameBufferSize = 65535;

    CPlaylistDlg(Node& settings, std::string productName, IShellServices& shell);

    bool ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

    // Appends the file, or the existing files an M3U list names, as rows.
    void AddFile(const std::string& path);
    // The paths of the rows, in order.
    const std::vector<std::string>& GetFiles() const { return m_Files; }

protected:
    // Stores the joined list under the product key.
    virtual HRESULT WritePlayList(const std::string& text);
    // Tells the user the list could not be stored.
    virtual void ShowWriteError(const std::string& text, const std::string& caption);

private:
    void OnInitDialog();
    void OnAdd();
    void OnRemove();
    void OnOK();
    void InsertRow(const std::string& path);

    Node& m_Settings; // the settings dialog's; not used here
    std::string m_ProductName;
    IShellServices& m_Shell;
    HWND m_hListView = nullptr;
    std::vector<std::string> m_Files;
};

// The entries of a stored "PlayList": its non-empty lines that are no "#"
// comment, whether or not their files exist now (a drive may be unplugged).
std::vector<std::string> SplitPlayList(const std::string& text);

// The paths an open-file dialog's buffer names: one full path, or the
// folder and then the names, each ended by a zero, an empty name ending
// the list. The buffer's end also ends it.
std::vector<std::string> ChosenFiles(const std::vector<char>& buffer);
