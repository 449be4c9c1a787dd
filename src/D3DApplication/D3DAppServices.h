#pragma once
// What the application framework hands to other parts of the renderer at
// start-up, and the side effects of a failed start that tests replace.

#include <windows.h>

class CD3DApplication;

namespace D3DApp
{
// The error box and the end of the process after a failed start.
class IProcessControl
{
public:
    // An error box with no owner, the text and the caption.
    virtual void ShowError(const char* pszText, const char* pszCaption) = 0;
    // Ends the process. When a replacement returns, the start-up fails
    // with the code it was at instead.
    virtual void EndProcess(UINT nExitCode) = 0;

protected:
    ~IProcessControl() = default;
};

// MessageBoxA and ExitProcess.
IProcessControl& GetSystemProcessControl();

// The start-up usage event, sent once the device and the windows exist,
// and the keep-alive the main loop sends while the renderer runs.
class IUsageEvent
{
public:
    // Whether the user switched usage reporting off.
    virtual bool IsDisabledByUser() = 0;
    virtual void SendStartupEvent(CD3DApplication& app) = 0;
    // A page view after a long silence, else a session event.
    virtual void SendKeepAlive(bool bPageView) = 0;

protected:
    ~IUsageEvent() = default;
};

// Power set-up for the screensaver or the wallpaper, once the device
// exists.
class IPowerSetup
{
public:
    virtual void SetUp(CD3DApplication& app) = 0;

protected:
    ~IPowerSetup() = default;
};
} // namespace D3DApp
