// The recording device double: what it records, stores, scripts and makes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "Support/RecordingDevice.h"

using testing::ElementsAre;

namespace
{
TEST(RecordingDevice, RecordsCallsInOrderAndReadsStateBack)
{
    RecordingDevice device;
    device.SetRenderState(D3DRS_FOGCOLOR, 0xFF102030);
    device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    // The translation 5, 6, 7 sits in the last row, so 5 is element 12 of the sixteen floats.
    const D3DMATRIX view = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}}};
    device.SetTransform(D3DTS_VIEW, &view);
    DWORD nValue = 0;
    device.GetRenderState(D3DRS_FOGCOLOR, &nValue);

    // The fog colour is written in hexadecimal and the small values in decimal. Reads are recorded
    // as well as writes. SetTransform shows only the matrix's slot; its floats are kept in the
    // call's data.
    EXPECT_THAT(device.CallTexts(), ElementsAre("SetRenderState(34, 0xFF102030)", "SetTextureStageState(1, 1, 7)",
                                                "SetTransform(2)", "GetRenderState(34)"));
    EXPECT_EQ(nValue, 0xFF102030u);
    EXPECT_EQ(device.Calls()[2].data[12], 5.0f);
    D3DMATRIX world;
    device.GetTransform(D3DTS_WORLD, &world);
    // The world matrix was never set; its first element reads 1, as in an identity matrix.
    EXPECT_EQ(world._11, 1.0f);
    EXPECT_EQ(device.CountOf("SetRenderState"), 1u);
}

TEST(RecordingDevice, ScriptedResultsReplaceTheCall)
{
    RecordingDevice device;
    device.SetResult("SetRenderState", D3DERR_INVALIDCALL);
    device.SetResult("CreateTexture", E_OUTOFMEMORY);
    EXPECT_EQ(device.SetRenderState(D3DRS_ZENABLE, 1), D3DERR_INVALIDCALL);
    // The start value 9 proves that the read wrote something. The refused SetRenderState must not
    // have stored its 1, so 0 comes back.
    DWORD nValue = 9;
    device.GetRenderState(D3DRS_ZENABLE, &nValue);
    EXPECT_EQ(nValue, 0u);
    // A made-up address that is never followed. It is there so that the failing creation can be
    // seen to set the pointer to null.
    IDirect3DTexture9* pTexture = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(device.CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture, nullptr), E_OUTOFMEMORY);
    EXPECT_EQ(pTexture, nullptr);
    // With the scripted results gone, the same call that was refused above succeeds.
    device.ClearResults();
    EXPECT_EQ(device.SetRenderState(D3DRS_ZENABLE, 1), D3D_OK);
}

TEST(RecordingDevice, ResourcesRecordTheirLocksAndHoldMemory)
{
    RecordingDevice device;
    ComPtr<IDirect3DVertexBuffer9> pBuffer;
    ASSERT_EQ(
        device.CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_DEFAULT, pBuffer.GetAddressOf(), nullptr),
        D3D_OK);
    void* pData = nullptr;
    ASSERT_EQ(pBuffer->Lock(16, 32, &pData, D3DLOCK_DISCARD), D3D_OK);
    // Fills exactly the 32 bytes that were locked, which needs real memory behind the pointer.
    std::memset(pData, 0xAB, 32);
    pBuffer->Unlock();
    // Bytes 60 to 67 would run past the 64 of the buffer, so the lock is refused. It is still
    // recorded.
    EXPECT_EQ(pBuffer->Lock(60, 8, &pData, 0), D3DERR_INVALIDCALL);

    ComPtr<IDirect3DTexture9> pTexture;
    // Zero levels asks for the full chain. Halving 256 down to 1 gives 9 levels, so level 8 is one
    // texel wide.
    ASSERT_EQ(device.CreateTexture(256, 64, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, pTexture.GetAddressOf(), nullptr),
              D3D_OK);
    EXPECT_EQ(pTexture->GetLevelCount(), 9u);
    D3DSURFACE_DESC desc;
    pTexture->GetLevelDesc(8, &desc);
    EXPECT_EQ(desc.Width, 1u);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(pTexture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // DXT1 packs 4 x 4 texels into 8 bytes, so a row of 256 texels is 64 blocks and the pitch is
    // 512 bytes.
    EXPECT_EQ(locked.Pitch, 64 * 8);
    pTexture->UnlockRect(0);

    // The level queries are missing from this list: they are not recorded. The 8192 is
    // D3DLOCK_DISCARD, and the DXT1 format is printed in hexadecimal.
    EXPECT_THAT(device.CallTexts(), ElementsAre("CreateVertexBuffer(64, 8, 2, 0)", "VertexBuffer::Lock(16, 32, 8192)",
                                                "VertexBuffer::Unlock()", "VertexBuffer::Lock(60, 8, 0)",
                                                "CreateTexture(256, 64, 0, 0, 0x31545844, 1)",
                                                "Texture::LockRect(0, 0)", "Texture::UnlockRect(0)"));
}

TEST(RecordingDevice, ResetForgetsStateAndRemakesTheSwapChain)
{
    RecordingDevice device(320, 200);
    device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DLIGHT9 light = {};
    device.SetLight(0, &light);
    // Everything not set below stays zero, including EnableAutoDepthStencil. That is why no depth
    // surface is found after the reset.
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = 800;
    parameters.BackBufferHeight = 600;
    parameters.Windowed = TRUE;
    ASSERT_EQ(device.Reset(&parameters), D3D_OK);

    DWORD nValue = 9;
    device.GetRenderState(D3DRS_CULLMODE, &nValue);
    EXPECT_EQ(nValue, 0u);
    // The light set before the reset is gone as well, so asking for it is an invalid call, not a
    // zeroed light.
    EXPECT_EQ(device.GetLight(0, &light), D3DERR_INVALIDCALL);
    ComPtr<IDirect3DSurface9> pDepth;
    EXPECT_EQ(device.GetDepthStencilSurface(pDepth.GetAddressOf()), D3DERR_NOTFOUND);
    ComPtr<IDirect3DSurface9> pBackBuffer;
    ASSERT_EQ(device.GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, pBackBuffer.GetAddressOf()), D3D_OK);
    D3DSURFACE_DESC desc;
    pBackBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 800u);
    D3DVIEWPORT9 viewport;
    device.GetViewport(&viewport);
    // The viewport follows the new back buffer and does not keep the 200 lines the device started
    // with.
    EXPECT_EQ(viewport.Height, 600u);
}
} // namespace
