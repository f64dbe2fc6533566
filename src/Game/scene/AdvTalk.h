// The talk windows: "AdvTalkManage" keeps one child task per message window shown in
// talk mode, each made, closed and driven through three replaceable callbacks (create,
// destroy, event), so the novel process and the message-window records never see a
// window's insides. The engine's own callbacks build plain windows ("AdvTalk_%d" with
// the text window "adv_disp_text" and the name window "advTalkNameDefault"); the game
// installs its framed windows over them. Also the two text operations both kinds of
// window share: the typewriter delay from the text-speed setting and the expansion of
// name tags.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvHost.h"
#include "Game/scene/AdvWindow.h"
#include "SystemLayer/highend/zel/Easing.h"
#include "SystemLayer/highend/zel/TaskManager.h"

struct TextObject;

// Talk events: what the engine asks of a talk window.
enum : uint32_t {
    kAdvTalkShowHide = 1,      // word 0: 0 hide, else show
    kAdvTalkEvent2 = 2,        // never sent
    kAdvTalkEvent3 = 3,        // the end of a page; no handler acts on it
    kAdvTalkClearText = 4,
    kAdvTalkSetText = 5,       // the record's text, with the text layout
    kAdvTalkHasText = 6,       // answer 1: the window holds a text object
    kAdvTalkTextComplete = 7,  // answer 1: every glyph shown
    kAdvTalkShowAll = 8,
    kAdvTalkTickTimers = 9,    // the auto and skip waits advance one frame
    kAdvTalkAutoWaiting = 10,  // answer 1: the auto-advance wait still runs
    kAdvTalkSkipWaiting = 11,  // answer 1: the skip wait still runs
    kAdvTalkAlpha = 12,        // word 16 seconds: 0 or less close the name plate, more fade it
    kAdvTalkNamePlate = 13,    // the record's name, with the name layout
    kAdvTalkClearName = 14,    // never sent
    kAdvTalkEvent15 = 15,      // word 0 a value: the default name plate moves to x 80
};

// Font and placement of a talk text.
struct AdvTalkLayout {
    int32_t fontSlot;
    int32_t glyphHeight;  // pixels; 0 keeps the text parameters' own
    int16_t glyphSpacing;
    int16_t lineSpacing;
    int16_t x, y;
};

// The event parameters (cleared before each use): word 0 an integer, word 16 a float,
// the record at pointers[0] (word 32) and the layout at pointers[1] (word 33).
constexpr uint32_t kAdvTalkParamFloatWord = 16;
float advTalkParamFloat(const AdvRequestBlock* params);
void advTalkParamSetFloat(AdvRequestBlock* params, float value);
AdvWindowRecord* advTalkParamRecord(const AdvRequestBlock* params);
const AdvTalkLayout* advTalkParamLayout(const AdvRequestBlock* params);

using AdvTalkCreateFn = Task* (*)(Task* manager, AdvRequestBlock* params);
using AdvTalkDestroyFn = void (*)(Task* window, uintptr_t reserved);
using AdvTalkEventFn = int32_t (*)(Task* window, uint32_t event, AdvRequestBlock* params,
                                   uintptr_t reserved);

struct AdvTalkManageWork {
    Task* task;
    AdvTalkLayout textLayout;
    AdvTalkLayout nameLayout;
    AdvTalkDestroyFn destroy;
    AdvTalkCreateFn create;
    AdvTalkEventFn event;
    // The name fade: idle at creation; the page hook starts it, the flush steps and
    // finishes it and keeps a name plate alive only while it runs.
    EaseCurve fade;
};

// ---- Manager ----

Task* advTalkManageCreate(Task* parent, uint32_t id);
// The work, or null without a manager; every operation below then does nothing (or
// answers as it says).
AdvTalkManageWork* advTalkManageGetWork();
uint32_t advTalkGetWindowCount();
// The talk window whose task id is the window id, or null.
Task* advTalkFindWindow(int32_t windowId);
// A window for the record unless one with its id exists; the created task takes the
// record's id as its task id. Null for a null record.
Task* advTalkOpenWindow(AdvWindowRecord* record);
Task* advTalkOpenWindowFor(AdvWindowRecord* record);
// The destroy callback on the window with the id, on every window for a negative id.
void advTalkCloseWindow(int32_t windowId);
void advTalkCloseAll();

// ---- Events ----

void advTalkSetVisible(int32_t windowId, bool visible);  // event 1, a negative id: all
void advTalkBroadcastEvent3();
void advTalkClear(int32_t windowId);         // event 4
void advTalkSetText(AdvWindowRecord* record);  // event 5 to the record's window
void advTalkShowAllText();                   // event 8, all
void advTalkTickTimers();                    // event 9, all
void advTalkSetAlpha(int32_t windowId, float seconds);  // event 12
void advTalkSetNamePlate(AdvWindowRecord* record);     // event 13 to the record's window
void advTalkSendEvent15(int32_t windowId, int32_t value);
// True without a manager or windows; false once a window answers 0 or has no callback.
bool advTalkAllHaveText();
bool advTalkIsTextComplete();
// False without a manager; true once a window answers non-zero.
bool advTalkIsAutoWaiting();
bool advTalkIsSkipWaiting();

// ---- What every talk window answers alike ----

// The pieces of a window that those answers work on: where the window keeps its text
// object (null while it has nowhere to keep one), its auto and skip waits, its name
// fade, and how its name plate closes at once.
struct AdvTalkWindowParts {
    TextObject** text;
    EaseCurve* autoWait;
    EaseCurve* skipWait;
    EaseCurve* nameFade;
    void (*closeName)(void* window);
    void* window;
};

// Events 4 and 6 to 12 as every window answers them (the answer in *answer); false for
// the other events, which the window answers itself. Clearing destroys the text object;
// the text is complete while there is none; the waits answer 1 while they run; a
// positive, finite time (event 12) starts the name fade from 1 to 0, any other closes
// the name plate.
bool advTalkAnswerShared(const AdvTalkWindowParts& parts, uint32_t event,
                         const AdvRequestBlock* params, int32_t* answer);

// ---- Shared text operations ----

// max(10 - the text-speed setting, 0): the frames between two glyphs' starts.
float advTalkRevealDelay();
// Replaces in place every "#Name[n]" (n decimal) by player name n (its low 16 bits; a
// number whose low 16 bits are 0 takes the name fetched last in this text, or none);
// the text moves up or down and is cut to capacity - 1 bytes on a character boundary,
// always terminated. Other "#" mark-up stays.
void advTalkExpandNames(char* text, size_t capacity);

// ---- The default windows ----

constexpr float kAdvTalkAutoWaitSeconds = 1.0f;
constexpr float kAdvTalkSkipWaitSeconds = 0.1f;
constexpr float kAdvTalkNameDefaultX = 560.0f;  // half the screen width less 400
constexpr float kAdvTalkNameDefaultY = 340.0f;
constexpr float kAdvTalkNameEvent15X = 80.0f;

Task* advTalkCreateDefault(Task* manager, AdvRequestBlock* params);
void advTalkDestroyDefault(Task* window, uintptr_t reserved);
int32_t advTalkEventDefault(Task* window, uint32_t event, AdvRequestBlock* params,
                            uintptr_t reserved);
