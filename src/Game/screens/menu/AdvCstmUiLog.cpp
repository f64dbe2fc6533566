/*
 * Shows the message backlog as a vertical list that is scrolled by mouse or pad, replays a line's
 * voices, and ends with either a close or a confirmed return to an earlier line. Fill turns the
 * usable ring snapshots into entries once, at creation; after that, offset and current decide
 * where the rows stand. Input first passes through ListStep, which leaves its answer in
 * listResult; Phase turns that into a result, by way of the confirmation and the fade if a return
 * was asked for. Moves only start curves, Advance steps them, and Draw reads their values. Draw
 * also stores the arrow positions that the next mouse input tests. The owner polls
 * advCstmUiLogGetResult until it is no longer 0.
 */
#include "Game/screens/menu/AdvCstmUiLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvHost.h"
#include "Game/AdvProc.h"
#include "Game/AdvStateSnapshot.h"
#include "Game/scene/AdvSceneResource.h"
#include "Game/scene/AdvSound.h"
#include "Game/scene/AdvUiDialog.h"
#include "Game/screens/menu/MenuScreenSteps.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr const char* kTaskName = "AdvCstmUiLog";
constexpr uint32_t kTalkTextureSlot = 2;
constexpr int32_t kSystemTextReturn = 8;
constexpr uint32_t kRestrictBacklogReturn = 4;
constexpr float kCentre = 540.0f;
constexpr float kListX = 176.0f;
// The band reaches 892 either side of kCentre, well past the 1080 line screen, so a line gets its
// text objects before it becomes visible and keeps them until it is out of sight.
constexpr float kBandTop = -352.0f;
constexpr float kBandBottom = 1432.0f;
constexpr float kMoveSeconds = 0.1f;
constexpr float kStickThreshold = 0.25f;
// Negative because a larger offset shows older lines: a wheel value of +1 takes 100 off the
// offset, towards the newest line.
constexpr float kWheelStep = -100.0f;

enum : uint32_t { kSeDecide = 0, kSeCancel = 2, kSeCursor = 3 };
enum : uint32_t {
    kPadOlder = 0x1,
    kPadNewer = 0x2,
    kPadOlder3 = 0x4,
    kPadNewer3 = 0x8,
    kPadOldest = 0x100,
    kPadNewest = 0x200,
    kPadReturn = 0x4000,
};
enum : int32_t { kListNone = 0, kListClose = 1, kListReturn = 2 };

struct Rect {
    float x, y, w, h;
    // Left and top edges count as inside, right and bottom do not. The voice button therefore
    // takes y from 406 up to but not including 534, and the return button starts at 540, so no
    // point belongs to both.
    bool Holds(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
constexpr Rect kVoiceButton = {0.0f, 406.0f, 128.0f, 128.0f};
constexpr Rect kReturnButton = {0.0f, 540.0f, 128.0f, 128.0f};

// A curve started with duration 0 counts as ended at once; the code uses that to put rows in place
// without a glide.
bool Ended(const EaseCurve& c) {
    return c.time >= c.duration;
}

AdvCstmUiLogWork* WorkOf(Task* task) {
    return advTaskWork<AdvCstmUiLogWork>(task);
}

// Entry 0 is the newest and stands lowest; each older entry is one line height further up. With
// offset equal to i line heights, entry i lands exactly on kCentre, and raising the offset moves
// the whole list down.
float RowY(const AdvCstmUiLogWork* work, float offset, uint32_t i) {
    (void)work;
    return kCentre + offset - static_cast<float>(i) * kAdvLogLineHeight;
}

bool InBand(float y) {
    return y > kBandTop && y < kBandBottom;
}

// Slot 0's text or name, terminated within its field whatever the ring holds.
void SlotField(AdvStateSnapshot* entry, uint32_t at, uint32_t size, char* out) {
    const uint8_t* bytes = AdvSnapBytes(entry) + AdvSnapOffset(AdvSnapField::TextSlots) + at;
    std::memcpy(out, bytes, size);
    out[size - 1] = '\0';
}

// Takes indices into the layout's words, not values. If the font and height words are both 0 the
// defaults from advTextParamInit stay; if either is set, both are taken, even when the other is 0.
void TextParam(const AdvBacklogLayout& layout, uint32_t font, uint32_t height, uint32_t spacing,
               AdvTextParam* param) {
    advTextParamInit(param);
    if (layout.word[font] != 0 || layout.word[height] != 0) {
        param->fontType = layout.word[font];
        param->fontSize = layout.word[height];
    }
    // One word carries two signed 16-bit spacings, the character spacing in the low half and the
    // line spacing in the high half: 0x0004FFFE gives spacing -2 and lineSpacing 4.
    const auto word = static_cast<uint32_t>(layout.word[spacing]);
    param->spacing = static_cast<int16_t>(word & 0xFFFF);
    param->lineSpacing = static_cast<int16_t>(word >> 16);
}

// The message object marks whether an entry has its texts, so calling this again for an entry that
// has them costs nothing. The strings are read from the ring's snapshot at this moment, which may
// be long after Fill.
void CreateTexts(AdvCstmUiLogWork* work, AdvLogEntry* e) {
    if (e->message.object) return;
    AdvTextParam param;
    TextParam(work->layout, kAdvLayoutMessageFont, kAdvLayoutMessageHeight, kAdvLayoutMessageSpacing,
              &param);
    advTextItemCreate(&e->message, &param, "AdvLogTextMsg");
    TextParam(work->layout, 9, 10, 14, &param);
    advTextItemCreate(&e->name, &param, "AdvLogTextMsg");
    char text[kAdvSlotTextSize];
    SlotField(e->entry, kAdvSlotText, kAdvSlotTextSize, text);
    advTextItemSetText(&e->message, text, 1);
    char name[kAdvSlotNameSize];
    SlotField(e->entry, kAdvSlotName, kAdvSlotNameSize, name);
    advTextItemSetText(&e->name, name, 1);
}

// Clearing the pointers matters as much as destroying the objects: CreateTexts builds again only
// when message.object is null, and FreeWork drops every entry once more at the end.
void DropTexts(AdvLogEntry* e) {
    if (e->message.object) TextDestroy(e->message.object);
    if (e->name.object) TextDestroy(e->name.object);
    e->message.object = nullptr;
    e->name.object = nullptr;
}

// Newest first: every valid line with text in slot 0, the newest losing its return.
void Fill(AdvCstmUiLogWork* work) {
    if (work->count > 0) return;
    // Runs at most kAdvLogCapacity times, which is also the size of the entries array, so count
    // cannot pass its end. Skipped slots leave no gap: usable lines at n = 9, 8 and 5 become
    // entries 0, 1 and 2, and index keeps the 9, 8 and 5 for the caller.
    for (int32_t n = static_cast<int32_t>(kAdvLogCapacity) - 1; n >= 0; --n) {
        AdvStateSnapshot* entry = advDataBackLogGetRelative(n);
        if (!entry) continue;
        const uint32_t flags = advDataBackLogGetFlags(entry);
        if (!(flags & kAdvLogValid) || !(flags & kAdvLogHasText)) continue;
        char text[kAdvSlotTextSize];
        SlotField(entry, kAdvSlotText, kAdvSlotTextSize, text);
        if (text[0] == '\0') continue;
        AdvLogEntry& e = work->entries[work->count];
        e.index = n;
        // Only the pointer is kept, so the ring's snapshots must stay in place while the screen is
        // open.
        e.entry = entry;
        e.flags = flags;
        for (int32_t v = 0; v < 4; ++v) e.voice[v] = advDataBackLogGetVoice(entry, v);
        if (work->count == 0) e.flags &= ~kAdvLogReturnable;
        ++work->count;
    }
    work->offset = 0.0f;
    work->current = 0;
    for (uint32_t i = 0; i < work->count; ++i) {
        AdvLogEntry& e = work->entries[i];
        const float y = RowY(work, 0.0f, i);
        EaseCurveStart(&e.x, kListX, kListX, 0.0f);
        EaseCurveStart(&e.y, y, y, 0.0f);
        e.alpha = 1.0f;
        if (InBand(y)) CreateTexts(work, &e);
    }
}

// While this is true ListStep takes no move and Draw hides the arrows and buttons.
bool Moving(const AdvCstmUiLogWork* work) {
    for (uint32_t i = 0; i < work->count; ++i)
        if (!Ended(work->entries[i].x) || !Ended(work->entries[i].y)) return true;
    return false;
}

// Brings the target entry to the centre with a short glide. The target is signed and 64 bits wide
// so that callers can pass current - 1 or current - 3 without wrapping: from entry 1, a step of -3
// arrives as -2 and is clamped to 0. A move that ends on the current entry does nothing and plays
// no sound.
void MoveToEntry(AdvCstmUiLogWork* work, int64_t target, bool single) {
    if (work->count == 0 || work->current >= work->count) return;
    target = std::clamp<int64_t>(target, 0, static_cast<int64_t>(work->count) - 1);
    const auto to = static_cast<uint32_t>(target);
    if (to == work->current) return;
    const bool older = to > work->current;
    const float offset = static_cast<float>(to) * kAdvLogLineHeight;
    for (uint32_t i = 0; i < work->count; ++i) {
        AdvLogEntry& e = work->entries[i];
        const float y = RowY(work, offset, i);
        // A line that has no texts and will not be in the band is put at its new place directly.
        // One that has texts still glides out, and Advance drops its texts when it has arrived.
        if (!InBand(y) && !e.message.object) {
            EaseCurveStart(&e.y, y, y, 0.0f);
            continue;
        }
        float from = e.y.value;
        if (!e.message.object) {
            CreateTexts(work, &e);
            // A line that comes into the band needs a start for its glide. For a single step that
            // is one line height back, so it moves in step with its neighbours; for longer jumps
            // it is the band's edge, the top one when going to older lines.
            if (single)
                from = older ? y - kAdvLogLineHeight : y + kAdvLogLineHeight;
            else
                from = older ? kBandTop : kBandBottom;
        }
        EaseCurveStart(&e.x, e.x.value, kListX, kMoveSeconds);
        EaseCurveStart(&e.y, from, y, kMoveSeconds);
        e.alpha = 1.0f;
    }
    work->offset = offset;
    work->current = to;
    wndPlaySe(kSeCursor);
}

// Moves the list freely, without a glide, so it can rest between two lines. Texts are only created
// here; those of rows that left the band are dropped by Advance, since their curves have already
// ended.
void ScrollBy(AdvCstmUiLogWork* work, float delta) {
    if (work->count == 0) return;
    const float last = static_cast<float>(work->count - 1) * kAdvLogLineHeight;
    work->offset = std::clamp(work->offset + delta, 0.0f, last);
    for (uint32_t i = 0; i < work->count; ++i) {
        AdvLogEntry& e = work->entries[i];
        const float y = RowY(work, work->offset, i);
        if (InBand(y)) CreateTexts(work, &e);
        EaseCurveStart(&e.x, kListX, kListX, 0.0f);
        EaseCurveStart(&e.y, y, y, 0.0f);
    }
    // The current entry is the one nearest the centre: an offset of 1.4 line heights gives entry
    // 1, 1.6 gives entry 2. The offset itself is not rounded; the next MoveToEntry brings the list
    // back onto a whole line.
    const float nearest = std::round(work->offset / kAdvLogLineHeight);
    work->current = std::min(static_cast<uint32_t>(nearest), work->count - 1);
}

// A pending voice replay: the playing voices stop and the entry's voices play again.
void PlayReplay(AdvCstmUiLogWork* work) {
    advSoundStopVoice(0.0f);
    if (static_cast<uint32_t>(work->replay) < work->count) {
        AdvStateSnapshot* entry = work->entries[work->replay].entry;
        for (int32_t v = 0; v < 4; ++v) advBackLogPlayVoice(entry, v);
    }
    // Back to -1, or ListStep would start the voices again each frame and never reach its input.
    work->replay = -1;
}

// A click (press and release both inside) on the current line's voice or return button:
// true when it asked for a replay, which ends the frame's input.
bool TakeButtonClick(AdvCstmUiLogWork* work, const TouchEmulation* mouse, bool down,
                     bool* returnRequest) {
    if (mouse->MouseTriggered(kMouseLeft)) {
        work->pressed = 1;
        work->pressX = mouse->x;
        work->pressY = mouse->y;
    }
    // True on the first frame handled after the button is up. Since pressed stays set while
    // ListStep skips input during a glide, a release in that time is picked up once the glide
    // ends.
    const bool click = work->pressed && !down && !mouse->MouseTriggered(kMouseLeft);
    if (!click) return false;
    work->pressed = 0;
    const AdvLogEntry& current = work->entries[work->current];
    if ((current.flags & kAdvLogVoiced) && kVoiceButton.Holds(work->pressX, work->pressY) &&
        kVoiceButton.Holds(mouse->x, mouse->y)) {
        work->replay = static_cast<int32_t>(work->current);
        return true;
    }
    // Unlike a replay, a return request does not end the input; the answer goes out through
    // returnRequest, which ListStep reads after the mouse and the pad have had their turn.
    if ((current.flags & kAdvLogReturnable) && kReturnButton.Holds(work->pressX, work->pressY) &&
        kReturnButton.Holds(mouse->x, mouse->y))
        *returnRequest = true;
    return false;
}

// The wheel, then a held pointer: on the scroll bar's knob, else a drag of the list.
void TakeScrolling(AdvCstmUiLogWork* work, const TouchEmulation* mouse, bool down) {
    if (mouse->wheel != 0) ScrollBy(work, static_cast<float>(mouse->wheel) * kWheelStep);
    // Once the knob is held it keeps the pointer wherever it goes, and a list drag that strays
    // over the bar stays a drag. Only a release ends either.
    if (down && (work->pressedOnBar || (!work->dragging && mouse->x >= 1856.0f))) {
        work->pressedOnBar = 1;
        if (work->count > 1) {
            const float y = std::clamp(mouse->y, 16.0f, 1048.0f);
            work->barY = y;
            work->barIndex = work->current;
            // The top of the bar is the oldest line and the bottom the newest: y = 1048 gives
            // offset 0, y = 16 gives count line heights, which ScrollBy clamps to count - 1.
            const float offset =
                (1.0f - (y - 16.0f) / 1032.0f) * static_cast<float>(work->count) * kAdvLogLineHeight;
            ScrollBy(work, offset - work->offset);
        }
    } else if (down && (work->dragging || (mouse->x >= 176.0f && mouse->x <= 1792.0f))) {
        // The first held frame only records the pointer, since there is no earlier position to
        // measure from. Later frames add the distance moved, so pulling down brings older lines
        // into view.
        if (work->dragging) ScrollBy(work, mouse->y - work->dragY);
        work->dragging = 1;
        work->dragY = mouse->y;
    }
    if (!down) {
        work->dragging = 0;
        work->pressedOnBar = 0;
        work->barY = -1.0f;
    }
}

// A new press on the up arrow (one line older) or the down arrow (one line newer).
void TakeArrows(AdvCstmUiLogWork* work, const TouchEmulation* mouse) {
    if (!mouse->MouseTriggered(kMouseLeft)) return;
    // The boxes match the arrow sprites of the last Draw: with the current line at 540 they cover
    // y 348 to 412 and 700 to 764, both from x 864 to 992. An arrow hidden at the list's end can
    // still be hit, but MoveToEntry then changes nothing.
    const Rect up = {work->upArrow[0] - 32.0f, work->upArrow[1] - 32.0f, 128.0f, 64.0f};
    const Rect downArrow = {work->downArrow[0] - 32.0f, work->downArrow[1], 128.0f, 64.0f};
    if (up.Holds(mouse->x, mouse->y)) MoveToEntry(work, int64_t{work->current} + 1, true);
    else if (downArrow.Holds(mouse->x, mouse->y))
        MoveToEntry(work, int64_t{work->current} - 1, true);
}

// The mouse's share of the frame: true when a replay was asked for (input ends).
bool MouseInput(AdvCstmUiLogWork* work, bool* returnRequest) {
    const TouchEmulation* mouse = GetTouchEmulation();
    // A negative x is taken as no pointer, and the mouse is skipped for the frame.
    if (!mouse || mouse->x < 0.0f) return false;
    const bool down = mouse->MouseHeld(kMouseLeft) != 0;
    if (TakeButtonClick(work, mouse, down, returnRequest)) return true;
    TakeScrolling(work, mouse, down);
    TakeArrows(work, mouse);
    return false;
}

// The pad's moves, with auto-repeat, then the right stick; one move a frame.
void PadMove(AdvCstmUiLogWork* work, const MkPadState* pad) {
    const int64_t at = work->current;
    // The order is the priority: single steps win over steps of three, and the stick counts only
    // when none of the buttons does. A move starts curves, so Moving holds back the next one for
    // about 0.1 seconds, which also paces a held stick.
    if (pad->IsRepeated(kPadOlder)) MoveToEntry(work, at + 1, true);
    else if (pad->IsRepeated(kPadNewer)) MoveToEntry(work, at - 1, true);
    else if (pad->IsRepeated(kPadOlder3)) MoveToEntry(work, at + 3, false);
    else if (pad->IsRepeated(kPadNewer3)) MoveToEntry(work, at - 3, false);
    else if (pad->IsTriggered(kPadOldest)) MoveToEntry(work, int64_t{work->count} - 1, false);
    else if (pad->IsTriggered(kPadNewest)) MoveToEntry(work, 0, false);
    else {
        const float stick = pad->GetStickAxis(0, 1);
        if (stick < -kStickThreshold) MoveToEntry(work, at + 1, true);
        else if (stick > kStickThreshold) MoveToEntry(work, at - 1, true);
    }
}

// The pad's share of the frame: true when a replay was asked for (input ends).
bool PadInput(AdvCstmUiLogWork* work, const MkPadState* pad, bool* returnRequest) {
    PadMove(work, pad);
    if (work->layout.replayVoice && pad->IsTriggered(MkPadDecideMask)) {
        work->replay = static_cast<int32_t>(work->current);
        return true;
    }
    // Read after PadMove, so the buttons act on the line just moved to, not on the one that was
    // current when the frame began.
    const AdvLogEntry& now = work->entries[work->current];
    if (pad->IsTriggered(kPadReturn) && (now.flags & kAdvLogReturnable) && work->current != 0)
        *returnRequest = true;
    return false;
}

// The log's input step of one frame; its answer goes to listResult.
void ListStep(AdvCstmUiLogWork* work) {
    work->listResult = kListNone;
    const MkPadState* pad = MkPadGetState(0);
    if (pad && pad->IsTriggered(MkPadCancelMask)) {
        // With no current entry, Advance dims all lines, Draw leaves out the arrows and buttons,
        // and advCstmUiLogGetCurrent returns 0.
        work->current = kAdvLogNone;
        work->listResult = kListClose;
        wndPlaySe(kSeCancel);
        return;
    }
    if (work->replay >= 0) {
        PlayReplay(work);
        return;
    }
    if (work->count == 0 || Moving(work)) return;
    bool returnRequest = false;
    if (MouseInput(work, &returnRequest)) return;
    if (pad && PadInput(work, pad, &returnRequest)) return;
    if (returnRequest) {
        work->target = work->current;
        work->listResult = kListReturn;
        wndPlaySe(kSeDecide);
    }
}

// Each entry's curves; text objects of entries that settled outside the band go.
void Advance(AdvCstmUiLogWork* work) {
    for (uint32_t i = 0; i < work->count; ++i) {
        AdvLogEntry& e = work->entries[i];
        EaseCurveStep(&e.x);
        EaseCurveStep(&e.y);
        // Other lines keep just the two bits that choose their drawing style. They lose
        // kAdvLogValid, which DrawEntry takes as the sign to draw at half brightness, so only the
        // current line is bright.
        e.shown = i == work->current ? e.flags : (e.flags & (kAdvLogFramed | kAdvLogSystem));
        // Only a line that has settled may lose its texts; one still gliding out would vanish on
        // its way.
        if (e.message.object && Ended(e.y) && !InBand(e.y.value)) DropTexts(&e);
    }
}

// Phase 1 takes input, 2 waits for the confirmation, 3 waits for the fade and 4 is finished. A
// plain close has no question to wait for, so it passes through 2 and 3 on the following frames
// when no fade is running.
void Phase(AdvCstmUiLogWork* work) {
    EaseCurveStep(&work->fade);
    switch (work->phase) {
        case 0:
            work->phase = 1;
            [[fallthrough]];
        case 1:
            ListStep(work);
            if (work->listResult == kListClose) {
                work->result = 1;
                work->phase = 2;
            } else if (work->listResult == kListReturn) {
                ConfParam param;
                confInitParam(&param);
                confOpenWindowOnce(&work->confirmation, advHostGetSystemText(kSystemTextReturn), &param);
                work->phase = 2;
            }
            return;
        case 2:
            if (work->confirmation) {
                // 0 means the question is still open, 1 is yes, and other answers go back to phase
                // 1 with the list as it was.
                const int32_t answer = menuTakeAnswer(&work->confirmation);
                if (answer == 0) return;
                if (answer == 1) {
                    // Draw covers the screen with this value, so it is fully black before phase 4
                    // lets the caller see result 2.
                    EaseCurveStart(&work->fade, 0.0f, 1.0f, 0.5f);
                    if (AdvProcParams* params = advProcGetParams())
                        params->restriction |= kRestrictBacklogReturn;
                    work->result = 2;
                    work->phase = 3;
                } else {
                    work->phase = 1;
                }
                return;
            }
            if (Ended(work->fade)) work->phase = 3;
            return;
        case 3:
            if (Ended(work->fade)) work->phase = 4;
            return;
        default:
            return;
    }
}

void DrawEntry(const AdvLogEntry& e, GptTexture* talk) {
    const float x = e.x.value;
    const float y = e.y.value;
    const float shade = (e.shown & kAdvLogValid) ? 1.0f : 0.5f;
    if (e.shown & kAdvLogFramed) {
        GptTexture* common = uiCommonTexture();
        // The frame is 320 high in three strips: a 60 high top and bottom at their own size, and
        // between them 8 source rows stretched over 200.
        uiDrawStretch(416.0f, 1376.0f, y - 160.0f, y - 100.0f, 0.0f, 0.0f, 1120.0f, 960.0f, 60.0f,
                      e.alpha, common);
        uiDrawStretch(416.0f, 1376.0f, y - 100.0f, y + 100.0f, 0.0f, 0.0f, 1180.0f, 960.0f, 8.0f,
                      e.alpha, common);
        uiDrawStretch(416.0f, 1376.0f, y + 100.0f, y + 160.0f, 0.0f, 0.0f, 1188.0f, 960.0f, 60.0f,
                      e.alpha, common);
        const float h = e.message.height;
        // A message taller than 272 is shrunk to fit the frame, in both directions: 340 high gives
        // a scale of 0.8. Shorter ones are not enlarged. Position uses the scaled size, so the
        // text stays centred on x 896 and y.
        const float scale = h > 272.0f ? 272.0f / h : 1.0f;
        advTextItemDraw(&e.message, 896.0f - e.message.width * scale * 0.5f, y - h * scale * 0.5f,
                        scale, scale, shade, shade, shade, e.alpha);
    } else if (e.shown & kAdvLogSystem) {
        advTextItemDrawOutlinedColor(&e.message, 896.0f - e.message.width * 0.5f,
                                     y - e.message.height * 0.5f, shade, shade, shade, e.alpha);
    } else {
        uiDrawSprite(0.0f, y - 160.0f, 0.0f, 0.0f, 448.0f, 1792.0f, 320.0f, e.alpha, talk);
        advTextItemDraw(&e.name, x, y - 128.0f, 0.9f, 0.9f, shade, shade, shade, e.alpha);
        advTextItemDraw(&e.message, x, y - 60.0f, 0.9f, 0.9f, shade, shade, shade, e.alpha);
    }
}

uint32_t Draw(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return 0;
    auto* work = reinterpret_cast<AdvCstmUiLogWork*>(GetTaskUserData(task));
    if (!work || !(work->alpha > 0.0f)) return 0;
    gptBeginScreenDraw();
    uiDrawFade(0.0f, 0.0f, 0.0f, work->alpha * 0.5f);
    GptTexture* talk = advResourceGetTexture(kTalkTextureSlot);
    for (uint32_t i = 0; i < work->count; ++i) {
        const AdvLogEntry& e = work->entries[i];
        if (e.message.object && e.alpha > 0.0f) DrawEntry(e, talk);
    }
    if (work->count > 0 && work->current < work->count && !Moving(work)) {
        const AdvLogEntry& now = work->entries[work->current];
        const float y = now.y.value;
        // Stored for TakeArrows, and only while the list is at rest, which is also the only time
        // mouse input is taken.
        work->upArrow[0] = work->downArrow[0] = 896.0f;
        work->upArrow[1] = y - 160.0f;
        work->downArrow[1] = y + 160.0f;
        if (work->current + 1 < work->count)
            uiDrawSprite(896.0f - 32.0f, y - 192.0f, 0.0f, 256.0f, 0.0f, 128.0f, 64.0f, 1.0f, talk);
        if (work->current > 0)
            uiDrawSprite(896.0f - 32.0f, y + 160.0f, 0.0f, 384.0f, 0.0f, 128.0f, 64.0f, 1.0f, talk);
        if (now.flags & kAdvLogVoiced)
            uiDrawSprite(kVoiceButton.x, kVoiceButton.y, 0.0f, 0.0f, 0.0f, 128.0f, 128.0f, 1.0f, talk);
        if (now.flags & kAdvLogReturnable)
            uiDrawSprite(kReturnButton.x, kReturnButton.y, 0.0f, 128.0f, 0.0f, 128.0f, 128.0f, 1.0f,
                         talk);
    }
    if (work->count > 1) {
        const auto last = static_cast<int32_t>(work->count - 1);
        const uint32_t at = std::min(work->current, work->count - 1);
        // While the knob is held it follows the pointer exactly, as long as barIndex is still the
        // current line. Otherwise the position comes from the line number, counted from the
        // oldest, so that the newest is at the bottom.
        if (work->barY >= 0.0f && work->barIndex == at)
            uiDrawScrollBarAt(work->barY, 1888.0f, 16.0f, 0.0f, 1048.0f, work->alpha);
        else
            uiDrawScrollBar(last - static_cast<int32_t>(at), last, 1888.0f, 16.0f, 0.0f, 1048.0f,
                            work->alpha);
    }
    // Drawn last so that it also covers the lines, the buttons and the bar.
    if (work->fade.value > 0.0f) uiDrawFade(0.0f, 0.0f, 0.0f, work->fade.value);
    return 0;
}

// The draw task goes first because it holds a pointer to this record. The texts must go before the
// entries array, which has the only pointers to them, and the record itself goes last.
void FreeWork(AdvCstmUiLogWork* work) {
    if (!work) return;
    if (work->draw) KillTask(work->draw);
    menuCloseQuestion(work->confirmation);
    if (work->entries) {
        for (uint32_t i = 0; i < work->count; ++i) DropTexts(&work->entries[i]);
        MemoryAreas::FreeInterface(work->entries);
    }
    MemoryAreas::FreeInterface(work);
}

uint32_t LogProc(TaskManager*, uint32_t message, Task* task) {
    return menuScreenMessage(message, task, FreeWork, Advance, Phase);
}

}  // namespace

// Creates the task with its work record and entries, and returns null with nothing left behind if
// the task or either block cannot be had. A null parent means the work root. The layout is copied,
// so the caller need not keep it; without one, all its words are 0, which gives the default font
// and no voice replay from the pad.
Task* AdvCstmUiLog(Task* parent, uint32_t id, const AdvBacklogLayout* layout) {
    if (!parent) parent = gTaskSystem.workRoot;
    Task* task = CreateTask(parent, kTaskOptNoCreateMsg, kTaskName, id, 0, LogProc, 0);
    if (!task) return nullptr;
    auto* work = static_cast<AdvCstmUiLogWork*>(
        MemoryAreas::AllocInterfaceLow(sizeof(AdvCstmUiLogWork), kTaskName));
    auto* entries = static_cast<AdvLogEntry*>(MemoryAreas::AllocInterfaceLow(
        sizeof(AdvLogEntry) * kAdvLogCapacity, "ADV_CSTM_UI_LOG_CONTENT"));
    if (!work || !entries) {
        if (work) MemoryAreas::FreeInterface(work);
        if (entries) MemoryAreas::FreeInterface(entries);
        KillTask(task);
        return nullptr;
    }
    std::memset(work, 0, sizeof *work);
    std::memset(entries, 0, sizeof(AdvLogEntry) * kAdvLogCapacity);
    work->task = task;
    work->entries = entries;
    // Zero is a real entry and a real bar position, so the cleared record would mean a pending
    // replay and a held knob; -1 stands for none in both.
    work->replay = -1;
    work->barY = -1.0f;
    work->alpha = 1.0f;
    if (layout) work->layout = *layout;
    uiCurveSet(&work->fade, 0.0f);
    SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
    work->draw = RegisterDrawScreenTask("AdvCstmUiLog-Draw", -1, Draw, reinterpret_cast<uintptr_t>(work));
    // Must come after the layout is set, because it already creates the texts of the lines in the
    // band.
    Fill(work);
    return task;
}

AdvCstmUiLogWork* advCstmUiLogGetWork(Task* backlog) {
    return WorkOf(backlog);
}

// 0 while the log is running, 1 when it was closed and 2 when a return was confirmed. A task
// without a work record reports 1, so a caller that polls does not wait for ever.
int32_t advCstmUiLogGetResult(Task* backlog) {
    const AdvCstmUiLogWork* work = WorkOf(backlog);
    if (!work) return 1;
    return work->phase >= 4 ? work->result : 0;
}

// Gives the line's index in the backlog, not its place in this list. 0 is also the answer when
// there is no current line, and it can be a real index too.
int32_t advCstmUiLogGetCurrent(Task* backlog) {
    const AdvCstmUiLogWork* work = WorkOf(backlog);
    if (!work || work->current >= work->count) return 0;
    return work->entries[work->current].index;
}

// Meaningful only after a confirmed return, and then already during the fade, before the result is
// reported. The entry was noted in target when the question was opened.
int32_t advCstmUiLogGetTarget(Task* backlog) {
    const AdvCstmUiLogWork* work = WorkOf(backlog);
    if (!work || work->result != 2 || work->target >= work->count) return 0;
    return work->entries[work->target].index;
}
