// The first frame of a loaded scene, drawn by Scene::Update on the real
// device and read back: a lit box, glass over part of it, a box behind an
// occluder and a billboard, each at its projected place.

#include <gtest/gtest.h>

#include "Engine/Scene/Camera.h"
#include "SceneTestSupport.h"

namespace
{
using namespace SceneTest;

constexpr D3DCOLOR kClear = 0xFF102040;
constexpr D3DCOLOR kRed = 0xFFC03020;
constexpr D3DCOLOR kGreen = 0xFF20C040;
constexpr D3DCOLOR kBlue = 0xFF3050E0;

// Half of each channel from the glass's white, half from below.
D3DCOLOR UnderGlass(D3DCOLOR below)
{
    auto half = [&](int nShift) { return ((((below >> nShift) & 0xFF) + 0xFF) / 2) << nShift; };
    return 0xFF000000 | half(16) | half(8) | half(0);
}

class SceneFrameTest : public SceneEffectsTest
{
protected:
    std::vector<uint32_t> Draw(Scene& scene)
    {
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        EXPECT_EQ(m_pDevice->BeginScene(), D3D_OK);
        scene.Update();
        m_pDevice->EndScene();
        return s_pDevice->ReadPixels();
    }

    // The pixel a world point falls on, through the scene's camera.
    uint32_t At(const std::vector<uint32_t>& pixels, Scene& scene, const D3DXVECTOR3& p) const
    {
        Camera& camera = *scene.GetCurrentCamera();
        const D3DXMATRIX m = camera.GetViewMatrix() * camera.GetProjectionMatrix();
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &p, &m);
        const UINT x = UINT((clip.x + 1.0f) * 0.5f * float(s_pDevice->Width()));
        const UINT y = UINT((1.0f - clip.y) * 0.5f * float(s_pDevice->Height()));
        EXPECT_LT(x, s_pDevice->Width());
        EXPECT_LT(y, s_pDevice->Height());
        return s_pDevice->PixelAt(pixels, x, y);
    }

};

TEST_F(SceneFrameTest, EachObjectAtItsProjectedPlaceAndTheClearColourElsewhere)
{
    Scene scene(m_pDevice);
    scene.Load(CopyPack("Frame.pack", "Frame.sss"), nullptr);
    ASSERT_NE(scene.GetCurrentCamera(), nullptr);
    for (const char* pszMaterial : {"Paint", "Glass"})
    {
        SCOPED_TRACE(pszMaterial);
        ASSERT_NE(scene.FindMaterial(pszMaterial), nullptr);
        EXPECT_EQ(scene.FindMaterial(pszMaterial)->GetPassCount(), 1);
    }
    const std::vector<uint32_t> pixels = Draw(scene);
    ASSERT_FALSE(pixels.empty());
    s_pDevice->SaveBackBuffer(TestPaths::Output("FirstFrame.png"));

    struct Probe
    {
        const char* pszWhat;
        D3DXVECTOR3 point;
        D3DCOLOR expected;
    };
    const Probe probes[] = {
        {"the lit box", {-270, -100, 150}, kRed},
        {"the glass over the box", {-150, -200, 150}, UnderGlass(kRed)},
        {"the glass over nothing", {-40, -200, 150}, UnderGlass(kClear)},
        {"the box behind the occluder", {250, 300, 150}, kClear},
        {"the billboard", {0, 0, -250}, kBlue},
        {"above everything", {0, 0, 420}, kClear},
        {"right of everything", {420, 0, -250}, kClear},
    };
    for (const Probe& probe : probes)
    {
        SCOPED_TRACE(probe.pszWhat);
        const uint32_t colour = At(pixels, scene, probe.point);
        EXPECT_TRUE(ColoursNear(colour, probe.expected, 12)) << std::hex << colour << " for " << probe.expected;
    }

    const TestPicture reference = LoadPictureFile(m_pDevice, TestPaths::Data("Scene/FirstFrame.png"));
    ASSERT_EQ(reference.Pixels.size(), pixels.size());
    const size_t nDiffering = CountPixelsApart(pixels, reference, 12);
    // Edges may fall a pixel apart on another rasteriser.
    EXPECT_LT(nDiffering, pixels.size() / 200);

    scene.DisableOccluders();
    const std::vector<uint32_t> unhidden = Draw(scene);
    EXPECT_TRUE(ColoursNear(At(unhidden, scene, {250, 300, 150}), kGreen, 12));
    EXPECT_TRUE(ColoursNear(At(unhidden, scene, {-270, -100, 150}), kRed, 12));
}
} // namespace
