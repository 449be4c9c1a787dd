#pragma once
// Softens a texture by summing copies of it shifted by normally distributed
// offsets, weighted 1 / copies, through the fixed-function stages: as many
// copies a quad as the device has texture stages. Iterations ping-pong two
// managed render targets.

#include <windows.h>

#include <d3dx9.h>

#include <vector>

#include "Engine/Utils/RefCounter.h"
#include "Engine/Graphics/ManagedTexture.h"

class CRandomBlur
{
public:
    // The size of the source's level 0 unless both height and width are
    // given.
    CRandomBlur(IDirect3DDevice9* pDevice, IDirect3DTexture9* pSource, int nHeight, int nWidth, bool bModulated);
    CRandomBlur(const CRandomBlur&) = delete;
    CRandomBlur& operator=(const CRandomBlur&) = delete;

    // Negative counts as 0.
    void SetParameters(int nIterations, int nSteps, float fDisplacement);
    // Iterations, steps and displacement from one strength.
    void SetTotalBlur(int nTotal);
    // The blurred texture (owned by the blur, valid until the next Render),
    // the source when blurring is off, null when the blur is invalid.
    IDirect3DTexture9* Render();

    int GetIterations() const { return m_nIterations; }
    int GetSteps() const { return m_nSteps; }
    float GetDisplacement() const { return m_fDisplacement; }
    bool IsValid() const { return m_bValid; }
    IDirect3DTexture9* GetTarget(size_t nIndex) const;
    // At most this many samples a quad (1 to the device's stages), for
    // comparing the multi-texture draw with single copies.
    void LimitTextureStages(int nStages);
    // The offset of sample k from the program-wide table.
    D3DXVECTOR2 GetOffset(int nSample) const;

    // The owner writes these directly.
    IDirect3DTexture9* m_pSource;
    bool m_bSourceChanged = false;
    float m_fModulateFactor = 1.0f;
    float m_fDisplacementAspect = 1.0f;

private:
    HRESULT RenderIteration(IDirect3DTexture9* pSource, IDirect3DTexture9* pTarget, int nIteration);
    void DrawSample(float fWeight, const D3DXVECTOR2& offset, IDirect3DTexture9* pSource);
    HRESULT DrawSamples(int nFirst, int nCount, const D3DXVECTOR2* pOffsets, IDirect3DTexture9* pSource, float fWeight);
    bool SaveTarget();
    void RestoreTarget();
    void Fail(unsigned nLine);

    RECT m_Rect = {};
    bool m_bValid = true;
    int m_nIterations = 1;
    int m_nSteps = 1;
    float m_fDisplacement = 0.0f;
    IDirect3DDevice9* m_pDevice; // not owned
    std::vector<RefPtr<CManagedTexture>> m_Textures;
    IDirect3DSurface9* m_pSavedDepthStencil = nullptr; // no reference: the device keeps it
    IDirect3DSurface9* m_pSavedRenderTarget = nullptr; // no reference: the device keeps it
    D3DVIEWPORT9 m_SavedViewport = {};
    D3DVIEWPORT9 m_Viewport = {};
    UINT m_nWidth = 0;
    UINT m_nHeight = 0;
    int m_nTotalBlur = 0;
    bool m_bModulated;
    int m_nMaxTextures = 1;
    std::vector<float> m_Vertices;
    int m_nVertexStride = 0;
};

// The FVF of a pretransformed quad with that many texture coordinate sets.
DWORD GetTextureFVF(int nTextures);
