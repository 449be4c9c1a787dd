// The wallpaper's parent: the desktop window behind the icons.

#include "Engine/D3DApplication/d3dapp.h"

#include "Engine/Utils/OSUtils.h"

namespace
{
// The shell's message that makes the window behind the desktop icons.
constexpr UINT kDesktopWorkerMessage = 0x052C;
constexpr DWORD kDesktopMessageTimeout = 1000;
constexpr DWORD kDesktopSearchMilliseconds = 5000;
constexpr DWORD kDesktopSearchStep = 10;

HWND FindProgman()
{
    return FindWindowA("Progman", "Program Manager");
}
} // namespace

DesktopParentSearch FindDesktopParentWindow(HWND hCurrent, bool bUseFallback, bool bWindows8OrLater,
                                            DWORD dwSearchMilliseconds)
{
    DesktopParentSearch search;
    search.hParent = hCurrent;
    search.bFallback = bUseFallback;
    const HWND hProgman = FindProgman();
    if (!hProgman)
        return search;
    DWORD_PTR dwAnswer = 0;
    SendMessageTimeoutA(hProgman, kDesktopWorkerMessage, 13, 0, SMTO_NORMAL, kDesktopMessageTimeout, &dwAnswer);
    SendMessageTimeoutA(hProgman, kDesktopWorkerMessage, 13, 1, SMTO_NORMAL, kDesktopMessageTimeout, &dwAnswer);
    if (search.bFallback)
    {
        search.hParent = hProgman;
        return search;
    }

    // The window behind the icons is the worker that follows the one
    // holding the icon view.
    HWND hWorker = nullptr;
    HWND hBehindIcons = nullptr;
    const DWORD dwStart = GetTickCount();
    while (!hBehindIcons && GetTickCount() - dwStart < dwSearchMilliseconds)
    {
        Sleep(kDesktopSearchStep);
        hWorker = FindWindowExA(nullptr, hWorker, "WorkerW", nullptr);
        if (hWorker && FindWindowExA(hWorker, nullptr, "SHELLDLL_DefView", nullptr))
            hBehindIcons = FindWindowExA(nullptr, hWorker, "WorkerW", nullptr);
    }
    if (!hBehindIcons)
        return FindDesktopParentWindow(hCurrent, true, bWindows8OrLater, dwSearchMilliseconds);
    if (bWindows8OrLater)
        search.hParent = hBehindIcons;
    else
    {
        // Windows 7 draws the desktop in Progman; its worker would cover us.
        ShowWindow(hBehindIcons, SW_HIDE);
        search.hParent = hProgman;
    }
    return search;
}

void CD3DApplication::FindDesktopParent(bool bUseFallback)
{
    const DesktopParentSearch search = FindDesktopParentWindow(
        m_hDesktopParent, m_bDesktopParentFallback || bUseFallback, IsWindows8OrLater(), kDesktopSearchMilliseconds);
    m_hDesktopParent = search.hParent;
    m_bDesktopParentFallback = search.bFallback;
}

void CD3DApplication::RefreshDesktopWorker()
{
    const HWND hProgman = FindProgman();
    if (hProgman)
        SendMessageA(hProgman, kDesktopWorkerMessage, 13, 1);
}
