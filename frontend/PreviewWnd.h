#pragma once
// The still picture Windows' display settings show as the screensaver's
// preview: a child window over the whole preview area.

#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include "Engine/Utils/ComPtr.h"
#include "FrontEndResources.h"
#include "WindowImpl.h"

namespace Preview
{
// The front end's JPEG of the preview area's size, 152 by 112 pixels.
constexpr const char* kPictureType = "JPEGFILE";
constexpr UINT kPictureId = IDR_PREVIEW_PICTURE;
} // namespace Preview

class CPreviewWnd : public CWindowImpl
{
public:
    // Decodes the picture from the module's resources; false leaves the
    // window without one, and it then paints nothing.
    bool LoadPicture(HINSTANCE hInstance);

    bool ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

protected:
    const wchar_t* GetWindowClassName() const override { return L"AshgrovePreviewWindow"; }

private:
    void OnPaint(HWND hWnd);

    ComPtr<IPicture> m_pPicture;
    OLE_XSIZE_HIMETRIC m_nPictureWidth = 0;
    OLE_YSIZE_HIMETRIC m_nPictureHeight = 0;
};

// Puts the preview into the host window and runs until the host destroys
// it. Returns the front end's exit code, 0, also at once when the host is
// no window.
int ShowPreview(HINSTANCE hInstance, HWND hHost);
