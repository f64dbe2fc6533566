// The title: the hub of the part chain. It shows the title's background and logo,
// plays the opening movie, waits for the press-start prompt, shows the eight-entry
// menu and, once an entry is chosen, ends and starts the part for it. The load
// dialog and the options run inside it as child tasks. Two layouts: E for English (a
// vertical list on the right) and J for every other language (a row of vertical
// labels read right to left).
#pragma once

#include <cstdint>

struct Task;

// Argument bits of partTitleStart.
enum : uint32_t {
    kTitleArgMenu = 0x1,         // no opening movie and no prompt: the menu at once
    kTitleArgRecord = 0x2,       // cursor on record
    kTitleArgExtras = 0x4,       // cursor on extras
    kTitleArgDictionary = 0x8,   // cursor on the dictionary
    kTitleArgDlc = 0x10,         // cursor on the downloadable-scenario button
};

// Menu entries (the cursor's values).
enum : int32_t {
    kTitleNewGame = 0,
    kTitleLoad = 1,
    kTitleRecord = 2,
    kTitleExtras = 3,
    kTitleDictionary = 4,
    kTitleOptions = 5,
    kTitleDlc = 6,   // the downloadable-scenario button
    kTitleQuit = 7,  // the quit button
    kTitleEntries = 8,
};

// What the title starts when it ends.
enum : int32_t {
    kTitleChoiceNone = 0,
    kTitleChoiceNameEntry = 1,
    kTitleChoiceResume = 2,
    kTitleChoiceRecord = 3,
    kTitleChoiceExtras = 4,
    kTitleChoiceDictionary = 5,
    kTitleChoiceDlc = 6,
};

// Steps of the title's machine.
enum : uint32_t {
    kTitleStepRequest = 0,
    kTitleStepWaitBlack = 1,
    kTitleStepOpening = 2,
    kTitleStepMovie = 3,
    kTitleStepWaitLoads = 4,
    kTitleStepPrompt = 5,
    kTitleStepPressStart = 6,
    kTitleStepShowMenu = 7,
    kTitleStepEntrance = 8,
    kTitleStepMenu = 9,
    kTitleStepLoadDialog = 10,
    kTitleStepOptions = 11,
    kTitleStepFadeOut = 12,
    kTitleStepLastFrame = 13,
    kTitleStepEnd = 14,
};

// Seconds without input after which the opening movie plays again.
constexpr float kTitleIdleSeconds = 125.0f;
// Kinds of the title's children: the load dialog and the options.
constexpr uint32_t kTitleLoadKind = 2;
constexpr uint32_t kTitleOptionsKind = 3;
// The volume of the downloadable scenarios.
constexpr int32_t kTitleDlcVolume = 7;
// The pad bit that, with decide, answers the prompt and cuts the movie short.
constexpr uint32_t kTitleSkipButton = 0x10;

// Creates "PartTitle" under the work root (priority 0) with the argument bits; true
// when the task was created.
bool partTitleStart(uint32_t argument);
// Starts the part of a choice; any other value starts nothing.
void partTitleDispatch(int32_t choice);

// What the title calls outside itself, replaceable by tests (null members keep the
// game's own call).
struct PartTitleHooks {
    bool (*hasContent)();                   // volume 7 is mounted
    bool (*recordOpen)();                   // the record entry may be chosen
    Task* (*openLoad)(Task* title);         // the load dialog, kind 2
    int32_t (*loadResult)(Task* load);      // 0 while open, 3 loaded
    Task* (*openOptions)(Task* title);      // the options, kind 3
    void (*writeSystem)();                  // the system-data write at quit
    void (*requestQuit)();
    void (*playSe)(uint32_t id);            // 0 decide, 3 cursor
};
// Null restores every call.
void partTitleSetHooksForTest(const PartTitleHooks* hooks);

// Tests: the running title's state, or -1 / false when there is none.
struct PartTitleView {
    int32_t step;
    int32_t cursor;
    int32_t zone;
    int32_t choice;
    bool menuActive;
    bool menuMode;
    bool entranceRunning;
    float idle;
    float fade;
    float entryX[kTitleEntries];  // element centres where they are drawn
    float entryY[kTitleEntries];
    uint32_t entryFlags[kTitleEntries];  // bit 0 greyed, bit 1 hidden
};
bool partTitleView(PartTitleView* view);
