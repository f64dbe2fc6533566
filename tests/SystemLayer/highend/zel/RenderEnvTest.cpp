// The render environment on the real device: how the build wires the pipeline, the
// flip of the two main targets, and a whole frame from the recorded primitive layers
// through the multisampled main target, the post-effect copy and the 2D order to the
// window (left as renderenv-frame.png).
#include "SystemLayer/highend/zel/RenderEnv.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/RenderTarget.h"
#include "DeviceLayer/ShaderObjects.h"
#include "SystemLayer/highend/zel/CameraNode.h"
#include "SystemLayer/highend/zel/LayerNodes.h"
#include "SystemLayer/highend/zel/LightNode.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/RenderOrders.h"
#include "SystemLayer/highend/zel/Scene.h"
#include "SystemLayer/highend/zel/SceneGraph.h"
#include "SystemLayer/highend/zel/ShadowScene.h"
#include "support/GlTestEnvironment.h"

namespace {

using Rgb = std::array<int, 3>;

// The start-up's descriptions, with four samples in the main targets.
constexpr RenderTargetDesc kMainTarget = {1920, 1080, 6, 2, 0x10002};
constexpr RenderTargetDesc kShadowTarget = {1024, 1024, 0, 0, 0};

class RenderEnvTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
        ASSERT_TRUE(CreateSceneGraph());
        ASSERT_TRUE(gptInit(1920, 1080));
        ASSERT_TRUE(RenderEnvInitialize(&kMainTarget, &kShadowTarget));
        indexAfterBuild_ = RenderEnvGet()->bufferIndex;
        ordersAfterBuild_ = SceneGraphOrders();
    }
    void SetUp() override { ASSERT_NE(RenderEnvGet(), nullptr); }

    static int32_t indexAfterBuild_;
    static std::vector<const CRenderSceneOrder*> ordersAfterBuild_;
};
int32_t RenderEnvTest::indexAfterBuild_ = -1;
std::vector<const CRenderSceneOrder*> RenderEnvTest::ordersAfterBuild_;

// One frame as the frame loop drives it after the task walk.
void RunFrame() {
    SceneGraphUpdate();
    RenderEnvSwap();
    SceneGraphRender();
    gfxEndFrame();
}

std::vector<uint32_t> Priorities(const std::vector<const CRenderSceneOrder*>& orders) {
    std::vector<uint32_t> priorities;
    for (const CRenderSceneOrder* order : orders)
        priorities.push_back(order->priority);
    return priorities;
}

TEST_F(RenderEnvTest, BuildWiresOrdersScenesCamerasAndTheLight) {
    const CRenderEnv* env = RenderEnvGet();
    EXPECT_EQ(indexAfterBuild_, 0);
    const std::vector<uint32_t> ascending = {0x50000, 0x70000, 0x90000};
    EXPECT_EQ(Priorities(ordersAfterBuild_), ascending);
    EXPECT_EQ(ordersAfterBuild_, (std::vector<const CRenderSceneOrder*>{
                                     env->order3D, env->orderPostEffect, env->order2D}));
    SceneGraphUpdate();  // the first update sorts the list
    EXPECT_EQ(SceneGraphOrders(), ordersAfterBuild_);

    ASSERT_NE(RenderEnvGetSceneCamera(), nullptr);
    EXPECT_STREQ(RenderEnvGetSceneCamera()->GetName(), "3D Scene Camera");
    EXPECT_STREQ(env->camera2D->GetName(), "2D Scene Camera");
    EXPECT_EQ(env->order3D->GetCamera(), env->camera3D);
    EXPECT_EQ(env->order2D->GetCamera(), env->camera2D);
    EXPECT_EQ(env->order3D->GetScene(0), env->backgroundScene);
    EXPECT_EQ(env->order3D->GetScene(1), env->lightScene);
    EXPECT_EQ(env->order3D->GetScene(2), env->modelScene);
    EXPECT_EQ(env->order3D->GetScene(3), nullptr);
    EXPECT_EQ(env->order2D->GetScene(), env->scene2D);
    EXPECT_STREQ(env->backgroundNode->GetName(), "ZEL3DBG");
    EXPECT_STREQ(env->node3D->GetName(), "ZEL3D");
    EXPECT_STREQ(env->node2D->GetName(), "ZEL2D");
    EXPECT_EQ(env->lightScene->GetLight(0), env->light);
    EXPECT_FALSE(env->light->IsEnabled());
    EXPECT_EQ(env->light->GetKind(), 2);
    EXPECT_EQ(env->order3D->GetLight(), env->light);

    // The shadow target has no surfaces: no shadow map for the model runtime.
    ASSERT_NE(RenderEnvGetShadowTarget(), nullptr);
    EXPECT_EQ(RenderEnvGetShadowTarget()->GetColorTexture(), nullptr);
    EXPECT_EQ(RenderEnvGetShadowTarget()->GetColorSurface(), nullptr);

    CPostEffectFinalizeNode* finalize = env->orderPostEffect->GetFinalizeNode();
    ASSERT_NE(finalize, nullptr);
    ASSERT_NE(finalize->GetShaderSet(), nullptr);
    EXPECT_STREQ(finalize->GetName(), "PostEffectFinalizeNode");
    EXPECT_STREQ(finalize->GetShaderSet()->GetName(), "PostEffectFinalizeShaderSet");
    EXPECT_EQ(finalize->GetShaderSet()->GetId(), 0x1000u);
    ASSERT_NE(env->orderPostEffect->GetScreenShotNode(), nullptr);

    // A second environment would register the orders twice.
    EXPECT_FALSE(RenderEnvInitialize(&kMainTarget, &kShadowTarget));
    EXPECT_EQ(SceneGraphOrders().size(), 3u);
}

TEST_F(RenderEnvTest, EachFramePresentsTheTargetTheThreeDOrderDrewInto) {
    const CRenderEnv* env = RenderEnvGet();
    const int32_t start = env->bufferIndex;
    for (int frame = 0; frame < 2; ++frame) {
        SceneGraphUpdate();
        RenderEnvSwap();
        EXPECT_EQ(env->bufferIndex, frame == 0 ? 1 - start : start);
        CRenderTarget* target = env->order3D->GetRenderTarget();
        EXPECT_EQ(target, env->mainTargets[env->bufferIndex]);
        EXPECT_EQ(env->orderPostEffect->GetSourceTexture(), target->GetColorTexture());
        // The swap comes after the update: the finalize node has the new texture all
        // the same, so the frame shows what the 3D order draws now, not a frame before.
        EXPECT_EQ(env->orderPostEffect->GetFinalizeNode()->GetTexture(), target->GetColorTexture());
        SceneGraphRender();
        gfxEndFrame();
    }
}

TEST_F(RenderEnvTest, TheShadowPassOnItsBareTargetMakesNoGlError) {
    while (glGetError() != GL_NO_ERROR) {
    }
    RunFrame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Every scene drew in its passes and was left in pass 0.
    const CRenderEnv* env = RenderEnvGet();
    for (CScene* scene : {env->backgroundScene, env->lightScene, env->modelScene})
        EXPECT_EQ(scene->GetPass(), 0);
}

// A quad of one colour in virtual-screen units.
void DrawQuad(int32_t layer, float x0, float y0, float x1, float y1, float r, float g, float b) {
    PrimSetMode(1, layer);
    gptResetViewMatrix();  // records the virtual screen's placement
    gptSetBlendMode(kPrimBlendMix);
    const PrimVertex quad[4] = {{x0, y0, 0, 1, r, g, b, 1, 0, 0},
                                {x1, y0, 0, 1, r, g, b, 1, 1, 0},
                                {x1, y1, 0, 1, r, g, b, 1, 1, 1},
                                {x0, y1, 0, 1, r, g, b, 1, 0, 1}};
    ASSERT_TRUE(PrimDrawPrimitives(kPrimTriangleFan, quad, 2, nullptr));
    gptFlush();
}

// The two quads: red in layer 0 (the 3D order's background pass), green in layer 3
// (the 2D order), overlapping in 800..1000 x 500..700.
void RecordTwoQuads() {
    PrimBeginFrame();
    DrawQuad(0, 400, 300, 1000, 700, 1, 0, 0);
    DrawQuad(3, 800, 500, 1400, 900, 0, 1, 0);
}

// A 1440 x 810 picture in the middle of the window.
void NarrowLetterbox(float* cx, float* cy, float* dw, float* dh, float* ow, float* oh) {
    *cx = 960;
    *cy = 540;
    *dw = 1440;
    *dh = 810;
    *ow = 1920;
    *oh = 1080;
}

Rgb At(const std::vector<uint8_t>& frame, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * 1920 + x) * 4;
    return {frame[at], frame[at + 1], frame[at + 2]};
}

void ExpectNear(const Rgb& actual, const Rgb& expected, const char* what) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(actual[c], expected[c], 3) << what << " channel " << c;
}

TEST_F(RenderEnvTest, AFrameShowsTheBackgroundLayerUnderTheTwoDLayerOnBlack) {
    const Rgb black = {0, 0, 0}, red = {254, 0, 0}, green = {0, 254, 0};
    RecordTwoQuads();
    RunFrame();
    std::vector<uint8_t> frame = velmora::test::ReadFrameRgba(0, 0, 1920, 1080);
    ExpectNear(At(frame, 100, 100), black, "background");
    ExpectNear(At(frame, 1800, 1000), black, "background");
    ExpectNear(At(frame, 500, 400), red, "layer 0");
    ExpectNear(At(frame, 1300, 850), green, "layer 3");
    ExpectNear(At(frame, 900, 600), green, "layer 3 over layer 0");
    for (size_t at = 3; at < frame.size(); at += 4)
        frame[at] = 255;
    EXPECT_TRUE(velmora::test::WritePng("renderenv-frame.png", frame, 1920, 1080));

    // The same frame letterboxed: the picture scaled by 0.75 about the centre, the
    // bands black.
    const LetterboxCallback saved = gfxGetLetterboxCallback();
    gfxSetLetterboxCallback(NarrowLetterbox);
    RecordTwoQuads();
    RunFrame();
    gfxSetLetterboxCallback(saved);
    const std::vector<uint8_t> boxed = velmora::test::ReadFrameRgba(0, 0, 1920, 1080);
    for (const auto& [x, y] :
         {std::pair{100, 540}, std::pair{1850, 540}, std::pair{960, 50}, std::pair{960, 1040}})
        ExpectNear(At(boxed, x, y), black, "band");
    // Virtual (500, 400) lands at 240 + 375, 135 + 300.
    ExpectNear(At(boxed, 615, 435), red, "letterboxed layer 0");
    ExpectNear(At(boxed, 240 + 975, 135 + 637), green, "letterboxed layer 3");
}

// The frames alternate between the main targets; each frame shows its own background
// layer, whole or drawn in the rectangles that changed, and nothing of a frame before.
TEST_F(RenderEnvTest, AlternateFramesShowOnlyTheirOwnBackgroundLayer) {
    const Rgb black = {0, 0, 0}, red = {254, 0, 0}, blue = {0, 0, 254};
    struct Frame {
        float x0, y0, x1, y1;
        bool red;
    };
    const Frame frames[] = {{100, 100, 500, 400, true}, {1200, 600, 1700, 1000, false},
                            {100, 100, 500, 400, true}, {300, 200, 700, 500, false},
                            {300, 200, 700, 500, false}};
    for (const bool full : {false, true}) {
        gfxSetFullPipeline(full);
        for (const Frame& f : frames) {
            PrimBeginFrame();
            DrawQuad(0, f.x0, f.y0, f.x1, f.y1, f.red ? 1.0f : 0.0f, 0, f.red ? 0.0f : 1.0f);
            RunFrame();
            const std::vector<uint8_t> frame = velmora::test::ReadFrameRgba(0, 0, 1920, 1080);
            ExpectNear(At(frame, static_cast<int>(f.x0) + 20, static_cast<int>(f.y0) + 20), f.red ? red : blue,
                       "this frame's quad");
            for (const auto& [x, y] : {std::pair{150, 150}, std::pair{1500, 800}, std::pair{650, 450}}) {
                const bool inside = x >= f.x0 && x < f.x1 && y >= f.y0 && y < f.y1;
                if (!inside) ExpectNear(At(frame, x, y), black, "outside this frame's quad");
            }
        }
    }
    gfxSetFullPipeline(false);
}

// What the plan of each frame leaves out: a frame without 3D draws goes without the
// main pass, a frame recording what the last one drew keeps its picture, and a change
// to any texture's pixels, or a draw into the offscreen target, draws it anew.
TEST_F(RenderEnvTest, AFrameLikeTheLastKeepsItsPictureUntilATextureOrTheOffscreenTargetChanges) {
    const Rgb green = {0, 254, 0};
    auto frameOfOneQuad = [] {
        PrimBeginFrame();
        DrawQuad(3, 800, 500, 1400, 900, 0, 1, 0);
        RunFrame();
        return velmora::test::ReadFrameRgba(0, 0, 1920, 1080);
    };
    // The frame after a texture change is drawn, whatever the frames before it drew
    // (in a new process the first frame makes one: it applies the window blit's
    // pending sampler state).
    frameOfOneQuad();
    gfxNoteTextureWrite();
    const RenderFrameCounts before = RenderEnvGetFrameCounts();
    const std::vector<uint8_t> drawn = frameOfOneQuad();
    ExpectNear(At(drawn, 1000, 700), green, "layer 3");
    RenderFrameCounts counts = RenderEnvGetFrameCounts();
    EXPECT_EQ(counts.mainSkipped, before.mainSkipped + 1);
    EXPECT_EQ(counts.shadowSkipped, before.shadowSkipped + 1);

    EXPECT_EQ(frameOfOneQuad(), drawn);
    EXPECT_EQ(RenderEnvGetFrameCounts().kept, counts.kept + 1);

    // A texture's pixels changed: the same recording may sample other texels.
    counts = RenderEnvGetFrameCounts();
    gfxNoteTextureWrite();
    EXPECT_EQ(frameOfOneQuad(), drawn);
    EXPECT_EQ(RenderEnvGetFrameCounts().kept, counts.kept);

    // Something drew into the offscreen target between frames: its picture is not
    // the last frame's any more.
    counts = RenderEnvGetFrameCounts();
    ASSERT_TRUE(gfxSetRenderTarget(nullptr, nullptr, nullptr, 0));
    gfxClear(0);
    gfxEndRenderTarget();
    EXPECT_EQ(frameOfOneQuad(), drawn);
    EXPECT_EQ(RenderEnvGetFrameCounts().kept, counts.kept);

    // The full pipeline keeps nothing and draws the same picture.
    counts = RenderEnvGetFrameCounts();
    gfxSetFullPipeline(true);
    EXPECT_EQ(frameOfOneQuad(), drawn);
    gfxSetFullPipeline(false);
    const RenderFrameCounts full = RenderEnvGetFrameCounts();
    EXPECT_EQ(full.kept, counts.kept);
    EXPECT_EQ(full.mainSkipped, counts.mainSkipped);

    // A draw in layer 0 needs the main target.
    PrimBeginFrame();
    DrawQuad(0, 400, 300, 1000, 700, 1, 0, 0);
    RunFrame();
    EXPECT_EQ(RenderEnvGetFrameCounts().mainSkipped, full.mainSkipped);
}

}  // namespace
