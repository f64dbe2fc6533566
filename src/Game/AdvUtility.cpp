/*
 * Computes eased values and frame counts, and loads files through the file service. A plain load
 * leaves the data in the service's own buffer, which goes back through advResourceFree; the
 * extended load adds a completion that copies the data into a resource-heap block and hands it
 * over in the caller's record. The two kinds of memory have different ways to be freed and must
 * not be mixed.
 */
#include "Game/AdvUtility.h"

#include <cmath>
#include <cstring>

#include "DeviceLayer/VectorMath.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr float kFramesPerSecond = 60.0f;

// Callback-block flags of readAdvResourceEx: the completion runs on the main thread.
constexpr uint32_t kResourceCallbackFlags = 2;

float Square(float v) {
    return v * v;
}

// The releaser the file service calls with its own buffer.
void ReleaseLoadBuffer(void* buffer) {
    advResourceFree(buffer);
}

}  // namespace

float AdvEase(float start, float end, float elapsed, float duration, int32_t mode) {
    // Tested before the start, so a duration of 0 gives end even at elapsed 0, and the division
    // below never has a zero divisor.
    if (elapsed >= duration || duration <= 0.0f) return end;
    if (elapsed <= 0.0f) return start;
    const float r = elapsed / duration;
    float f;
    switch (mode) {
    case kAdvEaseLinear:
        f = r;
        break;
    case kAdvEaseIn:
        f = r * r;
        break;
    case kAdvEaseOut:
        f = 1.0f - Square(1.0f - r);
        break;
    case kAdvEaseInOut:
        // Two half-height curves joined at 0.5, fastest in the middle: r = 0.25 gives 0.125 and r
        // = 0.75 gives 0.875.
        f = r < 0.5f ? Square(2.0f * r) * 0.5f : (1.0f - Square(1.0f - (2.0f * r - 1.0f))) * 0.5f + 0.5f;
        break;
    case kAdvEaseOutIn:
        // The same halves in the opposite order, slowest in the middle: r = 0.25 gives 0.375 and r
        // = 0.75 gives 0.625.
        f = r < 0.5f ? (1.0f - Square(1.0f - 2.0f * r)) * 0.5f : Square(2.0f * r - 1.0f) * 0.5f + 0.5f;
        break;
    default:
        return end;
    }
    return start + (end - start) * f;
}

int32_t MsToFrames(int32_t ms) {
    if (ms <= 0) return 0;
    const float f = static_cast<float>(ms) * kFramesPerSecond / 1000.0f;
    int32_t n = static_cast<int32_t>(f);
    // Any fraction costs a whole frame: 17 ms is 1.02 and becomes 2, 10 ms is 0.6 and becomes 1.
    if (f > static_cast<float>(n)) ++n;
    return n < 1 ? 1 : n;
}

bool readAdvResource(uintptr_t* request, const FsoCallbackBlock* block, int32_t archive,
                     const char* path, int32_t priority) {
    if (fsoGetFileSize(archive, path, 0) == 0) return false;
    if (!fsoLoadFileHandleSafeAlloc(request, archive, path, lrlMalloc, ReleaseLoadBuffer, block,
                                    priority)) {
        DebugPrint("readAdvResource fsoLoadFile Error!\n");
        return false;
    }
    return true;
}

bool readAdvResourceEx(uintptr_t* request, AdvResourceRecord* record, int32_t archive,
                       const char* path, int32_t priority) {
    FsoCallbackBlock block{};
    // The completion takes the record back from this slot and writes to it, so the record must
    // stay alive until the load has completed or been stopped.
    block.user[0] = reinterpret_cast<uintptr_t>(record);
    block.completion = readAdvResourceDone;
    block.flags = kResourceCallbackFlags;
    return readAdvResource(request, &block, archive, path, priority);
}

uint32_t readAdvResourceDone(void* data, FsoLoadRequest* request) {
    auto* record = reinterpret_cast<AdvResourceRecord*>(fsoGetLoadUserData(request, 0));
    if (!data || !record || record->buffer) return 1;
    const uint64_t size = fsoGetLoadSize(request);
    // Compared at 64 bits, before the size is narrowed to size_t for the allocation.
    if (size == 0 || size > kMemResourceBytes) return 1;
    char name[kFsoPathSize];
    if (fsoGetLoadPath(request, name, sizeof name) < 0) name[0] = '\0';
    auto* buffer = static_cast<uint8_t*>(MemoryAreas::AllocResourceLow(static_cast<size_t>(size), name));
    if (!buffer) return 1;
    std::memset(buffer, 0, static_cast<size_t>(size));
    std::memcpy(buffer, data, static_cast<size_t>(size));
    // Set only after the copy, so every early return above leaves the record as it was.
    record->buffer = buffer;
    record->size = size;
    return 1;
}

uint32_t advResourceFree(void* buffer) {
    if (buffer) lrlFree(buffer);
    return 0;
}

TextObject* advTextObjectCreate(const AdvTextParam* style, const char* name) {
    return TextCreate(GetSharedTextSystem(), style, name);
}

void advTextObjectDraw(TextObject* object, float x, float y, float z, float scaleX, float scaleY,
                       float red, float green, float blue, float alpha) {
    if (!object) return;
    TextDraw(object, red, green, blue, alpha, 0,
             BuildTransformMatrix(x, y, z, 0.0f, 0.0f, 0.0f, scaleX, scaleY, 1.0f));
}
