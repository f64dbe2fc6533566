#include "SystemLayer/highend/zel/stubs/ActorServicesStub.h"

bool MA_InitShaders() { return true; }
