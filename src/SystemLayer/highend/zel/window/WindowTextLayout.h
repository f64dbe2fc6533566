// The layout engine of window text: it turns a window's composed mark-up into glyph
// elements from the work area's pool (glyphs, blanks, rules, icons, digits), each
// with its place, size, colours, reveal delay and fade, and keeps them up to date
// frame by frame (typewriter reveal, fade-in, marquee, re-flow, centring, auto-size,
// glyph cache references).
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/window/WindowRecord.h"

constexpr uint32_t kLayoutNewLine = 0x100;    // the last thing laid out was a new line
constexpr uint32_t kLayoutLineHasGlyph = 0x10000;
constexpr uint32_t kElementGlyph = 1;
constexpr uint32_t kElementBlank = 2;
constexpr uint32_t kElementCustom = 128;
constexpr uint32_t kElementTextFlags = 0x7C;  // kerning, shadow, edging, reflection, clip
// Text flags (WindowTextState::textFlags).
constexpr uint32_t kTextKerning = 4;
constexpr uint32_t kTextShadow = 8;
constexpr uint32_t kTextEdging = 16;
constexpr uint32_t kTextReflection = 32;
constexpr uint32_t kTextClip = 64;
constexpr float kMarqueeWaitTicks = 60.0f;

// One line advance: textScale x glyphHeight + lineSpacing.
float wndTextLineAdvance(const WindowTextState* state);

void TextLayout(WindowRecord* window, const char* text);
void wndTextPlaceGlyph(WindowRecord* window, WindowTextState* state, const uint8_t* bytes);
GlyphElement* wndTextCreateGlyph(WindowRecord* window, const uint8_t* bytes);
GlyphElement* wndTextAddElement(WindowRecord* window, float width, GlyphCustomDrawFn customDraw,
                                uint32_t argument);
void wndTextWrapCheck(WindowRecord* window, float width);
void wndTextNewLine(WindowTextState* state);
void wndTextAddRule(WindowRecord* window, WindowTextState* state);
void wndTextAddIcon(WindowRecord* window, WindowTextState* state, uint32_t id);
// The digits of n ending at the pen; the pen stays.
void wndTextPlaceNumber(WindowRecord* window, WindowTextState* state, int64_t n);
void wndTextClear(WindowRecord* window);
void wndTextRemoveCustom(WindowRecord* window, GlyphCustomDrawFn customDraw);
void wndTextRemoveRules(WindowRecord* window);
void wndTextArrange(WindowRecord* window);
uint32_t wndTextAutoSize(WindowRecord* window);
void wndTextUpdate(WindowRecord* window, float framesPerSecond);
void wndTextRefreshGlyphs(WindowRecord* window);
