/*
 * Carries windows from creation to release on one doubly linked draw list. wndCreate fills a
 * record and links it; wndClose and wndDestroy end in Free, for a closing pool window once
 * StepAnimation sees its animation finish. Linking and unlinking raise listChanges, and the walks
 * compare that count around their work on a window: unchanged, the next pointer still holds;
 * changed, they start again from the front, where the ticked and stepped bits stop a second visit.
 * wndExecAll advances the shared clocks first, then takes a window through animation, layout,
 * content and text.
 */
#include "SystemLayer/highend/zel/window/WindowLife.h"

#include <cmath>
#include <cstring>

#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowCompose.h"
#include "SystemLayer/highend/zel/window/WindowInput.h"
#include "SystemLayer/highend/zel/window/WindowItems.h"
#include "SystemLayer/highend/zel/window/WindowList.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "SystemLayer/highend/zel/window/WindowTextLayout.h"

namespace {

constexpr float kBlinkStep = 0.0872665f;  // 5 degrees of the blink phase per tick
constexpr float kTwoPi = 6.2831855f;
constexpr float kClockWrap = 20.0f;       // seconds of the skins' clock
constexpr float kCreateGlyphSize = 22.0f;
constexpr int32_t kCreateFontSlot = 3;
constexpr int32_t kSkinTextPalette = 7;

uint32_t IgnoreMessage(WindowRecord*, uint32_t, uint32_t, uintptr_t) {
    return 0;
}

bool InUse(const WindowRecord* window) {
    return (window->state & kWndStateInUse) != 0;
}

bool FromPool(const wndSystemWork* work, const WindowRecord* window) {
    // Ownership is decided by address, so it does not depend on kWndStyleFromPool staying set in
    // the style.
    return window >= work->windows && window < work->windows + kWndPoolSize;
}

// Puts the window between after and after's successor, or first for a null after.
void LinkAfter(wndSystemWork* work, WindowRecord* window, WindowRecord* after) {
    WindowRecord* next = after != nullptr ? after->next : work->drawList;
    window->prev = after;
    window->next = next;
    if (next != nullptr) next->prev = window;
    if (after != nullptr) after->next = window;
    else work->drawList = window;
    window->state |= kWndStateInUse;
    ++work->listChanges;
}

WindowRecord* LastWindow(const wndSystemWork* work) {
    WindowRecord* last = work->drawList;
    while (last != nullptr && last->next != nullptr) last = last->next;
    return last;
}

// Takes the window out of the list; it stays in use.
void Unlink(wndSystemWork* work, WindowRecord* window) {
    if (window->prev != nullptr) window->prev->next = window->next;
    else work->drawList = window->next;
    if (window->next != nullptr) window->next->prev = window->prev;
    window->prev = window->next = nullptr;
    ++work->listChanges;
}

// Unlinks the window, returns its items and glyph elements, and tells the owner.
void Free(wndSystemWork* work, WindowRecord* window) {
    if (!InUse(window)) return;
    Unlink(work, window);
    // With the bit cleared before the messages below, a nested wndClose or wndDestroy on this
    // record returns early instead of unlinking it twice.
    window->state &= ~kWndStateInUse;
    wndRemoveItems(window);
    wndTextClear(window);
    // The freed message comes last because the owner may take the record back on it; callers must
    // not read the window after Free.
    window->proc(window, kWndMsgFreed, 0, 0);
}

// Runs a call on a window of a walk and answers whether the window may still be read:
// true when the list did not change, or the window is still linked in it.
template <typename Call>
bool Survives(wndSystemWork* work, WindowRecord* window, Call call) {
    const uint32_t changes = work->listChanges;
    call();
    // The count is compared first, so the list is searched only after a change, and the search
    // compares addresses without reading the window.
    return work->listChanges == changes || wndInDrawList(window);
}

// The window a walk goes on with after visiting window: its successor when nothing
// changed the list meanwhile, otherwise the walk starts again from the first window,
// passing over those it has already visited.
WindowRecord* Following(const wndSystemWork* work, const WindowRecord* window,
                        uint32_t changesBefore) {
    return work->listChanges == changesBefore ? window->next : work->drawList;
}

void CopyColor(float out[4], const float in[4]) {
    std::memcpy(out, in, sizeof(float) * 4);
}

void InitRecord(wndSystemWork* work, WindowRecord* w, const WindowDescriptor* d, bool pool) {
    w->halfScreen = d->halfScreen;
    // A plain assignment, which drops bits left from an earlier use. The in-use bit is added later
    // by LinkAfter, so this must run before linking.
    w->state = kWndStateInputHold | kWndStateRelayout;
    w->pendingState = 0;
    w->style = (d->style & kWndCreateStyleMask) | (pool ? kWndStyleFromPool : 0u);
    std::memset(w->name, 0, sizeof w->name);
    // Copying one character less than the size over the zeroed buffer keeps a terminator when the
    // name is too long.
    std::strncpy(w->name, d->name != nullptr ? d->name : "unknown", kWndNameSize - 1);

    WindowFrame& f = w->frame;
    f.type = d->type;
    // With the centre styles the descriptor gives the middle: x 100 with width 40 puts the left
    // edge at 80.
    f.x = (d->style & kWndStyleCentreX) ? d->x - d->width / 2.0f : d->x;
    f.y = (d->style & kWndStyleCentreY) ? d->y - d->height / 2.0f : d->y;
    f.z = 0.0f;
    f.width = d->width;
    f.height = d->height;
    // Keeps the height asked for, since an automatic-height list overwrites frame.height and still
    // needs the original to work out its rows.
    f.openHeight = d->height;
    // A palette past the colour tables reads entry 0, as the per-type tables do.
    const uint32_t palette = d->palette < kWndColorCount ? d->palette : 0;
    CopyColor(f.frameColor, work->windowColorA[palette]);
    f.alpha = 1.0f;
    CopyColor(f.backColor, work->windowColorB[palette]);

    w->result = 0;
    w->work = nullptr;
    w->proc = d->proc != nullptr ? d->proc : IgnoreMessage;
    w->animProc = d->animProc != nullptr ? d->animProc : wndDefaultAnimProc;
    w->animTime = 0.0f;

    w->textEntry = WindowTextEntry{};
    w->textEntry.scale = 1.0f;
    w->textEntry.palette = d->type < kWndBuiltinTypeCount ? 0 : kSkinTextPalette;

    wndListInit(w);
    w->pageCount = w->page = 0;

    w->text = WindowTextState{};
    w->text.fadeRate = 1.0f;
    w->text.lineSpacing = (w->style & kWndStyleRuledRows) ? 1.0f : 0.0f;
    w->text.caretIndex = -1;
    w->pointerInput = 0;
    w->drawnPass = 0;
}

}  // namespace

WindowRecord* wndCreate(const WindowDescriptor* d) {
    wndSystemWork* work = wndWork();
    if (work == nullptr || d == nullptr) return nullptr;
    WindowRecord* w = d->window;
    const bool pool = w == nullptr;
    if (pool) {
        for (WindowRecord& candidate : work->windows) {
            if (!InUse(&candidate)) {
                w = &candidate;
                break;
            }
        }
        if (w == nullptr) return nullptr;
    } else if (InUse(w)) {
        // This test reads the state of the owner's record, so that record must be initialised,
        // with the in-use bit clear, before its first use.
        return nullptr;
    }
    InitRecord(work, w, d, pool);
    LinkAfter(work, w, LastWindow(work));
    wndKerningOn(w);
    wndSetFont(w, kCreateFontSlot, kCreateGlyphSize, kCreateGlyphSize);
    // Font and kerning are set before this message, so the procedure can replace them while
    // handling it.
    w->proc(w, kWndMsgCreated, 0, 0);
    w->state |= kWndStateRefresh | kWndStateRelayout;
    // The request is also left in pendingState, which wndExecAll merges at the window's next step,
    // so the first layout happens even if the state bits are cleared before then.
    w->pendingState |= kWndStateRefresh | kWndStateRelayout;
    w->pointerInput = 1;
    return w;
}

WindowRecord* wndClose(WindowRecord* w) {
    wndSystemWork* work = wndWork();
    if (work == nullptr || w == nullptr || !InUse(w) || (w->state & kWndStateClosing)) return nullptr;
    if (FromPool(work, w)) {
        // Set before the closed message, so a wndClose from inside that message returns at the
        // test above and the message is not sent again.
        w->state |= kWndStateClosing;
        w->animTime = 0.0f;
        w->style |= kWndStyleAnimating;
        w->proc(w, kWndMsgClosed, 0, 0);
        wndRemoveItems(w);
        // wndRemoveItems sets both bits for a window that had items. Left on, they would lay the
        // emptied window out again while its close animation plays.
        w->state &= ~(kWndStateRefresh | kWndStateRelayout);
        return nullptr;
    }
    w->proc(w, kWndMsgClosed, 0, 0);
    Free(work, w);
    return nullptr;
}

WindowRecord* wndDestroy(WindowRecord* w) {
    wndSystemWork* work = wndWork();
    if (work == nullptr || w == nullptr || !InUse(w)) return nullptr;
    // A window already closing got this message from wndClose, so it is not repeated.
    if (!(w->state & kWndStateClosing)) w->proc(w, kWndMsgClosed, 0, 0);
    Free(work, w);
    return nullptr;
}

void wndBringToFront(WindowRecord* w) {
    wndSystemWork* work = wndWork();
    if (work == nullptr || w == nullptr || !InUse(w)) return;
    // Unlinking first keeps LastWindow from answering w itself, which would link the window to
    // itself. Even a window already in front raises listChanges, so a running walk starts again.
    Unlink(work, w);
    LinkAfter(work, w, LastWindow(work));
}

void wndMoveAfter(WindowRecord* w, WindowRecord* after) {
    wndSystemWork* work = wndWork();
    // Moving a window after itself would make a cycle, so it is refused and the list stays as it
    // was.
    if (work == nullptr || w == nullptr || w == after || !InUse(w)) return;
    if (after != nullptr && !InUse(after)) return;
    Unlink(work, w);
    LinkAfter(work, w, after);
}

void wndSendToBack(WindowRecord* w) {
    wndMoveAfter(w, nullptr);
}

// After a call that changed the list a window may be gone (and an owner's record even
// returned to its owner), so it is only read again once it is found among the linked.
bool wndInDrawList(const WindowRecord* window) {
    const wndSystemWork* work = wndWork();
    if (work == nullptr) return false;
    for (const WindowRecord* w = work->drawList; w != nullptr; w = w->next)
        if (w == window) return true;
    return false;
}

bool wndSend(WindowRecord* window, uint32_t message, uint32_t a, uintptr_t b) {
    // The window and the system work must exist, as both are read at once. The count is taken
    // before the call because the procedure may remove the window.
    const uint32_t changes = wndWork()->listChanges;
    window->proc(window, message, a, b);
    return wndWork()->listChanges == changes || wndInDrawList(window);
}

bool wndBroadcastTick() {
    wndSystemWork* work = wndWork();
    if (work == nullptr) return true;
    WindowRecord* w = work->drawList;
    while (w != nullptr) {
        const uint32_t changes = work->listChanges;
        if (!(w->state & kWndStateTicked)) {
            // Marked before the call, since the window may be gone after it. A window created
            // during the walk starts without the bit and gets its tick in this same walk.
            w->state |= kWndStateTicked;
            w->proc(w, kWndMsgTick, 0, 0);
        }
        w = Following(work, w, changes);
    }
    return true;
}

namespace {

// The animation part of a window's step; false when the window is gone.
bool StepAnimation(wndSystemWork* work, WindowRecord* w) {
    if (w->state & kWndStateClosing) {
        uint32_t done = 0;
        // A close animation that runs on answers 0; a nonzero answer frees the window, and the
        // false result keeps StepContent away from it.
        if (!Survives(work, w, [&] { done = w->animProc(w, kWndAnimClosed); })) return false;
        if (done != 0) {
            Free(work, w);
            return false;
        }
        w->style |= kWndStyleAnimating;
        return true;
    }
    uint32_t open = 0;
    if (!Survives(work, w, [&] { open = w->animProc(w, kWndAnimOpened); })) return false;
    if (open != 0) w->style &= ~kWndStyleAnimating;
    else w->style |= kWndStyleAnimating;
    return true;
}

// Layout, composition and the reveal of one window; stops where a message removed it.
void StepContent(wndSystemWork* work, WindowRecord* w, float fps, float ticks) {
    if (!InUse(w)) return;
    if (w->state & kWndStateRelayout) {
        if (!Survives(work, w, [&] { w->proc(w, kWndMsgBeforeLayout, 0, 0); })) return;
        wndListLayout(w);
        if (w->style & kWndStylePaged) wndCountPages(w);
    }
    if (!Survives(work, w, [&] { wndContentStep(w, ticks); })) return;
    wndTextRefreshGlyphs(w);
    // Tested again rather than remembered, because the message and wndContentStep may have asked
    // for a layout in between.
    if (w->state & kWndStateRelayout) {
        wndTextAutoSize(w);
        wndTextArrange(w);
        if (!Survives(work, w, [&] { w->proc(w, kWndMsgAfterLayout, 0, 0); })) return;
    }
    wndTextUpdate(w, fps);
}

void StepClocks(wndSystemWork* work, float ticks) {
    work->blinkPhase += ticks * kBlinkStep;
    if (work->blinkPhase >= kTwoPi) work->blinkPhase = std::fmod(work->blinkPhase, kTwoPi);
    // The sine is brought from -1..1 to 0..1 and then to 0.3..1.0; phase 0 gives 0.65. At 5
    // degrees a tick, one blink takes 72 ticks.
    work->cursorAlpha = (std::sin(work->blinkPhase) + 1.0f) * 0.5f * 0.7f + 0.3f;
    work->clock20 += ticks / 60.0f;
    if (work->clock20 > kClockWrap) work->clock20 = std::fmod(work->clock20, kClockWrap);
}

}  // namespace

bool wndExecAll(float fps) {
    wndSystemWork* work = wndWork();
    if (work == nullptr) return true;
    const float ticks = wndTicksPerFrame(fps);
    StepClocks(work, ticks);
    WindowRecord* w = work->drawList;
    while (w != nullptr) {
        const uint32_t changes = work->listChanges;
        if ((w->style & kWndStyleAlwaysFront) && !(w->state & kWndStateMovedToFront)) {
            w->state |= kWndStateMovedToFront;
            // The predecessor is saved because the move changes w's own links. From A, B, C with B
            // moved the list is A, C, B: the walk goes on at A's successor C and steps B at the
            // end. The moved bit stops B from being moved again then.
            WindowRecord* before = w->prev;
            wndBringToFront(w);
            w = before != nullptr ? before->next : work->drawList;
            continue;
        }
        if (!(w->state & kWndStateStepped)) {
            // Marked as stepped before any procedure runs, so a restarted walk passes over it.
            // Requests left in pendingState take effect from here.
            w->state |= w->pendingState | kWndStateStepped;
            w->pendingState = 0;
            if (StepAnimation(work, w)) StepContent(work, w, fps, ticks);
        }
        w = Following(work, w, changes);
    }
    return true;
}

namespace {

// The length in ticks of the animation that a mode asks about; 0 for other modes.
float AnimLength(uint32_t mode) {
    const wndSystemWork* work = wndWork();
    switch (mode) {
        // The step and draw modes share one length, so what is drawn keeps pace with the test that
        // ends the animation. The constants serve while there is no system work.
        case kWndAnimOpened:
        case kWndAnimDrawOpening:
            return work != nullptr ? work->openTicks : kWndOpenTicks;
        case kWndAnimClosed:
        case kWndAnimDrawClosing:
            return work != nullptr ? work->closeTicks : kWndCloseTicks;
        default:
            return 0.0f;
    }
}

bool Opening(uint32_t mode) {
    return mode == kWndAnimOpened || mode == kWndAnimDrawOpening;
}

}  // namespace

float wndAnimProgress(const WindowRecord* w, uint32_t mode) {
    const float length = AnimLength(mode);
    // Also guards the division below. With 9 opening ticks, time 3 gives 0.33; with 12 closing
    // ticks, time 3 leaves 0.75.
    if (w == nullptr || length <= 0.0f) return 0.0f;
    return Opening(mode) ? std::fmin(w->animTime / length, 1.0f)
                         : std::fmax(1.0f - w->animTime / length, 0.0f);
}

bool wndAnimDone(const WindowRecord* w, uint32_t mode) {
    const float length = AnimLength(mode);
    // Modes without an animation have length 0 and therefore answer false.
    return w != nullptr && length > 0.0f && w->animTime >= length;
}

int32_t wndGetAnimTime(const WindowRecord* w) {
    return w != nullptr ? static_cast<int32_t>(w->animTime) : 0;
}

float wndCursorAlpha() {
    const wndSystemWork* work = wndWork();
    return work != nullptr ? work->cursorAlpha : 0.0f;
}
