/*
 * Runs one drawable world: Update advances the current camera and the node tree, and Render then
 * draws that tree through DrawRoot. Both use whichever camera was last set, and without one Render
 * draws nothing yet still returns true. Initialize has to succeed before nodes are added, since
 * AddNode does nothing while there is no root.
 */
#include "SystemLayer/highend/zel/Scene.h"

#include <algorithm>

#include "DeviceLayer/FrameRate.h"
#include "DeviceLayer/GraphicsPair.h"
#include "DeviceLayer/MatrixStack.h"
#include "SystemLayer/highend/zel/CameraNode.h"
#include "SystemLayer/highend/zel/LightNode.h"

namespace {

// Removes the first entry equal to the item; false when there is none.
template <class T>
bool RemoveFirst(std::vector<T*>& list, T* item) {
    const auto at = std::find(list.begin(), list.end(), item);
    if (at == list.end()) return false;
    list.erase(at);
    return true;
}

}  // namespace

bool CScene::Initialize() {
    root_ = ConstructGraphicsObject<CRootNode>(AllocateGraphicsObject<CRootNode>("SceneRootNodeInstance"));
    if (!root_) return false;
    matrixStack_ = gfxGetMatrixStack();
    if (matrixStack_) return true;
    // The root goes back with the failed scene instead of staying allocated for nothing.
    DestroyGraphicsObject(root_);
    root_ = nullptr;
    return false;
}

void CScene::Finalize() {
    matrixStack_ = nullptr;
}

void CScene::Update() {
    const float frames = gfxGetFrameDelta();
    // The camera goes first because the nodes read its view matrix in their own Update to work out
    // their depth.
    if (currentCamera_) currentCamera_->Update(this, frames);
    if (root_) {
        root_->Update(this, frames);
        // Sorting has to follow the update, which writes the depths it compares. Only the root's
        // direct children are reordered by this call.
        root_->SortChildrenByDepth();
    }
}

void CScene::DrawRoot(CRootNode* root, CCameraNode* camera, CMatrixStack* stack, CScene* scene) {
    stack->SetView(camera->GetViewMatrix());
    stack->SetProjection(camera->GetProjectionMatrix());
    root->Prepare();
    if (root->BeginDraw(scene)) {
        root->Draw(scene);
        root->DrawChildren(scene);
        root->EndDraw(scene);
    }
}

// Only the view and projection come from this scene's camera. The nodes are handed `other`, so the
// base visibility test uses other's current camera, and nodes relying on it are not drawn when
// other has none.
bool CScene::RenderScene(CScene* other) {
    if (!other) return true;
    CRootNode* root = other->GetRootNode();
    CMatrixStack* stack = other->GetMatrixStack();
    if (!root || !stack || !currentCamera_) return true;
    DrawRoot(root, currentCamera_, stack, other);
    return true;
}

bool CScene::Render() {
    if (!root_ || !currentCamera_ || !matrixStack_) return true;
    DrawRoot(root_, currentCamera_, matrixStack_, this);
    return true;
}

void CScene::AddNode(ISceneNode* node) {
    if (root_) root_->AddChild(node);
}

void CScene::RemoveNode(ISceneNode* node) {
    if (root_) root_->RemoveChild(node);
}

void CScene::AddCamera(CCameraNode* camera) {
    cameras_.push_back(camera);
}

void CScene::RemoveCamera(CCameraNode* camera) {
    // A current camera that was set without being added to the list is not found here, so it stays
    // current.
    if (RemoveFirst(cameras_, camera) && camera == currentCamera_) currentCamera_ = nullptr;
}

void CScene::SelectCamera(uint32_t index) {
    if (index < cameras_.size()) currentCamera_ = cameras_[index];
}

CCameraNode* CScene::GetCamera(uint32_t index) const {
    return index < cameras_.size() ? cameras_[index] : nullptr;
}

void CScene::AddLight(CLightNode* light) {
    lights_.push_back(light);
}

void CScene::RemoveLight(CLightNode* light) {
    RemoveFirst(lights_, light);
}

CLightNode* CScene::GetLight(uint32_t index) const {
    return index < lights_.size() ? lights_[index] : nullptr;
}

CLightNode* CScene::GetLastEnabledLight() const {
    // Walks from the back and skips null entries: with an enabled, a disabled and a null light in
    // that order, the first one is returned.
    for (auto light = lights_.rbegin(); light != lights_.rend(); ++light) {
        if (*light && (*light)->IsEnabled()) return *light;
    }
    return nullptr;
}

CScene* CreateScene() {
    CScene* scene = ConstructGraphicsObject<CScene>(AllocateGraphicsObject<CScene>("SceneInstance"));
    if (!scene) return nullptr;
    if (scene->Initialize()) return scene;
    // A failed Initialize leaves no root behind, so only the scene itself remains to be destroyed.
    scene->Finalize();
    DestroyGraphicsObject(scene);
    return nullptr;
}
