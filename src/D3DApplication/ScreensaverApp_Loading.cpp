// The loading screen, the hot-key list and the F1 help.

#include "Engine/D3DApplication/ScreensaverApp.h"

#include "D3DApplication/MessageList.h"
#include "D3DApplication/SplashTarget.h"
#include "Engine/Graphics/CheckResult.h"
#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Log.h"

#include <cstdint>

namespace
{
// The layout must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE, which DrawProgressBar sets: four floats,
// then a 32-bit colour, 20 bytes in all. A change to the order or size of the fields needs a
// matching FVF.
struct BarVertex
{
    float x, y, z, rhw;
    D3DCOLOR colour;
};

// Coordinates are screen pixels, as the vertices are already transformed and rhw is 1. Two
// triangles, 0-1-2 and 0-2-3, share the diagonal from top left to bottom right. The device reads
// the arrays during the call, so the local vertices need not live longer.
void DrawQuad(IDirect3DDevice9* pDevice, float fLeft, float fTop, float fRight, float fBottom, D3DCOLOR colour)
{
    static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    const BarVertex vertices[4] = {{fLeft, fTop, 0.0f, 1.0f, colour},
                                   {fRight, fTop, 0.0f, 1.0f, colour},
                                   {fRight, fBottom, 0.0f, 1.0f, colour},
                                   {fLeft, fBottom, 0.0f, 1.0f, colour}};
    pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kIndices, D3DFMT_INDEX16, vertices, sizeof(BarVertex));
}
} // namespace

// Advances the progress by nSteps and draws one picture if the step asks for it. Without a device
// or state cache it returns before counting, so such a call does not move the progress.
void CScreensaverApp::DrawLoadingScreen(uint32_t nSteps)
{
    if (!m_pd3dDevice || !m_pStateCache)
        return;
    // A device that can be reset is restored on the spot and drawing goes on. Any other failure,
    // such as a device that is still lost, is logged and ends the call.
    const HRESULT hrLevel = m_pd3dDevice->TestCooperativeLevel();
    if (hrLevel == D3DERR_DEVICENOTRESET)
    {
        g_Log.Printf("DrawLoadingScreen: RestoreDeviceObjects\n");
        HandleDeviceReset();
    }
    else if (!CheckResultText(hrLevel, "DrawLoadingScreen FAILED: %s\n"))
        return;

    RECT window = {};
    GetWindowRect(m_hWnd, &window);
    // The layout is written for an 800 x 600 picture and stretched to the window: in a window 1600
    // wide, x = 400 lands at 800, still the centre.
    const float fScaleX = static_cast<float>(window.right - window.left) / 800.0f;
    const float fScaleY = static_cast<float>(window.bottom - window.top) / 600.0f;
    // The total is set again on each call, before Advance, so the percentage follows a change of
    // m_nLoadingSteps.
    m_LoadingProgress.SetTotal(m_nLoadingSteps);
    const LoadingScreen::Step step = m_LoadingProgress.Advance(nSteps);
    m_nLoadingStep = m_LoadingProgress.GetStep();
    if (step.action == LoadingScreen::Action::ReleaseLogo)
    {
        if (m_pLogo)
            m_pLogo->Release();
        m_pLogo = nullptr;
        return;
    }
    if (step.action != LoadingScreen::Action::Draw)
        return;

    // Only the 100 % picture goes into the splash target. If there is no such target, or Begin
    // fails, pSplash is null and the picture takes the normal way to the screen. Begin comes
    // before Clear, so that the clear already hits the chosen target.
    auto* pSplash = step.nPercent == 100 ? dynamic_cast<CSplashTarget*>(m_pSplash.get()) : nullptr;
    if (pSplash && FAILED(pSplash->GetTarget().Begin(false)))
        pSplash = nullptr;
    PrepareLogo(fScaleY);

    // 15 enables all four channels, so the clear also writes alpha as 0xFF. 7 then leaves out
    // alpha, and the drawing that follows keeps the picture opaque.
    m_pStateCache->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
    m_pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pStateCache->SetRenderState(D3DRS_COLORWRITEENABLE, 7);
    m_pd3dDevice->BeginScene();
    if (m_pLogo)
        DXUtil::DrawScreenRectAlpha(m_pd3dDevice.Get(), &m_LogoRect, m_pLogo, 255, false);

    m_Text.Clear();
    const std::string text =
        LoadingScreen::FormatLoadingText(TranslateText(LoadingScreen::kLoadingText), step.nPercent);
    m_Text.AddTextAligned(text.c_str(), 400.0f * fScaleX, 470.0f * fScaleY, 0.5f, 0.5f, 107.0f / 255.0f, 35.0f / 255.0f,
                          35.0f / 255.0f, 1.0f, m_fFontScale * 1.5f);
    if (!m_bWallpaperMode)
        DrawHotKeyList(0xFF2E5E93, 37.0f, 645.0f, 15.0f);

    // The push covers the states that the progress bar, the overlay and the text change; each path
    // below reaches the matching PopStates, since nothing returns in between.
    m_pStateCache->PushStates();
    DrawProgressBar(step.nPercent, fScaleX, fScaleY);
    DrawLoadingOverlay();
    m_Text.Draw();
    // The batch is built: the frames fill it afresh.
    m_Text.Clear();
    m_pd3dDevice->EndScene();

    // The finished picture has one of three ends: kept in the splash target and marked ready,
    // copied to the desktop, or presented, after a copy to the other monitors if there are
    // several. A splash picture is not presented here.
    if (pSplash)
    {
        pSplash->GetTarget().End();
        pSplash->SetReady();
    }
    else if (IsRenderingToDesktop())
        CopyWallpaperFrame();
    else
    {
        if (m_Monitors.size() > 1)
            CopyToOtherMonitors();
        m_pd3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }
    m_pStateCache->PopStates();
}

void CScreensaverApp::PrepareLogo(float fWindowScaleY)
{
    // A negative value means not yet set. The limit is fixed once, at 450 of 600 layout units,
    // which keeps the logo above the text at 470.
    if (m_fLowestLogoBottom < 0.0f)
        m_fLowestLogoBottom = 450.0f * fWindowScaleY;
    if (m_bLogoTried)
        return;
    // Set before loading, so a logo that failed to load is not tried on each step, and one that
    // was released is not loaded again.
    m_bLogoTried = true;
    D3DXIMAGE_INFO info = {};
    m_pLogo = LoadingScreen::LoadLogo(info);
    if (m_pLogo)
        m_LogoRect = LoadingScreen::PlaceLogo(info.Width, info.Height, m_d3dsdBackBuffer.Width,
                                              m_d3dsdBackBuffer.Height, m_fMonitorAspect, m_fLowestLogoBottom);
}

// Sets up plain vertex colour without textures, shaders, depth test or blending. The caller must
// have pushed the cached states; textures, shaders and the FVF are set straight on the device,
// past the cache.
void CScreensaverApp::DrawProgressBar(unsigned nPercent, float fScaleX, float fScaleY)
{
    for (DWORD nStage : {0u, 1u})
        m_pd3dDevice->SetTexture(nStage, nullptr);
    m_pStateCache->SetRenderState(D3DRS_ZENABLE, 0);
    m_pStateCache->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_pStateCache->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_pStateCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_pStateCache->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    m_pStateCache->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    m_pStateCache->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    m_pd3dDevice->SetVertexShader(nullptr);
    m_pd3dDevice->SetPixelShader(nullptr);
    m_pd3dDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);

    const float fLeft = 330.0f * fScaleX;
    const float fTop = 499.0f * fScaleY;
    // The bar's height follows the back buffer, not the window: 1080 lines give about 2.2 pixels.
    const float fBottom = fTop + static_cast<float>(m_d3dsdBackBuffer.Height) * 0.002f;
    // The track is drawn first and the filled part over it, which works because the depth test is
    // off. The track runs from 330 to 470, 140 units, so 50 % ends at 330 + 70 = 400, the middle.
    DrawQuad(m_pd3dDevice.Get(), fLeft, fTop, 470.0f * fScaleX, fBottom, 0xFF0B2A49);
    DrawQuad(m_pd3dDevice.Get(), fLeft, fTop, fLeft + static_cast<float>(nPercent) / 100.0f * 140.0f * fScaleX, fBottom,
             0xFFF21906);
}

std::vector<LoadingScreen::HotKeyText> CScreensaverApp::GetHotKeyTexts() const
{
    std::vector<LoadingScreen::HotKeyText> texts;
    texts.reserve(m_HotKeys.size());
    for (const HotKey& key : m_HotKeys)
        texts.push_back({key.label, key.text});
    return texts;
}

// Splits the ARGB colour into floats from 0 to 1; a red byte of 0x2E is 46 / 255, about 0.18. It
// only adds to m_Text, and nothing appears until the caller draws the batch.
void CScreensaverApp::DrawHotKeyList(D3DCOLOR colour, float x, float y, float fStep)
{
    const float r = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    const float g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>(colour & 0xFF) / 255.0f;
    const float a = static_cast<float>(colour >> 24) / 255.0f;
    // Kept in a local because the lines refer to their entries through pKey, so the entries must
    // outlive the loop.
    const std::vector<LoadingScreen::HotKeyText> keys = GetHotKeyTexts();
    for (const LoadingScreen::HotKeyLine& line :
         LoadingScreen::LayOutHotKeys(keys, x, 20.0f, y, fStep, m_d3dsdBackBuffer.Width, m_d3dsdBackBuffer.Height))
    {
        m_Text.AddTextAligned(line.pKey->label.c_str(), static_cast<float>(line.nLabelX), static_cast<float>(line.nY),
                              0.0f, 1.0f, r, g, b, a, m_fFontScale);
        m_Text.AddTextAligned(line.pKey->text.c_str(), static_cast<float>(line.nTextX), static_cast<float>(line.nY),
                              0.0f, 1.0f, r, g, b, a, m_fFontScale);
    }
}

// The help keeps a clock of its own, made at the first press. Unless OnPress ignores the press,
// the clock is reset to the value fClock holds after that call.
void CScreensaverApp::ShowHelp()
{
    if (!m_pHelpClock)
        m_pHelpClock = std::make_unique<CLocalTimer>(GetGlobalTimer(), 1.0f);
    CMessageList& list = GetMessageList();
    double fClock = m_pHelpClock->GetTime();
    const LoadingScreen::CHelp::Press press = m_Help.OnPress(
        fClock, list.GetTime(), list.GetOnScreen(), GetHotKeyTexts(), FrameOverlays::ReadLogoColour(m_Tuning),
        m_fFontScale, m_nHelpOffsetY, m_d3dsdBackBuffer.Width, m_d3dsdBackBuffer.Height);
    if (press != LoadingScreen::CHelp::Press::Ignored)
        m_pHelpClock->Reset(static_cast<float>(fClock));
}
