/*
 * Checks which recorded draw layers each kind of layer node replays in which scene pass, when the
 * shadow scene draws, and how rectangles are clipped. Before each fixture test one command per
 * layer is recorded; rendering the scene runs those commands, and each appends its layer to the
 * shared list gReplayed. The commands also compare the top of the matrix stack with gExpectedTop,
 * so a test that moves its node must set that matrix before rendering.
 */
#include "SystemLayer/highend/zel/LayerNodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SceneTestNodes.h"
#include "SystemLayer/highend/zel/ClipRect.h"
#include "SystemLayer/highend/zel/LightNode.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/ShadowScene.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

using namespace scenetest;
using Calls = std::vector<std::string>;

// The replayed commands note their layer, and check that the top of the matrix stack
// is the replaying node's own transform.
Calls gReplayed;
Matrix44 gExpectedTop;
int gReplaysOutsidePush = 0;
// Runs during rendering, long after it was recorded. The matrices are compared bit for bit, and a
// mismatch is counted so that the test can check the total once at its end.
void NoteReplay(void* payload) {
    gReplayed.push_back("layer " + std::to_string(*static_cast<int32_t*>(payload)));
    Matrix44 top;
    gfxGetMatrixStack()->CopyTop(&top);
    if (std::memcmp(&top, &gExpectedTop, sizeof top) != 0) ++gReplaysOutsidePush;
}

// One noting command in each of the five layers.
void RecordEveryLayer() {
    PrimResetFrame();
    PrimBeginFrame();
    for (int32_t layer = 0; layer < static_cast<int32_t>(kPrimLayerCount); ++layer) {
        PrimSetMode(layer >= 3, layer);
        // The payload lives in memory from the command allocator because the command runs after
        // this function has returned, when a local variable would be gone.
        auto* payload = static_cast<int32_t*>(PrimCommandAlloc(NoteReplay, sizeof(int32_t), alignof(int32_t)));
        ASSERT_NE(payload, nullptr);
        *payload = layer;
    }
}

class LayerNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureMatrixStack());
        scene_ = CreateScene();
        camera_ = MakeCamera();
        ASSERT_TRUE(scene_ && camera_);
        scene_->SetCurrentCamera(camera_);
        // The context outlives a single test, so PrimInit runs only when there is none yet.
        // Recording below needs it.
        ASSERT_TRUE(gPrimContext || PrimInit(1u << 16, 1u << 16, 1u << 16));
        RecordEveryLayer();
        gReplayed.clear();
        Matrix44Identity(&gExpectedTop);
    }
    void TearDown() override {
        CCameraNode::Destroy(&camera_);
        DestroyScene(scene_);
    }
    // The calls of one render of the scene in the pass.
    Calls RenderInPass(int32_t pass) {
        // Rendering does not use up the recorded commands, so several renders can follow one
        // recording. Clearing first keeps the calls of an earlier render out of the answer.
        gReplayed.clear();
        scene_->SetPass(pass);
        scene_->Render();
        return gReplayed;
    }

    velmora::test::RecordingGraphicsDevice device_;
    CScene* scene_ = nullptr;
    CCameraNode* camera_ = nullptr;
};

TEST_F(LayerNodeTest, EachNodeReplaysItsLayersInItsPassesInsideItsPush) {
    CZel3DBGNode background;
    CZel3DNode model;
    CZel2DNode overlay;
    struct Case {
        CSceneNodeBase* node;
        const char* name;
        Calls pass0, pass1;
    };
    const Case cases[] = {
        {&background, "Zel3DBGNode", {"layer 0", "layer 1"}, {}},
        {&model, "Zel3DNode", {}, {"layer 2"}},
        {&overlay, "Zel2DNode", {"layer 3", "layer 4"}, {"layer 3", "layer 4"}},
    };
    const Matrix44 at = Translation(0, 0, 500);  // far outside the frustum: always in view all the same
    gExpectedTop = at;
    for (const Case& c : cases) {
        EXPECT_STREQ(c.node->GetName(), c.name);
        c.node->SetLocalMatrix(&at, nullptr);
        scene_->AddNode(c.node);
        EXPECT_EQ(RenderInPass(0), c.pass0) << c.name;
        EXPECT_EQ(RenderInPass(1), c.pass1) << c.name;
        // Taking the node out again keeps its layers out of the next case's calls.
        scene_->RemoveNode(c.node);
    }
    EXPECT_EQ(gReplaysOutsidePush, 0);
}

TEST_F(LayerNodeTest, LayerNodesNeitherUpdateNorPrepareTheirChildren) {
    CZel2DNode overlay;
    std::vector<std::string> log;
    CountingNode child(&log, "child");
    overlay.AddChild(&child);
    scene_->AddNode(&overlay);
    scene_->Update();
    overlay.UpdateMicroseconds(scene_, 16000);
    // The child still holds -1 after both routes, the scene's update and the direct call on its
    // parent.
    EXPECT_EQ(child.lastFrames, -1.0f);
}

TEST_F(LayerNodeTest, ShadowSceneDrawsNothingWithoutAnEnabledLight) {
    CShadowScene* shadow = CShadowScene::Create();
    ASSERT_NE(shadow, nullptr);
    EXPECT_STREQ(shadow->GetLightCamera()->GetName(), "3D Light Camera");
    CZel3DBGNode background;
    scene_->AddNode(&background);
    CLightNode* light = CLightNode::Create();
    light->SetLightPosition(0, 100, 0);
    light->SetDirection(0, -1, 0);
    scene_->AddLight(light);

    EXPECT_FALSE(shadow->RenderScene(nullptr));
    // The light is in the scene but has not been enabled, so nothing is drawn.
    EXPECT_FALSE(shadow->RenderScene(scene_));
    EXPECT_TRUE(gReplayed.empty());

    light->SetEnabled(true);
    // With no current camera the render must still work and must put null back, not leave the
    // light's camera in place.
    scene_->SetCurrentCamera(nullptr);
    EXPECT_TRUE(shadow->RenderScene(scene_));
    EXPECT_EQ(gReplayed, (Calls{"layer 0", "layer 1"})) << "the background layers in pass 0";
    EXPECT_EQ(scene_->GetCurrentCamera(), nullptr) << "the previous camera, null, comes back";

    scene_->SetCurrentCamera(camera_);
    EXPECT_TRUE(shadow->RenderScene(scene_));
    EXPECT_EQ(scene_->GetCurrentCamera(), camera_);
    float eye[3], target[3];
    shadow->GetLightCamera()->GetEye(eye);
    shadow->GetLightCamera()->GetTarget(target);
    // The light camera sits at the light and looks one direction vector ahead: (0, 100, 0) + (0,
    // -1, 0) gives the target (0, 99, 0).
    EXPECT_EQ((std::vector<float>(eye, eye + 3)), (std::vector<float>{0, 100, 0}));
    EXPECT_EQ((std::vector<float>(target, target + 3)), (std::vector<float>{0, 99, 0}));
    Matrix44 stored, expected;
    // Projection times view, in this order; the same product of the same inputs can be compared
    // byte for byte.
    Matrix44Mul(&expected, shadow->GetLightCamera()->GetProjectionMatrix(), shadow->GetLightCamera()->GetViewMatrix());
    ASSERT_TRUE(gfxGetMatrixStack()->CopyMatrix(kMatrixLightViewProjection, &stored));
    EXPECT_EQ(0, std::memcmp(&stored, &expected, sizeof stored));

    // Finalize drops the light camera, so it must come after the checks that read it; the object
    // itself is destroyed separately.
    shadow->Finalize();
    EXPECT_EQ(shadow->GetLightCamera(), nullptr);
    DestroyGraphicsObject(shadow);
    CLightNode::Destroy(&light);
}

TEST(ClipRectTest, InclusiveEdgesAndItsThreeAnswers) {
    struct Case {
        ClipRectangle rect;
        int32_t answer;
        ClipRectangle after;
    };
    const ClipRectangle clip{10, 10, 20, 20};
    // Edges belong to the rectangle: one ending at 10 still meets a clip starting at 10 and
    // shrinks to that edge, while one ending at 9 is outside. {15, 5, 25, 15} becomes {15, 10, 20,
    // 15}, the larger starts and the smaller ends. An outside rectangle is not changed.
    const Case cases[] = {
        {{0, 0, 10, 10}, kClipRectClipped, {10, 10, 10, 10}},  // touching edges overlap
        {{0, 0, 9, 9}, kClipRectOutside, {0, 0, 9, 9}},
        {{12, 12, 18, 18}, kClipRectUntouched, {12, 12, 18, 18}},
        {{15, 5, 25, 15}, kClipRectClipped, {15, 10, 20, 15}},
        {{21, 12, 30, 18}, kClipRectOutside, {21, 12, 30, 18}},
    };
    for (const Case& c : cases) {
        ClipRectangle rect = c.rect;
        EXPECT_EQ(ClipRect(&clip, &rect), c.answer) << c.rect.x0 << "," << c.rect.y0;
        EXPECT_EQ(std::memcmp(&rect, &c.after, sizeof rect), 0) << c.rect.x0 << "," << c.rect.y0;
    }
}

}  // namespace
