// The shadow scene: draws other scenes from their last enabled light's point of view
// (into whatever target the caller bound, the shadow target) and publishes the light's
// view-projection on the matrix stack for the shadow-receiving shaders. It has no root
// or lights of its own, only the "3D Light Camera" that each light aims.
#pragma once

#include "SystemLayer/highend/zel/Scene.h"

class CShadowScene : public CScene {
public:
    // A new shadow scene ("ShadowSceneInstance"), initialised; null on failure.
    static CShadowScene* Create();

    // Makes and sets up the light camera; false when it cannot be made.
    bool Initialize() override;
    // Destroys the light camera.
    void Finalize() override;
    // The shadow pass for one scene; false, drawing nothing, without a scene, an
    // enabled light, a root, a matrix stack or a light camera. The scene gets its
    // current camera back.
    bool RenderScene(CScene* scene) override;
    // Draws nothing of its own.
    bool Render() override { return true; }

    CCameraNode* GetLightCamera() const { return lightCamera_; }

private:
    CCameraNode* lightCamera_ = nullptr;
};
