#include "SystemLayer/highend/zel/window/WindowApi.h"

#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowTextLayout.h"

namespace {

constexpr uint32_t kComposeAndLayout = kWndStateRefresh | kWndStateRelayout;

void SetTextFlag(WindowRecord* window, uint32_t flag, bool on) {
    if (window == nullptr) return;
    if (on) window->text.textFlags |= flag;
    else window->text.textFlags &= ~flag;
}

// The slot itself when it holds a font, else slot 0.
int32_t UsableSlot(int32_t slot) {
    const FontSlot* font = wndGetFontSlot(slot);
    return font != nullptr && font->image != nullptr ? slot : 0;
}

void RestartText(WindowRecord* window) {
    window->state |= kComposeAndLayout;
    window->text.marqueeWait = kMarqueeWaitTicks;
    window->text.marqueeOffset = 0.0f;
}

}  // namespace

int32_t wndGetResult(const WindowRecord* window) {
    return window != nullptr ? window->result : 0;
}

int32_t wndSetResult(WindowRecord* window, int32_t value) {
    if (window == nullptr) return 0;
    const int32_t old = window->result;
    window->result = value;
    if (old != value) window->proc(window, kWndMsgResult, static_cast<uint32_t>(value), 0);
    return old;
}

void* wndGetWork(const WindowRecord* window) {
    return window != nullptr ? window->work : nullptr;
}

void* wndSetWork(WindowRecord* window, void* work) {
    if (window == nullptr) return nullptr;
    void* old = window->work;
    window->work = work;
    if (old != work) window->proc(window, kWndMsgWork, 0, reinterpret_cast<uintptr_t>(work));
    return old;
}

const char* wndGetName(const WindowRecord* window) {
    return window != nullptr ? window->name : "";
}

void wndSetText(WindowRecord* window, const char* text) {
    if (window == nullptr) return;
    window->textEntry.text = text;
    RestartText(window);
}

void wndSetTextAt(WindowRecord* window, const char* text, float x, float y, uintptr_t word) {
    if (window == nullptr) return;
    window->textEntry.text = text;
    window->textEntry.x = x;
    window->textEntry.y = y;
    window->textEntry.word = word;
    RestartText(window);
}

void wndSetTextColor(WindowRecord* window, int32_t palette) {
    if (window == nullptr) return;
    window->textEntry.palette = palette;
    window->state |= kWndStateRefresh;
}

void wndSetLetterSpeed(WindowRecord* window, uint16_t ticks) {
    if (window == nullptr) return;
    window->text.letterDelay = ticks;
    window->state |= kWndStateRefresh;
}

void wndSetClip(WindowRecord* window, bool on) {
    SetTextFlag(window, kTextClip, on);
}

void wndSetShadow(WindowRecord* window, bool on) {
    SetTextFlag(window, kTextShadow, on);
}

void wndSetEdging(WindowRecord* window, bool on) {
    SetTextFlag(window, kTextEdging, on);
}

void wndKerningOn(WindowRecord* window) {
    SetTextFlag(window, kTextKerning, true);
}

void wndSetFont(WindowRecord* window, int32_t slot, float glyphWidth, float glyphHeight) {
    if (window == nullptr) return;
    window->text.fontSlot = static_cast<uint32_t>(UsableSlot(slot));
    if (glyphWidth == 0.0f && glyphHeight == 0.0f) {
        const FontSlot* font = wndGetFontSlot(static_cast<int32_t>(window->text.fontSlot));
        if (font != nullptr && font->image != nullptr) {
            glyphWidth = static_cast<float>(font->GetMaxWidth());
            glyphHeight = static_cast<float>(font->GetLineHeight());
        }
    }
    window->text.glyphWidth = glyphWidth;
    window->text.glyphHeight = glyphHeight;
}

void wndSetFontHeight(WindowRecord* window, int32_t slot, float height) {
    if (window == nullptr) return;
    window->text.fontSlot = static_cast<uint32_t>(UsableSlot(slot));
    const FontSlot* font = wndGetFontSlot(static_cast<int32_t>(window->text.fontSlot));
    const float ownWidth = font != nullptr ? static_cast<float>(font->GetMaxWidth()) : 0.0f;
    const float ownHeight = font != nullptr ? static_cast<float>(font->GetLineHeight()) : 0.0f;
    if (height == 0.0f) {
        window->text.glyphWidth = ownWidth;
        window->text.glyphHeight = ownHeight;
        return;
    }
    window->text.glyphHeight = height;
    // A slot without a font has no proportions: its glyphs are as wide as they are high.
    window->text.glyphWidth = ownHeight > 0.0f ? ownWidth * height / ownHeight : height;
}

void wndSetCaret(WindowRecord* window, int32_t index) {
    if (window == nullptr) return;
    if (window->text.caretIndex != index) window->text.caretClock = 0.0f;
    window->text.caretIndex = index;
}

void wndInvalidate(WindowRecord* window) {
    if (window == nullptr) return;
    window->state |= kComposeAndLayout;
    window->pendingState |= kComposeAndLayout;
}

float wndDrawZ() {
    return 0.0f;
}
