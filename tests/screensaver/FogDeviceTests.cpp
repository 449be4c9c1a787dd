// The fog controller on the real device: a strip of views, each drawing a
// fogged far plane in the controller's colour, compared with a reference
// picture; and the fog map's file types tried in order.

#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/DXUtil.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Utils/TuningControl.h"
#include "FogController.h"
#include "Support/TestDevice.h"
#include "Support/TestPaths.h"
#include "Engine/Utils/DiskStorage.h"

namespace
{
constexpr float kDegree = 3.14159265f / 180;
// Side in pixels of the square cell that a view gets in the strip.
constexpr UINT kCell = 32;

struct View
{
    float fHeading, fUp; // degrees
};
// Eight headings on the horizon, then 45° up and 45° down.
const View s_Views[] = {{0, 0}, {45, 0}, {90, 0}, {135, 0}, {180, 0}, {225, 0}, {270, 0}, {315, 0}, {0, 45}, {0, -45}};
constexpr UINT kViews = UINT(std::size(s_Views));

// How the scene application hands the colour to the device.
D3DCOLOR ToDeviceColour(const D3DXCOLOR& c)
{
    // Clamps first, then rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128. The test uses
    // this conversion for the expected pixels as well as for the fog colour state, so both round
    // alike.
    const auto byte = [](float f) { return f >= 1 ? 255u : f <= 0 ? 0u : unsigned(f * 255 + 0.5f); };
    return D3DCOLOR_ARGB(byte(c.a), byte(c.r), byte(c.g), byte(c.b));
}

// A camera at the origin looking toward the heading (clockwise from +x seen
// from above) and elevation, z up.
void Aim(Camera& camera, const View& view)
{
    const float h = view.fHeading * kDegree, u = view.fUp * kDegree;
    const D3DXVECTOR3 forward(std::cos(h) * std::cos(u), -std::sin(h) * std::cos(u), std::sin(u)), z(0, 0, 1);
    D3DXVECTOR3 right, up;
    // The cross product with z vanishes when the camera looks straight up or down, so a view needs
    // an elevation short of 90°. For forward (1, 0, 0) the result is (0, -1, 0), right-hand side
    // when z is up.
    D3DXVec3Normalize(&right, D3DXVec3Cross(&right, &forward, &z));
    // Right and forward are perpendicular unit vectors, so this product already has length 1.
    D3DXVec3Cross(&up, &right, &forward);
    // The third row is the backward axis, hence the minus signs; the last row leaves the camera at
    // the origin.
    camera.SetLocalMatrix(D3DXMATRIX(right.x, right.y, right.z, 0, up.x, up.y, up.z, 0, -forward.x, -forward.y,
                                     -forward.z, 0, 0, 0, 0, 1));
    D3DXMATRIX identity;
    camera.Update(*D3DXMatrixIdentity(&identity), nullptr);
}

// Render states are passed as DWORD, but the fog distances are read as floats. The bit pattern has
// to go through unchanged: 1.0f becomes 0x3F800000, where a plain conversion would give 1.
DWORD Bits(float f)
{
    DWORD n;
    std::memcpy(&n, &f, sizeof n);
    return n;
}

// One-colour 32-bit pictures written by hand: D3DX reads these forms but
// does not write them here.
void WritePixels(std::ofstream& out, UINT nSize)
{
    // The pixels follow the header without row padding, nSize * nSize * 4 bytes in all, 64 for a
    // size of 4. The length is given explicitly because the bytes are data, not text.
    for (UINT i = 0; i < nSize * nSize; ++i)
        out.write("\x40\x80\xC0\xFF", 4);
}

void WriteTga(const std::string& path, UINT nSize)
{
    // Width and height get one byte each here, with the high bytes left at 0, so nSize must stay
    // below 256.
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(nSize), 0, uint8_t(nSize), 0, 32, 0x28};
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    WritePixels(out, nSize);
}

void WriteDds(const std::string& path, UINT nSize)
{
    // The words not listed are zero. nSize * 4 is the length of a row in bytes and has to agree
    // with what WritePixels writes.
    uint32_t header[32] = {0x20534444, 124, 0x100F, nSize, nSize, nSize * 4};
    const uint32_t format[8] = {32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    // The eight words of the pixel format fill positions 19 to 26, directly before the one set
    // next.
    std::memcpy(&header[19], format, sizeof format);
    header[27] = 0x1000;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    WritePixels(out, nSize);
}

// The layout has to match D3DFVF_XYZ | D3DFVF_DIFFUSE, position first and colour after it;
// sizeof(Vertex) is the stride of the draw call.
struct Vertex
{
    float x, y, z;
    D3DCOLOR colour;
};

class FogDevice : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests use the device
        // without checking it again.
        ASSERT_NE(m_Device.Device(), nullptr) << m_Device.Error();
        CDeviceStateCache::Instance().SetDevice(m_Device.Device());
    }
    // The cache is one object for the whole process. It lets go of the device here, while m_Device
    // still exists, because fixture members are destroyed after TearDown.
    void TearDown() override { CDeviceStateCache::Instance().SetDevice(nullptr); }

    // One row of cells: 10 views of 32 pixels make a target of 320 by 32.
    TestDevice m_Device{kCell * kViews, kCell};
};

// Distinct point colours, the upper band white and the lower one black,
// both from 30° to 60°.
void ConfigureStrip(TuningControl& tuning)
{
    const float points[8][3] = {{0.9f, 0.1f, 0.1f}, {0.9f, 0.6f, 0.1f}, {0.7f, 0.9f, 0.1f}, {0.1f, 0.8f, 0.2f},
                                {0.1f, 0.8f, 0.8f}, {0.1f, 0.3f, 0.9f}, {0.5f, 0.1f, 0.9f}, {0.9f, 0.1f, 0.7f}};
    for (int i = 0; i < 8; ++i)
    {
        const std::string point = "Fog.Controller.Points." + std::to_string(45 * i) + ".";
        tuning.GetOrCreateValue(point + "R", points[i][0]);
        tuning.GetOrCreateValue(point + "G", points[i][1]);
        tuning.GetOrCreateValue(point + "B", points[i][2]);
    }
    for (const char* pszBand : {"HorizHiAngle.", "HorizLowAngle."})
    {
        const std::string band = std::string("Fog.Controller.") + pszBand;
        tuning.GetOrCreateValue(band + "MinAngle", 30);
        tuning.GetOrCreateValue(band + "MaxAngle", 60);
        // Index 5 holds the 'H' of "HorizHiAngle". Halfway into the bands, the views at 45° mix
        // point 0 with white to (0.95, 0.55, 0.55) and with black to (0.45, 0.05, 0.05), which
        // sets them apart from the eight horizon colours.
        const float fValue = pszBand[5] == 'H' ? 1.0f : 0.0f;
        for (const char* pszChannel : {"Color.R", "Color.G", "Color.B"})
            tuning.GetOrCreateValue(band + pszChannel, fValue);
    }
}

} // namespace

TEST_F(FogDevice, BandsAndHeadingsOnTheFarPlane)
{
    TuningControl tuning;
    ConfigureStrip(tuning);
    FogController fog;
    fog.RegisterTuning(tuning, "Fog.Controller", "");

    IDirect3DDevice9* pDevice = m_Device.Device();
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    cache.SetTransform(D3DTS_WORLD, &identity);
    // Without lighting the vertex colour is used as it is, so the plane would be pure white if the
    // fog were absent. With culling and the depth test off, neither winding nor depth can drop it.
    cache.SetRenderState(D3DRS_LIGHTING, FALSE);
    cache.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    cache.SetRenderState(D3DRS_ZENABLE, FALSE);
    // Everything past one unit is fully fogged.
    const float fStart = 0.5f, fEnd = 1.0f;
    // Linear fog keeps (end - distance) / (end - start) of the surface colour. At 500 units that
    // is (1 - 500) / 0.5, clamped to 0, which leaves the fog colour alone.
    cache.SetRenderState(D3DRS_FOGENABLE, TRUE);
    cache.SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    cache.SetRenderState(D3DRS_FOGSTART, Bits(fStart));
    cache.SetRenderState(D3DRS_FOGEND, Bits(fEnd));
    ASSERT_TRUE(SUCCEEDED(pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE)));
    // The grey matches none of the expected colours, so a cell that was not drawn is noticed.
    ASSERT_TRUE(SUCCEEDED(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0)));

    Camera camera("FogView");
    camera.SetFov(1.0f);
    camera.SetAspect(1.0f);
    camera.SetNear(0.1f);
    camera.SetFar(1000.0f);
    // The controller is given the camera once; the loop turns that same camera, and GetColor
    // follows its present direction.
    fog.SetCamera(&camera);
    std::vector<D3DCOLOR> expected;
    ASSERT_TRUE(SUCCEEDED(pDevice->BeginScene()));
    for (UINT i = 0; i < kViews; ++i)
    {
        const D3DVIEWPORT9 viewport = {i * kCell, 0, kCell, kCell, 0.0f, 1.0f};
        pDevice->SetViewport(&viewport);
        // The order matters: the camera is aimed before it is applied to the device and before the
        // fog colour is taken from it, and the colour is set before the plane is drawn.
        Aim(camera, s_Views[i]);
        camera.Apply(pDevice);
        D3DXCOLOR colour;
        fog.GetColor(&colour);
        // Alpha is masked off, so the count of distinct colours below compares red, green and blue
        // alone.
        expected.push_back(ToDeviceColour(colour) & 0x00FFFFFFu);
        cache.SetRenderState(D3DRS_FOGCOLOR, ToDeviceColour(colour));

        // A white plane 500 units ahead, wider than the view.
        const D3DXVECTOR3 centre = camera.GetDirection() * 500.0f;
        // At 500 units ahead, 2000 to each side covers a slope of 4, about 76° from the axis.
        const D3DXVECTOR3 right = camera.GetRight() * 2000.0f, up = camera.GetUp() * 2000.0f;
        Vertex quad[4];
        // Strip order: left bottom, left top, right bottom, right top. The two triangles share the
        // middle pair; listed around the edge instead, the corners would leave part of the plane
        // uncovered.
        const D3DXVECTOR3 corners[4] = {centre - right - up, centre - right + up, centre + right - up,
                                        centre + right + up};
        for (int k = 0; k < 4; ++k)
            quad[k] = {corners[k].x, corners[k].y, corners[k].z, 0xFFFFFFFF};
        ASSERT_TRUE(SUCCEEDED(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex))));
    }
    pDevice->EndScene();

    const std::vector<uint32_t> pixels = m_Device.ReadPixels();
    ASSERT_FALSE(pixels.empty());
    // The picture is saved before the comparisons, so it is there to look at when one of them
    // fails.
    ASSERT_TRUE(m_Device.SaveBackBuffer(TestPaths::Output("FogStrip.png")));
    // Were two views alike, cells in swapped places could pass unnoticed.
    EXPECT_EQ(std::set<D3DCOLOR>(expected.begin(), expected.end()).size(), size_t(kViews)) << "ten distinct colours";
    for (UINT i = 0; i < kViews; ++i)
    {
        SCOPED_TRACE(testing::Message() << "view " << i);
        // Nine samples per cell, at 2, 16 and 29 pixels from its left and top edges. They show
        // that the plane fills the cell nearly to its borders and does not spill into the next.
        for (const UINT x : {i * kCell + 2, i * kCell + kCell / 2, i * kCell + kCell - 3})
            for (const UINT y : {2u, kCell / 2, kCell - 3})
                EXPECT_TRUE(ColoursNear(m_Device.PixelAt(pixels, x, y), expected[i], 2))
                    << std::hex << m_Device.PixelAt(pixels, x, y) << " for " << expected[i];
    }

    const TestPicture reference = LoadPictureFile(pDevice, TestPaths::Data("screensaver/FogStrip.png"));
    // Both pictures must have the same number of pixels before they are compared one by one, so a
    // mismatch ends the test.
    ASSERT_EQ(reference.Pixels.size(), pixels.size());
    EXPECT_EQ(CountPixelsApart(pixels, reference, 4), 0u);
}

TEST_F(FogDevice, FogMapFileTypesInOrder)
{
    const std::string folder = TestPaths::FreshFolder("FogMap");
    // The sizes differ so that the width of the loaded texture tells which file it came from. The
    // list is in the order in which the loader must try the types.
    const struct
    {
        const char* pszExtension;
        D3DXIMAGE_FILEFORMAT format;
        UINT nSize;
    } files[] = {{".dds", D3DXIFF_DDS, 4}, {".tga", D3DXIFF_TGA, 8}, {".png", D3DXIFF_PNG, 16}};
    for (const auto& file : files)
    {
        const std::string path = folder + "\\fog_map" + file.pszExtension;
        if (file.format == D3DXIFF_TGA)
            WriteTga(path, file.nSize);
        else if (file.format == D3DXIFF_DDS)
            WriteDds(path, file.nSize);
        else
        {
            // The contents of this texture are left unset, because the test looks at nothing but
            // its size.
            ComPtr<IDirect3DTexture9> pTexture;
            ASSERT_TRUE(SUCCEEDED(m_Device.Device()->CreateTexture(file.nSize, file.nSize, 1, 0, D3DFMT_A8R8G8B8,
                                                                   D3DPOOL_MANAGED, pTexture.GetAddressOf(), nullptr)));
            ASSERT_TRUE(SUCCEEDED(D3DXSaveTextureToFileA(path.c_str(), file.format, pTexture.Get(), nullptr)));
        }
    }
    Storage::CDiskStorage storage;
    storage.SetRootPath(folder);
    // The main storage is handed the address of a local object, so RemoveStorage at the end must
    // come before that object goes out of scope.
    GetMainStorage().AddStorage(&storage, true);
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.pszExtension);
        ComPtr<IDirect3DTexture9> pLoaded;
        // Attach takes over the reference that the loader returns, without adding another; ComPtr
        // releases it at the end of the pass.
        pLoaded.Attach(DXUtil::LoadTextureAnyExtension("fog_map"));
        ASSERT_NE(pLoaded, nullptr);
        D3DSURFACE_DESC desc;
        pLoaded->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, file.nSize);
        // Deleting the file just found makes the next pass fall through to the next type: widths
        // 4, 8, then 16. After the last pass no file is left and the loader must return null.
        std::remove((folder + "\\fog_map" + file.pszExtension).c_str());
    }
    EXPECT_EQ(DXUtil::LoadTextureAnyExtension("fog_map"), nullptr);
    GetMainStorage().RemoveStorage(&storage);
}
