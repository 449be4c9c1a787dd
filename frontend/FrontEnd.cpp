#include "FrontEnd.h"

#include <commctrl.h>
#include <objbase.h>

#include <string>

#include "Engine/Utils/CheckHResult.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/OSUtils.h"
#include "Launcher.h"
#include "PreviewWnd.h"
#include "SettingsDlg.h"
#include "ShellServices.h"
#include "WindowImpl.h"

namespace
{
// COM, its process security and the common controls the dialogs and the
// preview use; undone in reverse by the destructor.
class CWindowServices
{
public:
    CWindowServices()
    {
        m_bComStarted = HR_CHECK("CWindowServices", CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        HR_CHECK("CWindowServices", CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                                         RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr));
        INITCOMMONCONTROLSEX controls = {};
        controls.dwSize = sizeof(controls);
        // Trackbars among the bar classes, and the link control.
        controls.dwICC = ICC_BAR_CLASSES | ICC_LINK_CLASS;
        if (!InitCommonControlsEx(&controls))
            g_Log.Printf("CWindowServices: InitCommonControlsEx failed\n");
    }
    ~CWindowServices()
    {
        if (m_bComStarted)
            CoUninitialize();
    }
    CWindowServices(const CWindowServices&) = delete;
    CWindowServices& operator=(const CWindowServices&) = delete;

private:
    bool m_bComStarted = false;
};

using PwdChangePasswordFunc = DWORD(WINAPI*)(LPCSTR pszRegistryKey, HWND hOwner, UINT nReserved1, UINT nReserved2);
} // namespace

int RunFrontEnd(HINSTANCE hInstance, const CommandLineArgs& args)
{
    switch (args.mode)
    {
    case FrontEndMode::Settings:
    {
        const CWindowServices services;
        CSettingsDlg dialog(hInstance, GetSystemShell());
        RunOwnedDialog(dialog, hInstance, SettingsDialog::kTemplateId, WindowFromNumber(args.window));
        return 0;
    }
    case FrontEndMode::Preview:
    {
        const CWindowServices services;
        return ShowPreview(hInstance, WindowFromNumber(args.window));
    }
    case FrontEndMode::RunRenderer: return RunRenderer();
    case FrontEndMode::ChangePassword: ChangeScreensaverPassword(); return 0;
    case FrontEndMode::DoNothing: return 0;
    }
    return 0;
}

INT_PTR RunOwnedDialog(CDialogImpl& dialog, HINSTANCE hInstance, UINT nTemplateId, HWND hOwner)
{
    // The system refuses an owner that is no window with 0, which is also an
    // end code: it has to be found out before.
    if (hOwner && !IsWindow(hOwner))
    {
        g_Log.Printf("RunOwnedDialog: dialog %u cannot be owned by window %lld, which is no window; it is shown "
                     "without an owner\n",
                     nTemplateId, static_cast<long long>(reinterpret_cast<INT_PTR>(hOwner)));
        hOwner = nullptr;
    }
    const INT_PTR nResult = dialog.DoModal(hInstance, nTemplateId, hOwner);
    if (nResult == -1)
    {
        const DWORD nError = GetLastError();
        g_Log.Printf("RunOwnedDialog: dialog %u cannot be shown (error %lu)\n", nTemplateId, nError);
    }
    return nResult;
}

void ChangeScreensaverPassword()
{
    // By full path: a DLL of that name beside the front end must not load.
    char szSystem[MAX_PATH] = {};
    const UINT nLength = GetSystemDirectoryA(szSystem, MAX_PATH);
    if (nLength == 0 || nLength >= MAX_PATH)
        return;
    const std::string path = std::string(szSystem, nLength) + "\\MPR.DLL";
    const HMODULE hMpr = LoadLibraryA(path.c_str());
    if (!hMpr)
    {
        g_Log.Printf("ChangeScreensaverPassword: \"%s\" cannot be loaded\n", path.c_str());
        return;
    }
    const auto pChangePassword = FindSystemFunction<PwdChangePasswordFunc>(hMpr, "PwdChangePasswordA");
    if (pChangePassword)
        pChangePassword("SCRSAVE", nullptr, 0, 0);
    FreeLibrary(hMpr);
}
