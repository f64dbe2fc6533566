#include "SystemLayer/highend/zel/RenderOrders.h"

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/GraphicsPair.h"
#include "DeviceLayer/PostEffect.h"
#include "DeviceLayer/RenderTarget.h"
#include "SystemLayer/highend/zel/CameraNode.h"
#include "SystemLayer/highend/zel/LightNode.h"
#include "SystemLayer/highend/zel/ModelRuntime.h"
#include "SystemLayer/highend/zel/RenderEnv.h"
#include "SystemLayer/highend/zel/Scene.h"
#include "SystemLayer/highend/zel/ScreenShotNode.h"
#include "SystemLayer/highend/zel/ShadowScene.h"

namespace {

// The model parameters' value pair, set every frame.
constexpr float kValuePairFirst = 5.0f;
constexpr float kValuePairSecond = 15.0f;
// The word of the post-effect order's bind of the offscreen target.
constexpr uint32_t kOffscreenWord = 2;

// A target coordinate of 0 at the top of the texture: v is flipped by program 1055.
constexpr TextureQuadVertex kFinalizeQuad[4] = {
    {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f},
    {1.0f, -1.0f, 0.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, 0.0f, 1.0f, 0.0f},
    {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
};

constexpr TextureQuadSetup kFinalizeSetup = {
    "PostEffectVP", 1055,          "PostEffectFinalizeFP", 1056, "PostEffectFinalizeShaderSet",
    0x1000,         kFinalizeQuad,
};

// Allocates ("<name>", 16-byte aligned) and constructs a node; null on failure.
template <class Node>
Node* MakeNode(const char* name) {
    return ConstructGraphicsObject<Node>(AllocateGraphicsObject<Node>(name));
}

}  // namespace

void CRenderOrderScene3D::SetScenes(CScene* const* scenes, size_t count) {
    size_t kept = 0;
    for (; kept < count && kept < kMaxScenes && scenes[kept]; ++kept)
        scenes_[kept] = scenes[kept];
    for (size_t i = kept; i <= kMaxScenes; ++i)
        scenes_[i] = nullptr;
}

void CRenderOrderScene3D::Update() {
    Ism2SetValuePair(kValuePairFirst, kValuePairSecond);
    if (light_) {
        const float* position = light_->GetLightPosition();
        const float* direction = light_->GetDirection();
        if (camera_) {
            // The light as the camera sees it: the position as a point, the direction
            // as a vector.
            const Matrix44* view = camera_->GetViewMatrix();
            float p[4], d[4];
            Matrix44TransformXYZW(p, view, position[0], position[1], position[2], 1.0f);
            Matrix44TransformXYZW(d, view, direction[0], direction[1], direction[2], 0.0f);
            Ism2SetLightPosition(p[0], p[1], p[2]);
            Ism2SetLightDirection(d[0], d[1], d[2]);
        } else {
            Ism2SetLightPosition(position);
            Ism2SetLightDirection(direction);
        }
        // The node's colour, not the light's own: both are white.
        float color[4];
        light_->GetColor(color);
        Ism2SetLightColor(color);
    }
    for (size_t i = 0; scenes_[i]; ++i) {
        scenes_[i]->SetCurrentCamera(camera_);
        scenes_[i]->Update();
    }
}

// The shadow target has no surfaces in this game, so its bind fails: then nothing is
// cleared or drawn, and the target is ended so the device keeps no current target.
void CRenderOrderScene3D::RenderShadowPass() {
    if (gfxSetRenderTarget(shadowTarget_, shadowTarget_->GetColorSurface(),
                           shadowTarget_->GetDepthSurface(), 1)) {
        gfxClear(0);
        for (size_t i = 0; scenes_[i]; ++i)
            shadowScene_->RenderScene(scenes_[i]);
    }
    gfxEndRenderTarget();
}

void CRenderOrderScene3D::Render() {
    const RenderFramePlan& plan = RenderEnvFramePlan();
    if (shadowTarget_ && shadowScene_ && plan.shadowPass) RenderShadowPass();
    if (!plan.mainPass) return;

    gfxSetRenderTarget(target_, nullptr, nullptr, 1);
    gfxClear(0);
    SPFX& chain = SpfxInstance();
    chain.Begin(target_ ? target_->GetColorSurface() : nullptr);
    for (size_t i = 0; i < 2 && scenes_[i]; ++i) {
        scenes_[i]->SetPass(0);
        scenes_[i]->Render();
    }
    for (size_t i = 1; scenes_[i]; ++i) {
        scenes_[i]->SetPass(1);
        scenes_[i]->Render();
        scenes_[i]->SetPass(0);
    }
    chain.Apply();
    gfxEndRenderTarget();
}

void CRenderOrderScene2D::Update() {
    if (!scene_) return;
    scene_->SetCurrentCamera(camera_);
    scene_->Update();
}

void CRenderOrderScene2D::Render() {
    if (!scene_) return;
    gfxSetRenderSurfaces(nullptr, nullptr);
    scene_->Render();
    gfxEndRenderTarget();
}

CPostEffectFinalizeNode::CPostEffectFinalizeNode() {
    SetName("PostEffectFinalizeNode");
    SetCullMode(kCullAlwaysInView);
    SetCopiesTexture();
}

bool CPostEffectFinalizeNode::Initialize() {
    return InitializeQuad(kFinalizeSetup);
}

bool CRenderOrderPostEffect::Initialize() {
    scene_ = CreateScene();
    if (!scene_) return false;
    finalize_ = MakeNode<CPostEffectFinalizeNode>("CPostEffectFinalizeNodeInstance");
    if (!finalize_ || !finalize_->Initialize()) return false;
    screenShot_ = MakeNode<CScreenShotNode>("CScreenShotNodeInstance");
    if (!screenShot_ || !screenShot_->Initialize()) return false;
    scene_->AddNode(finalize_);
    return true;
}

void CRenderOrderPostEffect::SetSourceTexture(CTexture* texture) {
    source_ = texture;
    if (finalize_) finalize_->SetTexture(texture);
}

void CRenderOrderPostEffect::Update() {
    if (scene_) {
        scene_->SetCurrentCamera(camera_);
        scene_->Update();
    }
    if (finalize_) finalize_->SetTexture(source_);
}

void CRenderOrderPostEffect::Render() {
    gfxSetRenderTarget(nullptr, nullptr, nullptr, kOffscreenWord);
    const bool mainPass = RenderEnvFramePlan().mainPass;
    if (mainPass && finalize_ && !gfxFullPipeline()) {
        // The copy replaces every pixel's colour, which then needs no clear under it;
        // a scene that drew no copy gets its colour clear after the fact (nothing has
        // drawn in between).
        gfxClearDepthStencil();
        const uint64_t draws = finalize_->GetWholeDraws();
        if (scene_) scene_->Render();
        if (finalize_->GetWholeDraws() == draws) gfxClearColor();
    } else {
        gfxClear(0);
        if (mainPass) {
            if (scene_) scene_->Render();
        } else if (finalize_) {
            // The main target holds only the clear colour, which the clear has just
            // written here; the copy would change no pixel. Its draw state stays, as
            // the 2D order starts from it.
            finalize_->BeginDraw(scene_);
        }
    }
    gfxEndRenderTarget();
}
