// Start-up of the window system apart from its hooks, so that suites which only follow
// the start-up order can put a recording wndInit in its place.
#include <cstring>
#include <iterator>

#include "SystemLayer/highend/zel/LibAmas.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "SystemLayer/highend/zel/window/stubs/WindowTextTagsStub.h"

namespace {

constexpr uint32_t kAllocFixed = 26;  // a fixed block, not a movable handle
constexpr uint32_t kBeltSegments = 32;
constexpr float kBeltWidth = 5.0f;
constexpr uint32_t kBeltPointBytes = 8;

struct PaletteDefault {
    float red, green, blue;
};
constexpr PaletteDefault kPaletteDefaults[] = {
    {1.0f, 1.0f, 1.0f},   {0.24f, 0.16f, 0.13f}, {1.0f, 0.19f, 0.94f}, {1.0f, 0.58f, 0.09f},
    {0.49f, 1.0f, 0.24f}, {1.0f, 0.96f, 0.0f},   {1.0f, 0.11f, 0.11f},
};

// Margins of the built-in types: left, top, right, bottom.
constexpr float kBuiltinMargins[kWndBuiltinTypeCount][4] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {8, 8, 8, 8}, {0, 8, 0, 8}};
constexpr float kBuiltinScrollWidth = 16.0f;
constexpr float kBuiltinTypeColor[4] = {0.87f, 0.87f, 0.87f, 1.0f};
constexpr float kShadowColor[4] = {0.1f, 0.1f, 0.1f, 0.8f};
constexpr float kWindowColorA[4] = {0.49f, 0.47f, 0.54f, 1.0f};
constexpr float kWindowColorB[4] = {0.87f, 0.87f, 0.87f, 1.0f};

void CopyColor(float out[4], const float in[4]) {
    std::memcpy(out, in, 4 * sizeof(float));
}

// Every element of the pool on the free list, in pool order.
void LinkFreeElements(wndSystemWork* work) {
    GlyphElementList& list = work->freeElements;
    list.first = list.last = nullptr;
    for (GlyphElement& element : work->elements) {
        element.prev = list.last;
        element.next = nullptr;
        if (list.last != nullptr) list.last->next = &element;
        else list.first = &element;
        list.last = &element;
    }
}

void FillByteToUnit(wndSystemWork* work) {
    for (uint32_t i = 0; i < 256; ++i) work->byteToUnit[i] = static_cast<float>(i) / 255.0f;
}

// The palette, shadow, window colours and the tables of the built-in types.
void WriteColorDefaults(wndSystemWork* work) {
    for (uint32_t i = 0; i < std::size(kPaletteDefaults); ++i) {
        const PaletteDefault& entry = kPaletteDefaults[i];
        wndSetPalette(i, entry.red, entry.green, entry.blue);
    }
    CopyColor(work->shadowColor, kShadowColor);
    CopyColor(work->windowColorA[0], kWindowColorA);
    CopyColor(work->windowColorB[0], kWindowColorB);
    for (uint32_t type = 0; type < kWndBuiltinTypeCount; ++type) {
        std::memcpy(work->typeMargin[type], kBuiltinMargins[type], sizeof(kBuiltinMargins[type]));
        work->typeScrollWidth[type] = kBuiltinScrollWidth;
        CopyColor(work->typeColor[type], kBuiltinTypeColor);
    }
}

// The belt cursor's record and its point buffer; a failed or short allocation leaves
// it without a buffer.
void PrepareBeltCursor(wndSystemWork* work) {
    WindowBeltCursor& belt = work->belt;
    belt.mode = 1;
    belt.segments = kBeltSegments;
    belt.halfWidth = kBeltWidth * 0.5f;
    belt.bufferSize = (3 * belt.segments + 3) * kBeltPointBytes;
    if (belt.points != nullptr || belt.bufferSize == 0 || work->heap == nullptr) return;
    const uintptr_t block = work->heap->AllocNamed(kAllocFixed, belt.bufferSize, "wndVisBeltCursor");
    if (block == 0) return;
    if (work->heap->GetBlockSize(block) < belt.bufferSize) {
        work->heap->Free(block);
        return;
    }
    belt.points = reinterpret_cast<void*>(block);
}

}  // namespace

uint32_t wndWorkSize(const WindowSystemInit*) {
    static_assert(sizeof(wndSystemWork) <= UINT32_MAX);
    return static_cast<uint32_t>(sizeof(wndSystemWork));
}

bool wndInit(const WindowSystemInit* init) {
    if (wndWork() != nullptr || init == nullptr || init->work == nullptr) return false;
    if (init->size < wndWorkSize(init)) return false;
    std::memset(init->work, 0, sizeof(wndSystemWork));
    wndSystemWork* work = static_cast<wndSystemWork*>(init->work);
    wndAttachWork(work);

    LinkFreeElements(work);
    work->drawList = nullptr;
    work->blinkPhase = work->cursorAlpha = work->clock20 = 0.0f;
    work->heap = init->heap;
    work->secondHeap = init->secondHeap;
    work->screenWidth = init->screenWidth;
    work->screenHeight = init->screenHeight;
    FillByteToUnit(work);
    InitTextTags();
    WriteColorDefaults(work);
    PrepareBeltCursor(work);
    work->utf8 = init->utf8;
    work->openTicks = kWndOpenTicks;
    work->closeTicks = kWndCloseTicks;
    return true;
}

