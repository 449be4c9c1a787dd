#include "Graphics/TunedTexture.h"

#include "Engine/Utils/ComPtr.h"
#include "Engine/Graphics/DXUtil.h"
#include "Engine/Utils/TuningControl.h"

void DrawTunedTexture(TuningControl& tree, IDirect3DBaseTexture9* pTexture, const std::string& prefix)
{
    const std::string base = !prefix.empty() && prefix.back() == '.' ? prefix : prefix + ".";
    if (*tree.GetValuePointer(base + "Enable") == 0.0f || !pTexture)
        return;
    ComPtr<IDirect3DDevice9> pDevice;
    if (FAILED(pTexture->GetDevice(pDevice.GetAddressOf())))
        return;
    const auto read = [&](const char* pszName, float fDefault)
    { return tree.GetOrCreateValue(base + pszName, fDefault).GetInt(); };
    const int x = read("X", 200.0f);
    const int y = read("Y", 10.0f);
    const int nWidth = read("Width", 300.0f);
    const int nHeight = read("Height", 300.0f);
    const BYTE nAlpha = static_cast<BYTE>(read("Alpha", 255.0f) & 0xFF);
    const RECT area = {x, y, x + nWidth, y + nHeight};
    // Source alpha over the inverse source alpha.
    DXUtil::DrawScreenRect(pDevice.Get(), &area, pTexture, nAlpha, D3DBLEND_INVSRCALPHA, true, 0xFFFFFFFF);
}
