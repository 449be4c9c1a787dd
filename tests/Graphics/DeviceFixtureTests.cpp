// The real device under Wine: assembled shaders draw a triangle whose pixels
// read back as drawn.

#include <gtest/gtest.h>

#include <d3dx9.h>

#include "Support/TestDevice.h"
#include "Support/TestPaths.h"

namespace
{
// Assembles two tiny shaders, draws one triangle with them on a 256 by 256 device and compares
// four pixels of the result with the expected colours. Assemble turns shader text into the
// bytecode the create calls take. The vertex shader passes positions through unchanged, so the
// vertices are given directly in clip space. Whatever would leave a null pointer for a later line
// ends the test through an ASSERT.
constexpr const char* kVertexShader = "vs_2_0\n"
                                      "dcl_position v0\n"
                                      "mov oPos, v0\n";

// Constant orange, so the check does not depend on interpolation.
constexpr const char* kPixelShader = "ps_2_0\n"
                                     "def c0, 1.0, 0.5, 0.0, 1.0\n"
                                     "mov oC0, c0\n";

// Same red, green and blue as the D3DCOLOR_XRGB given to Clear, so the two have to change
// together.
constexpr uint32_t kClearColour = 0x00203040;
// The pixel shader's constant as bytes: 0.5 * 255 is 127.5, which can land on 0x7F or 0x80, so an
// exact comparison would be fragile.
constexpr uint32_t kTriangleColour = 0x00FF8000;

ComPtr<ID3DXBuffer> Assemble(const char* pszSource)
{
    ComPtr<ID3DXBuffer> pCode;
    ComPtr<ID3DXBuffer> pErrors;
    const HRESULT hr = D3DXAssembleShader(pszSource, static_cast<UINT>(strlen(pszSource)), nullptr, nullptr, 0,
                                          pCode.GetAddressOf(), pErrors.GetAddressOf());
    // The error buffer holds the assembler's message as text. ADD_FAILURE records it and carries
    // on, as a fatal ASSERT needs a void function; the caller has to test the returned pointer.
    if (FAILED(hr) && pErrors)
        ADD_FAILURE() << static_cast<const char*>(pErrors->GetBufferPointer());
    return pCode;
}

struct Vertex
{
    float x, y, z, w;
};
} // namespace

TEST(DeviceFixture, AssembledShadersDrawATriangle)
{
    TestDevice device(256, 256);
    IDirect3DDevice9* pDevice = device.Device();
    ASSERT_NE(pDevice, nullptr) << device.Error();

    const ComPtr<ID3DXBuffer> pVsCode = Assemble(kVertexShader);
    const ComPtr<ID3DXBuffer> pPsCode = Assemble(kPixelShader);
    ASSERT_TRUE(pVsCode && pPsCode);
    ComPtr<IDirect3DVertexShader9> pVs;
    ComPtr<IDirect3DPixelShader9> pPs;
    ASSERT_TRUE(SUCCEEDED(
        pDevice->CreateVertexShader(static_cast<const DWORD*>(pVsCode->GetBufferPointer()), pVs.GetAddressOf())));
    ASSERT_TRUE(SUCCEEDED(
        pDevice->CreatePixelShader(static_cast<const DWORD*>(pPsCode->GetBufferPointer()), pPs.GetAddressOf())));

    // One four-float position at offset 0 of stream 0: this has to agree with Vertex and with
    // dcl_position in the shader.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                          D3DDECL_END()};
    ComPtr<IDirect3DVertexDeclaration9> pDecl;
    ASSERT_TRUE(SUCCEEDED(pDevice->CreateVertexDeclaration(elements, pDecl.GetAddressOf())));

    // Clip space: the lower-left half of the screen, below the diagonal.
    const Vertex triangle[] = {{-1, 1, 0.5f, 1}, {1, -1, 0.5f, 1}, {-1, -1, 0.5f, 1}};

    ASSERT_TRUE(SUCCEEDED(
        pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0x20, 0x30, 0x40), 1.0f, 0)));
    ASSERT_TRUE(SUCCEEDED(pDevice->BeginScene()));
    // With culling off, the winding of the three vertices does not matter.
    pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    pDevice->SetVertexDeclaration(pDecl.Get());
    pDevice->SetVertexShader(pVs.Get());
    pDevice->SetPixelShader(pPs.Get());
    ASSERT_TRUE(SUCCEEDED(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex))));
    ASSERT_TRUE(SUCCEEDED(pDevice->EndScene()));

    const std::vector<uint32_t> pixels = device.ReadPixels();
    ASSERT_EQ(pixels.size(), 256u * 256u);
    EXPECT_TRUE(device.SaveBackBuffer(TestPaths::Output("triangle.png")));

    struct Probe
    {
        const char* name;
        UINT x, y;
        uint32_t expected;
    };
    // The edge runs from the top left to the bottom right and y counts downwards, so a pixel is
    // inside when y exceeds x: (100, 200) is, (200, 100) is not.
    const Probe probes[] = {
        {"lower left, inside", 20, 236, kTriangleColour},
        {"near the diagonal, inside", 100, 200, kTriangleColour},
        {"upper right, outside", 236, 20, kClearColour},
        {"near the diagonal, outside", 200, 100, kClearColour},
    };
    for (const Probe& probe : probes)
    {
        SCOPED_TRACE(probe.name);
        const uint32_t colour = device.PixelAt(pixels, probe.x, probe.y);
        EXPECT_TRUE(ColoursNear(colour, probe.expected)) << std::hex << colour;
    }
}
