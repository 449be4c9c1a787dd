#include "MovingQuadApp.h"

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Timer.h"

#include <cmath>

namespace
{
struct ScreenVertex
{
    float x, y, z, rhw;
};

constexpr DWORD kScreenVertexFvf = D3DFVF_XYZRHW;
constexpr UINT kQuadBytes = 4 * sizeof(ScreenVertex);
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

HRESULT CMovingQuadApp::HandleDeviceReset()
{
    if (!CDeviceStateCache::Instance().ResetDevice(m_pPresentParameters))
        return E_FAIL;
    ++m_nResets;
    ApplyStates();
    m_pGlobalTimer->Resume();
    return S_OK;
}

HRESULT CMovingQuadApp::PrepareApplication()
{
    if (m_bFullScreen)
        m_bWindowed = false;
    return m_hrPrepare;
}

HRESULT CMovingQuadApp::InitDeviceObjects()
{
    if (FAILED(m_hrInitDeviceObjects))
        return m_hrInitDeviceObjects;
    ApplyStates();
    return S_OK;
}

HRESULT CMovingQuadApp::AdvanceScene()
{
    ++m_nAdvancedFrames;
    if (m_nAdvancedFrames == m_nResetAtFrame)
        return HandleDeviceReset();
    return S_OK;
}

HRESULT CMovingQuadApp::RenderScene()
{
    ++m_nRenderedScenes;
    if (!m_pd3dDevice)
        return E_FAIL;
    IDirect3DVertexBuffer9* pBuffer = m_QuadBuffer.Get(m_pd3dDevice.Get());
    if (!pBuffer)
        return E_FAIL;

    const float fLeft = QuadLeft(GetGlobalTimer()->GetTime());
    const float fTop = (static_cast<float>(m_d3dpp.BackBufferHeight) - kQuadSize) * 0.5f;
    const float fRight = fLeft + kQuadSize;
    const float fBottom = fTop + kQuadSize;
    void* pData = nullptr;
    if (FAILED(pBuffer->Lock(0, kQuadBytes, &pData, D3DLOCK_DISCARD)))
        return E_FAIL;
    ScreenVertex* pQuad = static_cast<ScreenVertex*>(pData);
    pQuad[0] = {fLeft, fTop, 0.5f, 1.0f};
    pQuad[1] = {fRight, fTop, 0.5f, 1.0f};
    pQuad[2] = {fLeft, fBottom, 0.5f, 1.0f};
    pQuad[3] = {fRight, fBottom, 0.5f, 1.0f};
    pBuffer->Unlock();

    m_pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    if (FAILED(m_pd3dDevice->BeginScene()))
        return E_FAIL;
    m_pd3dDevice->SetTexture(0, nullptr);
    m_pd3dDevice->SetFVF(kScreenVertexFvf);
    m_pd3dDevice->SetStreamSource(0, pBuffer, 0, sizeof(ScreenVertex));
    const HRESULT hr = m_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    m_pd3dDevice->EndScene();
    return hr;
}

void CMovingQuadApp::ApplyStates()
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetRenderState(D3DRS_LIGHTING, FALSE);
    cache.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    cache.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    cache.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    cache.SetRenderState(D3DRS_TEXTUREFACTOR, kQuadColour);
    cache.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    cache.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
}

IDirect3DVertexBuffer9* CMovingQuadApp::CQuadBuffer::Get(IDirect3DDevice9* pDevice)
{
    if (!m_pBuffer)
        pDevice->CreateVertexBuffer(kQuadBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kScreenVertexFvf,
                                    D3DPOOL_DEFAULT, m_pBuffer.GetAddressOf(), nullptr);
    return m_pBuffer.Get();
}
