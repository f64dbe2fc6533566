// Stand-in for the scene graph until it lands.
#pragma once

bool CreateSceneGraph();
void SceneGraphUpdate();
void SceneGraphRender();
