// The layer nodes: the bridge between the primitive layers that the game records
// during its task walk and the scenes that draw them. Each replays the layers of its
// scene and pass inside its own push of the matrix stack: the background node layers
// 0 and 1 in pass 0, the 3D node layer 2 in pass 1, the 2D node layers 3 and 4 always.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/SceneNode.h"

// Always in view; neither updates nor prepares its children.
class CZelLayerNodeBase : public CSceneNodeBase {
public:
    explicit CZelLayerNodeBase(const char* name);

    void Update(CScene*, float) override {}
    bool Prepare() override { return true; }
};

// "Zel3DBGNode": in pass 0 flushes the open batch, then replays layers 0 and 1.
class CZel3DBGNode : public CZelLayerNodeBase {
public:
    CZel3DBGNode() : CZelLayerNodeBase("Zel3DBGNode") {}
    void Draw(CScene* scene) override;
};

// "Zel3DNode": in pass 1 replays layer 2.
class CZel3DNode : public CZelLayerNodeBase {
public:
    CZel3DNode() : CZelLayerNodeBase("Zel3DNode") {}
    void Draw(CScene* scene) override;
};

// "Zel2DNode": in every pass replays layers 3 and 4.
class CZel2DNode : public CZelLayerNodeBase {
public:
    CZel2DNode() : CZelLayerNodeBase("Zel2DNode") {}
    void Draw(CScene* scene) override;
};
