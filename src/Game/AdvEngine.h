// The novel engine's start-up and the two ways into a scene. The game system calls
// AdvGameInit once while it starts: the engine's global data, the two save images, the
// variable working set, the input bindings and the backlog are made, the standing task
// "AdvEngine" with its three managers starts, the novel database, the game's script
// commands, host callbacks, page hook and UI-request executor are installed, and the
// start-up scripts that fill the database begin to run. A story part then starts a
// novel process with AdvGameStart (a new scene) or AdvGameResume (the game save image).
#pragma once

#include <cstdint>

#include "Game/AdvEngineParams.h"
#include "SystemLayer/highend/zel/TaskManager.h"

struct AdvBlackoutManageWork;
struct AdvScreenEffectManageWork;

// Task ids of the engine task's children.
enum : uint32_t {
    kAdvEngineStartup = 1,       // "AdvStartupManage", while start-up scripts run
    kAdvEngineScreenEffect = 2,  // AdvScreenEffectManage
    kAdvEngineBlackout = 3,      // AdvBlackoutManage
    kAdvEngineSe = 4,            // AdvSeManage
};

// The sound-effect groups of AdvSeManage.
constexpr uint32_t kAdvEngineSeGroups = 16;

// The script ids that AdvGameInit looks up in the game's script table and runs as
// start-up scripts, in this order, from the story archive.
constexpr uint32_t kAdvStartupFirstId = 1;
constexpr uint32_t kAdvStartupLastId = 6;
constexpr uint32_t kAdvStartupArchive = 5;

// The game's tint colour of the screen effect's tint mode.
constexpr uint32_t kAdvGameTint[3] = {137, 116, 100};

// The whole start-up, in its order. Called once.
void AdvGameInit();
// The engine's part of it, from the parameters: global data, save images, working set,
// input bindings and touch tasks, backlog, the "AdvEngine" task. A part that cannot be
// allocated prints its message and stays absent; the rest goes on.
void advEngineInit(const AdvEngineInitParams& params);

// A novel process under the parent (the work root when null) that plays the script at
// the name; the process task, or null when it cannot be made or the engine's global
// data or save images are missing. A compiled scene still present (a positive batch
// counter) keeps its pages and position.
Task* AdvGameStart(Task* parent, uint32_t scriptId, const char* name, bool loadGlossary);
// A novel process that resumes the game save image; false when it cannot be made, the
// engine's global data or save images are missing, or the load snapshot cannot be made
// (then no process is left and nothing is pending).
bool AdvGameResume(Task* parent);

// One frame of the engine task's own steps, which it runs before its managers:
// character picture loads, the blackout layers (held while a picture loads), then,
// once nothing loads, the camera word of the first picture, the characters' motion
// and the screen effect; the sound channels and the in-novel movie always.
void advEngineFrameUpdate();

// The engine task, or null.
Task* advEngineGetTask();
// The work of the engine task's child 3 or 2, or null.
AdvBlackoutManageWork* advEngineGetBlackoutManage();
AdvScreenEffectManageWork* advEngineGetScreenEffectManage();
// The face pass option of the engine's work record (0 without the engine task).
uint8_t advEngineGetCharaFaceFlag();
// True while the start-up scripts' manager exists.
bool advEngineIsStartupRunning();
