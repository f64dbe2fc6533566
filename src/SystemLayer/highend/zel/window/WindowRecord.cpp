/*
 * Gives a window descriptor its defaults and works out a window's client area, the frame less the
 * margins of its type. The client functions share one lookup that reads the per-type table on each
 * call, so a change to a type's margins shows at once in existing windows.
 */
#include "SystemLayer/highend/zel/window/WindowRecord.h"

#include "SystemLayer/highend/zel/window/WindowSystem.h"

void wndInitDesc(WindowDescriptor* descriptor) {
    if (descriptor == nullptr) return;
    descriptor->name = nullptr;
    descriptor->style = 0;
    descriptor->type = 1;
    descriptor->palette = 0;
    descriptor->window = nullptr;
    descriptor->proc = nullptr;
    descriptor->animProc = nullptr;
    descriptor->halfScreen = 0;
}

uint32_t wndTableType(uint32_t type) {
    // Keeps the result usable as a table index: 35 stays 35, 36 becomes 0.
    return type < kWndTypeCount ? type : 0;
}

namespace {

// The margins of the window's type: left, top, right, bottom (zero before start-up).
const float* Margins(const WindowRecord* window) {
    // Static because callers receive a pointer to it.
    static const float kNone[4] = {};
    const wndSystemWork* work = wndWork();
    if (work == nullptr) return kNone;
    return work->typeMargin[wndTableType(window->frame.type)];
}

}  // namespace

float wndClientX(const WindowRecord* window) {
    return window ? window->frame.x + Margins(window)[0] : 0.0f;
}

float wndClientY(const WindowRecord* window) {
    return window ? window->frame.y + Margins(window)[1] : 0.0f;
}

float wndClientW(const WindowRecord* window) {
    if (window == nullptr) return 0.0f;
    const float* margin = Margins(window);
    // Not clamped: a window narrower than its two side margins gives a negative width.
    return window->frame.width - margin[0] - margin[2];
}

float wndClientH(const WindowRecord* window) {
    if (window == nullptr) return 0.0f;
    const float* margin = Margins(window);
    return window->frame.height - margin[1] - margin[3];
}

void wndClientRect(const WindowRecord* window, float out[4]) {
    if (out == nullptr) return;
    if (window == nullptr) {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        return;
    }
    const float* margin = Margins(window);
    out[0] = window->frame.x + margin[0];
    out[1] = window->frame.y + margin[1];
    // Right and bottom are positions, not sizes: x 100, width 200 and a right margin of 10 give
    // 290.
    out[2] = window->frame.x + window->frame.width - margin[2];
    out[3] = window->frame.y + window->frame.height - margin[3];
}
