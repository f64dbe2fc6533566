/*
 * Builds one mark-up string from a window's text entries and passes it to the layout engine.
 * wndContentStep drives the work: it eases a smooth list towards its top item, sends the refresh
 * message while a refresh is pending, then picks a composer by style. Each composer empties the
 * compose record in the shared work area, appends tags and text, and sends it to the window's
 * procedure. The layout follows only if the window survived that message. The record is shared by
 * the windows, so one composition must be laid out before the next begins.
 */
#include "SystemLayer/highend/zel/window/WindowCompose.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "SystemLayer/highend/zel/window/WindowItems.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "SystemLayer/highend/zel/window/WindowTextLayout.h"
#include "SystemLayer/highend/zel/window/WindowTextMarkup.h"
#include "SystemLayer/highend/zel/window/WindowTextTags.h"

namespace {

// Share of the remaining distance covered per tick: a gap of 100 shrinks by 25 in a step of one
// tick, then by 18.75.
constexpr float kSmoothScrollRate = 0.25f;
constexpr size_t kNumberPrefixSize = 256;

bool Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// How many bytes of text fit into room bytes (terminator not counted) without cutting
// a character or a tag in two: a cut never falls inside a multi-byte character, nor
// between a "#" and the end of its tag name or of its bracketed arguments.
size_t FittingLength(const char* text, size_t room, bool utf8) {
    // safe is the last cut that splits nothing, and it lags behind i while a tag is open. With
    // room 5, "ab#FontPos[1,2]" stops at i = 5 inside the name, safe is still 2, and only "ab" is
    // kept.
    size_t safe = 0;
    size_t i = 0;
    bool inName = false, inArguments = false;
    while (text[i] != '\0') {
        const TextChar c = wndTextCutChar(text + i, utf8);
        if (i + c.length > room) break;
        const char b = text[i];
        if (inArguments) {
            if (b == ']') inArguments = false;
        } else if (inName) {
            if (b == '[') inArguments = true;
            else if (!Letter(b)) inName = false;
        } else if (b == '#') {
            // A doubled "#" opens no tag and is stepped over as one unit, so with a single byte of
            // room left neither is taken.
            if (text[i + 1] == '#') {
                if (i + 2 > room) break;
                i += 2;
                safe = i;
                continue;
            }
            inName = true;
        }
        i += c.length;
        if (!inName && !inArguments) safe = i;
    }
    // Text that ends inside a tag name ends the tag: the whole of it fitted.
    if (text[i] == '\0' && inName && !inArguments) safe = i;
    return safe;
}

// Appends text to the compose buffer, cut to what fits.
void Append(WindowComposeRecord* compose, const char* text) {
    // The end is measured afresh on each call because the window's procedure may have extended the
    // text between two rows. The text must stay terminated and inside the array, or room would
    // wrap round.
    const size_t used = std::strlen(compose->text);
    const size_t room = sizeof compose->text - 1 - used;
    const wndSystemWork* work = wndWork();
    const size_t length = FittingLength(text, room, work != nullptr && work->utf8 != 0);
    std::memcpy(compose->text + used, text, length);
    compose->text[used + length] = '\0';
}

// A position clamped to the range the layout accepts, truncated toward zero.
int32_t Whole(float value) {
    // Only NaN differs from itself. It would pass through the clamp unchanged, and converting it
    // to an integer is undefined.
    if (!(value == value)) return 0;
    return static_cast<int32_t>(std::clamp(value, -kTextPositionLimit, kTextPositionLimit));
}

void AppendPosition(WindowComposeRecord* compose, float x, float y) {
    char tag[48];
    std::snprintf(tag, sizeof tag, "#FontPos[%d,%d]", Whole(x), Whole(y));
    Append(compose, tag);
}

void AppendColor(WindowComposeRecord* compose, int32_t palette) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "#FontColor[%d]", palette);
    Append(compose, tag);
}

// The item number of a numbered row, in the window's colour and without kerning.
void AppendNumber(WindowComposeRecord* compose, const WindowRecord* w, int32_t number) {
    char prefix[kNumberPrefixSize];
    const int32_t palette = w->textEntry.palette;
    // The digit count is a minimum width, not a limit: with 3, item 7 becomes "  7:", and with 2,
    // item 1234 is still written in full. Other values, 0 included, use width 1.
    switch (w->numberDigits) {
        case 2:
            std::snprintf(prefix, sizeof prefix, "#KerningOff#FontColor[%d]%2d:#FontColorB", palette, number);
            break;
        case 3:
            std::snprintf(prefix, sizeof prefix, "#KerningOff#FontColor[%d]%3d:#FontColorB", palette, number);
            break;
        case 4:
            std::snprintf(prefix, sizeof prefix, "#KerningOff#FontColor[%d]%4d:#FontColorB", palette, number);
            break;
        default:
            std::snprintf(prefix, sizeof prefix, "#KerningOff#FontColor[%d]%1d:#FontColorB", palette, number);
            break;
    }
    Append(compose, prefix);
    // The prefix switched kerning off, so it is switched on again only for windows whose flags ask
    // for it.
    if (w->text.textFlags & kTextKerning) Append(compose, "#KerningOn");
}

// The prefixes of one list row: position, number, colour and rule.
void AppendRowPrefix(WindowComposeRecord* compose, const WindowRecord* w, float x, float y,
                     int32_t number, int32_t palette) {
    AppendPosition(compose, x, y);
    if (w->style & kWndStyleNumbered) AppendNumber(compose, w, number);
    // The row's colour follows the number, which is written in the window's colour, so the text
    // after it takes the row's palette.
    AppendColor(compose, palette);
    if (w->style & kWndStyleRuledRows) Append(compose, "#-");
}

// Message 9; false when the procedure removed its window meanwhile.
bool SendCompose(WindowRecord* w, WindowComposeRecord* compose) {
    return wndSend(w, kWndMsgCompose, 0, reinterpret_cast<uintptr_t>(compose));
}

// Needs a work area. A terminator at the start is enough to empty the text, since Append finds the
// end by its length; clearing the row keeps an earlier window's row from reaching the procedure.
WindowComposeRecord* StartCompose() {
    WindowComposeRecord* compose = &wndWork()->compose;
    compose->text[0] = '\0';
    compose->row = ListRowRecord{};
    return compose;
}

}  // namespace

int32_t wndSetItemCount(WindowRecord* w, int32_t count) {
    if (w == nullptr) return 0;
    count = std::max(count, 0);
    const int32_t old = w->itemCount;
    w->itemCount = count;
    if (old != count) w->state |= kWndStateRelayout;
    // Shrinking from 10 items to 7 returns 3, and growth returns a negative number.
    return old - count;
}

void wndComposeFinish(WindowRecord* w, float x, float y) {
    WindowTextState* s = &w->text;
    s->marqueeWait = kMarqueeWaitTicks;
    s->lineIndex = 0;
    s->revealDelay = 0;
    s->marqueeOffset = 0.0f;
    s->scrollMin = s->scrollY = 0.0f;
    s->textScale = w->textEntry.scale;
    const int32_t index = w->textEntry.palette;
    // An index outside the palette falls back to entry 0 rather than reading past the array.
    const WindowPalette& color = wndWork()->palette[index >= 0 && index < static_cast<int32_t>(kWndPaletteCount) ? index : 0];
    s->textColorTop = wndPackColor(color.top[0], color.top[1], color.top[2], color.top[3]);
    s->textColorBottom = wndPackColor(color.bottom[0], color.bottom[1], color.bottom[2], color.bottom[3]);
    s->colorStackDepth = 0;
    s->lineStartX = s->penX = s->extentX = x;
    s->lineStartY = s->penY = s->extentY = y;
    s->wrapWidth = wndClientW(w);
    s->pageHeight = wndClientH(w);
    wndTextClear(w);
    TextLayout(w, wndWork()->compose.text);
}

void wndComposePlain(WindowRecord* w) {
    WindowComposeRecord* compose = StartCompose();
    bool first = true;
    int32_t lastPalette = 0;
    for (const WindowTextEntry* e = &w->textEntry; e != nullptr; e = e->next) {
        AppendPosition(compose, e->x, e->y);
        // The colour tag is written only on a change, so palettes 0, 0, 5, 5 give two tags. The
        // first flag forces one for the first entry even when its palette equals lastPalette's
        // initial 0.
        if (first || e->palette != lastPalette) {
            AppendColor(compose, e->palette);
            lastPalette = e->palette;
            first = false;
        }
        if (e->text != nullptr) Append(compose, e->text);
    }
    if (SendCompose(w, compose)) wndComposeFinish(w, 0.0f, 0.0f);
}

void wndComposePage(WindowRecord* w) {
    WindowComposeRecord* compose = StartCompose();
    // Page 0 shows page 1, and page 7 of 5 shows page 5.
    const int32_t n = w->page > w->pageCount ? w->pageCount : (w->page == 0 ? 1 : w->page);
    WindowTextEntry* e = wndItemAt(w, n);
    if (e != nullptr && e->text != nullptr) Append(compose, e->text);
    compose->row = ListRowRecord{0.0f, 0.0f, 0, 0, e};
    // No position tag was written for the page, so the pen itself starts at the entry's position;
    // the other composers pass 0, 0 because their text carries positions.
    if (SendCompose(w, compose)) wndComposeFinish(w, w->textEntry.x, w->textEntry.y);
}

void wndComposeList(WindowRecord* w) {
    WindowComposeRecord* compose = StartCompose();
    const float half = w->text.lineSpacing * 0.5f;
    const float x0 = w->textEntry.x;
    float y = w->textEntry.y;
    int32_t rows = w->visibleRows;
    int32_t first = w->topItem;
    // A zero pitch would divide by zero below, so such a list is composed without easing.
    if ((w->style & kWndStyleSmoothScroll) && w->rowPitch > 0) {
        // A view shifted by part of a row touches one row more than it holds.
        rows = w->visibleRows + 1;
        const float pitch = static_cast<float>(w->rowPitch);
        const float d = w->smoothScroll - static_cast<float>(w->topItem) * pitch;
        first = Whole(w->smoothScroll / pitch);
        int32_t r = Whole(d) % w->rowPitch;
        // While easing upwards the remainder is negative and is moved up by one pitch. With pitch
        // 20, topItem 3 and smoothScroll 50, d is -10, first is 2 and r becomes 10, so item 3
        // starts 10 above the list's top.
        if (d < 0.0f) {
            r += w->rowPitch;
            rows = w->visibleRows + 2;
        }
        y -= static_cast<float>(r);
    }
    w->text.letterDelay = 0;
    const bool ownerRows = (w->style & kWndStyleOwnerRows) != 0;
    for (int32_t i = 0; i < rows; ++i, y += static_cast<float>(w->rowPitch)) {
        const int32_t n = first + 1 + i;
        const float yr = y + half;
        WindowTextEntry* e = nullptr;
        if (ownerRows) {
            if (n > w->itemCount) break;
            if (n < 1) continue;  // above the first item while the list eases upwards
            AppendRowPrefix(compose, w, x0, yr, n, w->textEntry.palette);
        } else {
            e = n >= 1 ? wndItemAt(w, n) : nullptr;
            // A missing item leaves its place blank, because the loop still advances y.
            if (e == nullptr) continue;
            AppendRowPrefix(compose, w, x0, yr, n, e->palette);
            if (e->text != nullptr) Append(compose, e->text);
        }
        // The text grows row by row, so during each message the current row is at its end, where
        // the owner can add to it.
        compose->row = ListRowRecord{x0, yr, n, i, e};
        if (!SendCompose(w, compose)) return;
    }
    // An empty list still gets one message, with the window's own entry and item 0 in the record,
    // a number no real row has.
    if (w->itemCount == 0) {
        const float yr = y + half;
        AppendRowPrefix(compose, w, x0, yr, 1, w->textEntry.palette);
        if (!ownerRows && w->textEntry.text != nullptr) Append(compose, w->textEntry.text);
        compose->row = ListRowRecord{x0, yr, 0, 0, &w->textEntry};
        if (!SendCompose(w, compose)) return;
    }
    wndComposeFinish(w, 0.0f, 0.0f);
}

void wndContentStep(WindowRecord* w, float ticks) {
    if ((w->style & kWndStyleList) && (w->style & kWndStyleSmoothScroll)) {
        const float target = static_cast<float>(w->topItem) * static_cast<float>(w->rowPitch);
        w->smoothScroll += (target - w->smoothScroll) * kSmoothScrollRate * ticks;
        // Set on every step, even once the scroll has settled, so smooth lists are recomposed each
        // time.
        w->state |= kWndStateRefresh;
    }
    if (!(w->state & kWndStateRefresh)) return;
    if (!wndSend(w, kWndMsgRefresh, 0, 0)) return;
    const uint32_t changes = wndWork()->listChanges;
    if (w->style & kWndStylePaged) wndComposePage(w);
    else if (w->style & kWndStyleList) wndComposeList(w);
    else wndComposePlain(w);
    // The procedure may have removed the window while composing. An unchanged counter spares the
    // search; otherwise the window must be found in the draw list before its state is written.
    if (wndWork()->listChanges == changes || wndInDrawList(w)) w->state |= kWndStateRelayout;
}
