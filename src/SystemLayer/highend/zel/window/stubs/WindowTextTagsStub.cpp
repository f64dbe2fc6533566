/*
 * Start-up may call this at any point; it has no effect.
 */
#include "SystemLayer/highend/zel/window/stubs/WindowTextTagsStub.h"

void InitTextTags() {}
