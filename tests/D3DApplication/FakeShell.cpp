// Plays the desktop shell for the wallpaper's window search: a "Progman"
// window named "Program Manager" that answers 0x052C by making the worker
// holding the icon view ("SHELLDLL_DefView") and, after it, the empty
// worker behind the icons. With "/nodefview" it answers nothing and keeps
// the icon view as its own child, as shells without that message do.
// WM_CLOSE to the Progman window ends it.

#include <windows.h>

#include <cstring>

namespace
{
constexpr UINT kDesktopWorkerMessage = 0x052C;
// Off the test display, so that no other test's window is covered.
constexpr int kOffScreen = 4000;

bool g_bAnswer = true;
bool g_bWorkersMade = false;

HWND MakeWindow(const char* pszClass, DWORD dwStyle, HWND hParent)
{
    const int nPosition = hParent ? 0 : kOffScreen;
    return CreateWindowExA(0, pszClass, "", dwStyle, nPosition, nPosition, 64, 64, hParent, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

void MakeWorkers()
{
    const HWND hBehindIcons = MakeWindow("WorkerW", WS_POPUP | WS_VISIBLE, nullptr);
    const HWND hIconWorker = MakeWindow("WorkerW", WS_POPUP | WS_VISIBLE, nullptr);
    MakeWindow("SHELLDLL_DefView", WS_CHILD | WS_VISIBLE, hIconWorker);
    // The worker with the icons comes first in the z-order, the empty one
    // right after it.
    SetWindowPos(hIconWorker, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(hBehindIcons, hIconWorker, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    g_bWorkersMade = true;
}

LRESULT CALLBACK ProgmanProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case kDesktopWorkerMessage:
        if (g_bAnswer && !g_bWorkersMade)
            MakeWorkers();
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}

void RegisterShellClass(const char* pszClass, WNDPROC pfnProc)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = pfnProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = pszClass;
    RegisterClassA(&wc);
}
} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR pszCommandLine, int)
{
    g_bAnswer = std::strstr(pszCommandLine, "/nodefview") == nullptr;
    RegisterShellClass("Progman", ProgmanProc);
    RegisterShellClass("WorkerW", DefWindowProcA);
    RegisterShellClass("SHELLDLL_DefView", DefWindowProcA);

    const HWND hProgman = CreateWindowExA(0, "Progman", "Program Manager", WS_POPUP | WS_VISIBLE, kOffScreen,
                                          kOffScreen, 64, 64, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!hProgman)
        return 1;
    if (!g_bAnswer)
        MakeWindow("SHELLDLL_DefView", WS_CHILD | WS_VISIBLE, hProgman);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
