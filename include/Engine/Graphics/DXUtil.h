#pragma once
// Small Direct3D and Windows helpers: textured screen rectangles, projection
// to pixels, frustum tests, textures from the main storage, fog, the gamma
// ramp, a seconds timer, registry values, string copies and diagnostics.
// Device states they set go through the device state cache.

#include <windows.h>

#include <d3dx9.h>

#include <cstdint>
#include <string>

// winnt.h makes this name a macro for __rdtsc; ours is the function below.
#undef ReadTimeStampCounter

struct FogSettings
{
    D3DCOLOR m_Color = 0;
    D3DFOGMODE m_Mode = D3DFOG_NONE;
    BOOL m_bRangeFog = FALSE;
    // Exponential modes.
    float m_fDensity = 0.0f;
    // Linear mode.
    float m_fStart = 0.0f;
    float m_fEnd = 0.0f;

    // Vertex fog; fog is on unless the mode is none. Range fog is only ever
    // switched on, never off.
    void Apply() const;
    // Pixel fog; always switches fog on.
    void ApplyTableFog() const;
};

namespace DXUtil
{
// Draws the texture stretched over the rectangle in screen pixels; the
// result's alpha is the texture's alpha times the given alpha. Every state it
// changes is put back.
void DrawScreenRect(IDirect3DDevice9* pDevice, const RECT* pRect, IDirect3DBaseTexture9* pTexture, BYTE nAlpha,
                    D3DBLEND srcBlend, D3DBLEND destBlend, bool bAlphaBlend, D3DCOLOR colour);
// The front end's form: the source blend is always D3DBLEND_SRCALPHA.
void DrawScreenRect(IDirect3DDevice9* pDevice, const RECT* pRect, IDirect3DBaseTexture9* pTexture, BYTE nAlpha,
                    D3DBLEND destBlend, bool bAlphaBlend, D3DCOLOR colour);
// Source alpha over inverse source alpha.
void DrawScreenRectAlpha(IDirect3DDevice9* pDevice, const RECT* pRect, IDirect3DBaseTexture9* pTexture, BYTE nAlpha,
                         bool bAlphaBlend, D3DCOLOR colour = 0xFFFFFFFF);
// Draws the texture alpha-blended at integer pixels through two managed
// buffers made on the first call. The states it sets stay set.
void DrwaRect(IDirect3DDevice9* pDevice, int x, int y, int nWidth, int nHeight, IDirect3DBaseTexture9* pTexture);
// Turns off colour and alpha of the texture stages from first to last
// through the state cache, so that only the stages before them blend.
void DisableTextureStages(DWORD nFirst, DWORD nLast);

// Viewport pixels of a world point under the cached view and projection:
// x and y from the point divided by w, z the clip-space z (not divided).
// A point behind the camera comes out mirrored, not rejected.
D3DXVECTOR3* ProjectToScreen(D3DXVECTOR3* pOut, const D3DXVECTOR3& point);
// The same for a given view × projection and viewport size.
D3DXVECTOR3* ProjectToScreen(D3DXVECTOR3* pOut, const D3DXVECTOR3& point, const D3DXMATRIX& viewProjection,
                             float fWidth, float fHeight);

// True when the point lies on the inner side (≥ 0) of all six planes.
bool IsPointInPlanes(const D3DXPLANE* pPlanes, const D3DXVECTOR3& point);
// The six unnormalised frustum planes of view × projection: left, right,
// top, bottom, near, far.
void ComputeFrustumPlanes(const D3DXMATRIX& view, const D3DXMATRIX& projection, D3DXPLANE* pPlanes);
// Computes the planes into pPlanes; true when a corner of the axis-aligned
// cube lies inside all of them.
bool IsCubeVisible(const D3DXMATRIX& view, const D3DXMATRIX& projection, D3DXPLANE* pPlanes, const D3DXVECTOR3& centre,
                   float fHalfEdge);

// Description of render target 0; false when the device cannot give it.
bool GetRenderTargetDesc(IDirect3DDevice9* pDevice, D3DSURFACE_DESC* pDesc);

// Textures read whole from the main storage and created through the state
// cache's counted calls. Null when the file is missing or does not load; the
// caller owns the reference.
IDirect3DTexture9* LoadTextureFromStorage(const std::string& fileName);
IDirect3DTexture9* LoadTextureFromStorageEx(const std::string& fileName, UINT nWidth, UINT nHeight, UINT nMipLevels,
                                            D3DFORMAT format, DWORD nUsage, D3DPOOL pool, DWORD nFilter,
                                            DWORD nMipFilter, D3DXIMAGE_INFO* pSourceInfo);
IDirect3DCubeTexture9* LoadCubeTextureFromStorage(const std::string& fileName);
// The first of baseName + ".dds", ".tga" and ".png" that loads, whichever of
// the usual file types the texture was saved as.
IDirect3DTexture9* LoadTextureAnyExtension(const std::string& baseName);

// Maps one 16-bit ramp value under a parameter.
using GammaFunction = WORD (*)(WORD nValue, double fParameter);
// Sets the device's gamma ramp to the function of the ramp saved at the
// first call, so calls do not accumulate. Entries 0 and 1 keep their values.
void ApplyGammaRamp(IDirect3DDevice9* pDevice, GammaFunction pfnTransfer, double fParameter);
// value × factor, truncated and held at 65,535.
WORD GammaLinear(WORD nValue, double fFactor);
// (value / 65535)^(1 / gamma) × 65535, truncated; the value unchanged for a
// gamma of 0 or less.
WORD GammaPower(WORD nValue, double fGamma);

enum ETimerCommand : int
{
    TIMER_RESET = 0,
    TIMER_START = 1,
    TIMER_STOP = 2,
    // Moves a stopped timer on by 0.1 s.
    TIMER_ADVANCE = 3,
    TIMER_GETABSOLUTETIME = 4,
    TIMER_GETAPPTIME = 5,
    // Seconds since the last elapsed-time query.
    TIMER_GETELAPSEDTIME = 6,
};
// The program's one seconds timer; queries give seconds, the others 0, an
// unknown command -1. While stopped, time stands at the stop.
float IntervalTimer(int nCommand);

// Registry values under an open key. Reads store the default and still
// return S_OK when the value is missing or does not fit; writes return
// S_OK or E_FAIL. Strings read are always terminated within the buffer.
HRESULT RegReadString(HKEY hKey, const char* pszName, char* pszBuffer, DWORD nBufferBytes, const char* pszDefault);
HRESULT RegWriteString(HKEY hKey, const char* pszName, const char* pszValue);
HRESULT RegReadInt(HKEY hKey, const char* pszName, DWORD* pValue, DWORD nDefault);
HRESULT RegWriteInt(HKEY hKey, const char* pszName, DWORD nValue);
HRESULT RegReadBool(HKEY hKey, const char* pszName, BOOL* pValue, BOOL bDefault);
HRESULT RegWriteBool(HKEY hKey, const char* pszName, BOOL bValue);
HRESULT RegReadGuid(HKEY hKey, const char* pszName, GUID* pValue, const GUID& defaultValue);
HRESULT RegWriteGuid(HKEY hKey, const char* pszName, const GUID& value);

// Copies at most nCount - 1 characters and terminates at nCount - 1; a count
// of -1 takes the whole input and its terminator. Nothing happens when a
// pointer is null. Conversions use the ANSI code page.
void AnsiToWide(WCHAR* pszOut, const char* pszIn, int nCount);
void WideToAnsi(char* pszOut, const WCHAR* pszIn, int nCount);
void CopyAnsi(char* pszOut, const char* pszIn, int nCount);

// Writes "file(line): message" and, for a failure code, the code to the
// debugger output; returns hr.
HRESULT DebugTrace(const char* pszFile, DWORD nLine, HRESULT hr, const char* pszMessage);
uint64_t ReadTimeStampCounter();
} // namespace DXUtil
