/*
 * Keeps the scene's shared textures in a slot array that belongs to the work block of one task.
 * Creating the task allocates the block and publishes it through gResource; a later call allocates
 * the array, and loads then fill its slots one by one. Each entry point that uses the slots goes
 * through State(), so without a task it fails or answers null. Killing the task releases the
 * textures, then the array, then the block.
 */
#include "Game/scene/AdvSceneResource.h"

#include <cstring>
#include <new>

#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TexturePool.h"

namespace {

constexpr char kTaskName[] = "Resource";
constexpr char kSlotsName[] = "ADV_GLOBAL_TEXTURE";

struct AdvResourceState {
    uint32_t reserved;
    GptTexture** slots;  // "ADV_GLOBAL_TEXTURE"; null until allocated
    uint32_t count;
};

// Set by the task's create message once its block exists, and cleared by its kill message.
Task* gResource = nullptr;

AdvResourceState* State() {
    return gResource ? reinterpret_cast<AdvResourceState*>(GetTaskUserData(gResource)) : nullptr;
}

// Every slot's texture released once, then the array freed.
void ReleaseSlots(AdvResourceState* state) {
    if (!state->slots) return;
    for (uint32_t i = 0; i < state->count; ++i)
        if (state->slots[i]) gptReleaseTexture(state->slots[i]);
    MemoryAreas::FreeInterface(state->slots);
    state->slots = nullptr;
    state->count = 0;
}

uint32_t ResourceProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvResourceState), kTaskName);
            if (!block) return 1;
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(new (block) AdvResourceState{}));
            gResource = task;
            return 0;
        }
        case kTaskMsgKill: {
            // Cleared before anything is released, so State() answers null from here on and no
            // caller reaches a half-released array.
            if (gResource == task) gResource = nullptr;
            auto* state = reinterpret_cast<AdvResourceState*>(GetTaskUserData(task));
            SetTaskUserData(task, 0);
            if (!state) return 0;
            ReleaseSlots(state);
            MemoryAreas::FreeInterface(state);
            return 0;
        }
        default:
            return 0;
    }
}

struct PartsFile {
    uint32_t slot;
    const char* path;
};
constexpr PartsFile kPartsFiles[] = {
    {kAdvTextureIcon, "/ADV/PARTS/ICON.tid"},
    {kAdvTextureTalk, "/ADV/PARTS/TALK.tid"},
    {kAdvTextureMenu, "/ADV/PARTS/MENU.tid"},
};

}  // namespace

Task* advResourceCreate(Task* parent, uint32_t id) {
    if (gResource) return gResource;
    if (!parent) parent = gTaskSystem.workRoot;
    return CreateTask(parent, 0, kTaskName, id, 0, ResourceProc, 0);
}

bool advResourceAllocSlots(const uint32_t* count) {
    AdvResourceState* state = State();
    if (!state || !count || *count == 0) return false;
    // An existing array keeps its size whatever count is asked for: with 4 slots present, a
    // request for 8 answers true and the array stays at 4.
    if (state->slots) return true;
    const size_t bytes = sizeof(GptTexture*) * *count;
    void* block = MemoryAreas::AllocInterfaceLow(bytes, kSlotsName);
    if (!block) return false;
    // A null entry is what marks a slot as empty, both for loading and for release.
    std::memset(block, 0, bytes);
    state->slots = static_cast<GptTexture**>(block);
    state->count = *count;
    return true;
}

bool advResourceLoadSlot(uint32_t slot, int32_t archive, const char* path) {
    AdvResourceState* state = State();
    if (!state || !state->slots || slot >= state->count || !path) return false;
    // Loading over a filled slot would lose the only pointer to its texture, so the call succeeds
    // without looking at the path.
    if (state->slots[slot]) return true;
    state->slots[slot] = gptCreateTextureLoadTid(archive, path, nullptr, 2, 0, 1);
    return state->slots[slot] != nullptr;
}

GptTexture* advResourceGetTexture(uint32_t slot) {
    const AdvResourceState* state = State();
    if (!state || !state->slots || slot >= state->count) return nullptr;
    return state->slots[slot];
}

bool advResourceLoadParts() {
    const uint32_t count = kAdvTextureSlotCount;
    if (!advResourceAllocSlots(&count)) return false;
    bool all = true;
    // The load stands left of &&, so it runs even after an earlier failure: if the first file
    // fails, the other two are still tried and the result is false.
    for (const PartsFile& file : kPartsFiles)
        all = advResourceLoadSlot(file.slot, kAdvPartsArchive, file.path) && all;
    return all;
}
