/*
 * Checks how a scene updates and draws its tree of nodes, and how it keeps its cameras and lights.
 * The fixture gives each test a scene, a camera and a recording device, but the camera becomes
 * current only when a test sets it, and until then nothing below the root is drawn. Counting nodes
 * write their draws into the shared log, whose order shows which nodes were visited and when.
 * Updates pass the device's frame delta down and, given a camera, set each node's view depth, the
 * key for sorting children.
 */
#include "SystemLayer/highend/zel/SceneNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "SceneTestNodes.h"
#include "SystemLayer/highend/zel/LightNode.h"
#include "SystemLayer/highend/zel/Scene.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

using namespace scenetest;
using Log = std::vector<std::string>;

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Rendering works on the graphics layer's matrix stack, so it has to exist before a test
        // draws.
        ASSERT_TRUE(EnsureMatrixStack());
        scene_ = CreateScene();
        ASSERT_NE(scene_, nullptr);
        camera_ = MakeCamera();
        ASSERT_NE(camera_, nullptr);
    }
    void TearDown() override {
        // The test destroys its camera itself, whether or not the scene was given it.
        CCameraNode::Destroy(&camera_);
        DestroyScene(scene_);
    }

    // The second value is the frame delta that nodes receive in an update.
    velmora::test::RecordingGraphicsDevice device_{60.0f, 2.0f};
    CScene* scene_ = nullptr;
    CCameraNode* camera_ = nullptr;
    Log log_;
};

TEST_F(SceneTest, CullModesDecideDrawsAndChildrenAreAlwaysVisited) {
    CountingNode always(&log_, "always"), never(&log_, "never"), child(&log_, "child"), far(&log_, "far"),
        near(&log_, "near");
    always.SetCullMode(kCullAlwaysInView);
    const Matrix44 wayBehind = Translation(0, 0, 50);
    // Far behind the camera, so only the cull mode can get this node drawn.
    always.SetLocalMatrix(&wayBehind, nullptr);
    never.SetCullMode(kCullNeverInView);
    child.SetCullMode(kCullAlwaysInView);
    // The parent is never drawn, yet its child is: culling a node does not cut off the nodes below
    // it.
    never.AddChild(&child);
    // The camera looks along -z, so z = 5 lies behind it and z = -5 in front.
    const Matrix44 behind = Translation(0, 0, 5), ahead = Translation(0, 0, -5);
    far.SetLocalMatrix(&behind, nullptr);
    near.SetLocalMatrix(&ahead, nullptr);
    for (CSceneNodeBase* node : {&always, &never, &far, &near}) scene_->AddNode(node);

    scene_->Render();
    EXPECT_TRUE(log_.empty()) << "no current camera: nothing below the root";

    scene_->SetCurrentCamera(camera_);
    scene_->Render();
    EXPECT_EQ(log_, (Log{"draw always", "draw child", "draw near"}));
}

TEST_F(SceneTest, DrawingLeavesTheMatrixStackWhereItWas) {
    CountingNode parent(&log_, "parent"), child(&log_, "child");
    parent.SetCullMode(kCullAlwaysInView);
    parent.AddChild(&child);
    scene_->AddNode(&parent);
    scene_->SetCurrentCamera(camera_);
    Matrix44 before, after;
    ASSERT_TRUE(gfxGetMatrixStack()->CopyTop(&before));
    scene_->Render();
    ASSERT_TRUE(gfxGetMatrixStack()->CopyTop(&after));
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));
    Matrix44 view;
    // The stack's top is restored, but the view matrix stays set to the camera's after the render.
    ASSERT_TRUE(gfxGetMatrixStack()->CopyMatrix(kMatrixView, &view));
    EXPECT_EQ(0, std::memcmp(&view, camera_->GetViewMatrix(), sizeof view));
}

TEST_F(SceneTest, SortingByDepthIsStableGreatestFirstAndNeverSwapsANaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> depths;  // of the children named "0", "1", ... in that order
        Log sorted;
    };
    // In the first case the depths 1, 3, 2 sort to 3, 2, 1, which are children 1, 2, 0. Equal
    // depths keep their order. A comparison with NaN is false, so that pair stays put although 5
    // would otherwise go first.
    const Case cases[] = {
        {{1, 3, 2}, {"1", "2", "0"}},
        {{2, 2, 2}, {"0", "1", "2"}},
        {{nan, 5}, {"0", "1"}},
    };
    for (const Case& c : cases) {
        CSceneNodeBase parent;
        std::vector<std::unique_ptr<CountingNode>> nodes;
        for (size_t i = 0; i < c.depths.size(); ++i) {
            // The name records the position before sorting, so the names read afterwards give the
            // permutation.
            nodes.push_back(std::make_unique<CountingNode>(&log_, std::to_string(i).c_str()));
            nodes.back()->SetDepthForTest(c.depths[i]);
            parent.AddChild(nodes.back().get());
        }
        parent.SortChildrenByDepth();
        Log names;
        for (ISceneNode* child : parent.GetChildren()) names.push_back(static_cast<CountingNode*>(child)->GetName());
        EXPECT_EQ(names, c.sorted);
    }
}

TEST_F(SceneTest, UpdateWritesTheViewDepthOfTheLocalTranslation) {
    CountingNode node(&log_, "node");
    const Matrix44 at = Translation(1, 2, -7);
    node.SetLocalMatrix(&at, nullptr);
    scene_->AddNode(&node);
    scene_->Update();
    EXPECT_EQ(node.GetDepth(), 0.0f) << "no camera: the depth stays";
    EXPECT_FLOAT_EQ(node.lastFrames, 2.0f) << "the device's frame delta";
    scene_->SetCurrentCamera(camera_);
    scene_->Update();
    // The depth is the signed view-space z, not a distance, so a node in front of the camera has a
    // negative one.
    EXPECT_FLOAT_EQ(node.GetDepth(), -7.0f);
}

TEST_F(SceneTest, LocalMatrixWithoutInverseStoresTheComputedOne) {
    CSceneNodeBase node;
    Matrix44 m;
    Matrix44RotateY(&m, 0.7f);
    // Elements 12 and 13 hold the translation. With a rotation as well, an inverse that handled
    // only one of the two would not multiply back to identity.
    m.m[12] = 3.0f;
    m.m[13] = -2.0f;
    node.SetLocalMatrix(&m, nullptr);
    EXPECT_EQ(0, std::memcmp(node.GetLocalMatrix(), &m, sizeof m));
    Matrix44 product;
    Matrix44Mul(&product, node.GetInverseLocalMatrix(), &m);
    // Indices 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix, where identity has its ones.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;
}

TEST_F(SceneTest, MicrosecondsBecomeSixteenMillisecondFrames) {
    CountingNode node(&log_, "node");
    node.UpdateMicroseconds(scene_, 16000);
    EXPECT_EQ(node.lastFrames, 1.0f);
    node.UpdateMicroseconds(scene_, 0xFFFFFFFFu);
    // 4294967295 / 16000 is about 268435 frames; read as a signed number, the same bits would be
    // -1 and give a tiny negative count.
    EXPECT_GT(node.lastFrames, 268000.0f);
}

TEST_F(SceneTest, ChildrenKnowTheirParentUntilDetached) {
    CSceneNodeBase parent, child, stranger;
    parent.AddChild(nullptr);
    parent.AddChild(&child);
    EXPECT_EQ(child.GetParent(), &parent);
    // Removing a node that is not a child leaves the list alone, as adding null did.
    parent.RemoveChild(&stranger);
    EXPECT_EQ(parent.GetChildren().size(), 1u);
    child.Detach();
    EXPECT_TRUE(parent.GetChildren().empty());
    EXPECT_EQ(child.GetParent(), nullptr);
    // Detaching a node without a parent is allowed and changes nothing.
    stranger.Detach();
    EXPECT_EQ(stranger.GetParent(), nullptr);
}

TEST_F(SceneTest, CamerasAndLightsByIndexAndByRemoval) {
    CCameraNode* other = MakeCamera();
    scene_->AddCamera(camera_);
    scene_->AddCamera(other);
    EXPECT_EQ(scene_->GetCamera(1), other);
    EXPECT_EQ(scene_->GetCamera(2), nullptr);
    // Two cameras make 0 and 1 the valid indices, so 2 is the first one past the end.
    scene_->SelectCamera(2);
    EXPECT_EQ(scene_->GetCurrentCamera(), nullptr) << "an index past the count is ignored";
    scene_->SelectCamera(0);
    // Removing a camera that is not current keeps the selection; removing the current one clears
    // it, so the scene is not left pointing at it.
    scene_->RemoveCamera(other);
    EXPECT_EQ(scene_->GetCurrentCamera(), camera_);
    scene_->RemoveCamera(camera_);
    EXPECT_EQ(scene_->GetCurrentCamera(), nullptr);

    CLightNode* first = CLightNode::Create();
    CLightNode* second = CLightNode::Create();
    scene_->AddLight(first);
    scene_->AddLight(second);
    EXPECT_EQ(scene_->GetLight(2), nullptr);
    // New lights start disabled, so being in the scene is not enough to be found here.
    EXPECT_EQ(scene_->GetLastEnabledLight(), nullptr);
    first->SetEnabled(true);
    EXPECT_EQ(scene_->GetLastEnabledLight(), first);
    second->SetEnabled(true);
    EXPECT_EQ(scene_->GetLastEnabledLight(), second);
    CCameraNode::Destroy(&other);
    CLightNode::Destroy(&first);
    CLightNode::Destroy(&second);
}

TEST_F(SceneTest, RenderSceneDrawsTheOtherSceneWithThisCamera) {
    CScene* other = CreateScene();
    ASSERT_NE(other, nullptr);
    CountingNode node(&log_, "node");
    node.SetCullMode(kCullAlwaysInView);
    other->AddNode(&node);
    // The other scene has a current camera of its own, yet the first call below draws nothing: the
    // camera of the scene doing the rendering decides.
    other->SetCurrentCamera(camera_);
    EXPECT_TRUE(scene_->RenderScene(other));
    EXPECT_TRUE(log_.empty()) << "this scene has no camera";
    scene_->SetCurrentCamera(camera_);
    EXPECT_TRUE(scene_->RenderScene(other));
    // A null scene also returns true and adds no draw, so the result does not tell whether
    // something was drawn.
    EXPECT_TRUE(scene_->RenderScene(nullptr));
    EXPECT_EQ(log_, (Log{"draw node"}));
    DestroyScene(other);
}

}  // namespace
