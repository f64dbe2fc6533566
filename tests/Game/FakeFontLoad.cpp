// The start-up font loads as the framework tests see them: each load is logged with its
// slot, sizes, page count, volume and path, then queued so that the archive thread
// waits for it; the image is dropped when it arrives. Linked into the framework suite
// in place of the real loads, whose object file the linker then never takes.
#include <cstdio>

#include "DeviceLayer/AllocHooks.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "support/StubLog.h"

namespace {

void* FontImageAlloc(uint32_t size) {
    return gDefaultAllocHooks.allocate(size, "FontFileImage");
}
void FontImageFree(void* image) {
    gDefaultAllocHooks.free(image);
}
// The service frees the image once this returns.
uint32_t FontLoaded(void*, FsoLoadRequest*) {
    return 1;
}

}  // namespace

bool LoadFontFile(int32_t slot, uint32_t width, uint32_t height, uint32_t pageCount,
                  int32_t volume, const char* path) {
    char line[192];
    std::snprintf(line, sizeof(line), "LoadFontFile %d %ux%u %u %d %s", slot, width, height,
                  pageCount, volume, path ? path : "");
    if (StubCall(line) || path == nullptr) return false;
    FsoCallbackBlock block = {};
    block.completion = FontLoaded;
    return fsoLoadFileHandleSafeAlloc(nullptr, volume, path, FontImageAlloc, FontImageFree, &block,
                                      2);
}
