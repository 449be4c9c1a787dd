/*
 * Runs the framework's adapter enumeration against a fake Direct3D object, so that the results
 * depend on the formats, caps and desktop mode a test gives it and not on the machine. Each test
 * fills a FakeDirect3D9, builds an EnumerationProbe over it, sets any limits, and then makes the
 * call, because the limits are read during the call. The results are read back from the adapter
 * records, or for the format lists from the captured log. The fake is declared before the probe in
 * each test and so outlives it.
 */
#include "D3DApplication/D3DAppErrors.h"
#include "Engine/D3DApplication/d3dapp.h"

#include "Support/FakeDirect3D9.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// The framework over a made-up Direct3D object.
class EnumerationProbe : public CD3DApplication
{
public:
    // The fake belongs to the test, and the probe only points m_pD3D at it. The fake must
    // therefore be complete enough for enumeration before the call, not before this constructor.
    explicit EnumerationProbe(FakeDirect3D9& d3d) : CD3DApplication(std::string()) { m_pD3D = &d3d; }
    // Lets go of the fake before the base class destructor runs, so that the framework's own
    // teardown finds no Direct3D object.
    ~EnumerationProbe() override { m_pD3D.Reset(); }

    using CD3DApplication::ChooseDepthFormat;
    using CD3DApplication::EnumerateAdapters;

    const std::vector<AdapterRecord>& Adapters() const { return m_Adapters; }
    bool Windowed() const { return m_bWindowed; }
    void SetMinimumBits(uint32_t nDepth, uint32_t nStencil)
    {
        m_dwMinDepthBits = nDepth;
        m_dwMinStencilBits = nStencil;
    }
    void SetMinPixelShaderVersion(int32_t nVersion) { m_nMinPixelShaderVersion = nVersion; }

    bool m_bRejectHardwareVertexProcessing = false;

protected:
    // Refuses a device only when the flag is set and the behaviour asks for hardware vertex
    // processing. Software behaviour is still accepted, which leaves enumeration something to fall
    // back to.
    HRESULT AcceptDevice(const D3DCAPS9&, DWORD dwBehavior, D3DFORMAT) override
    {
        return m_bRejectHardwareVertexProcessing && (dwBehavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) ? E_FAIL : S_OK;
    }
};

// The order of the supported list must not matter: D16 stands before D24X8 in the third row, yet
// D24X8 is expected. D15S1 has 15 depth bits and 1 stencil bit, so it fails a minimum of 16 and 0
// but meets 15 and 1. With 8 stencil bits asked for, D32 and D24X8 drop out despite their depth,
// and D24S8 is left.
TEST(ChooseDepthFormat, TakesTheDeepestFormatWithinTheMinimumBits)
{
    const struct
    {
        const char* pszName;
        std::vector<D3DFORMAT> Supported;
        uint32_t nDepthBits, nStencilBits;
        bool bFound;
        D3DFORMAT Expected;
    } rows[] = {
        {"only D15S1 at the defaults", {D3DFMT_D15S1}, 16, 0, false, D3DFMT_UNKNOWN},
        {"D15S1 when 15 bits will do", {D3DFMT_D15S1}, 15, 1, true, D3DFMT_D15S1},
        {"D24X8 before D16", {D3DFMT_D16, D3DFMT_D24X8}, 16, 0, true, D3DFMT_D24X8},
        {"D32 first", {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32}, 16, 0, true, D3DFMT_D32},
        {"stencil needs D24S8", {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D24S8}, 16, 8, true, D3DFMT_D24S8},
        {"four stencil bits", {D3DFMT_D32, D3DFMT_D24X4S4}, 16, 4, true, D3DFMT_D24X4S4},
        {"too few depth bits", {D3DFMT_D16}, 24, 0, false, D3DFMT_UNKNOWN},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        FakeDirect3D9 d3d;
        d3d.Adapters = {FakeDirect3D9::UsableAdapter()};
        d3d.Adapters[0].DepthFormats = row.Supported;
        EnumerationProbe app(d3d);
        app.SetMinimumBits(row.nDepthBits, row.nStencilBits);
        // Starts as unknown, so the rows that find nothing also show that no format was handed out
        // along with the false result.
        D3DFORMAT depth = D3DFMT_UNKNOWN;
        EXPECT_EQ(app.ChooseDepthFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, depth), row.bFound);
        EXPECT_EQ(depth, row.Expected);
    }
}

TEST(EnumerateAdapters, RecordsUsableModesWithTheirChoices)
{
    FakeDirect3D9 d3d;
    d3d.Adapters = {FakeDirect3D9::UsableAdapter()};
    EnumerationProbe app(d3d);

    ASSERT_EQ(app.EnumerateAdapters(), S_OK);

    // The sizes are asserted, not just expected, because the lines after them index into the
    // vectors.
    ASSERT_EQ(app.Adapters().size(), 1u);
    const AdapterRecord& adapter = app.Adapters()[0];
    ASSERT_EQ(adapter.Devices.size(), 1u);
    const DeviceRecord& device = adapter.Devices[0];
    EXPECT_STREQ(device.pszDescription, "HAL");
    EXPECT_TRUE(device.bCanDoWindowed);
    EXPECT_TRUE(app.Windowed());
    ASSERT_EQ(device.Modes.size(), 4u);
    EXPECT_EQ(device.Modes[0].Format, D3DFMT_R5G6B5);
    EXPECT_EQ(device.Modes[1].Format, D3DFMT_X8R8G8B8);
    for (const DisplayModeRecord& mode : device.Modes)
    {
        EXPECT_EQ(mode.dwBehavior, static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING));
        EXPECT_EQ(mode.DepthStencilFormat, D3DFMT_D24X8);
    }
    // The desktop mode, 1024x768 in X8R8G8B8, is the current one.
    EXPECT_EQ(device.dwCurrentMode, 3u);
}

// Each row takes away one condition for hardware vertex processing and leaves the others met: the
// transform capability, the vertex shader version, or the application's consent through
// AcceptDevice. Any one of them missing must be enough to give software processing, while the
// enumeration as a whole still succeeds.
TEST(EnumerateAdapters, FallsBackToSoftwareVertexProcessing)
{
    const struct
    {
        const char* pszName;
        DWORD dwDevCaps;
        DWORD dwVertexShader;
        bool bRejectHardware;
    } rows[] = {
        {"no hardware transform", 0, D3DVS_VERSION(3, 0), false},
        {"no vertex shaders", D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DVS_VERSION(0, 0), false},
        {"hardware not accepted", D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DVS_VERSION(3, 0), true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        FakeDirect3D9 d3d;
        d3d.Adapters = {FakeDirect3D9::UsableAdapter()};
        d3d.Adapters[0].Caps.DevCaps = row.dwDevCaps;
        d3d.Adapters[0].Caps.VertexShaderVersion = row.dwVertexShader;
        EnumerationProbe app(d3d);
        app.m_bRejectHardwareVertexProcessing = row.bRejectHardware;

        ASSERT_EQ(app.EnumerateAdapters(), S_OK);
        EXPECT_EQ(app.Adapters()[0].Devices[0].Modes[0].dwBehavior,
                  static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    }
}

TEST(EnumerateAdapters, KeepsOnlyAdaptersWithAUsableDevice)
{
    FakeDirect3D9 d3d;
    d3d.Adapters = {FakeDirect3D9::UsableAdapter("\\\\.\\DISPLAY1"), FakeDirect3D9::UsableAdapter("\\\\.\\DISPLAY2")};
    // Without display formats the first adapter has no usable device and is dropped. The second
    // then sits at index 0 of the list but keeps ordinal 1, the number Direct3D knows it by, so
    // index and ordinal must not be mixed up.
    d3d.Adapters[0].DisplayFormats.clear();
    EnumerationProbe app(d3d);

    ASSERT_EQ(app.EnumerateAdapters(), S_OK);

    ASSERT_EQ(app.Adapters().size(), 1u);
    EXPECT_EQ(app.Adapters()[0].nOrdinal, 1u);
    EXPECT_STREQ(app.Adapters()[0].d3dAdapterIdentifier.DeviceName, "\\\\.\\DISPLAY2");
}

// The first row leaves the framework's own minimum depth bits in place, which D15S1 does not meet.
// The second has a depth format that passes elsewhere, so only the pixel shader minimum can refuse
// it. In both, the error comes with an empty adapter list.
TEST(EnumerateAdapters, ReportsNoCompatibleDevice)
{
    const struct
    {
        const char* pszName;
        std::vector<D3DFORMAT> DepthFormats;
        int32_t nMinPixelShader;
    } rows[] = {
        {"only D15S1 depth", {D3DFMT_D15S1}, 0},
        {"pixel shaders too old", {D3DFMT_D24X8}, 31},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        FakeDirect3D9 d3d;
        d3d.Adapters = {FakeDirect3D9::UsableAdapter()};
        d3d.Adapters[0].DepthFormats = row.DepthFormats;
        EnumerationProbe app(d3d);
        app.SetMinPixelShaderVersion(row.nMinPixelShader);

        EXPECT_EQ(app.EnumerateAdapters(), D3DAppError::ErrNoCompatibleDevice);
        EXPECT_TRUE(app.Adapters().empty());
    }
}

TEST(EnumerateAdapters, DesktopModeMissingStartsOnTheFirstMode)
{
    FakeDirect3D9 d3d;
    d3d.Adapters = {FakeDirect3D9::UsableAdapter()};
    // No listed mode is 1280x1024, so the search for the desktop mode finds nothing and the index
    // is 0, where the usual 1024x768 desktop gives 3.
    d3d.Adapters[0].Desktop = {1280, 1024, 60, D3DFMT_X8R8G8B8};
    EnumerationProbe app(d3d);

    ASSERT_EQ(app.EnumerateAdapters(), S_OK);
    EXPECT_EQ(app.Adapters()[0].Devices[0].dwCurrentMode, 0u);
}

TEST(FormatLists, LogSupportedFormatsInOrder)
{
    FakeDirect3D9 d3d;
    d3d.Adapters = {FakeDirect3D9::UsableAdapter()};
    // Both lists are given in another order than the log must show: DXT5 before A8R8G8B8 here,
    // D24FS8 before D16 below. A2R10G10B10 is supported but not counted, hence 2 of the 3 texture
    // formats.
    d3d.Adapters[0].TextureFormats = {D3DFMT_DXT5, D3DFMT_A8R8G8B8, D3DFMT_A2R10G10B10};
    d3d.Adapters[0].DepthFormats = {D3DFMT_D24FS8, D3DFMT_D16};
    EnumerationProbe app(d3d);

    // Made before both calls, so that their lines land in one text and their positions can be
    // compared.
    LogCapture log;
    EXPECT_EQ(app.LogTextureFormats(0, D3DFMT_X8R8G8B8), 2u);
    EXPECT_EQ(app.LogDepthFormats(D3DFMT_X8R8G8B8), 2u);

    const std::string text = log.Text();
    // The newline in the search text keeps a longer name with the same beginning, such as
    // D3DFMT_D16_LOCKABLE, from matching.
    const size_t nArgb = text.find("D3DFMT_A8R8G8B8\n");
    const size_t nDxt5 = text.find("D3DFMT_DXT5\n");
    const size_t nD16 = text.find("D3DFMT_D16\n");
    const size_t nD24FS8 = text.find("D3DFMT_D24FS8\n");
    ASSERT_NE(nArgb, std::string::npos) << text;
    EXPECT_LT(nArgb, nDxt5) << text;
    EXPECT_LT(nDxt5, nD16) << text;
    EXPECT_LT(nD16, nD24FS8) << text;
    EXPECT_EQ(text.find("UNKNOWN FORMAT"), std::string::npos) << text;
}
} // namespace
