// List views of UI layouts (part type 24) and the scroll bars that follow them (type 20).
// A list view shows cells, each a part of the layout walked at its place in a grid of
// rows and columns, with a cursor moved by the pad, a scroll position that glides to its
// target, and a touch drag that carries on with a decaying velocity. The program gives a
// list its cells (TI_ListAddCell); the layout's data block gives its settings. Data
// blocks are outside data: counts and steps are clamped before use, and the grid is never
// larger than the cells need.
#pragma once

#include <cstddef>
#include <cstdint>

struct TiLayout;
struct TiPartInstance;

// A list view's block (type 24), our own layout: u32 flags; i32 orientation (0: rows go
// down, the up and down keys change rows; 1: rows go right, left and right change rows);
// i32 columns (cells a row, at least 1); i32 visible rows (at least 1); f32 row step;
// f32 column step (pixels); i32 page size in rows (0 or less: the visible rows).
constexpr size_t kTiListBlockSize = 28;
enum : uint32_t {
    kTiListSnap = 0x8,          // a finished drag leaves the target on a whole row
    kTiListTouch = 0x40,        // touch drags scroll, taps select
    kTiListPad = 0x80,          // the direction keys move the cursor
    kTiListPageKeys = 0x100,    // pad 0x100 and 0x200 scroll by a page
    kTiListRowKeysScroll = 0x400,  // the row keys scroll by a row instead of moving the cursor
};

// List view flags (TiListView::flags).
enum : uint32_t { kTiListQuiet = 0x1 };  // cursor changes are not reported to the layout callback

// The drag velocity stops below this many rows a frame; each frame keeps 95 % of it.
constexpr float kTiListVelocityStop = 0.01f;
constexpr float kTiListVelocityKeep = 0.95f;
// The displayed position moves toward the target by min(frame factor x 0.2, 1) of the gap.
constexpr double kTiListGlide = 0.2;

struct TiListCell {
    TiListCell* next;
    int32_t part;  // the part walked at the cell's place
};

struct TiListView {
    TiListCell* cells;
    TiListCell* lastCell;
    int32_t cellCount;
    // Cell i sits at row i / columns, column i mod columns; rebuilt when dirty.
    TiListCell** grid;
    int32_t rows, columns;
    int32_t lastRow, lastColumn;  // -1 when empty
    bool dirty;
    int32_t visibleRows;
    int32_t cursorRow, cursorColumn;
    double target;     // the first row to show, in rows
    double displayed;  // where the view is, gliding toward the target
    float fraction;    // the fractional part of the displayed row
    float velocity[2];  // of a released drag, in rows a frame: along the rows, across them
    uint32_t flags;     // kTiListQuiet
    // A touch drag: where it began, the target then, and whether it moved past a tap.
    bool dragging;
    bool dragMoved;
    float dragX, dragY;
    float lastAlong;
    double dragTarget;
    bool walking;  // its cells are being walked (a cell leading back to the list stops)
};

// The list view of part n's instance; null when the part is no list view.
TiListView* TI_GetListView(TiLayout* layout, int32_t n);
// Appends a cell that walks part cellPart; false when part n is no list view, the cell
// part is not in the layout, or the cell cannot be allocated. The grid is rebuilt on the
// list's next frame.
bool TI_ListAddCell(TiLayout* layout, int32_t n, int32_t cellPart);
// Frees every cell; the cursor and the scroll go back to the start.
void TI_ListClear(TiLayout* layout, int32_t n);
// The cell at a grid position; null outside the grid or at an empty position.
const TiListCell* TI_ListCellAt(TiListView* list, int32_t row, int32_t column);

// A scroll bar's block (type 20), our own layout: i32 the list view's part; i32
// orientation (0: the bar runs down, 1: across).
constexpr size_t kTiScrollBarBlockSize = 8;

// The runtime's side (TiLayout.cpp calls these from its block functions).
struct TiListFrame {
    TiPartInstance* instance;
    const uint8_t* block;  // the part's data block, or null
    size_t blockSize;
};
// Message 0: the list record; message 2: freed with its cells and grid.
void TiListCreate(TiPartInstance* instance);
void TiListDestroy(TiPartInstance* instance);
// One frame of a visible list: pad, touch, the glide; then each visible cell's place
// through place(instance, cellPart, x, y, user), which walks it.
using TiListPlaceFn = void (*)(TiPartInstance* list, int32_t cellPart, float x, float y,
                               uintptr_t user);
void TiListFrameUpdate(const TiListFrame& frame, TiListPlaceFn place, uintptr_t user);
// Places the thumb (the bar's second child) by the list's position and visible ratios.
void TiScrollBarUpdate(TiPartInstance* bar, const uint8_t* block, size_t blockSize);
