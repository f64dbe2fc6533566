// The scene: one drawable world of a root node and its children, a list of cameras
// with one current camera, a list of lights, the matrix stack it draws with and a
// pass number that its nodes read while they draw. A scene refers to its cameras,
// lights and nodes without owning them; it owns its root, which it never releases.
#pragma once

#include <cstdint>
#include <vector>

class CCameraNode;
class CLightNode;
class CMatrixStack;
class CRootNode;
class ISceneNode;

class CScene {
public:
    CScene() = default;
    virtual ~CScene() = default;
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;

    // Makes the root ("SceneRootNodeInstance") and takes the matrix stack singleton;
    // false when either is missing.
    virtual bool Initialize();
    // Forgets the matrix stack.
    virtual void Finalize();
    // Updates the current camera and the root with the device's last frame time, then
    // sorts the root's children by depth.
    virtual void Update();
    // Draws the other scene's root with this scene's camera on the other's stack; true.
    virtual bool RenderScene(CScene* other);
    // Draws the root with the current camera; without a root or camera nothing. True.
    virtual bool Render();

    virtual void AddNode(ISceneNode* node);
    virtual void RemoveNode(ISceneNode* node);
    virtual CRootNode* GetRootNode() const { return root_; }
    virtual void AddCamera(CCameraNode* camera);
    // Removing the current camera leaves the scene without one.
    virtual void RemoveCamera(CCameraNode* camera);
    virtual void SetCurrentCamera(CCameraNode* camera) { currentCamera_ = camera; }
    // An index at or past the count is ignored.
    virtual void SelectCamera(uint32_t index);
    virtual CCameraNode* GetCurrentCamera() const { return currentCamera_; }
    // Null at or past the count.
    virtual CCameraNode* GetCamera(uint32_t index) const;
    virtual void AddLight(CLightNode* light);
    virtual void RemoveLight(CLightNode* light);
    virtual CLightNode* GetLight(uint32_t index) const;
    // The last light of the list that is enabled, or null.
    virtual CLightNode* GetLastEnabledLight() const;
    virtual CMatrixStack* GetMatrixStack() const { return matrixStack_; }
    virtual void SetPass(int32_t pass) { pass_ = pass; }
    virtual int32_t GetPass() const { return pass_; }

protected:
    // Loads the camera's view and projection into the stack and draws the root.
    static void DrawRoot(CRootNode* root, CCameraNode* camera, CMatrixStack* stack, CScene* scene);

    CRootNode* root_ = nullptr;
    std::vector<CCameraNode*> cameras_;
    CCameraNode* currentCamera_ = nullptr;
    std::vector<CLightNode*> lights_;
    CMatrixStack* matrixStack_ = nullptr;
    int32_t pass_ = 0;
};

// A new scene ("SceneInstance"), initialised; null when the allocation or the
// initialisation fails.
CScene* CreateScene();
