// Stand-in for the texture pool until it lands: textures made from TID images (those
// that pass the TID reader's magic check) and released again, the ready list by
// index, and the names and ready words that the container upload reads. Each call is
// recorded; tests add pool textures of their own and decide when a texture is ready.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kGptTextureNameSize = 32;

struct GptTexture {
    char name[kGptTextureNameSize];
    uint8_t ready;
    uint32_t width;   // textures made by gptCreateTexture: 32-bit pixels, rows of width x 4
    uint32_t height;
    uint8_t* pixels;
    uint8_t locked;
};

// A texture from a TID image in memory (the first word is ignored); ready at once.
// Null for an image that is not a TID, or when the test makes the call fail.
GptTexture* gptCreateTextureDataTid(const char* ignored, const void* tid, size_t size);
// An empty 32-bit texture of that size with the given name; null when the test makes
// the call fail or the size is 0.
GptTexture* gptCreateTexture(const char* name, uint32_t width, uint32_t height);
// Layer 0 of a texture made by gptCreateTexture, for writing (mode 1); null otherwise.
void* StubTextureLockLayer(GptTexture* texture, uint32_t layer, uint32_t mode);
void StubTextureUnlockLayer(GptTexture* texture, uint32_t layer);
// Frees the texture and takes back its object id; false for null.
bool gptReleaseTexture(GptTexture* texture);
// The ready list: its count and its i-th texture from the head, null past the end.
uint32_t gptGetTextureCount();
GptTexture* gptGetTextureByIndex(uint32_t index);
const char* gptGetTextureName(const GptTexture* texture);
bool gptIsTextureReady(const GptTexture* texture);

// Test helpers.
GptTexture* StubAddPoolTexture(const char* name, bool ready);
void StubSetTextureReady(GptTexture* texture, bool ready);
uint32_t StubLiveTextureCount();
