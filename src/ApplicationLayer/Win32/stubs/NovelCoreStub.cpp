#include "ApplicationLayer/Win32/stubs/NovelCoreStub.h"

#include <cstring>
#include <vector>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

void AdvGameInit() {
    StubCall("AdvGameInit");
}

namespace {
std::vector<uint8_t> gGameImage;
std::vector<uint8_t> gSystemImage;
bool gImagesMade = false;

void MakeImages() {
    if (gImagesMade) return;
    StubSaveImagesReset();
}

uint8_t ConfigByte(size_t index) {
    MakeImages();
    return gSystemImage.empty() ? 0 : gSystemImage[kStubConfigOffset + index];
}
}  // namespace

void StubSaveImagesReset() {
    gGameImage.assign(kStubGameDataSize, 0);
    gSystemImage.assign(kStubSystemDataSize, 0);
    const uint8_t defaults[] = {30, 50, 100, 50};
    std::memcpy(gSystemImage.data() + kStubConfigOffset, defaults, sizeof defaults);
    gImagesMade = true;
}

void StubSaveImagesDrop() {
    gGameImage.clear();
    gSystemImage.clear();
    gImagesMade = true;
}

uint8_t* advSaveGetGameData(uint32_t* size) {
    MakeImages();
    if (size) *size = static_cast<uint32_t>(gGameImage.size());
    return gGameImage.empty() ? nullptr : gGameImage.data();
}

uint8_t* advSaveGetSystemData(uint32_t* size) {
    MakeImages();
    if (size) *size = static_cast<uint32_t>(gSystemImage.size());
    return gSystemImage.empty() ? nullptr : gSystemImage.data();
}

bool advSaveAcceptGameData(const uint8_t* bytes, uint32_t size) {
    MakeImages();
    if (!bytes || gGameImage.empty() || size != gGameImage.size()) return false;
    std::memcpy(gGameImage.data(), bytes, size);
    return true;
}

bool advSaveAcceptSystemData(const uint8_t* bytes, uint32_t size) {
    MakeImages();
    if (!bytes || gSystemImage.empty() || size != gSystemImage.size()) return false;
    std::memcpy(gSystemImage.data(), bytes, size);
    return true;
}

uint8_t advConfigGetBgmVolume() {
    return ConfigByte(0);
}
uint8_t advConfigGetSeVolume() {
    return ConfigByte(1);
}
uint8_t advConfigGetVoiceVolume() {
    return ConfigByte(2);
}
uint8_t advConfigGetMovieVolume() {
    return ConfigByte(3);
}
