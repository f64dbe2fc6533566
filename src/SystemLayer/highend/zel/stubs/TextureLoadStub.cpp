/*
 * Gives each successful load a new zeroed entry, so loading one path twice gives two separate
 * textures.
 */
#include "SystemLayer/highend/zel/stubs/TextureLoadStub.h"

#include <cstdio>

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/GptTexture.h"

GptTexture* gptCreateTextureLoadTidMode0(int32_t volume, const char* path, const char*, int32_t,
                                         uint32_t) {
    char line[160];
    // A null path is recorded as empty, and a long line is cut to 159 characters.
    std::snprintf(line, sizeof line, "gptCreateTextureLoadTidMode0 %d %s", volume,
                  path != nullptr ? path : "");
    if (StubCall(line)) return nullptr;
    return new GptTexture{};  // lives as long as the window slot that holds it
}
