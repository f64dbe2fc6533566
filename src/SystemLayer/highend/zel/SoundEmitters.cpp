/*
 * Tracks playing sounds in a hash table keyed by sound handle, together with groups of equal cues
 * registered since the last pass. RegisterEmitter fills both; UpdateActorSoundEmitters then scales
 * and empties the groups and removes the entries whose sound no longer plays. The stop functions
 * only stop sounds and leave their entries for that pass. All state hangs off one list that exists
 * between InitSoundEmitters and ShutdownSoundEmitters; outside that time the calls do nothing or
 * answer with null, 0, false or kEmitterFull.
 */
#include "SystemLayer/highend/zel/SoundEmitters.h"

#include <cstdint>
#include <cstdlib>

#include "SystemLayer/highend/zel/HashTable.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"

namespace {

constexpr uintptr_t kNoBank = UINTPTR_MAX;  // the key of an empty group
// Equals cue -1 as unsigned, which RegisterEmitter never puts in a group, so no real group has
// this key.
constexpr uint32_t kNoCue = UINT32_MAX;

// Copies of one cue of one bank registered since the last pass.
struct CueGroup {
    // The bank handle's address as a number; it is only compared, never followed.
    uintptr_t bank;
    uint32_t cue;
    // Not lowered when a member leaves the table before the pass, so the others are still scaled
    // by the full count.
    uint32_t count;
    int32_t first;  // node index, -1 when empty
    int32_t last;
};

// One member of a cue group. It names its emitter by handle, so an emitter that left
// the table meanwhile is simply not found.
struct CueNode {
    uint32_t handle;
    int32_t next;  // -1 at the end
};

// groups and nodes each have capacity elements, of which the first groupCount and nodeCount are in
// use. Nodes are handed out in order and given back only all together, by ClearCueGroups.
struct SoundEmitterList {
    HashTable table;
    CueGroup* groups;
    int32_t groupCount;
    CueNode* nodes;
    int32_t nodeCount;
    int32_t capacity;
};

SoundEmitterList* gList = nullptr;

// Every group back to its empty key, and no node in use.
void ClearCueGroups(SoundEmitterList* list) {
    for (int32_t i = 0; i < list->capacity; ++i)
        list->groups[i] = {kNoBank, kNoCue, 0, -1, -1};
    list->groupCount = 0;
    list->nodeCount = 0;
}

// Appends the handle to the group of its bank and cue, starting one when there is none.
int32_t AddEmitterToCueGroup(SoundEmitterList* list, uintptr_t bank, uint32_t cue,
                             uint32_t handle) {
    // Removing an emitter does not free its node, so this counts registrations since the last
    // pass: with capacity 29, a thirtieth grouped sound is refused.
    if (list->nodeCount >= list->capacity) return kEmitterFull;
    CueGroup* group = nullptr;
    for (int32_t i = 0; i < list->groupCount; ++i)
        if (list->groups[i].bank == bank && list->groups[i].cue == cue) group = &list->groups[i];
    if (group == nullptr) {
        if (list->groupCount >= list->capacity) return kEmitterFull;
        group = &list->groups[list->groupCount++];
        *group = {bank, cue, 0, -1, -1};
    }
    const int32_t node = list->nodeCount++;
    list->nodes[node] = {handle, -1};
    // Appending at the tail keeps registration order; last is -1 only for a group just started.
    if (group->last >= 0)
        list->nodes[group->last].next = node;
    else
        group->first = node;
    group->last = node;
    ++group->count;
    return kEmitterRegistered;
}

// The emitter's joint is still the one it was registered with.
bool EmitterJointIsCurrent(const SoundEmitter* emitter) {
    return IsJointLive(emitter->joint) &&
           GetJointGeneration(emitter->joint) == emitter->jointGeneration;
}

// Stops the playing sounds whose kind shares a sound-type bit with kindMask and that match
// accepts. The extra kEmitterKindMask keeps the positional and follow bits out of the test: kind
// 0xA against mask 0x9 shares only 0x8, which is masked away, so it isn't stopped.
template <typename Match>
void StopMatching(uint32_t kindMask, Match match) {
    if (gList == nullptr) return;
    for (int32_t slot = 0; slot < gList->capacity; ++slot) {
        const SoundEmitter* emitter = GetEmitterAt(slot);
        if (emitter == nullptr || (emitter->kind & kindMask & kEmitterKindMask) == 0 ||
            !match(emitter))
            continue;
        mmHandle* handle = mmHandleFromId(emitter->handle);
        if (mmHandleIsPlaying(handle)) mmHandleStop(handle);
    }
}

}  // namespace

void InitSoundEmitters(int32_t entrySize, int32_t requestedCount) {
    if (gList != nullptr || entrySize < static_cast<int32_t>(sizeof(SoundEmitter)) ||
        requestedCount < 1)
        return;
    auto* list = static_cast<SoundEmitterList*>(std::calloc(1, sizeof(SoundEmitterList)));
    if (list == nullptr) return;
    if (list->table.Create(static_cast<uint32_t>(entrySize),
                           static_cast<uint32_t>(requestedCount)) != 0) {
        std::free(list);
        return;
    }
    // Taken from the table, which may round the request up (26 becomes 29), so that the group and
    // node arrays cover as many sounds as the table can hold.
    list->capacity = static_cast<int32_t>(list->table.GetCapacity());
    list->groups =
        static_cast<CueGroup*>(std::calloc(static_cast<size_t>(list->capacity), sizeof(CueGroup)));
    list->nodes =
        static_cast<CueNode*>(std::calloc(static_cast<size_t>(list->capacity), sizeof(CueNode)));
    if (list->groups == nullptr || list->nodes == nullptr) {
        // Either pointer may be null here, which free accepts.
        std::free(list->groups);
        std::free(list->nodes);
        list->table.Release();
        std::free(list);
        return;
    }
    // Needed after calloc, because a zero in first or last would be a valid node index and not the
    // -1 that means empty.
    ClearCueGroups(list);
    // Set last, so the other functions never see a list that is only partly built.
    gList = list;
}

void ShutdownSoundEmitters() {
    if (gList == nullptr) return;
    gList->table.Release();
    std::free(gList->groups);
    std::free(gList->nodes);
    std::free(gList);
    gList = nullptr;
}

int32_t RegisterEmitter(uint32_t kind, int32_t joint, int32_t group, uint32_t handle) {
    if (gList == nullptr) return kEmitterFull;
    // Stores the joint's present generation, so that later checks can tell this joint from another
    // that reuses its index.
    const SoundEmitter entry = {kind, GetJointGeneration(joint), joint, group, handle, 1.0f};
    const int32_t inserted = gList->table.Insert(handle, &entry);
    // Insert's non-zero answer is passed on unchanged, so its codes have to agree with
    // kEmitterKnown and kEmitterFull.
    if (inserted != 0) return inserted;
    if (FindEmitter(handle) == nullptr) return kEmitterFull;
    mmHandle* sound = mmHandleFromId(handle);
    const uintptr_t bank = reinterpret_cast<uintptr_t>(mmHandleGetAcbHandle(sound));
    const int32_t cue = mmHandleGetCueId(sound);
    // Without a bank or a cue id there is nothing to compare copies by; the emitter stays
    // registered but is never turned down as part of a group.
    if (bank == 0 || cue == -1) return kEmitterRegistered;
    return AddEmitterToCueGroup(gList, bank, static_cast<uint32_t>(cue), handle);
}

void SetEmitterPositional(uint32_t handle, int32_t /*joint*/, bool follow) {
    SoundEmitter* emitter = FindEmitter(handle);
    if (emitter == nullptr) return;
    emitter->kind |= kEmitterPositional;
    if (follow) emitter->kind |= kEmitterFollowsJoint;
}

void SetEmitterVolume(uint32_t handle, float volume, int32_t fade) {
    SoundEmitter* emitter = FindEmitter(handle);
    // A handle that is not registered leaves the sound's own volume untouched as well.
    if (emitter == nullptr) return;
    emitter->volume = volume;
    mmHandleSetVolume(mmHandleFromId(handle), volume, fade);
}

// The joint check comes before the owner lookup, because a reused index would give the owner of an
// unrelated joint. Sounds whose joint is gone are therefore not reached here, while
// StopGroupEmitters still finds them through the group stored at registration.
void StopOwnerEmitters(const void* owner, uint32_t kindMask) {
    StopMatching(kindMask, [owner](const SoundEmitter* emitter) {
        return EmitterJointIsCurrent(emitter) && GetJointOwner(emitter->joint) == owner;
    });
}

void StopGroupEmitters(int32_t group, uint32_t kindMask) {
    StopMatching(kindMask,
                 [group](const SoundEmitter* emitter) { return emitter->group == group; });
}

void ApplyCueGroupVolumes() {
    if (gList == nullptr) return;
    for (int32_t g = 0; g < gList->groupCount; ++g) {
        const CueGroup& group = gList->groups[g];
        // A cue that was started once keeps its volume.
        if (group.count < 2) continue;
        const float f = 1.0f / static_cast<float>(group.count);
        int32_t steps = gList->nodeCount;  // a chain is never longer than the nodes in use
        for (int32_t n = group.first; n >= 0 && steps-- > 0; n = gList->nodes[n].next) {
            SoundEmitter* emitter = FindEmitter(gList->nodes[n].handle);
            if (emitter == nullptr) continue;
            mmHandle* sound = mmHandleFromId(emitter->handle);
            // The factor is 1.3 / n: two copies at volume 0.8 each drop to 0.8 x 0.65 = 0.52.
            emitter->volume = mmHandleGetVolume(sound) * (f * 0.3f + f);
            mmHandleSetVolume(sound, emitter->volume, 0);
        }
    }
    // Emptying the groups makes the reduction happen once per member; kept groups would be turned
    // down again at each pass.
    ClearCueGroups(gList);
}

bool FollowEmitterJoint(SoundEmitter* emitter) {
    if (emitter == nullptr) return false;
    // Both bits must be set; a positional emitter that doesn't follow its joint answers false.
    const uint32_t follows = kEmitterPositional | kEmitterFollowsJoint;
    if ((emitter->kind & follows) != follows) return false;
    return EmitterJointIsCurrent(emitter);
}

int32_t GetEmitterCapacity() {
    // Without a list this is 0, so a loop over the slots runs no rounds.
    return gList != nullptr ? gList->capacity : 0;
}

SoundEmitter* GetEmitterAt(int32_t slot) {
    if (gList == nullptr) return nullptr;
    return static_cast<SoundEmitter*>(gList->table.GetAt(slot));
}

SoundEmitter* FindEmitter(uint32_t handle) {
    if (gList == nullptr) return nullptr;
    return static_cast<SoundEmitter*>(gList->table.Find(handle));
}

void RemoveEmitterAt(int32_t slot) {
    if (gList != nullptr) gList->table.RemoveAt(slot);
}

void UpdateActorSoundEmitters() {
    // Runs ahead of the slot walk, so copies started since the last pass are turned down at the
    // first pass that sees them.
    ApplyCueGroupVolumes();
    const int32_t capacity = GetEmitterCapacity();
    for (int32_t slot = 0; slot < capacity; ++slot) {
        SoundEmitter* emitter = GetEmitterAt(slot);
        if (emitter == nullptr) continue;
        if (mmHandleIsPlaying(mmHandleFromId(emitter->handle)))
            FollowEmitterJoint(emitter);
        else
            RemoveEmitterAt(slot);
    }
}
