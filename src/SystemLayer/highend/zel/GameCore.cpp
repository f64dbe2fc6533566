/*
 * Builds the frame's task tree and supplies callbacks that run in it. CreateGameCorePhases
 * allocates the phase block and creates the phase tasks; draw callbacks then hang beneath a phase,
 * which selects its mode and layer before they run. Higher priorities run first, so the numbers
 * set the frame's order, from the window tick at -1 down to multimedia at -200000. The shared
 * state is gGameCore, and until it is set a draw registration returns null. The Window and
 * Multimedia tasks do their setup on the create message.
 */
#include "SystemLayer/highend/zel/GameCore.h"

#include <cstring>

#include "DeviceLayer/FrameRate.h"
#include "DeviceLayer/MkPad.h"
#include "SystemLayer/highend/loader/ScriptLoader.h"
#include "SystemLayer/highend/zel/ActorModule.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr uint32_t kPhaseKind = 70000;
constexpr uint32_t kStandingKind = kTaskKindRootGroup;                      // 80000
constexpr uint32_t kDrawOptions = kTaskOptNoCreateMsg | kTaskOptNoKillMsg;  // 24
constexpr int32_t kFirstAmongSiblings = 2147483647;

// PrimSetMode's mode argument.
constexpr int32_t k3D = 0;
constexpr int32_t k2D = 1;
constexpr int32_t kNoMode = -1;  // the phase records nothing of its own

// Table order is not run order: DrawSolidBG stands before DrawSolidEdge in the table, yet at -1500
// it runs after DrawSolidEdge at -1100.
struct PhaseRow {
    const char* name;
    int32_t priority;
    int32_t mode;
    int32_t layer;
};

// In the order of the memGameCore words, which is also the order of creation.
constexpr PhaseRow kPhases[kGameCorePhaseCount] = {
    {"IsmAnmStart", -10, kNoMode, 0},  {"IsmAnmEnd", -999, kNoMode, 0},
    {"FaceAnmStart", -10, kNoMode, 0}, {"FaceAnmEnd", -998, kNoMode, 0},
    {"DrawShadow", -1000, kNoMode, 0}, {"DrawSolidBG", -1500, k2D, 0},
    {"DrawSolidEdge", -1100, k3D, 1},  {"DrawSolid", -2000, k3D, 2},
    {"DrawEffect", -3000, k3D, 2},     {"DrawPostEffect", -4000, k2D, 3},
    {"DrawScreen", -5000, k2D, 3},     {"DrawWinFront", -120000, k2D, 4},
};

constexpr char kUnclampedDrawScreenName[] = "UiConf-Draw";

GameCoreWork* gGameCore = nullptr;

// Each phase task's user data is its row; on the step it selects its layer, and its
// registered children run next.
uint32_t PhaseProc(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return 0;
    const uintptr_t row = GetTaskUserData(task);
    // Nothing restores the mode afterwards, so it holds until a later task sets another; a kNoMode
    // phase leaves the previous choice in force.
    if (row < kGameCorePhaseCount && kPhases[row].mode != kNoMode)
        PrimSetMode(kPhases[row].mode, kPhases[row].layer);
    return 0;
}

uint32_t BeginPrimDrawProc(TaskManager*, uint32_t message, Task*) {
    if (message != kTaskMsgStep) return 0;
    gptBeginScreenDraw();
    return 0;
}

Task* Phase(GameCorePhase phase) {
    return gGameCore != nullptr ? gGameCore->phases[phase] : nullptr;
}

// A draw task needs its phase: without one it would stand at the root of the tree and
// run outside every draw phase, so registration before the phases exist is refused.
Task* CreateDrawTask(GameCorePhase phase, const char* name, int32_t priority, TaskCallback callback,
                     uintptr_t userData) {
    Task* parent = Phase(phase);
    if (parent == nullptr) return nullptr;
    return CreateTask(parent, kDrawOptions, name, 0, priority, callback, userData);
}

uint32_t WindowExecProc(TaskManager*, uint32_t message, Task*) {
    // Runs at -900, after the tick that WindowExecMsgProc broadcasts at -1 in the same walk.
    if (message == kTaskMsgStep) wndExecAll(GetFrameRate());
    return 0;
}

uint32_t WindowExecMsgProc(TaskManager*, uint32_t message, Task*) {
    if (message == kTaskMsgStep) wndBroadcastTick();
    return 0;
}

uint32_t WindowRenderProc(TaskManager*, uint32_t message, Task*) {
    if (message != kTaskMsgStep) return 0;
    // Earlier phases leave their own mode and layer selected, so mode and view are set again
    // before the windows record.
    PrimSetMode(k2D, -1);
    PrimSetViewMatrix(nullptr);
    wndDrawAll(GetFrameRate());
    gptFlush();
    return 0;
}

uint32_t WindowTaskProc(TaskManager*, uint32_t message, Task* task) {
    if (message == kTaskMsgCreate) {
        wndSetInputHook(WindowInputBits);
        wndSetSoundHook(WindowSoundHook);
        // Both exec tasks hang from the work root rather than from this task, so that -900 and -1
        // place them ahead of the draw phases, which start at -1000. WindowRender, as a child,
        // waits for the Window task's turn at -100000, after DrawScreen and before DrawWinFront.
        CreateTask(gTaskSystem.workRoot, kDrawOptions, "WindowExec", kStandingKind, -900,
                   WindowExecProc, 0);
        CreateTask(gTaskSystem.workRoot, kDrawOptions, "WindowExecMsg", kStandingKind, -1,
                   WindowExecMsgProc, 0);
        CreateTask(task, kDrawOptions, "WindowRender", kStandingKind, 0, WindowRenderProc, 0);
    } else if (message == kTaskMsgKill) {
        wndFontFree(0);
    }
    return 0;
}

uint32_t MultimediaProc(TaskManager*, uint32_t message, Task*) {
    if (message == kTaskMsgCreate) {
        mmLoadAcfFile(0, "/sound/game.acf");
        // WindowSoundHook asks instance 1 for the system effects, so the number here and there
        // must agree.
        mmInstFile(1, 0, "/sound/SystemSE.acb", 3);
    } else if (message == kTaskMsgStep) {
        const float rate = GetFrameRate();
        mmUpdateSound(rate);
        mmUpdateMOVIE(rate);
        mmDoWork();
    }
    return 0;
}

Task* CreateStanding(const char* name, int32_t priority, TaskCallback callback) {
    return CreateTask(gTaskSystem.workRoot, 0, name, kStandingKind, priority, callback, 0);
}

}  // namespace

GameCoreWork* GetGameCore() {
    return gGameCore;
}

bool CreateGameCorePhases() {
    if (gGameCore != nullptr) return false;
    void* block = MemoryAreas::AllocInterfaceLow(sizeof(GameCoreWork), "memGameCore");
    if (block == nullptr) return false;
    std::memset(block, 0, sizeof(GameCoreWork));
    // Set before the tasks are made, because CreateDrawTask finds its parent through gGameCore.
    // The zeroed handles read as null until each phase is stored.
    gGameCore = static_cast<GameCoreWork*>(block);

    InitActorModule();

    for (uint32_t i = 0; i < kGameCorePhaseCount; ++i) {
        gGameCore->phases[i] = CreateTask(gTaskSystem.workRoot, 0, kPhases[i].name, kPhaseKind,
                                          kPhases[i].priority, PhaseProc, i);
    }

    Task* root = gTaskSystem.workRoot;
    CreateTask(root, 0, "ZelCoreStart", kStandingKind, -6, ZelCoreStartProc, 0);
    CreateTask(root, 0, "ZelCoreEnd", kStandingKind, -99999, ZelCoreEndProc, 0);
    CreateTask(root, 0, "ZelCoreSound", kStandingKind, -199999, ZelCoreSoundProc, 0);
    CreateDrawTask(kPhaseDrawEffect, "ZelExecBegin3D", 0, ZelExecBegin3DProc, 0);
    CreateDrawTask(kPhaseDrawEffect, "ZelExec3D", 0, ZelExec3DProc, 0);
    RegisterDrawScreenTask("ZelExec2D", 0, ZelExec2DProc, 0);
    CreateDrawTask(kPhaseDrawSolidBG, "ZelExecBG", 0, ZelExecBGProc, 0);
    CreateDrawTask(kPhaseDrawWinFront, "ZelExecWinFront", 0, ZelExecWinFrontProc, 0);

    // The largest int32_t priority puts BeginPrimDraw ahead of its siblings, so gptBeginScreenDraw
    // runs before the phase's other callbacks.
    CreateDrawTask(kPhaseDrawSolidBG, "BeginPrimDraw", kFirstAmongSiblings, BeginPrimDrawProc, 0);
    RegisterDrawScreenTask("BeginPrimDraw", kFirstAmongSiblings, BeginPrimDrawProc, 0);
    CreateDrawTask(kPhaseDrawWinFront, "BeginPrimDraw", kFirstAmongSiblings, BeginPrimDrawProc, 0);
    return true;
}

Task* RegisterDrawScreenTask(const char* name, int32_t priority, TaskCallback callback,
                             uintptr_t userData) {
    // The zero-filled buffer keeps its terminator because at most kTaskNameSize - 1 characters are
    // copied; a null name becomes empty. The exemption is tested on the cut copy, so the marker
    // must lie wholly within the part kept. An exempt task left at 0 runs after the siblings
    // raised to 1.
    char cut[kTaskNameSize] = {};
    if (name != nullptr) std::strncpy(cut, name, kTaskNameSize - 1);
    if (priority < 1 && std::strstr(cut, kUnclampedDrawScreenName) == nullptr) priority = 1;
    return CreateDrawTask(kPhaseDrawScreen, cut, priority, callback, userData);
}

Task* RegisterDrawSolidBGTask(const char* name, int32_t priority, TaskCallback callback,
                              uintptr_t userData) {
    return CreateDrawTask(kPhaseDrawSolidBG, name, priority, callback, userData);
}

Task* RegisterDrawWinFrontTask(const char* name, int32_t priority, TaskCallback callback,
                               uintptr_t userData) {
    return CreateDrawTask(kPhaseDrawWinFront, name, priority, callback, userData);
}

bool CreateWindowTask() {
    CreateStanding("Window", -100000, WindowTaskProc);
    return true;
}

bool CreateMultimediaTask() {
    CreateStanding("Multimedia", -200000, MultimediaProc);
    return true;
}

bool CreateLumenreelLoaderTask() {
    CreateStanding("LumenreelLoader", -4, LumenreelLoaderProc);
    return true;
}

bool CreateScriptLoaderTask() {
    CreateStanding("ScriptLoader", -5, ScriptLoader);
    return true;
}

uint32_t WindowInputBits(WindowRecord*) {
    const MkPadState* pad = MkPadGetState(0);
    if (pad == nullptr) return 0;
    uint32_t bits = 0;
    if (pad->IsTriggered(MkPadDecideMask)) bits |= 0x1 | 0x4 | 0x10000;
    if (pad->IsHeld(0x10)) bits |= 0x2;
    if (pad->IsHeld(0x1)) bits |= 0x8;
    if (pad->IsHeld(0x2)) bits |= 0x10;
    if (pad->IsTriggered(MkPadCancelMask)) bits |= 0x20000;
    // The trigger is tested only inside the repeat branch. While pad bit 0x1 is held and
    // repeating, it contributes 0x8 and 0x100, together 0x108; on a frame that also reports it
    // triggered, 0x4000 makes that 0x4108.
    if (pad->IsRepeated(0x1)) {
        bits |= 0x100;
        if (pad->IsTriggered(0x1)) bits |= 0x4000;
    }
    if (pad->IsRepeated(0x2)) {
        bits |= 0x200;
        if (pad->IsTriggered(0x2)) bits |= 0x8000;
    }
    if (pad->IsRepeated(0x100) || pad->IsRepeated(0x4)) bits |= 0x1000;
    if (pad->IsRepeated(0x200) || pad->IsRepeated(0x8)) bits |= 0x2000;
    return bits;
}

uint32_t WindowSoundHook(uint32_t id, uint32_t) {
    constexpr uint32_t kLastSystemEffect = 8;
    // The id is unsigned, so a negative number converted to it becomes large and takes this exit
    // too.
    if (id > kLastSystemEffect) return id;
    return static_cast<uint32_t>(mmGetSystemEffectHandle(1, static_cast<int32_t>(id)));
}

float GetFrameRate() {
    return gfxGetFrameRate();
}
