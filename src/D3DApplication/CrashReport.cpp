#include "D3DApplication/CrashReport.h"

#include "CrashReportBuild.h"
#include "Engine/D3DApplication/InstanceLock.h"
#include "D3DApplication/MailMessage.h"
#include "Engine/D3DApplication/d3dapp.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/Registry.h"
#include "Engine/Utils/RegistryKeys.h"

#include <dbghelp.h>

namespace
{
CrashReportConfig s_Config = CrashReport::BuiltInConfig();
std::string s_ProductKey = RegistryKeys::kProduct;
std::string s_ExtraSwitches;
CrashReport::Hook s_pfnCrashHook = nullptr;
CrashReport::Hook s_pfnReportDateHook = nullptr;

using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

MiniDumpWriteDumpFn FindMiniDumpWriteDump()
{
    HMODULE hModule = nullptr;
    const std::string program = D3DApp::GetProcessImagePath(nullptr);
    const size_t nSlash = program.find_last_of('\\');
    if (nSlash != std::string::npos)
        hModule = LoadLibraryA((program.substr(0, nSlash + 1) + "DBGHELP.DLL").c_str());
    if (!hModule)
        hModule = LoadLibraryA("DBGHELP.DLL");
    if (!hModule)
        return nullptr;
    return reinterpret_cast<MiniDumpWriteDumpFn>(reinterpret_cast<void*>(GetProcAddress(hModule, "MiniDumpWriteDump")));
}

std::string GetTempFolder()
{
    char szPath[MAX_PATH + 1] = {};
    const DWORD nLength = GetTempPathA(sizeof(szPath), szPath);
    return nLength == 0 || nLength > MAX_PATH ? std::string(".\\") : std::string(szPath, nLength);
}

// The crashed process ends without running its destructors.
[[noreturn]] void EndCrashedProcess()
{
    g_Log.Close();
    TerminateProcess(GetCurrentProcess(), 1);
    ExitProcess(1);
}

void OnFatalError()
{
    // A dump of this moment: the offer must not send an older one.
    CrashReport::WriteDump(nullptr);
    OfferCrashReport();
}
} // namespace

CrashReportConfig CrashReport::BuiltInConfig()
{
    CrashReportConfig config;
    config.host = ASHGROVE_CRASH_MAIL_HOST;
    config.port = ASHGROVE_CRASH_MAIL_PORT;
    config.recipient = ASHGROVE_CRASH_MAIL_TO;
    config.senderDomain = ASHGROVE_CRASH_MAIL_DOMAIN;
    config.senderName = ASHGROVE_CRASH_MAIL_SENDER;
    return config;
}

void CrashReport::SetConfig(const CrashReportConfig& config)
{
    s_Config = config;
}

const CrashReportConfig& CrashReport::GetConfig()
{
    return s_Config;
}

void CrashReport::SetProduct(const std::string& productName, const std::string& extraSwitches)
{
    s_ProductKey = std::string(RegistryKeys::kMaker) + "\\" + productName;
    s_ExtraSwitches = extraSwitches;
}

std::string CrashReport::GetProductKey()
{
    return s_ProductKey;
}

void CrashReport::SetCrashHook(Hook pfnHook)
{
    s_pfnCrashHook = pfnHook;
}

void CrashReport::SetReportDateHook(Hook pfnHook)
{
    s_pfnReportDateHook = pfnHook;
}

void CrashReport::InstallHandlers()
{
    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(&WriteCrashDump);
    SetCrashHook(&OfferCrashReport);
    CD3DApplication::SetFatalErrorCallback(&OnFatalError);
}

std::string CrashReport::FormatToday()
{
    char szDate[32] = {};
    if (!GetDateFormatA(LOCALE_USER_DEFAULT, 0, nullptr, "ddMMyy", szDate, sizeof(szDate)))
        return std::string();
    return szDate;
}

std::string CrashReport::GetDumpPath()
{
    return GetTempFolder() + kDumpName;
}

bool CrashReport::WriteDump(EXCEPTION_POINTERS* pExceptionInfo)
{
    const MiniDumpWriteDumpFn pfnWrite = FindMiniDumpWriteDump();
    if (!pfnWrite)
        return false;
    const HANDLE hFile = CreateFileA(GetDumpPath().c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    MINIDUMP_EXCEPTION_INFORMATION exception = {};
    exception.ThreadId = GetCurrentThreadId();
    exception.ExceptionPointers = pExceptionInfo;
    exception.ClientPointers = FALSE;
    const BOOL bWritten = pfnWrite(GetCurrentProcess(), GetCurrentProcessId(), hFile, MiniDumpNormal,
                                   pExceptionInfo ? &exception : nullptr, nullptr, nullptr);
    CloseHandle(hFile);
    return bWritten != FALSE;
}

std::string CrashReport::MakeAttachmentName(const std::string& path)
{
    const size_t nSlash = path.find_last_of('\\');
    std::string name = nSlash == std::string::npos ? path : path.substr(nSlash + 1);
    const size_t nDot = name.find_last_of('.');
    if (nDot != std::string::npos && name.compare(nDot, std::string::npos, ".log") == 0)
        name = name.substr(0, nDot) + ".txt";
    return name;
}

bool CrashReport::SendReport(const std::vector<std::string>& files, const CrashReportConfig& config)
{
    if (!config.IsEnabled())
    {
        g_Log.Printf("No mail exchanger is configured; the crash report is not sent\n");
        return false;
    }
    std::string senderName = config.senderName;
    for (char& c : senderName)
    {
        if (c == ' ')
            c = '_';
    }
    MailMessage message;
    message.SetTo(config.recipient);
    message.SetFrom(senderName, senderName + "@" + config.senderDomain);
    message.SetSubject(kSubject);
    for (const std::string& path : files)
    {
        if (!message.AddAttachment(path, MakeAttachmentName(path)))
            g_Log.Printf("The crash report goes without \"%s\": it cannot be read\n", path.c_str());
    }
    return message.Send(config.host, config.port);
}

LONG WINAPI WriteCrashDump(EXCEPTION_POINTERS* pExceptionInfo)
{
    g_Log.Printf("Unhandled exception; writing the crash dump\n");
    const bool bWritten = CrashReport::WriteDump(pExceptionInfo);
    g_Log.Printf(bWritten ? "Crash dump written: %s\n" : "The crash dump could not be written: %s\n",
                 CrashReport::GetDumpPath().c_str());
    if (s_pfnCrashHook)
        s_pfnCrashHook();
    return bWritten ? 1 : 0;
}

void OfferCrashReport()
{
    // The crashed screensaver never reaches its window's close: without
    // this a wallpaper would present nothing afterwards.
    if (CD3DApplication* pApplication = CD3DApplication::GetApplication())
        pApplication->GiveBackScreensaverRunning();

    std::string lastReport;
    RegistryReadString(HKEY_LOCAL_MACHINE, s_ProductKey, CrashReport::kDateValue, lastReport, true);
    const std::string today = CrashReport::FormatToday();
    if (!today.empty() && lastReport == today)
        EndCrashedProcess();

    const std::string logPath = g_Log.GetFileName();
    g_Log.Close();
    if (D3DApp::StartThisProgram(std::string(" ") + CrashReport::kShowExceptionSwitch + s_ExtraSwitches))
        EndCrashedProcess();
    ShowCrashReportDialog({logPath, CrashReport::GetDumpPath()});
}

void RememberReportDate()
{
    RegistryWriteString(HKEY_LOCAL_MACHINE, s_ProductKey, CrashReport::kDateValue, CrashReport::FormatToday(), true);
}

void ShowCrashReportDialog(const std::vector<std::string>& files)
{
    const INT_PTR nResult = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(CrashReport::kDialog), nullptr,
                                            &CrashReportDialogProc, 0);
    if (nResult == CrashReport::kSend && CrashReport::SendReport(files, CrashReport::GetConfig()) &&
        s_pfnReportDateHook)
        s_pfnReportDateHook();
    EndCrashedProcess();
}

INT_PTR CALLBACK CrashReportDialogProc(HWND hDialog, UINT nMessage, WPARAM wParam, LPARAM)
{
    switch (nMessage)
    {
    case WM_INITDIALOG:
    {
        RECT rect = {};
        GetWindowRect(hDialog, &rect);
        const int nX = static_cast<int>(GetSystemMetrics(SM_CXSCREEN) * 0.5 - (rect.right - rect.left) / 2);
        const int nY = static_cast<int>(GetSystemMetrics(SM_CYSCREEN) * 0.5 - (rect.bottom - rect.top) / 2);
        SetWindowPos(hDialog, nullptr, nX, nY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam))
        {
        case CrashReport::kSend: EndDialog(hDialog, CrashReport::kSend); return TRUE;
        case CrashReport::kDontSend:
        case IDCANCEL: EndDialog(hDialog, CrashReport::kDontSend); return TRUE;
        }
        return FALSE;
    case WM_CLOSE: EndDialog(hDialog, CrashReport::kDontSend); return TRUE;
    }
    return FALSE;
}
