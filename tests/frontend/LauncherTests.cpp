// The renderer launcher, run as the real front end with a stub renderer
// placed where the front end looks; the registry values it reads are set
// and put back by the tests.

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <atomic>
#include <memory>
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
constexpr DWORD kStartWait = 15000;
constexpr DWORD kHeldWait = 300;

std::string ProgramFilesFolder()
{
    char szPath[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, szPath);
    return szPath;
}

// The folder name as the system reports the current folder: without a
// trailing backslash, except for a drive's root.
std::string AsCurrentFolder(std::string folder)
{
    while (folder.size() > 3 && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

// What one start of the front end gave.
struct TLaunch
{
    bool bRendererStarted = false;
    bool bFrontEndWaited = false; // still running while the renderer ran
    std::string commandLine;
    std::string workingFolder;
    DWORD nFrontEndExit = STILL_ACTIVE;
};

// Every place the front end looks, with the registry values it reads.
class LauncherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = WindowsPath(TestPaths::Output("Launcher"));
        MakeEmptyFolder(m_Root);
        for (const char* pszName : {"scr", "app", "install", "package", "current", "other"})
            CreateDirectoryA(Folder(pszName).c_str(), nullptr);
        m_FrontEnd = Folder("scr") + "\\Ashgrove Hall 3D Screensaver.scr";
        ASSERT_TRUE(CopyFileA(FrontEndPath().c_str(), m_FrontEnd.c_str(), FALSE)) << FrontEndPath();
        m_ProgramFiles = ProgramFilesFolder() + "\\" + Launcher::kProductName;
        RemoveTree(m_ProgramFiles);

        // Put back what an earlier round changed before taking the keys as
        // they were.
        m_pNativeEntry.reset();
        m_pPackageEntry.reset();
        m_pEntry.reset();
        m_pProduct.reset();
        m_pProduct = std::make_unique<KeySnapshot>(RegistryKeys::kProduct);
        m_pEntry = std::make_unique<KeySnapshot>(Launcher::kUninstallEntry, KEY_WOW64_32KEY);
        m_pPackageEntry = std::make_unique<KeySnapshot>(Launcher::kPackageUninstallEntry, KEY_WOW64_32KEY);
        m_pNativeEntry = std::make_unique<KeySnapshot>(Launcher::kUninstallEntry, KEY_WOW64_64KEY);
        for (const KeySnapshot* pKey : {m_pProduct.get(), m_pEntry.get(), m_pPackageEntry.get(), m_pNativeEntry.get()})
            pKey->Clear();
    }

    void TearDown() override { RemoveTree(m_ProgramFiles); }

    std::string Folder(const std::string& name) const { return m_Root + "\\" + name; }
    std::string RendererIn(const std::string& folder) const { return folder + "\\" + Launcher::kRendererFileName; }
    void PutRenderer(const std::string& folder) const
    {
        CreateDirectoryA(folder.c_str(), nullptr);
        ASSERT_TRUE(CopyFileA(StubRendererPath().c_str(), RendererIn(folder).c_str(), FALSE)) << folder;
    }

    // Runs "/s" in the current folder "current" and lets the stub renderer
    // run until the front end was seen waiting for it.
    TLaunch Launch() const
    {
        static std::atomic<int> s_nLaunch{0};
        const std::string prefix =
            "AshgroveStub-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++s_nLaunch);
        const std::string record = m_Root + "\\" + prefix + ".txt";
        const HANDLE hStarted = CreateEventA(nullptr, TRUE, FALSE, (prefix + "-started").c_str());
        const HANDLE hRelease = CreateEventA(nullptr, TRUE, FALSE, (prefix + "-release").c_str());
        // The front end passes its environment on to the renderer.
        SetEnvironmentVariableA("ASHGROVE_STUB_RECORD", record.c_str());
        SetEnvironmentVariableA("ASHGROVE_STUB_STARTED", (prefix + "-started").c_str());
        SetEnvironmentVariableA("ASHGROVE_STUB_RELEASE", (prefix + "-release").c_str());

        TLaunch launch;
        {
            const CProcess frontEnd(m_FrontEnd, "/s", Folder("current"));
            EXPECT_TRUE(frontEnd.Started());
            const HANDLE handles[] = {hStarted, frontEnd.Handle()};
            launch.bRendererStarted =
                frontEnd.Started() && WaitForMultipleObjects(2, handles, FALSE, kStartWait) == WAIT_OBJECT_0;
            if (launch.bRendererStarted)
            {
                launch.bFrontEndWaited = !frontEnd.WaitForEnd(kHeldWait);
                const std::string text = ReadFileText(record);
                const size_t nBreak = text.find('\n');
                launch.commandLine = text.substr(0, nBreak);
                launch.workingFolder = nBreak == std::string::npos ? "" : text.substr(nBreak + 1);
                if (!launch.workingFolder.empty() && launch.workingFolder.back() == '\n')
                    launch.workingFolder.pop_back();
            }
            SetEvent(hRelease);
            frontEnd.WaitForEnd(kStartWait);
            launch.nFrontEndExit = frontEnd.ExitCode();
        }
        CloseHandle(hStarted);
        CloseHandle(hRelease);
        return launch;
    }

    // Runs "/s" where it must fail: the box's text, closed by the test.
    std::string LaunchExpectingError(const std::string& caption, DWORD& nExit, bool& bRendererStarted) const
    {
        const std::string record = m_Root + "\\error-run.txt";
        DeleteFileA(record.c_str());
        SetEnvironmentVariableA("ASHGROVE_STUB_RECORD", record.c_str());
        const CProcess frontEnd(m_FrontEnd, "/s", Folder("current"));
        const HWND hBox = WaitForWindow(frontEnd.Id(), caption, kStartWait);
        const std::string text = hBox ? MessageBoxText(hBox) : std::string();
        if (hBox)
            PostMessageA(hBox, WM_COMMAND, IDOK, 0);
        frontEnd.WaitForEnd(kStartWait);
        nExit = frontEnd.ExitCode();
        bRendererStarted = GetFileAttributesA(record.c_str()) != INVALID_FILE_ATTRIBUTES;
        return hBox ? text : "(no box)";
    }

    std::string m_Root;
    std::string m_FrontEnd;
    std::string m_ProgramFiles;
    std::unique_ptr<KeySnapshot> m_pProduct;
    std::unique_ptr<KeySnapshot> m_pEntry;
    std::unique_ptr<KeySnapshot> m_pPackageEntry;
    std::unique_ptr<KeySnapshot> m_pNativeEntry;
};
} // namespace

TEST_F(LauncherTest, EachPlaceIsFoundInItsTurnAndStartedInItsFolder)
{
    enum EPlace
    {
        kBesideFrontEnd = 1 << 0,
        kAppPath = 1 << 1,
        kEntry = 1 << 2,
        kPackageEntry = 1 << 3,
        kProgramFiles = 1 << 4,
        kCurrent = 1 << 5,
    };
    struct Case
    {
        const char* name;
        int places;           // where a renderer lies
        const char* pszFound; // the folder the started one lies in
        const char* pszWorkingFolder;
    };
    // Folder names are those under the test's root; "*" is the program-files
    // folder of the product.
    const Case cases[] = {
        {"beside the front end", kBesideFrontEnd | kAppPath | kCurrent, "scr", "app"},
        {"AppPath before the current folder", kAppPath | kCurrent, "app", "app"},
        {"the screensaver's uninstall entry", kEntry | kPackageEntry | kCurrent, "install", "install"},
        {"the package's uninstall entry", kPackageEntry | kProgramFiles, "package", "package"},
        {"the program-files folder", kProgramFiles | kCurrent, "*", "*"},
        {"the current folder", kCurrent, "current", "current"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(m_pProduct->SetText("AppPath", Folder("app")));
        ASSERT_TRUE(m_pEntry->SetText("InstallLocation", Folder("install")));
        ASSERT_TRUE(m_pPackageEntry->SetText("InstallLocation", Folder("package")));
        const std::pair<int, std::string> places[] = {
            {kBesideFrontEnd, Folder("scr")},   {kAppPath, Folder("app")},       {kEntry, Folder("install")},
            {kPackageEntry, Folder("package")}, {kProgramFiles, m_ProgramFiles}, {kCurrent, Folder("current")},
        };
        for (const auto& [place, folder] : places)
        {
            if (c.places & place)
                PutRenderer(folder);
        }
        // The working folder follows AppPath while it is set; without it the
        // renderer's own folder.
        if (!(c.places & kAppPath))
        {
            ASSERT_TRUE(m_pProduct->Delete("AppPath"));
        }

        const std::string found = c.pszFound[0] == '*' ? m_ProgramFiles : Folder(c.pszFound);
        const std::string working = c.pszWorkingFolder[0] == '*' ? m_ProgramFiles : Folder(c.pszWorkingFolder);
        const TLaunch launch = Launch();
        ASSERT_TRUE(launch.bRendererStarted);
        EXPECT_EQ(launch.commandLine, "\"" + RendererIn(found) + "\"") << "the quoted path and nothing else";
        EXPECT_EQ(launch.workingFolder, AsCurrentFolder(working));
        EXPECT_TRUE(launch.bFrontEndWaited) << "the front end runs as long as the renderer";
        EXPECT_EQ(launch.nFrontEndExit, 0u) << "not the renderer's 7";
        TearDown();
    }
}

TEST_F(LauncherTest, WorkingFolderFollowsTheInstallationOrTheRenderer)
{
    struct Case
    {
        const char* name;
        const char* pszAppPath; // null: none; "" an empty one
        DWORD nAppPathType;
        const char* pszNativeEntry;
        const char* pszWorkingFolder;
    };
    const Case cases[] = {
        {"no values: the renderer's folder", nullptr, REG_SZ, nullptr, "scr"},
        {"AppPath", "other", REG_SZ, "install", "other"},
        {"AppPath ending in a backslash", "other\\", REG_SZ, nullptr, "other"},
        {"an empty AppPath", "", REG_SZ, "install", "install"},
        {"AppPath of another type", "other", REG_EXPAND_SZ, nullptr, "scr"},
        {"AppPath naming a missing folder", "missing", REG_SZ, "install", "scr"},
        {"the native uninstall entry", nullptr, REG_SZ, "install", "install"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        PutRenderer(Folder("scr"));
        if (c.pszAppPath)
        {
            const std::string value = *c.pszAppPath ? Folder(c.pszAppPath) : std::string();
            ASSERT_TRUE(
                m_pProduct->Set("AppPath", c.nAppPathType, value.c_str(), static_cast<DWORD>(value.size() + 1)));
        }
        if (c.pszNativeEntry)
        {
            ASSERT_TRUE(m_pNativeEntry->SetText("InstallLocation", Folder(c.pszNativeEntry)));
        }

        const TLaunch launch = Launch();
        ASSERT_TRUE(launch.bRendererStarted);
        EXPECT_EQ(launch.commandLine, "\"" + RendererIn(Folder("scr")) + "\"");
        EXPECT_EQ(launch.workingFolder, Folder(c.pszWorkingFolder));
        EXPECT_EQ(launch.nFrontEndExit, 0u);
        TearDown();
    }
}

TEST_F(LauncherTest, AppPathWithABackslashStartsTheDoubledPath)
{
    PutRenderer(Folder("app"));
    ASSERT_TRUE(m_pProduct->SetText("AppPath", Folder("app") + "\\"));
    const TLaunch launch = Launch();
    ASSERT_TRUE(launch.bRendererStarted);
    EXPECT_EQ(launch.commandLine, "\"" + Folder("app") + "\\\\" + Launcher::kRendererFileName + "\"");
    EXPECT_EQ(launch.workingFolder, Folder("app"));
}

TEST_F(LauncherTest, FailuresAreToldInTheUsersLanguageAndEndWithZero)
{
    // A folder of the renderer's name counts as found and cannot start.
    const std::string folderRenderer = RendererIn(Folder("current"));
    std::string commandLine = "\"" + folderRenderer + "\"";
    CreateDirectoryA(folderRenderer.c_str(), nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_FALSE(
        CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    const std::string code = std::to_string(GetLastError());
    RemoveDirectoryA(folderRenderer.c_str());

    struct Case
    {
        const char* name;
        const char* pszLanguage; // the stored Language value, null for none
        bool bFolderRenderer;
        const char* pszCaption;
        std::string expected;
    };
    // The texts as the user reads them (UTF-8 here); the Russian ones on a
    // system whose code page is not theirs.
    ASSERT_EQ(1252u, GetACP());
    const Case cases[] = {
        {"nothing anywhere", nullptr, false, "Error!", Launcher::kNotFoundText},
        {"nothing anywhere, in German", "3: de", false, "Fehler!",
         "Die Hauptdatei wurde nicht gefunden! Bitte installieren Sie den Bildschirmschoner neu."},
        {"nothing anywhere, in Russian", "3: ru", false, "Ошибка!",
         "Не удаётся найти основной файл! Переустановите заставку."},
        {"a folder of the renderer's name", nullptr, true, "Error!",
         "Can't start the screensaver! Error code: " + code + ". Please try to restart your computer."},
        {"a folder of the renderer's name, in French", "3: fr", true, "Erreur !",
         "Impossible de lancer l'économiseur d'écran ! Code d'erreur : " + code +
             ". Veuillez redémarrer l'ordinateur."},
        {"a folder of the renderer's name, in Russian", "3: ru", true, "Ошибка!",
         "Не удаётся запустить заставку! Код ошибки: " + code + ". Попробуйте перезагрузить компьютер."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.pszLanguage)
        {
            ASSERT_TRUE(m_pProduct->SetText("Language", c.pszLanguage));
        }
        if (c.bFolderRenderer)
            CreateDirectoryA(folderRenderer.c_str(), nullptr);
        DWORD nExit = STILL_ACTIVE;
        bool bStarted = true;
        const std::string text = LaunchExpectingError(c.pszCaption, nExit, bStarted);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(nExit, 0u);
        EXPECT_FALSE(bStarted);
        TearDown();
    }
}

TEST_F(LauncherTest, ATableOnDiskWithOtherConversionsGivesTheEnglishText)
{
    // A start-failed text whose translation would read two strings for the
    // one number passed.
    WriteFileText(Folder("scr") + "\\Languages.xml",
                  "<Root><Languages><Language Tag=\"de\" Codepage=\"1252\" Name=\"Deutsch\"/></Languages>"
                  "<TextBlock Tag=\"Screensaver Settings Dialog\">"
                  "<Var Tag=\"Error!\"><String Lang=\"de\" Text=\"Fehler!\"/></Var>"
                  "<Var Tag=\"Can't start the screensaver! Error code: %u. Please try to restart your computer.\">"
                  "<String Lang=\"de\" Text=\"Fehler %s in %s\"/></Var></TextBlock></Root>");
    ASSERT_TRUE(m_pProduct->SetText("Language", "3: de"));
    CreateDirectoryA(RendererIn(Folder("scr")).c_str(), nullptr);
    DWORD nExit = STILL_ACTIVE;
    bool bStarted = true;
    const std::string text = LaunchExpectingError("Fehler!", nExit, bStarted);
    EXPECT_EQ(text.rfind("Can't start the screensaver! Error code: ", 0), 0u) << text;
    EXPECT_EQ(nExit, 0u);
}
