#include "SystemLayer/highend/zel/LayerNodes.h"

#include "ApplicationLayer/Win32/stubs/PrimitiveRendererStub.h"
#include "SystemLayer/highend/zel/Scene.h"
#include "SystemLayer/highend/zel/stubs/PrimReplayStub.h"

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

void CZel2DNode::Draw(CScene*) {
    PrimReplayLayer(3);
    PrimReplayLayer(4);
}
