// The engine-side camera: a scene node that holds the native camera and forwards
// every camera operation to it unchanged, so a scene can list it, update it and draw
// with it. Made and destroyed in pairs by CCameraNode::Create and ::Destroy.
#pragma once

#include <cstdint>

#include "DeviceLayer/Win32CameraNode.h"
#include "SystemLayer/highend/zel/SceneNode.h"

class CCameraNodeBase : public CSceneNodeBase {
public:
    explicit CCameraNodeBase(ICameraNode* native) : native_(native) {}

    // A scene's update reaches the camera without the scene.
    void Update(CScene*, float frames) override { native_->Update(frames); }
    void UpdateMicroseconds(CScene*, uint32_t microseconds) override { native_->UpdateMicroseconds(microseconds); }

    virtual void Idle() { native_->Idle(); }
    virtual bool SetPerspectiveMode(bool perspective) { return native_->SetPerspectiveMode(perspective); }
    virtual void SetPerspective(float fovy, float aspect, float zNear, float zFar) {
        native_->SetPerspective(fovy, aspect, zNear, zFar);
    }
    virtual void SetLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                           float upX, float upY, float upZ) {
        native_->SetLookAt(eyeX, eyeY, eyeZ, targetX, targetY, targetZ, upX, upY, upZ);
    }
    virtual void SetOrtho(float left, float right, float bottom, float top) {
        native_->SetOrtho(left, right, bottom, top);
    }
    virtual void SetFovY(float fovy) { native_->SetFovY(fovy); }
    virtual void SetAspect(float aspect) { native_->SetAspect(aspect); }
    virtual void SetNear(float zNear) { native_->SetNear(zNear); }
    virtual void SetFar(float zFar) { native_->SetFar(zFar); }
    virtual float GetFovY() const { return native_->GetFovY(); }
    virtual float GetNear() const { return native_->GetNear(); }
    virtual float GetFar() const { return native_->GetFar(); }
    virtual const Matrix44* GetViewMatrix() const { return native_->GetViewMatrix(); }
    virtual const Matrix44* GetProjectionMatrix() const { return native_->GetProjectionMatrix(); }
    virtual const Matrix44* GetViewProjectionMatrix() const { return native_->GetViewProjectionMatrix(); }
    // The vector forms pass the three components on to the three-float forms.
    virtual bool IsSphereInFrustum(const float* xyz, float radius) const {
        return IsSphereInFrustum(xyz[0], xyz[1], xyz[2], radius);
    }
    virtual bool IsSphereInFrustum(float x, float y, float z, float radius) const {
        return native_->IsSphereInFrustum(x, y, z, radius);
    }
    virtual bool IsPointInFrustum(const float* xyz) const { return IsPointInFrustum(xyz[0], xyz[1], xyz[2]); }
    virtual bool IsPointInFrustum(float x, float y, float z) const { return native_->IsPointInFrustum(x, y, z); }
    virtual int32_t SetUserValue(int32_t value) { return native_->SetUserValue(value); }
    virtual void GetEye(float* out) const { native_->GetEye(out); }
    virtual void GetTarget(float* out) const { native_->GetTarget(out); }
    virtual void GetDirection(float* out) const { native_->GetDirection(out); }

    ICameraNode* GetNative() const { return native_; }

protected:
    ICameraNode* native_;
};

class CCameraNode : public CCameraNodeBase {
public:
    using CCameraNodeBase::CCameraNodeBase;

    // Wrapper "CameraNodeGlobalInstances", then native "CameraNodeNativeInstance"; null,
    // with nothing left allocated, when either fails.
    static CCameraNode* Create();
    // Destroys and frees both halves and clears the caller's pointer; null does nothing.
    static void Destroy(CCameraNode** camera);
};
