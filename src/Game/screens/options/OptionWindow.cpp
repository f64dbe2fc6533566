/*
 * Runs the option windows from a table of callbacks: a window's procedure hands its messages to
 * optionWindowProc, which allocates the work, steps and draws it, and frees it at the end. The
 * input helpers turn pad and mouse state into row moves and decisions that a window's update can
 * use. A slider has to be placed before its pointer step or its drawing, because both read the
 * position and maximum stored there.
 */
#include "Game/screens/options/OptionWindow.h"

#include <cstdio>
#include <cstring>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowInput.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr float kGlyphHeight = 64.0f;

constexpr int32_t kKnobSize = 32;
constexpr int32_t kTrackLength = 498;
constexpr float kGaugeLength = 512.0f;

// The input function of the option windows' own step: they read the pad themselves.
uint32_t NoInput(WindowRecord*) {
    return 0;
}

const MkPadState* Pad() {
    return MkPadGetState(0);
}

void Append(char* text, size_t size, const char* piece) {
    const size_t used = std::strlen(text);
    // The size includes the terminating zero: with size 16 and 15 characters used, nothing more is
    // added. A piece that is too long is cut and the text stays terminated.
    if (used + 1 >= size) return;
    std::snprintf(text + used, size - used, "%s", piece);
}

}  // namespace

// ---- Window kind ----

WindowRecord* optionWindowCreate(const OptionWindowKind* kind,
                                 uint32_t (*proc)(WindowRecord*, uint32_t, uint32_t, uintptr_t)) {
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = kind->name;
    descriptor.type = 0;
    descriptor.x = kind->x;
    descriptor.y = kind->y;
    descriptor.width = kind->width;
    descriptor.height = kind->height;
    descriptor.proc = proc;
    return wndCreate(&descriptor);
}

uint32_t optionWindowProc(const OptionWindowKind* kind, WindowRecord* window, uint32_t message) {
    void* work = wndGetWork(window);
    switch (message) {
        case kWndMsgCreated: {
            work = MemoryAreas::AllocInterfaceLow(kind->workSize, kind->workName);
            // When the allocation fails the window has no work: its next input message finishes
            // it, and the draw and freed messages do nothing.
            if (work == nullptr) return 0;
            std::memset(work, 0, kind->workSize);
            wndSetWork(window, work);
            // Runs on zeroed memory and before the text is set, because init builds the labels
            // that the text callback hands out.
            if (kind->init) kind->init(work, window);
            optionWindowFont(window);
            wndSetText(window, kind->text(work));
            return 0;
        }
        case kWndMsgInput:
            // A missing work is tested first, so update never gets null. On the ending frame the
            // help id is not written, so it does not replace a result that update has set.
            if (work == nullptr || !kind->update(work, window)) {
                wndFinish(window);
                return 0;
            }
            if (kind->helpId) wndSetResult(window, static_cast<int32_t>(kind->helpId(work)));
            return 0;
        case kWndMsgDraw: {
            const float alpha = wndGetAlpha(window);
            // The negated comparison also skips an alpha that is not a number.
            if (work == nullptr || !(alpha > 0.0f) || kind->draw == nullptr) return 0;
            float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
            wndGetPos(window, &x, &y);
            wndGetSize(window, &width, &height);
            kind->draw(work, x, y + kind->drawLift, 0.0f, width, height, alpha);
            return 0;
        }
        case kWndMsgFreed:
            if (work == nullptr) return 0;
            // Destroy still reads the work, so it comes before the free. The window's pointer is
            // cleared in between, so that a later message finds null and not freed memory.
            if (kind->destroy) kind->destroy(work);
            wndSetWork(window, nullptr);
            MemoryAreas::FreeInterface(work);
            return 0;
        default:
            return 0;
    }
}

bool optionWindowRun(WindowRecord* window) {
    if (window == nullptr) return false;
    wndUpdate(window, NoInput);
    return !wndIsFinished(window);
}

void optionWindowSetText(WindowRecord* window) {
    if (window == nullptr || window->textEntry.text == nullptr) return;
    // Passes the pointer the window already holds, so the caller rewrites that buffer in place
    // before calling this.
    wndSetText(window, window->textEntry.text);
    wndInvalidate(window);
}

bool optionIsEnglish() {
    return SlGetLanguage() == kLanguageEnglish;
}

void optionWindowFont(WindowRecord* window) {
    const int32_t language = SlGetLanguage();
    // Every language other than English and Chinese gets slot 9.
    const int32_t slot = language == kLanguageEnglish ? 1 : language == kLanguageChinese ? 6 : 9;
    static_assert(kLanguageJapanese == 0, "the Japanese slot is the default");
    wndSetFontHeight(window, slot, kGlyphHeight);
    wndSetSpacing(window, 0.0f, 0.0f);
    wndKerningOn(window);
    wndSetClip(window, false);
    wndSetEdging(window, false);
    wndSetShadow(window, false);
}

void optionAppendText(char* text, size_t size, int32_t x, int32_t y, const char* body) {
    if (body == nullptr) return;
    // Position tag and body together are cut to 511 characters here, before Append cuts them again
    // to the room left.
    char piece[512];
    std::snprintf(piece, sizeof piece, "#FontPos[%d,%d]%s", x, y, body);
    Append(text, size, piece);
}

void optionAppendLabel(char* text, size_t size, int32_t x, int32_t y, int32_t entry) {
    const char* label = strOptionGet(entry);
    if (label == nullptr || label[0] == '\0') return;
    optionAppendText(text, size, x, y, label);
}

// ---- Input ----

uint32_t optionRepeated(uint32_t mask) {
    const MkPadState* pad = Pad();
    return pad != nullptr ? pad->IsRepeated(mask) : 0;
}

uint32_t optionTriggered(uint32_t mask) {
    const MkPadState* pad = Pad();
    return pad != nullptr ? pad->IsTriggered(mask) : 0;
}

bool optionDecide() {
    return optionTriggered(MkPadDecideMask) != 0;
}

bool optionCancel() {
    return optionTriggered(MkPadCancelMask) != 0;
}

int32_t optionVertical() {
    // Up is tested first, so it wins when both directions repeat in the same frame.
    if (optionRepeated(kOptionUp)) return -1;
    if (optionRepeated(kOptionDown)) return 1;
    return 0;
}

int32_t optionHorizontal() {
    if (optionRepeated(kOptionLeft)) return -1;
    if (optionRepeated(kOptionRight)) return 1;
    return 0;
}

bool optionPointerActive() {
    const TouchEmulation* touch = GetTouchEmulation();
    // A resting mouse counts as inactive, so a pointer left lying over a row does not pull the
    // cursor back after a pad move.
    return touch->MouseMoved() != 0 || touch->MouseTriggered(kMouseLeft) != 0;
}

bool optionLeftPressed() {
    return GetTouchEmulation()->MouseTriggered(kMouseLeft) != 0;
}

bool optionRightPressed() {
    return GetTouchEmulation()->MouseTriggered(kMouseRight) != 0;
}

bool optionPointerIn(const OptionRect& rect) {
    return MouseInRect(rect.x0, rect.y0, rect.x1, rect.y1);
}

int32_t optionStepWrap(int32_t start, int32_t dir, int32_t n, bool fresh,
                       bool (*valid)(const void* context, int32_t position),
                       const void* context) {
    if (dir == 0 || n <= 0) return start;
    int32_t position = start;
    // At most n steps, enough to visit each position once. With n = 10, start 7, dir 1 and
    // position 8 not valid, the second try returns 9.
    for (int32_t tries = 0; tries < n; ++tries) {
        position += dir;
        if (position >= n || position < 0) {
            // A held direction stops at the end of the list, even if the positions passed on the
            // way there were all invalid.
            if (!fresh) return start;
            position = position >= n ? 0 : n - 1;
        }
        // Coming round to the start means no other position is valid; the start itself is never
        // tested.
        if (position == start) return start;
        if (valid == nullptr || valid(context, position)) return position;
    }
    return start;
}

bool optionStepRow(uint32_t* row, int32_t n, bool (*valid)(const void* context, int32_t position),
                   const void* context) {
    const int32_t dir = optionVertical();
    if (dir == 0) return false;
    // The direction comes from the repeating bits, so the trigger bit is needed to tell a new
    // press, which may wrap, from a held one.
    const bool fresh = optionTriggered(dir > 0 ? kOptionDown : kOptionUp) != 0;
    const int32_t next = optionStepWrap(static_cast<int32_t>(*row), dir, n, fresh, valid, context);
    if (next == static_cast<int32_t>(*row)) return false;
    *row = static_cast<uint32_t>(next);
    wndPlaySe(3);
    return true;
}

bool optionPointRow(uint32_t* row, const OptionRect* rects, uint32_t rows) {
    if (!optionPointerActive()) return false;
    for (uint32_t r = 0; r < rows; ++r) {
        // The first rectangle that holds the pointer wins. As edges are inclusive, a point on an
        // edge shared by two rows belongs to the earlier one.
        if (!optionPointerIn(rects[r])) continue;
        const bool decide = optionLeftPressed();
        if (r != *row) {
            *row = r;
            wndPlaySe(3);
        }
        return decide;
    }
    return false;
}

// ---- Drawing ----

void optionDrawBackdrop(float x, float y, float width, float height, float alpha) {
    uiDrawFade(0.0f, 0.0f, 0.0f, alpha * 0.5f);
    // The frame starts 50 further left and is 50 wider, so its right edge stays at x + width.
    uiDrawWindowFrame(x - 50.0f, y, 0.0f, width + 50.0f, height, alpha);
}

// ---- Slider ----

void optionSliderPlace(OptionSlider* slider, float x, float y, int32_t maximum) {
    // The drag flag and the margins are left alone, so refilling the slider every frame does not
    // break off a drag.
    slider->x = static_cast<int32_t>(x);
    slider->y = static_cast<int32_t>(y);
    slider->knobWidth = kKnobSize;
    slider->knobHeight = kKnobSize;
    slider->trackLength = kTrackLength;
    slider->maximum = maximum;
    // A maximum of 4 gives 498 / 4 = 124.5 pixels a step; a maximum of 0 gives 0 and avoids the
    // division.
    slider->step = maximum > 0 ? static_cast<float>(kTrackLength) / static_cast<float>(maximum)
                               : 0.0f;
}

namespace {
// The knob's rectangle at value k, the margins around it.
OptionRect KnobAt(const OptionSlider* s, int32_t k) {
    // The fraction is dropped after the sum: x = 100, k = 3 and a step of 124.5 give 473.5, so the
    // left edge is 473.
    const int32_t left = static_cast<int32_t>(static_cast<float>(s->x) + static_cast<float>(k) * s->step);
    return {left - s->marginX, s->y - s->marginY, left + s->knobWidth + s->marginX,
            s->y + s->knobHeight + s->marginY};
}
}  // namespace

void optionSliderPointer(OptionSlider* slider, int32_t value, int32_t* out) {
    *out = value;
    const TouchEmulation* touch = GetTouchEmulation();
    if (slider->dragging) {
        // Letting go ends the drag and keeps the value passed in.
        if (!touch->MouseHeld(kMouseLeft)) {
            slider->dragging = 0;
            return;
        }
        // With steps smaller than the knob, neighbouring rectangles overlap and the highest k
        // holding the pointer wins. When none holds it, for instance above or below the track, the
        // value stays as it was.
        for (int32_t k = 0; k <= slider->maximum; ++k)
            if (optionPointerIn(KnobAt(slider, k))) *out = k;
        return;
    }
    if (!touch->MouseTriggered(kMouseLeft)) return;
    const OptionRect knob = KnobAt(slider, value);
    if (optionPointerIn(knob)) {
        // The press only starts the drag; the value can follow the pointer from the next call on.
        slider->dragging = 1;
        return;
    }
    const int32_t y0 = knob.y0, y1 = knob.y1;
    const int32_t valueX = static_cast<int32_t>(static_cast<float>(value) * slider->step);
    const int32_t maxX = static_cast<int32_t>(static_cast<float>(slider->maximum) * slider->step);
    // The track left of the knob, and below it the track right of the knob. With x = 100, no
    // margins, value 2 and maximum 4, valueX is 249, so they span 100 to 349 and 381 to 630. Where
    // they meet the knob's rectangle, the test above has already returned.
    const OptionRect before = {slider->x - slider->marginX, y0,
                               slider->x + valueX - slider->marginX, y1};
    const OptionRect after = {slider->x + slider->knobWidth + valueX - slider->marginX, y0,
                              slider->x + slider->knobWidth + maxX + slider->marginX, y1};
    if (optionPointerIn(before)) {
        if (value > 0) *out = value - 1;
    } else if (optionPointerIn(after)) {
        if (value < slider->maximum) *out = value + 1;
    }
}

void optionSliderDraw(const OptionSlider* slider, int32_t value, float alpha) {
    // The slider record keeps no value of its own, so the caller passes the current one each time.
    uiDrawGaugeValue(static_cast<float>(value), static_cast<float>(slider->maximum),
                     static_cast<float>(slider->x), static_cast<float>(slider->y), 0.0f,
                     kGaugeLength, alpha, true);
}

// ---- Confirmation ----

void optionConfOpen(WindowRecord** slot, char* message, size_t size, const char* text,
                    bool cancelAnswers) {
    // An occupied slot also leaves the message buffer untouched, so the text of the dialog in it
    // is not overwritten. The slot must be null again before another question can open.
    if (*slot != nullptr) return;
    std::snprintf(message, size, "%s", text != nullptr ? text : "");
    ConfParam param;
    confInitParam(&param);
    param.word[15] = static_cast<uint32_t>(-1);  // the cursor starts on the second button
    param.word[16] = cancelAnswers ? static_cast<uint32_t>(-1) : 0;  // the cancel answer
    confOpenWindowOnce(slot, message, &param);
}
