// One frame: the scene, the sounds and the overlays over it.

#include "Engine/D3DApplication/ScreensaverApp.h"

#include "D3DApplication/MessageList.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/TuningControlDraw.h"

#include <cstdio>

HRESULT CScreensaverApp::RenderScene()
{
    const bool bFirstFrame = !m_bFirstFrameDrawn;
    m_bFirstFrameDrawn = true;
    if (bFirstFrame)
        m_FpsStatistics.fStart = static_cast<float>(m_Clock.GetTime());

    if (m_pd3dDevice && SUCCEEDED(m_pd3dDevice->BeginScene()))
    {
        m_pStateCache->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
        const DWORD dwClear = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (m_dwMinStencilBits ? D3DCLEAR_STENCIL : 0);
        m_pd3dDevice->Clear(0, nullptr, dwClear, m_ClearColour, 1.0f, 0);
        m_pStateCache->SetRenderState(D3DRS_COLORWRITEENABLE, 7);
        m_bInputReady = true;

        DrawScene();
        if (m_bSoundAvailable)
            UpdateSounds();
        AddFrameOverlays();
        if (m_Text.GetTotalChars() > 0)
        {
            m_pStateCache->PushStates();
            m_Text.Draw();
            m_pStateCache->PopStates();
        }
        m_Text.Clear();
        m_pd3dDevice->EndScene();
        m_FpsStatistics.Count(m_fFPS);
    }

    if (bFirstFrame && m_pStateCache)
        FrameOverlays::LogVideoMemory(*m_pStateCache);
    StopIfWallpaperChanged();
    return 0;
}

void CScreensaverApp::AddFrameOverlays()
{
    if (!m_FrameSettings)
        m_FrameSettings = FrameOverlays::ReadSettings(m_Tuning);
    const float fUnitX = static_cast<float>(m_d3dsdBackBuffer.Width) / 1024.0f;
    const float fUnitY = static_cast<float>(m_d3dsdBackBuffer.Height) / 768.0f;

    if (m_FrameSettings->bDrawEditor)
    {
        m_pd3dDevice->SetPixelShader(nullptr);
        TuningControl::CDrawSettings settings(m_Tuning, "Tuning");
        settings.fFontScale *= m_fFontScale;
        TuningDraw::Draw(m_Tuning, m_Text, settings);
    }

    if (m_bShowFPS)
    {
        if (!m_FpsTextColour)
            m_FpsTextColour = FrameOverlays::ReadLogoColour(m_Tuning);
        const uint32_t colour = *m_FpsTextColour;
        char szText[32] = {};
        std::snprintf(szText, sizeof(szText), "FPS: %4.1f", m_fFPS);
        m_Text.AddText(szText, 8.0f * fUnitX, 8.0f * fUnitY, 0.0f, 0.0f, 0.0f, 1.0f, m_fFontScale);
        m_Text.AddText(
            szText, (8.0f - m_FrameSettings->fShadowShiftX) * fUnitX, (8.0f - m_FrameSettings->fShadowShiftY) * fUnitY,
            static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
            static_cast<float>(colour & 0xFF) / 255.0f, 1.0f, m_fFontScale);
    }

    CMessageList& list = GetMessageList();
    list.SetShadowShift(m_FrameSettings->fShadowShiftX * fUnitX, m_FrameSettings->fShadowShiftY * fUnitY);
    std::vector<COnScreenMessages::DrawnText> texts;
    list.GetOnScreen().Draw(list.GetTime(), texts);
    for (const COnScreenMessages::DrawnText& text : texts)
        m_Text.AddText(text.text, text.x, text.y, text.colour[0], text.colour[1], text.colour[2], text.colour[3],
                       text.fScale);
}
