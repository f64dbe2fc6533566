// The engine-side light: a scene node that holds the native light and forwards every
// light operation to it unchanged, so a scene can list it and the shadow pass can ask
// it where it stands. Made and destroyed in pairs by CLightNode::Create and ::Destroy.
#pragma once

#include <cstdint>

#include "DeviceLayer/Win32LightNode.h"
#include "SystemLayer/highend/zel/CameraNode.h"
#include "SystemLayer/highend/zel/SceneNode.h"

class CLightNodeBase : public CSceneNodeBase {
public:
    explicit CLightNodeBase(ILightNode* native) : native_(native) {}

    // A scene's update reaches the light without the scene.
    void Update(CScene*, float frames) override { native_->Update(frames); }
    void UpdateMicroseconds(CScene*, uint32_t microseconds) override { native_->UpdateMicroseconds(microseconds); }

    virtual void Idle() { native_->Idle(); }
    virtual int32_t SetKind(int32_t kind) { return native_->SetKind(kind); }
    virtual int32_t GetKind() const { return native_->GetKind(); }
    virtual void SetColor(float r, float g, float b) { native_->SetColor(r, g, b); }
    // The light's world position; the node's own SetPosition stays the node's.
    virtual void SetLightPosition(float x, float y, float z) { native_->SetPosition(x, y, z); }
    virtual void SetDirection(float x, float y, float z) { native_->SetDirection(x, y, z); }
    virtual void SetValueA(float value) { native_->SetValueA(value); }
    virtual void SetValueB(float value) { native_->SetValueB(value); }
    virtual void SetAmbient(float r, float g, float b) { native_->SetAmbient(r, g, b); }
    virtual void SetValueC(float value) { native_->SetValueC(value); }
    virtual void SetValueD(float value) { native_->SetValueD(value); }
    // Both values in one call: C, then D, through the two setters above.
    virtual void SetValuesCD(float c, float d) {
        SetValueC(c);
        SetValueD(d);
    }
    virtual void TransformToView(CCameraNode* camera) {
        native_->TransformToView(camera ? camera->GetNative() : nullptr);
    }
    virtual void SetupShadowCamera(CCameraNode* camera) {
        native_->SetupShadowCamera(camera ? camera->GetNative() : nullptr);
    }
    virtual const float* GetLightPosition() const { return native_->GetPosition(); }
    virtual const float* GetDirection() const { return native_->GetDirection(); }
    virtual const float* GetViewPosition() const { return native_->GetViewPosition(); }
    virtual const float* GetViewDirection() const { return native_->GetViewDirection(); }
    virtual float DistanceTo(float x, float y, float z) const { return native_->DistanceTo(x, y, z); }
    virtual bool SetEnabled(bool enabled) { return native_->SetEnabled(enabled); }
    virtual bool IsEnabled() const { return native_->IsEnabled(); }

    ILightNode* GetNative() const { return native_; }

protected:
    ILightNode* native_;
};

class CLightNode : public CLightNodeBase {
public:
    using CLightNodeBase::CLightNodeBase;

    // Wrapper "LightNodeGlobalInstance", then native "LightNodeNativeInstance"; null,
    // with nothing left allocated, when either fails.
    static CLightNode* Create();
    // Destroys and frees both halves and clears the caller's pointer; null does nothing.
    static void Destroy(CLightNode** light);
};
