// Crash reports end to end: a test screensaver that crashes at a frame, the
// copy that offers the report, and the mail it sends to a loopback SMTP
// server. The log folder, the temporary folder and the product key are the
// test's own and restored afterwards.

#include "D3DApplication/CrashReport.h"
#include "Engine/Utils/RegistryKeys.h"

#include "ChildProcess.h"
#include "Support/LoopbackSmtpServer.h"
#include "Support/TestPaths.h"
#include "frontend/KeySnapshot.h"

#include <dbghelp.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
constexpr const char* kProductKey = "Software\\Brindlecot\\Simple 3D Screensaver";
constexpr DWORD kExitWaitMs = 60000;

std::string Base64Decode(const std::string& text)
{
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned nBits = 0;
    int nCount = 0;
    for (char c : text)
    {
        const size_t nValue = kAlphabet.find(c);
        if (nValue == std::string::npos)
            continue; // line breaks and the "=" fill
        nBits = (nBits << 6) | static_cast<unsigned>(nValue);
        nCount += 6;
        if (nCount >= 8)
        {
            nCount -= 8;
            bytes += static_cast<char>((nBits >> nCount) & 0xFF);
        }
    }
    return bytes;
}

// The decoded attachment of that file name; "<none>" when the mail has none.
std::string Attachment(const std::string& mail, const std::string& name)
{
    const std::string marker = "filename=\"" + name + "\"\r\n\r\n";
    const size_t nStart = mail.find(marker);
    if (nStart == std::string::npos)
        return "<none>";
    const size_t nDataStart = nStart + marker.size();
    const size_t nEnd = mail.find("\r\n\r\n", nDataStart);
    return Base64Decode(mail.substr(nDataStart, nEnd - nDataStart));
}

// The exception code of the dump's exception stream; 0 when it has none.
DWORD DumpExceptionCode(const std::string& dump)
{
    MINIDUMP_DIRECTORY* pDirectory = nullptr;
    void* pStream = nullptr;
    ULONG nSize = 0;
    if (!MiniDumpReadDumpStream(const_cast<char*>(dump.data()), ExceptionStream, &pDirectory, &pStream, &nSize) ||
        nSize < sizeof(MINIDUMP_EXCEPTION_STREAM))
        return 0;
    return static_cast<const MINIDUMP_EXCEPTION_STREAM*>(pStream)->ExceptionRecord.ExceptionCode;
}

struct Dialog
{
    HWND hWnd = nullptr;
    DWORD dwProcess = 0;
};

// The crash report's dialog of a test screensaver, once it shows.
Dialog WaitForDialog(DWORD dwMilliseconds)
{
    for (DWORD dwWaited = 0;; dwWaited += 100)
    {
        Dialog found;
        EnumWindows(
            [](HWND hWnd, LPARAM lParam) -> BOOL
            {
                char szClass[32] = {};
                char szTitle[32] = {};
                GetClassNameA(hWnd, szClass, sizeof(szClass));
                GetWindowTextA(hWnd, szTitle, sizeof(szTitle));
                if (std::string(szClass) != "#32770" || std::string(szTitle) != "Error" || !IsWindowVisible(hWnd))
                    return TRUE;
                auto* pFound = reinterpret_cast<Dialog*>(lParam);
                GetWindowThreadProcessId(hWnd, &pFound->dwProcess);
                pFound->hWnd = hWnd;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        if (found.hWnd || dwWaited >= dwMilliseconds)
            return found;
        Sleep(100);
    }
}

std::string ControlText(HWND hDialog, int nId)
{
    char szText[256] = {};
    GetDlgItemTextA(hDialog, nId, szText, sizeof(szText));
    return szText;
}

class CrashReportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_Server.GetPort(), 0);
        m_Folder = TestPaths::FreshFolder("CrashReport");
        m_Maker.SetText("LogsRootDir", m_Folder);
        m_Maker.Delete("DisableLogging");
        m_Product.Delete(CrashReport::kDateValue);
        for (const char* pszName : {"TMP", "TEMP", "ASHGROVE_TEST_SMTP_PORT"})
        {
            char szValue[MAX_PATH] = {};
            m_Environment.emplace_back(pszName, GetEnvironmentVariableA(pszName, szValue, MAX_PATH) ? szValue : "");
        }
        SetEnvironmentVariableA("TMP", (m_Folder + "\\").c_str());
        SetEnvironmentVariableA("TEMP", (m_Folder + "\\").c_str());
        SetEnvironmentVariableA("ASHGROVE_TEST_SMTP_PORT", std::to_string(m_Server.GetPort()).c_str());
    }
    void TearDown() override
    {
        // A dialog left open by a failed check.
        if (const Dialog left = WaitForDialog(0); left.hWnd)
            EndCopy(left);
        for (const auto& [name, value] : m_Environment)
            SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
    }

    std::string Screensaver() const { return ProgramFolder() + "TestScreensaver.exe"; }

    // Starts a test screensaver that fails at a frame; it must end with 1,
    // having given the system's "screensaver running" back.
    void Crash(const char* pszSwitch)
    {
        const DWORD dwStart = GetTickCount();
        Process crashed(Screensaver(), pszSwitch);
        ASSERT_TRUE(crashed.Started());
        EXPECT_EQ(1, crashed.WaitForExit(kExitWaitMs));
        std::printf("%s: the screensaver ended after %.1f s\n", pszSwitch, (GetTickCount() - dwStart) / 1000.0);
        const std::string log = ReadFile(m_Folder + "\\Simple.log");
        const std::string kRunning = "Test screensaver: screensaver running ";
        const size_t nLast = log.rfind(kRunning);
        ASSERT_NE(nLast, std::string::npos) << "the run never said a screensaver runs";
        EXPECT_NE(log.find(kRunning + "1"), std::string::npos);
        EXPECT_EQ(log.substr(nLast, kRunning.size() + 1), kRunning + "0") << "left set at the crash";
    }

    // Presses the button; the copy must end with 1.
    static void Press(const Dialog& dialog, int nButton)
    {
        const HANDLE hCopy = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dialog.dwProcess);
        ASSERT_NE(hCopy, nullptr);
        const DWORD dwStart = GetTickCount();
        PostMessageA(GetDlgItem(dialog.hWnd, nButton), BM_CLICK, 0, 0);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hCopy, kExitWaitMs));
        std::printf("Button %d: the copy ended after %.1f s\n", nButton, (GetTickCount() - dwStart) / 1000.0);
        DWORD dwCode = 0;
        GetExitCodeProcess(hCopy, &dwCode);
        EXPECT_EQ(1u, dwCode);
        CloseHandle(hCopy);
    }

    static void EndCopy(const Dialog& dialog)
    {
        if (const HANDLE hCopy = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, dialog.dwProcess))
        {
            TerminateProcess(hCopy, 2);
            WaitForSingleObject(hCopy, 5000);
            CloseHandle(hCopy);
        }
    }

    std::string RecordedDate() const
    {
        const auto values = m_Product.Read();
        const auto found = values.find(CrashReport::kDateValue);
        return found == values.end() ? std::string() : found->second.Text();
    }

    LoopbackSmtpServer m_Server;
    KeySnapshot m_Maker{RegistryKeys::kMaker};
    KeySnapshot m_Product{kProductKey};
    std::string m_Folder;
    std::vector<std::pair<std::string, std::string>> m_Environment;
};

TEST_F(CrashReportTest, ACrashMailsTheLogAndTheDumpOnceADay)
{
    Crash("/CRASHATFRAME");
    const Dialog dialog = WaitForDialog(kExitWaitMs);
    ASSERT_NE(dialog.hWnd, nullptr) << "no copy offered the report";
    EXPECT_EQ(ControlText(dialog.hWnd, CrashReport::kSend), "Send Error Report");
    EXPECT_EQ(ControlText(dialog.hWnd, CrashReport::kDontSend), "Don't send");
    Press(dialog, CrashReport::kSend);

    const auto mails = m_Server.WaitForMails(1, kExitWaitMs);
    ASSERT_EQ(mails.size(), 1u);
    const auto& mail = mails[0];
    EXPECT_EQ(mail.from, "Night_Owl@example.test");
    ASSERT_EQ(mail.recipients.size(), 1u);
    EXPECT_EQ(mail.recipients[0], "support@example.test");
    EXPECT_NE(mail.data.find("To: <support@example.test>\r\nFrom: Night_Owl <Night_Owl@example.test>\r\n"
                             "Subject: Crash report data\r\nMIME-Version: 1.0\r\n"),
              std::string::npos)
        << mail.data.substr(0, 400);

    const std::string log = ReadFile(m_Folder + "\\Simple.log");
    EXPECT_NE(log.find("Simple"), std::string::npos);
    EXPECT_EQ(Attachment(mail.data, "Simple.txt"), log);
    const std::string dump = ReadFile(m_Folder + "\\minidump.dmp");
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    EXPECT_EQ(Attachment(mail.data, "minidump.dmp"), dump);
    EXPECT_EQ(DumpExceptionCode(dump), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(RecordedDate(), CrashReport::FormatToday());

    // The same day: no offer.
    Crash("/CRASHATFRAME");
    EXPECT_EQ(WaitForDialog(3000).hWnd, nullptr) << "a second offer on the same day";
    EXPECT_EQ(m_Server.Mails().size(), 1u);
}

TEST_F(CrashReportTest, DontSendRecordsNothingAndTheNextCrashOffersAgain)
{
    for (int nCrash = 0; nCrash < 2; ++nCrash)
    {
        SCOPED_TRACE(nCrash);
        Crash("/CRASHATFRAME");
        const Dialog dialog = WaitForDialog(kExitWaitMs);
        ASSERT_NE(dialog.hWnd, nullptr);
        Press(dialog, CrashReport::kDontSend);
        EXPECT_EQ(RecordedDate(), "");
    }
    EXPECT_TRUE(m_Server.Mails().empty());
}

TEST_F(CrashReportTest, AFailedStepOffersAFreshDump)
{
    {
        std::ofstream stale(m_Folder + "\\minidump.dmp", std::ios::binary);
        stale << "STALE";
    }
    m_Server.RefuseMail(true);
    Crash("/FAILATFRAME");
    Dialog dialog = WaitForDialog(kExitWaitMs);
    ASSERT_NE(dialog.hWnd, nullptr);
    Press(dialog, CrashReport::kSend);
    EXPECT_EQ(RecordedDate(), "") << "a refused mail must not block the next offer";

    m_Server.RefuseMail(false);
    Crash("/FAILATFRAME");
    dialog = WaitForDialog(kExitWaitMs);
    ASSERT_NE(dialog.hWnd, nullptr) << "no offer after the refused mail";
    Press(dialog, CrashReport::kSend);
    const auto mails = m_Server.WaitForMails(1, kExitWaitMs);
    ASSERT_EQ(mails.size(), 1u);
    const std::string dump = Attachment(mails[0].data, "minidump.dmp");
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    EXPECT_EQ(DumpExceptionCode(dump), 0u) << "a dump of the moment, without an exception";
    EXPECT_NE(ReadFile(m_Folder + "\\Simple.log").find("Error in "), std::string::npos);
    EXPECT_EQ(RecordedDate(), CrashReport::FormatToday());
}
} // namespace
