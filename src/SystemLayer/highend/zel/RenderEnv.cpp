#include "SystemLayer/highend/zel/RenderEnv.h"

#include <algorithm>

#include "DeviceLayer/FrameDamage.h"
#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/GraphicsPair.h"
#include "DeviceLayer/MatrixStack.h"
#include "DeviceLayer/PostEffect.h"
#include "DeviceLayer/RenderTarget.h"
#include "DeviceLayer/Surface.h"
#include "SystemLayer/highend/zel/CameraNode.h"
#include "SystemLayer/highend/zel/FrameDigest.h"
#include "SystemLayer/highend/zel/LayerNodes.h"
#include "SystemLayer/highend/zel/LightNode.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/RenderOrders.h"
#include "SystemLayer/highend/zel/Scene.h"
#include "SystemLayer/highend/zel/SceneGraph.h"
#include "SystemLayer/highend/zel/SceneNode.h"
#include "SystemLayer/highend/zel/ShadowScene.h"

namespace {

CRenderEnv* gRenderEnv = nullptr;

// The offscreen target's colour format, which the device fixes.
constexpr uint32_t kOffscreenColorFormat = 6;
// The primitive layers the 3D order replays into the main target.
constexpr uint32_t kMainTargetLayers = 0b111;

const RenderFramePlan kEveryPass{};
RenderFramePlan gPlan;
bool gPlanActive = false;
// The digest of the frame drawn last, while it covered everything the frame drew.
bool gLastDigestKnown = false;
uint64_t gLastDigest = 0;
RenderFrameCounts gCounts;
// The draws of the frame drawn last, while they could be described, and the digest of
// what outside them its pixels depend on.
FrameDraws gLastDraws;
FrameDraws gDraws;
bool gLastDrawsKnown = false;
uint64_t gLastOutside = 0;
std::vector<DamageRect> gChangedRects;
// A frame is drawn as at most this many rectangles: each costs a replay of the frame.
constexpr size_t kMaxChangedRects = 3;

constexpr float kFieldOfView = 0.785398f;  // pi / 4
constexpr float kAspect = 1.777778f;       // 16 / 9
// The light's kind once it is set up (disabled).
constexpr int32_t kLightKind = 2;

// Allocates (16-byte aligned, under the name) and constructs an object; null on failure.
template <class T>
T* Make(const char* name) {
    return ConstructGraphicsObject<T>(AllocateGraphicsObject<T>(name));
}

// Main targets 0 and 1 and the shadow target; only the main ones are required. The
// frames alternate between the two main targets, and both are one: a main target's
// pixels live within a frame (it is cleared and drawn anew, whole or in the changed
// rectangles, and only that frame's copy into the offscreen target reads it), so a
// second one would only hold 16 MB of colour and depth at 1080p that nothing reads.
bool CreateTargets(CRenderEnv* env, const RenderTargetDesc* main, const RenderTargetDesc* shadow) {
    env->mainTargets[0] = CRenderTarget::Create(main);
    if (!env->mainTargets[0]) return false;
    env->mainTargets[1] = env->mainTargets[0];
    env->mainColorFormat = main->colorFormat;
    env->shadowTarget = CRenderTarget::Create(shadow);
    env->bufferIndex = 0;
    return true;
}

// The 3D scene camera: perspective, a quarter turn of view at 16:9, looking along +z.
bool CreateSceneCamera(CRenderEnv* env) {
    CCameraNode* camera = env->camera3D = CCameraNode::Create();
    if (!camera) return false;
    camera->SetName("3D Scene Camera");
    camera->SetPerspectiveMode(true);
    camera->SetPerspective(kFieldOfView, kAspect, 0.01f, 100.0f);
    camera->SetLookAt(0.0f, 0.1f, -0.1f, 0.0f, 0.01f, 0.0f, 0.0f, 1.0f, 0.0f);
    return true;
}

// The 2D scene camera: orthographic over -1..1 on both axes.
bool Create2DCamera(CRenderEnv* env) {
    CCameraNode* camera = env->camera2D = CCameraNode::Create();
    if (!camera) return false;
    camera->SetName("2D Scene Camera");
    camera->SetPerspectiveMode(false);
    camera->SetNear(0.001f);
    camera->SetFar(1000.0f);
    camera->SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f);
    camera->SetLookAt(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    return true;
}

// The three orders with their priorities.
bool CreateOrders(CRenderEnv* env) {
    env->order3D = Make<CRenderOrderScene3D>("RenderSceneOrderInstance");
    if (!env->order3D) return false;
    env->order3D->priority = kRenderOrder3D;
    env->orderPostEffect = Make<CRenderOrderPostEffect>("RenderSceneOrderInstance");
    if (!env->orderPostEffect) return false;
    env->orderPostEffect->priority = kRenderOrderPostEffect;
    env->order2D = Make<CRenderOrderScene2D>("RenderSceneOrderInstance");
    if (!env->order2D) return false;
    env->order2D->priority = kRenderOrder2D;
    return true;
}

// The background, light, model and 2D scenes, in this order.
bool CreateScenes(CRenderEnv* env) {
    for (CScene** scene :
         {&env->backgroundScene, &env->lightScene, &env->modelScene, &env->scene2D}) {
        *scene = CreateScene();
        if (!*scene) return false;
    }
    return true;
}

// The shadow scene; one that cannot be set up is finalised and freed again.
bool CreateShadowScene(CRenderEnv* env) {
    CShadowScene* scene = Make<CShadowScene>("ShadowSceneInstance");
    if (!scene) return false;
    if (!scene->Initialize()) {
        scene->Finalize();
        DestroyGraphicsObject(scene);
        return false;
    }
    env->shadowScene = scene;
    return true;
}

// The one light: above the scene, pointing down, white.
bool CreateLight(CRenderEnv* env) {
    CLightNode* light = env->light = CLightNode::Create();
    if (!light) return false;
    light->SetLightPosition(0.0f, 100.0f, 0.0f);
    light->SetDirection(0.0f, -1.0f, 0.0f);
    light->SetColor(1.0f, 1.0f, 1.0f);
    return true;
}

// The orders' targets, cameras and scenes.
void WireOrders(CRenderEnv* env) {
    CRenderOrderScene3D* order = env->order3D;
    order->SetRenderTarget(env->mainTargets[env->bufferIndex]);
    order->SetShadowTarget(env->shadowTarget);
    order->SetCamera(env->camera3D);
    env->order2D->SetCamera(env->camera2D);
    CScene* const scenes[] = {env->backgroundScene, env->lightScene, env->modelScene};
    order->SetScenes(scenes, 3);
    order->SetShadowScene(env->shadowScene);
    env->order2D->SetScene(env->scene2D);
}

// The three layer nodes, renamed after construction.
bool CreateLayerNodes(CRenderEnv* env) {
    env->backgroundNode = Make<CZel3DBGNode>("[ZEL3DBG]NodeInstance");
    if (!env->backgroundNode) return false;
    env->backgroundNode->SetName("ZEL3DBG");
    env->node3D = Make<CZel3DNode>("[ZEL3D]NodeInstance");
    if (!env->node3D) return false;
    env->node3D->SetName("ZEL3D");
    env->node2D = Make<CZel2DNode>("[ZEL2D]NodeInstance");
    if (!env->node2D) return false;
    env->node2D->SetName("ZEL2D");
    return true;
}

}  // namespace

bool RenderEnvInitialize(const RenderTargetDesc* main, const RenderTargetDesc* shadow) {
    // A second environment would register a second set of orders.
    if (gRenderEnv) return false;
    gRenderEnv = Make<CRenderEnv>("CRenderEnv");
    if (!gRenderEnv) return false;
    return RenderEnvBuild(main, shadow);
}

bool RenderEnvBuild(const RenderTargetDesc* main, const RenderTargetDesc* shadow) {
    CRenderEnv* env = gRenderEnv;
    if (!env || env->built) return false;
    if (!CreateTargets(env, main, shadow) || !CreateSceneCamera(env) || !Create2DCamera(env) ||
        !CreateOrders(env) || !CreateScenes(env) || !CreateShadowScene(env)) {
        return false;
    }
    if (!env->orderPostEffect->Initialize()) return false;
    env->orderPostEffect->SetSourceTexture(env->mainTargets[env->bufferIndex]->GetColorTexture());
    env->orderPostEffect->SetCamera(env->camera2D);
    if (!CreateLight(env)) return false;
    WireOrders(env);
    RegisterRenderOrder(env->order3D);
    RegisterRenderOrder(env->orderPostEffect);
    RegisterRenderOrder(env->order2D);
    if (!CreateLayerNodes(env)) return false;
    env->backgroundScene->AddNode(env->backgroundNode);
    env->modelScene->AddNode(env->node3D);
    env->scene2D->AddNode(env->node2D);
    env->lightScene->AddLight(env->light);
    env->light->SetEnabled(false);
    env->light->SetKind(kLightKind);
    env->order3D->SetLight(env->light);
    gfxSetClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gfxSetClearDepth(1.0f);
    SceneGraphSetFramePlanner(
        [] {
            const RenderFramePlan& plan = RenderEnvPlanFrame();
            return plan.keepPicture ? 0 : std::max(1, static_cast<int>(plan.changedRects));
        },
        RenderEnvFramePass, RenderEnvEndFramePlan);
    env->built = true;
    return true;
}

void RenderEnvSwap() {
    CRenderEnv* env = gRenderEnv;
    if (!env || !env->built) return;
    env->bufferIndex = 1 - env->bufferIndex;
    CRenderTarget* target = env->mainTargets[env->bufferIndex];
    env->order3D->SetRenderTarget(target);
    env->orderPostEffect->SetSourceTexture(target->GetColorTexture());
}

CRenderTarget* RenderEnvGetShadowTarget() {
    return gRenderEnv ? gRenderEnv->shadowTarget : nullptr;
}

CCameraNode* RenderEnvGetSceneCamera() {
    return gRenderEnv ? gRenderEnv->camera3D : nullptr;
}

const CRenderEnv* RenderEnvGet() {
    return gRenderEnv;
}

namespace {

// The scene's root holds exactly the node (or nothing for null), and the node no
// children.
bool SceneHoldsOnly(const CScene* scene, const ISceneNode* node) {
    const CRootNode* root = scene ? scene->GetRootNode() : nullptr;
    if (!root) return false;
    const std::vector<ISceneNode*>& children = root->GetChildren();
    if (!node) return children.empty();
    if (children.size() != 1 || children[0] != node) return false;
    const auto* layer = static_cast<const CSceneNodeBase*>(node);
    return layer->GetChildren().empty();
}

// Everything the pipeline draws comes from the primitive layers: the scene graph
// holds the environment's three orders and the scenes only the layer nodes.
bool DrawsOnlyLayers(const CRenderEnv* env) {
    return SceneGraphOrderCount() == 3 && SceneHoldsOnly(env->backgroundScene, env->backgroundNode) &&
           SceneHoldsOnly(env->lightScene, nullptr) && SceneHoldsOnly(env->modelScene, env->node3D) &&
           SceneHoldsOnly(env->scene2D, env->node2D);
}

// A bind of the shadow target needs a surface; without one the pass does nothing.
bool ShadowPassCanDraw(const CRenderEnv* env) {
    const CRenderTarget* target = env->shadowTarget;
    return target && (target->GetColorSurface() || target->GetDepthSurface());
}

void AddCamera(FrameDigest& digest, const CCameraNode* camera) {
    digest.AddValue(camera);
    if (!camera) return;
    digest.AddValue(*camera->GetViewMatrix());
    digest.AddValue(*camera->GetProjectionMatrix());
}

// The cameras, the matrix stack as the frame starts and the clear values.
void AddViewAndClear(FrameDigest& digest, const CRenderEnv* env) {
    AddCamera(digest, env->camera2D);
    AddCamera(digest, env->camera3D);
    Matrix44 matrix{};
    gfxGetTopMatrix(&matrix);
    digest.AddValue(matrix);
    gfxGetMatrix(kMatrixLightViewProjection, &matrix);
    digest.AddValue(matrix);
    float clear[5];
    gfxGetClearValues(clear);
    digest.AddValue(clear);
}

// Everything outside the recording that the layers' draws read: texture contents,
// the cameras, the matrix stack as the frame starts, the clear values and the chain.
uint64_t FrameDigestOf(const CRenderEnv* env, const PrimRecordingSummary& recording) {
    FrameDigest digest;
    digest.AddValue(recording.digest);
    digest.AddValue(gfxTextureWriteCount());
    AddViewAndClear(digest, env);
    const SPFX& chain = SpfxInstance();
    const float chainValues[2] = {chain.luminance, chain.threshold};
    const bool chainSwitches[3] = {chain.enabled, chain.bloom, chain.antiAlias};
    digest.AddValue(chainValues);
    digest.AddValue(chainSwitches);
    return digest.Value();
}

// What the draws' own records leave out (a frame drawn in rectangles has the chain
// off): the cameras, the matrices as the frame starts, the clear values and the
// writes to textures not named.
uint64_t OutsideDigestOf(const CRenderEnv* env) {
    FrameDigest digest;
    digest.AddValue(gfxUnnamedTextureWriteCount());
    AddViewAndClear(digest, env);
    return digest.Value();
}

bool SingleSampled(const CRenderTarget* target) {
    const auto* native = target ? static_cast<const IWin32RenderTarget*>(target->GetNative()) : nullptr;
    return native && native->GetMultisampleFramebuffer() == 0;
}

// The frame's draws into gDraws, true when the frame can be drawn in rectangles: the
// layers alone draw, in 2D, with the chain off, into single-sampled main targets of
// the offscreen target's size and format.
bool DescribeDraws(const CRenderEnv* env, bool onlyLayers, const PrimRecordingSummary& recording) {
    gDraws.Clear();
    IGraphicsDevice* device = gfxGetGraphicsDevice();
    const CSurface* offscreen = device ? device->GetDefaultColorSurface() : nullptr;
    if (!onlyLayers || !recording.known || !offscreen || SpfxInstance().enabled ||
        env->mainColorFormat != kOffscreenColorFormat) {
        return false;
    }
    const auto width = static_cast<int32_t>(offscreen->GetWidth());
    const auto height = static_cast<int32_t>(offscreen->GetHeight());
    CTexture* targets[2] = {};
    for (int i = 0; i < 2; ++i) {
        const CRenderTarget* target = env->mainTargets[i];
        const CSurface* color = target ? target->GetColorSurface() : nullptr;
        if (!SingleSampled(target) || !color || static_cast<int32_t>(color->GetWidth()) != width ||
            static_cast<int32_t>(color->GetHeight()) != height) {
            return false;
        }
        targets[i] = target->GetColorTexture();
    }
    return PrimCollectDrawRecords(width, height, targets, 2, &gDraws);
}

// Decides whether the frame is drawn as rectangles of the last one's picture (or is
// that picture), and keeps its draws for the next frame's comparison.
void PlanChangedRects(const CRenderEnv* env, bool full, bool onlyLayers, const PrimRecordingSummary& recording) {
    gChangedRects.clear();
    const bool known = DescribeDraws(env, onlyLayers, recording);
    const uint64_t outside = known ? OutsideDigestOf(env) : 0;
    if (!full && known && gLastDrawsKnown && outside == gLastOutside) {
        gChangedRects = FindChangedRects(gLastDraws, gDraws, kMaxChangedRects);
        if (gChangedRects.empty()) {
            if (gfxKeepPicture()) {
                gPlan.keepPicture = true;
                ++gCounts.kept;
            }
        } else if (gfxBeginChangedFrame(gChangedRects.data(), gChangedRects.size())) {
            gPlan.changedRects = static_cast<uint32_t>(gChangedRects.size());
            ++gCounts.changed;
        } else {
            gChangedRects.clear();
        }
    }
    std::swap(gLastDraws, gDraws);
    gLastDrawsKnown = known;
    gLastOutside = outside;
}

}  // namespace

const RenderFramePlan& RenderEnvPlanFrame() {
    gPlan = kEveryPass;
    gPlanActive = true;
    const CRenderEnv* env = gRenderEnv;
    if (!env || !env->built) return gPlan;
    ++gCounts.planned;
    gptFlush();
    const bool full = gfxFullPipeline();
    const PrimRecordingSummary recording = PrimSummarizeRecording();
    const bool onlyLayers = DrawsOnlyLayers(env);
    if (!full) {
        gPlan.shadowPass = ShadowPassCanDraw(env);
        gPlan.mainPass = !onlyLayers || (recording.drawLayers & kMainTargetLayers) != 0 ||
                         SpfxInstance().enabled || env->mainColorFormat != kOffscreenColorFormat;
    }
    const bool known = onlyLayers && recording.known;
    const uint64_t digest = known ? FrameDigestOf(env, recording) : 0;
    if (!full && known && gLastDigestKnown && digest == gLastDigest && gfxKeepPicture()) {
        gPlan.keepPicture = true;
        ++gCounts.kept;
        return gPlan;
    }
    gLastDigestKnown = known;
    gLastDigest = digest;
    PlanChangedRects(env, full, onlyLayers, recording);
    if (gPlan.keepPicture) return gPlan;
    if (!gPlan.mainPass) ++gCounts.mainSkipped;
    if (!gPlan.shadowPass) ++gCounts.shadowSkipped;
    return gPlan;
}

const RenderFramePlan& RenderEnvFramePlan() {
    return gPlanActive ? gPlan : kEveryPass;
}

void RenderEnvFramePass(int pass) {
    if (!gPlanActive || pass < 0 || static_cast<size_t>(pass) >= gPlan.changedRects ||
        static_cast<size_t>(pass) >= gChangedRects.size()) {
        gfxSetDrawClip(nullptr);
        PrimSetReplayClip(nullptr);
        return;
    }
    gfxSetDrawClip(&gChangedRects[static_cast<size_t>(pass)]);
    PrimSetReplayClip(&gChangedRects[static_cast<size_t>(pass)]);
}

void RenderEnvEndFramePlan() {
    gPlanActive = false;
    gfxSetDrawClip(nullptr);
    PrimSetReplayClip(nullptr);
}


RenderFrameCounts RenderEnvGetFrameCounts() {
    return gCounts;
}
