// A program that does nothing for a minute, started under other names.
// Named as a settings program (".scr"), it ends at once.

#include "Engine/D3DApplication/InstanceLock.h"

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const std::string self = D3DApp::GetProcessImagePath(nullptr);
    if (self.size() > 4 && self.compare(self.size() - 4, 4, ".scr") == 0)
        return 0;
    Sleep(60000);
    return 0;
}
