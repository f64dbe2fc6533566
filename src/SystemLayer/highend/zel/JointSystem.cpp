// The joint pool: start-up and shutdown, creation and destruction with the generation
// stamp, owner lists, flag words, queries, layer channels and owner blocks.
#include "SystemLayer/highend/zel/JointSystem.h"

#include <cstring>

#include "DeviceLayer/AllocHooks.h"
#include "SystemLayer/highend/zel/JointSystemState.h"

// Joints live in one fixed array held by this shared state and are named by index; a record whose
// flags are 0 is free, and creation, counting and the group calls test for that. InitJointSystem
// must succeed before a joint can be created. Creation resets a record, marks it in use and links
// it into its owner's list, which is chained by index; destruction releases the layer slots,
// unlinks, then resets, and so frees the record. Every record reset takes a new generation stamp,
// which tells two uses of one index apart. Layer and owner functions work on blocks handed in by
// the caller.
JointSystemState gJoints;

namespace {

constexpr const char* kJointAllocTag = "Root\\SystemLayer\\highend\\zel\\JointSystem\\JointSystem";

JointAllocFn gAllocate = nullptr;
ScriptJointDestroyedFn gScriptJointDestroyed = nullptr;
JointFreeFn gFree = nullptr;

void LibFreeBlock(void* block) {
    LibFree(block);
}

// One pool block through the installed allocator, else the engine-library allocation;
// null when it cannot be had or is not aligned for what it holds.
void* AllocateBlock(size_t size, size_t alignment) {
    void* block = gAllocate != nullptr ? gAllocate(size) : LibAlloc(size, 0, -1, kJointAllocTag);
    // A block at an address ending in 4, asked for with alignment 8, leaves remainder 4: it goes
    // straight back and the caller sees an ordinary failed allocation.
    if (block != nullptr && reinterpret_cast<uintptr_t>(block) % alignment != 0) {
        gJoints.freeBlocks(block);
        return nullptr;
    }
    return block;
}

void FreeBlock(void* block) {
    if (block != nullptr) gJoints.freeBlocks(block);
}

// The record back to its reset state; the parent layer is kept.
void ResetJointRecord(Joint* joint) {
    // Read out first, because the next statement overwrites the whole record.
    const int32_t parentLayer = joint->parentLayer;
    *joint = Joint{};
    joint->parent = -1;
    joint->parentLayer = parentLayer;
    for (JointLayer& layer : joint->layers) ResetJointLayer(&layer);
    joint->group = -1;
    joint->prevInOwner = -1;
    joint->nextInOwner = -1;
    // Creating and destroying both come through here, so a joint created with stamp 1 leaves stamp
    // 2 when destroyed, and the next use of the record has 3.
    joint->generation = ++gJoints.generation;
}

// The new joint at the tail of its owner's list.
void LinkToOwner(int32_t index, Joint* joint, JointOwner* owner) {
    joint->prevInOwner = owner->lastJoint;
    joint->nextInOwner = -1;
    // An empty list has lastJoint -1, which gives no record, so the first joint only sets the
    // owner's two ends.
    if (Joint* last = JointAt(owner->lastJoint)) last->nextInOwner = index;
    owner->lastJoint = index;
    if (owner->firstJoint == -1) owner->firstJoint = index;
}

// The joint out of its owner's list; its neighbours and the owner's ends close the gap.
void UnlinkFromOwner(int32_t index, Joint* joint) {
    JointOwner* owner = joint->owner;
    if (owner == nullptr) return;
    // With joints 4, 7, 9 in the list, removing 7 makes 4 point on to 9 and 9 back to 4. A sole
    // joint has -1 on both sides, so both owner ends become -1.
    if (Joint* prev = JointAt(joint->prevInOwner)) prev->nextInOwner = joint->nextInOwner;
    if (Joint* next = JointAt(joint->nextInOwner)) next->prevInOwner = joint->prevInOwner;
    if (owner->firstJoint == index) owner->firstJoint = joint->nextInOwner;
    if (owner->lastJoint == index) owner->lastJoint = joint->prevInOwner;
    joint->prevInOwner = -1;
    joint->nextInOwner = -1;
}

// The flag word of SetJointActiveFlags: every bit, less those asked away.
uint32_t ActiveFlagsWord(bool hide, bool freeze, bool stopScript) {
    // Starting from every bit keeps the word nonzero whichever of the three are cleared; a word of
    // 0 would mark the record as free.
    uint32_t flags = kJointFlagsAll;
    if (hide) flags &= ~kJointFlagDraw;
    if (freeze) flags &= ~kJointFlagUpdate;
    if (stopScript) flags &= ~kJointFlagScript;
    return flags;
}

// The values a channel number selects in a layer, and how many there are.
float* ChannelValues(JointLayer* layer, int32_t channel, int* count) {
    *count = 3;
    switch (channel) {
        case kJointChannelRotation: return layer->rotation;
        case kJointChannelScale: return layer->scale;
        case kJointChannelColour: return layer->colour;
        case kJointChannelAlpha: *count = 1; return &layer->alpha;
        case kJointChannelUv: *count = 2; return layer->uv;
        // An unknown channel number falls back to the position; SetLayerChannel marks its change
        // bit by the same rule.
        default: return layer->position;
    }
}

}  // namespace

void ResetJointLayer(JointLayer* layer) {
    *layer = JointLayer{};
    layer->renderState = kJointRenderStateNone;
    layer->axisFlags = kJointAxisX | kJointAxisY | kJointAxisZ;
    // Slots hold indices, so empty has to be -1: 0 is a valid index. Whatever a slot held is
    // forgotten here without being released.
    for (int32_t& slot : layer->slots) slot = -1;
    for (int i = 0; i < 3; ++i) {
        layer->scale[i] = 1.0f;
        layer->colour[i] = 1.0f;
    }
    layer->alpha = 1.0f;
}

// ---- Set-up ----

void SetJointAllocator(JointAllocFn allocate, JointFreeFn free) {
    gAllocate = allocate;
    gFree = free;
}

bool InitJointSystem(const JointSystemConfig& config) {
    // Must come before the state is wiped, or the pointers to an earlier pool's blocks would be
    // lost.
    ShutdownJointSystem();
    gJoints = JointSystemState{};
    if (config.jointCount <= 0 || config.controllerCount <= 0) return false;
    // Chosen before the first allocation because AllocateBlock uses it to return a misaligned
    // block. It stays with the pool, so a later SetJointAllocator does not change how these blocks
    // are freed.
    gJoints.freeBlocks = gAllocate != nullptr && gFree != nullptr ? gFree : LibFreeBlock;
    const size_t joints = static_cast<size_t>(config.jointCount);
    const size_t controllers = static_cast<size_t>(config.controllerCount);
    auto* jointBlock = static_cast<Joint*>(AllocateBlock(joints * sizeof(Joint), alignof(Joint)));
    auto* controllerBlock = static_cast<JointController*>(
        AllocateBlock(controllers * sizeof(JointController), alignof(JointController)));
    auto* ring = static_cast<int32_t*>(AllocateBlock(controllers * sizeof(int32_t), alignof(int32_t)));
    // The three blocks are had together or not at all; FreeBlock skips those that are null.
    if (jointBlock == nullptr || controllerBlock == nullptr || ring == nullptr) {
        FreeBlock(jointBlock);
        FreeBlock(controllerBlock);
        FreeBlock(ring);
        gJoints.freeBlocks = nullptr;
        return false;
    }
    // The blocks hold no objects yet: each record is written whole before it is read.
    std::memset(static_cast<void*>(jointBlock), 0, joints * sizeof(Joint));
    std::memset(static_cast<void*>(controllerBlock), 0, controllers * sizeof(JointController));
    gJoints.joints = jointBlock;
    gJoints.controllers = controllerBlock;
    gJoints.ring = ring;
    gJoints.jointCount = config.jointCount;
    gJoints.controllerCount = config.controllerCount;
    // The reset carries each record's parentLayer over, so the zero fill above supplies its first
    // value.
    ResetAllJoints();
    return true;
}

// Only memory is given back: no slot is released and the destroyed hook is not called. With
// freeBlocks null afterwards, a second call frees nothing.
void ShutdownJointSystem() {
    if (gJoints.freeBlocks != nullptr) {
        FreeBlock(gJoints.joints);
        FreeBlock(gJoints.controllers);
        FreeBlock(gJoints.ring);
    }
    gJoints.joints = nullptr;
    gJoints.controllers = nullptr;
    gJoints.ring = nullptr;
    gJoints.jointCount = 0;
    gJoints.controllerCount = 0;
    gJoints.freeBlocks = nullptr;
}

// ---- Joints ----

void ResetJoint(int32_t index) {
    // Rewrites the record only. A joint in use should go through DestroyJoint, which also releases
    // its slots and takes it out of its owner's list.
    if (Joint* joint = JointAt(index)) ResetJointRecord(joint);
}

void ResetAllJoints() {
    for (int32_t i = 0; i < gJoints.jointCount; ++i) ResetJointRecord(&gJoints.joints[i]);
    for (int32_t i = 0; i < gJoints.controllerCount; ++i) {
        gJoints.controllers[i] = JointController{};
        // Each controller index appears once, in order: three controllers give 0, 1, 2.
        gJoints.ring[i] = i;
    }
    // Set after the loop above, whose resets advance the counter, so the next record reset is
    // stamped 1.
    gJoints.generation = 0;
    gJoints.enableMask = kJointFlagsAll;
    gJoints.ringRead = 0;
    gJoints.ringWrite = 0;
}

int32_t CreateJoint(int32_t index, int32_t group, JointOwner* owner) {
    Joint* joint = JointAt(index);
    // An occupied record is refused, not replaced; the caller must destroy its joint first.
    if (joint == nullptr || joint->flags != 0) return -1;
    ResetJointRecord(joint);
    joint->flags = kJointFlagsAll;
    joint->group = group;
    // The pointer is kept and written through when the joint is unlinked, so the owner block must
    // outlive its joints and stay at the same address.
    joint->owner = owner;
    if (owner != nullptr) LinkToOwner(index, joint, owner);
    return index;
}

int32_t CreateJointInGroup(int32_t group, JointOwner* owner) {
    for (int32_t i = 0; i < gJoints.jointCount; ++i)
        if (gJoints.joints[i].flags == 0) return CreateJoint(i, group, owner);
    return -1;
}

int32_t ActorCreateJoint(int32_t index, int32_t group) {
    const int32_t created = CreateJoint(index, group, nullptr);
    // Set after creation, since the reset in CreateJoint would wipe it. This mode is what makes
    // DestroyJoint call the script hook.
    if (created >= 0) gJoints.joints[created].runMode = kJointRunScript;
    return created;
}

void SetScriptJointDestroyedHook(ScriptJointDestroyedFn hook) {
    gScriptJointDestroyed = hook;
}

void DestroyJoint(int32_t index) {
    Joint* joint = LiveJointAt(index);
    if (joint == nullptr) return;
    // Remembered now because the reset below clears the run mode before the hook is due.
    const bool script = joint->runMode == kJointRunScript;
    for (int32_t layer = 0; layer < kJointLayerCount; ++layer)
        for (int32_t slot = 0; slot < kJointSlotCount; ++slot) ReleaseSlot(joint, layer, slot);
    // A renderable's release message may have destroyed the joint already.
    if (joint->flags == 0) return;
    // Has to precede the reset, which erases the owner and the links that this reads.
    UnlinkFromOwner(index, joint);
    ResetJointRecord(joint);
    // Called last, when the record is already free, so the hook may create a new joint at the same
    // index.
    if (script && gScriptJointDestroyed != nullptr) gScriptJointDestroyed(index);
}

void ActorDestroyJoint(int32_t index) {
    DestroyJoint(index);
}

int32_t DestroyOwnerJoints(JointOwner* owner) {
    if (owner == nullptr) return 0;
    int32_t destroyed = 0;
    // Each destruction frees the first joint, so a list that does not shrink ends here.
    while (LiveJointAt(owner->firstJoint) != nullptr) {
        // Unlinking moves firstJoint on, so a list of 4, 7, 9 is destroyed in that order and
        // answers 3. Joints that fall to a release message in between are not counted.
        DestroyJoint(owner->firstJoint);
        ++destroyed;
    }
    return destroyed;
}

void DestroyGroupJoints(int32_t group) {
    // Flags are tested afresh at each index, so a joint already destroyed by an earlier one's
    // release is passed over.
    for (int32_t i = 0; i < gJoints.jointCount; ++i)
        if (gJoints.joints[i].flags != 0 && gJoints.joints[i].group == group) DestroyJoint(i);
}

// ---- Queries ----

Joint* GetJoint(int32_t index) {
    return JointAt(index);
}

bool IsJointLive(int32_t index) {
    return LiveJointAt(index) != nullptr;
}

int32_t GetJointLiveState(int32_t index) {
    return IsJointLive(index) ? 2 : 0;
}

uint32_t GetJointGeneration(int32_t index) {
    const Joint* joint = JointAt(index);
    // The counter is raised before it is stored, so 0 stands for no such record until the counter
    // wraps.
    return joint != nullptr ? joint->generation : 0;
}

int32_t GetJointGroup(int32_t index) {
    const Joint* joint = JointAt(index);
    return joint != nullptr ? joint->group : -1;
}

JointOwner* GetJointOwner(int32_t index) {
    const Joint* joint = JointAt(index);
    return joint != nullptr ? joint->owner : nullptr;
}

int32_t GetNextOwnerJoint(int32_t index) {
    const Joint* joint = JointAt(index);
    // When walking a list while destroying, read this first: destruction sets the link to -1.
    return joint != nullptr ? joint->nextInOwner : -1;
}

int32_t GetOwnerFirstJoint(const JointOwner* owner) {
    return owner != nullptr ? owner->firstJoint : -1;
}

int32_t CountGroupJoints(int32_t group) {
    int32_t count = 0;
    // Free records carry group -1, so without the flags test a count for group -1 would include
    // them.
    for (int32_t i = 0; i < gJoints.jointCount; ++i)
        if (gJoints.joints[i].flags != 0 && gJoints.joints[i].group == group) ++count;
    return count;
}

JointLayer* GetJointLayer(int32_t index, int32_t layer) {
    Joint* joint = JointAt(index);
    return joint != nullptr && IsValidLayer(layer) ? &joint->layers[layer] : nullptr;
}

int32_t GetJointCount() {
    return gJoints.jointCount;
}

bool IsJointFlagEnabled(int32_t index, uint32_t bit) {
    const Joint* joint = LiveJointAt(index);
    return joint != nullptr && JointFlagEnabled(joint, bit);
}

// ---- Flags ----

void SetJointActiveFlags(int32_t index, bool hide, bool freeze, bool stopScript) {
    // The whole word is replaced, so calls do not add up: hiding a joint and then freezing it with
    // hide false leaves it drawn but frozen.
    if (Joint* joint = LiveJointAt(index)) joint->flags = ActiveFlagsWord(hide, freeze, stopScript);
}

void SetGroupActiveFlags(int32_t group, bool hide, bool freeze, bool stopScript) {
    SetGroupJointFlags(group, ActiveFlagsWord(hide, freeze, stopScript));
}

void SetGroupJointFlags(int32_t group, uint32_t word) {
    for (int32_t i = 0; i < gJoints.jointCount; ++i) {
        Joint& joint = gJoints.joints[i];
        // The live bit is forced in because a word of 0 would make the record look free while it
        // still sits in its owner's list.
        if (joint.flags != 0 && joint.group == group) joint.flags = word | kJointFlagLive;
    }
}

void SetJointDrawLayer(int32_t index, uint32_t drawLayer) {
    if (Joint* joint = JointAt(index)) joint->drawLayer = drawLayer;
}

uint32_t GetJointEnableMask() {
    return gJoints.enableMask;
}

void SetJointEnableMask(uint32_t mask) {
    gJoints.enableMask = mask;
}

ShakeEffect* GetJointShake() {
    return &gJoints.shake;
}

// ---- Layers ----

void GetLayerChannel(const JointLayer* layer, int32_t channel, float* out) {
    if (layer == nullptr) return;
    int count = 0;
    const float* values = ChannelValues(const_cast<JointLayer*>(layer), channel, &count);
    if (count == 1) {
        // Alpha is spread over all three outputs, so out needs room for three. The UV channel
        // fills two and leaves out[2] as the caller had it.
        out[0] = out[1] = out[2] = values[0];
        return;
    }
    for (int i = 0; i < count; ++i) out[i] = values[i];
}

void SetLayerChannel(JointLayer* layer, int32_t channel, float a, float b, float c) {
    if (layer == nullptr) return;
    int count = 0;
    float* values = ChannelValues(layer, channel, &count);
    const float given[3] = {a, b, c};
    // Surplus arguments are ignored: alpha takes only a, and UV takes a and b.
    for (int i = 0; i < count; ++i) values[i] = given[i];
    // Numbers outside the known range mark the position, the values just written for them, which
    // also keeps the shift below in range.
    const int32_t marked = channel >= kJointChannelPosition && channel <= kJointChannelUv
                               ? channel
                               : kJointChannelPosition;
    layer->changeMask |= kJointChangeMaskMarked | (1u << marked);
}

void SetLayerMode(JointLayer* layer, uint32_t mode) {
    if (layer == nullptr) return;
    layer->mode = mode;
    layer->changeMask |= kJointChangeMaskMarked;
}

// ---- Owner blocks ----

void InitJointOwner(JointOwner* owner) {
    if (owner == nullptr) return;
    *owner = JointOwner{};
    Matrix44SetIdentity(&owner->matrix);
    for (int i = 0; i < 3; ++i) {
        owner->scale[i] = 1.0f;
        owner->colour[i] = 1.0f;
    }
    owner->alpha = 1.0f;
    owner->flags = 1;
    owner->speedFactor = 1.0f;
    owner->renderStateOverride = kJointRenderStateNone;
    // Joint 0 is a valid index, so an empty list needs -1 at both ends. Calling this on an owner
    // that still has joints loses track of them, so destroy those first.
    owner->firstJoint = -1;
    owner->lastJoint = -1;
}

void SetJointOwnerMatrix(JointOwner* owner, const Matrix44* matrix) {
    if (owner == nullptr || matrix == nullptr) return;
    Matrix44Copy(&owner->matrix, matrix);
    // Bit 0 is set while the matrix is the one built from the translation, rotation and scale
    // fields. A matrix given directly clears it, and those fields keep their earlier values.
    owner->flags &= ~1u;
}

void SetJointOwnerTransform(JointOwner* owner, float tx, float ty, float tz, float rx, float ry,
                            float rz, float sx, float sy, float sz) {
    if (owner == nullptr) return;
    BuildTransformMatrixInto(&owner->matrix, tx, ty, tz, rx, ry, rz, sx, sy, sz);
    const float values[9] = {tx, ty, tz, rx, ry, rz, sx, sy, sz};
    for (int i = 0; i < 3; ++i) {
        // The nine values lie in threes, so for i = 1 this takes ty, ry and sy from places 1, 4
        // and 7.
        owner->translation[i] = values[i];
        owner->rotation[i] = values[3 + i];
        owner->scale[i] = values[6 + i];
    }
    owner->flags |= 1u;
}

// ---- Per frame ----

void TickJointSystem() {
    // Only the shake advances here, and it halts while the global update bit is off; joints are
    // updated one by one through UpdateJoint.
    if ((gJoints.enableMask & kJointFlagUpdate) != 0) ShakeTick(&gJoints.shake);
}

void ActorTickJoints() {
    TickJointSystem();
}

int32_t ActorUpdateJoint(int32_t index, uint32_t priority) {
    // Stored before the update so that the update already sees the new priority.
    if (Joint* joint = JointAt(index)) joint->drawPriority = priority;
    return UpdateJoint(index);
}
