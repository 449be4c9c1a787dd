#include "MovingQuadApp.h"

#include "Engine/DeviceStateCache.h"
#include "Engine/Timer.h"

#include <cmath>

namespace
{
struct ScreenVertex
{
    float x, y, z, rhw;
    D3DCOLOR colour;
};

constexpr DWORD kScreenVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
} // namespace

CMovingQuadApp::CMovingQuadApp(std::string commandLine) : CD3DApplication(std::move(commandLine))
{
    m_WindowTitle = "Moving quad";
}

float CMovingQuadApp::QuadLeft(double fTime) const
{
    const float fTravel = static_cast<float>(m_d3dpp.BackBufferWidth) - kQuadSize;
    return fTravel > 0.0f ? std::fmod(static_cast<float>(fTime) * kSpeed, fTravel) : 0.0f;
}

HRESULT CMovingQuadApp::DrawFrame()
{
    if (!m_pd3dDevice)
        return E_FAIL;
    m_pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    if (FAILED(m_pd3dDevice->BeginScene()))
        return E_FAIL;
    const HRESULT hr = RenderScene();
    m_pd3dDevice->EndScene();
    PostRender();
    return hr;
}

HRESULT CMovingQuadApp::InitDeviceObjects()
{
    if (FAILED(m_hrInitDeviceObjects))
        return m_hrInitDeviceObjects;
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetRenderState(D3DRS_LIGHTING, FALSE);
    cache.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    cache.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    cache.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    cache.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    cache.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    return S_OK;
}

HRESULT CMovingQuadApp::RenderScene()
{
    const float fLeft = QuadLeft(GetGlobalTimer()->GetTime());
    const float fTop = (static_cast<float>(m_d3dpp.BackBufferHeight) - kQuadSize) * 0.5f;
    const float fRight = fLeft + kQuadSize;
    const float fBottom = fTop + kQuadSize;
    const ScreenVertex quad[4] = {
        {fLeft, fTop, 0.5f, 1.0f, kQuadColour},
        {fRight, fTop, 0.5f, 1.0f, kQuadColour},
        {fLeft, fBottom, 0.5f, 1.0f, kQuadColour},
        {fRight, fBottom, 0.5f, 1.0f, kQuadColour},
    };
    m_pd3dDevice->SetTexture(0, nullptr);
    m_pd3dDevice->SetFVF(kScreenVertexFvf);
    return m_pd3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
}
