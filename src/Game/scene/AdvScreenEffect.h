// The screen effect: a colour filter faded in and out over groups of what is drawn, a
// tint (a monochrome picture in the global tint colour) or a white filter. The manager
// "AdvScreenEffectManage" keeps five channels, each a level (0..1) and a delay that
// runs before the level moves: the pictures draw through channel 0, the characters
// through channels 2 and 3, and the engine's own draw phases through channel 4 by the
// three "AdvScreenEffect" draw tasks. Scripts drive it through the system command.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvDisplayParam.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/TaskManager.h"

constexpr uint32_t kAdvScreenEffectChannels = 5;
constexpr uint32_t kAdvScreenEffectFades = 2 * kAdvScreenEffectChannels;

// Filter modes.
enum : uint32_t {
    kAdvScreenEffectNone = 0,
    kAdvScreenEffectTint = 1,
    kAdvScreenEffectWhite = 2,
};

// The manager's work. The ten curves come first after the task, as the batch runner's
// busy test reads them: channel i's level is fades[2 i], its delay fades[2 i + 1].
struct AdvScreenEffectManageWork {
    Task* task;
    AdvTween fades[kAdvScreenEffectFades];
    uint32_t mode;  // kAdvScreenEffect*: set by the last fade-in
};
ADV_WORK_OPENS_WITH_TASK(AdvScreenEffectManageWork);

// The work of an "AdvScreenEffect" draw task.
struct AdvScreenEffectDraw {
    Task* task;
    Task* startHook;
    Task* endHook;
    uint8_t mode;
    float level;
    uint8_t drawn;  // the start hook requested a filter this frame
};

// The "AdvScreenEffectManage" task under parent (null: the work root).
Task* advScreenEffectManageCreate(Task* parent, uint32_t id);
// The manager's work, or null.
AdvScreenEffectManageWork* advScreenEffectManageGetWork();
// The three "AdvScreenEffect" tasks under the manager and their draw hooks.
void advScreenEffectHookDraw();
// Starts a fade of one channel (5 or more: nothing): mode 0 towards 0, 1 tint and 2
// white towards 1, over fade seconds once delay seconds have passed. A time that is not
// a finite number counts as 0.
void advScreenEffectSetFade(uint32_t mode, uint32_t channel, float fadeSeconds,
                            float delaySeconds);
// Per frame: the delays, then the levels whose delay has ended; the draw tasks take the
// mode and channel 4's level.
void advScreenEffectManageUpdate();
// Prepares the renderer and requests the filter of the channel for the draws that follow.
void advScreenEffectDrawChannel(uint32_t channel);
// Flushes the drawing since the request, in greyscale when a tint was requested.
void advScreenEffectFlush();
// True while the last request asked for the tint's greyscale.
bool advScreenEffectGetGreyscale();
// Channel i's level now (0 for no manager or channel).
float advScreenEffectGetLevel(uint32_t channel);
// Every curve of the five channels back to zero; the mode stays.
void advScreenEffectReset();
// The mode and the five levels' end values (24 bytes at the region).
void advScreenEffectCaptureState(AdvStateSnapshot* snapshot);
// The mode and each level as a constant at its stored value; the delays are left alone.
void advScreenEffectRestoreState(AdvStateSnapshot* snapshot);
// Clears a name table that this program never makes: nothing happens.
void advClearNameRecordTable(void* table);
