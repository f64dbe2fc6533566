/*
 * Answers the two texture pool calls without building a pool; creation refuses zero entries.
 */
#include "ApplicationLayer/Win32/stubs/TexturePoolStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool gptUpdateTexturePool() {
    StubCall("gptUpdateTexturePool");
    return true;
}

bool gptCreateTexturePool(uint32_t entries) {
    StubCall("gptCreateTexturePool");
    return entries != 0;
}
