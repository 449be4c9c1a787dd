// The water's ways through the manor application over the shipped content,
// on the real device: full water, full water with the pond's simple diffuse
// switch, and simple water when the device refuses the render targets. Each
// draws the lake from the first path camera (its pictures are left in the
// test output), and each ends as the program does: the framework's delete
// step, then the application; the water holds nothing of the scene by then.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Scene/Camera.h"
#include "Engine/Scene/GeomObject.h"
#include "GloomspireFrameProbe.h"
#include "Support/ForwardingDevice.h"
#include "Support/LogCapture.h"
#include "Support/TestDevice.h"

namespace
{
constexpr UINT kWidth = 320, kHeight = 240;

// The real device, or one without half-float render targets (as some
// hardware is): the water's depth target is refused.
class TargetRefusingDevice : public ForwardingDevice
{
public:
    TargetRefusingDevice(IDirect3DDevice9* pDevice, bool bRefuse) : ForwardingDevice(pDevice), m_bRefuse(bRefuse) {}
    STDMETHOD(CreateTexture)
    (UINT nWidth, UINT nHeight, UINT nLevels, DWORD nUsage, D3DFORMAT format, D3DPOOL pool,
     IDirect3DTexture9** ppTexture, HANDLE* pShared) override
    {
        if (m_bRefuse && (nUsage & D3DUSAGE_RENDERTARGET) && format == D3DFMT_R16F)
            return D3DERR_NOTAVAILABLE;
        return ForwardingDevice::CreateTexture(nWidth, nHeight, nLevels, nUsage, format, pool, ppTexture, pShared);
    }

private:
    bool m_bRefuse;
};

// The probe that ends as the program does, its delete step first.
class WaterProbe : public GloomspireFrameProbe
{
public:
    void DeleteAsTheProgramDoes()
    {
        DeleteResources();
        // Done: the probe's own end does not run it again.
        m_pd3dDevice.Detach();
    }
};

// Pixels of the lower third (the lake from this camera) apart by more than
// a small tolerance.
size_t LakePixelsApart(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    size_t nApart = 0;
    for (size_t i = size_t(kWidth) * (kHeight * 2 / 3); i < a.size() && i < b.size(); ++i)
        nApart += !ColoursNear(a[i], b[i], 6);
    return nApart;
}

TEST(GloomspireWaterFallbacks, EachWayDrawsTheLakeAndEndsHoldingNothingOfTheScene)
{
    const struct
    {
        const char* pszName;
        std::vector<std::pair<const char*, float>> tuning;
        bool bRefuseTargets;
        int nMode;
    } cases[] = {
        {"FullWater", {}, false, 1},
        {"SimpleDiffusePond", {{"Water.UseSimpleDiffuseWater", 1}}, false, 1},
        {"SimpleWater", {}, true, 0},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.pszName);
        TestDevice device(kWidth, kHeight);
        ASSERT_NE(nullptr, device.Device()) << device.Error();
        GloomspireStorage storage("");
        TargetRefusingDevice refusing(device.Device(), row.bRefuseTargets);
        WaterProbe app;
        app.UseDevice(&refusing, WindowedParameters(kWidth, kHeight, device.Window()), device.Window());
        app.PrepareSettings();
        for (const auto& [pszName, fValue] : row.tuning)
            *app.GetTuning().GetOrCreateValuePointer(pszName, 0.0f) = fValue;
        const LogCapture log;
        ASSERT_EQ(S_OK, app.InitDeviceObjects());
        ASSERT_EQ(app.Water().GetMode(), row.nMode);
        EXPECT_EQ(log.Count("using simple water"), row.nMode == 0 ? 1u : 0u);

        Scene& scene = *app.GetMainScene();
        Camera* pCamera = scene.FindCamera("Camera_01_01");
        ASSERT_NE(pCamera, nullptr);
        scene.SetCurrentCamera(pCamera);
        const auto draw = [&]
        {
            device.Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, app.GetClearColour(), 1.0f, 0);
            EXPECT_EQ(device.Device()->BeginScene(), D3D_OK);
            app.DrawSceneFrom(pCamera);
            device.Device()->EndScene();
            return device.ReadPixels();
        };
        draw();
        const std::vector<uint32_t> withLake = draw();
        ASSERT_TRUE(device.SaveBackBuffer(TestPaths::Output(std::string("Lake_") + row.pszName + ".png")));

        // The same frame without the water: nothing of it drawn.
        ShallowWater& water = app.Water();
        const int nMode = water.GetMode();
        water.SetMode(0);
        GeomObject* pLake = water.GetWaterObject();
        ASSERT_NE(pLake, nullptr);
        const bool bVisible = pLake->IsVisible();
        pLake->SetVisible(false, true);
        const std::vector<uint32_t> withoutLake = draw();
        device.SaveBackBuffer(TestPaths::Output(std::string("Lake_") + row.pszName + "_Without.png"));
        pLake->SetVisible(bVisible, true);
        water.SetMode(nMode);
        const size_t nApart = LakePixelsApart(withLake, withoutLake);
        std::printf("%s: %zu lake pixels drawn by the water\n", row.pszName, nApart);
        EXPECT_GT(nApart, size_t(kWidth) * kHeight / 20) << "the lake shows";

        app.DeleteAsTheProgramDoes();
        EXPECT_EQ(water.GetDiffuseMap(), nullptr);
        EXPECT_EQ(water.GetTextureMixer(), nullptr);
        EXPECT_TRUE(water.GetUnderwaterList().empty());
        EXPECT_TRUE(water.GetReflectionCloneList().empty());
        EXPECT_EQ(water.GetAbovewaterPartCount(), 0);
    }
}
} // namespace
