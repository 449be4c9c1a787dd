#pragma once
// One renderer per mode: the mode's named mutex, held for the whole run, the
// event through which a newer instance asks the holder to quit, and a small
// named mapping in which the holder publishes its process id, so that only
// the holder itself is ever ended by force.

#include <windows.h>

#include <string>

namespace D3DApp
{
struct InstanceNames
{
    const char* pszMutex;
    const char* pszQuitEvent;
    const char* pszHolder; // the mapping with the holder's process id
};

const InstanceNames& GetInstanceNames(bool bWallpaperMode);

// Created by the wallpaper, set by a starting screensaver.
constexpr const char* kWallpaperPauseEvent = "Brindlecot Animated Wallpaper pause event";

class CInstanceLock
{
public:
    // Start-up waits: the holder's own close, then the retries after it was
    // ended by force.
    static constexpr DWORD kQuitWaitMilliseconds = 1000;
    static constexpr int kRetries = 10;
    static constexpr DWORD kRetryMilliseconds = 500;

    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // Takes the mode's mutex. A running holder is asked to quit, waited for,
    // then ended; false when the mutex stays taken after the retries.
    bool Acquire(const InstanceNames& names);
    bool IsHeld() const { return m_hMutex != nullptr; }

private:
    // A handle of the mutex, owned by this thread, when it could be taken
    // within the wait; else null.
    static HANDLE TakeMutex(const char* pszName, DWORD dwWaitMilliseconds);
    void PublishHolder(const char* pszName);

    HANDLE m_hMutex = nullptr;
    HANDLE m_hHolder = nullptr;
};

// The full path of a process's program, or of this one for null; empty
// when it cannot be read. Paths of any length.
std::string GetProcessImagePath(HANDLE hProcess);

// Starts this program again, quoted, with the switches (" /X ..."), shown
// normally and inheriting nothing; false when it did not start.
bool StartThisProgram(const std::string& switches);

// Ends, with exit code 9, the process that published itself as the holder
// of the mode's mutex, when it is another process running the same
// program as this one. Other processes, whatever their names, live on.
void TerminateOtherRenderers(const InstanceNames& names);
} // namespace D3DApp
