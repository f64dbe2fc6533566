/*
 * Keeps a camera's matrices and culling planes in step with its stored parameters. Projection and
 * look-at setters store their inputs and rebuild at once, but the combined view-projection changes
 * only in Update, so that must run after the setters and before the product is read. Perspective
 * and orthographic setup share one set of planes, and whichever ran last decides what the
 * visibility tests accept.
 */
#include "DeviceLayer/Win32CameraNode.h"

#include <cmath>
#include <cstring>

#include "DeviceLayer/FrameRate.h"

IWin32CameraNode::IWin32CameraNode() {
    Matrix44Identity(&perspective_);
    Matrix44Identity(&orthographic_);
    Matrix44Identity(&view_);
    Matrix44Identity(&viewProjection_);
}

void IWin32CameraNode::Update(float) {
    Matrix44Mul(&viewProjection_, &perspective_, &view_);
}

void IWin32CameraNode::UpdateMicroseconds(uint32_t microseconds) {
    Update(MicrosecondsToFrames(microseconds));
}

void IWin32CameraNode::RebuildPerspective() {
    Matrix44Perspective(&perspective_, fovy_, aspect_, near_, far_);
    // Overwrites any box left by SetOrtho, even in orthographic mode, so near and far must be set
    // before SetOrtho, not after.
    FrustumPlanes::SetFromFov(&planes_, fovy_, aspect_, near_, far_);
}

void IWin32CameraNode::SetPerspective(float fovy, float aspect, float zNear, float zFar) {
    fovy_ = fovy;
    aspect_ = aspect;
    near_ = zNear;
    far_ = zFar;
    RebuildPerspective();
}

void IWin32CameraNode::SetLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                                 float targetZ, float upX, float upY, float upZ) {
    const float eye[3] = {eyeX, eyeY, eyeZ};
    const float target[3] = {targetX, targetY, targetZ};
    const float up[3] = {upX, upY, upZ};
    std::memcpy(eye_, eye, sizeof eye_);
    std::memcpy(target_, target, sizeof target_);
    std::memcpy(up_, up, sizeof up_);
    Matrix44LookAt(&view_, eye_, target_, up_);
}

void IWin32CameraNode::SetOrtho(float left, float right, float bottom, float top) {
    if (perspectiveMode_) return;
    Matrix44Ortho(&orthographic_, left, right, bottom, top, near_, far_);
    // Each row is an outward unit normal and offset, positive outside. The view looks down
    // negative z: with near 1 and far 100, z = -50 gives -50 and -49 (inside), while z = -0.5
    // gives 0.5 on the near row (outside).
    const float box[6][4] = {
        {0.0f, 0.0f, -1.0f, -far_}, {0.0f, 0.0f, 1.0f, near_},  {-1.0f, 0.0f, 0.0f, left},
        {1.0f, 0.0f, 0.0f, -right}, {0.0f, -1.0f, 0.0f, bottom}, {0.0f, 1.0f, 0.0f, -top},
    };
    std::memcpy(planes_.planes, box, sizeof box);
}

void IWin32CameraNode::SetFovY(float fovy) {
    fovy_ = fovy;
    RebuildPerspective();
}

void IWin32CameraNode::SetAspect(float aspect) {
    aspect_ = aspect;
    RebuildPerspective();
}

void IWin32CameraNode::SetNear(float zNear) {
    near_ = zNear;
    RebuildPerspective();
}

void IWin32CameraNode::SetFar(float zFar) {
    far_ = zFar;
    RebuildPerspective();
}

bool IWin32CameraNode::IsSphereInFrustum(float x, float y, float z, float radius) const {
    for (const auto& p : planes_.planes) {
        // A sphere is rejected only when wholly beyond one plane; touching counts as inside. With
        // near 1, a centre at z = 0 gives 1, so radius 2 passes that plane and radius 0.5 fails.
        if (p[0] * x + p[1] * y + p[2] * z + p[3] > radius) return false;
    }
    return true;
}

bool IWin32CameraNode::IsPointInFrustum(float x, float y, float z) const {
    return IsSphereInFrustum(x, y, z, 0.0f);
}

void IWin32CameraNode::GetEye(float* out) const {
    if (out) std::memcpy(out, eye_, sizeof eye_);
}

void IWin32CameraNode::GetTarget(float* out) const {
    if (out) std::memcpy(out, target_, sizeof target_);
}

void IWin32CameraNode::GetDirection(float* out) const {
    if (!out) return;
    const float d[3] = {target_[0] - eye_[0], target_[1] - eye_[1], target_[2] - eye_[2]};
    const float length = Length3D(d[0], d[1], d[2]);
    // Eye (0, 0, 0) and target (0, 0, -4) have length 4 and give (0, 0, -1).
    for (int i = 0; i < 3; ++i) out[i] = d[i] / length;
}
