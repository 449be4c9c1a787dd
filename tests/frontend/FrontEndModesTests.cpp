// The modes that end at once, run as the real front end, and the
// launcher's texts and paths in this process.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Engine/Utils/Localization.h"
#include "Engine/Utils/RegistryKeys.h"
#include "FrontEndProcess.h"
#include "KeySnapshot.h"
#include "Launcher.h"
#include "Support/TestPaths.h"

using namespace FrontEndProcess;

namespace
{
// The programs' table of interface texts, as the test's resource.
constexpr unsigned kLanguages = 200;
// An upper limit for the started programs, not an expected duration: a front end that opened a
// dialog and waited for a user would run into it.
constexpr DWORD kAtOnce = 10000;

// Collects what RunRenderer reports instead of showing a box that would wait for a click. Both
// lists grow by one entry per call, so a text and its caption share an index.
class CRecordingErrorBox : public Launcher::IErrorBox
{
public:
    void Show(const std::string& text, const std::string& caption) override
    {
        m_Texts.push_back(text);
        m_Captions.push_back(caption);
    }

    std::vector<std::string> m_Texts;
    std::vector<std::string> m_Captions;
};

// Makes Wine load a DLL from a file before its own for one program, until
// the end.
class CWineDllOverride
{
public:
    // Writes the load order under the program's own key, so other programs run by the same user
    // keep theirs. The key is chosen by the bare file name, such as "probe.exe", which must match
    // the name of the copied program.
    CWineDllOverride(const std::string& program, const char* pszDll)
        : m_Key("Software\\Wine\\AppDefaults\\" + program + "\\DllOverrides")
    {
        HKEY hKey = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, m_Key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr) !=
            ERROR_SUCCESS)
            return;
        const char szOrder[] = "native,builtin";
        // The size counts the terminating null, as a REG_SZ value requires.
        RegSetValueExA(hKey, pszDll, 0, REG_SZ, reinterpret_cast<const BYTE*>(szOrder), sizeof(szOrder));
        RegCloseKey(hKey);
    }
    // Cuts the key at its last backslash and deletes the parent: for probe.exe that is
    // "Software\\Wine\\AppDefaults\\probe.exe", with everything below it and not just the one
    // value.
    ~CWineDllOverride() { RegDeleteTreeA(HKEY_CURRENT_USER, m_Key.substr(0, m_Key.rfind('\\')).c_str()); }
    // A copy would delete the key at its own end while the first object still relies on it.
    CWineDllOverride(const CWineDllOverride&) = delete;
    CWineDllOverride& operator=(const CWineDllOverride&) = delete;

private:
    std::string m_Key;
};
} // namespace

// Defined here for the launcher code that runs inside the test program. The object is built on the
// first call and shared by later ones.
CLocalization& GetLocalization()
{
    static CLocalization s_Localization("", kLanguages);
    return s_Localization;
}

TEST(FrontEndModesTest, ModesWithNothingToWaitForEndAtOnceWithZero)
{
    // None of these gives the front end a window to work in: "/p" and "/p 0" name none, 123456789
    // fits a handle but is expected to belong to no window, and the last number exceeds 32 bits,
    // which ParseCommandLine turns into 0.
    const char* cases[] = {"/t", "/T", "/a", "/p 0", "/p", "/p 123456789", "/p 99999999999999999999"};
    for (const char* pszArguments : cases)
    {
        SCOPED_TRACE(pszArguments);
        const CProcess frontEnd(FrontEndPath(), pszArguments, "");
        ASSERT_TRUE(frontEnd.Started());
        ASSERT_TRUE(frontEnd.WaitForEnd(kAtOnce));
        EXPECT_EQ(frontEnd.ExitCode(), 0u);
    }
}

// First a probe program proves that the planted DLL would be loaded from this folder, then the
// front end runs beside the same DLL and must leave no mark. Without the probe, the final check
// would also pass if the DLL could not load at all.
TEST(FrontEndModesTest, ChangePasswordTakesMprFromTheSystemFolder)
{
    const std::string folder = WindowsPath(TestPaths::Output("PlantedMpr"));
    MakeEmptyFolder(folder);
    const std::string frontEnd = folder + "\\saver.scr";
    const std::string probe = folder + "\\probe.exe";
    ASSERT_TRUE(CopyFileA(FrontEndPath().c_str(), frontEnd.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(StubRendererPath().c_str(), probe.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(FakeMprPath().c_str(), (folder + "\\MPR.DLL").c_str(), FALSE));
    const std::string mark = folder + "\\planted-dll-loaded";
    // Lives to the end of the test because both started programs have to pass the path on to the
    // DLL.
    const CEnvironmentVariable markVariable("ASHGROVE_FAKE_MPR_MARK", mark);
    // Wine prefers its own MPR to any file; these make it behave as Windows
    // does with a DLL beside the program.
    const CWineDllOverride probeOverride("probe.exe", "mpr");
    const CWineDllOverride frontEndOverride("saver.scr", "mpr");
    {
        // The planted DLL is what a load by bare name would take there.
        const CEnvironmentVariable load("ASHGROVE_STUB_LOAD", "MPR.DLL");
        const CProcess control(probe, "", folder);
        ASSERT_TRUE(control.WaitForEnd(kAtOnce));
        ASSERT_TRUE(FileExists(mark)) << "the planted DLL loads by bare name";
        // The probe has just left the mark; if it stayed, the check after the front end's run
        // would fail whatever that program did.
        DeleteFileA(mark.c_str());
    }
    const CProcess changePassword(frontEnd, "/a", folder);
    ASSERT_TRUE(changePassword.WaitForEnd(kAtOnce));
    EXPECT_EQ(changePassword.ExitCode(), 0u);
    EXPECT_FALSE(FileExists(mark)) << "the front end took the planted MPR.DLL";
}

TEST(FrontEndModesTest, ProgramCarriesItsResources)
{
    // Maps the program as data only, so its resources can be read without running any of its code.
    const HMODULE hProgram =
        LoadLibraryExA(FrontEndPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(hProgram, nullptr);
    EXPECT_NE(FindResourceA(hProgram, MAKEINTRESOURCEA(100), RT_GROUP_ICON), nullptr) << "icon 100";
    EXPECT_NE(FindResourceA(hProgram, MAKEINTRESOURCEA(150), "JPEGFILE"), nullptr) << "the preview picture";
    EXPECT_NE(FindResourceA(hProgram, MAKEINTRESOURCEA(200), RT_RCDATA), nullptr) << "the interface texts";
    EXPECT_NE(FindResourceA(hProgram, MAKEINTRESOURCEA(1), RT_VERSION), nullptr);
    const HRSRC hManifest = FindResourceA(hProgram, MAKEINTRESOURCEA(1), RT_MANIFEST);
    ASSERT_NE(hManifest, nullptr);
    const char* pManifest = static_cast<const char*>(LockResource(LoadResource(hProgram, hManifest)));
    // A resource has no terminating null, so the length comes from SizeofResource.
    const std::string manifest(pManifest, SizeofResource(hProgram, hManifest));
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("supportedOS"), std::string::npos) << "the shared manifest's entries stay";
    FreeLibrary(hProgram);
}

// The result ends right after the last backslash, so a file name can be appended directly. Doubled
// backslashes are kept, forward slashes don't count as separators, and a path without a backslash
// gives an empty folder.
TEST(FrontEndModesTest, GetFolderOfPathKeepsTheLastBackslash)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Games\\Ashgrove Hall 3D Screensaver.exe", "C:\\Games\\"},
        {"C:\\Games\\", "C:\\Games\\"},
        {"C:\\a\\\\b.exe", "C:\\a\\\\"},
        {"\\\\server\\share\\b.exe", "\\\\server\\share\\"},
        {"C:/Games/b.exe", ""},
        {"b.exe", ""},
        {"", ""},
    };
    for (const auto& [pszPath, pszFolder] : cases)
        EXPECT_EQ(GetFolderOfPath(pszPath), pszFolder) << pszPath;
}

// RunRenderer shows its error only when it finds no renderer. Hence the product key and both
// uninstall entries are cleared and the current folder is an empty one.
TEST(FrontEndModesTest, LauncherTextsFollowTheStoredLanguage)
{
    const KeySnapshot product(RegistryKeys::kProduct);
    const KeySnapshot entry(Launcher::kUninstallEntry, KEY_WOW64_32KEY);
    const KeySnapshot packageEntry(Launcher::kPackageUninstallEntry, KEY_WOW64_32KEY);
    product.Clear();
    entry.Clear();
    packageEntry.Clear();
    // Nothing in the current folder either.
    const std::string empty = WindowsPath(TestPaths::Output("NoRenderer"));
    MakeEmptyFolder(empty);
    char szPrevious[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, szPrevious);
    SetCurrentDirectoryA(empty.c_str());

    struct Case
    {
        const char* pszStored; // null: no value
        const char* pszText;
        const char* pszCaption;
    };
    // Language codes are case-sensitive: "3: RU" falls back to English like a missing value. In
    // the French row the letter c after \xE9 is written as \x63, because a plain c is a hex digit
    // and would be read as part of the escape.
    const Case cases[] = {
        {nullptr, Launcher::kNotFoundText, "Error!"},
        {"3: de", "Die Hauptdatei wurde nicht gefunden! Bitte installieren Sie den Bildschirmschoner neu.", "Fehler!"},
        // Code page 1251.
        {"3: ru",
         "\xCD\xE5 \xF3\xE4\xE0\xB8\xF2\xF1\xFF \xED\xE0\xE9\xF2\xE8 \xEE\xF1\xED\xEE\xE2\xED\xEE\xE9 "
         "\xF4\xE0\xE9\xEB! \xCF\xE5\xF0\xE5\xF3\xF1\xF2\xE0\xED\xEE\xE2\xE8\xF2\xE5 "
         "\xE7\xE0\xF1\xF2\xE0\xE2\xEA\xF3.",
         "\xCE\xF8\xE8\xE1\xEA\xE0!"},
        {"3: fr", "Fichier principal introuvable ! Veuillez r\xE9installer l'\xE9\x63onomiseur d'\xE9\x63ran.",
         "Erreur !"},
        {"3: en", Launcher::kNotFoundText, "Error!"},
        {"3: RU", Launcher::kNotFoundText, "Error!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszStored ? c.pszStored : "no language");
        if (c.pszStored)
        {
            ASSERT_TRUE(product.SetText("Language", c.pszStored));
        }
        else
        {
            // Removes a language left by another row, so the row without a value doesn't depend on
            // its place in the table.
            product.Clear();
        }
        CRecordingErrorBox box;
        // The missing renderer is reported through the box alone; the return value is 0 even then.
        EXPECT_EQ(RunRenderer(box), 0);
        ASSERT_EQ(box.m_Texts.size(), 1u);
        EXPECT_EQ(box.m_Texts[0], c.pszText);
        EXPECT_EQ(box.m_Captions[0], c.pszCaption);
    }
    SetCurrentDirectoryA(szPrevious);
}
