/*
 * Creates a render-target texture on demand and lets it go again: GetTexture fills the pointer
 * that ReleaseDeviceResources empties, and the size and format from the constructor serve every
 * creation.
 */
#include "Engine/Graphics/ManagedTexture.h"

#include "Engine/Graphics/DeviceStateCache.h"

CManagedTexture::CManagedTexture(UINT nWidth, UINT nHeight, D3DFORMAT format)
    : m_nWidth(nWidth), m_nHeight(nHeight), m_Format(format)
{
}

CManagedTexture::~CManagedTexture()
{
    CManagedTexture::ReleaseDeviceResources();
}

IDirect3DTexture9* CManagedTexture::GetTexture()
{
    if (m_pTexture)
        return m_pTexture;
    IDirect3DDevice9* pDevice = CDeviceStateCache::Instance().GetDevice();
    if (!pDevice)
    {
        m_hrLast = E_FAIL;
        return nullptr;
    }
    m_hrLast =
        pDevice->CreateTexture(m_nWidth, m_nHeight, m_nLevels, m_dwUsage, m_Format, m_Pool, &m_pTexture, nullptr);
    if (FAILED(m_hrLast))
        m_pTexture = nullptr;
    return m_pTexture;
}

// A default-pool texture must be released before the device can be reset; the null makes the next
// GetTexture create again.
void CManagedTexture::ReleaseDeviceResources()
{
    if (m_pTexture)
    {
        m_pTexture->Release();
        m_pTexture = nullptr;
    }
}
