// The device state cache on the recording device: which calls reach the
// device, what the save scopes record and restore, transforms, clip planes,
// lights, counters and the reset.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"
#include "Support/TestDevice.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace
{
// Each test gets a fresh cache attached to its own recording device, drives the cache, and then
// compares the texts of the calls that arrived at the device. An expected list is exact, so a call
// that should have been dropped fails a test just as a missing one does. m_pCache is declared
// after m_Device and is therefore destroyed first, while the device it points to still exists.
class StateCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pCache = std::make_unique<CDeviceStateCache>();
        m_pCache->SetDevice(&m_Device);
        // Whatever calls SetDevice makes are dropped here, so a test can expect an exact list that
        // starts with its own first action.
        m_Device.ClearCalls();
    }

    CDeviceStateCache& Cache() { return *m_pCache; }

    RecordingDevice m_Device;
    std::unique_ptr<CDeviceStateCache> m_pCache;
};

TEST_F(StateCacheTest, AnEqualValueMakesNoCallAndNoRecord)
{
    // These three values are the Direct3D defaults, which the cache already holds once a device is
    // attached. Setting them is therefore no change, even though no test code has set them before.
    Cache().SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    Cache().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    Cache().SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    EXPECT_THAT(m_Device.CallTexts(), IsEmpty());

    Cache().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The repeat is compared with the value just cached and dropped. In the call text, 22 is
    // D3DRS_CULLMODE and 1 is D3DCULL_NONE.
    Cache().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    EXPECT_THAT(m_Device.CallTexts(), ElementsAre("SetRenderState(22, 1)"));
    // No scope has been pushed, yet the change is recorded: the base level keeps an undo list too.
    // The one record holds the value from before the change, and the repeated set adds nothing to
    // it.
    const CDeviceStateCache::TRenderUndoList& undo = Cache().GetRenderStateUndoList();
    ASSERT_EQ(undo.nCount, 1u);
    EXPECT_EQ(undo.Records[0].nState, static_cast<uint32_t>(D3DRS_CULLMODE));
    EXPECT_EQ(undo.Records[0].nOldValue, static_cast<uint32_t>(D3DCULL_CCW));
}

TEST_F(StateCacheTest, ATableSetsItsRowsInOrderAndSkipsTheCachedOnes)
{
    // The middle row equals the default cull mode, so only the first and third rows should reach
    // the device, in table order.
    static const CDeviceStateCache::TRenderStateValue kStates[] = {
        {D3DRS_ZENABLE, D3DZB_FALSE},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_FOGENABLE, TRUE},
    };
    // Stage 1 starts with both operations disabled, so the second row is no change. Only the first
    // row goes out, as stage 1, type 1 (D3DTSS_COLOROP), value 2 (D3DTOP_SELECTARG1).
    static const CDeviceStateCache::TTextureStageStateValue kStage[] = {
        {D3DTSS_COLOROP, D3DTOP_SELECTARG1},
        {D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    };
    Cache().SetRenderStates(kStates);
    Cache().SetTextureStageStates(1, kStage);
    EXPECT_THAT(m_Device.CallTexts(),
                ElementsAre("SetRenderState(7, 0)", "SetRenderState(28, 1)", "SetTextureStageState(1, 1, 2)"));
    // A row that made no device call must still read back with its value.
    EXPECT_EQ(Cache().GetTextureStageState(1, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_DISABLE));
}

TEST_F(StateCacheTest, AScopeRecordsAStateOnceAndRestoresItWithOneCall)
{
    Cache().PushStates();
    // The default is D3DCMP_LESSEQUAL, 4. The three sets send 1, 2 and 3, but only the first may
    // add a record, because the record has to keep the value from before the scope.
    Cache().SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
    Cache().SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    Cache().SetRenderState(D3DRS_ZFUNC, D3DCMP_EQUAL);
    EXPECT_EQ(Cache().GetScopeDepth(), 1u);
    EXPECT_EQ(Cache().GetRenderStateUndoList().nCount, 1u);
    // The flags are indexed by the state number itself, unlike the undo list, which is filled from
    // index 0.
    EXPECT_TRUE(Cache().GetRenderStateChangedFlags()[D3DRS_ZFUNC]);
    Cache().PopStates();

    // The fourth call is the pop. It writes 4, the value before the first change, and not 2, the
    // value before the last one, and it does so in one step instead of walking back through all
    // three.
    EXPECT_THAT(m_Device.CallTexts(), ElementsAre("SetRenderState(23, 1)", "SetRenderState(23, 2)",
                                                  "SetRenderState(23, 3)", "SetRenderState(23, 4)"));
    EXPECT_EQ(Cache().GetRenderState(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_LESSEQUAL));
}

TEST_F(StateCacheTest, AStateSetBackInsideAScopeIsNotRestored)
{
    Cache().PushStates();
    Cache().SetSamplerState(2, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // The second set returns to the default, D3DTEXF_POINT. When the scope closes, the recorded
    // old value equals the current one, so the list holds just the two calls made inside the scope
    // and no third one from the pop.
    Cache().SetSamplerState(2, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    Cache().PopStates();
    EXPECT_THAT(m_Device.CallTexts(), ElementsAre("SetSamplerState(2, 5, 2)", "SetSamplerState(2, 5, 1)"));
}

TEST_F(StateCacheTest, NestedScopesRestoreTheirOwnValues)
{
    Cache().PushStates();
    // The state goes from 0 to 10 in the outer scope and to 20 in the inner one. Each scope needs
    // its own record of it: if the outer record kept the inner scope from adding one, the inner
    // pop could not return to 10.
    Cache().SetRenderState(D3DRS_ALPHAREF, 10);
    Cache().PushStates();
    Cache().SetRenderState(D3DRS_ALPHAREF, 20);
    // By default a stage's coordinate index is its own number, so the inner pop has to put back 1
    // here and not 0.
    Cache().SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 5);
    m_Device.ClearCalls();

    Cache().PopStates();
    EXPECT_THAT(m_Device.CallTexts(), ElementsAre("SetRenderState(24, 10)", "SetTextureStageState(1, 11, 1)"));
    EXPECT_EQ(Cache().GetRenderState(D3DRS_ALPHAREF), 10u);
    m_Device.ClearCalls();

    // The texture stage state changed only in the inner scope and is already restored, so the
    // outer pop has just the alpha reference to return to 0.
    Cache().PopStates();
    EXPECT_THAT(m_Device.CallTexts(), ElementsAre("SetRenderState(24, 0)"));
    EXPECT_EQ(Cache().GetScopeDepth(), 0u);
}

TEST_F(StateCacheTest, ClosingAScopeRestoresRenderThenStageThenSamplerStates)
{
    Cache().PushStates();
    // The changes are made in the order sampler, stage, render, the reverse of the order expected
    // on closing. This shows that the restore order follows the kind of state and not the order in
    // which the states were set.
    Cache().SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    Cache().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    Cache().SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device.ClearCalls();
    Cache().PopStates();
    EXPECT_THAT(m_Device.CallTexts(),
                ElementsAre("SetRenderState(137, 1)", "SetTextureStageState(0, 1, 4)", "SetSamplerState(0, 1, 1)"));
}

TEST_F(StateCacheTest, AfterAResetTheCacheHoldsTheDeviceDefaults)
{
    // Each of these moves the cache away from a default, so a value that survived the reset would
    // show up below.
    Cache().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Cache().SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    Cache().SetTextureStageState(0, D3DTSS_CONSTANT, 0x12345678);
    ASSERT_TRUE(SUCCEEDED(Cache().LightEnable(0, TRUE)));
    D3DPRESENT_PARAMETERS parameters = WindowedParameters(640, 480);
    // A successful Direct3D reset returns the device's states to their defaults. The cache must
    // follow, because a stale cached value would make it drop a later call that the device needs.
    ASSERT_TRUE(Cache().ResetDevice(&parameters));
    m_Device.ClearCalls();

    // States outside the reset table and the lights come back too.
    Cache().SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    Cache().SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    Cache().SetTextureStageState(0, D3DTSS_CONSTANT, 0);
    // Setting the defaults makes no call, which shows that the cache holds them again. Had it
    // still held D3DCULL_NONE, the first of the three sets would have gone out.
    EXPECT_THAT(m_Device.CallTexts(), IsEmpty());
    EXPECT_FALSE(Cache().IsLightEnabled(0));
    EXPECT_EQ(Cache().GetEnabledLightCount(), 0);

    Cache().SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // Light 0 was enabled before the reset. If the cache still counted it as enabled, this call
    // would be taken for a repeat and the light would stay dark.
    ASSERT_TRUE(SUCCEEDED(Cache().LightEnable(0, TRUE)));
    EXPECT_THAT(m_Device.CallTexts(), ElementsAre("SetRenderState(22, 2)", "LightEnable(0, 1)"));
}

TEST_F(StateCacheTest, AResetGivesTheDeviceTheCachedTransformsAgain)
{
    D3DXMATRIX view;
    D3DXMatrixTranslation(&view, 1.0f, 2.0f, 3.0f);
    // Transforms are treated differently from the states: the cache keeps its matrices over a
    // reset and sends them to the device again, so the caller need not set them a second time.
    Cache().SetTransform(D3DTS_VIEW, &view);
    D3DPRESENT_PARAMETERS parameters = WindowedParameters(640, 480);
    ASSERT_TRUE(Cache().ResetDevice(&parameters));

    D3DMATRIX deviceView;
    // The matrix is read from the device itself first, since the cached copy alone would not show
    // that it was sent again. Both comparisons are byte for byte.
    m_Device.GetTransform(D3DTS_VIEW, &deviceView);
    EXPECT_EQ(0, std::memcmp(&deviceView, &view, sizeof(D3DMATRIX)));
    EXPECT_EQ(0, std::memcmp(Cache().GetTransform(D3DTS_VIEW), &view, sizeof(D3DMATRIX)));
}

TEST_F(StateCacheTest, AFailedResetIsLoggedAndKeepsTheCache)
{
    Cache().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Makes the device answer Reset with this error. The log must then show the error's name and
    // not its number.
    m_Device.SetResult("Reset", D3DERR_DEVICELOST);
    const LogCapture log;
    D3DPRESENT_PARAMETERS parameters = WindowedParameters(640, 480);
    EXPECT_FALSE(Cache().ResetDevice(&parameters));
    EXPECT_EQ(log.Count("FAILED to reset device: D3DERR_DEVICELOST\n"), 1u);
    // A failed reset must not load the defaults: the value set before it is still D3DCULL_NONE and
    // not D3DCULL_CCW.
    EXPECT_EQ(Cache().GetRenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
}

TEST_F(StateCacheTest, DefaultsFollowTheDepthBufferAndThePointSizeLimit)
{
    // The last argument gives a device without a depth buffer, for which the default of
    // D3DRS_ZENABLE is D3DZB_FALSE.
    RecordingDevice device(64, 64, false);
    // The limit has to be changed before SetDevice, because the cache derives its defaults from
    // the caps when the device is attached.
    device.Caps().MaxPointSize = 128.0f;
    Cache().SetDevice(&device);
    EXPECT_EQ(Cache().GetRenderState(D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_FALSE));
    const float fMaxPointSize = 128.0f;
    DWORD nBits;
    // Float states travel as the float's bit pattern in a DWORD. 128.0f is 0x43000000, whereas a
    // numeric cast would give 128, so the bits are copied.
    std::memcpy(&nBits, &fMaxPointSize, sizeof(nBits));
    EXPECT_EQ(Cache().GetRenderState(D3DRS_POINTSIZE_MAX), nBits);
    EXPECT_EQ(Cache().GetRenderState(D3DRS_FOGSTART), 0u);
}

TEST_F(StateCacheTest, AKindWithoutASlotUsesTheSharedSlot)
{
    D3DXMATRIX fifthWorld;
    D3DXMatrixScaling(&fifthWorld, 2.0f, 3.0f, 4.0f);
    // World matrix 4 has the number 256 + 4 = 260. It has no slot of its own in the cache, but the
    // device must still receive it under that number.
    Cache().SetTransform(D3DTS_WORLDMATRIX(4), &fifthWorld);

    ASSERT_THAT(m_Device.CallTexts(), ElementsAre("SetTransform(260)"));
    // Element 5 of the sixteen floats is _22, the y scale.
    EXPECT_EQ(m_Device.Calls()[0].data[5], 3.0f);
    // World matrix 9 was not set, yet it reads back the matrix given for number 4, since both use
    // the same slot. A value read for such a kind may therefore belong to another one.
    EXPECT_EQ(*Cache().GetTransform(D3DTS_WORLDMATRIX(9)), fifthWorld);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // D3DTS_WORLD is world matrix 0 and has its own slot, so the shared slot must not have
    // overwritten it.
    EXPECT_EQ(*Cache().GetTransform(D3DTS_WORLD), identity);
}

TEST_F(StateCacheTest, TheNearPlaneScaleMovesOnlyThePerspectiveNearPlane)
{
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 1.5f, 2.0f, 500.0f);
    Cache().SetTransform(D3DTS_PROJECTION, &projection);
    D3DMATRIX received;
    m_Device.GetTransform(D3DTS_PROJECTION, &received);
    // Before a scale is set, the projection goes to the device bit for bit.
    EXPECT_EQ(0, std::memcmp(&received, &projection, sizeof(D3DMATRIX)));

    // The new scale takes effect at once: the device's projection changes without another
    // SetTransform.
    Cache().SetProjectionNearScale(0.5f);
    m_Device.GetTransform(D3DTS_PROJECTION, &received);
    // For a left-handed perspective matrix, _33 = f / (f - n) and _43 = -n * f / (f - n). Dividing
    // _43 by 1 - _33 gives f, and f * (1 - 1 / _33) gives n. With the scale at 0.5 the near plane
    // moves from 2 to 3, that is 2 * (1 + 0.5), while the far plane stays at 500.
    const float fFar = received._43 / (1.0f - received._33);
    const float fNear = fFar * (1.0f - 1.0f / received._33);
    EXPECT_NEAR(fNear, 3.0f, 1e-3f);
    EXPECT_NEAR(fFar, 500.0f, 0.5f);
    EXPECT_FLOAT_EQ(received._11, projection._11);
    EXPECT_FLOAT_EQ(received._22, projection._22);
    // The cache hands back the matrix as it was set, so a caller that reads it, changes it and
    // sets it again does not apply the scale twice.
    EXPECT_EQ(*Cache().GetTransform(D3DTS_PROJECTION), projection);

    D3DXMATRIX orthographic;
    D3DXMatrixOrthoLH(&orthographic, 640.0f, 480.0f, 1.0f, 100.0f);
    // The scale is still 0.5 here, but an orthographic matrix must pass unchanged.
    Cache().SetTransform(D3DTS_PROJECTION, &orthographic);
    m_Device.GetTransform(D3DTS_PROJECTION, &received);
    EXPECT_EQ(0, std::memcmp(&received, &orthographic, sizeof(D3DMATRIX)));
}

TEST_F(StateCacheTest, LightFlagsAreComparedAsBooleans)
{
    EXPECT_EQ(Cache().LightEnable(3, TRUE), D3D_OK);
    EXPECT_EQ(Cache().LightEnable(3, TRUE), D3D_OK);
    // 2 is as true as TRUE. A plain comparison of the numbers would see a change from 1 to 2 and
    // send a needless second call.
    EXPECT_EQ(Cache().LightEnable(3, 2), D3D_OK);
    EXPECT_THAT(m_Device.CallTexts(), ElementsAre("LightEnable(3, 1)"));
    // The count is of lights that are on, not of calls, so the repeats leave it at 1.
    EXPECT_EQ(Cache().GetEnabledLightCount(), 1);
    EXPECT_TRUE(Cache().IsLightEnabled(3));

    Cache().LightEnable(3, FALSE);
    EXPECT_EQ(Cache().GetEnabledLightCount(), 0);
}

TEST_F(StateCacheTest, ALightChangesTheCacheOnlyWhenTheDeviceTakesIt)
{
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_SPOT;
    light.Range = 42.0f;
    ASSERT_EQ(Cache().SetLight(5, &light), D3D_OK);
    D3DLIGHT9 cached;
    // The light was set but not enabled. The call returns E_FAIL and still fills in the cached
    // light, so a failed result does not mean that the structure was left alone.
    EXPECT_EQ(Cache().GetLight(5, &cached), E_FAIL);
    EXPECT_EQ(cached.Type, D3DLIGHT_SPOT);
    EXPECT_EQ(cached.Range, 42.0f);

    m_Device.SetResult("LightEnable", D3DERR_INVALIDCALL);
    // The refusal is passed back and neither the flag nor the count moves. If the flag were set
    // before the device agreed, the next attempt would look like a repeat and be dropped.
    EXPECT_EQ(Cache().LightEnable(5, TRUE), D3DERR_INVALIDCALL);
    EXPECT_FALSE(Cache().IsLightEnabled(5));
    EXPECT_EQ(Cache().GetEnabledLightCount(), 0);
}

TEST_F(StateCacheTest, OutOfRangeNumbersReachTheDeviceUncachedAndAreLoggedOnce)
{
    const LogCapture log;
    // The second round repeats the same numbers and values. It shows that a call which can't be
    // cached is forwarded again, while its log line is not written again.
    for (int i = 0; i < 2; ++i)
    {
        Cache().SetRenderState(static_cast<D3DRENDERSTATETYPE>(300), 7);
        // Stage 8 and type 33 each go past a different limit. Two such calls in each of two rounds
        // give four device calls but one log line, so the message is written once for the method
        // and not once for each bad number.
        Cache().SetTextureStageState(8, D3DTSS_COLOROP, 7);
        Cache().SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(33), 7);
        // Vertex texture samplers are numbered from 257, far above the pixel samplers, so this
        // valid Direct3D sampler also goes past the cache.
        Cache().SetSamplerState(D3DVERTEXTEXTURESAMPLER1, D3DSAMP_MAGFILTER, 7);
        Cache().SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(14), 7);
        Cache().LightEnable(9, TRUE);
    }
    EXPECT_EQ(m_Device.CountOf("SetRenderState"), 2u);
    EXPECT_EQ(m_Device.CountOf("SetTextureStageState"), 4u);
    EXPECT_EQ(m_Device.CountOf("SetSamplerState"), 4u);
    EXPECT_EQ(m_Device.CountOf("LightEnable"), 2u);
    EXPECT_EQ(log.Count("CDeviceStateCache::SetRenderState: state 300 is beyond the cache"), 1u);
    EXPECT_EQ(log.Count("CDeviceStateCache::SetTextureStageState:"), 1u);
    EXPECT_EQ(log.Count("CDeviceStateCache::SetSamplerState:"), 1u);
    EXPECT_EQ(log.Count("CDeviceStateCache::LightEnable:"), 1u);
    // Reading a number outside the cache gives 0, not the 7 that was sent to the device.
    EXPECT_EQ(Cache().GetRenderState(static_cast<D3DRENDERSTATETYPE>(300)), 0u);
    EXPECT_EQ(Cache().GetTextureStageState(8, D3DTSS_COLOROP), 0u);
    EXPECT_EQ(Cache().GetEnabledLightCount(), 0);
    // Nothing spilled into the neighbouring entries.
    EXPECT_EQ(Cache().GetTextureStageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(Cache().GetTextureStageState(7, D3DTSS_RESULTARG), static_cast<DWORD>(D3DTA_CURRENT));
}

TEST_F(StateCacheTest, ScopesBeyondTheDeepestAndPopsAtTheBaseAreSafe)
{
    const LogCapture log;
    // The deepest level is 10, so 12 scopes are asked for and the last two can't be opened.
    constexpr unsigned kPushes = CDeviceStateCache::kMaxScopeDepth + 2;
    for (unsigned i = 0; i < kPushes; ++i)
    {
        Cache().PushStates();
        // Each push is followed by a different value, 1 to 12, so that a restore from the wrong
        // level would show in the final value.
        Cache().SetRenderState(D3DRS_ALPHAREF, i + 1);
    }
    EXPECT_EQ(Cache().GetScopeDepth(), CDeviceStateCache::kMaxScopeDepth);
    // There is one pop for each push, including the two refused ones. Afterwards the state must be
    // back at 0, its value before the first scope.
    for (unsigned i = 0; i < kPushes; ++i)
        Cache().PopStates();
    EXPECT_EQ(Cache().GetScopeDepth(), 0u);
    EXPECT_EQ(Cache().GetRenderState(D3DRS_ALPHAREF), 0u);

    // With no scope open the unsigned depth must stay at 0 instead of wrapping round. The two
    // extra pops share one log line.
    Cache().PopStates();
    Cache().PopStates();
    EXPECT_EQ(Cache().GetScopeDepth(), 0u);
    EXPECT_EQ(log.Count("CDeviceStateCache::PushStates: more than 10 nested save scopes\n"), 1u);
    EXPECT_EQ(log.Count("CDeviceStateCache::PopStates: no open save scope\n"), 1u);
}

// Adds a camera and one clip plane to the cache. The plane is set but not enabled, so a test has
// to switch it on before the device is to receive it.
class ClipPlaneTest : public StateCacheTest
{
protected:
    void SetUp() override
    {
        // The base class must run first, since it creates the cache used below. The call log is
        // cleared again at the end because the transforms reach the device.
        StateCacheTest::SetUp();
        D3DXMatrixLookAtLH(&m_View, &m_Eye, &m_At, &m_Up);
        D3DXMatrixPerspectiveFovLH(&m_Projection, 1.0f, 4.0f / 3.0f, 1.0f, 100.0f);
        Cache().SetTransform(D3DTS_VIEW, &m_View);
        Cache().SetTransform(D3DTS_PROJECTION, &m_Projection);
        Cache().SetClipPlane(0, m_Plane);
        m_Device.ClearCalls();
    }

    const D3DXVECTOR3 m_Eye{0.0f, 5.0f, -10.0f};
    const D3DXVECTOR3 m_At{0.0f, 0.0f, 0.0f};
    const D3DXVECTOR3 m_Up{0.0f, 1.0f, 0.0f};
    // The plane y = 1.
    const float m_Plane[4] = {0.0f, 1.0f, 0.0f, -1.0f};
    D3DXMATRIX m_View;
    D3DXMATRIX m_Projection;
};

TEST_F(ClipPlaneTest, ADisabledPlaneAsksNothingOfTheDevice)
{
    // No bit of D3DRS_CLIPPLANEENABLE is set, so the update returns false and makes no device call
    // at all.
    EXPECT_FALSE(Cache().UpdateClipPlaneForShader());
    EXPECT_THAT(m_Device.CallTexts(), IsEmpty());
}

TEST_F(ClipPlaneTest, TheClipSpacePlaneHoldsTheWorldPlanesPoints)
{
    ASSERT_TRUE(Cache().UpdateClipSpacePlane());
    // The first call worked out the plane. Nothing it depends on has changed since, so the second
    // call reports that there was nothing to update.
    EXPECT_FALSE(Cache().UpdateClipSpacePlane());
    const D3DXPLANE clip(Cache().GetClipSpacePlane());
    // Direct3D matrices act on row vectors, so the view comes first and the projection second.
    const D3DXMATRIX viewProjection = m_View * m_Projection;
    // All three points have y = 1 and so lie on the world plane. Their clip-space positions must
    // give a dot product of 0 with the transformed plane. This holds whatever the plane's length,
    // so the test does not depend on how it is scaled.
    for (const D3DXVECTOR3& point : {D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(3, 1, 7), D3DXVECTOR3(-5, 1, 2)})
    {
        D3DXVECTOR4 clipPoint;
        D3DXVec3Transform(&clipPoint, &point, &viewProjection);
        EXPECT_NEAR(D3DXPlaneDot(&clip, &clipPoint), 0.0f, 1e-3f);
    }
}

TEST_F(ClipPlaneTest, TheDeviceGetsThePlaneInTheSpaceOfTheBoundProcessing)
{
    // Bit 0 stands for plane 0, so the value 1 enables the plane set by the fixture.
    Cache().SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    // Without a vertex shader Direct3D takes clip planes in world space. The plane goes out
    // exactly as it was set, and the result is false although a device call was made.
    EXPECT_FALSE(Cache().UpdateClipPlaneForShader());
    ASSERT_EQ(m_Device.CountOf("SetClipPlane"), 1u);
    EXPECT_EQ(m_Device.Calls().back().data, std::vector<float>(m_Plane, m_Plane + 4));

    // The smallest shader code there is: a version token followed by the end token.
    const DWORD code[] = {D3DVS_VERSION(2, 0), 0x0000FFFF};
    ComPtr<IDirect3DVertexShader9> pShader;
    ASSERT_TRUE(SUCCEEDED(m_Device.CreateVertexShader(code, pShader.GetAddressOf())));
    // The shader is bound on the device and not through the cache, and the next update must still
    // notice it.
    m_Device.SetVertexShader(pShader.Get());
    // With a vertex shader bound, Direct3D expects clip planes in clip space, so the transformed
    // plane is sent although the plane itself has not changed.
    EXPECT_TRUE(Cache().UpdateClipPlaneForShader());
    EXPECT_EQ(m_Device.Calls().back().data,
              std::vector<float>(Cache().GetClipSpacePlane(), Cache().GetClipSpacePlane() + 4));
    EXPECT_FALSE(Cache().UpdateClipPlaneForShader());
    m_Device.SetVertexShader(nullptr);
}

TEST_F(StateCacheTest, CountersAddWhatWasCreated)
{
    ComPtr<IDirect3DVertexBuffer9> pVertices;
    ComPtr<IDirect3DIndexBuffer9> pIndices;
    ASSERT_EQ(Cache().CreateVertexBuffer(4000, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, pVertices.GetAddressOf()), D3D_OK);
    ASSERT_EQ(Cache().CreateIndexBuffer(600, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, pIndices.GetAddressOf()), D3D_OK);
    EXPECT_EQ(Cache().GetVertexBufferMemory(), 4000);
    EXPECT_EQ(Cache().GetIndexBufferMemory(), 600);
    EXPECT_EQ(Cache().GetTotalMemory(), 4600);

    // The counter follows the number of bytes the caller reports, not the life of the buffer:
    // pVertices still holds its buffer here.
    Cache().ReleaseVertexBufferBytes(4000);
    EXPECT_EQ(Cache().GetVertexBufferMemory(), 0);
    EXPECT_EQ(Cache().GetTotalMemory(), 600);

    struct Failure
    {
        const char* name;
        HRESULT hr;
    };
    // Creation can go wrong with an error code or with a success code and no object. Neither may
    // be counted, so a check of the result alone would not be enough.
    for (const Failure& failure : {Failure{"fails", E_OUTOFMEMORY}, Failure{"succeeds with no object", D3D_OK}})
    {
        SCOPED_TRACE(failure.name);
        m_Device.SetResult("CreateVertexBuffer", failure.hr);
        m_Device.SetResult("CreateTexture", failure.hr);
        ComPtr<IDirect3DVertexBuffer9> pNone;
        ComPtr<IDirect3DTexture9> pNoTexture;
        EXPECT_EQ(Cache().CreateVertexBuffer(100, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, pNone.GetAddressOf()), failure.hr);
        EXPECT_EQ(Cache().CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, pNoTexture.GetAddressOf()),
                  failure.hr);
        // Counting the failed calls would add 100 bytes for the buffer and 64 * 64 * 4 = 16384 for
        // the texture. The total has to stay at the 600 bytes of the index buffer.
        EXPECT_EQ(Cache().GetTotalMemory(), 600);
    }
}

TEST(StateCacheWithoutDevice, StaysSafe)
{
    CDeviceStateCache cache;
    // Even before a device is attached the caps pointer can be read; it leads to caps that hold
    // zeros.
    const D3DCAPS9* pCaps = cache.GetDeviceCaps();
    ASSERT_NE(pCaps, nullptr);
    EXPECT_EQ(pCaps->MaxActiveLights, 0u);

    // A device's caps do not outlive it.
    RecordingDevice device;
    cache.SetDevice(&device);
    EXPECT_NE(cache.GetDeviceCaps()->MaxActiveLights, 0u);
    // Detaching must bring the zero caps back, or callers would go on using the limits of a device
    // that is no longer attached.
    cache.SetDevice(nullptr);
    EXPECT_EQ(cache.GetDeviceCaps()->MaxActiveLights, 0u);

    // From here on there is no device. State changes, scopes and transforms must still run
    // through, while the calls that need a device report failure through their results.
    cache.SetRenderState(D3DRS_LIGHTING, FALSE);
    cache.PushStates();
    cache.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    cache.PopStates();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    cache.SetTransform(D3DTS_WORLD, &identity);
    ComPtr<IDirect3DTexture9> pTexture;
    EXPECT_EQ(cache.CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, pTexture.GetAddressOf()),
              D3DERR_INVALIDCALL);
    EXPECT_FALSE(SUCCEEDED(cache.LightEnable(0, TRUE)));
    EXPECT_FALSE(cache.ResetDevice(nullptr));
}
} // namespace
