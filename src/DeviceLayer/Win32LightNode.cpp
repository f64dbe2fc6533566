/*
 * Setters copy three floats into the light's own arrays, and TransformToView derives the
 * view-space pair from the stored position and direction. No setter refreshes that pair, so the
 * order is setters, TransformToView, then SetupShadowCamera, which reads the derived pair alone.
 */
#include "DeviceLayer/Win32LightNode.h"

#include "DeviceLayer/FrameRate.h"
#include "DeviceLayer/Win32CameraNode.h"

namespace {

void Store3(float* to, float x, float y, float z) {
    to[0] = x;
    to[1] = y;
    to[2] = z;
}

}  // namespace

void IWin32LightNode::UpdateMicroseconds(uint32_t microseconds) {
    Update(MicrosecondsToFrames(microseconds));
}

void IWin32LightNode::SetColor(float r, float g, float b) {
    Store3(color_, r, g, b);
}

void IWin32LightNode::SetPosition(float x, float y, float z) {
    Store3(position_, x, y, z);
}

void IWin32LightNode::SetDirection(float x, float y, float z) {
    Store3(direction_, x, y, z);
}

void IWin32LightNode::SetAmbient(float r, float g, float b) {
    Store3(ambient_, r, g, b);
}

void IWin32LightNode::TransformToView(ICameraNode* camera) {
    if (!camera) return;
    const Matrix44* view = camera->GetViewMatrix();
    float p[4];
    Matrix44TransformXYZW(p, view, position_[0], position_[1], position_[2], 1.0f);
    Store3(viewPosition_, p[0], p[1], p[2]);
    float d[4];
    // With w = 0 the view's translation stays out of the direction; the position above takes it in
    // with w = 1.
    Matrix44TransformXYZW(d, view, direction_[0], direction_[1], direction_[2], 0.0f);
    const float length = Length3D(d[0], d[1], d[2]);
    Store3(viewDirection_, d[0] / length, d[1] / length, d[2] / length);
}

void IWin32LightNode::SetupShadowCamera(ICameraNode* camera) {
    if (!camera) return;
    camera->SetPerspectiveMode(true);
    const float* eye = viewPosition_;
    const float* along = viewDirection_;
    // The target is one unit along the direction: eye (1, 2, 3) with direction (0, 0, -1) looks at
    // (1, 2, 2).
    camera->SetLookAt(eye[0], eye[1], eye[2], eye[0] + along[0], eye[1] + along[1], eye[2] + along[2], 0.0f,
                      1.0f, 0.0f);
}

float IWin32LightNode::DistanceTo(float x, float y, float z) const {
    return Length3D(x - position_[0], y - position_[1], z - position_[2]);
}
