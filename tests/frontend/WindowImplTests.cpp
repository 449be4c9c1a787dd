/*
 * Runs real Win32 windows and dialogs through CDialogImpl and CWindowImpl and checks that messages
 * reach the object behind the window. The two test classes record what they see in WM_INITDIALOG
 * and WM_CREATE, answer the private message kAsk and leave other messages unhandled; the tests
 * then read those fields and the returned codes. The dialog ends itself with 42, the child window
 * posts quit code 5 when destroyed, and failed creation shows as -1 or a null handle.
 * CFaultCounter watches for exceptions while an object is destroyed before its window.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "FrontEnd.h"
#include "Support/LogCapture.h"
#include "WindowImpl.h"

namespace
{
// Template 900 must be among the test program's resources and 901 must not, since the failure
// cases rely on its absence.
constexpr UINT kTemplate = 900;
constexpr UINT kMissingTemplate = 901;
constexpr UINT kAsk = WM_APP + 1;
constexpr UINT kEnd = WM_APP + 2;

// Ends itself from its own message, after asking itself a question whose
// answer must come back through the dialog manager.
class CTestDialog : public CDialogImpl
{
public:
    bool ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM, LPARAM, LRESULT& lResult) override
    {
        switch (uMsg)
        {
        case WM_INITDIALOG:
            m_bHadWindowAtInit = GetHwnd() == hWnd;
            m_hOwner = GetWindow(hWnd, GW_OWNER);
            // A dialog procedure's return value says whether it handled the message; the 1234 for
            // the sender has to travel separately, through DWLP_MSGRESULT. Sent within one thread,
            // the question is answered before this line ends.
            m_nAnswer = SendMessageW(hWnd, kAsk, 0, 0);
            // Posted, not sent, so that kEnd arrives after initialisation, once the modal loop
            // takes messages.
            PostMessageW(hWnd, kEnd, 0, 0);
            lResult = TRUE;
            return true;
        case kAsk: lResult = 1234; return true;
        case kEnd: EndDialog(42); return true;
        default: return false;
        }
    }

    bool m_bHadWindowAtInit = false;
    HWND m_hOwner = nullptr;
    LRESULT m_nAnswer = 0;
};

class CTestWindow : public CWindowImpl
{
public:
    bool ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM, LPARAM, LRESULT& lResult) override
    {
        switch (uMsg)
        {
        case WM_CREATE:
            m_bHadWindowAtCreate = GetHwnd() == hWnd;
            lResult = 0;
            return true;
        case WM_DESTROY:
            m_bDestroyed = true;
            PostQuitMessage(5);
            // Returning false leaves WM_DESTROY to the default handling as well; the quit code is
            // already recorded by then.
            return false;
        case kAsk: lResult = 77; return true;
        default: return false;
        }
    }

    bool m_bHadWindowAtCreate = false;
    bool m_bDestroyed = false;

protected:
    const wchar_t* GetWindowClassName() const override { return L"AshgroveLayerTestWindow"; }
};
} // namespace

TEST(WindowImplTest, ModalDialogRunsWithItsObjectAndReturnsTheEndCode)
{
    CTestDialog dialog;
    EXPECT_EQ(dialog.DoModal(GetModuleHandleW(nullptr), kTemplate, nullptr), 42);
    EXPECT_TRUE(dialog.m_bHadWindowAtInit);
    EXPECT_EQ(dialog.m_nAnswer, 1234) << "a handled message's result reaches the sender";
    EXPECT_EQ(dialog.GetHwnd(), nullptr) << "the window is gone";

    CTestDialog missing;
    EXPECT_EQ(missing.DoModal(GetModuleHandleW(nullptr), kMissingTemplate, nullptr), -1);
}

TEST(WindowImplTest, AnOwnerThatIsNoWindowIsLoggedAndTheDialogRunsWithoutOne)
{
    const HWND hOwner = CreateWindowExW(0, L"Static", L"Owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(hOwner, nullptr);
    // The last row's handle is made from a bare number: the dialog must still run to 42, but
    // unowned and with a log entry.
    const struct
    {
        const char* name;
        HWND hOwner;
        HWND hExpectedOwner;
        bool bLogged;
    } rows[] = {
        {"a window", hOwner, hOwner, false},
        {"no number", nullptr, nullptr, false},
        {"12345, no window", WindowFromNumber(12345), nullptr, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const LogCapture log;
        CTestDialog dialog;
        EXPECT_EQ(RunOwnedDialog(dialog, GetModuleHandleW(nullptr), kTemplate, row.hOwner), 42);
        EXPECT_TRUE(dialog.m_bHadWindowAtInit);
        EXPECT_EQ(dialog.m_hOwner, row.hExpectedOwner);
        // Compares in both directions, so a needless entry for a real or a null owner fails too.
        EXPECT_EQ(log.Contains("RunOwnedDialog: dialog 900 cannot be owned by window 12345"), row.bLogged)
            << log.Text();
    }
    DestroyWindow(hOwner);

    CTestDialog missing;
    const LogCapture log;
    EXPECT_EQ(RunOwnedDialog(missing, GetModuleHandleW(nullptr), kMissingTemplate, WindowFromNumber(12345)), -1);
    EXPECT_TRUE(log.Contains("RunOwnedDialog: dialog 901 cannot be shown")) << log.Text();
}

TEST(WindowImplTest, ChildWindowHasItsObjectBeforeCreateAndLoopEndsWithItsQuitCode)
{
    const HWND hParent =
        CreateWindowExW(0, L"STATIC", L"parent", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hParent, nullptr);
    CTestWindow window;
    const RECT rect = {10, 10, 60, 40};
    const HWND hChild = window.Create(GetModuleHandleW(nullptr), hParent, rect, L"", WS_CHILD | WS_VISIBLE, 0);
    ASSERT_NE(hChild, nullptr);
    EXPECT_TRUE(window.m_bHadWindowAtCreate);
    EXPECT_EQ(window.GetHwnd(), hChild);
    EXPECT_EQ(GetParent(hChild), hParent);
    EXPECT_EQ(SendMessageW(hChild, kAsk, 0, 0), 77);
    // The child starts at 10, 10 in a borderless parent at the screen's origin, so the screen
    // point 20, 20 lies inside it and the default answer is HTCLIENT, not 0.
    EXPECT_NE(SendMessageW(hChild, WM_NCHITTEST, 0, MAKELPARAM(20, 20)), 0) << "the rest goes to DefWindowProc";

    // A second window of the same class registers nothing again.
    CTestWindow second;
    EXPECT_NE(second.Create(GetModuleHandleW(nullptr), hParent, rect, L"", WS_CHILD, 0), nullptr);

    // Destroying the parent destroys both children, whose WM_DESTROY handlers post quit code 5.
    // RunMessageLoop then takes that quit, which would otherwise end a later loop on this thread.
    DestroyWindow(hParent);
    EXPECT_TRUE(window.m_bDestroyed);
    EXPECT_EQ(window.GetHwnd(), nullptr);
    EXPECT_EQ(RunMessageLoop(), 5);

    CTestWindow orphan;
    const HWND hBogus = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7654321));
    EXPECT_EQ(orphan.Create(GetModuleHandleW(nullptr), hBogus, rect, L"", WS_CHILD, 0), nullptr);
}

namespace
{
// Counts the faults (exceptions of error severity, not the debugger's
// notices) raised in this process while it lives, also those the system
// swallows around a window procedure.
class CFaultCounter
{
public:
    // The count is static because the system's callback takes no object pointer. Counters that
    // live at the same time would share it, and a new one resets it to 0.
    CFaultCounter() : m_hHandler(AddVectoredExceptionHandler(1, Count)) { s_nFaults = 0; }
    ~CFaultCounter() { RemoveVectoredExceptionHandler(m_hHandler); }
    CFaultCounter(const CFaultCounter&) = delete;
    CFaultCounter& operator=(const CFaultCounter&) = delete;

    int Faults() const { return s_nFaults; }

private:
    static LONG CALLBACK Count(EXCEPTION_POINTERS* pException)
    {
        // The top two bits hold the severity, and both set means error: 0xC0000005, an access
        // violation, counts, while 0x80000003, a breakpoint, does not.
        if ((pException->ExceptionRecord->ExceptionCode & 0xC0000000u) == 0xC0000000u)
            ++s_nFaults;
        // Passes the exception on, so counting changes nothing in how it is handled.
        return EXCEPTION_CONTINUE_SEARCH;
    }

    static inline int s_nFaults = 0;
    void* m_hHandler;
};
} // namespace

TEST(WindowImplTest, ObjectGoneBeforeItsWindowTakesTheWindowWithIt)
{
    const HWND hParent =
        CreateWindowExW(0, L"STATIC", L"parent", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hParent, nullptr);
    const RECT rect = {10, 10, 60, 40};
    HWND hChild = nullptr;
    // Declared outside the inner block, so it is still counting while the window object is
    // destroyed.
    const CFaultCounter faults;
    {
        // A quit from elsewhere can end the loop while the window lives.
        CTestWindow window;
        hChild = window.Create(GetModuleHandleW(nullptr), hParent, rect, L"", WS_CHILD | WS_VISIBLE, 0);
        ASSERT_NE(hChild, nullptr);
    }
    EXPECT_EQ(faults.Faults(), 0) << "the window's last messages reached a half-destroyed object";
    EXPECT_FALSE(IsWindow(hChild));
    DestroyWindow(hParent);
}
