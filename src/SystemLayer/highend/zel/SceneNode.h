// The scene node: everything a scene draws, and the scene's cameras and lights, is a
// node with a local transform and a list of children through which the scene updates
// and draws it. CSceneNodeBase holds the common behaviour (children, transforms, the
// visibility test, the draw protocol around the matrix stack); CRootNode is the root of
// every scene.
#pragma once

#include <cstdint>
#include <vector>

#include "DeviceLayer/FrameRate.h"
#include "DeviceLayer/VectorMath.h"

class CScene;

class ISceneNode {
public:
    virtual ~ISceneNode() = default;

    virtual const Matrix44* GetLocalMatrix() const = 0;
    // Copies the matrix; the inverse is copied too, or computed when it is null.
    virtual void SetLocalMatrix(const Matrix44* matrix, const Matrix44* inverse) = 0;
    // One update of `frames` (units of 16 ms) with the scene's current camera.
    virtual void Update(CScene* scene, float frames) = 0;
    // Update with the microseconds converted to frames.
    virtual void UpdateMicroseconds(CScene* scene, uint32_t microseconds) = 0;
    // Readies the node (and its children) before its draw; false is not used by the scene.
    virtual bool Prepare() = 0;
    // Enters the node's transform; DrawChildren and EndDraw follow whatever it answers.
    virtual bool BeginDraw(CScene* scene) = 0;
    // True when the scene's current camera sees the node.
    virtual bool IsInView(CScene* scene) = 0;
    virtual void Draw(CScene* scene) = 0;
    virtual void DrawChildren(CScene* scene) = 0;
    // Leaves the transform that BeginDraw entered.
    virtual void EndDraw(CScene* scene) = 0;
    // Appends a child (null is ignored) and makes this node its parent.
    virtual void AddChild(ISceneNode* node) = 0;
    // Removes the first equal child and clears its parent; nothing when absent.
    virtual void RemoveChild(ISceneNode* node) = 0;
    virtual void SetParent(ISceneNode* node) = 0;
    // Leaves the parent, if any.
    virtual void Detach() = 0;
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual void SetPosition(const float* xyz) = 0;
    virtual void SetUserFlag(uint8_t flag) = 0;
    virtual uint8_t GetUserFlag() const = 0;
    // The view depth written by the last Update with a camera; the parent sorts by it.
    virtual float GetDepth() const = 0;
};

// Cull modes of a node.
enum : uint32_t {
    kCullTestCamera = 0,  // visible when the camera's frustum holds its bounding sphere
    kCullAlwaysInView = 1,
    kCullNeverInView = 2,
};

class CSceneNodeBase : public ISceneNode {
public:
    CSceneNodeBase();
    ~CSceneNodeBase() override = default;
    CSceneNodeBase(const CSceneNodeBase&) = delete;
    CSceneNodeBase& operator=(const CSceneNodeBase&) = delete;

    const Matrix44* GetLocalMatrix() const override { return &local_; }
    void SetLocalMatrix(const Matrix44* matrix, const Matrix44* inverse) override;
    void Update(CScene* scene, float frames) override;
    void UpdateMicroseconds(CScene* scene, uint32_t microseconds) override;
    bool Prepare() override;
    // Push, multiply the top by the local matrix, recompute the derived matrices.
    bool BeginDraw(CScene* scene) override;
    bool IsInView(CScene* scene) override;
    void Draw(CScene*) override {}
    void DrawChildren(CScene* scene) override;
    // Pops the scene's matrix stack.
    void EndDraw(CScene* scene) override;
    void AddChild(ISceneNode* node) override;
    void RemoveChild(ISceneNode* node) override;
    void SetParent(ISceneNode* node) override { parent_ = node; }
    void Detach() override;
    void SetPosition(float x, float y, float z) override;
    void SetPosition(const float* xyz) override;
    void SetUserFlag(uint8_t flag) override { userFlag_ = flag; }
    uint8_t GetUserFlag() const override { return userFlag_; }
    float GetDepth() const override { return depth_; }

    // Stable bubble sort of the children, greatest depth first; a NaN never swaps.
    virtual void SortChildrenByDepth();
    // The homogeneous point whose view depth Update stores: the local translation.
    virtual void GetSortPosition(float* out) const;

    // Copies at most 255 bytes of the text; null gives the empty name.
    void SetName(const char* name);
    const char* GetName() const { return name_; }
    void SetCullMode(uint32_t mode) { cullMode_ = mode; }
    uint32_t GetCullMode() const { return cullMode_; }
    void SetRadius(float radius) { radius_ = radius; }
    // The four colour components; a null out does nothing.
    void GetColor(float* out) const;

    const Matrix44* GetInverseLocalMatrix() const { return &inverse_; }
    const std::vector<ISceneNode*>& GetChildren() const { return children_; }
    ISceneNode* GetParent() const { return parent_; }
    const float* GetPosition() const { return position_; }

protected:
    std::vector<ISceneNode*> children_;  // not owned, in insertion order
    ISceneNode* parent_ = nullptr;
    Matrix44 local_;
    Matrix44 inverse_;
    float position_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    char name_[256] = {};
    float depth_ = 0.0f;
    float radius_ = 0.0f;
    uint32_t cullMode_ = kCullTestCamera;
    uint8_t userFlag_ = 0;
    float color_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// The root of a scene ("SceneRootNodeInstance"): in view whenever the scene has a
// current camera, so a scene without one draws nothing below it.
class CRootNode : public CSceneNodeBase {
public:
    bool IsInView(CScene* scene) override;
};

