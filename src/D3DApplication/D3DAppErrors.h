#pragma once
// The renderer's start-up error codes and the messages the user sees for
// them.

#include <windows.h>

#include <functional>
#include <string>

namespace D3DAppError
{
constexpr HRESULT ErrNoDirect3D = static_cast<HRESULT>(0x82000001);
constexpr HRESULT ErrNoCompatibleDevice = static_cast<HRESULT>(0x82000003);
constexpr HRESULT ErrNoWindowableDevice = static_cast<HRESULT>(0x82000004);
constexpr HRESULT ErrNoHardwareDevice = static_cast<HRESULT>(0x82000005);
constexpr HRESULT ErrDeviceUnsupported = static_cast<HRESULT>(0x82000006);
constexpr HRESULT ErrNoWindowedHal = static_cast<HRESULT>(0x82000007);
constexpr HRESULT ErrNoDesktopHal = static_cast<HRESULT>(0x82000008);
constexpr HRESULT ErrModeUnsupported = static_cast<HRESULT>(0x82000009);
constexpr HRESULT ErrNonZeroRefCount = static_cast<HRESULT>(0x8200000A);
constexpr HRESULT ErrMediaNotFound = static_cast<HRESULT>(0x8200000B);
constexpr HRESULT ErrResetFailed = static_cast<HRESULT>(0x8200000C);
constexpr HRESULT ErrWallpaperInit = static_cast<HRESULT>(0x8200000D);
} // namespace D3DAppError

using TextTranslator = std::function<std::string(const std::string&)>;

// The error box text for the code: its message (translated where the
// message is an interface text), an empty line and the translated
// "This screensaver will now exit.". Unknown codes get the generic message.
std::string ComposeFatalErrorMessage(HRESULT hrCode, const TextTranslator& translate);
