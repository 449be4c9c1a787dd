/*
 * Shows one still picture, decoded from the module's resources, in a child window laid over a host
 * window. ShowPreview checks the host, creates the window, loads the picture and then stays in the
 * message loop. LoadPicture copies the resource into a stream and lets OLE decode it, and OnPaint
 * stretches the result over the client area. Destroying the window posts the quit message that
 * ends the loop.
 */
#include "PreviewWnd.h"

#include <cstring>

#include "Engine/Utils/CheckHResult.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/NamedResource.h"

namespace
{
constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// The resource's bytes in a stream of their own, which frees its memory on
// release.
ComPtr<IStream> CreateResourceStream(HINSTANCE hInstance, const char* pszType, UINT nId, DWORD& nSize)
{
    const Storage::ResourceBytes bytes = Storage::LoadNamedResource(hInstance, MAKEINTRESOURCEA(nId), pszType);
    const void* pData = bytes.pData;
    nSize = bytes.nSize;
    if (!pData || nSize == 0)
    {
        g_Log.Printf("CPreviewWnd::LoadPicture: no resource %s %u\n", pszType, nId);
        return nullptr;
    }
    // CreateStreamOnHGlobal needs movable memory, hence the lock around the copy. The copy also
    // gives the stream memory that it may free, which resource bytes are not.
    const HGLOBAL hMemory = GlobalAlloc(GMEM_MOVEABLE, nSize);
    void* pMemory = hMemory ? GlobalLock(hMemory) : nullptr;
    if (!pMemory)
    {
        if (hMemory)
            GlobalFree(hMemory);
        return nullptr;
    }
    std::memcpy(pMemory, pData, nSize);
    GlobalUnlock(hMemory);

    // TRUE hands the memory over to the stream, but only if the call succeeds. After a failure it
    // still belongs to this function and must be freed here.
    ComPtr<IStream> pStream;
    if (!HR_CHECK("CPreviewWnd::LoadPicture", CreateStreamOnHGlobal(hMemory, TRUE, pStream.GetAddressOf())))
    {
        GlobalFree(hMemory);
        return nullptr;
    }
    return pStream;
}
} // namespace

bool CPreviewWnd::LoadPicture(HINSTANCE hInstance)
{
    DWORD nSize = 0;
    const ComPtr<IStream> pStream = CreateResourceStream(hInstance, Preview::kPictureType, Preview::kPictureId, nSize);
    if (!pStream)
        return false;
    ComPtr<IPicture> pPicture;
    if (!HR_CHECK("CPreviewWnd::LoadPicture",
                  OleLoadPicture(pStream.Get(), static_cast<LONG>(nSize), FALSE, IID_IPicture,
                                 reinterpret_cast<void**>(pPicture.GetAddressOf()))))
        return false;
    OLE_XSIZE_HIMETRIC nWidth = 0;
    OLE_YSIZE_HIMETRIC nHeight = 0;
    if (!HR_CHECK("CPreviewWnd::LoadPicture", pPicture->get_Width(&nWidth)) ||
        !HR_CHECK("CPreviewWnd::LoadPicture", pPicture->get_Height(&nHeight)))
        return false;
    // The members change only after every call has succeeded, so a failed load never pairs a
    // picture with the wrong size.
    m_pPicture = pPicture;
    m_nPictureWidth = nWidth;
    m_nPictureHeight = nHeight;
    return true;
}

bool CPreviewWnd::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM, LPARAM, LRESULT& lResult)
{
    switch (uMsg)
    {
    case WM_PAINT:
        OnPaint(hWnd);
        lResult = 1;
        return true;
    case WM_DESTROY:
        PostQuitMessage(0);
        lResult = 1;
        return true;
    default: return false;
    }
}

void CPreviewWnd::OnPaint(HWND hWnd)
{
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint run even without a picture, because they mark the area as painted.
    // Without them Windows would keep sending WM_PAINT.
    const HDC hDC = BeginPaint(hWnd, &paint);
    RECT client;
    GetClientRect(hWnd, &client);
    // HIMETRIC runs upwards: starting at the picture's height with a
    // negative height draws it upright, stretched over the whole area.
    if (m_pPicture)
        m_pPicture->Render(hDC, 0, 0, client.right, client.bottom, 0, m_nPictureHeight, m_nPictureWidth,
                           -m_nPictureHeight, nullptr);
    EndPaint(hWnd, &paint);
}

int ShowPreview(HINSTANCE hInstance, HWND hHost)
{
    // A host that is no window, 0 among them, would make a top-level window.
    if (!hHost || !IsWindow(hHost))
        return 0;
    RECT rect;
    GetClientRect(hHost, &rect);
    AdjustWindowRectEx(&rect, kStyle, FALSE, 0);

    // The object outlives its window and releases the picture before the
    // caller ends COM.
    CPreviewWnd preview;
    if (!preview.Create(hInstance, hHost, rect, L"", kStyle, 0))
    {
        g_Log.Printf("ShowPreview: the preview window cannot be made (error %lu)\n", GetLastError());
        return 0;
    }
    // The result is ignored on purpose: without a picture the window still runs until it is
    // destroyed.
    preview.LoadPicture(hInstance);
    ShowWindow(preview.GetHwnd(), SW_SHOW);
    RunMessageLoop();
    return 0;
}
