/*
 * Paints the two window pictures texel by texel into RGBA buffers that start out fully
 * transparent. The layout sheet asks for the colour of each frame texel by its distance from the
 * frame's edges and copies it to the frame's place. The icon sheet fills a cell with a rim and a
 * flat colour, then draws its number over it from a small bitmap font. All drawing goes through
 * one clipped texel write, so the order of painting decides what stays visible.
 */
#include "windowart/WindowArt.h"

#include <algorithm>
#include <cstring>

namespace windowart {
namespace {

constexpr uint32_t kCorner = 33;
constexpr uint32_t kRimInset = 4, kRimWidth = 3;  // the rim: texels 4..6 from the outer edge
constexpr uint32_t kMarkInset = 1, kMarkSize = 8;  // in the margin the client area leaves free
constexpr uint32_t kCell = 32, kCellsPerRow = 16;
constexpr int kDigitWidth = 3, kDigitHeight = 5, kDigitScale = 2;

// 3 x 5 digits, one row of three bits per entry, the top row first.
constexpr uint8_t kDigits[10][kDigitHeight] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

// Texels outside the picture are dropped silently, so callers need no clipping of their own.
// Nothing is blended: the four bytes replace what was there, alpha included.
void Put(Picture* p, uint32_t x, uint32_t y, const uint8_t c[4]) {
    if (x < p->width && y < p->height) std::memcpy(&p->rgba[(std::size_t{y} * p->width + x) * 4], c, 4);
}

Picture Blank(uint32_t width, uint32_t height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.assign(std::size_t{width} * height * 4, 0);
    return p;
}

// The frame texel at (x, y) inside the frame's rectangle.
void FrameTexel(uint32_t x, uint32_t y, uint8_t out[4]) {
    // Distance to the nearest edge, 0 on the outermost texels: 0 to 3 is the clear margin, 4 to 6
    // the rim and 7 upwards the fill.
    const uint32_t edge = std::min({x, y, kFrameWidth - 1 - x, kFrameHeight - 1 - y});
    if (edge < kRimInset) {
        std::memset(out, 0, 4);
        return;
    }
    std::memcpy(out, edge < kRimInset + kRimWidth ? kRim : kFill, 4);
    const bool right = x >= kFrameWidth - kCorner, bottom = y >= kFrameHeight - kCorner;
    const bool left = x < kCorner, top = y < kCorner;
    if (!(left || right) || !(top || bottom)) return;
    // Mirrors the coordinates so that both count from the nearest corner, which lets one test
    // serve all four marks. The margin has already returned, so a mark shows at 4 to 8 from both
    // edges, over the rim's corner.
    const uint32_t cx = right ? kFrameWidth - 1 - x : x, cy = bottom ? kFrameHeight - 1 - y : y;
    if (cx < kMarkInset || cx >= kMarkInset + kMarkSize || cy < kMarkInset || cy >= kMarkInset + kMarkSize) return;
    // Clockwise from the top left, the order of kCornerMarks.
    const int corner = top ? (left ? 0 : 1) : (right ? 2 : 3);
    std::memcpy(out, kCornerMarks[corner], 4);
}

void DrawNumber(Picture* p, uint32_t cellX, uint32_t cellY, uint32_t number) {
    char text[8];
    int length = 0;
    // Collects digits from the lowest up, hence the reverse afterwards. The loop body runs at
    // least once, so 0 gives one digit, and it stops after three: 1234 would show as 234.
    do {
        text[length++] = static_cast<char>(number % 10);
        number /= 10;
    } while (number != 0 && length < 3);
    std::reverse(text, text + length);
    // Each digit takes four columns with its gap, and the last gap is taken off. Two digits are 2
    // x 4 x 2 - 2 = 14 texels wide and start 9 into the 32-texel cell.
    const int width = length * (kDigitWidth + 1) * kDigitScale - kDigitScale;
    const uint32_t x0 = cellX + (kCell - static_cast<uint32_t>(width)) / 2;
    const uint32_t y0 = cellY + (kCell - kDigitHeight * kDigitScale) / 2;
    static constexpr uint8_t kInk[4] = {255, 255, 255, 255};
    for (int i = 0; i < length; ++i)
        for (int row = 0; row < kDigitHeight; ++row)
            for (int col = 0; col < kDigitWidth; ++col) {
                // Bit value 4 is the left column, so a row of 6 sets the left and middle ones.
                if (!(kDigits[static_cast<int>(text[i])][row] & (4 >> col))) continue;
                for (int s = 0; s < kDigitScale * kDigitScale; ++s)
                    Put(p, x0 + static_cast<uint32_t>((i * (kDigitWidth + 1) + col) * kDigitScale + s % kDigitScale),
                        y0 + static_cast<uint32_t>(row * kDigitScale + s / kDigitScale), kInk);
            }
}

}  // namespace

Picture CommonLayout() {
    Picture p = Blank(kLayoutWidth, kLayoutHeight);
    uint8_t texel[4];
    for (uint32_t y = 0; y < kFrameHeight; ++y)
        for (uint32_t x = 0; x < kFrameWidth; ++x) {
            FrameTexel(x, y, texel);
            Put(&p, kFrameLeft + x, kFrameTop + y, texel);
        }
    return p;
}

Picture IconSheet(const std::vector<uint32_t>& ids) {
    Picture p = Blank(kIconSheetSize, kIconSheetSize);
    for (uint32_t cell = 0; cell < ids.size() && cell < kCellsPerRow * kCellsPerRow; ++cell) {
        // An id of 0 leaves the cell fully transparent.
        if (ids[cell] == 0) continue;
        const uint32_t cx = cell % kCellsPerRow * kCell, cy = cell / kCellsPerRow * kCell;
        // A colour of the cell's own, a darker rim and the number in white.
        const uint8_t fill[4] = {static_cast<uint8_t>(60 + cell % kCellsPerRow * 10),
                                 static_cast<uint8_t>(60 + cell / kCellsPerRow * 10), 150, 255};
        const uint8_t rim[4] = {20, 20, 40, 255};
        for (uint32_t y = 0; y < kCell; ++y)
            for (uint32_t x = 0; x < kCell; ++x) {
                const bool onRim = x == 0 || y == 0 || x == kCell - 1 || y == kCell - 1;
                Put(&p, cx + x, cy + y, onRim ? rim : fill);
            }
        DrawNumber(&p, cx, cy, ids[cell]);
    }
    return p;
}

}  // namespace windowart
