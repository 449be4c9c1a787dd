#pragma once
// A framework application that draws one quad crossing its window from left
// to right as the global clock runs: the framework at work before the
// scene exists. The quad's vertices live in a default-pool buffer and its
// colour in a device state, so both must come back after a device reset.

#include "Engine/Graphics/DeviceObject.h"
#include "Engine/D3DApplication/d3dapp.h"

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
    HRESULT DrawFrame() { return RenderScene(); }
    // The quad's left edge at a time.
    float QuadLeft(double fTime) const;

    std::string GetAppName() override { return "MovingQuad"; }
    // Resets the device through the state cache and sets the quad's states
    // again.
    HRESULT HandleDeviceReset() override;

    // The quad's states, through the state cache.
    static void ApplyStates();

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
    // PrepareApplication asks for a full-screen device.
    bool m_bFullScreen = false;
    HRESULT m_hrInitDeviceObjects = S_OK;
    // AdvanceScene resets the device on this frame (counted from 1).
    uint32_t m_nResetAtFrame = 0;
    uint32_t m_nAdvancedFrames = 0;
    uint32_t m_nRenderedScenes = 0;
    uint32_t m_nResets = 0; // successful ones

protected:
    HRESULT PrepareApplication() override;
    HRESULT InitDeviceObjects() override;
    HRESULT AdvanceScene() override;
    HRESULT RenderScene() override;

private:
    // The quad's vertex buffer, made again after a reset.
    class CQuadBuffer : public CDeviceObject
    {
    public:
        IDirect3DVertexBuffer9* Get(IDirect3DDevice9* pDevice);
        void ReleaseDeviceResources() override { m_pBuffer.Reset(); }

    private:
        ComPtr<IDirect3DVertexBuffer9> m_pBuffer;
    };

    CQuadBuffer m_QuadBuffer;
};
