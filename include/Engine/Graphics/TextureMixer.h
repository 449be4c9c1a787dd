#pragma once
// Draws two textures, each scrolled at its own speed, over the whole of a
// target texture with the fixed-function stages: the target shows a moving
// mix of the two. Owns none of its textures.

#include <windows.h>

#include <d3dx9.h>

#include <cstdint>
#include <memory>

#include "Engine/Utils/Timer.h"

struct MixerVertex
{
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    D3DCOLOR specular;
    float tu1, tv1;
    float tu2, tv2;
};

class TextureMixer
{
public:
    static constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;

    // The second texture may be null; with a null target nothing is drawn.
    TextureMixer(IDirect3DTexture9* pFirst, IDirect3DTexture9* pSecond, IDirect3DTexture9* pTarget);

    // A target of the stored size keeps the scroll; another size starts it
    // again.
    void SetTarget(IDirect3DTexture9* pTarget);
    // 0: technique 1 or 2 (or 3 when preferring the current alpha blend);
    // 1: technique 4; 2: technique 5. The next Render chooses again.
    void SetMixMode(unsigned nMode);
    void SetMoveSpeed1(const D3DXVECTOR2& speed) { m_MoveSpeed1 = speed; }
    void SetMoveSpeed2(const D3DXVECTOR2& speed) { m_MoveSpeed2 = speed; }
    // Draws the mix into the target. A failure leaves the device's target,
    // depth surface and viewport as they were.
    HRESULT Render(IDirect3DDevice9* pDevice);

    // Moves the coordinates by one frame step, wrapping past ±5.
    void Scroll(float fFrameStep);
    const MixerVertex& GetVertex(size_t nIndex) const { return m_Vertices[nIndex]; }
    unsigned GetTechnique() const { return m_nTechnique; }

private:
    void BuildQuad();
    bool ChooseTechnique(IDirect3DDevice9* pDevice);
    bool Validate(IDirect3DDevice9* pDevice, unsigned nTechnique);
    // The states of one pass of a technique; false when it has no such pass.
    bool SetPassStates(IDirect3DDevice9* pDevice, unsigned nTechnique, unsigned nPass);
    HRESULT Draw(IDirect3DDevice9* pDevice);

    std::unique_ptr<CLocalTimer> m_pTimer; // null without a global clock
    IDirect3DTexture9* m_pFirst;
    IDirect3DTexture9* m_pSecond;
    IDirect3DTexture9* m_pTarget = nullptr;
    D3DVIEWPORT9 m_Viewport = {0, 0, 0, 0, 0.0f, 1.0f};
    MixerVertex m_Vertices[4] = {};
    uint16_t m_nVertexCount = 0;
    D3DXVECTOR2 m_MoveSpeed1 = D3DXVECTOR2(0.0f, 0.0f);
    D3DXVECTOR2 m_MoveSpeed2 = D3DXVECTOR2(0.0f, 0.0f);
    float m_fScale1 = 1.0f;
    float m_fScale2 = 1.0f;
    uint8_t m_nMixFactor = 128;
    bool m_bPreferCurrentAlphaBlend = false;
    bool m_bRevalidate = true;
    unsigned m_nTechnique = 0;
    unsigned m_nMixMode = 0;
};
