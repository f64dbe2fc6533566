// The render environment: the singleton that owns the game's one fixed render
// pipeline. Start-up builds it once, right after the graphics device, the matrix
// stack and the scene graph exist: two main targets used alternately, the shadow
// target, the 3D and 2D scene cameras, the three render orders registered in the
// scene graph, their scenes, the shadow scene, the three layer nodes that replay the
// recorded primitive layers, and one light. From then on the frame loop only flips
// the main target once a frame. Nothing is ever released. Main thread only.
#pragma once

#include <cstdint>

#include "ApplicationLayer/Win32/Win32RenderTarget.h"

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
    CRenderTarget* mainTargets[2] = {};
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
    bool built = false;  // a build ran to its end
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
