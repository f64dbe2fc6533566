// Stand-in for the texture pool until it lands: textures made from TID images (those
// that pass the TID reader's magic check) and released again, the ready list by
// index, and the names and ready words that the container upload reads. Each call is
// recorded; tests add pool textures of their own and decide when a texture is ready.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kGptTextureNameSize = 32;

class CTexture;

struct GptTexture {
    char name[kGptTextureNameSize];
    uint8_t ready;
    CTexture* device;  // null until the test gives one
};

// A texture from a TID image in memory (the first word is ignored); ready at once.
// Null for an image that is not a TID, or when the test makes the call fail.
GptTexture* gptCreateTextureDataTid(const char* ignored, const void* tid, size_t size);
// Frees the texture and takes back its object id; false for null.
bool gptReleaseTexture(GptTexture* texture);
// The ready list: its count and its i-th texture from the head, null past the end.
uint32_t gptGetTextureCount();
GptTexture* gptGetTextureByIndex(uint32_t index);
const char* gptGetTextureName(const GptTexture* texture);
bool gptIsTextureReady(const GptTexture* texture);
// The device texture of a pool texture: null while it is not made.
CTexture* gptGetDeviceTexture(const GptTexture* texture);

// Test helpers.
GptTexture* StubAddPoolTexture(const char* name, bool ready);
void StubSetTextureReady(GptTexture* texture, bool ready);
void StubSetDeviceTexture(GptTexture* texture, CTexture* device);
uint32_t StubLiveTextureCount();
