/*
 * Answers success to both start-up calls and touches no state.
 */
#include "SystemLayer/highend/zel/stubs/ActorServicesStub.h"

bool MA_InitShaders() { return true; }

int32_t TextSystemInit(TextSystem*) { return 1; }
