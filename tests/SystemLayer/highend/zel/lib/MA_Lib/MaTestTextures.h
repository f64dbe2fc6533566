// Pool textures for the drawing tests, linked into a picture's texture records as the
// container upload links them (a registry id in the record's run-time texture word).
#pragma once

#include <cstdint>

class CTexture;
struct GptTexture;

// A pool texture standing for the device texture, linked into record n of the image.
GptTexture* MaTestLinkTexture(void* image, uint32_t n, CTexture* device, bool ready);
void MaTestSetReady(GptTexture* texture, bool ready);
void MaTestReleaseTexture(GptTexture* texture);
// Record n without a linked texture again.
void MaTestUnlink(void* image, uint32_t n);
