/*
 * Implements the shared node behaviour: a parent passes update, prepare and draw down to its
 * children, and drawing brackets each node's local matrix between a push and a pop on the scene's
 * matrix stack. Update stores a view depth that the parent's later sort compares. The child loops
 * iterate the vector directly, so no callback may add or remove children of the node being walked.
 */
#include "SystemLayer/highend/zel/SceneNode.h"

#include <algorithm>
#include <cstring>

#include "DeviceLayer/MatrixStack.h"
#include "SystemLayer/highend/zel/CameraNode.h"
#include "SystemLayer/highend/zel/Scene.h"

CSceneNodeBase::CSceneNodeBase() {
    Matrix44Identity(&local_);
    Matrix44Identity(&inverse_);
}

void CSceneNodeBase::SetLocalMatrix(const Matrix44* matrix, const Matrix44* inverse) {
    if (!matrix) return;
    local_ = *matrix;
    if (inverse) {
        // A supplied inverse is stored unchecked, so the caller must make sure it matches the
        // matrix.
        inverse_ = *inverse;
    } else {
        Matrix44Inverse(&inverse_, &local_);
    }
}

void CSceneNodeBase::Update(CScene* scene, float frames) {
    for (ISceneNode* child : children_) child->Update(scene, frames);
    CCameraNode* camera = scene ? scene->GetCurrentCamera() : nullptr;
    // The children are already updated by now; without a camera this node just keeps its previous
    // depth.
    if (!camera) return;
    const float* v = camera->GetViewMatrix()->m;
    float q[4];
    GetSortPosition(q);
    // This is the z component of view times point. With an identity rotation, v[14] = -10 and a
    // point of (0, 0, 3, 1), the depth is 3 - 10 = -7. The base point is the local translation, so
    // parent transforms do not count.
    depth_ = v[2] * q[0] + v[6] * q[1] + v[10] * q[2] + v[14] * q[3];
}

void CSceneNodeBase::UpdateMicroseconds(CScene* scene, uint32_t microseconds) {
    Update(scene, MicrosecondsToFrames(microseconds));
}

bool CSceneNodeBase::Prepare() {
    for (ISceneNode* child : children_) child->Prepare();
    return true;
}

bool CSceneNodeBase::BeginDraw(CScene* scene) {
    CMatrixStack* stack = scene ? scene->GetMatrixStack() : nullptr;
    // EndDraw tests for the stack in the same way, so push and pop stay balanced.
    if (!stack) return true;
    stack->Push();
    stack->MultiplyTop(&local_);
    stack->UpdateDerived();
    return true;
}

bool CSceneNodeBase::IsInView(CScene* scene) {
    CCameraNode* camera = scene ? scene->GetCurrentCamera() : nullptr;
    // A missing camera outranks the cull mode: even kCullAlwaysInView is then not in view.
    if (!camera) return false;
    if (cullMode_ == kCullAlwaysInView) return true;
    if (cullMode_ == kCullNeverInView) return false;
    float p[4];
    Matrix44TransformVec4(p, camera->GetViewMatrix(), &local_.m[12]);
    return camera->IsSphereInFrustum(p, radius_);
}

void CSceneNodeBase::DrawChildren(CScene* scene) {
    for (ISceneNode* child : children_) {
        // The base Prepare also recurses, so a nested node can be prepared several times in one
        // draw and must tolerate that.
        child->Prepare();
        if (child->BeginDraw(scene)) {
            // A culled node skips only its own Draw; its children are still visited and tested
            // themselves.
            if (child->IsInView(scene)) child->Draw(scene);
            child->DrawChildren(scene);
        }
        // Runs even when BeginDraw answered false, unlike for the root in DrawRoot, so an override
        // that refuses must still leave the stack ready for this pop.
        child->EndDraw(scene);
    }
}

void CSceneNodeBase::EndDraw(CScene* scene) {
    CMatrixStack* stack = scene ? scene->GetMatrixStack() : nullptr;
    if (stack) stack->Pop();
}

void CSceneNodeBase::AddChild(ISceneNode* node) {
    if (!node) return;
    children_.push_back(node);
    // A previous parent is not told and keeps its entry, so call Detach before moving a node.
    node->SetParent(this);
}

void CSceneNodeBase::RemoveChild(ISceneNode* node) {
    const auto at = std::find(children_.begin(), children_.end(), node);
    if (at == children_.end()) return;
    children_.erase(at);
    node->SetParent(nullptr);
}

void CSceneNodeBase::Detach() {
    if (parent_) parent_->RemoveChild(this);
    // Clears the link even when the parent no longer lists this node.
    SetParent(nullptr);
}

void CSceneNodeBase::SetPosition(float x, float y, float z) {
    // Only position_ changes; the base drawing, culling and depth read local_ instead.
    position_[0] = x;
    position_[1] = y;
    position_[2] = z;
    position_[3] = 1.0f;
}

void CSceneNodeBase::SetPosition(const float* xyz) {
    if (xyz) SetPosition(xyz[0], xyz[1], xyz[2]);
}

void CSceneNodeBase::SortChildrenByDepth() {
    const size_t count = children_.size();
    if (count < 2) return;
    // Each pass carries the greatest remaining depth forward to slot i: 1, 3, 2 becomes 3, 1, 2
    // and then 3, 2, 1. The strict comparison leaves equal depths in their order.
    for (size_t i = 0; i + 1 < count; ++i) {
        for (size_t j = count - 1; j > i; --j) {
            // A comparison with a NaN is false, so it never swaps.
            if (children_[j]->GetDepth() > children_[j - 1]->GetDepth()) std::swap(children_[j], children_[j - 1]);
        }
    }
}

void CSceneNodeBase::GetSortPosition(float* out) const {
    std::memcpy(out, &local_.m[12], 4 * sizeof(float));
}

void CSceneNodeBase::SetName(const char* name) {
    if (!name) name = "";
    // One byte is kept for the terminator, so a 300-byte name is cut to 255 bytes with the zero at
    // index 255.
    const size_t length = strnlen(name, sizeof name_ - 1);
    std::memcpy(name_, name, length);
    name_[length] = '\0';
}

void CSceneNodeBase::GetColor(float* out) const {
    if (out) std::memcpy(out, color_, sizeof color_);
}

// Cull mode and radius play no part for a root.
bool CRootNode::IsInView(CScene* scene) {
    return scene && scene->GetCurrentCamera();
}
