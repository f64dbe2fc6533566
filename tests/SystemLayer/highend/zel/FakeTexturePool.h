// A headless texture pool for suites that run without a GL context (the container
// upload, the script loader, start-up): it defines every function of
// zel/TexturePool.cpp, so the real module is never linked beside it. Textures are
// plain records: any image with the TID magic becomes a ready texture, and tests add
// pool textures of their own and decide when one is ready. The upkeep and each
// release are recorded as stub calls.
#pragma once

#include <cstdint>

struct GptTexture;

GptTexture* FakeAddPoolTexture(const char* name, bool ready);
void FakeSetTextureReady(GptTexture* texture, bool ready);
// Textures made and not yet released.
uint32_t FakeLiveTextureCount();
