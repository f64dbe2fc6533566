#include "SystemLayer/highend/zel/stubs/AnimationStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/ByteReader.h"

LrpSystem* gLumenreelSystem = nullptr;

namespace {

uint32_t gTiTextureTable = 0;

}  // namespace

void LumenreelInitFileWork(LrpSystem*, LR_FileWork* work, uint8_t* image, size_t size,
                           uint32_t group) {
    StubCall("LumenreelInitFileWork");
    work->image = image;
    work->imageSize = size;
    work->group = group;
}

const uint8_t* TI_GetTextureTable(const uint8_t* image, size_t size) {
    return gTiTextureTable != 0 && RangeFits(gTiTextureTable, 0, size) ? image + gTiTextureTable
                                                                        : nullptr;
}

void StubSetTiTextureTable(uint32_t offset) {
    gTiTextureTable = offset;
}

void StubResetAnimationTables() {
    gTiTextureTable = 0;
}
