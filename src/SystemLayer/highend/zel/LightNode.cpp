/*
 * Binds the light's wrapper and native types to the shared pair helpers; the callback passed on
 * destruction does nothing.
 */
#include "SystemLayer/highend/zel/LightNode.h"

#include "DeviceLayer/GraphicsPair.h"

CLightNode* CLightNode::Create() {
    return CreateGraphicsPairWrapperFirst<CLightNode, IWin32LightNode>("LightNodeGlobalInstance",
                                                                       "LightNodeNativeInstance");
}

void CLightNode::Destroy(CLightNode** light) {
    DestroyGraphicsPair(light, [](ILightNode*) {});
}
