// Writer of FFU bitmap fonts: the fixture maker of every text test and the tool that
// turns the demo's fonts into the game's format. Glyphs come in as 8-bit images
// (coverage 0..255, or palette indices 0..15 in a palette font) and are encoded in the
// chosen bitmap format; codes are grouped into code ranges, or the ranges are given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ffu {

struct Glyph {
    uint32_t code;
    uint8_t width = 0;
    uint8_t height = 0;             // bitmap rows
    std::vector<uint8_t> pixels;    // width x height, row by row
};

struct Range {
    uint32_t first, end, glyph;
};

struct Font {
    uint8_t format = 3;             // 1, 2, 3 or 5
    uint8_t height = 0;             // line height (0: the tallest glyph)
    uint8_t maxWidth = 0;           // largest width (0: the widest glyph)
    uint8_t codeKind = 0;           // 0 one or two bytes, 1 UTF-8 sequences
    uint8_t bandTop = 0, bandBottom = 0;
    bool bigEndian = false;
    bool hasPalette = false;
    uint8_t background = 0;         // palette index that fills the cells
    uint8_t palette[16][4] = {};    // RGBA
    std::vector<Glyph> glyphs;      // glyph number i is glyphs[i]
    std::vector<Range> ranges;      // empty: one range per run of consecutive codes
};

// The encoded file; empty with a message in *error when something cannot be stored.
std::vector<uint8_t> Write(const Font& font, std::string* error);

// A glyph that tests tell apart: a box around the code's bits, ink 255.
Glyph SyntheticGlyph(uint32_t code, uint8_t width, uint8_t height);

// The bitmap bytes of one glyph in a format.
std::vector<uint8_t> EncodeBitmap(const Glyph& glyph, uint8_t format, bool palette);

}  // namespace ffu
