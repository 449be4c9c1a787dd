// A program that does nothing for a minute, started under other names.
// "/HOLDWALLPAPER" first takes the wallpaper's instance mutex, as a running
// wallpaper does. Named as a settings program (".scr"), it ends at once.

#include "D3DApplication/InstanceLock.h"

#include <cstring>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR pszCommandLine, int)
{
    const std::string self = D3DApp::GetProcessImagePath(nullptr);
    if (self.size() > 4 && self.compare(self.size() - 4, 4, ".scr") == 0)
        return 0;
    D3DApp::CInstanceLock lock;
    if (std::strstr(pszCommandLine, "/HOLDWALLPAPER") && !lock.Acquire(D3DApp::GetInstanceNames(true)))
        return 2;
    Sleep(60000);
    return 0;
}
