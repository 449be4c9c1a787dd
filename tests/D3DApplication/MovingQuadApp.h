#pragma once
// A framework application that draws one quad crossing its window from left
// to right as the global clock runs: the framework at work before the
// scene exists.

#include "Engine/d3dapp.h"

#include <cstdint>
#include <string>

class CMovingQuadApp : public CD3DApplication
{
public:
    static constexpr D3DCOLOR kBackground = 0xFF102040;
    static constexpr D3DCOLOR kQuadColour = 0xFFE0C020;
    static constexpr float kQuadSize = 48.0f;
    // Pixels per second of the global clock.
    static constexpr float kSpeed = 200.0f;

    explicit CMovingQuadApp(std::string commandLine = std::string());

    // Draws one frame at the global clock's time into the back buffer; the
    // caller presents it.
    HRESULT DrawFrame();
    // The quad's left edge at a time.
    float QuadLeft(double fTime) const;

    IDirect3DDevice9* Device() const { return m_pd3dDevice.Get(); }
    IDirect3D9* Direct3D() const { return m_pD3D.Get(); }
    HWND MainWindow() const { return m_hWnd; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return m_d3dpp; }
    const std::string& DeviceDescription() const { return m_DeviceStats; }
    int32_t CurrentAdapter() const { return m_nCurrentAdapter; }
    void SetCurrentAdapter(int32_t nAdapter) { m_nCurrentAdapter = nAdapter; }
    bool IsReady() const { return m_bReady; }
    bool IsActive() const { return m_bActive; }
    size_t MonitorCount() const { return m_Monitors.size(); }

    // What PrepareApplication and InitDeviceObjects return.
    HRESULT m_hrPrepare = S_OK;
    HRESULT m_hrInitDeviceObjects = S_OK;

protected:
    HRESULT PrepareApplication() override { return m_hrPrepare; }
    HRESULT InitDeviceObjects() override;
    HRESULT RenderScene() override;
};
