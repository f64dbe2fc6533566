// The line of text under the logo part's still, until the screens land: the demo's own
// line, text 0 of the system string list in the current language (through the
// screens' services), laid out as a text object in the language's font and typed out
// glyph by glyph at the talk windows' default speed, its voice starting with it; a
// decide press shows the rest at once.
#pragma once

#include <cstdint>

// Makes the line's text object (the part's creation).
void LogoLineStart();
// Per frame of the part: lays the line out and plays its voice once the still is
// shown, and reveals the rest on a decide press.
void LogoLineUpdate(bool stillShown);
// Draws the line (the part's draw task).
void LogoLineDraw();
// Stops the voice and frees the object (the part's end).
void LogoLineEnd();

// Tests: the glyphs laid out (0 before the line shows) and the reveal time left.
int32_t LogoLineGlyphs();
int32_t LogoLineRemaining();
