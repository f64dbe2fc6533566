/*
 * Makes and destroys the wrapper and its native camera as a pair; the empty callback adds no
 * camera-specific step to the destruction.
 */
#include "SystemLayer/highend/zel/CameraNode.h"

#include "DeviceLayer/GraphicsPair.h"

CCameraNode* CCameraNode::Create() {
    return CreateGraphicsPairWrapperFirst<CCameraNode, IWin32CameraNode>("CameraNodeGlobalInstances",
                                                                         "CameraNodeNativeInstance");
}

void CCameraNode::Destroy(CCameraNode** camera) {
    DestroyGraphicsPair(camera, [](ICameraNode*) {});
}
