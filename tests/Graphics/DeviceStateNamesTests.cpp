// State and format names, value texts, the check's random values, and the check itself
// on the recording device.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/FormatNames.h"
#include "Graphics/DeviceStateNames.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"

namespace
{
TEST(DeviceStateNames, NamesAndValueTexts)
{
    EXPECT_EQ(GetRenderStateName(D3DRS_CULLMODE), "CullMode");
    EXPECT_EQ(GetRenderStateName(D3DRS_DEPTHBIAS), "DepthBias");
    // 21 is not a render state. Numbers without a name give an empty text here, not the
    // "Undefined: " text of the dump.
    EXPECT_EQ(GetRenderStateName(21), "");
    EXPECT_EQ(GetTextureStageStateName(D3DTSS_COLOROP), "ColorOp");
    EXPECT_EQ(GetTextureStageStateName(D3DTSS_RESULTARG), "ResultArg");
    EXPECT_EQ(GetTextureStageStateName(D3DTSS_CONSTANT), "");
    // Values are printed as signed numbers, so a mask with all bits set reads as -1.
    EXPECT_EQ(FormatStateValue(static_cast<int>(0xFFFFFFFF)), "-1");
    EXPECT_EQ(FormatStateValue(22), "22");
}

TEST(DeviceStateNames, EveryNamedStateHasOneDistinctName)
{
    // The set drops duplicates, so two states that shared a name would bring its size below 69.
    // The loop goes past the highest named state, so a name given to a wrong number would be
    // counted too.
    std::set<std::string> renderNames;
    for (int nState = 0; nState < 256; ++nState)
        if (!GetRenderStateName(nState).empty())
            renderNames.insert(GetRenderStateName(nState));
    EXPECT_EQ(renderNames.size(), 69u);

    std::set<std::string> stageNames;
    for (int nType = 0; nType < 40; ++nType)
        if (!GetTextureStageStateName(nType).empty())
            stageNames.insert(GetTextureStageStateName(nType));
    EXPECT_EQ(stageNames.size(), 17u);

    // The check picks only named states.
    for (int i = 0; i < 500; ++i)
    {
        // The picks are random, so 500 draws are a sample and not a proof. An unnamed pick would
        // leave an error line of the check without a state name.
        EXPECT_FALSE(GetRenderStateName(PickRandomRenderState()).empty());
        EXPECT_FALSE(GetTextureStageStateName(PickRandomTextureStageState()).empty());
    }
}

TEST(FormatName, NamesTheTableAndNothingElse)
{
    // D3DFMT_A2R10G10B10 is a real Direct3D format but is not in the table, so it gets the same
    // text as the made-up number 12345.
    const struct
    {
        D3DFORMAT Format;
        const char* pszExpected;
    } rows[] = {
        {D3DFMT_UNKNOWN, "D3DFMT_UNKNOWN"},     {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8"},
        {D3DFMT_R5G6B5, "D3DFMT_R5G6B5"},       {D3DFMT_DXT5, "D3DFMT_DXT5"},
        {D3DFMT_D24X8, "D3DFMT_D24X8"},         {D3DFMT_CxV8U8, "D3DFMT_CxV8U8"},
        {D3DFMT_A2R10G10B10, "UNKNOWN FORMAT"}, {D3DFMT_D32F_LOCKABLE, "D3DFMT_D32F_LOCKABLE"},
        {D3DFMT_D24FS8, "D3DFMT_D24FS8"},       {static_cast<D3DFORMAT>(12345), "UNKNOWN FORMAT"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszExpected);
        // The names are C strings, so their characters have to be compared; == would compare the
        // pointers.
        EXPECT_STREQ(GetFormatName(row.Format), row.pszExpected);
    }
}

TEST(DeviceStateNames, RandomValuesAreValidForTheirState)
{
    struct Range
    {
        const char* name;
        std::function<DWORD()> make;
        std::set<DWORD> allowed;
    };
    // The allowed values need not be contiguous: vertex blending takes 0 to 3 and then 255 and
    // 256, so a value drawn between the lowest and the highest would often be invalid. For Wrap0
    // and Constant the only value the generator may return is 0.
    const Range ranges[] = {
        {"CullMode", [] { return MakeRandomRenderStateValue(D3DRS_CULLMODE); }, {1, 2, 3}},
        {"VertexBlend", [] { return MakeRandomRenderStateValue(D3DRS_VERTEXBLEND); }, {0, 1, 2, 3, 255, 256}},
        {"Wrap0", [] { return MakeRandomRenderStateValue(D3DRS_WRAP0); }, {0}},
        {"BlendOp", [] { return MakeRandomRenderStateValue(D3DRS_BLENDOP); }, {1, 2, 3, 4, 5}},
        {"TexCoordIndex",
         [] { return MakeRandomTextureStageStateValue(D3DTSS_TEXCOORDINDEX); },
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"Constant", [] { return MakeRandomTextureStageStateValue(D3DTSS_CONSTANT); }, {0}},
    };
    for (const Range& range : ranges)
    {
        SCOPED_TRACE(range.name);
        // Each draw only has to be in the set. The test does not ask that every allowed value
        // turns up.
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(range.allowed.count(range.make()), 1u);
    }
    for (int i = 0; i < 200; ++i)
    {
        const DWORD nBits = MakeRandomRenderStateValue(D3DRS_FOGEND);
        float fValue;
        // Fog end is a float state, so the DWORD holds bits and must be copied back before the
        // range is tested. Read as a number, even 1.0f would be 1065353216.
        std::memcpy(&fValue, &nBits, sizeof(fValue));
        EXPECT_TRUE(fValue >= 0.0f && fValue <= 1.0f) << fValue;
    }
}

// Puts the cache and the recording device into the same starting state. The check compares the
// two, so any difference left over from the start would be reported as an error that the run did
// not cause.
class StateCheckTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pCache = std::make_unique<CDeviceStateCache>();
        m_pCache->SetDevice(&m_Device);
        // The device starts where the cache does.
        for (unsigned nState = 0; nState < CDeviceStateCache::kRenderStateCount; ++nState)
        {
            const D3DRENDERSTATETYPE state = static_cast<D3DRENDERSTATETYPE>(nState);
            // The value is written straight to the device, not through the cache, which would drop
            // it as equal to what it already holds.
            m_Device.SetRenderState(state, m_pCache->GetRenderState(state));
        }
        for (DWORD nStage = 0; nStage < CDeviceStateCache::kStageCount; ++nStage)
            for (unsigned nType = 0; nType < CDeviceStateCache::kStageTypeCount; ++nType)
            {
                const D3DTEXTURESTAGESTATETYPE type = static_cast<D3DTEXTURESTAGESTATETYPE>(nType);
                m_Device.SetTextureStageState(nStage, type, m_pCache->GetTextureStageState(nStage, type));
            }
        // The check makes many calls and these tests don't read their texts. The device goes on
        // storing the states, which is what the check compares.
        m_Device.SetRecording(false);
    }

    RecordingDevice m_Device;
    std::unique_ptr<CDeviceStateCache> m_pCache;
};

TEST_F(StateCheckTest, ADeviceThatStoresWhatItIsGivenShowsNoMismatch)
{
    const LogCapture log;
    // A fixed seed makes the random run the same each time, so a failure can be repeated.
    srand(7);
    CheckStateCache(*m_pCache, 40);
    // Only the start of the log is shown, since one wrong state can produce a great many error
    // lines.
    EXPECT_EQ(log.Count("Error:"), 0u) << log.Text().substr(0, 2000);
    EXPECT_GT(m_pCache->GetScopeDepth(), 0u) << "the run should leave scopes open";
}

TEST_F(StateCheckTest, ADeviceThatDropsRenderStatesIsReported)
{
    // The device now reports success for SetRenderState without storing the value. The cache takes
    // the new value, the device keeps its old one, and the check must find the difference although
    // no call has failed.
    m_Device.SetResult("SetRenderState", D3D_OK);
    const LogCapture log;
    srand(7);
    CheckStateCache(*m_pCache, 1);
    EXPECT_GT(log.Count("Error: RenderState values not equal(State: "), 0u);
    // Texture stage states are still stored, so an error about them would mean that the check
    // mixes up the two kinds.
    EXPECT_EQ(log.Count("Error: TextureStageState"), 0u);
    EXPECT_NE(log.Text().find("; ManagerValue: "), std::string::npos);
}

TEST(StateCheck, WithoutADeviceItOnlyLogs)
{
    CDeviceStateCache cache;
    const LogCapture log;
    // The check has nothing to compare with, so it must leave after one log line instead of
    // calling a null device.
    CheckStateCache(cache, 1);
    EXPECT_EQ(log.Count("CheckStateCache: no device\n"), 1u);
}
} // namespace
