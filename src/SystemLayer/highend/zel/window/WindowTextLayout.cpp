/*
 * Turns a window's text into a list of positioned elements and keeps that list current until it is
 * drawn. TextLayout cuts the string into characters, lets the text hook and the mark-up tags take
 * their share, and places the rest at the pen held in WindowTextState, relative to the client
 * area. Elements come from the pool shared by all windows and go back to it when removed, so
 * placing can fail and the work area must be attached first. Layout also gathers extents, which
 * wndTextAutoSize turns into a frame size, while wndTextArrange breaks or centres the lines again
 * for the current client size. wndTextUpdate then runs the reveal, fade and marquee clocks that
 * drawing reads.
 */
#include "SystemLayer/highend/zel/window/WindowTextLayout.h"

#include <algorithm>
#include <cmath>

#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "SystemLayer/highend/zel/window/WindowTextDraw.h"
#include "SystemLayer/highend/zel/window/WindowTextMarkup.h"
#include "SystemLayer/highend/zel/window/WindowTextTags.h"

namespace {

// a / b, or 0 when b is 0 (an empty slot has cells of width 0).
float Ratio(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}

// Takes the first free element of the pool and appends it to the window's list.
GlyphElement* TakeElement(WindowRecord* window) {
    // Null when the pool has run dry, so callers check the result unless they have tested the free
    // list themselves.
    wndSystemWork* work = wndWork();
    if (work == nullptr || work->freeElements.first == nullptr) return nullptr;
    GlyphElementList& free = work->freeElements;
    GlyphElement* element = free.first;
    // The link has to be read before the element is reset below, which overwrites next.
    free.first = element->next;
    if (free.first != nullptr) free.first->prev = nullptr;
    else free.last = nullptr;
    *element = GlyphElement{};
    GlyphElementList& list = window->text.elements;
    element->prev = list.last;
    if (list.last != nullptr) list.last->next = element;
    else list.first = element;
    list.last = element;
    element->window = window;
    return element;
}

// Unlinks the element from the window and appends it to the free list.
void ReturnElement(WindowRecord* window, GlyphElement* element) {
    GlyphElementList& list = window->text.elements;
    if (element->prev != nullptr) element->prev->next = element->next;
    else list.first = element->next;
    if (element->next != nullptr) element->next->prev = element->prev;
    else list.last = element->prev;
    // Freed elements join at the tail while TakeElement takes from the head, so a returned element
    // is reused last.
    GlyphElementList& free = wndWork()->freeElements;
    element->prev = free.last;
    element->next = nullptr;
    if (free.last != nullptr) free.last->next = element;
    else free.first = element;
    free.last = element;
}

// True for a single-byte character: the unused bytes after it are zero, so callers must pass a
// zero-padded array.
bool OneByte(const uint8_t* bytes) {
    return bytes[1] == 0;
}

// The unscaled width of a character for the wrap test and the advance: kerned, its
// pixel width over the slot's half or full cell times the glyph width.
float KernedWidth(const WindowTextState* s, const FontSlot* slot, const uint8_t* bytes, int32_t pixels) {
    // Without a slot the cell is 0 and Ratio makes the width 0. With a full cell of 24 pixels and
    // a glyph width of 20, an 18-pixel character is 18 / 24 * 20 = 15 wide.
    const float cell = slot == nullptr ? 0.0f
                       : OneByte(bytes) ? static_cast<float>(slot->GetHalfMaxWidth())
                                        : static_cast<float>(slot->GetMaxWidth());
    return Ratio(static_cast<float>(pixels), cell) * s->glyphWidth;
}

// The pixel width of the character in the slot, or -1 when the slot cannot encode it.
int32_t PixelWidth(FontSlot* slot, const uint8_t* bytes, uint32_t* code, int32_t* reference) {
    // DecodeChar is given a terminated string, so the four bytes are copied behind a closing zero;
    // bytes must have four readable entries.
    uint8_t text[5] = {bytes[0], bytes[1], bytes[2], bytes[3], 0};
    uint32_t length = 0;
    *code = 0;
    *reference = kGlyphRefFailed;
    if (slot == nullptr || slot->DecodeChar(text, code, &length) != 0) return -1;
    int32_t width = 0;
    slot->GetGlyph(*code, reference, &width);
    return width;
}

// The letter delay of one more character; the sum saturates.
void AddLetterDelay(WindowTextState* s) {
    s->revealDelay = static_cast<int32_t>(std::min<int64_t>(int64_t{s->revealDelay} + s->letterDelay, INT32_MAX));
}

// Starts a new row without touching lineIndex, which counts explicit line breaks only.
// wndTextArrange relies on this to tell the breaks it must keep from the wraps it may move.
void WrapTo(WindowTextState* s) {
    const float advance = wndTextLineAdvance(s);
    s->penX = s->lineStartX;
    s->penY += advance;
    // scrollMin is the lowest scrollY, zero or negative here. With a page height of 100 and an
    // advance of 30, the rows at 30, 60 and 90 leave it alone and the one at 120 lowers it by 30.
    if (s->penY > s->pageHeight) s->scrollMin -= advance;
}

}  // namespace

float wndTextLineAdvance(const WindowTextState* s) {
    // The line spacing is not scaled: a glyph height of 24 at scale 1.5 with spacing 4 advances
    // 40.
    return s->textScale * s->glyphHeight + s->lineSpacing;
}

void TextLayout(WindowRecord* window, const char* text) {
    WindowTextState* s = &window->text;
    const wndSystemWork* work = wndWork();
    const bool utf8 = work != nullptr && work->utf8 != 0;
    s->layoutFlags &= ~kLayoutNewLine;
    // A list window starts as if its first line already had a glyph, so that line gets no rule;
    // wndTextNewLine clears the flag for the lines after it.
    if (window->style & kWndStyleList) s->layoutFlags |= kLayoutLineHasGlyph;
    else s->layoutFlags &= ~kLayoutLineHasGlyph;
    const char* p = text;
    while (p != nullptr && *p != '\0') {
        if (s->textHook != nullptr) {
            // The hook sees each position first and answers how many bytes it consumed; 0 leaves
            // the character to the normal path.
            const uint32_t used = s->textHook(p, window);
            // A hook never moves layout past the terminator.
            if (used > 0) {
                for (uint32_t i = 0; i < used && *p != '\0'; ++i) ++p;
                continue;
            }
        }
        const TextChar c = wndTextCutChar(p, utf8);
        // A zero-length cut would leave p where it is and loop forever.
        if (c.length == 0) break;
        // A space is placed but leaves the line flags alone, so a line holding nothing but spaces
        // gets no rule.
        if (c.length == 1 && c.bytes[0] == ' ') {
            wndTextPlaceGlyph(window, s, c.bytes);
            p += 1;
            continue;
        }
        if (c.length == 1 && c.bytes[0] == '\n') {
            wndTextNewLine(s);
            p += 1;
            continue;
        }
        if (c.length == 1 && c.bytes[0] == '\t') {
            p += 1;
            continue;
        }
        if (c.length == 1 && c.bytes[0] == '#') {
            // The dispatcher gets the text after the '#' and answers where layout goes on; a null
            // answer ends the loop.
            p = wndTextDispatchTag(p + 1, window, s);
            continue;
        }
        wndTextPlaceGlyph(window, s, c.bytes);
        s->layoutFlags &= ~kLayoutNewLine;
        // The rule is added after the line's first visible glyph, so it uses the row that glyph
        // may have wrapped to and the same reveal delay. A later wrap does not clear the flag
        // here; wndTextArrange does, giving each wrapped row its own rule.
        if (!(s->layoutFlags & kLayoutLineHasGlyph)) {
            if (window->style & kWndStyleRuledRows) wndTextAddRule(window, s);
            s->layoutFlags |= kLayoutLineHasGlyph;
        }
        p += c.length;
    }
}

void wndTextPlaceGlyph(WindowRecord* window, WindowTextState* s, const uint8_t* bytes) {
    if (window == nullptr || s == nullptr) return;
    const float advance = wndTextLineAdvance(s);
    // The delay grows before the glyph is created, so even the first character waits one
    // letterDelay.
    AddLetterDelay(s);
    float width = s->glyphWidth;
    if (s->textFlags & kTextKerning) {
        FontSlot* slot = wndGetFontSlot(static_cast<int32_t>(s->fontSlot));
        uint32_t code = 0;
        int32_t reference = 0;
        const int32_t pixels = PixelWidth(slot, bytes, &code, &reference);
        width = pixels < 0 ? 0.0f : KernedWidth(s, slot, bytes, pixels);
    }
    // Without kerning the test uses the full glyph width even for single-byte characters, which
    // advance by half of it. With glyphWidth 24, no letter spacing and a wrap width of 240, a
    // character at pen 216 wraps whatever its size.
    if ((window->style & kWndStyleLineWrap) && s->penX + s->letterSpacing + width >= s->wrapWidth) {
        s->penX = s->lineStartX;
        s->penY += advance;
        if (s->penY > s->pageHeight) s->scrollMin -= advance;
    }
    GlyphElement* element = wndTextCreateGlyph(window, bytes);
    // With the pool empty the pen stays put, though the delay and a possible wrap have already
    // taken effect.
    if (element == nullptr) return;
    const float right = s->penX + s->letterSpacing + element->advance;
    s->extentX = std::max(s->extentX, right);
    s->extentY = std::max(s->extentY, s->penY + advance);
    s->penX = right;
}

// Appends a glyph at the pen but moves neither the pen nor the extents; that is left to the
// caller. wndTextPlaceNumber depends on it to walk leftwards.
GlyphElement* wndTextCreateGlyph(WindowRecord* window, const uint8_t* bytes) {
    if (window == nullptr) return nullptr;
    WindowTextState* s = &window->text;
    GlyphElement* e = TakeElement(window);
    if (e == nullptr) return nullptr;
    FontSlot* slot = wndGetFontSlot(static_cast<int32_t>(s->fontSlot));
    e->delay = static_cast<float>(s->revealDelay);
    e->fontSlot = s->fontSlot;
    const int32_t pixels = PixelWidth(slot, bytes, &e->glyphCode, &e->glyphRef);
    // A character the slot cannot encode gives -1; it is kept as an element of pixel width 0, so
    // its bytes survive for wndTextRefreshGlyphs to try again.
    e->pixelWidth = std::max(pixels, 0);
    // Drawing multiplies the glyph's cell width by this: a glyph width of 20 over a 40-pixel full
    // cell gives 0.5, so a 30-pixel glyph is drawn 15 wide.
    e->xScale = Ratio(s->glyphWidth, slot ? static_cast<float>(slot->GetMaxWidth()) : 0.0f);
    e->flags = (s->textFlags & kElementTextFlags) | kElementGlyph;
    e->draw = wndTextDrawGlyph;
    for (int i = 0; i < 4; ++i) e->chars[i] = bytes[i];
    e->lineIndex = s->lineIndex;
    e->x = s->penX;
    e->y = s->penY;
    e->height = s->glyphHeight * s->textScale;
    float advance = s->glyphWidth;
    if (s->textFlags & kTextKerning) advance = KernedWidth(s, slot, bytes, e->pixelWidth);
    else if (OneByte(bytes)) advance *= 0.5f;
    e->advance = advance * s->textScale;
    e->alpha = 0.0f;
    e->fadeRate = s->fadeRate;
    e->colorTop = s->textColorTop;
    e->colorBottom = s->textColorBottom;
    // Blanks are the ASCII space and the Shift-JIS full-width space 0x81 0x40. No UTF-8 character
    // starts with 0x81, so the pair cannot match valid UTF-8 text. A blank draws no quad but still
    // moves the caret along.
    if ((bytes[0] == ' ' && bytes[1] == 0) || (bytes[0] == 0x81 && bytes[1] == 0x40)) e->flags |= kElementBlank;
    return e;
}

GlyphElement* wndTextAddElement(WindowRecord* window, float width, GlyphCustomDrawFn customDraw,
                                uint32_t argument) {
    if (window == nullptr) return nullptr;
    WindowTextState* s = &window->text;
    const wndSystemWork* work = wndWork();
    // Tested before the wrap check so that a failed call leaves pen and delay untouched; it also
    // guarantees that TakeElement below succeeds.
    if (work == nullptr || work->freeElements.first == nullptr) return nullptr;
    wndTextWrapCheck(window, width);
    GlyphElement* e = TakeElement(window);
    e->fontSlot = 0;
    e->delay = static_cast<float>(s->revealDelay);
    // Clamped because converting a float outside the int32_t range is undefined.
    e->pixelWidth = static_cast<int32_t>(std::clamp(width, -1.0e6f, 1.0e6f));
    e->flags = (s->textFlags & kElementTextFlags) | kElementCustom;
    e->lineIndex = s->lineIndex;
    e->draw = wndTextDrawCustom;
    e->customDraw = customDraw;
    e->customArg = argument;
    e->x = s->penX;
    e->y = s->penY;
    // This is only a default of one glyph width: the pen moves by width instead, and rules and
    // icons overwrite the advance afterwards.
    e->advance = s->glyphWidth * s->textScale;
    e->height = s->glyphHeight * s->textScale;
    e->fadeRate = s->fadeRate;
    e->colorTop = s->textColorTop;
    e->colorBottom = s->textColorBottom;
    // A width of 0 marks an element outside the text flow, such as a rule: no wrap, no delay, no
    // pen movement and no growth of the extents.
    if (width != 0.0f) {
        s->extentX = std::max(s->extentX, s->penX + width);
        s->extentY = std::max(s->extentY, s->penY + s->textScale * s->glyphHeight + s->lineSpacing);
        s->penX += s->letterSpacing + width;
    }
    return e;
}

void wndTextWrapCheck(WindowRecord* window, float width) {
    if (width <= 0.0f) return;
    WindowTextState* s = &window->text;
    // The letter delay is added here, so an element with a positive width is revealed in turn like
    // one more character.
    AddLetterDelay(s);
    if ((window->style & kWndStyleLineWrap) && s->penX + width >= s->wrapWidth) WrapTo(s);
}

void wndTextNewLine(WindowTextState* s) {
    const float advance = wndTextLineAdvance(s);
    // Only an explicit break counts a line. The lineIndex copied into each element lets
    // wndTextArrange replay these breaks and group lines for centring.
    ++s->lineIndex;
    s->penX = s->lineStartX;
    s->penY += advance;
    if (s->penY > s->pageHeight) s->scrollMin -= advance;
    // The new line counts towards the height even while empty: with an advance of 30, a break from
    // pen 60 moves to 90 and makes extentY at least 120.
    s->extentY = std::max(s->extentY, s->penY + advance);
    s->layoutFlags = (s->layoutFlags & ~kLayoutLineHasGlyph) | kLayoutNewLine;
}

void wndTextAddRule(WindowRecord* window, WindowTextState* s) {
    GlyphElement* e = wndTextAddElement(window, 0.0f, wndTextDrawRule, 0);
    if (e == nullptr) return;
    // An advance of 0 keeps the rule from widening its line when wndTextArrange adds up widths for
    // centring.
    e->advance = 0.0f;
    // Centres the one-pixel rule in the gap under the row: pen 40, height 24, scale 1 and spacing
    // 6 give 40 + 24 + 3 - 0.5 = 66.5.
    e->y = s->penY + s->glyphHeight * s->textScale + s->lineSpacing * 0.5f - 0.5f;
    e->height = 1.0f;
    e->colorBottom = s->textColorBottom;
}

void wndTextAddIcon(WindowRecord* window, WindowTextState*, uint32_t id) {
    const wndSystemWork* work = wndWork();
    if (work == nullptr || id == 0 || id >= kWndIconCount) return;
    const WindowIcon& icon = work->resources.icons[id];
    if (icon.texture == nullptr) return;
    GlyphElement* e = wndTextAddElement(window, icon.width, wndTextDrawIcon, id);
    // wndTextArrange moves the pen by advance, so it has to equal the width used here or a later
    // arrangement would space the icon differently.
    if (e != nullptr) e->advance = icon.width;
}

// Writes the digits from the lowest up, each to the left of the one before, so the number ends at
// the pen. With 305 at pen 100 and digits 12 wide, '5' lands at 88, '0' at 76 and '3' at 64. No
// sign is drawn, and the pen, flags and delay are restored at the end.
void wndTextPlaceNumber(WindowRecord* window, WindowTextState* s, int64_t n) {
    if (window == nullptr || s == nullptr) return;
    const uint32_t flags = s->textFlags;
    const uint16_t delay = s->letterDelay;
    const float penX = s->penX;
    // Kerning is off so that every digit takes the same half cell and columns of numbers line up.
    s->textFlags &= ~kTextKerning;
    s->letterDelay = 0;
    uint64_t magnitude = n < 0 ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
    // The body runs before the test, so 0 still gives one digit.
    do {
        const uint8_t digit[4] = {static_cast<uint8_t>('0' + magnitude % 10), 0, 0, 0};
        GlyphElement* e = wndTextCreateGlyph(window, digit);
        // Leaving by break, not return, still restores the saved state; the higher digits are then
        // missing.
        if (e == nullptr) break;
        e->x -= e->advance;
        s->penX -= e->advance;
        magnitude /= 10;
    } while (magnitude != 0);
    s->penX = penX;
    s->textFlags = flags;
    s->letterDelay = delay;
}

// Gives the elements back to the pool but leaves the pen, extents and reveal delay as they are.
void wndTextClear(WindowRecord* window) {
    while (window->text.elements.first != nullptr) ReturnElement(window, window->text.elements.first);
}

void wndTextRemoveCustom(WindowRecord* window, GlyphCustomDrawFn customDraw) {
    for (GlyphElement* e = window->text.elements.first; e != nullptr;) {
        // Read beforehand, because ReturnElement clears the element's next link and the walk would
        // stop there.
        GlyphElement* next = e->next;
        if ((e->flags & kElementCustom) && e->customDraw == customDraw) ReturnElement(window, e);
        e = next;
    }
}

void wndTextRemoveRules(WindowRecord* window) {
    wndTextRemoveCustom(window, wndTextDrawRule);
}

// Repositions existing elements without reading the text again. List windows are left alone;
// line-wrapped ones are flowed anew from the top, and otherwise only windows with centred lines
// change, and only in x.
void wndTextArrange(WindowRecord* window) {
    if (window->style & kWndStyleList) return;
    WindowTextState* s = &window->text;
    if (window->style & kWndStyleLineWrap) {
        s->layoutFlags &= ~(kLayoutNewLine | kLayoutLineHasGlyph);
        s->lineIndex = 0;
        s->scrollMin = 0.0f;
        s->lineStartX = s->lineStartY = s->penX = s->penY = 0.0f;
        s->wrapWidth = wndClientW(window);
        s->pageHeight = wndClientH(window);
        // Old rules belong to rows that may no longer exist, so they are dropped and added again
        // during the flow.
        wndTextRemoveRules(window);
        // The rules added below go after the last element that existed before.
        GlyphElement* last = s->elements.last;
        // Explicit breaks are replayed until the line indices match, which needs indices that
        // never decrease along the list.
        for (GlyphElement* e = s->elements.first; e != nullptr; e = e == last ? nullptr : e->next) {
            while (s->lineIndex != e->lineIndex) wndTextNewLine(s);
            if (s->penX + e->advance >= s->wrapWidth) {
                s->layoutFlags &= ~kLayoutLineHasGlyph;
                WrapTo(s);
            }
            if (!(s->layoutFlags & kLayoutLineHasGlyph)) {
                if (window->style & kWndStyleRuledRows) wndTextAddRule(window, s);
                s->layoutFlags |= kLayoutLineHasGlyph;
            }
            e->x = s->penX;
            e->y = s->penY;
            s->penX += s->letterSpacing + e->advance;
        }
        if (s->elements.first != nullptr) s->scrollMin -= wndTextLineAdvance(s);
        // Keeps scrollY within scrollMin..0 now that the range may have shrunk.
        if (s->scrollMin > s->scrollY) s->scrollY = s->scrollMin;
        else if (s->scrollY > 0.0f) s->scrollY = 0.0f;
        return;
    }
    if (!(window->style & kWndStyleCentredLines)) return;
    const wndSystemWork* work = wndWork();
    // Room for the scroll bar is set aside only when there is something to scroll. A client width
    // of 300, a line of 180 and a bar of 16 start the line at (300 - 180 - 16) / 2 = 52.
    const float bar = s->scrollMin < 0.0f && work != nullptr
                          ? work->typeScrollWidth[wndTableType(window->frame.type)]
                          : 0.0f;
    const float client = wndClientW(window);
    for (GlyphElement* first = s->elements.first; first != nullptr;) {
        float width = 0.0f;
        GlyphElement* end = first;
        // A line is a run of neighbouring elements with equal lineIndex; end becomes the first
        // element of the next one.
        for (; end != nullptr && end->lineIndex == first->lineIndex; end = end->next) width += end->advance;
        float x = (client - width - bar) * 0.5f;
        for (GlyphElement* e = first; e != end; e = e->next) {
            e->x = x;
            x += e->advance;
        }
        first = end;
    }
}

// Fits the frame to the extents gathered by layout, so it has to run after the text is placed.
// Answers 0 when it sized the window and 1 when it changed nothing.
uint32_t wndTextAutoSize(WindowRecord* window) {
    const uint32_t style = window->style;
    if (!(style & (kWndStyleAutoWidth | kWndStyleAutoHeight))) return 1;
    const wndSystemWork* work = wndWork();
    if (work == nullptr) return 1;
    const uint32_t type = wndTableType(window->frame.type);
    const float* margin = work->typeMargin[type];
    WindowFrame& f = window->frame;
    WindowTextState* s = &window->text;
    if (style & kWndStyleAutoWidth) {
        float w = s->extentX + 2.0f + margin[0] + margin[2];
        const bool scrolledList = (style & kWndStyleList) && (style & kWndStyleScrolled) &&
                                  window->visibleRows != window->itemCount;
        // A window whose height is also fitted shows its whole page and needs no width for a bar.
        const bool scrolledPage = (style & kWndStylePaged) && (style & kWndStyleScrolled) &&
                                  !(style & kWndStyleAutoHeight) && s->scrollMin < 0.0f;
        if (scrolledList || scrolledPage) w += work->typeScrollWidth[type];
        // Half the difference keeps the middle in place: shrinking from 300 to 218 moves x right
        // by 41.
        if (style & kWndStyleCentreX) f.x += (f.width - w) * 0.5f;
        f.width = w;
    }
    if (style & kWndStyleAutoHeight) {
        const float h = s->extentY + 2.0f + margin[1] + margin[3];
        if (style & kWndStyleCentreY) f.y += (f.height - h) * 0.5f;
        f.height = h;
        // The frame now holds all of the text, so there is nothing left to scroll.
        s->scrollMin = 0.0f;
    }
    return 0;
}

void wndTextUpdate(WindowRecord* window, float framesPerSecond) {
    WindowTextState* s = &window->text;
    if (s->elements.first == nullptr) return;
    const float step = wndTicksPerFrame(framesPerSecond);
    if (window->style & kWndStyleMarquee) {
        if (s->extentX - s->glyphWidth > wndClientW(window)) {
            // The marquee rests for kMarqueeWaitTicks, then slides one pixel per tick until the
            // offset passes extentX and starts over. Drawing brings glyphs that left on the left
            // side back by the same extentX.
            if (s->marqueeWait > 0.0f) {
                s->marqueeWait = std::max(s->marqueeWait - step, 0.0f);
            } else {
                s->marqueeOffset += step;
                if (s->marqueeOffset > s->extentX) {
                    s->marqueeOffset = 0.0f;
                    s->marqueeWait = kMarqueeWaitTicks;
                }
            }
        } else {
            s->marqueeOffset = 0.0f;
            s->marqueeWait = kMarqueeWaitTicks;
        }
    }
    int64_t remaining = 0;
    for (GlyphElement* e = s->elements.first; e != nullptr; e = e->next) {
        if (e->delay > 0.0f) e->delay = std::max(e->delay - step, 0.0f);
        // An element whose delay runs out in this frame starts fading at once; a fadeRate of 1 or
        // more shows it in full immediately.
        if (e->delay <= 0.0f) {
            e->alpha = e->fadeRate < 1.0f ? std::clamp(e->alpha + e->fadeRate * step, 0.0f, 1.0f) : 1.0f;
        }
        // Each remaining delay is rounded up, 2.5 to 3, while 0 stays 0. The sum becomes the
        // starting delay of text laid out later, which is 0 once everything is revealed.
        remaining += static_cast<int64_t>(e->delay + 0.99999f);
    }
    s->revealDelay = static_cast<int32_t>(std::min<int64_t>(remaining, INT32_MAX));
}

// Looks the glyphs up again from their stored bytes, refreshing code, reference and pixel width.
// Places and advances stay as laid out.
void wndTextRefreshGlyphs(WindowRecord* window) {
    if (window->state & kWndStateRefresh) return;
    WindowTextState* s = &window->text;
    if (window->state & kWndStateRevealAll) {
        for (GlyphElement* e = s->elements.first; e != nullptr; e = e->next) {
            e->delay = 0.0f;
            e->alpha = 1.0f;
        }
    }
    for (GlyphElement* e = s->elements.first; e != nullptr; e = e->next) {
        if (!(e->flags & kElementGlyph) || (e->flags & kElementBlank)) continue;
        FontSlot* slot = wndGetFontSlot(static_cast<int32_t>(e->fontSlot));
        uint32_t code = 0;
        int32_t reference = 0;
        const int32_t pixels = PixelWidth(slot, e->chars, &code, &reference);
        // A character the slot cannot encode now keeps its earlier code and reference.
        if (pixels < 0) continue;
        e->glyphCode = code;
        e->glyphRef = reference;
        e->pixelWidth = pixels;
    }
}
