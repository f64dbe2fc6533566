// The camera: an eye, a target and an up vector with the view matrix built from them,
// a perspective and an orthographic projection, their product with the view, and six
// view-space planes for visibility tests. Scenes draw with their current camera; the
// engine side reaches it through the CCameraNode wrapper, which makes it a scene node.
#pragma once

#include <cstdint>

#include "DeviceLayer/VectorMath.h"

class ICameraNode {
public:
    virtual ~ICameraNode() = default;

    virtual void Idle() = 0;
    // Renews the view-projection (perspective x view); the frame count is not used.
    virtual void Update(float frames) = 0;
    virtual void UpdateMicroseconds(uint32_t microseconds) = 0;
    // True: the perspective projection is the one in use. Answers the flag.
    virtual bool SetPerspectiveMode(bool perspective) = 0;
    // Each projection setter rebuilds the perspective matrix and the perspective planes.
    virtual void SetPerspective(float fovy, float aspect, float zNear, float zFar) = 0;
    virtual void SetLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                           float targetZ, float upX, float upY, float upZ) = 0;
    // Orthographic mode only: rebuilds the orthographic matrix with the stored near and
    // far, and the planes become its box. Does nothing in perspective mode.
    virtual void SetOrtho(float left, float right, float bottom, float top) = 0;
    virtual void SetFovY(float fovy) = 0;
    virtual void SetAspect(float aspect) = 0;
    virtual void SetNear(float zNear) = 0;
    virtual void SetFar(float zFar) = 0;
    virtual float GetFovY() const = 0;
    virtual float GetNear() const = 0;
    virtual float GetFar() const = 0;
    virtual const Matrix44* GetViewMatrix() const = 0;
    // The perspective matrix in perspective mode, otherwise the orthographic one.
    virtual const Matrix44* GetProjectionMatrix() const = 0;
    // As last computed by Update.
    virtual const Matrix44* GetViewProjectionMatrix() const = 0;
    // View-space tests: outside as soon as one plane's a x + b y + c z + d exceeds the
    // radius (0 for a point).
    virtual bool IsSphereInFrustum(float x, float y, float z, float radius) const = 0;
    virtual bool IsPointInFrustum(float x, float y, float z) const = 0;
    // Stored only; answers the value.
    virtual int32_t SetUserValue(int32_t value) = 0;
    // Copies of the eye, the target and the normalised target - eye; null does nothing.
    virtual void GetEye(float* out) const = 0;
    virtual void GetTarget(float* out) const = 0;
    virtual void GetDirection(float* out) const = 0;
};

class IWin32CameraNode : public ICameraNode {
public:
    IWin32CameraNode();

    void Idle() override {}
    void Update(float frames) override;
    void UpdateMicroseconds(uint32_t microseconds) override;
    bool SetPerspectiveMode(bool perspective) override { return perspectiveMode_ = perspective; }
    void SetPerspective(float fovy, float aspect, float zNear, float zFar) override;
    void SetLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                   float upX, float upY, float upZ) override;
    void SetOrtho(float left, float right, float bottom, float top) override;
    void SetFovY(float fovy) override;
    void SetAspect(float aspect) override;
    void SetNear(float zNear) override;
    void SetFar(float zFar) override;
    float GetFovY() const override { return fovy_; }
    float GetNear() const override { return near_; }
    float GetFar() const override { return far_; }
    const Matrix44* GetViewMatrix() const override { return &view_; }
    const Matrix44* GetProjectionMatrix() const override {
        return perspectiveMode_ ? &perspective_ : &orthographic_;
    }
    const Matrix44* GetViewProjectionMatrix() const override { return &viewProjection_; }
    bool IsSphereInFrustum(float x, float y, float z, float radius) const override;
    bool IsPointInFrustum(float x, float y, float z) const override;
    int32_t SetUserValue(int32_t value) override { return userValue_ = value; }
    void GetEye(float* out) const override;
    void GetTarget(float* out) const override;
    void GetDirection(float* out) const override;

    const FrustumPlanes& GetPlanes() const { return planes_; }

private:
    // The perspective matrix and planes from the stored fovy, aspect, near and far.
    void RebuildPerspective();

    float eye_[3] = {0.0f, 0.0f, 0.0f};
    float target_[3] = {0.0f, 0.0f, -1.0f};
    float up_[3] = {0.0f, 1.0f, 0.0f};
    Matrix44 perspective_;
    Matrix44 orthographic_;
    Matrix44 view_;
    Matrix44 viewProjection_;
    FrustumPlanes planes_{};  // all zero: nothing is outside until a projection is set
    bool perspectiveMode_ = true;
    float fovy_ = 0.0f;
    float aspect_ = 0.0f;
    float near_ = 0.0f;
    float far_ = 0.0f;
    int32_t userValue_ = 0;
};
