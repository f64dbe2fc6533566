/*
 * Reads and changes window records on behalf of their owners, and keeps the linked lists of glyph
 * elements. Setters store a value and, where the text must be composed or laid out again, raise
 * state bits for a later step to act on; nothing is drawn or laid out here. Result and work
 * changes are instead announced at once through the window's procedure. Most window accessors
 * accept a null window, but the list functions expect a valid list.
 */
#include "SystemLayer/highend/zel/window/WindowApi.h"

#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowLook.h"
#include "SystemLayer/highend/zel/window/WindowTextLayout.h"
#include "SystemLayer/highend/zel/window/WindowTextTags.h"

namespace {

// New text needs both bits. Colour, letter speed and text position raise only the refresh bit.
constexpr uint32_t kComposeAndLayout = kWndStateRefresh | kWndStateRelayout;

void SetTextFlag(WindowRecord* window, uint32_t flag, bool on) {
    if (window == nullptr) return;
    if (on) window->text.textFlags |= flag;
    else window->text.textFlags &= ~flag;
}

bool StateBit(const WindowRecord* window, uint32_t bit) {
    return window != nullptr && (window->state & bit) != 0;
}

bool SlotInRange(int32_t slot) {
    return slot >= 0 && slot < static_cast<int32_t>(kFontSlotCount);
}

// The slot itself when it holds a font, else slot 0.
int32_t UsableSlot(int32_t slot) {
    const FontSlot* font = wndGetFontSlot(slot);
    return font != nullptr && font->image != nullptr ? slot : 0;
}

// The caller has already checked for null. The marquee returns to its start and waits its full
// time again, so new text is not shown half scrolled.
void RestartText(WindowRecord* window) {
    window->state |= kComposeAndLayout;
    window->text.marqueeWait = kMarqueeWaitTicks;
    window->text.marqueeOffset = 0.0f;
}

}  // namespace

int32_t wndGetResult(const WindowRecord* window) {
    return window != nullptr ? window->result : 0;
}

// The new value is stored before the procedure runs, so a wndGetResult inside it already sees it.
// Setting the same value sends nothing. The value is passed as unsigned: -1 arrives as 0xFFFFFFFF.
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

// The new pointer travels in the last argument of the message, and is already stored when the
// procedure is called.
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

// Position and word keep their earlier values. Passing the same pointer again still restarts the
// text, which is how a buffer rewritten in place gets shown.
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
    if (window == nullptr || palette < 0 || palette >= static_cast<int32_t>(kWndPaletteCount))
        return;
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

// Raises no state bit, unlike the text setters; callers here choose the font first and set the
// text afterwards, which raises them.
void wndSetFont(WindowRecord* window, int32_t slot, float glyphWidth, float glyphHeight) {
    if (window == nullptr || !SlotInRange(slot)) return;
    window->text.fontSlot = static_cast<uint32_t>(UsableSlot(slot));
    // Only a pair of zeros asks for the font's own size. A width of 0 with a height of 20 is
    // stored just so.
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
    if (window == nullptr || !SlotInRange(slot)) return;
    const int32_t usable = UsableSlot(slot);
    const FontSlot* font = wndGetFontSlot(usable);
    // A missing font counts as height 0, so the check below also protects the later uses of the
    // font pointer.
    const float ownHeight = font != nullptr ? static_cast<float>(font->GetLineHeight()) : 0.0f;
    // Without a line height there are no proportions to follow.
    if (!(ownHeight > 0.0f)) return;
    const float ownWidth = static_cast<float>(font->GetMaxWidth());
    // The slot is stored only after the height check, so a call that gives up leaves both the old
    // slot and the old glyph size in place.
    window->text.fontSlot = static_cast<uint32_t>(usable);
    if (height == 0.0f) {
        window->text.glyphWidth = ownWidth;
        window->text.glyphHeight = ownHeight;
        return;
    }
    window->text.glyphHeight = height;
    // A font of 20 by 40 asked for height 60 gets width 20 * 60 / 40 = 30.
    window->text.glyphWidth = ownWidth * height / ownHeight;
}

// Owners may call this every frame with an unchanged index. Clearing the clock each time would
// hold the blink at its beginning.
void wndSetCaret(WindowRecord* window, int32_t index) {
    if (window == nullptr) return;
    if (window->text.caretIndex != index) window->text.caretClock = 0.0f;
    window->text.caretIndex = index;
}

// Sets the bits in pendingState as well, where the text setters touch state alone.
void wndInvalidate(WindowRecord* window) {
    if (window == nullptr) return;
    window->state |= kComposeAndLayout;
    window->pendingState |= kComposeAndLayout;
}

float wndDrawZ() {
    return 0.0f;
}

bool wndIsFinished(const WindowRecord* window) {
    return StateBit(window, kWndStateFinished);
}

bool wndCursorMoved(const WindowRecord* window) {
    return StateBit(window, kWndStateCursorMoved);
}

bool wndWasUpdated(const WindowRecord* window) {
    return StateBit(window, kWndStateUpdated);
}

bool wndInUse(const WindowRecord* window) {
    return StateBit(window, kWndStateInUse);
}

bool wndRevealingAll(const WindowRecord* window) {
    return StateBit(window, kWndStateRevealAll);
}

// Built-in types have no skin record, so the lookup gives null and the answer is false.
bool wndSkinUntinted(const WindowRecord* window) {
    if (window == nullptr) return false;
    const WindowSkin* skin = wndSkinOfType(wndTableType(window->frame.type));
    return skin != nullptr && skin->tint == 0;
}

float wndGetAlpha(const WindowRecord* window) {
    return window != nullptr ? window->frame.alpha : 0.0f;
}

// The frame stores the top-left corner. With x = 100 and width 200, a window centred on that axis
// reports 200 and any other reports 100.
bool wndGetPos(const WindowRecord* window, float* x, float* y) {
    if (window == nullptr) return false;
    const WindowFrame& f = window->frame;
    if (x != nullptr) *x = (window->style & kWndStyleCentreX) ? f.x + f.width / 2.0f : f.x;
    if (y != nullptr) *y = (window->style & kWndStyleCentreY) ? f.y + f.height / 2.0f : f.y;
    return true;
}

bool wndGetSize(const WindowRecord* window, float* width, float* height) {
    if (window == nullptr) return false;
    if (width != nullptr) *width = window->frame.width;
    if (height != nullptr) *height = window->frame.height;
    return true;
}

GptTexture* wndGetCursorBarTexture() {
    const wndSystemWork* work = wndWork();
    if (work == nullptr) return nullptr;
    GptTexture* texture = work->resources.cursorBar.barTexture;
    return wndTextureUsable(texture) ? texture : nullptr;
}

void wndFinish(WindowRecord* window) {
    if (window != nullptr) window->state |= kWndStateFinished;
}

void wndSetAlpha(WindowRecord* window, float alpha) {
    if (window != nullptr) window->frame.alpha = alpha;
}

void wndSetPos(WindowRecord* window, float x, float y, bool relative) {
    if (window == nullptr) return;
    WindowFrame& f = window->frame;
    // A move shifts corner and centre by the same amount, so the centred styles play no part in
    // it.
    if (relative) {
        f.x += x;
        f.y += y;
        return;
    }
    // Inverse of wndGetPos: a centred window 200 wide set to 200 is stored at 100. The current
    // width is used, so changing the width later moves the centre.
    f.x = (window->style & kWndStyleCentreX) ? x - f.width / 2.0f : x;
    f.y = (window->style & kWndStyleCentreY) ? y - f.height / 2.0f : y;
}

void wndSetTextPos(WindowRecord* window, float x, float y) {
    if (window == nullptr) return;
    window->textEntry.x = x;
    window->textEntry.y = y;
    window->state |= kWndStateRefresh;
}

void wndSetSpacing(WindowRecord* window, float letter, float line) {
    if (window == nullptr) return;
    window->text.letterSpacing = letter;
    window->text.lineSpacing = line;
}

void wndPackColor(const float color[4], uint32_t* out) {
    *out = wndPackColor(color[0], color[1], color[2], color[3]);
}

void wndUnpackColor(uint32_t packed, float out[4]) {
    const wndSystemWork* work = wndWork();
    for (int i = 0; i < 4; ++i) {
        const uint32_t byte = (packed >> (8 * i)) & 0xFF;
        // The table is used once the window system's work exists; before that the byte is divided.
        // By division, 0xFF000080 gives about 0.502 in out[0] and 1 in out[3].
        out[i] = work != nullptr ? work->byteToUnit[byte] : static_cast<float>(byte) / 255.0f;
    }
}

// Forgets the elements without touching them; their own links stay as they were.
void wndListReset(GlyphElementList* list) {
    list->first = list->last = nullptr;
}

GlyphElement* wndListFirst(const GlyphElementList* list) {
    return list->first;
}

GlyphElement* wndListPopFront(GlyphElementList* list) {
    GlyphElement* taken = list->first;
    if (taken == nullptr) return nullptr;
    list->first = taken->next;
    // Taking the only element must clear last too, or the list would still point at an element it
    // has given away.
    if (list->first != nullptr)
        list->first->prev = nullptr;
    else
        list->last = nullptr;
    taken->next = nullptr;
    return taken;
}

// The element must be the head of its chain, as its prev is overwritten, and must not be in the
// list already.
void wndListAppend(GlyphElementList* list, GlyphElement* element) {
    if (element == nullptr) return;
    element->prev = list->last;
    if (list->last != nullptr)
        list->last->next = element;
    else
        list->first = element;
    GlyphElement* last = element;
    // Walks to the chain's tail: appending C, linked to D, after A and B makes D the last. A stale
    // next would drag old neighbours in, which is why pop and remove clear it.
    while (last->next != nullptr)
        last = last->next;
    list->last = last;
}

// Neighbours are joined around the element, and an end of the list moves only if it pointed at it.
// Removing B from A, B, C links A with C and leaves both ends alone. An element without links that
// is not in the list changes nothing there.
void wndListRemove(GlyphElementList* list, GlyphElement* element) {
    if (element->prev != nullptr)
        element->prev->next = element->next;
    else if (list->first == element)
        list->first = element->next;
    if (element->next != nullptr)
        element->next->prev = element->prev;
    else if (list->last == element)
        list->last = element->prev;
    wndListClearLinks(element);
}

// Walks the whole list on each call, as no count is stored.
uint32_t wndListCount(const GlyphElementList* list) {
    uint32_t count = 0;
    for (const GlyphElement* e = list->first; e != nullptr; e = e->next)
        ++count;
    return count;
}

// Neighbours are not updated, so a linked element has to be taken out of its list first.
void wndListClearLinks(GlyphElement* element) {
    element->prev = element->next = nullptr;
}
