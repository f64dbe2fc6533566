// Stand-in for the scene resources until they land: the Resource task and the
// texture slots of Game/scene/AdvSceneResource.h; no slot ever holds a texture.
#pragma once

#include "Game/scene/AdvSceneResource.h"
