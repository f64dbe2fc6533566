/*
 * Checks the camera and light nodes against matrices and numbers worked out beside them. The
 * CameraTest cases use one fresh camera each, made by MakeCamera and destroyed in TearDown, while
 * the bridge test puts a recording native node under the wrapper to see which arguments arrive.
 * The light tests start from a new light, then pass it through two view cameras and a shadow
 * camera. Matrices are compared byte for byte, so an expected matrix has to be built by the same
 * helper and from the same inputs as the node's own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "SceneTestNodes.h"
#include "SystemLayer/highend/zel/CameraNode.h"
#include "SystemLayer/highend/zel/LightNode.h"

namespace {

using namespace scenetest;

// A native camera that notes the arguments its wrapper hands on.
class NotingCamera : public IWin32CameraNode {
public:
    void SetPerspective(float fovy, float aspect, float zNear, float zFar) override {
        // Noted before the base class runs, so got holds the arguments exactly as they arrived.
        got = {fovy, aspect, zNear, zFar};
        IWin32CameraNode::SetPerspective(fovy, aspect, zNear, zFar);
    }
    bool IsSphereInFrustum(float x, float y, float z, float radius) const override {
        got = {x, y, z, radius};
        return IWin32CameraNode::IsSphereInFrustum(x, y, z, radius);
    }
    // Only notes the frame count; the base update is not run, so this camera renews nothing here.
    void Update(float frames) override { got = {frames}; }
    // Mutable because the const sphere test writes it too. Each call replaces the whole vector, so
    // its length also tells which call came last.
    mutable std::vector<float> got;
};

class CameraTest : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so the tests use camera_
    // without checking it again.
    void SetUp() override { ASSERT_NE(camera_, nullptr); }
    void TearDown() override { CCameraNode::Destroy(&camera_); }
    CCameraNode* camera_ = MakeCamera();
};

TEST_F(CameraTest, PerspectiveFrustumHoldsPointsInFrontWithinRange) {
    struct Case {
        float x, y, z;
        bool inside;
    };
    // The camera looks down negative z. Depths -0.01 and -100 are expected to count as inside,
    // while -100.5 is past the far end and +1 is behind the eye.
    for (const Case& c : {Case{0, 0, -1, true}, Case{0, 0, 1, false}, Case{0, 0, -100.5f, false},
                          Case{0, 0, -0.01f, true}, Case{0, 0, -100, true}}) {
        EXPECT_EQ(camera_->IsPointInFrustum(c.x, c.y, c.z), c.inside) << c.z;
        const float point[3] = {c.x, c.y, c.z};
        EXPECT_EQ(camera_->IsPointInFrustum(point), c.inside) << c.z;
    }
    // A sphere outside the far plane by exactly its radius still counts as inside.
    EXPECT_TRUE(camera_->IsSphereInFrustum(0, 0, -102, 2));
    // The centre is 2.5 beyond the far plane at 100 and the radius is 2, which leaves a gap of
    // 0.5.
    EXPECT_FALSE(camera_->IsSphereInFrustum(0, 0, -102.5f, 2));
}

TEST_F(CameraTest, OrthographicBoxOnlyOutsidePerspectiveMode) {
    // Copied by value, because the getter returns a pointer and the compare below needs the matrix
    // as it was before SetOrtho.
    const Matrix44 perspective = *camera_->GetProjectionMatrix();
    camera_->SetOrtho(-1, 1, -1, 1);
    EXPECT_EQ(0, std::memcmp(camera_->GetProjectionMatrix(), &perspective, sizeof perspective));
    // x = 2 is outside the box from -1 to 1 just requested, so a hit proves that the ignored call
    // left the planes alone too.
    EXPECT_TRUE(camera_->IsPointInFrustum(2, 0, -10)) << "the perspective planes stay";

    // The mode must be switched first, or SetOrtho is ignored as above. Near and far are set
    // before it as well, since SetOrtho takes only the four sides.
    camera_->SetPerspectiveMode(false);
    camera_->SetNear(0.001f);
    camera_->SetFar(1000.0f);
    camera_->SetOrtho(-1, 1, -1, 1);
    Matrix44 ortho;
    Matrix44Ortho(&ortho, -1, 1, -1, 1, 0.001f, 1000.0f);
    EXPECT_EQ(0, std::memcmp(camera_->GetProjectionMatrix(), &ortho, sizeof ortho));
    EXPECT_TRUE(camera_->IsPointInFrustum(0.5f, 0.5f, -10));
    EXPECT_FALSE(camera_->IsPointInFrustum(2, 0, -10));
    EXPECT_TRUE(camera_->IsPointInFrustum(1, 0, -10)) << "on the plane is inside";
}

TEST_F(CameraTest, UpdateRenewsViewProjectionAndDirectionIsNormalised) {
    // Eye and target are 5 apart, so a direction z of 1 rather than 5 shows the normalising.
    camera_->SetLookAt(0, 0, 0, 0, 0, 5, 0, 1, 0);
    float direction[3] = {};
    camera_->GetDirection(direction);
    EXPECT_FLOAT_EQ(direction[2], 1.0f);
    EXPECT_FLOAT_EQ(direction[0], 0.0f);
    // A null output pointer has to be tolerated.
    camera_->GetDirection(nullptr);
    Matrix44 expected;
    Matrix44Mul(&expected, camera_->GetProjectionMatrix(), camera_->GetViewMatrix());
    // SetLookAt has already changed the view matrix, but the stored product stays old until an
    // update renews it.
    EXPECT_NE(0, std::memcmp(camera_->GetViewProjectionMatrix(), &expected, sizeof expected));
    camera_->UpdateMicroseconds(nullptr, 16000);
    EXPECT_EQ(0, std::memcmp(camera_->GetViewProjectionMatrix(), &expected, sizeof expected));
}

TEST(CameraBridgeTest, ForwardsArgumentsUnchangedAndVectorFormsToThreeFloats) {
    // Declared before the wrapper that points to it, so it is destroyed after the wrapper.
    NotingCamera native;
    CCameraNode camera(&native);
    camera.SetPerspective(kPi / 4.0f, 16.0f / 9.0f, 0.01f, 100.0f);
    EXPECT_EQ(native.got, (std::vector<float>{kPi / 4.0f, 16.0f / 9.0f, 0.01f, 100.0f}));
    const float at[3] = {0.25f, -0.5f, -3.0f};
    // Both forms note the same four values, so got reads the same whichever call ran last.
    EXPECT_EQ(camera.IsSphereInFrustum(at, 0.75f), camera.IsSphereInFrustum(0.25f, -0.5f, -3.0f, 0.75f));
    EXPECT_EQ(native.got, (std::vector<float>{0.25f, -0.5f, -3.0f, 0.75f}));
    // 32000 microseconds arrive as 2 frames, that is 16000 to a frame.
    camera.UpdateMicroseconds(nullptr, 32000);
    EXPECT_EQ(native.got, (std::vector<float>{2.0f})) << "the scene form drops the scene";
}

TEST(LightTest, ANewLightAndItsSetters) {
    CLightNode* light = CLightNode::Create();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetKind(), 0);
    EXPECT_FALSE(light->IsEnabled());
    const float* direction = light->GetDirection();
    EXPECT_EQ((std::vector<float>(direction, direction + 3)), (std::vector<float>{0, 0, -1}));
    // The 3-4-5 triangle gives 5 only if the light's own position starts at the origin.
    EXPECT_FLOAT_EQ(light->DistanceTo(3, 4, 0), 5.0f);

    light->SetValuesCD(0.5f, 0.25f);
    auto* native = static_cast<IWin32LightNode*>(light->GetNative());
    EXPECT_EQ(native->GetValueC(), 0.5f);
    EXPECT_EQ(native->GetValueD(), 0.25f);
    light->SetPosition(7, 7, 7);
    EXPECT_EQ(light->GetLightPosition()[0], 0.0f) << "the node's position is not the light's";
    CLightNode::Destroy(&light);
    EXPECT_EQ(light, nullptr);
}

TEST(LightTest, TransformsIntoViewAndAimsTheShadowCamera) {
    CLightNode* light = CLightNode::Create();
    CCameraNode* view = MakeCamera();
    CCameraNode* shadow = MakeCamera();
    ASSERT_TRUE(light && view && shadow);

    light->SetLightPosition(0, 100, 0);
    // Length 2 on purpose: the view direction must come out as (0, -1, 0).
    light->SetDirection(0, -2, 0);
    light->TransformToView(view);  // identity view
    EXPECT_EQ((std::vector<float>(light->GetViewPosition(), light->GetViewPosition() + 3)),
              (std::vector<float>{0, 100, 0}));
    EXPECT_EQ((std::vector<float>(light->GetViewDirection(), light->GetViewDirection() + 3)),
              (std::vector<float>{0, -1, 0}));
    // Switched off beforehand, so that the projection check below can show SetupShadowCamera
    // switching it on again.
    shadow->SetPerspectiveMode(false);
    light->SetupShadowCamera(shadow);
    float eye[3], target[3];
    shadow->GetEye(eye);
    shadow->GetTarget(target);
    EXPECT_EQ((std::vector<float>(eye, eye + 3)), (std::vector<float>{0, 100, 0}));
    // The target is the eye plus the unit direction: 100 - 1 = 99. The unnormalised direction
    // would give 98.
    EXPECT_EQ((std::vector<float>(target, target + 3)), (std::vector<float>{0, 99, 0}));
    Matrix44 lookAt;
    const float up[3] = {0, 1, 0};
    Matrix44LookAt(&lookAt, eye, target, up);
    EXPECT_EQ(0, std::memcmp(shadow->GetViewMatrix(), &lookAt, sizeof lookAt));
    Matrix44 perspective;
    Matrix44Perspective(&perspective, kPi / 4.0f, 16.0f / 9.0f, 0.01f, 100.0f);
    EXPECT_EQ(0, std::memcmp(shadow->GetProjectionMatrix(), &perspective, sizeof perspective))
        << "perspective mode back on";

    light->SetLightPosition(0, 0, 0);
    light->SetDirection(0, 0, -1);
    view->SetLookAt(0, 0, 5, 0, 0, 4, 0, 1, 0);  // a view translating by (0, 0, -5)
    light->TransformToView(view);
    EXPECT_EQ((std::vector<float>(light->GetViewPosition(), light->GetViewPosition() + 3)),
              (std::vector<float>{0, 0, -5}));
    // The position moved by -5 but the direction did not: directions take the view's rotation
    // only.
    EXPECT_EQ((std::vector<float>(light->GetViewDirection(), light->GetViewDirection() + 3)),
              (std::vector<float>{0, 0, -1}));
    // Both calls must accept a null camera.
    light->TransformToView(nullptr);
    light->SetupShadowCamera(nullptr);

    CLightNode::Destroy(&light);
    CCameraNode::Destroy(&view);
    CCameraNode::Destroy(&shadow);
}

}  // namespace
