#pragma once
// Finds the renderer, starts it and waits until it ends: what the front end
// does when Windows runs the screensaver.

#include <string>

namespace Launcher
{
constexpr const char* kRendererFileName = "Ashgrove Hall 3D Screensaver.exe";
constexpr const char* kProductName = "Ashgrove Hall 3D Screensaver";
// The installer's entries under HKEY_LOCAL_MACHINE: the screensaver's and
// the combined screensaver and wallpaper package's.
constexpr const char* kUninstallEntry =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ashgrove Hall 3D Screensaver_is1";
constexpr const char* kPackageUninstallEntry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                               "Ashgrove Hall 3D Screensaver and Animated Wallpaper_is1";

constexpr const char* kNotFoundText = "Can't find the main file! Please reinstall screensaver.";
constexpr const char* kStartFailedText =
    "Can't start the screensaver! Error code: %u. Please try to restart your computer.";
constexpr const char* kErrorCaption = "Error!";

// How the launcher tells the user of a failure.
class IErrorBox
{
public:
    // A box with no owner, the error icon, the text and the caption, both in
    // the current language's code page.
    virtual void Show(const std::string& text, const std::string& caption) = 0;

protected:
    ~IErrorBox() = default;
};

// The system's message box, through the wide call.
IErrorBox& GetSystemErrorBox();
} // namespace Launcher

// The first of these that exists, as a full path: beside the front end,
// in "AppPath", in the two uninstall entries' "InstallLocation", in the
// product's folder under the program-files folder, in the current folder.
// "" when none does.
std::string FindRendererFile(const std::string& fileName);

// The path up to and with its last backslash; "" when it has none.
std::string GetFolderOfPath(const std::string& path);

// Starts the renderer with no switch, in the installation's folder, and
// waits for its end; a renderer not found or not started is told in the
// user's language. Returns the front end's exit code, 0.
int RunRenderer(Launcher::IErrorBox& errorBox = Launcher::GetSystemErrorBox());
