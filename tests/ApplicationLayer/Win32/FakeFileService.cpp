// The file service as the start-up tests see it: the calls the frame loop makes,
// logged and able to fail. Linked into the start-up suite in place of the real service,
// whose object file the linker then never takes from the library.
#include "SystemLayer/highend/loader/FileService.h"
#include "support/StubLog.h"

bool fsoInit(const FsoThreadParam*, uint32_t) {
    return !StubCall("fsoInit");
}

bool fsoUpdate() {
    return !StubCall("fsoUpdate");
}

// The frame loop's wait between frames: no load is ever reading here.
bool fsoWaitForLoadEnd(uint32_t) {
    return false;
}

// What the script loader and the multimedia manager, which start-up creates, may
// call: no archive holds a file here.
LkFsBinder* fsoGetArchiveBinder(int32_t) {
    return nullptr;
}
uint64_t fsoGetFileSize(int32_t, const char*, uintptr_t) {
    return 0;
}
FsoLoadRequest* fsoLoadFile(int32_t, const char*, void*, const FsoCallbackBlock*, int32_t) {
    return nullptr;
}
bool fsoLoadFileHandleSafe(uintptr_t*, int32_t, const char*, void*, const FsoCallbackBlock*,
                           int32_t) {
    return false;
}
FsoLoadRequest* fsoLoadAbort(FsoLoadRequest*, int32_t) {
    return nullptr;
}
uint64_t fsoGetLoadSize(FsoLoadRequest*) {
    return 0;
}
void* fsoGetLoadBuffer(FsoLoadRequest*) {
    return nullptr;
}
int32_t fsoGetLoadPath(FsoLoadRequest*, char* destination, size_t size) {
    if (destination != nullptr && size > 0) destination[0] = 0;
    return 0;
}
int32_t fsoGetLoadParam(FsoLoadRequest*, int32_t) {
    return 0;
}
uintptr_t fsoGetLoadUserData(FsoLoadRequest*, int32_t) {
    return 0;
}
int32_t fsoSetLoadUserData(FsoLoadRequest*, int32_t, uintptr_t) {
    return 0;
}
