/*
 * Logs creation, update and render of the scene graph; creation fails only when StubCall returns
 * true.
 */
#include "ApplicationLayer/Win32/stubs/SceneGraphStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool CreateSceneGraph() {
    return !StubCall("CreateSceneGraph");
}
void SceneGraphUpdate() {
    StubCall("SceneGraphUpdate");
}
void SceneGraphRender() {
    StubCall("SceneGraphRender");
}
