// The render environment: the singleton that owns the game's one fixed render
// pipeline. Start-up builds it once, right after the graphics device, the matrix
// stack and the scene graph exist: two main targets used alternately, the shadow
// target, the 3D and 2D scene cameras, the three render orders registered in the
// scene graph, their scenes, the shadow scene, the three layer nodes that replay the
// recorded primitive layers, and one light. From then on the frame loop only flips
// the main target once a frame. Nothing is ever released. Main thread only.
#pragma once

#include <cstdint>

#include "DeviceLayer/Win32RenderTarget.h"

class CCameraNode;
class CLightNode;
class CRenderOrderPostEffect;
class CRenderOrderScene2D;
class CRenderOrderScene3D;
class CRenderTarget;
class CScene;
class CShadowScene;
class CZel2DNode;
class CZel3DBGNode;
class CZel3DNode;

// The environment ("CRenderEnv", 16-byte aligned); every field starts null.
struct CRenderEnv {
    int32_t bufferIndex = 0;  // the current main target, 0 or 1
    CRenderTarget* mainTargets[2] = {};  // one target under both indices (see CreateTargets)
    CRenderTarget* shadowTarget = nullptr;  // null leaves the shadow pass out
    CRenderOrderScene3D* order3D = nullptr;
    CRenderOrderPostEffect* orderPostEffect = nullptr;
    CRenderOrderScene2D* order2D = nullptr;
    CScene* backgroundScene = nullptr;  // holds the background layer node
    CScene* lightScene = nullptr;       // holds the light in its light list
    CScene* modelScene = nullptr;       // holds the 3D layer node
    CShadowScene* shadowScene = nullptr;
    CScene* scene2D = nullptr;  // holds the 2D layer node
    CCameraNode* camera3D = nullptr;
    CCameraNode* camera2D = nullptr;
    CZel3DBGNode* backgroundNode = nullptr;
    CZel3DNode* node3D = nullptr;
    CZel2DNode* node2D = nullptr;
    CLightNode* light = nullptr;
    uint32_t mainColorFormat = 0;  // the main targets' colour format
    bool built = false;            // a build ran to its end
};

// Render-order priorities.
enum : uint32_t {
    kRenderOrder3D = 0x50000,
    kRenderOrderPostEffect = 0x70000,
    kRenderOrder2D = 0x90000,
};

// Makes the environment and builds it; false when the allocation or the build
// fails, and false, changing nothing, when an environment exists already.
bool RenderEnvInitialize(const RenderTargetDesc* main, const RenderTargetDesc* shadow);
// Builds the pipeline into the environment; false at the first step that fails,
// leaving what was made. False without an environment or when it is built already.
bool RenderEnvBuild(const RenderTargetDesc* main, const RenderTargetDesc* shadow);
// The frame's flip: the other main target becomes the 3D order's target and its
// colour texture the frame the post-effect order presents.
void RenderEnvSwap();
// The shadow target and the 3D scene camera ("3D Scene Camera"); null without an
// environment.
CRenderTarget* RenderEnvGetShadowTarget();
CCameraNode* RenderEnvGetSceneCamera();
// The environment itself, for tests; null before RenderEnvInitialize.
const CRenderEnv* RenderEnvGet();

// What the frame's render leaves out, decided each frame from what it recorded: a
// pass runs wherever it can change a pixel (and always under gfxFullPipeline).
struct RenderFramePlan {
    // The 3D order's shadow pass: left out while its bind cannot succeed (the target
    // has no surfaces), as then it clears and draws nothing.
    bool shadowPass = true;
    // The 3D order's clear and draws of the main target, and the post-effect order's
    // copy of it onto the offscreen target: left out while the main target would hold
    // nothing but the clear colour (no draw in layers 0 to 2, nothing else in the 3D
    // scenes, no post-effect chain), as the offscreen target's own clear then leaves
    // the same pixels.
    bool mainPass = true;
    // The frame would draw the picture the offscreen target holds (its digest equals
    // that of the frame drawn last, and the offscreen target is untouched since): no
    // order renders and the frame end presents that picture again.
    bool keepPicture = false;
    // The frame is the last one's picture with this many rectangles drawn anew (0: the
    // whole frame is drawn): the orders render once for each, clipped to it. Only a
    // frame of 2D layer draws alone, with the post-effect chain off, single-sampled
    // targets and nothing else changed (cameras, matrices, clear values), where the
    // last frame was one such too, is drawn so.
    uint32_t changedRects = 0;
};
// The scene graph plans each frame just before its orders render (the build installs
// this as its planner); without a built environment every pass runs. It closes the open batch of the primitive renderer
// first, as the background layer's draw would.
const RenderFramePlan& RenderEnvPlanFrame();
// The plan the orders follow: the frame's between RenderEnvPlanFrame and
// RenderEnvEndFramePlan, every pass at any other time (an order rendered on its own).
const RenderFramePlan& RenderEnvFramePlan();
// Before each of the frame's renders: the draw clip of its changed rectangle, if any.
void RenderEnvFramePass(int pass);
void RenderEnvEndFramePlan();

// Counts since start-up of the planned frames, of the kept pictures and of the left
// out main and shadow passes.
struct RenderFrameCounts {
    uint64_t planned = 0;
    uint64_t kept = 0;
    uint64_t mainSkipped = 0;
    uint64_t shadowSkipped = 0;
    uint64_t changed = 0;  // frames drawn as rectangles of the last one's picture
};
RenderFrameCounts RenderEnvGetFrameCounts();
