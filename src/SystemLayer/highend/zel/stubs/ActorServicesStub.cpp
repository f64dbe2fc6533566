#include "SystemLayer/highend/zel/stubs/ActorServicesStub.h"

int32_t TextSystemInit(TextSystem*) { return 1; }
