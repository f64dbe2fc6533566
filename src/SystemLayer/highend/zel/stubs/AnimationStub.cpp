/*
 * Keeps one table offset for every image and turns it into a pointer into the image it is given.
 */
#include "SystemLayer/highend/zel/stubs/AnimationStub.h"

#include "SystemLayer/highend/zel/ByteReader.h"

namespace {

// 0 means no table.
uint32_t gTiTextureTable = 0;

}  // namespace

const uint8_t* TI_GetTextureTable(const uint8_t* image, size_t size) {
    // The range checked has length 0, so the entries themselves are not covered.
    return gTiTextureTable != 0 && RangeFits(gTiTextureTable, 0, size) ? image + gTiTextureTable
                                                                        : nullptr;
}

void StubSetTiTextureTable(uint32_t offset) {
    gTiTextureTable = offset;
}

void StubResetAnimationTables() {
    gTiTextureTable = 0;
}
