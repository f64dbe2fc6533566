// The accessors and setters through which owners read and change their windows: one
// line each over the window record, with the state bits they set so that the next
// per-frame step composes or lays the text out again.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/window/WindowRecord.h"

struct GptTexture;

// State bits: finished (0x10), the list cursor moved this frame (0x100), wndUpdate ran
// this frame (0x20), in use (0x1), every glyph shown at once (0x800). The two frame
// queries answer false for null.
bool wndIsFinished(const WindowRecord* window);
bool wndCursorMoved(const WindowRecord* window);
bool wndWasUpdated(const WindowRecord* window);
bool wndInUse(const WindowRecord* window);
bool wndRevealingAll(const WindowRecord* window);
// A skinned window whose skin does not tint; false for null and the built-in types.
bool wndSkinUntinted(const WindowRecord* window);
float wndGetAlpha(const WindowRecord* window);
// The position as a descriptor gives it: the centre on an axis with the centred style,
// else the top-left. Either output may be null; false for a null window.
bool wndGetPos(const WindowRecord* window, float* x, float* y);
bool wndGetSize(const WindowRecord* window, float* width, float* height);
// The cursor-bar texture when it is set and usable, else null.
GptTexture* wndGetCursorBarTexture();

// Marks the window finished; nothing for null.
void wndFinish(WindowRecord* window);
void wndSetAlpha(WindowRecord* window, float alpha);
// Relative: a move by (x, y). Otherwise the position as in a descriptor (the centre on
// an axis with the centred style). Nothing for null.
void wndSetPos(WindowRecord* window, float x, float y, bool relative);
void wndSetTextPos(WindowRecord* window, float x, float y);
// Letter and line spacing in pixels; no refresh is marked.
void wndSetSpacing(WindowRecord* window, float letter, float line);

// Colour packing with red in the low byte; channels are clamped to 0..1 first.
void wndPackColor(const float color[4], uint32_t* out);
void wndUnpackColor(uint32_t packed, float out[4]);

// The element lists {first, last} of the free pool and the windows.
void wndListReset(GlyphElementList* list);
GlyphElement* wndListFirst(const GlyphElementList* list);
// Takes the first element (its next cleared), or null for an empty list.
GlyphElement* wndListPopFront(GlyphElementList* list);
// Appends the chain that starts at the element.
void wndListAppend(GlyphElementList* list, GlyphElement* element);
// Unlinks the element from anywhere in the list and clears its links.
void wndListRemove(GlyphElementList* list, GlyphElement* element);
uint32_t wndListCount(const GlyphElementList* list);
void wndListClearLinks(GlyphElement* element);

int32_t wndGetResult(const WindowRecord* window);
// Sends message 17 when the value changes; answers the old value.
int32_t wndSetResult(WindowRecord* window, int32_t value);
void* wndGetWork(const WindowRecord* window);
// Sends message 18 when the pointer changes; answers the old one (null for null).
void* wndSetWork(WindowRecord* window, void* work);
const char* wndGetName(const WindowRecord* window);

// The window's own text (kept by the owner, not copied): composed and laid out again,
// the marquee started over.
void wndSetText(WindowRecord* window, const char* text);
void wndSetTextAt(WindowRecord* window, const char* text, float x, float y, uintptr_t word);
// Text palette entry 0..63 of the own text; other entries change nothing.
void wndSetTextColor(WindowRecord* window, int32_t palette);
// Reveal ticks per glyph; 0 shows the text at once.
void wndSetLetterSpeed(WindowRecord* window, uint16_t ticks);
void wndSetClip(WindowRecord* window, bool on);
void wndSetShadow(WindowRecord* window, bool on);
void wndSetEdging(WindowRecord* window, bool on);
void wndKerningOn(WindowRecord* window);
// The font slot (slot 0 when that slot holds no font) and glyph size; both sizes 0 take
// the slot's own. Slots outside 0..10 change nothing.
void wndSetFont(WindowRecord* window, int32_t slot, float glyphWidth, float glyphHeight);
// The font slot as wndSetFont; the glyph height, the width following the slot's
// proportions (height 0: the slot's own size). Nothing when the slot chosen has no
// line height to take the proportions from.
void wndSetFontHeight(WindowRecord* window, int32_t slot, float height);
// The caret before glyph index (-1 none); its blink restarts when the index changes.
void wndSetCaret(WindowRecord* window, int32_t index);
// Compose and lay out again at the next step.
void wndInvalidate(WindowRecord* window);
// The z of every window quad.
float wndDrawZ();
