/*
 * Builds one line of button names from request bits and puts it into a window from a per-frame
 * task. The state sits in a block reached through one file-wide pointer, which creation sets and
 * destruction clears; enabling, stepping and destroying do nothing while it is null. The name
 * functions live in a separate static table, so they can be set before the block exists and
 * outlast it. A step that still has a window consumes the request words and sends new text only
 * when they changed or a refresh is pending.
 */
#include "SystemLayer/highend/zel/window/KeyGuide.h"

#include <cstdio>
#include <cstring>

#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"

namespace {

constexpr int32_t kKeyGuidePriority = -100000;
constexpr float kGuideRect[4] = {400.0f, 0.0f, 560.0f, 48.0f};
constexpr float kGuideFontSize = 16.0f;
constexpr float kTextY = 12.0f;
constexpr uint32_t kNameCount = kKeyGuideWords * 32;

KeyGuide* gGuide = nullptr;
KeyGuideNameFn gNames[kNameCount] = {};

// Appends the formatted text after what the buffer holds, cut at its end.
void Append(char* buffer, size_t size, const char* text, const char* suffix) {
    const size_t used = std::strlen(buffer);
    // A full buffer is left as it is. Otherwise at least one character fits before the NUL, and
    // snprintf cuts the rest and terminates.
    if (used + 1 >= size) return;
    std::snprintf(buffer + used, size - used, "%s%s", text, suffix);
}

// The shown names after the prefix; false when nothing changed and no refresh is due.
bool Compose(KeyGuide* g) {
    bool changed = false;
    for (uint32_t i = 0; i < kKeyGuideWords; ++i) {
        changed = changed || g->request[i] != g->shown[i];
        g->shown[i] = g->request[i];
        // A request lasts for one composed step: a button that is not requested again before the
        // next one counts as a change and drops out of the text.
        g->request[i] = 0;
    }
    if (g->flags & kKeyGuideRefresh)
        g->flags &= ~kKeyGuideRefresh;
    else if (!changed)
        return false;
    g->text[0] = '\0';
    if (g->flags & kKeyGuidePrefix) Append(g->text, sizeof g->text, g->prefix, " ");
    for (uint32_t i = 0; i < kKeyGuideWords; ++i)
        for (uint32_t b = 0; b < 32; ++b) {
            if (!(g->shown[i] & (1u << b))) continue;
            char name[kKeyGuideNameSize] = {};
            // Word 2, bit 5 selects name 2 * 32 + 5 = 69. A bit without a function leaves the name
            // empty, yet its separating space is still appended.
            if (KeyGuideNameFn fn = gNames[i * 32 + b]) fn(name, sizeof name);
            name[sizeof name - 1] = '\0';
            Append(g->text, sizeof g->text, name, " ");
        }
    Append(g->text, sizeof g->text, "", "   ");
    return true;
}

uint32_t KeyGuideTask(TaskManager*, uint32_t message, Task*) {
    if (message == kTaskMsgStep) KeyGuideStep();
    return 0;
}

}  // namespace

void KeyGuideCreate() {
    auto* g =
        static_cast<KeyGuide*>(MemoryAreas::AllocResourceLow(sizeof(KeyGuide), "memKeyAssign"));
    if (g == nullptr) return;
    std::memset(g, 0, sizeof *g);
    std::memcpy(g->rect, kGuideRect, sizeof g->rect);
    g->fontSize = kGuideFontSize;
    gGuide = g;
    g->task = CreateTask(gTaskSystem.workRoot, 0, "keyAssignProcTask", 0, kKeyGuidePriority,
                         KeyGuideTask, 0);
}

void KeyGuideEnable() {
    KeyGuide* g = gGuide;
    if (g == nullptr) return;
    g->flags |= kKeyGuideEnabled;
    std::memset(g->request, 0, sizeof g->request);
    std::memset(g->shown, 0, sizeof g->shown);
    g->prefix[0] = '\0';
    // The refresh flag makes the next composition rebuild the text even though the cleared request
    // and shown words now compare equal.
    g->flags = (g->flags & ~kKeyGuidePrefix) | kKeyGuideRefresh;
}

void KeyGuideDestroy() {
    KeyGuide* g = gGuide;
    if (g == nullptr) return;
    // The task goes first and the pointer is cleared before the block is freed, so no later step
    // can reach freed memory.
    if (g->task != nullptr) KillTask(g->task);
    gGuide = nullptr;
    MemoryAreas::FreeResource(g);
}

KeyGuide* KeyGuideGet() {
    return gGuide;
}

void KeyGuideSetName(uint32_t n, KeyGuideNameFn name) {
    if (n < kNameCount) gNames[n] = name;
}

void KeyGuideStep() {
    KeyGuide* g = gGuide;
    if (g == nullptr) return;
    // An enabled guide closes its window at once: the guide never shows text.
    if (g->window != nullptr && (g->flags & kKeyGuideEnabled)) {
        wndClose(g->window);
        g->window = nullptr;
    }
    if (g->window == nullptr) return;
    if (Compose(g)) wndSetTextAt(g->window, g->text, 0.0f, kTextY, 0);
}
