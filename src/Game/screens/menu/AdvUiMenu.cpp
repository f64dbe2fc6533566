/*
 * Runs the in-scene menu as one task with a shared work block that two separate draw tasks read.
 * Create makes the block and both draw tasks; MenuProc hands later messages to menuScreenMessage
 * along with FreeWork, Animate and StepMachine. The step word leads from the entrance through
 * input to a waiting step, where a child screen or the title question is polled, and then either
 * back to input or on to closing. A result is stored when closing begins but is given out once the
 * step reaches kStepDone. A chapter jump is carried out separately by advUiMenuApplyResult, which
 * destroys the menu on the way.
 */
#include "Game/screens/menu/AdvUiMenu.h"

#include <cmath>
#include <cstring>

#include "DeviceLayer/Format.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvHost.h"
#include "Game/AdvProc.h"
#include "Game/AdvSave.h"
#include "Game/AppServices.h"
#include "Game/scene/AdvInterface.h"
#include "Game/scene/AdvSceneResource.h"
#include "Game/scene/AdvTalk.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/dictionary/AdvUiDictionary.h"
#include "Game/screens/menu/MenuScreenSteps.h"
#include "Game/screens/options/UiOption.h"
#include "Game/screens/records/AdvUiStatus.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr const char* kTaskName = "AdvUiMenu";
constexpr uint32_t kMenuTextureSlot = 3;
constexpr int32_t kArchive = 2;
constexpr int32_t kDrawPriority = -1073741824;
constexpr int32_t kStickModeMenu = 2;
constexpr int32_t kSystemTextToTitle = 48;
constexpr uint32_t kEaseOut = 2;
constexpr float kEntranceDistance = 150.0f;
// Measured in pixels on each axis separately, so the tap area is a square around the last known
// pointer position.
constexpr float kTapRadius = 16.0f;

// Kinds of the menu's children.
enum : uint32_t {
    kChildSystemSave = 1,
    kChildSave = 2,
    kChildLoad = 3,
    kChildStatus = 4,
    kChildDictionary = 5,
    kChildRecord = 6,
    kChildOptions = 7,
};

// The order of the values matters: the result functions treat any step below kStepDone as still
// running.
enum : uint32_t {
    kStepStart = 0,
    kStepOpening = 2,
    kStepInput = 3,
    kStepChild = 4,
    kStepClosing = 6,
    kStepDone = 7,
};

// Both are bit 0 but belong to different words: kGreyed to an entry's flags, kListVisible to the
// work's listFlags.
enum : uint32_t { kGreyed = 1, kListVisible = 1 };

enum : uint32_t { kSeDecide = 0, kSeCancel = 2, kSeCursor = 3 };

enum : uint32_t { kPadUp = 0x1, kPadDown = 0x2, kPadLeft = 0x4, kPadRight = 0x8 };

// The layout, read when the menu is made.
bool gEnglish = false;

// Top-centre x of each entry in the non-English layout, which runs from right to left, so a higher
// index lies further left.
constexpr int16_t kLayoutJx[kAdvUiMenuEntries] = {1714, 1560, 1408, 1256, 1102, 950, 796};

// A zeroed curve counts as ended (0 >= 0), so the fade and backdrop curves, which the opening
// never starts, don't hold up Animating.
bool Ended(const EaseCurve& curve) {
    return curve.time >= curve.duration;
}

bool Moving(const AdvUiMenuCurve& c) {
    return !Ended(c.curve);
}

// The value is set to the start at once, so a draw that comes before the first Step already shows
// the starting position instead of the old one.
void Run(AdvUiMenuCurve* c, float from, float to, float seconds, uint32_t type = 0) {
    EaseCurveStart(&c->curve, from, to, seconds);
    c->curve.type = type;
    c->value = from;
}

// Changes the curve alone; the drawn value stays as it was until the next Step.
void MoveTo(AdvUiMenuCurve* c, float to, float seconds) {
    uiCurveMoveTo(&c->curve, to, seconds);
}

void Stand(AdvUiMenuCurve* c, float value) {
    uiCurveSet(&c->curve, value);
    c->value = value;
}

// The result is kept in value so the draw tasks can read it without advancing the curve.
float Step(AdvUiMenuCurve* c) {
    return c->value = EaseCurveStep(&c->curve);
}

// Without a usable frame rate this gives 0, which avoids a division by zero but also leaves the
// panel and list delays standing still.
float FrameSeconds() {
    const float rate = GetFrameRate();
    return rate > 0.0f ? 1.0f / rate : 0.0f;
}

AdvUiMenuWork* WorkOf(Task* task) {
    return advTaskWork<AdvUiMenuWork>(task);
}

// Places and pictures depend on gEnglish, so Create must have read the language first. The cursor
// starts on save, which advUiMenuEntryGreyed never greys, so it begins on a selectable entry.
void BuildEntries(AdvUiMenuWork* work) {
    work->count = kAdvUiMenuEntries;
    for (uint32_t i = 0; i < kAdvUiMenuEntries; ++i) {
        AdvUiMenuEntry& entry = work->entries[i];
        entry = AdvUiMenuEntry{};
        entry.id = i;
        const auto n = static_cast<int16_t>(i);
        if (gEnglish) {
            // The list steps down to the right: entry 0 stands at (692, 16), entry 1 at (868, 100)
            // and entry 6 at (1748, 530). The integer division comes before the doubling, so y
            // stays even: 300 * 1 / 7 = 42, giving 84 + 16.
            entry.x = static_cast<int16_t>(692 + 176 * n);
            entry.y = static_cast<int16_t>(2 * (300 * n / 7) + 16);
            entry.cursor = {0, static_cast<int16_t>(1090 + 100 * n), 360, 100};
            entry.other = {360, static_cast<int16_t>(1090 + 100 * n), 360, 100};
        } else {
            entry.x = kLayoutJx[i];
            // Here the slant falls to the right: entry 0 gets 2 * (1404 / 7) + 16 = 416 and entry
            // 6, the leftmost, gets 16.
            entry.y = static_cast<int16_t>(2 * ((6 - n) * 234 / 7) + 16);
            entry.cursor = {static_cast<int16_t>(1152 - 192 * n), 1088, 192, 320};
            entry.other = {static_cast<int16_t>(1184 - 192 * n), 1408, 128, 320};
        }
        // The hit area follows the plain picture, not the cursor's. In the non-English layout it
        // is 128 wide against 192, and with entries about 153 pixels apart the wider one would
        // overlap its neighbours.
        entry.hitWidth = entry.other.width;
        entry.hitHeight = entry.other.height;
        // Read once, when the entries are built; a change of the restriction or the variables
        // while the menu is open doesn't reach this flag.
        if (advUiMenuEntryGreyed(i)) entry.flags |= kGreyed;
        Stand(&entry.px, entry.x);
        Stand(&entry.py, entry.y);
        Stand(&entry.alpha, 0.0f);
        Stand(&entry.delay, 0.0f);
    }
    work->cursor = kAdvUiMenuSave;
}

// The panel waits 0.1 seconds and takes 0.5. The list waits 0.35, then each entry waits 0.1 times
// its index and takes 0.5, so entry 6 starts at about 0.95 and settles at about 1.45 seconds.
void StartOpening(AdvUiMenuWork* work) {
    Run(&work->dim, 0.0f, 1.0f, 0.1f);
    work->panelDelay = 0.1f;
    Run(&work->panelOffset, -540.0f, 0.0f, 0.5f, kEaseOut);
    Run(&work->panelAlpha, 0.0f, 1.0f, 0.5f, kEaseOut);
    work->panelVisible = 1;
    work->listDelay = 0.35f;
    Stand(&work->listAlpha, 1.0f);
    work->listFlags |= kListVisible;
    for (uint32_t i = 0; i < work->count; ++i) {
        AdvUiMenuEntry& entry = work->entries[i];
        Run(&entry.delay, 0.0f, 1.0f, 0.1f * static_cast<float>(i));
        // One axis moves and the other stays at its final place: the English entries slide in from
        // the right, the others drop from above.
        if (gEnglish)
            Run(&entry.px, entry.x + kEntranceDistance, entry.x, 0.5f, kEaseOut);
        else
            Run(&entry.py, entry.y - kEntranceDistance, entry.y, 0.5f, kEaseOut);
        Run(&entry.alpha, 0.0f, 1.0f, 0.5f, kEaseOut);
    }
}

// The per-frame advance of every curve; the delays hold the panel and the entries.
void Animate(AdvUiMenuWork* work) {
    const float dt = FrameSeconds();
    Step(&work->dim);
    work->panelDelay -= dt;
    if (work->panelDelay <= 0.0f) {
        Step(&work->panelOffset);
        Step(&work->panelAlpha);
    }
    work->listDelay -= dt;
    if (work->listDelay <= 0.0f) {
        for (uint32_t i = 0; i < work->count; ++i) {
            AdvUiMenuEntry& entry = work->entries[i];
            // The delay curve serves as a timer only. Its own value isn't drawn, and the entry's
            // position and alpha start moving in the frame in which it ends.
            Step(&entry.delay);
            if (!Ended(entry.delay.curve)) continue;
            Step(&entry.px);
            Step(&entry.py);
            Step(&entry.alpha);
        }
    }
    Step(&work->listAlpha);
    Step(&work->fade);
    Step(&work->backdropAlpha);
}

// The opening and closing steps both wait for this. A curve still held back by a delay counts as
// moving because its time hasn't reached its duration, so input stays shut until the last entry
// has arrived.
bool Animating(const AdvUiMenuWork* work) {
    if (Moving(work->dim) || Moving(work->panelOffset) || Moving(work->panelAlpha) ||
        Moving(work->listAlpha) || Moving(work->fade) || Moving(work->backdropAlpha))
        return true;
    if (work->panelDelay > 0.0f || work->listDelay > 0.0f) return true;
    for (uint32_t i = 0; i < work->count; ++i) {
        const AdvUiMenuEntry& entry = work->entries[i];
        if (Moving(entry.delay) || Moving(entry.px) || Moving(entry.py) || Moving(entry.alpha))
            return true;
    }
    return false;
}

bool Selectable(const AdvUiMenuWork* work, uint32_t i) {
    return i < work->count && !(work->entries[i].flags & kGreyed);
}

// One step of the cursor towards the next (+1) or previous (-1) selectable entry. A
// held key stops at the end; only a fresh press wraps.
bool MoveCursor(AdvUiMenuWork* work, int32_t direction, bool fresh) {
    const auto count = static_cast<int32_t>(work->count);
    int32_t i = static_cast<int32_t>(work->cursor);
    // Bounded to one full round, so the search ends even if no other entry can be chosen. With
    // entries 3 and 4 greyed, a step of +1 from 2 lands on 5.
    for (int32_t tries = 0; tries < count; ++tries) {
        i += direction;
        if (i < 0 || i >= count) {
            if (!fresh) return false;
            i = i < 0 ? count - 1 : 0;
        }
        if (Selectable(work, static_cast<uint32_t>(i))) {
            // Coming round to the starting entry isn't a move, so the caller plays no cursor
            // sound.
            if (static_cast<uint32_t>(i) == work->cursor) return false;
            work->cursor = static_cast<uint32_t>(i);
            return true;
        }
    }
    return false;
}

// The entry under the point (hit rectangles with their top centre at the entry's place),
// or -1. Greyed entries are passed over.
int32_t HitTest(const AdvUiMenuWork* work, float x, float y) {
    // The first match wins, which matters in the English layout where rectangles overlap: entry 0
    // covers x 512 to 872 and y 16 to 116, entry 1 x 688 to 1048 and y 100 to 200, so (700, 105)
    // gives 0.
    for (uint32_t i = 0; i < work->count; ++i) {
        const AdvUiMenuEntry& entry = work->entries[i];
        if (entry.flags & kGreyed) continue;
        const float left = entry.x - entry.hitWidth * 0.5f;
        if (x >= left && x < left + entry.hitWidth && y >= entry.y && y < entry.y + entry.hitHeight)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Copies a text into a field, cut at a character boundary so a UTF-8 character is never
// split.
void CopyText(char* destination, size_t size, const char* source) {
    size_t n = source ? std::strlen(source) : 0;
    // The size includes the terminator and must be at least 1. With size 4 and "ab" followed by a
    // three-byte character, n starts at 3 on a continuation byte, steps back to 2 on the lead
    // byte, and "ab" is kept.
    if (n >= size) {
        n = size - 1;
        while (n > 0 && (static_cast<unsigned char>(source[n]) & 0xC0) == 0x80)
            --n;
    }
    if (n) std::memcpy(destination, source, n);
    destination[n] = '\0';
}

// The second half of a save, started by ChildStep after the system data is done. Without global
// data the title and detail stay empty and the icon is "0.png"; a negative icon number also
// becomes 0.
void OpenSaveDialog(AdvUiMenuWork* work) {
    MoveTo(&work->dim, 0.75f, 0.15f);
    SaveText text{};
    if (const AdvEngine_GlobalData* data = advDataMainGetData()) {
        CopyText(text.title, sizeof text.title, data->saveName);
        CopyText(text.detail, sizeof text.detail, data->latestLine);
        const auto icon = static_cast<int32_t>(data->saveIcon);
        FormatText(text.third, sizeof text.third, "%d.png", icon < 0 ? 0 : icon);
    } else {
        FormatText(text.third, sizeof text.third, "%d.png", 0);
    }
    SlGameDataSave(work->task, static_cast<int32_t>(kChildSave), &text);
}

// Each entry leaves behind either a child task or an open question, and kStepChild then waits for
// whichever it finds. The kind given to a child is what ChildStep later uses to tell them apart.
void Activate(AdvUiMenuWork* work) {
    wndPlaySe(kSeDecide);
    Task* task = work->task;
    const int32_t priority = GetTaskPriority(work->drawBack);
    switch (work->cursor) {
        case kAdvUiMenuSave:
            MoveTo(&work->backdropAlpha, 1.0f, 0.2f);
            advDataFlagLoadWork();
            // The latest backlog line goes into the game state before any saving starts. The slot
            // dialog isn't opened here: it follows when the system save is no longer busy.
            advSaveCopyBackLogLine(advSaveGetGameState(), advSaveGetGameStateSize(),
                                   advDataBackLogGetLatest());
            SlSystemDataSave(task, static_cast<int32_t>(kChildSystemSave));
            break;
        case kAdvUiMenuLoad:
            MoveTo(&work->dim, 0.75f, 0.15f);
            MoveTo(&work->backdropAlpha, 1.0f, 0.2f);
            SlGameDataLoad(task, static_cast<int32_t>(kChildLoad));
            break;
        case kAdvUiMenuDictionary:
            AdvUiDictionary(task, kChildDictionary, priority);
            break;
        case kAdvUiMenuStatus:
            AdvUiStatus(task, kChildStatus, priority);
            break;
        case kAdvUiMenuRecord:
            UiRecord(task, kChildRecord, priority - 1);
            break;
        case kAdvUiMenuOptions:
            UiOptionCreate(task, kChildOptions);
            break;
        case kAdvUiMenuTitle: {
            ConfParam param;
            confInitParam(&param);
            param.word[15] = static_cast<uint32_t>(-1);  // the cursor starts on "no"
            // The question isn't a child task; its record in confirmation is what tells ChildStep
            // that an answer is awaited.
            confOpenWindowOnce(&work->confirmation, strSystemGet(kSystemTextToTitle), &param);
            break;
        }
        default:
            break;
    }
    work->step = kStepChild;
}

// The result is set now, but callers keep getting 0 until the quarter-second fades have ended and
// the step becomes kStepDone.
void Close(AdvUiMenuWork* work) {
    wndPlaySe(kSeCancel);
    work->result = kAdvUiMenuClosed;
    MoveTo(&work->listAlpha, 0.0f, 0.25f);
    MoveTo(&work->dim, 0.0f, 0.25f);
    MoveTo(&work->panelAlpha, 0.0f, 0.25f);
    work->step = kStepClosing;
}

// Cancel comes first and ends the frame's input, so it wins over a decide pressed at the same
// time. The mouse comes next, and the pad is read only in frames where the mouse did nothing.
void InputStep(AdvUiMenuWork* work) {
    const MkPadState* pad = MkPadGetState(0);
    if (pad && pad->IsTriggered(MkPadCancelMask)) {
        Close(work);
        return;
    }
    bool activate = false;
    if (const TouchEmulation* mouse = GetTouchEmulation()) {
        work->mouseX = mouse->x;
        work->mouseY = mouse->y;
        const bool inside = mouse->x >= 0.0f && mouse->x < 1920.0f && mouse->y >= 0.0f &&
                            mouse->y < 1080.0f;
        const bool pressed = mouse->MouseTriggered(kMouseLeft) != 0;
        if (mouse->MouseMoved() && inside) {
            work->moveX = mouse->x;
            work->moveY = mouse->y;
            work->moveKnown = 1;
            work->mouseUsed = work->mouseTap = 1;
        } else if (pressed) {
            // A pointer that has not moved since the menu opened rests where it is
            // pressed, so a click on the entry under it can choose it.
            if (!work->moveKnown) {
                work->moveX = mouse->x;
                work->moveY = mouse->y;
                work->moveKnown = 1;
            }
            work->mouseUsed = 1;
            // A press without movement counts as a tap if it is at most 16 pixels from the last
            // known position on both axes: from (500, 300), a press at (516, 300) counts and one
            // at (517, 300) doesn't. A press further off can still move the cursor.
            work->mouseTap = std::fabs(mouse->x - work->moveX) <= kTapRadius &&
                                     std::fabs(mouse->y - work->moveY) <= kTapRadius
                                 ? 1
                                 : 0;
        } else {
            // A resting mouse gives the frame to the pad, so a pointer lying over an entry doesn't
            // pull the cursor back.
            work->mouseUsed = work->mouseTap = 0;
        }
        if (work->mouseUsed) {
            const int32_t hit = HitTest(work, mouse->x, mouse->y);
            // A press on an entry that doesn't have the cursor just moves the cursor there;
            // another press is needed to open it.
            if (hit >= 0 && static_cast<uint32_t>(hit) != work->cursor) {
                work->cursor = static_cast<uint32_t>(hit);
                work->mouseTap = 0;
                wndPlaySe(kSeCursor);
            } else if (hit >= 0 && pressed && work->mouseTap) {
                activate = true;
            }
        }
    }
    if (pad && !work->mouseUsed) {
        // The keys follow the layout: English entries go down to the right, so right and down mean
        // next, while the others go leftwards, so left means next and up and down do nothing.
        const uint32_t previous = gEnglish ? (kPadLeft | kPadUp) : kPadRight;
        const uint32_t next = gEnglish ? (kPadRight | kPadDown) : kPadLeft;
        bool moved = false;
        // A fresh press is told from a repeat here because MoveCursor wraps on the former alone.
        // If both directions are held, next wins.
        if (pad->IsRepeated(next))
            moved = MoveCursor(work, 1, pad->IsTriggered(next) != 0);
        else if (pad->IsRepeated(previous))
            moved = MoveCursor(work, -1, pad->IsTriggered(previous) != 0);
        if (moved) wndPlaySe(kSeCursor);
        if (pad->IsTriggered(MkPadDecideMask)) activate = true;
    }
    if (activate && Selectable(work, work->cursor)) Activate(work);
}

// Looks at the first child, then at the question, and returns to input when neither is left. After
// killing a child it returns at once, so the way back to input is taken in a later call.
void ChildStep(AdvUiMenuWork* work) {
    if (Task* child = GetChildTask(work->task, 0)) {
        switch (GetTaskKind(child)) {
            case kChildSystemSave:
                // The system save must finish and its task be removed before the slot dialog is
                // made, as that dialog then takes its place as the first child.
                if (SlSystemDataIsBusy(child)) return;
                KillTask(child);
                OpenSaveDialog(work);
                return;
            case kChildSave:
                // A slot that was not written (2) has said so before its result came;
                // either way the stored variables come back from the working set.
                if (SlGameDataGetResult(child) == 0) return;
                KillTask(child);
                advDataFlagCommitGame();
                MoveTo(&work->fade, 0.0f, 0.15f);
                return;
            case kChildLoad: {
                const int32_t result = SlGameDataGetResult(child);
                if (result == 0) return;
                KillTask(child);
                MoveTo(&work->fade, 0.0f, 0.15f);
                // Result 3 closes the menu as loaded. Any other non-zero result leaves the step
                // alone, so the next call finds no child and goes back to input. When closing, the
                // backdrop isn't faded out and stays over the menu.
                if (result == 3) {
                    work->result = kAdvUiMenuLoaded;
                    work->step = kStepClosing;
                }
                return;
            }
            case kChildRecord:
                // The choice is written into the work because advUiMenuApplyResult needs it later.
                // The record screen isn't killed here when it has chosen; it remains a child while
                // the menu closes.
                work->recordResult = uiRecordGetResult(child, &work->recordChoice);
                if (work->recordResult == 1) {
                    work->result = kAdvUiMenuChapter;
                    work->step = kStepClosing;
                }
                return;
            default:
                return;  // the status, glossary and options screens end by themselves
        }
    }
    if (work->confirmation) {
        const int32_t answer = menuTakeAnswer(&work->confirmation);
        if (answer == 0) return;
        // Answer 1 fades the screen out and closes; any other non-zero answer falls through to the
        // lines that reopen input.
        if (answer == 1) {
            MoveTo(&work->fade, 1.0f, 0.5f);
            work->result = kAdvUiMenuToTitle;
            work->step = kStepClosing;
            return;
        }
    }
    MoveTo(&work->backdropAlpha, 0.0f, 0.2f);
    work->panelVisible = 1;
    work->listFlags |= kListVisible;
    work->step = kStepInput;
}

void StepMachine(AdvUiMenuWork* work) {
    switch (work->step) {
        case kStepStart:
            work->backdrop = gptCreateTextureLoadTid(kArchive, "/SAVELOAD_BG.tid", nullptr, 2, 0, 1);
            BuildEntries(work);
            StartOpening(work);
            work->step = kStepOpening;
            return;
        case kStepOpening:
            // The backdrop must be loaded before input opens, since save and load fade it in as
            // soon as they are chosen.
            if (gptIsTextureLoading(work->backdrop)) return;
            if (Animating(work)) return;
            work->step = kStepInput;
            return;
        case kStepInput:
            InputStep(work);
            return;
        case kStepChild:
            ChildStep(work);
            return;
        case kStepClosing:
            if (!Animating(work)) work->step = kStepDone;
            return;
        default:
            return;
    }
}

// Paints from back to front: the dimming, the panel, the entries and last the backdrop, which
// therefore covers the whole menu during a save or load. It reads curve values and never advances
// them.
uint32_t DrawBack(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return 0;
    auto* work = reinterpret_cast<AdvUiMenuWork*>(GetTaskUserData(task));
    if (!work) return 0;
    GptTexture* texture = advResourceGetTexture(kMenuTextureSlot);
    gptBeginScreenDraw();
    if (work->panelVisible && texture) {
        uiDrawStretch(0.0f, 1920.0f, 0.0f, 1080.0f, 0.0f, 1344.0f, 1088.0f, 480.0f, 272.0f,
                      work->dim.value, texture);
        // Runs from -540 to 0, so the panel slides down by half the screen height.
        const float offset = work->panelOffset.value;
        uiDrawStretch(0.0f, 1920.0f, offset, 1080.0f + offset, 0.0f, 0.0f, 0.0f, 1920.0f, 1088.0f,
                      work->panelAlpha.value, texture);
    }
    if ((work->listFlags & kListVisible) && texture) {
        for (uint32_t i = 0; i < work->count; ++i) {
            const AdvUiMenuEntry& entry = work->entries[i];
            const float alpha = entry.alpha.value * work->listAlpha.value;
            // Entries still waiting for their delay have alpha 0 and are skipped here.
            if (!(alpha > 0.0f)) continue;
            const AdvUiMenuPicture& picture = i == work->cursor ? entry.cursor : entry.other;
            const float shade = (entry.flags & kGreyed) ? 0.5f : 1.0f;
            // Centred by the picture's own width, so the cursor's picture grows evenly to both
            // sides: at x 1714 the 192-wide one spans 1618 to 1810 and the 128-wide one 1650 to
            // 1778.
            uiDrawSpriteColor(entry.px.value - picture.width * 0.5f, entry.py.value, 0.0f,
                              picture.u, picture.v, picture.width, picture.height, shade, shade,
                              shade, alpha, texture);
        }
    }
    if (work->backdrop && work->backdropAlpha.value > 0.0f)
        uiDrawTexture(0.0f, 0.0f, 0.0f, work->backdropAlpha.value, work->backdrop);
    return 0;
}

// The fade has its own draw task, apart from the menu's pictures. Its colour is zeroed along with
// the work and nothing here changes it, so it darkens to black.
uint32_t DrawFront(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return 0;
    auto* work = reinterpret_cast<AdvUiMenuWork*>(GetTaskUserData(task));
    if (!work || !(work->fade.value > 0.0f)) return 0;
    gptBeginScreenDraw();
    uiDrawFade(work->fadeColour[0], work->fadeColour[1], work->fadeColour[2], work->fade.value);
    return 0;
}

// Accepts null, as when the allocation in Create failed. The draw tasks hold the work's address as
// their user data, so they must be killed before the block is freed.
void FreeWork(AdvUiMenuWork* work) {
    if (!work) return;
    if (work->restoreStick)
        if (MkPadState* pad = MkPadGetState(0)) pad->SetStickDirectionMode(work->savedStickMode);
    if (work->drawBack) KillTask(work->drawBack);
    if (work->drawFront) KillTask(work->drawFront);
    if (work->backdrop) gptReleaseTexture(work->backdrop);
    menuCloseQuestion(work->confirmation);
    MemoryAreas::FreeInterface(work);
}

// The language is read once per menu so that layout, entrance and keys agree. If the allocation
// fails, the task keeps no work and advUiMenuCreate returns null.
uint32_t Create(Task* task) {
    gEnglish = SlGetLanguage() == kLanguageEnglish;
    auto* work = static_cast<AdvUiMenuWork*>(
        MemoryAreas::AllocInterfaceLow(sizeof(AdvUiMenuWork), kTaskName));
    if (!work) return 1;
    // Zero is the wanted start for much of the block: step kStepStart, no question, no backdrop,
    // no fade and no stick mode to restore.
    std::memset(work, 0, sizeof *work);
    work->task = task;
    SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
    const auto user = reinterpret_cast<uintptr_t>(work);
    work->drawBack = RegisterDrawScreenTask("AdvUiMenu-DrawBack", kDrawPriority, DrawBack, user);
    work->drawFront = RegisterDrawScreenTask("AdvUiMenu-DrawFront", kDrawPriority, DrawFront, user);
    if (MkPadState* pad = MkPadGetState(0)) {
        // The old mode is saved before it is replaced, and restoreStick records that there is
        // something for FreeWork to put back.
        work->savedStickMode = pad->GetStickDirectionMode();
        work->restoreStick = 1;
        pad->SetStickDirectionMode(kStickModeMenu);
    }
    return 0;
}

uint32_t MenuProc(TaskManager*, uint32_t message, Task* task) {
    if (message == kTaskMsgCreate) return Create(task);
    return menuScreenMessage(message, task, FreeWork, Animate, StepMachine);
}

}  // namespace

Task* advUiMenuCreate(Task* parent, uint32_t kind) {
    if (!parent) parent = gTaskSystem.workRoot;
    Task* task = CreateTask(parent, 0, kTaskName, kind, 0, MenuProc, 0);
    return WorkOf(task) ? task : nullptr;
}

AdvUiMenuWork* advUiMenuGetWork(Task* menu) {
    return WorkOf(menu);
}

// Save, load, glossary, options and title are never greyed. Missing process parameters count as no
// restriction, but the variable checks for status and record still apply.
bool advUiMenuEntryGreyed(uint32_t id) {
    const AdvProcParams* params = advProcGetParams();
    const uint32_t restriction = params ? params->restriction : 0;
    switch (id) {
        case kAdvUiMenuStatus:
            return (restriction & kAdvRestrictMenuStatus) || advDataFlagGetByName("play_chara") == 13;
        case kAdvUiMenuRecord:
            return (restriction & kAdvRestrictMenuRecord) || dbReferFlagValue(dbReferFlagGetById(1)) < 1;
        default:
            return false;
    }
}

int32_t advUiMenuGetResult(Task* menu) {
    const AdvUiMenuWork* work = WorkOf(menu);
    if (!work) return 1;
    // For a chapter result this reports the choice without acting on it; advUiMenuApplyResult does
    // the jump.
    return work->step < kStepDone ? 0 : work->result;
}

int32_t advUiMenuApplyResult(Task* menu) {
    const AdvUiMenuWork* work = WorkOf(menu);
    if (!work) return 1;
    if (work->step < kStepDone) return 0;
    if (work->result != kAdvUiMenuChapter) return work->result;
    if (work->recordResult != 1) return 1;
    // Killing the interface's children ends the menu too: keep the choice first.
    const UiRecordChoice choice = work->recordChoice;
    const void* record = dbExRecordGet(dbExRecordIndexById(choice.sceneId));
    const int32_t script = record ? dbExRecordGetEntryId(record) : 0;
    // The script is checked before anything is torn down, so a chapter without one returns 1 and
    // leaves the running scene as it was.
    if (script < 1) return 1;
    const char* label = dbExRecordGetLabel(record);
    // The menu's work may be gone after this line, so the code below uses just the local copy and
    // the database record.
    if (AdvInterfaceWork* ui = advInterfaceGetWork()) advTaskKillChildren(ui);
    advTalkCloseWindow(-1);
    AdvResetAll();
    advHostInitGameVariables();
    advProcRestartScript(static_cast<uint32_t>(script), label);
    // Applied after the reset and the initialising of the game variables; done earlier, those
    // steps could overwrite what the choice sets.
    uiRecordApplyChoice(&choice);
    advUpdateDefNameFlag();
    return kAdvUiMenuChapter;
}
