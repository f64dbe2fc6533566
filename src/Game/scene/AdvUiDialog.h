// The dialogs a running scene shows: thin tasks over the game's message window and
// yes/no window (the game's event handler opens them as the novel process's children
// 16 and 17), the plain built-in message and yes/no dialogs of the engine's default
// handler, the task over the name-entry window (UI kind 6 of the interface) and the
// replay of a backlog line's voice.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

struct AdvStateSnapshot;
struct ConfParam;

// The 34-word block of the built-in yes/no dialog: two 64-byte labels, then these.
constexpr uint32_t kAdvUiConfParamWords = 34;
constexpr uint32_t kAdvUiConfCancelAnswer = 32;   // the answer cancel gives; 0 ignores cancel
constexpr uint32_t kAdvUiConfInitialChoice = 33;  // 1 yes, -1 no, 0 none

// Words of the message dialog's options.
constexpr uint32_t kAdvUiSimpleTimeoutWord = 2;  // milliseconds; 0 none

// "AdvCstmUiSimple" (task kind = id) with the game's message window over the message
// (none without one); the options, when given, carry the time-out.
Task* AdvCstmUiSimple(Task* parent, uint32_t id, const char* message, const int32_t* options);
// True once the message window has closed (also without one).
bool advCstmUiSimpleWait(Task* task, uint32_t keyMask, int32_t touchClose);

// "AdvUiConf" (task kind = id) with the game's yes/no window; the caller's 25 words,
// when given, replace the defaults.
Task* AdvUiConf(Task* parent, uint32_t id, const char* question, const ConfParam* param);
// 0 while open, else the answer; -1 without task or work.
int32_t advUiConfGetAnswer(Task* task);
// Closes the window a dialog task holds; the task then ends.
void advUiCloseWindow(Task* task);

// "AdvUiNameEntry" (task kind = kind) over the name-entry window. Back ends the scene.
Task* AdvUiNameEntry(Task* parent, uint32_t kind);

// The built-in dialogs: "AdvUiSimpleDefault" with the message in the given font (slot,
// height; 0 and 0 when null), "AdvUiConfDefault" with the 34-word block (null: cancel
// answers -1, no initial choice).
Task* advUiSimpleDefaultCreate(Task* parent, uint32_t id, const char* message,
                               const int32_t* font);
Task* advUiConfDefaultCreate(Task* parent, uint32_t id, const char* question,
                             const int32_t* param);

// Plays voice slot 0..3 of the entry when its id is 1 or more; -1.
int32_t advBackLogPlayVoice(AdvStateSnapshot* entry, int32_t slot);
