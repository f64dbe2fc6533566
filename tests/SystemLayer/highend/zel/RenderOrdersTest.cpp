// The render orders on a recording device: which scene each order draws in which
// pass, what it binds and clears around them, and what the 3D order's update hands
// to the model parameters.
#include "SystemLayer/highend/zel/RenderOrders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/RenderTarget.h"
#include "SceneTestNodes.h"
#include "SystemLayer/highend/zel/CameraNode.h"
#include "SystemLayer/highend/zel/LightNode.h"
#include "SystemLayer/highend/zel/ModelRuntime.h"
#include "SystemLayer/highend/zel/ShadowScene.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

using Log = std::vector<std::string>;

// A scene that notes its updates and renders (with the pass it renders in) into the
// device's call log, so scene draws and device calls read in one sequence.
class NotingScene : public CScene {
public:
    NotingScene(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
    void Update() override { log_->push_back("update " + name_); }
    bool Render() override {
        log_->push_back("render " + name_ + " pass " + std::to_string(GetPass()));
        return true;
    }

private:
    Log* log_;
    std::string name_;
};

// A shadow scene that notes each scene it is asked to draw.
class NotingShadowScene : public CShadowScene {
public:
    explicit NotingShadowScene(Log* log) : log_(log) {}
    bool RenderScene(CScene*) override {
        log_->push_back("shadow scene");
        return false;
    }

private:
    Log* log_;
};

// A recording device whose target binds answer as the test says.
class BindingDevice : public velmora::test::RecordingGraphicsDevice {
public:
    bool SetRenderTarget(CRenderTarget* target, CSurface*, CSurface*, uint32_t) override {
        const bool binds = !refused || target != refused;
        calls.push_back(binds ? "SetRenderTarget" : "SetRenderTarget refused");
        return binds;
    }
    CRenderTarget* refused = nullptr;
};

// A native target of no surfaces, enough to be passed around.
class BareTarget : public IRenderTarget {
public:
    bool Initialize(const RenderTargetDesc*) override { return true; }
    void Release() override {}
    CSurface* GetColorSurface() const override { return nullptr; }
    CSurface* GetDepthSurface() const override { return nullptr; }
    CTexture* GetColorTexture() const override { return nullptr; }
    CTexture* GetDepthTexture() const override { return nullptr; }
    bool Bind(CSurface*, CSurface*) override { return false; }
    void Resolve() override {}
    uint32_t GetWidth() const override { return 0; }
    uint32_t GetHeight() const override { return 0; }
};

TEST(RenderOrder3DTest, DrawsTheFirstSceneInPassZeroAndTheOthersInPassOne) {
    struct Case {
        int scenes;
        Log draws;
    };
    const Case cases[] = {
        {1, {"render a pass 0"}},
        {2, {"render a pass 0", "render b pass 0", "render b pass 1"}},
        {3, {"render a pass 0", "render b pass 0", "render b pass 1", "render c pass 1"}},
    };
    for (const Case& c : cases) {
        BindingDevice device;
        NotingScene a(&device.calls, "a"), b(&device.calls, "b"), c3(&device.calls, "c");
        CScene* const list[] = {&a, &b, &c3};
        CRenderOrderScene3D order;
        order.SetScenes(list, c.scenes);
        order.Render();

        Log expected = {"SetRenderTarget", "Clear"};
        expected.insert(expected.end(), c.draws.begin(), c.draws.end());
        expected.push_back("EndRenderTarget");
        EXPECT_EQ(device.calls, expected) << c.scenes << " scenes";
        for (CScene* scene : list)
            EXPECT_EQ(scene->GetPass(), 0) << c.scenes << " scenes";
    }
}

TEST(RenderOrder3DTest, ShadowPassClearsAndDrawsOnlyWhenItsTargetBinds) {
    BareTarget shadowNative, mainNative;
    CRenderTarget shadow(&shadowNative), main(&mainNative);
    for (const bool binds : {true, false}) {
        BindingDevice device;
        device.refused = binds ? nullptr : &shadow;
        NotingScene a(&device.calls, "a"), b(&device.calls, "b");
        NotingShadowScene shadowScene(&device.calls);
        CScene* const list[] = {&a, &b};
        CRenderOrderScene3D order;
        order.SetScenes(list, 2);
        order.SetRenderTarget(&main);
        order.SetShadowScene(&shadowScene);
        order.SetShadowTarget(&shadow);
        order.Render();

        const Log shadowPass = binds ? Log{"SetRenderTarget", "Clear", "shadow scene",
                                           "shadow scene", "EndRenderTarget"}
                                     : Log{"SetRenderTarget refused", "EndRenderTarget"};
        Log expected = shadowPass;
        for (const char* call : {"SetRenderTarget", "Clear", "render a pass 0", "render b pass 0",
                                 "render b pass 1", "EndRenderTarget"})
            expected.push_back(call);
        EXPECT_EQ(device.calls, expected) << (binds ? "binds" : "refused");
    }
}

TEST(RenderOrder3DTest, UpdateSetsTheValuePairAndTheLightAsTheCameraSeesIt) {
    velmora::test::RecordingGraphicsDevice device;
    ASSERT_TRUE(Ism2CreateGlobalParameter());
    CCameraNode* camera = CCameraNode::Create();
    CLightNode* light = CLightNode::Create();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(light, nullptr);
    // Looking down -z from (0, 0, 5): a point at the origin is 5 in front, along -z.
    camera->SetLookAt(0, 0, 5, 0, 0, 0, 0, 1, 0);
    camera->Update(nullptr, 1.0f);
    light->SetLightPosition(0.0f, 2.0f, 0.0f);
    light->SetDirection(1.0f, 0.0f, 0.0f);

    NotingScene scene(&device.calls, "a");
    CScene* const list[] = {&scene};
    CRenderOrderScene3D order;
    order.SetScenes(list, 1);
    order.SetLight(light);
    order.SetCamera(camera);
    order.Update();

    const Ism2GlobalParameter* block = Ism2GetGlobalParameter();
    EXPECT_FLOAT_EQ(block->valuePair[0], 5.0f);
    EXPECT_FLOAT_EQ(block->valuePair[1], 15.0f);
    EXPECT_NEAR(block->lightPosition[0], 0.0f, 1e-5f);
    EXPECT_NEAR(block->lightPosition[1], 2.0f, 1e-5f);
    EXPECT_NEAR(block->lightPosition[2], -5.0f, 1e-5f);
    // A direction does not move with the eye.
    EXPECT_NEAR(block->lightDirection[0], 1.0f, 1e-5f);
    EXPECT_NEAR(block->lightDirection[2], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(block->lightColor[0], 1.0f);
    EXPECT_EQ(scene.GetCurrentCamera(), camera);
    EXPECT_EQ(device.calls, Log{"update a"});

    // Without a camera the light's own values pass unchanged.
    order.SetCamera(nullptr);
    order.Update();
    EXPECT_FLOAT_EQ(block->lightPosition[2], 0.0f);
    EXPECT_EQ(scene.GetCurrentCamera(), nullptr);
    CLightNode::Destroy(&light);
    CCameraNode::Destroy(&camera);
}

TEST(RenderOrder3DTest, SceneListEndsAtTheFirstNullAndHoldsAtMostFour) {
    Log log;
    NotingScene s0(&log, "0"), s1(&log, "1"), s2(&log, "2"), s3(&log, "3"), s4(&log, "4");
    CRenderOrderScene3D order;
    CScene* const five[] = {&s0, &s1, &s2, &s3, &s4};
    order.SetScenes(five, 5);
    EXPECT_EQ(order.GetScene(3), &s3);
    EXPECT_EQ(order.GetScene(4), nullptr);
    CScene* const gap[] = {&s0, nullptr, &s2};
    order.SetScenes(gap, 3);
    EXPECT_EQ(order.GetScene(0), &s0);
    EXPECT_EQ(order.GetScene(1), nullptr);
    EXPECT_EQ(order.GetScene(2), nullptr);
}

TEST(RenderOrder2DTest, DrawsItsSceneOnTheOffscreenTargetWithoutClearing) {
    velmora::test::RecordingGraphicsDevice device;
    CRenderOrderScene2D order;
    order.Update();
    order.Render();
    EXPECT_TRUE(device.calls.empty());  // nothing without a scene

    NotingScene scene(&device.calls, "2d");
    CCameraNode* camera = CCameraNode::Create();
    order.SetScene(&scene);
    order.SetCamera(camera);
    order.Update();
    order.Render();
    EXPECT_EQ(device.calls,
              (Log{"update 2d", "SetRenderSurfaces", "render 2d pass 0", "EndRenderTarget"}));
    EXPECT_EQ(scene.GetCurrentCamera(), camera);
    CCameraNode::Destroy(&camera);
}

// The post-effect order clears the offscreen target whole under the full pipeline;
// otherwise depth and stencil first, and the colour only once the scene has drawn no
// copy over it (here the finalize node has no shader set, so it draws nothing).
TEST(RenderOrderPostEffectTest, ClearsTheColourOnlyWhereNoCopyCoversIt) {
    ASSERT_TRUE(scenetest::EnsureMatrixStack());
    velmora::test::RecordingGraphicsDevice device;
    // Kept for the process, as the game keeps its orders (nothing releases them).
    static CRenderOrderPostEffect order;
    order.Initialize();  // no shader container: the finalize node stays without a set
    ASSERT_NE(order.GetFinalizeNode(), nullptr);
    for (const bool full : {true, false}) {
        gfxSetFullPipeline(full);
        device.calls.clear();
        order.Render();
        const Log clears = full ? Log{"Clear"} : Log{"ClearDepthStencil", "ClearColor"};
        Log expected = {"SetRenderTarget"};
        expected.insert(expected.end(), clears.begin(), clears.end());
        expected.push_back("EndRenderTarget");
        EXPECT_EQ(device.calls, expected) << (full ? "full pipeline" : "passes left out");
    }
    gfxSetFullPipeline(false);
}

}  // namespace
