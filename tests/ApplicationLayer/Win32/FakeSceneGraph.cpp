// The scene graph as the start-up tests see it: each call logged (and able to fail),
// no orders. Linked into the start-up suite in place of the real graph.
#include "SystemLayer/highend/zel/SceneGraph.h"
#include "support/StubLog.h"

bool CreateSceneGraph() {
    return !StubCall("CreateSceneGraph");
}
bool RegisterRenderOrder(CRenderSceneOrder*) {
    return false;
}
void SceneGraphUpdate() {
    StubCall("SceneGraphUpdate");
}
void SceneGraphRender() {
    StubCall("SceneGraphRender");
}
std::vector<const CRenderSceneOrder*> SceneGraphOrders() {
    return {};
}
