// The accessors and setters through which owners read and change their windows: one
// line each over the window record, with the state bits they set so that the next
// per-frame step composes or lays the text out again.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/window/WindowRecord.h"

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
// Text palette entry 0..63 of the own text.
void wndSetTextColor(WindowRecord* window, int32_t palette);
// Reveal ticks per glyph; 0 shows the text at once.
void wndSetLetterSpeed(WindowRecord* window, uint16_t ticks);
void wndSetClip(WindowRecord* window, bool on);
void wndSetShadow(WindowRecord* window, bool on);
void wndSetEdging(WindowRecord* window, bool on);
void wndKerningOn(WindowRecord* window);
// The font slot (slot 0 when that slot holds no font) and glyph size; both sizes 0 take
// the slot's own.
void wndSetFont(WindowRecord* window, int32_t slot, float glyphWidth, float glyphHeight);
// The font slot as wndSetFont; the glyph height, the width following the slot's
// proportions (height 0: the slot's own size).
void wndSetFontHeight(WindowRecord* window, int32_t slot, float height);
// The caret before glyph index (-1 none); its blink restarts when the index changes.
void wndSetCaret(WindowRecord* window, int32_t index);
// Compose and lay out again at the next step.
void wndInvalidate(WindowRecord* window);
// The z of every window quad.
float wndDrawZ();
