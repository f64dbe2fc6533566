// The font calls of the window-system stand-in, apart from the rest so that only
// their callers pull in the file service.
#include <cstdio>

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "ApplicationLayer/Win32/stubs/WindowSystemStub.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/AllocHooks.h"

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

bool LoadFontFile(int32_t slot, uint32_t width, uint32_t height, uint32_t flag, int32_t volume,
                  const char* path) {
    char line[192];
    std::snprintf(line, sizeof(line), "LoadFontFile %d %ux%u %u %d %s", slot, width, height, flag,
                  volume, path ? path : "");
    if (StubCall(line) || path == nullptr) return false;
    FsoCallbackBlock block = {};
    block.completion = FontLoaded;
    return fsoLoadFileHandleSafeAlloc(nullptr, volume, path, FontImageAlloc, FontImageFree, &block,
                                      2);
}
bool wndFontFree(int32_t) {
    StubCall("wndFontFree");
    return true;
}
