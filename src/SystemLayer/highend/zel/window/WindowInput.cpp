#include "SystemLayer/highend/zel/window/WindowInput.h"

#include <algorithm>

#include "DeviceLayer/MkPad.h"
#include "SystemLayer/highend/zel/window/WindowItems.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowList.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "SystemLayer/highend/zel/window/WindowTextLayout.h"

namespace {

constexpr uint32_t kMoveBits = 0x000FFF00;  // what consuming a move clears
constexpr uint32_t kListMoved = kWndStateRefresh | kWndStateTopChanged;
constexpr uint32_t kCursorSound = 3;
constexpr float kScrollStep = 2.0f;       // pixels per call, whatever the frame rate
constexpr float kBarHitWidth = 12.0f;
constexpr float kBarTolerance = 10.0f;    // pixels around the bar a drag still pages in
constexpr float kBarShift = 8.0f;         // the bar's hit area stands this far left
constexpr float kKnobShift = 20.0f;       // and the knob this far up

// The pointer in the window's own coordinates: list windows of the 960x540 space get
// half the virtual-screen position.
void PointerIn(const WindowRecord* w, const TouchEmulation* touch, float* x, float* y) {
    const float scale = w->halfScreen ? 0.5f : 1.0f;
    *x = touch->x * scale;
    *y = touch->y * scale;
}

bool Dragging(const TouchEmulation* touch) {
    return touch->dragging[0] != 0;
}

bool Paged(const WindowRecord* w) {
    return (w->style & kWndStylePaged) != 0;
}

// The scroll and reveal rules of paged text.
void PagedInput(WindowRecord* w, uint32_t bits) {
    WindowTextState& s = w->text;
    if ((w->style & kWndStyleScrolled) && s.scrollMin < 0.0f) {
        if (bits & kWndInputScrollOn) s.scrollY = std::max(s.scrollY - kScrollStep, s.scrollMin - wndTextLineAdvance(&s));
        else if (bits & kWndInputScrollBack) s.scrollY = std::min(s.scrollY + kScrollStep, 0.0f);
    }
    const bool fastForward = (w->style & kWndStyleFastForward) != 0;
    if (wndTextPending(w) != 0) {
        if (bits & kWndInputReveal) {
            wndRevealAll(w);
            if (fastForward) w->state |= kWndStateAdvanceAfterReveal;
        }
        if (fastForward && (bits & kWndInputFastForward)) wndRevealAll(w);
        return;
    }
    if (w->state & kWndStateAdvanceAfterReveal) {
        wndNextPage(w);
        w->state &= ~kWndStateAdvanceAfterReveal;
    } else if ((bits & kWndInputDecide) || (fastForward && (bits & kWndInputFastForward))) {
        wndNextPage(w);
    }
}

// A move rule that applied takes the move bits, so that no later rule moves again.
void ConsumeMoves(uint32_t* bits) {
    *bits &= ~kMoveBits;
}

// Rules 1 to 3: a fresh up on the first item wraps to the last page; page up; up.
void ListMoveUp(WindowRecord* w, uint32_t* bits) {
    const int32_t rows = w->visibleRows;
    const int32_t lastTop = w->itemCount - rows;
    const bool wrap = !(w->style & kWndStyleNoWrap);
    const bool pages = !(w->style & kWndStyleNoPageMoves);
    if ((*bits & kWndInputFirstUp) && wrap && w->cursor == 0 && rows > 0) {
        w->cursorRow = rows - 1;
        w->topItem = lastTop;
        w->state |= kListMoved;
        ConsumeMoves(bits);
    }
    if ((*bits & kWndInputPageUp) && pages) {
        if (w->topItem > 0) {
            w->topItem = std::max(w->topItem - rows, 0);
            w->state |= kListMoved;
        } else {
            w->cursorRow = 0;
        }
        ConsumeMoves(bits);
    }
    if (*bits & kWndInputUp) {
        if (w->cursorRow > 0) {
            --w->cursorRow;
            ConsumeMoves(bits);
        } else if (w->topItem > 0) {
            --w->topItem;
            w->state |= kListMoved;
            ConsumeMoves(bits);
        }
    }
}

// Rules 4 to 6: a fresh down on the last item wraps to the first page; page down; down.
void ListMoveDown(WindowRecord* w, uint32_t* bits) {
    const int32_t rows = w->visibleRows;
    const int32_t count = w->itemCount;
    const int32_t lastTop = count - rows;
    const bool wrap = !(w->style & kWndStyleNoWrap);
    const bool pages = !(w->style & kWndStyleNoPageMoves);
    if ((*bits & kWndInputFirstDown) && wrap && w->cursor == count - 1) {
        w->cursorRow = 0;
        w->topItem = 0;
        w->state |= kListMoved;
        ConsumeMoves(bits);
    }
    if ((*bits & kWndInputPageDown) && pages) {
        if (w->topItem < lastTop) {
            w->topItem = std::min(w->topItem + rows, lastTop);
            w->state |= kListMoved;
        } else {
            w->cursorRow = std::max(rows - 1, 0);
        }
        ConsumeMoves(bits);
    }
    if (*bits & kWndInputDown) {
        if (w->cursorRow < rows - 1) {
            ++w->cursorRow;
            ConsumeMoves(bits);
        } else if (w->topItem < lastTop) {
            ++w->topItem;
            w->state |= kListMoved;
            ConsumeMoves(bits);
        }
    }
}

// Rules 7 and 8: the cursor to the first or last visible row, the list one item on.
void ListMoveRows(WindowRecord* w, uint32_t* bits) {
    const int32_t rows = w->visibleRows;
    const int32_t lastTop = w->itemCount - rows;
    if (*bits & kWndInputRowUp) {
        w->cursorRow = 0;
        if (w->topItem > 0) {
            --w->topItem;
            w->state |= kListMoved;
            ConsumeMoves(bits);
        }
    }
    if (*bits & kWndInputRowDown) {
        w->cursorRow = rows - 1;
        if (w->topItem < lastTop) {
            ++w->topItem;
            w->state |= kListMoved;
            ConsumeMoves(bits);
        }
    }
}

// The eight list rules in their order, then the cursor sound or the decide; false when
// the window went away on message 20.
bool ListInput(WindowRecord* w, uint32_t* bits) {
    ListMoveUp(w, bits);
    ListMoveDown(w, bits);
    ListMoveRows(w, bits);
    if (w->topItem + w->cursorRow != w->cursor) {
        wndCallSoundHook(kCursorSound, 0);
        w->state |= kWndStateCursorMoved | kWndStateRefresh;
        w->cursor = w->topItem + w->cursorRow;
    } else if (*bits & kWndInputDecide) {
        w->state |= kWndStateFinished;
        return wndSend(w, kWndMsgFinished, 0, 0);
    }
    return true;
}

}  // namespace

uint32_t wndTextPending(const WindowRecord* w) {
    if (w == nullptr) return 0;
    if (w->state & kWndStateRefresh) return 1;
    return static_cast<uint32_t>(std::max(w->text.revealDelay, 0));
}

void wndCountPages(WindowRecord* w) {
    if (w == nullptr || !Paged(w)) return;
    w->pageCount = wndItemWalk(w, nullptr);
    if (w->page > w->pageCount) w->page = w->pageCount + 1;
    if (w->page == 0) w->page = 1;
}

void wndRevealAll(WindowRecord* w) {
    if (w != nullptr && Paged(w) && !(w->state & kWndStateRefresh)) w->state |= kWndStateRevealAll;
}

void wndNextPage(WindowRecord* w) {
    if (w == nullptr || !Paged(w) || (w->state & kWndStateRefresh)) return;
    w->state |= kWndStateInputHold;
    if (w->page < w->pageCount) {
        ++w->page;
        w->state |= kWndStateRefresh | kWndStateRelayout;
        wndSend(w, kWndMsgPage, static_cast<uint32_t>(w->page), 0);
    } else {
        w->page = w->pageCount + 1;
        w->state |= kWndStateFinished;
        wndSend(w, kWndMsgFinished, 0, 0);
    }
}

bool wndPointerRow(const WindowRecord* w, bool onlyWhenMoved, int32_t* row) {
    *row = -1;
    const TouchEmulation* touch = MkPadGetTouchEmulation();
    if (w == nullptr || !(w->style & kWndStyleList) || w->visibleRows == 0 || touch == nullptr) return false;
    if ((onlyWhenMoved && !touch->moved) || Dragging(touch)) return false;
    float px = 0.0f, py = 0.0f;
    PointerIn(w, touch, &px, &py);
    float client[4];
    wndClientRect(w, client);
    const float width = w->text.rowHitWidth > 0.0f ? w->text.rowHitWidth : client[2] - client[0];
    const float height = w->text.rowHitHeight > 0.0f ? w->text.rowHitHeight : static_cast<float>(w->rowPitch);
    const float top = client[1] + w->text.rowHitY;
    for (int32_t i = 0; i < w->visibleRows; ++i) {
        const float rowTop = top + static_cast<float>(i) * height;
        if (client[0] < px && px < client[0] + width && rowTop < py && py < rowTop + height) *row = i;
    }
    return true;
}

uint32_t wndPointerScrollPart(const WindowRecord* w) {
    const TouchEmulation* touch = MkPadGetTouchEmulation();
    const wndSystemWork* work = wndWork();
    if (w == nullptr || touch == nullptr || work == nullptr || w->visibleRows == 0 || w->itemCount == 0)
        return 0;
    float px = 0.0f, py = 0.0f;
    PointerIn(w, touch, &px, &py);
    const uint32_t type = wndTableType(w->frame.type);
    const float* margin = work->typeMargin[type];
    const float clientH = wndClientH(w);
    const WindowSkin* skin =
        type >= kWndBuiltinTypeCount ? &work->resources.skins[type - kWndBuiltinTypeCount] : nullptr;
    float track = 0.0f, barTop = 0.0f, barX = 0.0f, knobTop = 0.0f;
    if (skin != nullptr && skin->scrollTexture != nullptr) {
        track = clientH - (skin->downSize[1] + skin->upSize[1]);
        barTop = w->frame.y + margin[1] + skin->offset[1];
        barX = w->frame.x + w->frame.width - skin->upSize[0] - margin[2] + skin->offset[0] - kBarShift;
        knobTop = barTop + skin->upSize[1];
    } else {
        track = clientH - 2.0f;
        barTop = w->frame.y + margin[1];
        barX = w->frame.x + w->frame.width - (work->typeScrollWidth[type] - 2.0f) - margin[2] - kBarShift;
        knobTop = barTop + (skin != nullptr ? skin->upSize[1] : 0.0f);
    }
    const float count = static_cast<float>(w->itemCount);
    float knob = track / (count / static_cast<float>(w->visibleRows));
    // A knob whose integer part is below 2 is 2 long. Compared as a float: a huge font
    // scale makes the track, and so the knob, too long (or not a number) for an int.
    if (!(knob >= 2.0f)) knob = 2.0f;
    knobTop += track / count * static_cast<float>(w->topItem) - kKnobShift;
    if (Dragging(touch)) {
        if (!touch->held[0]) return 0;
        const bool near = px >= barX - kBarTolerance && px <= barX + kBarHitWidth + kBarTolerance &&
                          py >= barTop - kBarTolerance && py <= barTop + clientH + kBarTolerance;
        if (!near) return 0;
        if (py < knobTop) return 1;
        return py > knobTop + knob ? 2 : 0;
    }
    const bool onBar = px >= barX && px <= barX + kBarHitWidth && py >= barTop && py <= barTop + clientH;
    if (!onBar || (py >= knobTop && py <= knobTop + knob) || !touch->pressed[0]) return 0;
    return py < knobTop + knob * 0.5f ? 1 : 2;
}

bool wndPointerInput(WindowRecord* w, int32_t* cursorRow, uint32_t* bits) {
    TouchEmulation* touch = MkPadGetTouchEmulation();
    if (touch == nullptr) return true;
    const uint32_t part = wndPointerScrollPart(w);
    if (!Dragging(touch)) {
        int32_t row = -1;
        if (wndPointerRow(w, false, &row) && row >= 0) {
            if (row != *cursorRow) {
                // A press on another row lights it as a move there would, and is no
                // decide: a pointer that came to rest before the list took input would
                // otherwise have its clicks dropped until it moved. A press that pages
                // from the scroll bar, which stands over the rows' right end, only pages,
                // beside the lit row too.
                if (touch->moved || (touch->pressed[0] && part == 0)) {
                    *cursorRow = row;
                    *bits &= ~kMoveBits;
                }
            } else if (touch->pressed[0] && part == 0) {
                *bits |= kWndInputReveal | kWndInputDecide | kWndInputDecide2;
                touch->injectedDecide = 1;
            }
        }
    }
    const bool noPages = (w->style & kWndStyleNoPageMoves) != 0;
    switch (part) {
        case 1:
            *bits |= noPages ? kWndInputRowUp : kWndInputPageUp;
            break;
        case 2:
            *bits |= noPages ? kWndInputRowDown : kWndInputPageDown;
            break;
        default:
            break;
    }
    return true;
}

void wndUpdate(WindowRecord* w, WndInputHook input) {
    if (w == nullptr || w->state == 0) return;
    if ((w->state & (kWndStateUpdated | kWndStateInputHold)) || (w->style & kWndStyleAnimating)) return;
    if (input == nullptr) input = wndGetInputHook();
    if (input == nullptr) return;
    w->state |= kWndStateUpdated;
    if (w->state & kWndStateRelayout) {
        if (!wndSend(w, kWndMsgBeforeLayout, 0, 0)) return;
        wndListLayout(w);
        wndCountPages(w);
        wndTextArrange(w);
    }
    const uint32_t changes = wndWork()->listChanges;
    uint32_t bits = input(w);
    if (wndWork()->listChanges != changes && !wndInDrawList(w)) return;
    if (w->pointerInput) wndPointerInput(w, &w->cursorRow, &bits);
    if (Paged(w)) {
        const uint32_t before = wndWork()->listChanges;
        PagedInput(w, bits);
        if (wndWork()->listChanges != before && !wndInDrawList(w)) return;
    } else if (w->style & kWndStyleList) {
        if (!ListInput(w, &bits)) return;
    }
    w->proc(w, kWndMsgInput, bits, reinterpret_cast<uintptr_t>(input));
}
