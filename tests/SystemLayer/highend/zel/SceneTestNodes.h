// Scene nodes for the scene suites: each draw is noted in a shared log, and the
// matrix stack and a perspective camera are ready for the scene under test.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "DeviceLayer/GraphicsPair.h"
#include "DeviceLayer/MatrixStack.h"
#include "SystemLayer/highend/zel/CameraNode.h"
#include "SystemLayer/highend/zel/Scene.h"
#include "SystemLayer/highend/zel/SceneNode.h"

namespace scenetest {

inline constexpr float kPi = 3.14159265f;

// A node that notes its draws and updates under its name.
class CountingNode : public CSceneNodeBase {
public:
    CountingNode(std::vector<std::string>* log, const char* name) : log_(log) { SetName(name); }

    void Draw(CScene*) override { log_->push_back(std::string("draw ") + GetName()); }
    void Update(CScene* scene, float frames) override {
        lastFrames = frames;
        CSceneNodeBase::Update(scene, frames);
    }
    void SetDepthForTest(float depth) { depth_ = depth; }

    float lastFrames = -1.0f;

private:
    std::vector<std::string>* log_;
};

// The process-wide matrix stack, made once per test binary.
inline bool EnsureMatrixStack() {
    static const bool made = gfxCreateMatrixStack();
    return made;
}

// A camera at the origin looking down -z with the projection the game's 3D camera uses.
inline CCameraNode* MakeCamera() {
    CCameraNode* camera = CCameraNode::Create();
    if (!camera) return nullptr;
    camera->SetPerspectiveMode(true);
    camera->SetPerspective(kPi / 4.0f, 16.0f / 9.0f, 0.01f, 100.0f);
    camera->SetLookAt(0, 0, 0, 0, 0, -1, 0, 1, 0);
    return camera;
}

// Frees a scene from CreateScene with its root; scenes of the game are never freed.
inline void DestroyScene(CScene* scene) {
    if (!scene) return;
    DestroyGraphicsObject(scene->GetRootNode());
    DestroyGraphicsObject(scene);
}

inline Matrix44 Translation(float x, float y, float z) {
    Matrix44 m;
    Matrix44Translation(&m, x, y, z);
    return m;
}

}  // namespace scenetest
