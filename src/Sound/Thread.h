#pragma once
// The worker threads of the sound streams. A thread is created suspended
// and started by its owner once the object is complete; it waits on an
// auto-reset wake event (a wake given before the wait is kept) and ends
// when its owner sets the quit event, never by termination.

#include <windows.h>

class CThreadT
{
public:
    CThreadT() = default;
    CThreadT(const CThreadT&) = delete;
    CThreadT& operator=(const CThreadT&) = delete;

    virtual HANDLE GetThreadHandle() const { return m_hThread; }

protected:
    ~CThreadT()
    {
        if (m_hThread)
            CloseHandle(m_hThread);
    }

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadId = 0;
};

// TDerived provides DWORD Run().
template <class TDerived>
class CThreadImpl : public CThreadT
{
protected:
    CThreadImpl()
    {
        m_hWake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        m_hQuit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_hThread = CreateThread(nullptr, 0, &CThreadImpl::Entry, this, CREATE_SUSPENDED, &m_nThreadId);
    }
    // The derived class ends the thread in its own destructor (EndThread),
    // before the members that Run uses are gone.
    ~CThreadImpl()
    {
        EndThread();
        CloseHandle(m_hWake);
        CloseHandle(m_hQuit);
    }

    // Lets the suspended thread run; later calls do nothing.
    void StartThread()
    {
        if (m_hThread && !m_bStarted)
            ResumeThread(m_hThread);
        m_bStarted = true;
    }
    void Wake() { SetEvent(m_hWake); }
    // Asks Run to return and waits until it has.
    void EndThread()
    {
        if (!m_hThread || m_bEnded)
            return;
        SetEvent(m_hQuit);
        StartThread();
        WaitForSingleObject(m_hThread, INFINITE);
        m_bEnded = true;
    }
    bool QuitRequested() const { return WaitForSingleObject(m_hQuit, 0) == WAIT_OBJECT_0; }
    // Waits for a wake (or the quit, or the time); false once quit is asked.
    bool WaitForWake(DWORD nMilliseconds = INFINITE)
    {
        const HANDLE handles[] = {m_hQuit, m_hWake};
        return WaitForMultipleObjects(2, handles, FALSE, nMilliseconds) != WAIT_OBJECT_0;
    }
    // Waits for a wake or the handle; false once quit is asked.
    bool WaitForWakeOr(HANDLE hOther)
    {
        const HANDLE handles[] = {m_hQuit, m_hWake, hOther};
        return WaitForMultipleObjects(3, handles, FALSE, INFINITE) != WAIT_OBJECT_0;
    }
    // Sleeps unless quit is asked; false once it is.
    bool Pause(DWORD nMilliseconds) { return WaitForSingleObject(m_hQuit, nMilliseconds) != WAIT_OBJECT_0; }

private:
    static DWORD WINAPI Entry(void* pThis) { return static_cast<TDerived*>(static_cast<CThreadImpl*>(pThis))->Run(); }

    HANDLE m_hWake = nullptr;
    HANDLE m_hQuit = nullptr;
    bool m_bStarted = false;
    bool m_bEnded = false;
};
