#include "D3DApplication/D3DAppErrors.h"

#include <d3d9.h>

#include <iterator>

namespace
{
struct ErrorMessage
{
    HRESULT hrCode;
    bool bTranslated;
    const char* pszText;
};

const ErrorMessage kMessages[] = {
    {E_OUTOFMEMORY, true, "Not enough memory."},
    {D3DAppError::ErrNoDirect3D, false,
     "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
     "DirectX is correctly installed on your\nsystem"},
    {D3DAppError::ErrNoCompatibleDevice, true,
     "Could not find any compatible Direct3D devices.\n"
     "Please see the help pages on the Brindlecot website."},
    {D3DAppError::ErrNoWindowableDevice, false,
     "This sample cannot run in a desktop\nwindow with the current display settings.\n"
     "Please change your desktop settings to a\n16- or 32-bit display mode and re-run this\nsample."},
    {D3DAppError::ErrNoHardwareDevice, true,
     "No hardware-accelerated Direct3D devices were found.\n"
     "Please see the help pages on the Brindlecot website."},
    {D3DAppError::ErrDeviceUnsupported, false,
     "This program requires functionality that is\nnot available on your Direct3D hardware\naccelerator."},
    {D3DAppError::ErrNoWindowedHal, false, "Your Direct3D hardware accelerator cannot\nrender into a window.\n"},
    {D3DAppError::ErrNoDesktopHal, false,
     "Your Direct3D hardware accelerator cannot\nrender into a window with the current\n"
     "desktop display settings.\n"},
    {D3DAppError::ErrModeUnsupported, false,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
     "accelerator with the current desktop display\nsettings.\n"},
    {D3DAppError::ErrNonZeroRefCount, false,
     "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up)."},
    {D3DAppError::ErrMediaNotFound, false, "Could not load required media."},
    {D3DAppError::ErrResetFailed, false, "Could not reset the Direct3D device."},
    {D3DAppError::ErrWallpaperInit, true,
     "Could not initialize wallpaper mode.\nPlease write to Brindlecot support about this problem."},
    {D3DERR_OUTOFVIDEOMEMORY, true, "Not enough video memory for selected mode."},
};

static_assert(std::size(kMessages) == 14, "one row per start-up error");

constexpr const char* kGenericMessage = "Generic application error. Enable\ndebug output for detailed information.";
constexpr const char* kExitSentence = "This screensaver will now exit.";
} // namespace

std::string ComposeFatalErrorMessage(HRESULT hrCode, const TextTranslator& translate)
{
    std::string message = kGenericMessage;
    for (const ErrorMessage& row : kMessages)
    {
        if (row.hrCode == hrCode)
        {
            message = row.bTranslated ? translate(row.pszText) : std::string(row.pszText);
            break;
        }
    }
    return message + "\n\n" + translate(kExitSentence);
}
