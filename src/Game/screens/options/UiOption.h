// The options: one task that the title and the in-game menu start as a child. It
// keeps a copy of the settings block (the configuration block of the system save)
// taken when it starts, shows the category menu with a help bar below, and ends when
// the player leaves the menu: OK applies the settings and saves the system data when
// the block changed, back puts the copy back. The category windows (game, sound,
// voices, key configuration, video) edit the block in place, so every change is heard
// and seen at once and made permanent or undone only when the options close.
#pragma once

#include <cstdint>

#include "Game/AdvConfig.h"

struct Task;
struct TaskManager;
struct WindowRecord;

// The controller's work (interface heap, zero-filled).
struct UiOptionWork {
    Task* task;
    WindowRecord* top;   // the category menu, null until opened and once closed
    WindowRecord* help;  // the help bar
    char helpText[256];
    uint8_t snapshot[kAdvConfigSize];  // the block as the options found it
    int32_t savedStickMode;
    uint8_t stickModeSaved;
    uint32_t state;  // UiOptionState
};

enum UiOptionState : uint32_t {
    kUiOptionStart = 0,
    kUiOptionRunning = 2,
    kUiOptionSaving = 3,  // waiting for the system-data save
    kUiOptionEnded = 5,
};

// The kind of the system-data save the options start as their child.
constexpr uint32_t kUiOptionSaveKind = 1;

// The video choices while the options run: window-size index, screen mode and movie
// resolution, each as found when the options opened (entry) and as chosen.
struct OptionVideoState {
    uint32_t sizeEntry, sizeSelected;  // index into the ten window sizes
    uint32_t modeEntry, modeSelected;  // 0 window, 1 full screen, 2 borderless
    uint16_t movieEntry, movieSelected;
};
constexpr int32_t kOptionResolutionCount = 10;
struct OptionResolution {
    int32_t width, height;
};
// The ten window sizes and, after them, the fallback size.
extern const OptionResolution OptionResolutionTable[kOptionResolutionCount + 1];
// The one record of the program.
OptionVideoState* optionVideoState();
// The primary display's width, read when the options first open (the video window
// shows wider sizes in colour 1 and replaces them by 1280 x 720 when applied).
int32_t optionDesktopWidth();
// Reads it (again).
void optionReadDesktopWidth();

// Creates the task "UiOption" under the parent (the root group for null) with the
// caller's kind word (the title passes 3, the in-game menu 7); the options have
// ended once the child is gone.
Task* UiOptionCreate(Task* parent, uint32_t kind);
uint32_t UiOptionTask(TaskManager* manager, uint32_t message, Task* task);
// The controller's work, or null.
UiOptionWork* uiOptionGetWork(Task* task);

// The block differs from the snapshot in a setting that is saved: volumes, the voice
// entries of the voiced characters (on and volume), the text, auto, skip, effect and
// display bytes but 261 and 270, and the key assignments. False without a block.
bool uiOptionConfigChanged(const uint8_t* snapshot);
// The snapshot back into the block, applied.
void uiOptionConfigRestore(const uint8_t* snapshot);

// The category menu and the help bar (the controller opens both).
WindowRecord* uiOptionTopCreate();
WindowRecord* uiOptionHelpCreate(const char* text);
// The menu's answer: 0 none yet, 1 OK, 2 back.
uint32_t uiOptionTopGetResult(WindowRecord* top);

// The category windows; each finishes when the player leaves it, its result the help
// id of its cursor (strOption entry in the low 16 bits, the character's record index
// in the high 16 bits for the per-character rows).
WindowRecord* uiOptionGameCreate();
WindowRecord* uiOptionAutoSkipCreate();
WindowRecord* uiOptionSoundCreate();
WindowRecord* uiOptionSoundCharaCreate();
WindowRecord* uiOptionVoiceCreate();
WindowRecord* uiOptionVoiceCharaCreate();
WindowRecord* uiOptionKeyConfigCreate();
// Whether the key configuration edits the keyboard's set (else the pad's); the last
// choice stays between openings.
bool optionKeyConfigIsKeyboard();
WindowRecord* uiOptionVideoCreate();

// Stops every playing voice at once.
void optionStopVoices();
// The number of voiced characters the options offer: the table's, at most the 64
// voice entries of the block.
uint32_t optionVoiceCharaCount();
