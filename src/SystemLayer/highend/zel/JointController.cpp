// The joint controllers: the pool and its free ring, attaching, releasing and messaging,
// and the per-frame update of one joint.
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/JointSystemState.h"

namespace {

// What the advance message carries as its data; no renderable reads it.
const uint32_t kAdvanceRecord[4] = {};

bool IsRenderableType(uint32_t type) {
    return type == kJointControllerRenderable || type == kJointControllerRenderableAlt;
}

// The controller a slot names, or null when it is empty (or names none of the pool).
JointController* SlotController(int32_t index) {
    if (index < 0 || index >= gJoints.controllerCount) return nullptr;
    return &gJoints.controllers[index];
}

// The index back into the ring at its write position.
void ReturnToRing(int32_t index) {
    gJoints.ring[gJoints.ringWrite] = index;
    gJoints.ringWrite = (gJoints.ringWrite + 1) % gJoints.controllerCount;
}

// Slot and layer arguments checked; null as for a free joint.
Joint* JointForSlot(int32_t index, int32_t layer, int32_t slot) {
    if (!IsValidLayer(layer) || !IsValidSlot(slot)) return nullptr;
    return JointAt(index);
}

// The render-state word handed to a layer's renderable.
uint32_t DrawRenderState(const Joint* joint, const JointLayer& layer) {
    const JointOwner* owner = joint->owner;
    if (owner != nullptr && (owner->renderStateOverride & 0x80000000u) == 0)
        return owner->renderStateOverride;
    return layer.renderState;
}

// The accumulated tint after one layer: a colour factor of exactly 1 leaves its channel
// as it was (above 1 included), any other multiplies and clamps to 0..1; alpha and the
// UV offset are never clamped.
void ApplyLayerTint(const JointLayer& layer, float* colour, float* alpha, float* uv) {
    for (int i = 0; i < 3; ++i) {
        if (layer.colour[i] == 1.0f) continue;
        const float value = colour[i] * layer.colour[i];
        colour[i] = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    }
    *alpha *= layer.alpha;
    uv[0] += layer.uv[0];
    uv[1] += layer.uv[1];
}

// Runs the updaters of slots 1 to 6 of one layer; false when the joint was destroyed.
bool RunLayerUpdaters(int32_t index, Joint* joint, int32_t layerIndex, const Matrix44* matrix) {
    JointLayer& layer = joint->layers[layerIndex];
    for (int32_t slot = 1; slot < kJointSlotCount; ++slot) {
        const int32_t controllerIndex = layer.slots[slot];
        JointController* controller = SlotController(controllerIndex);
        if (controller == nullptr || !JointFlagEnabled(joint, kJointFlagUpdate) ||
            controller->type != kJointControllerUpdater || !controller->callback)
            continue;
        const int32_t answer = controller->callback.Updater()(slot, controller, matrix, &layer);
        if (answer == kUpdaterDestroyJoint) {
            DestroyJoint(index);
            return false;
        }
        if (joint->flags == 0) return false;
        if (answer == kUpdaterFinished && layer.slots[slot] == controllerIndex)
            ReleaseSlot(joint, layerIndex, slot);
    }
    return true;
}

// Sync, draw and advance for the layer's renderable; released when the answers sum to 1
// or more. Each message is sent only while the same renderable still sits in the slot.
void RunLayerRenderable(Joint* joint, int32_t layerIndex, Matrix44* matrix, float* colour,
                        float* alpha, float* uv) {
    JointLayer& layer = joint->layers[layerIndex];
    const int32_t controllerIndex = layer.slots[0];
    JointController* controller = SlotController(controllerIndex);
    if (controller == nullptr || !IsRenderableType(controller->type)) return;
    JointDrawParams params{matrix, colour, alpha, uv, joint, static_cast<uint32_t>(layerIndex),
                           DrawRenderState(joint, layer)};
    const auto present = [&] {
        return joint->flags != 0 && layer.slots[0] == controllerIndex &&
               IsRenderableType(controller->type) && controller->callback;
    };
    int64_t sum = 0;
    if (present() && JointFlagEnabled(joint, kJointFlagUpdate))
        sum += controller->callback.Renderable()(joint, controller, kJointMsgSync, &params, nullptr);
    if (present() && JointFlagEnabled(joint, kJointFlagDraw))
        sum += controller->callback.Renderable()(joint, controller, kJointMsgDraw, &params,
                                                 &joint->drawPriority);
    if (present() && JointFlagEnabled(joint, kJointFlagUpdate))
        sum += controller->callback.Renderable()(joint, controller, kJointMsgAdvance,
                                                 const_cast<uint32_t*>(kAdvanceRecord), matrix);
    if (sum >= 1 && layer.slots[0] == controllerIndex) ReleaseSlot(joint, layerIndex, 0);
}

}  // namespace

// The slot emptied first, so that a release message that reaches this slot again finds
// nothing; a controller that is already free is not put into the ring a second time.
void ReleaseSlot(Joint* joint, int32_t layer, int32_t slot) {
    int32_t& entry = joint->layers[layer].slots[slot];
    const int32_t index = entry;
    entry = -1;
    JointController* controller = SlotController(index);
    if (controller == nullptr || controller->type == kJointControllerFree) return;
    if (IsRenderableType(controller->type) && controller->callback)
        controller->callback.Renderable()(joint, controller, kJointMsgRelease, nullptr, nullptr);
    *controller = JointController{};
    ReturnToRing(index);
}

int32_t TakeFreeController() {
    const int32_t count = gJoints.controllerCount;
    if (count <= 0) return -1;
    int32_t position = gJoints.ringRead;
    do {
        const int32_t index = gJoints.ring[position];
        const JointController* controller = SlotController(index);
        if (controller != nullptr && controller->type == kJointControllerFree) {
            gJoints.ring[position] = -1;
            gJoints.ringRead = (position + 1) % count;
            return index;
        }
        position = (position + 1) % count;
    } while (position != gJoints.ringRead);
    return -1;
}

int32_t AttachController(int32_t jointIndex, int32_t layer, int32_t slot, uint32_t type,
                         JointControllerCallback callback, uint32_t user) {
    Joint* joint = JointForSlot(jointIndex, layer, slot);
    if (joint == nullptr) return -1;
    if (type != kJointControllerUpdater && !IsRenderableType(type)) return -1;
    const int32_t index = TakeFreeController();
    if (index < 0) return -1;
    ReleaseSlot(joint, layer, slot);
    joint->flags = kJointFlagsAll;
    joint->layers[layer].slots[slot] = index;
    JointController& controller = gJoints.controllers[index];
    controller = JointController{};
    controller.type = type;
    controller.callback = callback;
    controller.user = user;
    return index;
}

int32_t KillController(int32_t jointIndex, int32_t layer, int32_t slot) {
    Joint* joint = JointForSlot(jointIndex, layer, slot);
    if (joint == nullptr || joint->flags == 0) return -1;
    ReleaseSlot(joint, layer, slot);
    return 1;
}

void KillLayerControllers(int32_t jointIndex, int32_t layer) {
    Joint* joint = JointForSlot(jointIndex, layer, 0);
    if (joint == nullptr) return;
    for (int32_t slot = 0; slot < kJointSlotCount && joint->flags != 0; ++slot)
        ReleaseSlot(joint, layer, slot);
}

int32_t SendControllerMessage(int32_t jointIndex, int32_t layer, int32_t slot, uint32_t message,
                              void* data, void* arg) {
    Joint* joint = JointForSlot(jointIndex, layer, slot);
    if (joint == nullptr || joint->flags == 0) return -1;
    JointController* controller = SlotController(joint->layers[layer].slots[slot]);
    if (controller == nullptr || !IsRenderableType(controller->type) || !controller->callback)
        return -1;
    const int32_t answer = controller->callback.Renderable()(joint, controller, message, data, arg);
    if (answer == 1) KillLayerControllers(jointIndex, layer);
    return answer;
}

JointController* GetJointController(int32_t index, int32_t layer, int32_t slot) {
    const Joint* joint = JointForSlot(index, layer, slot);
    return joint != nullptr ? SlotController(joint->layers[layer].slots[slot]) : nullptr;
}

JointController* GetController(int32_t controller) {
    return SlotController(controller);
}

bool HasJointController(int32_t index, int32_t layer, int32_t slot) {
    const JointController* controller = GetJointController(index, layer, slot);
    return controller != nullptr && controller->type != kJointControllerFree;
}

int32_t GetControllerCount() {
    return gJoints.controllerCount;
}

int32_t UpdateJoint(int32_t index) {
    Joint* joint = LiveJointAt(index);
    if (joint == nullptr) return -1;
    Matrix44 matrix;
    float colour[3];
    float alpha;
    float uv[2];
    ComposeJointBase((joint->options & kJointOptionNoOwnerBase) == 0, index, &matrix, colour,
                     &alpha, uv);
    for (int32_t layer = 0; layer < kJointLayerCount; ++layer) {
        if (!RunLayerUpdaters(index, joint, layer, &matrix)) return 2;
        ComposeJointLayer(index, layer, &matrix, &matrix, 0);
        ApplyLayerTint(joint->layers[layer], colour, &alpha, uv);
        RunLayerRenderable(joint, layer, &matrix, colour, &alpha, uv);
        if (joint->flags == 0) return 2;
    }
    return 1;
}
