// The tag table of window text mark-up: the 22 tags that change a window's text state
// as layout meets them ("#FontColor[3]", "#n", "#Num[120]"...), and their dispatch.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/window/WindowSystem.h"

constexpr uint32_t kTextTagCount = 22;
constexpr uint32_t kTextColorStackDepth = 4;
constexpr int32_t kTextFontSizeMax = 1024;
constexpr float kTextPositionLimit = 1.0e6f;

// Stores the tag in entry index (0..31) of the table.
void RegisterTextTag(uint32_t index, const char* name, TextTagHandler handler);
// Registers the 22 tags at 0..21; 22..31 stay empty.
void InitTextTags();
// The "#" has just been met; afterHash is the byte after it. Runs the first tag whose
// name matches, lays out one "#" for "##", or drops the lone "#". Answers where layout
// goes on.
const char* wndTextDispatchTag(const char* afterHash, WindowRecord* window, WindowTextState* state);

// A colour of four channels 0..1 packed with red in the low byte (channels clamped).
uint32_t wndPackColor(float red, float green, float blue, float alpha);
