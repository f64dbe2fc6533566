// The joint system's one global state, shared by its three source files (the pools,
// the transforms, the controllers). Nothing outside the joint system includes this.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/JointSystem.h"

struct JointSystemState {
    float cameraRotation[3];
    float cameraEye[3];
    uint32_t enableMask;
    uint32_t generation;
    int32_t jointCount;
    int32_t controllerCount;
    int32_t ringRead;
    int32_t ringWrite;
    int32_t* ring;
    Joint* joints;
    JointController* controllers;
    JointFreeFn freeBlocks;  // what frees the three blocks allocated at start-up
    ShakeEffect shake;
};

extern JointSystemState gJoints;

// The joint at index, or null outside the pool (and before InitJointSystem).
inline Joint* JointAt(int32_t index) {
    if (index < 0 || index >= gJoints.jointCount) return nullptr;
    return &gJoints.joints[index];
}

inline Joint* LiveJointAt(int32_t index) {
    Joint* joint = JointAt(index);
    return joint != nullptr && joint->flags != 0 ? joint : nullptr;
}

inline bool IsValidLayer(int32_t layer) {
    return layer >= 0 && layer < kJointLayerCount;
}

inline bool IsValidSlot(int32_t slot) {
    return slot >= 0 && slot < kJointSlotCount;
}

// A bit of the joint's flag word that the global enable mask lets through.
inline bool JointFlagEnabled(const Joint* joint, uint32_t bit) {
    return (joint->flags & bit) != 0 && (gJoints.enableMask & bit) != 0;
}

// The joint's layers 0..lastLayer as a count (0 to 8).
inline int32_t OwnLayerCount(int32_t lastLayer) {
    if (lastLayer < 0) return 0;
    return lastLayer >= kJointLayerCount ? kJointLayerCount : lastLayer + 1;
}

// One (ancestor, layer) step of a parent chain.
struct JointStep {
    const Joint* joint;
    int32_t layer;
};

// The ancestors' layers above a joint, nearest first: (parent, its parent layer) down to
// (parent, 0), then the grandparent's, at most kJointMaxParentSteps in all. A parent that
// is free or outside the pool ends the walk: with cut the link that names it is set to
// -1; the answer is then -1 (nothing of the chain applies), else the number of steps.
int32_t CollectParentSteps(Joint* joint, bool cut, JointStep* steps);

// The layer's reset values: neutral transform and tint, empty slots, no render state.
void ResetJointLayer(JointLayer* layer);

// Empties the slot and releases its controller (a renderable first gets the release
// message); a slot that names no live controller is only emptied.
void ReleaseSlot(Joint* joint, int32_t layer, int32_t slot);
