// The joint system: the transform node of every actor, in a fixed pool of joints with
// eight transform layers each, and the pool of controllers that animate and draw those
// layers. Script threads are paired with the joint of their index and the frame-animation
// player takes further joints, so every index, layer, slot and channel that reaches these
// functions is checked: one outside the pool is answered as for a free joint.
//
// Matrices follow VectorMath.h (column vectors, A·B applies B first). A layer composes as
// T·Ry·Rx·Rz·S below everything above it: owner matrix · ancestors' layers · own layers.
// Everything here runs on the main thread, and nothing allocates after InitJointSystem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "DeviceLayer/VectorMath.h"
#include "SystemLayer/highend/zel/Shake.h"

struct LR_FileWork;
struct JointController;

// The pool sizes the actor module asks for.
constexpr int32_t kActorJointCount = 1600;
constexpr int32_t kActorControllerCount = 6400;

constexpr int32_t kJointLayerCount = 8;
constexpr int32_t kJointSlotCount = 7;  // slot 0 the renderable, 1..6 the updaters
// At most this many (ancestor, layer) steps are applied above a joint; farther ones drop.
constexpr int32_t kJointMaxParentSteps = 127;

// Joint flag word. A free joint has 0; a created joint, and any joint that gets a
// controller attached, has every bit set. Bits 1 to 4 take effect only while the same
// bit of the global enable mask is set.
enum : uint32_t {
    kJointFlagLive = 0x1,      // kept set by every flag operation
    kJointFlagDraw = 0x2,      // renderables get the draw message
    kJointFlagUpdate = 0x4,    // updaters run, renderables get sync and advance
    kJointFlagScript = 0x8,    // the scheduler runs the paired script thread
    kJointFlagAnimate = 0x10,  // the frame-animation player advances
    kJointFlagsAll = 0xFFFFFFFFu,
};

// Joint option bits.
enum : uint32_t {
    kJointOptionNoOwnerBase = 0x1,  // the update does not start from the owner block
};

// Run modes: what the actor scheduler does with the joint.
enum : uint32_t {
    kJointRunNone = 0,
    kJointRunUpdateOnly = 1,  // updated without a script (frame-animation joints)
    kJointRunScript = 2,      // the paired script thread runs first
};

// Layer modes.
enum : uint32_t {
    kJointModeNormal = 0,
    kJointModeFaceCamera = 1,
    kJointModePositionOnly = 2,
    kJointModeFaceCameraUpright = 3,  // follows the camera about the vertical axis only
    kJointModeFaceEye = 4,            // turns towards the camera eye
};

// Axis flags of the camera-facing modes: which rotation axes follow the camera.
enum : uint32_t {
    kJointAxisX = 0x1,
    kJointAxisY = 0x2,
    kJointAxisZ = 0x4,
};

// Channels of a layer. Any other number reads and writes the position.
enum : int32_t {
    kJointChannelPosition = 1,
    kJointChannelRotation = 2,
    kJointChannelScale = 3,
    kJointChannelColour = 4,
    kJointChannelAlpha = 5,
    kJointChannelUv = 6,
};

// Render-state word of a layer: this value means the renderable uses its own defaults.
// Otherwise bits 1 depth test, 2 depth write, 7 and 8 cull modes 1 and 2, 17 and 18
// blend modes 2 and 3; other bits are kept and ignored.
constexpr uint32_t kJointRenderStateNone = 0x80000000u;
constexpr uint32_t kJointChangeMaskMarked = 0x80000000u;

// Flag bits of ComposeJointLayer and ComputeJointMatrix.
enum : uint32_t {
    kJointComposeFromOwner = 0x1,  // ComputeJointMatrix: start from the owner's matrix
    kJointComposeNoTranslate = 0x2,
    kJointComposeNoScale = 0x8,
};

struct JointLayer {
    uint32_t changeMask;   // marked by SetLayerChannel and SetLayerMode; nothing reads it
    uint32_t renderState;  // kJointRenderStateNone or render-state bits
    uint32_t mode;
    uint32_t axisFlags;
    int32_t slots[kJointSlotCount];  // controller index or -1
    float position[3];
    float rotation[3];  // radians about x, y, z
    float scale[3];
    float colour[3];
    float alpha;
    float uv[2];
};

// The base transform and tint that a set of joints shares.
struct JointOwner {
    Matrix44 matrix;
    float translation[3];  // what SetJointOwnerTransform last built the matrix from
    float rotation[3];
    float scale[3];
    float colour[3];
    float alpha;
    float uv[2];
    uint32_t flags;               // bit 0: the matrix was built from the nine values
    float speedFactor;            // multiplies the frame-animation player's advance
    uint32_t renderStateOverride; // with bit 31 clear, replaces every layer's render state
    uint32_t reserved[2];
    int32_t firstJoint;  // -1 when the list is empty
    int32_t lastJoint;
    uint32_t variables[4];
};

struct Joint {
    uint32_t flags;
    uint32_t options;
    int32_t parent;       // -1 for none
    int32_t parentLayer;  // the parent's layers 0 up to this one apply above the joint
    JointLayer layers[kJointLayerCount];
    JointOwner* owner;
    int32_t group;  // -1 after a reset
    uint32_t drawPriority;
    uint32_t drawLayer;  // 0 drawn during the scheduler pass, 1..6 deferred to that layer
    uint32_t runMode;
    LR_FileWork* animationWork;
    int32_t prevInOwner;  // -1 at the ends
    int32_t nextInOwner;
    uint32_t realTime;    // non-zero: controllers advance 1.0 a frame, not by the game speed
    uint32_t generation;  // stamped at every reset
};

struct JointSystemConfig {
    int32_t jointCount;
    int32_t controllerCount;
};

using JointAllocFn = void* (*)(size_t size);
using JointFreeFn = void (*)(void* block);

// ---- Set-up ----

// The pair that allocates the three pool blocks; null uses the engine-library allocation.
void SetJointAllocator(JointAllocFn allocate, JointFreeFn free);
// Clears the global state, allocates the pools and resets every joint and controller.
// False, with nothing allocated, when a count is not positive or a block cannot be had.
bool InitJointSystem(const JointSystemConfig& config);
void ShutdownJointSystem();

// ---- Joints ----

// The joint made live (every flag set) under group and owner, linked at the tail of the
// owner's list; -1 when the index is live or outside the pool.
int32_t CreateJoint(int32_t index, int32_t group, JointOwner* owner);
// The same on the first free joint from index 0; -1 when every joint is live.
int32_t CreateJointInGroup(int32_t group, JointOwner* owner);
// A script joint: CreateJoint without an owner, then run mode 2 when it was created.
int32_t ActorCreateJoint(int32_t index, int32_t group);
// Releases every controller (slot 0 to 6, layer by layer), unlinks the joint from its
// owner's list and resets it. Nothing for a free joint. Children are not touched.
// A script joint (run mode 2) destroyed this way, by whomever (an updater that ends
// its joint, an owner or group teardown), is reported to the script-joint hook.
void DestroyJoint(int32_t index);
void ActorDestroyJoint(int32_t index);
// Called with the index of every script joint just destroyed, so that the script VM
// resets the paired thread and takes its index back (null: nobody is told).
using ScriptJointDestroyedFn = void (*)(int32_t index);
void SetScriptJointDestroyedHook(ScriptJointDestroyedFn hook);
// Destroys the owner's first joint until the list is empty or names a free joint;
// answers how many were destroyed.
int32_t DestroyOwnerJoints(JointOwner* owner);
void DestroyGroupJoints(int32_t group);
// A record back to its reset state with a new generation stamp. It releases nothing:
// DestroyJoint releases the controllers before it resets.
void ResetJoint(int32_t index);
// Every joint reset (stamping on from the counter, which then restarts at 0), every
// controller cleared and free, the global enable mask all ones.
void ResetAllJoints();

// Queries. A joint outside the pool reads as free: null, false, 0 or -1.
Joint* GetJoint(int32_t index);
bool IsJointLive(int32_t index);
int32_t GetJointLiveState(int32_t index);  // 2 live, 0 free
uint32_t GetJointGeneration(int32_t index);
int32_t GetJointGroup(int32_t index);
JointOwner* GetJointOwner(int32_t index);
int32_t GetNextOwnerJoint(int32_t index);
int32_t GetOwnerFirstJoint(const JointOwner* owner);
int32_t CountGroupJoints(int32_t group);
JointLayer* GetJointLayer(int32_t index, int32_t layer);
int32_t GetJointCount();
// True when the bit is set in the joint's flag word and in the global enable mask.
bool IsJointFlagEnabled(int32_t index, uint32_t bit);

// On a live joint: every flag set, then the draw, update and script bits cleared as asked.
void SetJointActiveFlags(int32_t index, bool hide, bool freeze, bool stopScript);
void SetGroupActiveFlags(int32_t group, bool hide, bool freeze, bool stopScript);
// flags = word with the live bit, for every live joint of the group.
void SetGroupJointFlags(int32_t group, uint32_t word);
void SetJointDrawLayer(int32_t index, uint32_t drawLayer);

// The global enable mask; the frame phases' catch-up pass clears the draw bit while it runs.
uint32_t GetJointEnableMask();
void SetJointEnableMask(uint32_t mask);
ShakeEffect* GetJointShake();

// ---- Layers ----

// The channel's values: alpha fills all three, the UV offset the first two.
void GetLayerChannel(const JointLayer* layer, int32_t channel, float* out);
// Stores the channel's values (alpha takes a, the UV offset a and b) and marks the layer.
void SetLayerChannel(JointLayer* layer, int32_t channel, float a, float b, float c);
void SetLayerMode(JointLayer* layer, uint32_t mode);

// ---- Transforms ----

// Applies one layer of the joint to in, by the layer's mode. A mode-0 layer whose steps
// are all neutral, and a mode above 4, leave out exactly as it was (callers pass in == out).
void ComposeJointLayer(int32_t joint, int32_t layer, const Matrix44* in, Matrix44* out,
                       uint32_t flags);
// The world matrix after the joint's layers 0..lastLayer (none when negative). A free
// parent anywhere up the chain is cut off and the joint placed by its own layers alone.
void ComputeJointMatrix(uint32_t flags, int32_t joint, int32_t lastLayer, Matrix44* out);
void GetJointWorldPosition(uint32_t flags, int32_t joint, int32_t layer, float* x, float* y,
                           float* z);
// The starting values of an update: the owner's matrix and tint (when inherit) with the
// ancestors' applied layers multiplied in; identity when a free parent cut the chain.
void ComposeJointBase(bool inherit, int32_t joint, Matrix44* matrix, float* colour,
                      float* alpha, float* uv);

// Products of colour and alpha, sums and products over a joint's own layers 0..lastLayer
// (neutral when negative) or over its ancestors' applied layers. In the rotation sums a
// layer whose mode is not 0 replaces the running sum instead of adding to it.
void GetJointLayerColor(int32_t joint, int32_t lastLayer, float* r, float* g, float* b,
                        float* a);
void GetAncestorColor(int32_t joint, float* r, float* g, float* b, float* a);
void SumJointLayerRotation(int32_t joint, int32_t lastLayer, float* x, float* y, float* z);
// Nearest ancestor first, and within each from its applied layer down to 0.
void SumAncestorRotation(int32_t joint, float* x, float* y, float* z);
void ProductJointLayerScale(int32_t joint, int32_t lastLayer, float* x, float* y, float* z);
void ProductAncestorScale(int32_t joint, float* x, float* y, float* z);
void SumJointLayerRotationScale(int32_t joint, int32_t lastLayer, float* rotation,
                                float* scale);
void SumJointLayerUv(int32_t joint, int32_t lastLayer, float* u, float* v);

// The scene camera's rotation (radians) and eye, which the camera-facing modes follow.
void JointSetCameraRotation(float x, float y, float z);
void JointSetCameraPosition(float x, float y, float z);
// out[3]: the stored camera rotation and eye.
void JointGetCameraRotation(float* out);
void JointGetCameraPosition(float* out);

// ---- Owner blocks ----

void InitJointOwner(JointOwner* owner);
// Copies the matrix and clears flags bit 0.
void SetJointOwnerMatrix(JointOwner* owner, const Matrix44* matrix);
// The matrix built as T·Ry·Rx·Rz·S from the nine values, which are kept; sets flags bit 0.
void SetJointOwnerTransform(JointOwner* owner, float tx, float ty, float tz, float rx, float ry,
                            float rz, float sx, float sy, float sz);

// ---- Per frame ----

// Advances the shake while the global update bit is set. Once a frame, and once for each
// frame the catch-up pass runs.
void TickJointSystem();
void ActorTickJoints();
// Stores the draw priority, then UpdateJoint.
int32_t ActorUpdateJoint(int32_t index, uint32_t priority);

// ---- Controllers ----

// Controller types.
enum : uint32_t {
    kJointControllerFree = 0,
    kJointControllerUpdater = 1,
    kJointControllerRenderable = 3,
    kJointControllerRenderableAlt = 4,  // treated as 3; a renderable may read its own type
};

// Updater answers.
enum : int32_t {
    kUpdaterKeep = 0,
    kUpdaterFinished = 1,       // the controller is released
    kUpdaterDestroyJoint = 2,   // the whole joint is destroyed
};

// Renderable messages; a renderable answers 0 to a message it does not handle.
enum : uint32_t {
    kJointMsgInit = 0,     // from the renderable's own attach operation: fill the payload
    kJointMsgDraw = 1,     // data JointDrawParams, arg the joint's draw priority
    kJointMsgSelect = 2,   // data a value: the layout renderable's page
    kJointMsgSpeed = 3,    // data a value: the frame-animation child's speed factor
    kJointMsgRelease = 4,  // free what the payload holds
    kJointMsgAdvance = 7,  // arg the composed matrix: advance one frame
    kJointMsgSync = 11,    // data JointDrawParams: take over the composed transform
};

// What the sync and draw messages carry; valid only during the call.
struct JointDrawParams {
    const Matrix44* matrix;  // the joint's matrix after this layer
    const float* colour;     // accumulated red, green, blue
    const float* alpha;
    const float* uv;
    Joint* joint;
    uint32_t layer;
    uint32_t renderState;  // the owner's override when it has bit 31 clear, else the layer's
};

// slot is the channel the updater drives; matrix is what is composed below this layer.
using JointUpdaterFn = int32_t (*)(int32_t slot, JointController* controller,
                                   const Matrix44* matrix, JointLayer* layer);
using JointRenderableFn = int32_t (*)(Joint* joint, JointController* controller,
                                      uint32_t message, void* data, void* arg);

// A controller's callback: an updater or a renderable function, by the controller's type.
class JointControllerCallback {
public:
    constexpr JointControllerCallback() = default;
    JointControllerCallback(std::nullptr_t) {}
    JointControllerCallback(JointUpdaterFn fn) : fn_(reinterpret_cast<Generic>(fn)) {}
    JointControllerCallback(JointRenderableFn fn) : fn_(reinterpret_cast<Generic>(fn)) {}

    explicit operator bool() const { return fn_ != nullptr; }
    JointUpdaterFn Updater() const { return reinterpret_cast<JointUpdaterFn>(fn_); }
    JointRenderableFn Renderable() const { return reinterpret_cast<JointRenderableFn>(fn_); }

private:
    using Generic = void (*)();
    Generic fn_ = nullptr;
};

constexpr size_t kJointPayloadSize = 1024;

struct JointController {
    uint32_t type;
    uint32_t reserved;
    JointControllerCallback callback;
    uint32_t user;
    alignas(alignof(std::max_align_t)) unsigned char payload[kJointPayloadSize];
};

// A controller kind's own record inside the payload, which attach clears to zero.
template <typename Payload>
Payload* GetControllerPayload(JointController* controller) {
    static_assert(sizeof(Payload) <= kJointPayloadSize, "payload record too large");
    static_assert(alignof(Payload) <= alignof(std::max_align_t), "payload over-aligned");
    static_assert(std::is_trivially_copyable_v<Payload>, "payload must be plain data");
    return reinterpret_cast<Payload*>(controller->payload);
}

// A free controller taken from the ring, or -1.
int32_t TakeFreeController();
// A new controller in the slot: the slot's old one released first, the joint's flag word
// set to all ones (a free joint becomes live), the record cleared and filled. -1, with
// nothing changed, when no controller is free or the type is not 1, 3 or 4.
int32_t AttachController(int32_t joint, int32_t layer, int32_t slot, uint32_t type,
                         JointControllerCallback callback, uint32_t user);
// -1 for a free joint, else 1 (the slot's controller released when it had one).
int32_t KillController(int32_t joint, int32_t layer, int32_t slot);
// Releases slots 0 to 6 in order, stopping when the joint becomes free on the way.
void KillLayerControllers(int32_t joint, int32_t layer);
// The renderable's answer, -1 when there is none to ask; an answer of 1 releases the layer.
int32_t SendControllerMessage(int32_t joint, int32_t layer, int32_t slot, uint32_t message,
                              void* data, void* arg);
JointController* GetJointController(int32_t index, int32_t layer, int32_t slot);
JointController* GetController(int32_t controller);
bool HasJointController(int32_t index, int32_t layer, int32_t slot);
int32_t GetControllerCount();

// One frame of a joint: layer by layer, its updaters, the composition, the tint and its
// renderable. -1 for a free joint, 2 when the joint was destroyed on the way, else 1.
int32_t UpdateJoint(int32_t index);
