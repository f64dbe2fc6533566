// The render orders: the three stages of every frame, made and wired once by the
// render environment and run by the scene graph in ascending priority. The 3D order
// (0x50000) draws the shadow pass and then the background and model scenes into the
// current main target inside the post-effect chain; the post-effect order (0x70000)
// copies that target's colour onto the device's offscreen target; the 2D order
// (0x90000) draws the 2D scene on top without clearing. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/SceneGraph.h"
#include "SystemLayer/highend/zel/TextureQuadNode.h"

class CCameraNode;
class CLightNode;
class CRenderTarget;
class CScene;
class CScreenShotNode;
class CShadowScene;
class CTexture;

// The shared base of the scene orders; it adds nothing.
class CRenderSceneOrderBase : public CRenderSceneOrder {};

class CRenderOrderScene3D : public CRenderSceneOrderBase {
public:
    enum : size_t { kMaxScenes = 4 };

    // The model parameters' value pair and light, then each scene's camera and update.
    void Update() override;
    // The shadow pass (with a shadow target and scene), then the main target bound
    // and cleared, the post-effect chain's Begin, pass 0 for the first two scenes,
    // pass 1 for the second one on, the chain's Apply and the target's end (which
    // resolves it). Every scene is back at pass 0 afterwards.
    void Render() override;

    virtual void SetRenderTarget(CRenderTarget* target) { target_ = target; }
    virtual void SetShadowTarget(CRenderTarget* target) { shadowTarget_ = target; }
    virtual void SetCamera(CCameraNode* camera) { camera_ = camera; }
    virtual void SetLight(CLightNode* light) { light_ = light; }

    // The scene list: the first `count` scenes (at most four, up to the first null);
    // the rest of the list is emptied.
    void SetScenes(CScene* const* scenes, size_t count);
    void SetShadowScene(CShadowScene* scene) { shadowScene_ = scene; }

    CScene* GetScene(size_t index) const { return index < kMaxScenes ? scenes_[index] : nullptr; }
    CShadowScene* GetShadowScene() const { return shadowScene_; }
    CRenderTarget* GetRenderTarget() const { return target_; }
    CRenderTarget* GetShadowTarget() const { return shadowTarget_; }
    CCameraNode* GetCamera() const { return camera_; }
    CLightNode* GetLight() const { return light_; }

private:
    void RenderShadowPass();

    CScene* scenes_[kMaxScenes + 1] = {};  // ended by the first null
    CShadowScene* shadowScene_ = nullptr;
    CCameraNode* camera_ = nullptr;
    CRenderTarget* target_ = nullptr;
    CRenderTarget* shadowTarget_ = nullptr;
    CLightNode* light_ = nullptr;
};

class CRenderOrderScene2D : public CRenderSceneOrderBase {
public:
    // With a scene: its camera, then its update.
    void Update() override;
    // With a scene: the device's offscreen target bound without clearing, the scene
    // drawn, the target ended.
    void Render() override;

    virtual void SetCamera(CCameraNode* camera) { camera_ = camera; }
    void SetScene(CScene* scene) { scene_ = scene; }

    CScene* GetScene() const { return scene_; }
    CCameraNode* GetCamera() const { return camera_; }

private:
    CScene* scene_ = nullptr;
    CCameraNode* camera_ = nullptr;
};

// The node that shows the finished main target over the whole offscreen target
// ("PostEffectFinalizeNode", always in view): "PostEffectFinalizeShaderSet" (id
// 0x1000) from programs 1055 and 1056. Its draw end is the base one, which pops the
// matrix stack it never pushed; the stack stops at depth 0.
class CPostEffectFinalizeNode : public CTextureQuadNode {
public:
    CPostEffectFinalizeNode();
    // The set and the quad; false at the first step that fails.
    bool Initialize();
};

class CRenderOrderPostEffect : public CRenderSceneOrder {
public:
    // Its scene ("CPostEffectFinalizeNodeInstance" and "CScreenShotNodeInstance" made
    // and initialised, the finalize node added); false at the first failure, leaving
    // what was made.
    bool Initialize();
    // Its scene's camera and update, then the source texture to the finalize node.
    void Update() override;
    // The offscreen target bound and cleared, the scene drawn, the target ended. Where
    // passes may be left out, a copy of the main target covers the colour, so only
    // depth and stencil are cleared under it.
    void Render() override;

    // The colour texture of the current main target, the frame to present. The
    // finalize node takes it at once: the swap that sets it runs after the update,
    // which alone would present the previous frame's target.
    void SetSourceTexture(CTexture* texture);
    void SetCamera(CCameraNode* camera) { camera_ = camera; }

    CTexture* GetSourceTexture() const { return source_; }
    CScene* GetScene() const { return scene_; }
    CPostEffectFinalizeNode* GetFinalizeNode() const { return finalize_; }
    CScreenShotNode* GetScreenShotNode() const { return screenShot_; }

private:
    CTexture* source_ = nullptr;
    CCameraNode* camera_ = nullptr;
    CScene* scene_ = nullptr;
    CPostEffectFinalizeNode* finalize_ = nullptr;
    CScreenShotNode* screenShot_ = nullptr;
};
