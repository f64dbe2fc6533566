#include "Game/scene/AdvResource.h"

#include <cstring>

#include "Game/AdvUtility.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"

namespace {

constexpr int32_t kFsoUserWords = 4;

bool AskHost(AdvRequestBlock* request, uint32_t* archive, char* path, size_t capacity) {
    AdvHostCallbacks* host = advHostGetCallbacks();
    if (!host || !host->resourcePath || !archive || !path || capacity == 0) return false;
    return host->resourcePath(request, archive, path, capacity);
}

// Stops the load behind a handle and forgets it. The completion reads its record from
// user word 0: cleared, it finds none and leaves the service's buffer to the service,
// even when the worker still holds it after the abort returns.
void AbortLoad(uintptr_t* handle) {
    if (*handle == 0) return;
    auto* request = reinterpret_cast<FsoLoadRequest*>(*handle);
    for (int32_t i = 0; i < kFsoUserWords; ++i)
        fsoSetLoadUserData(request, i, 0);
    fsoLoadAbort(request, 1);
    *handle = 0;
}

// A block a completion took from the first resource heap, back to it.
void FreeBlock(uint8_t** block) {
    if (*block) MemoryAreas::FreeResource(*block);
    *block = nullptr;
}

}  // namespace

bool advGetResourcePath(int32_t id, int32_t kind, uint32_t* archive, char* path, size_t capacity) {
    AdvRequestBlock request{};
    request.words[0] = id;
    request.words[2] = kind;
    return AskHost(&request, archive, path, capacity);
}

bool advGetResourcePathEx(int32_t id, int32_t kind, int32_t extra, uint32_t* archive, char* path,
                          size_t capacity) {
    AdvRequestBlock request{};
    request.words[0] = id;
    request.words[2] = kind;
    request.words[3] = extra;
    return AskHost(&request, archive, path, capacity);
}

void advResourceReadInit(AdvResourceRead* record) {
    if (!record) return;
    *record = AdvResourceRead{};
    record->mode = kAdvResourceModeDefault;
}

void freeAdvResource(AdvResourceRead* record) {
    if (!record) return;
    AbortLoad(&record->request);
    FreeBlock(&record->buffer);
    record->size = 0;
    record->fileSize = 0;
}

void freeAdvResource(uintptr_t* request, AdvResourceRecord* data) {
    if (request) AbortLoad(request);
    if (!data) return;
    FreeBlock(&data->buffer);
    *data = AdvResourceRecord{};
}
