/*
 * Paints a small RGBA picture from a text description, one drawing command a line. Paint keeps the
 * picture while the lines are read: the size command allocates the texels, and each later command
 * first reads and checks its numbers and then draws over what is there, so the order of lines
 * decides what covers what. Nothing is blended; a texel takes the new colour with its alpha. The
 * drawing helpers write without bounds checks of their own and rely on the checks made before
 * their loops. Bad input throws ArtError with the line's number, and the unfinished picture is
 * dropped.
 */
#include "demoart/DemoArt.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "common/TextForm.h"

namespace demoart {
namespace {

using Line = TextLine<ArtError>;

// The block font of the labels: 5 x 7, one row of five bits a byte (the left texel is
// the highest bit), the top row first. Lower-case letters draw as capitals and any
// other character as '?'.
struct Glyph {
    char c;
    uint8_t rows[kGlyphHeight];
};
// clang-format off
constexpr Glyph kFont[] = {
    {' ', {0, 0, 0, 0, 0, 0, 0}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'-', {0, 0, 0, 0x1F, 0, 0, 0}},          {'_', {0, 0, 0, 0, 0, 0, 0x1F}},
    {'.', {0, 0, 0, 0, 0, 0x0C, 0x0C}},       {':', {0, 0x0C, 0x0C, 0, 0x0C, 0x0C, 0}},
    {'/', {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0}}, {'+', {0, 0x04, 0x04, 0x1F, 0x04, 0x04, 0}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0, 0x04}},
};
// clang-format on
constexpr uint32_t kAdvance = kGlyphWidth + 1;
// Keeps labels in large boxes modest: at scale 8 a 5 x 7 glyph covers 40 x 56 texels.
constexpr uint32_t kMaxLabelScale = 8;

// The fallback is the table's last entry, so '?' must stay last when glyphs are added.
const Glyph& GlyphOf(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& glyph : kFont)
        if (glyph.c == c) return glyph;
    return kFont[std::size(kFont) - 1];
}

// Red, green, blue, alpha, in the byte order of the picture, since Put copies the four bytes as
// they are.
struct Colour {
    uint8_t c[4];
};

// Six digits leave alpha at the opaque 255 set below: "FF8000" gives 255, 128, 0, 255. Each
// character is checked first because stoul alone would accept a sign or stop quietly at a stray
// letter.
Colour ReadColour(Line& line) {
    const std::string& word = line.Word("colour");
    const bool hex = std::all_of(word.begin(), word.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c));
    });
    if (!hex || (word.size() != 6 && word.size() != 8))
        line.Fail("bad colour: " + word + " (RRGGBB or RRGGBBAA)");
    Colour colour{{0, 0, 0, 255}};
    for (size_t i = 0; i < word.size() / 2; ++i)
        colour.c[i] = static_cast<uint8_t>(std::stoul(word.substr(i * 2, 2), nullptr, 16));
    return colour;
}

// A whole number within [0, high].
uint32_t ReadCount(Line& line, const char* what, uint32_t high) {
    // Int hands a negative number over as its unsigned wrap, so -1 arrives as 4294967295 and fails
    // the upper bound; the cast in the message turns it back into -1.
    const uint32_t value = line.Int(what);
    if (value > high)
        line.Fail(std::string(what) + " " + std::to_string(static_cast<int32_t>(value)) +
                  " is not within 0.." + std::to_string(high));
    return value;
}

struct Box {
    uint32_t x, y, width, height;
};

// Reads x, y, width and height in that order and answers a rectangle that is never empty and lies
// wholly in the picture. FillBox, Gradient and DrawLabel depend on both.
Box ReadBox(Line& line, const Picture& p) {
    Box box{};
    box.x = ReadCount(line, "x", kMaxSide);
    box.y = ReadCount(line, "y", kMaxSide);
    box.width = ReadCount(line, "width", kMaxSide);
    box.height = ReadCount(line, "height", kMaxSide);
    if (box.width == 0 || box.height == 0) line.Fail("an empty rectangle");
    // The sums are made in 64 bits so that they cannot wrap and pass. A rectangle may end exactly
    // at the picture's edge.
    if (uint64_t{box.x} + box.width > p.width || uint64_t{box.y} + box.height > p.height)
        line.Fail("the rectangle leaves the " + std::to_string(p.width) + " x " +
                  std::to_string(p.height) + " picture");
    return box;
}

// The caller must keep x and y inside the picture; nothing is checked here. The index is widened
// before multiplying so it does not wrap in 32 bits.
void Put(Picture* p, uint32_t x, uint32_t y, const uint8_t c[4]) {
    std::memcpy(&p->rgba[(std::size_t{y} * p->width + x) * 4], c, 4);
}

void FillBox(Picture* p, const Box& box, const Colour& colour) {
    for (uint32_t y = box.y; y < box.y + box.height; ++y)
        for (uint32_t x = box.x; x < box.x + box.width; ++x)
            Put(p, x, y, colour.c);
}

// Centres one line of text at the largest whole scale that leaves a texel free on each side, and
// draws nothing if even scale 1 does not fit. For "AB" in a 40 x 20 box the text is 11 wide, the
// scale is min(38 / 11, 18 / 7, 8) = 2, and the 22 x 14 text starts 9 texels in and 3 down.
void DrawLabel(Picture* p, const Box& box, const Colour& fill, const std::string& label) {
    if (label.empty()) return;
    // The cut keeps the width below from wrapping. It never shows as a shortened label, because
    // kMaxSide glyphs are wider than any box and end with scale 0.
    const auto length = static_cast<uint32_t>(std::min<size_t>(label.size(), kMaxSide));
    // Each glyph takes its width and one blank column; the last one needs no blank.
    const uint32_t textWidth = length * kAdvance - 1;
    // Must come before the subtractions below, which are unsigned and would wrap for a side of 1.
    if (box.width < 3 || box.height < 3) return;
    const uint32_t scale =
        std::min({(box.width - 2) / textWidth, (box.height - 2) / kGlyphHeight, kMaxLabelScale});
    if (scale == 0) return;
    const uint32_t x0 = box.x + (box.width - textWidth * scale) / 2;
    const uint32_t y0 = box.y + (box.height - kGlyphHeight * scale) / 2;
    static constexpr uint8_t kBlack[4] = {0, 0, 0, 255}, kWhite[4] = {255, 255, 255, 255};
    const uint8_t* ink = LabelIsDark(fill.c) ? kBlack : kWhite;
    for (uint32_t i = 0; i < length; ++i) {
        const Glyph& glyph = GlyphOf(label[i]);
        for (uint32_t row = 0; row < kGlyphHeight; ++row)
            for (uint32_t column = 0; column < kGlyphWidth; ++column) {
                // 0x10 is the leftmost of the five bits, so a row of 0x12 inks columns 0 and 3.
                if (!(glyph.rows[row] & (0x10 >> column))) continue;
                for (uint32_t sy = 0; sy < scale; ++sy)
                    for (uint32_t sx = 0; sx < scale; ++sx)
                        Put(p, x0 + (i * kAdvance + column) * scale + sx, y0 + row * scale + sy,
                            ink);
            }
    }
}

// Dividing by the side less one makes the first texel exactly from and the last exactly to. Over 5
// texels from 0 to 255 the second has t = 0.25 and rounds 63.75 to 64. The side must not be 0,
// which ReadBox ensures; a side of 1 takes from alone.
void Gradient(Picture* p, const Box& box, const Colour& from, const Colour& to, bool across) {
    const uint32_t steps = (across ? box.width : box.height) - 1;
    for (uint32_t y = 0; y < box.height; ++y)
        for (uint32_t x = 0; x < box.width; ++x) {
            const double t = steps == 0 ? 0.0 : static_cast<double>(across ? x : y) / steps;
            uint8_t c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = static_cast<uint8_t>(std::lround(from.c[k] + (to.c[k] - from.c[k]) * t));
            Put(p, box.x + x, box.y + y, c);
        }
}

// Texels whose centre lies at a distance d from (cx, cy) with inner <= d <= outer
// (inner < 0: from the centre on).
void Round(Line& line, Picture* p, uint32_t cx, uint32_t cy, int64_t inner, uint32_t outer,
           const Colour& colour) {
    // The centre is a corner between texels, so a shape may touch the picture's edge. Refusing an
    // outer radius above cx or cy also keeps the unsigned loop starts below from wrapping.
    if (outer == 0 || outer > cx || outer > cy || uint64_t{cx} + outer > p->width ||
        uint64_t{cy} + outer > p->height)
        line.Fail("the shape leaves the " + std::to_string(p->width) + " x " +
                  std::to_string(p->height) + " picture");
    // Squared distances are compared, which spares a root per texel. For a disc i2 is -1, so the
    // inner test always passes. With radius 2 the texel at offset (1.5, 1.5) has d2 = 4.5 and
    // stays out, while (0.5, 1.5) has 2.5 and is painted.
    const double r2 = static_cast<double>(outer) * outer,
                 i2 = inner < 0 ? -1.0 : double(inner) * double(inner);
    for (uint32_t y = cy - outer; y < cy + outer; ++y)
        for (uint32_t x = cx - outer; x < cx + outer; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d2 = dx * dx + dy * dy;
            if (d2 <= r2 && d2 >= i2) Put(p, x, y, colour.c);
        }
}

// Texels whose centre lies inside the triangle or on its edges, whichever way its
// corners wind: the centre is on the same side of all three edges.
void Triangle(Line& line, Picture* p, const Colour& colour, const uint32_t corner[6]) {
    // Corners are points of the grid between texels, so a coordinate equal to the width or height
    // is allowed; the loops below stop one texel before it.
    for (int i = 0; i < 6; i += 2)
        if (corner[i] > p->width || corner[i + 1] > p->height)
            line.Fail("the triangle leaves the " + std::to_string(p->width) + " x " +
                      std::to_string(p->height) + " picture");
    const double x1 = corner[0], y1 = corner[1], x2 = corner[2], y2 = corner[3], x3 = corner[4],
                 y3 = corner[5];
    // Twice the signed area: its sign tells which way the corners wind, and zero means there is no
    // inside to fill.
    const double area = (x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1);
    if (area == 0.0) line.Fail("the triangle's corners lie on one line");
    const auto side = [](double ax, double ay, double bx, double by, double px, double py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    const uint32_t left = std::min({corner[0], corner[2], corner[4]}),
                   right = std::max({corner[0], corner[2], corner[4]}),
                   top = std::min({corner[1], corner[3], corner[5]}),
                   bottom = std::max({corner[1], corner[3], corner[5]});
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double e[3] = {side(x1, y1, x2, y2, px, py), side(x2, y2, x3, y3, px, py),
                           side(x3, y3, x1, y1, px, py)};
            // Negating for the opposite winding lets one test serve both. For corners (0,0),
            // (4,0), (0,4) the area is 16; texel (1,1) gives 6, 4, 6 and is painted, while texel
            // (3,3) gives -12 for the second edge and is not.
            if (area < 0)
                for (double& v : e) v = -v;
            if (e[0] >= 0 && e[1] >= 0 && e[2] >= 0) Put(p, x, y, colour.c);
        }
}

// Joins the remaining words with single spaces, so runs of blanks in a label collapse and a word
// starting with "#" ends it. With no words left the result is empty, and DrawLabel then draws
// nothing.
std::string RestOfLine(Line& line) {
    std::string rest;
    while (!line.AtEnd())
        rest += (rest.empty() ? "" : " ") + line.Word("label");
    return rest;
}

}  // namespace

// True when black ink suits the fill. The brightness is scaled by alpha, as if the fill lay over
// black: opaque yellow reaches about 226 and gets black ink, but at alpha 128 it falls to about
// 113 and gets white.
bool LabelIsDark(const uint8_t fill[4]) {
    const double luminance =
        (0.299 * fill[0] + 0.587 * fill[1] + 0.114 * fill[2]) * fill[3] / 255.0;
    return luminance >= 128.0;
}

Picture Paint(const std::string& description) {
    Picture picture;
    ForEachTextLine<ArtError>(description, [&picture](Line& line) {
        const std::string command = line.Word("command");
        if (command == "size") {
            // A width of 0 stands for "no size yet" throughout, which is why an empty picture has
            // to be refused here.
            if (picture.width != 0) line.Fail("the size is given twice");
            picture.width = ReadCount(line, "width", kMaxSide);
            picture.height = ReadCount(line, "height", kMaxSide);
            if (picture.width == 0 || picture.height == 0) line.Fail("an empty picture");
            // Zero bytes make the untouched picture fully transparent.
            picture.rgba.assign(std::size_t{picture.width} * picture.height * 4, 0);
        } else if (picture.width == 0) {
            line.Fail("the size comes first");
        } else if (command == "clear") {
            FillBox(&picture, {0, 0, picture.width, picture.height}, ReadColour(line));
        } else if (command == "rect") {
            const Box box = ReadBox(line, picture);
            const Colour fill = ReadColour(line);
            FillBox(&picture, box, fill);
            DrawLabel(&picture, box, fill, RestOfLine(line));
        } else if (command == "gradient") {
            const Box box = ReadBox(line, picture);
            // The two reads are separate declarators, which run left to right; as arguments of one
            // call their order would not be fixed and the colours could swap.
            const Colour from = ReadColour(line), to = ReadColour(line);
            const std::string direction = line.Word("direction");
            if (direction != "across" && direction != "down")
                line.Fail("the direction is across or down");
            Gradient(&picture, box, from, to, direction == "across");
        } else if (command == "disc" || command == "ring") {
            const uint32_t cx = ReadCount(line, "x", kMaxSide), cy = ReadCount(line, "y", kMaxSide);
            const int64_t inner =
                command == "ring" ? int64_t{ReadCount(line, "inner radius", kMaxSide)} : -1;
            const uint32_t outer = ReadCount(line, "radius", kMaxSide);
            // The comparison is made in signed 64 bits, so a disc's -1 stays below every radius. A
            // disc of radius 0 passes here and is refused by Round.
            if (inner >= outer) line.Fail("the inner radius is not below the outer one");
            Round(line, &picture, cx, cy, inner, outer, ReadColour(line));
        } else if (command == "triangle") {
            uint32_t corner[6];
            for (int i = 0; i < 6; ++i)
                corner[i] = ReadCount(line, i % 2 ? "y" : "x", kMaxSide);
            Triangle(line, &picture, ReadColour(line), corner);
        } else {
            line.Fail("unknown command '" + command + "'");
        }
        // Only rect takes free text to the end of its line; for the others a leftover word is an
        // error.
        if (command != "rect" && !line.AtEnd()) line.Fail("more words than " + command + " takes");
    });
    // Reached with no size when the description holds only blank lines and comments, since those
    // never reach the function above.
    if (picture.width == 0) throw ArtError("no size given");
    return picture;
}

}  // namespace demoart
