#pragma once
// After a crash: a minidump in the temporary folder, then, at most once a
// local day, the offer to mail the log and the dump to the maker (dialog
// 199, normally shown by a fresh copy started with "/SHOWEXCEPTION").

#include <windows.h>

#include <string>
#include <vector>

// Where the crash reports go: a deployment's values, chosen when the
// programs are built. Without an exchanger or recipient nothing is sent.
struct CrashReportConfig
{
    std::string host;         // the mail exchanger
    unsigned short port = 25; // its SMTP port
    std::string recipient;    // the maker's support address
    std::string senderDomain; // the sender is "<name>@<domain>"
    std::string senderName;   // blanks become "_"

    bool IsEnabled() const { return !host.empty() && !recipient.empty(); }
};

namespace CrashReport
{
constexpr const char* kShowExceptionSwitch = "/SHOWEXCEPTION";
constexpr const char* kSubject = "Crash report data";
constexpr const char* kDateValue = "LastErrorReportTime";
constexpr const char* kDumpName = "minidump.dmp";
constexpr int kDialog = 199;
constexpr int kDontSend = 200;
constexpr int kSend = 202;

// The values of this build (CMake cache values, empty unless set).
CrashReportConfig BuiltInConfig();
// The values the report uses; the built-in ones until set.
void SetConfig(const CrashReportConfig& config);
const CrashReportConfig& GetConfig();

// The product whose key keeps the report date, and the switches the copy
// that makes the offer is started with after "/SHOWEXCEPTION" (" /w" for
// the wallpaper, so that it finds the wallpaper's log).
void SetProduct(const std::string& productName, const std::string& extraSwitches);
std::string GetProductKey();

using Hook = void (*)();
void SetCrashHook(Hook pfnHook);
void SetReportDateHook(Hook pfnHook);
// The crash filter, the crash hook and the framework's fatal-error
// callback (which writes a dump of its own first).
void InstallHandlers();

// Today's local date as "ddMMyy".
std::string FormatToday();
// "<temporary folder>minidump.dmp".
std::string GetDumpPath();
// Writes the dump; without exception information it holds the threads as
// they are. False when dbghelp or the file failed.
bool WriteDump(EXCEPTION_POINTERS* pExceptionInfo);
// The attachment name of a file: its name, a final ".log" made ".txt".
std::string MakeAttachmentName(const std::string& path);
// Mails the files; true when the server took the message.
bool SendReport(const std::vector<std::string>& files, const CrashReportConfig& config);
} // namespace CrashReport

LONG WINAPI WriteCrashDump(EXCEPTION_POINTERS* pExceptionInfo);
[[noreturn]] void OfferCrashReport();
void RememberReportDate();
[[noreturn]] void ShowCrashReportDialog(const std::vector<std::string>& files);
INT_PTR CALLBACK CrashReportDialogProc(HWND hDialog, UINT nMessage, WPARAM wParam, LPARAM lParam);
