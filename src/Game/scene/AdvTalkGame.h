// The game's own talk windows, installed into the talk manager each time a story
// starts or resumes: a framed message panel across the bottom of the screen with the
// typed-out text ("advTalkMsg"), a name plate above it with the speaker's name
// ("advTalkName"), a blinking page icon once the text is complete, and the auto-advance
// and skip waits. Each talk window is a task named by its decimal window id owning the
// two windows; the panels are cut from texture slot 2 of the scene resources.
#pragma once

#include <cstdint>

#include "Game/AdvHost.h"
#include "Game/scene/AdvTalk.h"
#include "SystemLayer/highend/zel/TaskManager.h"

struct WindowRecord;

// Where the panels are cut from the talk texture and drawn (1:1).
struct AdvTalkPanel {
    float u, v, width, height;
    float x, y;  // the message panels' place; the plates draw at their client origin
};
// The message panel of a kind (0..2), or null for a kind without one.
const AdvTalkPanel* advTalkMessagePanel(int32_t kind);
// The name plate panel of a kind (0, 1), or null.
const AdvTalkPanel* advTalkNamePanel(int32_t kind);

constexpr float kAdvTalkTextTop = 792.0f;  // added to the layout's y for panel kinds
constexpr float kAdvTalkNamePlateX = 0.0f, kAdvTalkNamePlateY = 632.0f;
constexpr float kAdvTalkNamePlateWidth = 608.0f, kAdvTalkNamePlateHeight = 160.0f;
constexpr float kAdvTalkPageIconRight = 1858.0f, kAdvTalkPageIconBottom = 1080.0f;
constexpr float kAdvTalkPageIconSize = 96.0f;
constexpr float kAdvTalkPageIconU = 512.0f, kAdvTalkPageIconV = 0.0f;
constexpr float kAdvTalkFadeSeconds = 0.2f;
constexpr size_t kAdvTalkLineCapacity = 320;  // a message line after name expansion
constexpr size_t kAdvTalkNameCapacity = 64;

// The waits a new text starts, in seconds: auto = (10 - auto speed) x 0.2 + 0.5, plus
// 0.1 a glyph at text speed 10 or more; skip = (10 - skip speed) x 0.02 + 0.05.
float advTalkAutoWaitSeconds(int32_t autoSpeed, int32_t textSpeed, int32_t glyphs);
float advTalkSkipWaitSeconds(int32_t skipSpeed);

// The game's layouts and callbacks over the talk manager's defaults; nothing without
// a manager.
void advTalkInstallCallbacks();
Task* advTalkCreateGame(Task* manager, AdvRequestBlock* params);
int32_t advTalkEventGame(Task* window, uint32_t event, AdvRequestBlock* params, uintptr_t reserved);

// What a game talk window shows, for the suites and the debug print.
struct AdvTalkGameView {
    WindowRecord* message;  // "advTalkMsg", null when closed
    WindowRecord* name;     // "advTalkName", null until the first name
    int32_t kind;           // the message window's kind
    const char* text;       // the message text as laid out (after marking); null without
    const char* nameText;   // the plate's text; null without a plate
    float visibility;
    float autoWait, skipWait;  // durations of the running waits
};
bool advTalkGameGetView(Task* window, AdvTalkGameView* view);
