// Cameras: the projection read back from a pack, the display-aspect rules,
// views from a world matrix or a target, the eased field of view, the axis
// swap, and Apply on the recording device.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/DXUtil.h"
#include "Engine/Scene/Camera.h"
#include "SceneNodeTestSupport.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"

using namespace SceneNodeTestSupport;

namespace
{
constexpr float kPi = 3.14159265358979f;

// The object gets a single identity matrix frame, so a test varies nothing but the projection.
ScenePack::Camera CameraMessage(const D3DXMATRIX& projection)
{
    ScenePack::Camera message;
    message.mutable_object()->set_name("Camera01");
    SetValues(*message.mutable_object()->add_matrixframe()->mutable_matrix(), Translation(0, 0, 0));
    SetValues(*message.mutable_projectionmatrix(), projection);
    return message;
}

// The tolerance grows with the expected element but never falls below fRelative itself: with 1e-4,
// an element of 5000 may differ by 0.5 and one of 0.01 by 0.0001. A tolerance of 0 demands
// equality.
void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float fRelative)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], fRelative * std::max(1.0f, std::fabs(b[i]))) << "element " << i;
}

// The scene's camera matrix: looking along its -Z with +Y up (as packgen writes it).
D3DXMATRIX CameraWorld(const D3DXVECTOR3& eye, const D3DXVECTOR3& target)
{
    // Right is forward x Z and up is right x forward: looking along (0, 1, 0) gives right (1, 0,
    // 0) and up (0, 0, 1). Eye and target must not lie straight above one another, since the first
    // cross product would be zero.
    D3DXVECTOR3 forward = target - eye, right, up;
    D3DXVec3Normalize(&forward, &forward);
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXVec3Cross(&right, &forward, &z);
    D3DXVec3Normalize(&right, &right);
    D3DXVec3Cross(&up, &right, &forward);
    return D3DXMATRIX(right.x, right.y, right.z, 0, up.x, up.y, up.z, 0, -forward.x, -forward.y, -forward.z, 0, eye.x,
                      eye.y, eye.z, 1);
}

// The screen aspect is static and shared by all cameras. It is set before and after each test, so
// that a test which changes it does not affect the next one.
class CameraTest : public DrivenClockTest
{
protected:
    void SetUp() override
    {
        DrivenClockTest::SetUp();
        Camera::SetScreenAspect(16.0f / 9.0f);
    }
    void TearDown() override
    {
        Camera::SetScreenAspect(16.0f / 9.0f);
        DrivenClockTest::TearDown();
    }
};
} // namespace

TEST_F(CameraTest, PackProjectionsRoundTrip)
{
    for (const float fDegrees : {26.0f, 40.0f, 58.0f})
        for (const float fNear : {100.0f, 1000.0f})
        {
            SCOPED_TRACE(testing::Message() << fDegrees << " degrees, near " << fNear);
            D3DXMATRIX projection;
            // The far distance is hard to read back: m33 is far / (far - near), about 1.0001 for
            // near 100, so it rests on a small difference between floats close to 1. Hence the
            // tolerances relative to the distances.
            D3DXMatrixPerspectiveFovLH(&projection, fDegrees * kPi / 180, 16.0f / 9.0f, fNear, 1e6f);
            const Camera camera(CameraMessage(projection));
            EXPECT_NEAR(camera.GetFov(), fDegrees * kPi / 180, 1e-5f);
            EXPECT_NEAR(camera.GetAspect(), 16.0f / 9.0f, 1e-5f);
            EXPECT_NEAR(camera.GetNear(), fNear, fNear * 2e-3f);
            EXPECT_NEAR(camera.GetFar(), 1e6f, 1e6f * 1e-4f);
            EXPECT_FALSE(camera.IsOrthographic());
            ExpectMatrixNear(camera.GetProjectionMatrix(), projection, 1e-3f);
        }

    D3DXMATRIX ortho;
    // Here m11 is 2 / width and m22 is 2 / height, so 400 is read back from 0.005.
    D3DXMatrixOrthoLH(&ortho, 400, 300, 1, 1000);
    const Camera top(CameraMessage(ortho));
    EXPECT_TRUE(top.IsOrthographic());
    EXPECT_NEAR(top.GetOrthoWidth(), 400, 1e-2f);
    EXPECT_NEAR(top.GetOrthoHeight(), 300, 1e-2f);
    EXPECT_NEAR(top.GetNear(), 1, 1e-4f);
    EXPECT_NEAR(top.GetFar(), 1000, 1e-2f);
    ExpectMatrixNear(top.GetProjectionMatrix(), ortho, 1e-4f);
}

TEST_F(CameraTest, ProjectionsNoCameraCanHaveGiveTheDefaults)
{
    D3DXMATRIX good;
    D3DXMatrixPerspectiveFovLH(&good, 0.8f, 16.0f / 9.0f, 100, 1e6f);
    struct Case
    {
        const char* name;
        int nElement;
        float fValue;
    };
    // The index counts row by row: 0 is _11, 5 is _22, 10 is _33 and 14 is _43. An _33 of 1 would
    // put the far plane at infinity, an _22 of -1 means an angle of 3/2 pi, and an _43 of 50 puts
    // the near plane at about -50.
    const Case cases[] = {
        {"m11 = 0", 0, 0.0f},        {"m22 = 0", 5, 0.0f}, {"m33 = 0", 10, 0.0f},
        {"m33 = 1", 10, 1.0f},       {"NaN", 14, NAN},     {"field of view past pi", 5, -1.0f},
        {"near below 0", 14, 50.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        D3DXMATRIX bad = good;
        bad[c.nElement] = c.fValue;
        // The capture has to exist before the camera, whose constructor writes the message.
        LogCapture log;
        const Camera camera(CameraMessage(bad));
        EXPECT_EQ(log.Count("Camera \"Camera01\": its projection fits no camera; the defaults are used\n"), 1u);
        // One bad element discards the whole projection: all four values return to the defaults,
        // including those that could still have been read.
        EXPECT_EQ(camera.GetFov(), Camera::kDefaultFov);
        EXPECT_EQ(camera.GetNear(), Camera::kDefaultNear);
        EXPECT_EQ(camera.GetFar(), Camera::kDefaultFar);
        EXPECT_EQ(camera.GetAspect(), Camera::kDefaultAspect);
    }
}

TEST_F(CameraTest, DisplayAspectAndFixedFourThree)
{
    Camera camera("Camera");
    Camera::SetScreenAspect(4.0f / 3.0f);
    camera.SetFov(kPi / 2);
    EXPECT_FLOAT_EQ(camera.GetEffectiveFov(), kPi / 2) << "a 4:3 camera on a 4:3 display";

    Camera::SetScreenAspect(1.25f);
    camera.SetFov(kPi / 2);
    // The tangent of half of 90 degrees is 1, so only the ratio of the aspects remains: 1.25 /
    // 1.3333 = 0.9375, which gives about 86.3 degrees.
    const float fExpected = 2 * std::atan(1.25f / 1.3333334f);
    EXPECT_FLOAT_EQ(camera.GetEffectiveFov(), fExpected);
    EXPECT_NEAR(camera.GetProjectionMatrix()._22, 1 / std::tan(fExpected / 2), 1e-5f);
    Camera::SetScreenAspect(0.0f);
    EXPECT_EQ(Camera::GetScreenAspect(), 1.25f) << "ignored";

    Camera::SetScreenAspect(16.0f / 9.0f);
    camera.SetAspect(16.0f / 9.0f);
    camera.SetFov(1.0f);
    camera.SetFixedAspect(true);
    // The width stays that of a 4:3 picture while the display is 16:9. The half angle's tangent
    // falls from 0.546 to 0.410, and the field of view from 1 to about 0.78 radians.
    const float fFixed = 2 * std::atan2(std::tan(0.5f) * 1.3333334f, 16.0f / 9.0f);
    EXPECT_NEAR(camera.GetProjectionMatrix()._22, 1 / std::tan(fFixed / 2), 1e-5f);
}

TEST_F(CameraTest, TargetAndWorldMatrixCamerasAgree)
{
    const D3DXVECTOR3 eye(300, -400, 250), target(-20, 50, 10);
    Object root("Root");
    Camera byMatrix("ByMatrix"), byTarget("ByTarget");
    root.AddChild(&byMatrix);
    root.AddChild(&byTarget);
    byMatrix.SetLocalMatrix(CameraWorld(eye, target));
    // This camera gets a position and no rotation, so its view direction can come only from the
    // target point.
    byTarget.SetLocalMatrix(Translation(eye.x, eye.y, eye.z));
    byTarget.SetTargetPoint(target.x, target.y, target.z);
    // World matrices are brought up to date first, since the views are built from them.
    root.UpdateHierarchy();
    byMatrix.UpdateView();
    byTarget.UpdateView();
    ExpectMatrixNear(byTarget.GetViewMatrix(), byMatrix.GetViewMatrix(), 1e-4f);

    D3DXVECTOR3 inView;
    D3DXVec3TransformCoord(&inView, &target, &byTarget.GetViewMatrix());
    // The target must lie on the view axis, at x and y of 0 and, in a left-handed view, at
    // positive z.
    EXPECT_NEAR(inView.x, 0, 1e-2f);
    EXPECT_NEAR(inView.y, 0, 1e-2f);
    EXPECT_GT(inView.z, 0) << "in front";
    // The camera looks down at about 23.5 degrees, whose cosine of 0.917 is the expected z of its
    // up vector.
    EXPECT_NEAR(byTarget.GetUp().z, 0.9f, 0.1f) << "the scene's +Z is up on screen";
    const D3DXVECTOR3 direction = byTarget.GetDirection();
    D3DXVECTOR3 toTarget = target - eye;
    D3DXVec3Normalize(&toTarget, &toTarget);
    EXPECT_NEAR(D3DXVec3Dot(&direction, &toTarget), 1.0f, 1e-4f);
}

TEST_F(CameraTest, FieldOfViewChangesAtOnceOrEased)
{
    Camera camera("Camera");
    camera.SetFov(1.0f, 0.0f);
    EXPECT_EQ(camera.GetFov(), 1.0f);

    camera.SetFov(0.5f, 2.0f);
    // No time has passed since SetFov, so the first update still gives the old angle.
    camera.UpdateView();
    EXPECT_FLOAT_EQ(camera.GetFov(), 1.0f);
    // After one of two seconds the cosine weight is (1 - cos(pi / 2)) / 2 = 0.5, halfway from 1.0
    // to 0.5.
    Advance(1.0f);
    camera.UpdateView();
    EXPECT_NEAR(camera.GetFov(), 0.75f, 1e-5f) << "the cosine curve's middle";
    // Now 2.5 seconds have passed, more than the duration, and the value must stop at the target
    // without overshooting.
    Advance(1.5f);
    camera.UpdateView();
    EXPECT_EQ(camera.GetFov(), 0.5f) << "exactly the target";
}

TEST_F(CameraTest, AxisSwapEulerAnglesAndTheProgramWideValues)
{
    Object root("Root");
    Camera camera("Camera");
    root.AddChild(&camera);
    camera.SetAxisSwap(true);
    camera.SetPosition(1, 2, 3);
    // With the swap on, (1, 2, 3) is stored as (1, 3, 2), and GetWorldPosition swaps it back.
    EXPECT_EQ(camera.GetLocalMatrix()._42, 3.0f);
    EXPECT_EQ(camera.GetLocalMatrix()._43, 2.0f);
    root.UpdateHierarchy();
    const D3DXVECTOR3 position = *camera.GetWorldPosition();
    EXPECT_EQ(position, D3DXVECTOR3(1, 2, 3));

    D3DXMATRIX pole;
    D3DXMatrixRotationY(&pole, -kPi / 2);
    // Set to exactly 1 so that rounding in the rotation cannot move the matrix off the pole. There
    // the first and third angles turn about the same axis, so GetEulerAngles returns false and
    // leaves the third at 0.
    pole._13 = 1.0f;
    camera.SetAxisSwap(false);
    camera.SetLocalMatrix(pole);
    root.UpdateHierarchy();
    float a, b, c;
    EXPECT_FALSE(camera.GetEulerAngles(a, b, c));
    EXPECT_FLOAT_EQ(b, kPi / 2);
    EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(camera.GetTargetPoint(), D3DXVECTOR3(0, 0, 0));

    EXPECT_EQ(Camera::GetCurrentCameraUp(), D3DXVECTOR3(0, 0, 1)) << "no scene camera";
    // The copy takes over the parent but none of the children.
    auto pCopy = std::make_unique<Camera>(camera, "Copy");
    EXPECT_TRUE(pCopy->GetChildren().empty());
    EXPECT_EQ(pCopy->GetParent(), &root);
    Camera::SetSceneCamera(pCopy.get());
    RecordingDevice device;
    // Apply is given no device below and works through the cache, which therefore needs one first.
    CDeviceStateCache::Instance().SetDevice(&device);
    pCopy->Apply(nullptr);
    EXPECT_EQ(Camera::GetCurrentCamera(), pCopy.get());
    pCopy.reset();
    // The current and the scene camera are held as plain pointers; destroying the camera has to
    // reset both, or they would dangle.
    EXPECT_EQ(Camera::GetCurrentCamera(), nullptr);
    EXPECT_EQ(Camera::GetSceneCamera(), nullptr);
    EXPECT_EQ(root.GetChildren().size(), 1u);
    CDeviceStateCache::Instance().SetDevice(nullptr);
}

TEST_F(CameraTest, ApplySetsViewAndProjectionAndPlanesClipLikeTheProjection)
{
    RecordingDevice device;
    CDeviceStateCache::Instance().SetDevice(&device);
    // Drops whatever SetDevice recorded, so the count below covers Apply alone.
    device.ClearCalls();
    Object root("Root");
    Camera camera("Camera");
    root.AddChild(&camera);
    camera.SetAspect(16.0f / 9.0f);
    camera.SetFov(0.9f);
    camera.SetNear(100);
    camera.SetFar(5000);
    camera.SetLocalMatrix(CameraWorld(D3DXVECTOR3(0, -1000, 300), D3DXVECTOR3(0, 0, 0)));
    root.UpdateHierarchy();
    camera.Apply(nullptr);

    const std::vector<std::string> calls = device.CallTexts();
    ASSERT_EQ(calls.size(), 2u) << "view and projection, nothing else";
    // 2 is D3DTS_VIEW and 3 is D3DTS_PROJECTION.
    EXPECT_EQ(calls[0], "SetTransform(2)");
    EXPECT_EQ(calls[1], "SetTransform(3)");
    ExpectMatrixNear(*reinterpret_cast<const D3DXMATRIX*>(device.Calls()[0].data.data()), camera.GetViewMatrix(), 0);
    CDeviceStateCache::Instance().SetDevice(nullptr);

    // Direct3D multiplies row vectors from the left, so the view comes first.
    const D3DXMATRIX viewProjection = camera.GetViewMatrix() * camera.GetProjectionMatrix();
    // The fixed seed yields the same points on every run, so a failure can be repeated.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> along(-6000, 6000);
    int nInside = 0;
    for (int i = 0; i < 5000; ++i)
    {
        const D3DXVECTOR3 point(along(random), along(random), along(random) / 4);
        D3DXVECTOR4 clip;
        D3DXVec3Transform(&clip, &point, &viewProjection);
        // Direct3D keeps a point if x and y lie within -w..w and z within 0..w; w at or below 0
        // means it is not in front of the camera.
        const bool bClipped =
            clip.w <= 0 || std::fabs(clip.x) > clip.w || std::fabs(clip.y) > clip.w || clip.z < 0 || clip.z > clip.w;
        // The planes are static and stem from the Apply above, so they must agree with this
        // camera's matrices for each point.
        EXPECT_EQ(DXUtil::IsPointInPlanes(Camera::GetCurrentFrustumPlanes(), point), !bClipped);
        nInside += !bClipped;
    }
    // Without enough points inside, planes that reject everything would pass the loop almost
    // unnoticed.
    EXPECT_GT(nInside, 100);
}
