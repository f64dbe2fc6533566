#include "SystemLayer/highend/zel/stubs/AnimationStub.h"

#include <cctype>
#include <cstring>

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/ByteReader.h"

LrpSystem* gLumenreelSystem = nullptr;

namespace {

struct Table {
    uint32_t offset;
    uint32_t count;
};
Table gLrdTextures = {};
uint32_t gTiTextureTable = 0;

}  // namespace

int32_t LrdCheckMagic(const void* data, size_t size) {
    return data != nullptr && size >= 3 && std::memcmp(data, "LRD", 3) == 0 ? 0 : 1;
}

void LrdResourceName(const char* path, char* destination, size_t size) {
    if (destination == nullptr || size == 0) return;
    const char* name = path == nullptr ? "" : path;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    const char* dot = std::strrchr(name, '.');
    size_t i = 0;
    for (; name[i] != '\0' && i + 1 < size; ++i) {
        const bool extension = dot != nullptr && name + i > dot;
        destination[i] = extension ? static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])))
                                   : name[i];
    }
    destination[i] = '\0';
}

const uint8_t* LrdGetSection(const uint8_t* image, size_t size, uint32_t n, uint32_t* count) {
    if (count != nullptr) *count = 0;
    if (n != 2 || gLrdTextures.count == 0 || !RangeFits(gLrdTextures.offset, 0, size))
        return nullptr;
    if (count != nullptr) *count = gLrdTextures.count;
    return image + gLrdTextures.offset;
}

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

void StubSetLrdTextureSection(uint32_t offset, uint32_t count) {
    gLrdTextures = {offset, count};
}

void StubSetTiTextureTable(uint32_t offset) {
    gTiTextureTable = offset;
}

void StubResetAnimationTables() {
    gLrdTextures = {};
    gTiTextureTable = 0;
}
