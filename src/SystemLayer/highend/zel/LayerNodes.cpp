/*
 * Replays recorded primitive layers from scene nodes, the two 3D ones only in their own pass.
 */
#include "SystemLayer/highend/zel/LayerNodes.h"

#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/Scene.h"

CZelLayerNodeBase::CZelLayerNodeBase(const char* name) {
    SetName(name);
    SetCullMode(kCullAlwaysInView);
}

void CZel3DBGNode::Draw(CScene* scene) {
    if (!scene || scene->GetPass() != 0) return;
    gptFlush();
    PrimReplayLayer(0);
    PrimReplayLayer(1);
}

void CZel3DNode::Draw(CScene* scene) {
    if (!scene || scene->GetPass() != 1) return;
    PrimReplayLayer(2);
}

// The scene is never read, so unlike the 3D nodes this replays even when it is null.
void CZel2DNode::Draw(CScene*) {
    PrimReplayLayer(3);
    PrimReplayLayer(4);
}
