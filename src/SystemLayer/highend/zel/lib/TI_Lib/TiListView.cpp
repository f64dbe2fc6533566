/*
 * Runs a scrolling grid of cells for a list-view instance and sizes the thumb of a scroll bar that
 * follows it. Cells are kept as a linked list in the order added; adding or clearing only marks
 * the list dirty, and the next frame update rebuilds the row and column grid from it. Pad and
 * touch input move the cursor or a target row, a released drag keeps pushing that target, and the
 * displayed row glides after it. The rows in view are then handed to a place function. The list
 * must be created first, since the other calls do nothing without it.
 */
#include "SystemLayer/highend/zel/lib/TI_Lib/TiListView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "DeviceLayer/AllocHooks.h"
#include "DeviceLayer/MkPad.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiLayout.h"
#include "platform/base/ByteReader.h"

namespace {

// Pad bits the list reads: the four directions and the two page keys.
enum : uint32_t {
    kKeyUp = kMkPadUp,
    kKeyDown = kMkPadDown,
    kKeyLeft = kMkPadLeft,
    kKeyRight = kMkPadRight,
    kKeyPageBack = 0x100,
    kKeyPageForward = 0x200,
};

// The block's settings with every count clamped to what the runtime can use.
struct Settings {
    // These defaults also serve a missing or short block: with no flags set neither pad nor touch
    // is read, and with zero steps the cells land on one spot.
    uint32_t flags = 0;
    bool across = false;  // rows go right
    int32_t columns = 1;
    int32_t visibleRows = 1;
    float rowStep = 0.0f, columnStep = 0.0f;
    int32_t pageRows = 1;
};

// Steps come from the image, so a NaN or infinity becomes 0, which the touch code then refuses to
// divide by.
float Finite(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

Settings ReadSettings(const uint8_t* block, size_t size) {
    Settings s;
    if (!block || size < kTiListBlockSize) return s;
    ByteReader r(block, size);
    // The reader moves on with each call, so these reads must stay in the block's field order.
    s.flags = r.u32();
    s.across = r.s32() == 1;
    s.columns = std::max(r.s32(), 1);
    s.visibleRows = std::max(r.s32(), 1);
    s.rowStep = Finite(r.f32());
    s.columnStep = Finite(r.f32());
    const int32_t page = r.s32();
    // Without a positive page size a page key moves by one full view.
    s.pageRows = page > 0 ? page : s.visibleRows;
    return s;
}

void* Allocate(size_t bytes, const char* name) {
    return gDefaultAllocHooks.allocate(bytes, name);
}

// Frees only the position table; the cells stay in their linked list. With both last indices at
// -1, TI_ListCellAt answers null for any position and the frame update places nothing.
void FreeGrid(TiListView* list) {
    if (list->grid) gDefaultAllocHooks.free(list->grid);
    list->grid = nullptr;
    list->rows = 0;
    list->lastRow = list->lastColumn = -1;
}

// Cell i to row i / columns, column i mod columns. The columns never exceed the cells, so
// the grid holds fewer than twice as many positions as there are cells.
void RebuildGrid(TiListView* list, int32_t blockColumns) {
    FreeGrid(list);
    list->dirty = false;
    // A block asking for 8 columns with 3 cells gets 3, and an empty list still gets 1, so the
    // division below never sees zero.
    list->columns = std::clamp(blockColumns, 1, std::max(list->cellCount, 1));
    if (list->cellCount == 0) return;
    // Rounds up in 64 bits, because a cell count near the int32 limit plus the columns would
    // overflow. 7 cells in 3 columns give 3 rows and 9 positions.
    const int64_t rows = (int64_t{list->cellCount} + list->columns - 1) / list->columns;
    const int64_t positions = rows * list->columns;
    auto* grid = static_cast<TiListCell**>(
        Allocate(static_cast<size_t>(positions) * sizeof(TiListCell*), "TiListGrid"));
    // After a failed allocation the list behaves as empty. The dirty flag is already down, so
    // another attempt waits for a cell change or a different column count.
    if (!grid) return;
    // Null marks an empty position. Cells fill the grid from the front, so only the end of the
    // last row can stay null.
    std::memset(grid, 0, static_cast<size_t>(positions) * sizeof(TiListCell*));
    int64_t i = 0;
    for (TiListCell* c = list->cells; c && i < positions; c = c->next) grid[i++] = c;
    list->grid = grid;
    list->rows = static_cast<int32_t>(rows);
    list->lastRow = list->rows - 1;
    list->lastColumn = list->columns - 1;
}

bool Present(TiListView* list, int32_t row, int32_t column) {
    return TI_ListCellAt(list, row, column) != nullptr;
}

// Matches the order in which cells were added: with 3 columns, row 2 column 1 is cell 7.
int32_t CellIndex(const TiListView* list) {
    return list->cursorRow * list->columns + list->cursorColumn;
}

// The cursor one step along its row, skipping empty positions; a fresh press wraps
// from one end to the other, a repeat stops at the ends.
bool MoveInRow(TiListView* list, int32_t step, bool wrap) {
    int32_t c = list->cursorColumn;
    // At most one try per column, so the loop ends even when the cursor column lies outside a grid
    // that has since shrunk.
    for (int32_t tries = 0; tries <= list->lastColumn; ++tries) {
        c += step;
        if (c < 0 || c > list->lastColumn) {
            if (!wrap) return false;
            c = c < 0 ? list->lastColumn : 0;
        }
        // Back at the start after a full wrap: no other cell is present in this row.
        if (c == list->cursorColumn) return false;
        if (Present(list, list->cursorRow, c)) {
            list->cursorColumn = c;
            return true;
        }
    }
    return false;
}

// The cursor one row on, to the nearest present cell of the new row.
bool MoveRow(TiListView* list, int32_t step, bool wrap) {
    int32_t r = list->cursorRow + step;
    if (r < 0 || r > list->lastRow) {
        if (!wrap) return false;
        r = r < 0 ? list->lastRow : 0;
    }
    if (r == list->cursorRow) return false;
    // Searching leftwards is enough because gaps lie only at a row's end. With 7 cells in 3
    // columns, moving down from row 1 column 2 finds row 2 filled at column 0 only and lands
    // there.
    for (int32_t c = std::min(list->cursorColumn, list->lastColumn); c >= 0; --c) {
        if (Present(list, r, c)) {
            list->cursorRow = r;
            list->cursorColumn = c;
            return true;
        }
    }
    return false;
}

// The view follows the cursor so that its row is visible.
void ShowCursorRow(TiListView* list) {
    // Moves the target only as far as needed. With 4 rows visible from target 0 the last is row 3,
    // so a cursor on row 5 sets the target to 2. The displayed row catches up in Glide.
    if (list->cursorRow < list->target) list->target = list->cursorRow;
    const double last = list->target + list->visibleRows - 1;
    if (list->cursorRow > last) list->target = list->cursorRow - list->visibleRows + 1;
}

// The list instance's callback hears of a cursor change as message 8 with the cell index.
constexpr int32_t kCursorNotice = 8;

void CursorMoved(TiPartInstance* inst) {
    TiListView* list = inst->list;
    const int32_t index = CellIndex(list);
    if (inst->callback) {
        TiPart part;
        if (TI_GetPart(inst->layout, inst->part, &part)) inst->callback(inst, kCursorNotice, index, &part);
    }
    TiLayout* layout = inst->layout;
    // The quiet flag silences only the layout callback; the instance callback above has already
    // been told.
    if (!(list->flags & kTiListQuiet) && layout->callback)
        layout->callback(layout, kTiEventCursor, index, layout->user, inst);
    ShowCursorRow(list);
}

// One direction pair: -1, +1 or 0, and whether the press is fresh.
int32_t Direction(const MkPadState* pad, uint32_t back, uint32_t forward, bool* fresh) {
    // Fresh presses are tested before repeats, since only a fresh one may wrap. When both keys of
    // a pair are down, the back key wins.
    if (pad->IsTriggered(back) || pad->IsTriggered(forward)) {
        *fresh = true;
        return pad->IsTriggered(back) ? -1 : 1;
    }
    *fresh = false;
    if (pad->IsRepeated(back)) return -1;
    if (pad->IsRepeated(forward)) return 1;
    return 0;
}

void PadInput(TiPartInstance* inst, const Settings& s) {
    TiListView* list = inst->list;
    const MkPadState* pad = inst->layout->pad;
    if (!pad || !(s.flags & kTiListPad) || !TI_InstanceTakesPad(inst) || list->cellCount == 0) return;
    // Row keys run along the scroll direction: left and right when rows go right, otherwise up and
    // down. The other pair moves within a row.
    const uint32_t rowBack = s.across ? kKeyLeft : kKeyUp, rowForward = s.across ? kKeyRight : kKeyDown;
    const uint32_t inBack = s.across ? kKeyUp : kKeyLeft, inForward = s.across ? kKeyDown : kKeyRight;
    bool fresh = false;
    bool moved = false;
    if (const int32_t d = Direction(pad, rowBack, rowForward, &fresh)) {
        // With this flag the row keys scroll the view and leave the cursor where it is. The target
        // may pass either end here; Glide clamps it later in the same frame.
        if (s.flags & kTiListRowKeysScroll)
            list->target += d;
        else
            moved = MoveRow(list, d, fresh);
    }
    // MoveInRow stands before the "or" so that it still runs when the row has already changed. A
    // diagonal press thus makes both moves and sends one notice.
    if (const int32_t d = Direction(pad, inBack, inForward, &fresh)) moved = MoveInRow(list, d, fresh) || moved;
    if (s.flags & kTiListPageKeys) {
        if (pad->IsRepeated(kKeyPageBack)) list->target -= s.pageRows;
        if (pad->IsRepeated(kKeyPageForward)) list->target += s.pageRows;
    }
    // Comes after the page keys, so the view is brought back to the cursor from wherever paging
    // left the target.
    if (moved) CursorMoved(inst);
}

// The list's local point of a screen point, through the inverse of its matrix.
bool LocalPoint(const TiPartInstance* inst, float x, float y, float* lx, float* ly) {
    const TiMatrix& m = inst->matrix;
    const float det = m.a * m.d - m.b * m.c;
    // A matrix scaled to nothing has no inverse. Written as a negated comparison, the test also
    // refuses a NaN determinant.
    if (!(std::fabs(det) > 1e-12f)) return false;
    const float dx = x - m.tx, dy = y - m.ty;
    *lx = (m.d * dx - m.c * dy) / det;
    *ly = (-m.b * dx + m.a * dy) / det;
    return true;
}

// A tap selects the cell under the point.
void Tap(TiPartInstance* inst, const Settings& s, float x, float y) {
    TiListView* list = inst->list;
    float lx, ly;
    if (!LocalPoint(inst, x, y, &lx, &ly)) return;
    const float along = s.across ? lx : ly, across = s.across ? ly : lx;
    if (!(s.rowStep > 0.0f)) return;
    // Uses the displayed row, not the target, so the tap hits what is on screen. Displayed 2.5
    // with a step of 40 and a point 70 along gives 2.5 + 1.75 = 4.25, row 4.
    const double row = std::floor(list->displayed + along / s.rowStep);
    const double column = s.columnStep > 0.0f ? std::floor(across / s.columnStep) : 0.0;
    // The range is checked while the values are still doubles, because converting one that does
    // not fit an int32 is undefined.
    if (row < 0 || row > list->lastRow || column < 0 || column > list->lastColumn) return;
    const auto r = static_cast<int32_t>(row), c = static_cast<int32_t>(column);
    // A tap on an empty position or on the cell already under the cursor sends no notice.
    if (!Present(list, r, c) || (r == list->cursorRow && c == list->cursorColumn)) return;
    list->cursorRow = r;
    list->cursorColumn = c;
    CursorMoved(inst);
}

// The drag: the target follows the touch in rows while it is held; a release carries
// the last frame's move on as the velocity, unless the touch never moved past a tap.
void TouchInput(TiPartInstance* inst, const Settings& s) {
    TiListView* list = inst->list;
    const TiLayout* layout = inst->layout;
    if (!(s.flags & kTiListTouch) || !(s.rowStep > 0.0f)) return;
    const TiTouchState& t = layout->touch;
    const float along = s.across ? t.x : t.y;
    // A drag starts only on the frame the touch goes down inside the list; a touch that slides in
    // from outside is ignored. Clearing the velocity stops a list that is still coasting.
    if (t.down && !layout->touchWasDown && TI_InstanceTakesTouch(inst) &&
        TI_InstanceContains(inst, t.x, t.y)) {
        list->dragging = true;
        list->dragMoved = false;
        list->dragX = t.x;
        list->dragY = t.y;
        list->lastAlong = along;
        list->dragTarget = list->target;
        list->velocity[0] = list->velocity[1] = 0.0f;
        return;
    }
    if (!list->dragging) return;
    if (t.down) {
        const float start = s.across ? list->dragX : list->dragY;
        // Once set this stays set for the whole drag, so returning to the start point does not
        // turn it back into a tap.
        if (std::fabs(along - start) > kTiFlickDistance) list->dragMoved = true;
        if (list->dragMoved) {
            // Measured from the start of the drag, so clamping by Glide does not add up between
            // frames. With a step of 40 and a start target of 5, moving 80 pixels back gives 5 + 2
            // = 7.
            list->target = list->dragTarget - (along - start) / s.rowStep;
            list->velocity[0] = -(along - list->lastAlong) / s.rowStep;
            const float across = s.across ? t.y : t.x, acrossStart = s.across ? list->dragY : list->dragX;
            list->velocity[1] = s.columnStep > 0.0f ? -(across - acrossStart) / s.columnStep : 0.0f;
        }
        list->lastAlong = along;
        return;
    }
    // The velocity of the last held frame is left in place, and Coast picks it up in this same
    // frame. A tap uses the point where the touch went down.
    list->dragging = false;
    if (!list->dragMoved) Tap(inst, s, list->dragX, list->dragY);
}

// A released drag carries on, slowing each frame; below the stop it ends, on a whole row
// with the snap flag.
void Coast(TiListView* list, const Settings& s) {
    if (list->dragging || (list->velocity[0] == 0.0f && list->velocity[1] == 0.0f)) return;
    list->target += list->velocity[0];
    list->velocity[0] *= kTiListVelocityKeep;
    list->velocity[1] *= kTiListVelocityKeep;
    // Only the speed along the rows decides when the motion ends; both components are then
    // cleared, so the next frame returns at once.
    if (std::fabs(list->velocity[0]) < kTiListVelocityStop) {
        list->velocity[0] = list->velocity[1] = 0.0f;
        if (s.flags & kTiListSnap) list->target = std::round(list->target);
    }
}

void Glide(TiListView* list, float frameFactor) {
    // The highest first row that still fills the view: 10 rows with 4 visible give 6. A list that
    // fits, or is empty, gives 0 and cannot scroll.
    const double top = static_cast<double>(std::max<int64_t>(0, int64_t{list->lastRow} - list->visibleRows + 1));
    // Must come before the clamp, which would let a NaN through.
    if (!std::isfinite(list->target)) list->target = 0.0;
    list->target = std::clamp(list->target, 0.0, top);
    // Limiting the step to 0..1 keeps the displayed row from overshooting the target on a long
    // frame or moving away from it on a negative factor.
    const double step = std::min(static_cast<double>(frameFactor) * kTiListGlide, 1.0);
    list->displayed += (list->target - list->displayed) * std::max(step, 0.0);
    if (!std::isfinite(list->displayed)) list->displayed = list->target;
    list->fraction = static_cast<float>(list->displayed - std::floor(list->displayed));
}

}  // namespace

const TiListCell* TI_ListCellAt(TiListView* list, int32_t row, int32_t column) {
    if (!list || !list->grid || row < 0 || row > list->lastRow || column < 0 || column > list->lastColumn)
        return nullptr;
    // The row is widened before multiplying so that the index is not computed in 32 bits.
    return list->grid[static_cast<size_t>(row) * static_cast<size_t>(list->columns) + static_cast<size_t>(column)];
}

TiListView* TI_GetListView(TiLayout* layout, int32_t n) {
    if (!layout || n < 0 || n >= layout->partCount) return nullptr;
    return layout->instances[n].list;
}

// Appends through the tail pointer, so the cost does not grow with the list. The same part may be
// added more than once. The new cell has no grid position until the next frame update.
bool TI_ListAddCell(TiLayout* layout, int32_t n, int32_t cellPart) {
    TiListView* list = TI_GetListView(layout, n);
    if (!list || cellPart < 0 || cellPart >= layout->partCount || list->cellCount == INT32_MAX) return false;
    auto* cell = static_cast<TiListCell*>(Allocate(sizeof(TiListCell), "TiListCell"));
    if (!cell) return false;
    *cell = TiListCell{nullptr, cellPart};
    if (list->lastCell) list->lastCell->next = cell; else list->cells = cell;
    list->lastCell = cell;
    ++list->cellCount;
    list->dirty = true;
    return true;
}

void TI_ListClear(TiLayout* layout, int32_t n) {
    TiListView* list = TI_GetListView(layout, n);
    if (!list) return;
    // The next pointer is read before its cell is freed. The grid has to go as well, since its
    // entries point at these cells.
    for (TiListCell* c = list->cells; c;) {
        TiListCell* next = c->next;
        gDefaultAllocHooks.free(c);
        c = next;
    }
    FreeGrid(list);
    list->cells = list->lastCell = nullptr;
    list->cellCount = 0;
    // The cursor returns to the first cell without a notice to either callback.
    list->cursorRow = list->cursorColumn = 0;
    list->target = list->displayed = 0.0;
    list->fraction = 0.0f;
    list->velocity[0] = list->velocity[1] = 0.0f;
    list->dragging = false;
    list->dirty = true;
}

void TiListCreate(TiPartInstance* inst) {
    // A repeated create keeps the existing list and its cells. If allocation fails the list stays
    // null, which the other functions accept.
    if (inst->list) return;
    void* block = Allocate(sizeof(TiListView), "TiListView");
    if (!block) return;
    inst->list = new (block) TiListView{};
    inst->list->lastRow = inst->list->lastColumn = -1;
    inst->list->visibleRows = 1;
    inst->list->dirty = true;
}

void TiListDestroy(TiPartInstance* inst) {
    if (!inst->list) return;
    // Looks the list up again through the layout's instances, so the pointer must stay set until
    // the cells are gone.
    TI_ListClear(inst->layout, inst->part);
    // Releases the memory without running a destructor, so the view must not gain members that
    // need one.
    gDefaultAllocHooks.free(inst->list);
    inst->list = nullptr;
}

void TiListFrameUpdate(const TiListFrame& frame, TiListPlaceFn place, uintptr_t user) {
    TiPartInstance* inst = frame.instance;
    TiListView* list = inst->list;
    if (!list) return;
    const Settings s = ReadSettings(frame.block, frame.blockSize);
    // Compares with the clamped count; against the raw one, a block asking for more columns than
    // there are cells would force a rebuild every frame.
    if (list->dirty || list->columns != std::clamp(s.columns, 1, std::max(list->cellCount, 1)))
        RebuildGrid(list, s.columns);
    list->visibleRows = s.visibleRows;
    // Input sets the target, Coast adds to it, and Glide clamps it and moves the displayed row, so
    // placement below uses this frame's position.
    PadInput(inst, s);
    TouchInput(inst, s);
    Coast(list, s);
    Glide(list, inst->layout->frameFactor);
    if (list->lastRow < 0) return;
    const auto first = static_cast<int64_t>(std::floor(list->displayed));
    // A partly scrolled view shows one row more: with 4 visible, displayed 2.0 places rows 2 to 5
    // and 2.5 places rows 2 to 6.
    const int64_t last = std::min<int64_t>(first + list->visibleRows - (list->fraction > 0.0f ? 0 : 1),
                                           list->lastRow);
    for (int64_t r = std::max<int64_t>(first, 0); r <= last; ++r) {
        // Subtracted as doubles so that large row numbers keep their fraction. Displayed 2.25 with
        // a step of 40 puts row 2 at -10 and row 3 at 30.
        const float along = static_cast<float>(static_cast<double>(r) - list->displayed) * s.rowStep;
        for (int32_t c = 0; c <= list->lastColumn; ++c) {
            const TiListCell* cell = TI_ListCellAt(list, static_cast<int32_t>(r), c);
            if (!cell) continue;
            const float across = static_cast<float>(c) * s.columnStep;
            place(inst, cell->part, s.across ? along : across, s.across ? across : along, user);
        }
    }
}

void TiScrollBarUpdate(TiPartInstance* bar, const uint8_t* block, size_t blockSize) {
    // The thumb is the bar's second child; a bar with fewer children is left alone.
    TiPartInstance* thumb = bar->child ? bar->child->next : nullptr;
    if (!thumb || !block || blockSize < kTiScrollBarBlockSize) return;
    ByteReader r(block, blockSize);
    const int32_t listPart = r.s32();
    const bool across = r.s32() == 1;
    TiListView* list = TI_GetListView(bar->layout, listPart);
    TiPart thumbPart;
    if (!list || !TI_GetPart(bar->layout, thumb->part, &thumbPart)) return;
    const double scrollRows = static_cast<double>(list->rows) - list->visibleRows;
    // An empty list counts as fully visible, so the thumb fills the bar.
    const double visibleRatio = list->rows > 0 ? std::clamp(static_cast<double>(list->visibleRows) / list->rows, 0.0, 1.0) : 1.0;
    const double positionRatio = scrollRows > 0 ? std::clamp(list->displayed / scrollRows, 0.0, 1.0) : 0.0;
    const float length = across ? bar->values.width : bar->values.height;
    const auto thumbLength = static_cast<float>(length * visibleRatio);
    // The thumb travels only the length it does not cover. For 20 rows, 5 visible and a bar of
    // 200, it is 50 long; displayed 7.5 of 15 scroll rows puts it at 75.
    const auto offset = static_cast<float>((length - thumbLength) * positionRatio);
    thumb->sizeOverride = true;
    // Only the size along the bar is computed; the other comes from the thumb's own part record.
    thumb->sizeW = across ? thumbLength : thumbPart.width;
    thumb->sizeH = across ? thumbPart.height : thumbLength;
    thumb->offsetX = across ? offset : 0.0f;
    thumb->offsetY = across ? 0.0f : offset;
}
