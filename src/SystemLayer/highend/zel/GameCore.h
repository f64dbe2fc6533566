// The skeleton of the frame's task walk: the engine's draw phases under "gtfWork",
// whose priorities order everything else, the engine core's own tasks, the standing
// tasks of the window system, the multimedia manager and the two loaders, and the
// functions through which other modules register their draw callbacks. Drawing during
// the walk is only recorded into the primitive layers; it reaches GL later.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

// The phase tasks in the order of the memGameCore words.
enum GameCorePhase : uint32_t {
    kPhaseIsmAnmStart,
    kPhaseIsmAnmEnd,
    kPhaseFaceAnmStart,
    kPhaseFaceAnmEnd,
    kPhaseDrawShadow,
    kPhaseDrawSolidBG,
    kPhaseDrawSolidEdge,
    kPhaseDrawSolid,
    kPhaseDrawEffect,
    kPhaseDrawPostEffect,
    kPhaseDrawScreen,
    kPhaseDrawWinFront,
    kGameCorePhaseCount,
};

// The block of phase handles, allocated once from the interface heap and never freed.
struct GameCoreWork {
    Task* phases[kGameCorePhaseCount];
};

// Null until CreateGameCorePhases has made the block.
GameCoreWork* GetGameCore();

// Creates the phases, the engine core's tasks and the BeginPrimDraw tasks; false when
// they exist already or the block cannot be allocated.
bool CreateGameCorePhases();

// Draw registration: a task with options 24 (no create and no kill message), kind 0,
// under the named phase. Under "DrawScreen" the name is cut to 23 characters and a
// priority below 1 becomes 1, unless the name holds "UiConf-Draw". Null before the
// phases exist.
Task* RegisterDrawScreenTask(const char* name, int32_t priority, TaskCallback callback,
                             uintptr_t userData);
Task* RegisterDrawSolidBGTask(const char* name, int32_t priority, TaskCallback callback,
                              uintptr_t userData);
Task* RegisterDrawWinFrontTask(const char* name, int32_t priority, TaskCallback callback,
                               uintptr_t userData);

// The standing tasks under "gtfWork" (options 0, kind 80000); each returns true.
bool CreateWindowTask();           // "Window", -100000
bool CreateMultimediaTask();       // "Multimedia", -200000
bool CreateLumenreelLoaderTask();  // "LumenreelLoader", -4
bool CreateScriptLoaderTask();     // "ScriptLoader", -5

struct WindowRecord;

// The window system's input hook: the window input bits of the pad state of port 0
// (the window is not read).
uint32_t WindowInputBits(WindowRecord* window);
// The window system's sound hook: ids 0 to 8 play that system effect of sound instance
// 1 and answer its handle; any other id plays nothing and is answered unchanged. The
// argument is not used.
uint32_t WindowSoundHook(uint32_t id, uint32_t argument);

// A coordinate of the handheld's 960 x 544 screen on the 1920 x 1080 virtual screen.
inline float ScaleScreenCoord(float value) {
    return value * 2.0f;
}

// The averaged frames per second of the graphics device, which the per-frame updates
// pass on as the current frame rate.
float GetFrameRate();
