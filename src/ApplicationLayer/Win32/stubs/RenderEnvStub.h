// Stand-in for the render environment until it lands; the target description is
// the render-target module's.
#pragma once

#include <cstdint>

#include "ApplicationLayer/Win32/Win32RenderTarget.h"

bool RenderEnvInitialize(const RenderTargetDesc* main, const RenderTargetDesc* shadow);
void RenderEnvSwap();

class CCameraNode;
// The render environment's 3D scene camera: none until the environment lands.
CCameraNode* RenderEnvGetSceneCamera();
// The camera's perspective and look-at operations, for the camera above.
void CameraNodeSetPerspective(CCameraNode* camera, float fovy, float aspect, float zNear,
                              float zFar);
void CameraNodeSetLookAt(CCameraNode* camera, const float* eye, const float* target,
                         const float* up);
