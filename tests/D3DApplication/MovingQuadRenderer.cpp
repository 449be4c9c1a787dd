// The moving-quad application as a program of its own, started the way the
// renderer starts: "/TESTINGMODE=..." renders a fixed run and saves its
// screenshots in the current folder. "/RESETAT=<frame>" resets the device
// on that frame; the exit code is 3 when that reset did not succeed.
// "/FULLSCREEN" asks for a full-screen device.

#include "FakePowerSystem.h"
#include "MovingQuadApp.h"

#include <cstdlib>
#include <cstring>
#include <string>

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR pszCommandLine, int)
{
    CMovingQuadApp app(pszCommandLine);
    // A test program never suspends the machine or switches monitors off.
    FakePowerSystem power;
    app.SetPowerSystem(&power);
    if (const char* pszReset = std::strstr(pszCommandLine, "/RESETAT="))
        app.m_nResetAtFrame = static_cast<uint32_t>(std::strtoul(pszReset + std::strlen("/RESETAT="), nullptr, 10));
    app.m_bFullScreen = std::strstr(pszCommandLine, "/FULLSCREEN") != nullptr;
    int nExitCode = 0;
    if (SUCCEEDED(app.Create(hInstance)))
        nExitCode = app.Run();
    if (app.m_nResetAtFrame && app.m_nResets != 1)
        nExitCode = 3;
    app.ReleaseAtExit();
    return nExitCode;
}
