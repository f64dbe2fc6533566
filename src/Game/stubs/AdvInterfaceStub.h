// Stand-in for the scene resources until they land: the single Resource task and the
// four global texture slots with the parts textures.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

struct GptTexture;

// The single Resource task, unless it exists.
Task* advResourceCreate(Task* parent, uint32_t id);
// The four global texture slots with the parts textures.
bool advResourceLoadParts();
// The texture of a slot, or null (the stand-in holds what a test put there).
GptTexture* advResourceGetTexture(int32_t slot);
// Test hook: the texture a slot answers from now on.
void AdvStubSetResourceTexture(int32_t slot, GptTexture* texture);
