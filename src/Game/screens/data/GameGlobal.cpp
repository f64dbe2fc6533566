/*
 * Keeps one task whose work block holds the textures and loading animation that screens share, and
 * decides when an award is unlocked. Creating the task queues the loads, its step messages poll
 * them until the state becomes ready, and its kill message frees them. The getters reach the work
 * through a single task pointer, so before creation and after the kill they answer null or false.
 * The award part shares nothing with the task and asks the game database whether a completion is
 * reached.
 */
#include "Game/screens/data/GameGlobal.h"

#include "DeviceLayer/Achievements.h"
#include "Game/screens/data/GameDatabase.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"

namespace {

constexpr const char* kCommonPath = "/GLOBAL/COMMON.tid";
constexpr const char* kNumberPath = "/GLOBAL/NUMBER.tid";
constexpr const char* kLoadingPath = "/GLOBAL/LOADING.CL3";
// How the screens queue their loads.
constexpr int32_t kLoadPriority = 2;

Task* gTask = nullptr;
// Null selects TrophyUnlock.
AwardUnlockFn gUnlock = nullptr;

GameGlobalWork* Work() {
    return gTask != nullptr ? reinterpret_cast<GameGlobalWork*>(GetTaskUserData(gTask)) : nullptr;
}

// Queues a texture slot's file unless the slot holds a texture.
void LoadTexture(GameGlobalWork* work, uint32_t slot, const char* path) {
    if (work->textures[slot] == nullptr)
        work->textures[slot] = gptCreateTextureLoadTid(kGameGlobalArchive, path, nullptr,
                                                       kLoadPriority, 0, 1);
}

// A texture whose load failed will never be ready: its slot lets it go and stays
// empty, so the screens draw no picture from it and the loads can end.
void DropFailedTexture(GameGlobalWork* work, uint32_t slot) {
    GptTexture*& texture = work->textures[slot];
    if (texture == nullptr || !gptIsTextureFailed(texture)) return;
    gptReleaseTexture(texture);
    texture = nullptr;
}

// Has a side effect: failed textures are dropped while polling, so one bad file can't hold the
// state at loading. It returns at the first unfinished load, leaving later slots to a later step.
bool IsBusy(GameGlobalWork* work) {
    if (work->loading != nullptr && !lrlIsLoadEnd(work->loading)) return true;
    for (uint32_t slot = 0; slot < kGameGlobalTextureSlots; ++slot) {
        DropFailedTexture(work, slot);
        if (work->textures[slot] != nullptr && !gptIsTextureReady(work->textures[slot]))
            return true;
    }
    return false;
}

uint32_t Create(Task* task) {
    auto* work = static_cast<GameGlobalWork*>(
        MemoryAreas::AllocInterfaceLow(sizeof(GameGlobalWork), "GAME_GLOBAL"));
    // gTask is still null here, so after a failed allocation the getters keep answering "none".
    if (work == nullptr) return 1;
    SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
    gTask = task;
    LoadTexture(work, kGameGlobalCommon, kCommonPath);
    if (work->loading == nullptr)
        work->loading = lrlLoad(kGameGlobalArchive, kLoadingPath, kLoadPriority, false, true);
    LoadTexture(work, kGameGlobalNumber, kNumberPath);
    return 0;
}

// The cases fall through, so a single step can go from start to ready when no load is pending.
// Ready is final: the loads are not polled again.
void Step(GameGlobalWork* work) {
    switch (work->state) {
        case kGameGlobalStateStart:
            work->state = kGameGlobalStateQueued;
            [[fallthrough]];
        case kGameGlobalStateQueued:
            work->state = kGameGlobalStateLoading;
            [[fallthrough]];
        case kGameGlobalStateLoading:
            if (!IsBusy(work)) work->state = kGameGlobalStateReady;
            break;
        default:
            break;
    }
}

void Destroy(Task* task) {
    auto* work = reinterpret_cast<GameGlobalWork*>(GetTaskUserData(task));
    if (work != nullptr) {
        if (work->loading != nullptr) {
            // The animation is stopped before its work is released.
            lrlStop(work->loading, true);
            lrlRelease(work->loading, 0);
        }
        for (GptTexture* texture : work->textures)
            if (texture != nullptr) gptReleaseTexture(texture);
        MemoryAreas::FreeInterface(work);
    }
    SetTaskUserData(task, 0);
    // gameGlobalCreate may have started another task since; killing the older one must not clear
    // the newer one's pointer.
    if (gTask == task) gTask = nullptr;
}

uint32_t gameGlobalProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate:
            return Create(task);
        case kTaskMsgStep:
            if (GameGlobalWork* work = Work()) Step(work);
            return 0;
        case kTaskMsgKill:
            Destroy(task);
            return 0;
        default:
            return 0;
    }
}

}  // namespace

void gameGlobalCreate() {
    gTask = nullptr;
    CreateTask(gTaskSystem.workRoot, 0, "GameGlobal", 0, 0, gameGlobalProc, 0);
}

// May return a texture that is still loading; only a failed one, an empty slot or a slot out of
// range gives null.
GptTexture* gameGlobalTexture(uint32_t slot) {
    GameGlobalWork* work = Work();
    if (work == nullptr || slot >= kGameGlobalTextureSlots) return nullptr;
    GptTexture* texture = work->textures[slot];
    return texture != nullptr && !gptIsTextureFailed(texture) ? texture : nullptr;
}

// Index 0 is the only animation, and it is returned even while still loading.
LrlWork* gameGlobalLoadingAnim(uint32_t index) {
    GameGlobalWork* work = Work();
    return work != nullptr && index == 0 ? work->loading : nullptr;
}

bool gameGlobalIsReady() {
    const GameGlobalWork* work = Work();
    return work != nullptr && work->state == kGameGlobalStateReady;
}

// Ids in the at-once range pass untested, three others need their completion test, and the rest do
// nothing. Grants are not remembered, so repeated calls reach the unlock function again.
void awardAchievementIf(int32_t id) {
    bool granted = false;
    if (id >= kAwardAtOnceFirst && id <= kAwardAtOnceLast) granted = true;
    else if (id == kAwardAllMovies) granted = dbLibMovieAllSeen();
    else if (id == kAwardAllPictures) granted = dbLibPictureAllSeen();
    else if (id == kAwardAllWords) granted = dbDictAllWordsSeen();
    if (granted) (gUnlock != nullptr ? gUnlock : TrophyUnlock)(id);
}

void awardSetUnlockForTest(AwardUnlockFn unlock) {
    gUnlock = unlock;
}
