#include "SystemLayer/highend/zel/ShadowScene.h"

#include "DeviceLayer/GraphicsPair.h"
#include "DeviceLayer/MatrixStack.h"
#include "SystemLayer/highend/zel/CameraNode.h"
#include "SystemLayer/highend/zel/LightNode.h"

CShadowScene* CShadowScene::Create() {
    CShadowScene* scene =
        ConstructGraphicsObject<CShadowScene>(AllocateGraphicsObject<CShadowScene>("ShadowSceneInstance"));
    if (!scene) return nullptr;
    if (scene->Initialize()) return scene;
    scene->Finalize();
    DestroyGraphicsObject(scene);
    return nullptr;
}

bool CShadowScene::Initialize() {
    lightCamera_ = CCameraNode::Create();
    if (!lightCamera_) return false;
    lightCamera_->SetName("3D Light Camera");
    lightCamera_->SetPerspectiveMode(true);
    lightCamera_->SetPerspective(0.785398f, 1.0f, 0.01f, 100.0f);
    lightCamera_->SetLookAt(0.0f, 0.1f, -0.1f, 0.0f, 0.01f, 0.0f, 0.0f, 1.0f, 0.0f);
    return true;
}

void CShadowScene::Finalize() {
    CCameraNode::Destroy(&lightCamera_);
}

bool CShadowScene::RenderScene(CScene* scene) {
    if (!scene) return false;
    CLightNode* light = scene->GetLastEnabledLight();
    if (!light) return false;

    // Aim the light camera from the light as the scene's camera sees it.
    CCameraNode* previous = scene->GetCurrentCamera();
    light->TransformToView(previous);
    light->SetupShadowCamera(lightCamera_);
    CRootNode* root = scene->GetRootNode();
    CMatrixStack* stack = scene->GetMatrixStack();
    if (!root || !stack || !lightCamera_) return false;

    // Draw the scene's root with the light camera's matrices.
    scene->SetCurrentCamera(lightCamera_);
    stack->SetView(lightCamera_->GetViewMatrix());
    stack->SetProjection(lightCamera_->GetProjectionMatrix());
    stack->UpdateDerived();
    root->Prepare();
    if (root->BeginDraw(scene)) {
        if (root->GetUserFlag() != 0) root->Draw(scene);
        root->DrawChildren(scene);
        root->EndDraw(scene);
    }

    // Publish the view-projection of the camera as it was just aimed: nothing else
    // updates the light camera, so its product is renewed here.
    lightCamera_->Update(scene, 0.0f);
    stack->SetLightViewProjection(lightCamera_->GetViewProjectionMatrix());
    scene->SetCurrentCamera(previous);
    return true;
}
