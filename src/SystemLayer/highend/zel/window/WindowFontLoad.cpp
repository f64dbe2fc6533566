// The start-up font loads apart from the installation, so that suites which only follow
// what start-up queues can put a recording LoadFontFile in its place.
#include "DeviceLayer/AllocHooks.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"

namespace {

constexpr int32_t kFontLoadPriority = 2;

}  // namespace

bool LoadFontFile(int32_t slot, uint32_t pageWidth, uint32_t pageHeight, uint32_t pageCount,
                  int32_t volume, const char* path) {
    if (path == nullptr) return false;
    const uint64_t size = fsoGetFileSize(volume, path, 0);
    if (size == 0 || size > UINT32_MAX) return false;
    void* buffer = LibAllocSecondary(size, 0, 0, "FontFileImage");
    if (buffer == nullptr) return false;
    FsoCallbackBlock block = {};
    block.param[0] = slot;
    block.param[1] = static_cast<int32_t>(pageWidth);
    block.param[2] = static_cast<int32_t>(pageHeight);
    block.param[3] = static_cast<int32_t>(pageCount);
    block.completion = LoadFontFileDone;
    if (fsoLoadFile(volume, path, buffer, &block, kFontLoadPriority) != nullptr) return true;
    LibFreeSecondary(buffer);
    return false;
}

uint32_t LoadFontFileDone(void* buffer, FsoLoadRequest* request) {
    if (buffer == nullptr) {
        // A failed load hands no image: the buffer given with it is ours to free.
        if (void* given = fsoGetLoadBuffer(request)) LibFreeSecondary(given);
        return 1;
    }
    const auto param = [&](int32_t i) { return static_cast<uint32_t>(fsoGetLoadParam(request, i)); };
    const int32_t slot = fsoGetLoadParam(request, 0);
    if (!wndFontInstall(slot, buffer, fsoGetLoadSize(request), 2 * param(1), 2 * param(2), param(3)))
        LibFreeSecondary(buffer);
    return 1;
}

