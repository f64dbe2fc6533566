// The frame-animation player: plays the animations of LRD files on joints. Every started
// animation gets a joint of its own in the caller's group and under the caller's owner
// block, and an updater on that joint's layer 1 that advances its frame, fires its key
// events through the system block's 64-slot handler table and writes its channel values
// into the layer. A camera animation also aims the 3D scene camera and a root animation
// writes the 2D frame of the whole file into the file work. The file is read in place
// through the bounded LRD readers; every record, key and event index is checked, key
// walks are bounded, and a damaged file ends up stepping to an end rather than reading
// outside itself. No task and no allocation after start-up: states live in controller
// payloads. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DeviceLayer/VectorMath.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/LrdFile.h"

struct LumenreelAnimState;
struct LrpSystem;

constexpr int32_t kLrpEventSlotCount = 64;
constexpr int32_t kLrpGlobalFlagCount = 64;
constexpr int32_t kLrpLocalVarCount = 16;
constexpr int32_t kLrpOwnerVarCount = 4;
// The virtual screen the design sizes are scaled to.
constexpr float kLrpScreenWidth = 1920.0f;
constexpr float kLrpScreenHeight = 1080.0f;
// Where an animation's updater sits, and where the renderables of its key events and of
// cameras and roots go.
constexpr int32_t kLrpUpdaterLayer = 1;
constexpr int32_t kLrpUpdaterSlot = 1;
constexpr int32_t kLrpPartLayer = 7;

// Result bits of a key event; the player tests 4, then 8, then 1, then 2. An answer
// with none of them counts as kLrpEventNext.
enum : uint32_t {
    kLrpEventNext = 0x1,  // go on to the next key event
    kLrpEventStop = 0x2,  // no more key events this step
    kLrpEventEnd = 0x4,   // the animation ends at once
    kLrpEventSeek = 0x8,  // the handler changed the frame: seek the event track again
};

// Variable scopes of the key events and the script.
enum : int32_t {
    kLrpScopeLocal = 0,   // the animation state's 16
    kLrpScopeGlobal = 1,  // the file work's 64
    kLrpScopeOwner = 2,   // the playing joint's owner block's 4
};

// A key-event handler: (state, event, its parameter words, playing joint) -> result bits.
using LumenreelKeyEvent = uint32_t (*)(LumenreelAnimState* state, const LrdEvent* event,
                                       const uint32_t* params, int32_t joint);

// "LRP_SYSTEM_DATA": the handler table every file work points to.
struct LrpSystem {
    LumenreelKeyEvent events[kLrpEventSlotCount];
};

// One loaded LRD file. The container upload makes it at the start of a named block with
// the file's copy behind it at the next multiple of 16 bytes.
struct LR_FileWork {
    Matrix44 matrix;  // the 2D frame of the file; identity until a root writes it
    LrpSystem* system;
    uint8_t* image;
    uint32_t group;  // the joint and memory group of the upload
    float scaleX;    // 1920 / design width
    float scaleY;    // 1080 / design height
    uint32_t globalFlags[kLrpGlobalFlagCount];
    size_t imageSize;  // bytes of the copy, set by the upload before the work is set up
};

// The offset of the file's copy behind its work.
constexpr size_t kLrpFileWorkBytes = (sizeof(LR_FileWork) + 15) & ~size_t{15};

// The play state of one animation on one joint.
struct LumenreelAnimState {
    uint32_t inUse;
    LR_FileWork* work;
    int32_t animationIndex;  // in section 0
    LrdAnimation animation;  // the record as read at the start
    float frame;
    int32_t currentKeys[kLrdTrackCount];  // track 8's is the event cursor, -1 when none is left
    uint32_t localVars[kLrpLocalVarCount];
    uint32_t eventCounter;  // 0 whenever the event cursor moves
};

// The updater's payload: the joint it plays on, then the state.
struct LumenreelPayload {
    int32_t joint;
    LumenreelAnimState state;
};
static_assert(sizeof(LumenreelPayload) <= kJointPayloadSize);

// The renderable of cameras and roots holds the state it draws for.
struct LumenreelRootPayload {
    LumenreelAnimState* state;
};

// The output of one step.
struct LumenreelChannels {
    float position[3];
    float rotation[3];
    float scale[3];
    float colour[3];
    float alpha;
    float uv[2];
};

// ---- System block ----

// Allocates and resets the block when there is none ("LRP_SYSTEM_DATA").
void LumenreelInitSystem();
void LumenreelShutdownSystem();
// The block, or null before start-up or when it could not be had.
LrpSystem* LumenreelGetSystem();
// Stores the block that file works set up from now on point to (start-up and shutdown).
void LumenreelSetSystem(LrpSystem* system);
// Clears the block and registers the built-in key events.
void LumenreelResetSystem(LrpSystem* system);
// Stores handler for types 0 to 63; answers 0.
int32_t LumenreelRegisterEvent(LrpSystem* system, uint32_t type, LumenreelKeyEvent handler);
void LumenreelRegisterBuiltinEvents(LrpSystem* system);

// ---- File work ----

// Clears the work (keeping the copy's size the upload stored), stores the block, image and
// group, sets the identity frame and the design scales (1 for a design size of 0 or not
// finite), and rewrites every resource's file name in place.
void LumenreelInitFileWork(LrpSystem* system, LR_FileWork* work, uint8_t* image, uint32_t group);
uint8_t* LumenreelWorkImage(LR_FileWork* work);
LrdImage LumenreelWorkFile(const LR_FileWork* work);
const uint8_t* LumenreelWorkSection(LR_FileWork* work, int32_t n);
// The file's design width and height, or the screen's where one is 0 or not finite.
void LumenreelDesignSize(const LR_FileWork* work, float* width, float* height);

// ---- Starting ----

// Starts animation (an index of section 0) on an existing joint: 1, or -1 when a
// controller cannot be attached, the record cannot be read or there is no system block.
int32_t StartLumenreel(int32_t joint, LR_FileWork* work, int32_t animation);
// The state cleared and set for the animation record: 1, or 0 when the record cannot be read.
int32_t LumenreelInitAnimState(LR_FileWork* work, LumenreelAnimState* state, int32_t animation);
// 1 with flag 0x40, else the record's layer class (0 outside 0 to 3).
int32_t LumenreelLayerClass(const LrdAnimation& animation);
// The actor draw layer of an animation by its kind and layer class.
uint32_t LumenreelDrawLayer(const LrdAnimation& animation);
// Starts the records named name (or, for a null name, the auto-start ones) on new joints of
// group under owner, each at position when given and with patternJoint's real-time word
// when it is 0 or more. Answers the joints taken; -1 with options bit 0 when the group has
// a live joint already; 0 for a null work.
int32_t LumenreelStartByName(uint32_t options, LR_FileWork* work, int32_t group, const char* name,
                             JointOwner* owner, const float* position, int32_t patternJoint);

// ---- Per frame ----

// The updater body of layer 1 slot 1: 0 keeps it, 2 destroys the joint.
int32_t UpdateLumenreel(int32_t slot, JointController* controller, const Matrix44* matrix,
                        JointLayer* layer);
// Answers of a step.
enum : uint32_t {
    kLrpStepEnded = 0,
    kLrpStepGoesOn = 1,
    kLrpStepFrozen = 2,  // a key event released the animation's own updater (and its state)
};
// One step at speed: the due key events, then every track's channel, then the frame.
uint32_t LumenreelStep(LumenreelAnimState* state, LumenreelChannels* channels, int32_t joint,
                       float speed);
// The renderable of cameras and roots: acts on the draw message (and 10), answers 0.
int32_t LumenreelRootRender(Joint* joint, JointController* controller, uint32_t message, void* data,
                            void* arg);
// The state of the animation that the joint plays, or null.
LumenreelAnimState* LumenreelJointState(int32_t joint);
// The name of the animation that a frame-animation updater plays; null for any other
// controller (the actor module draws "hokidasi" and "moya" first).
const char* GetPlayingAnimationName(JointController* controller);

// ---- Variables ----

uint32_t* LumenreelResolveVar(LumenreelAnimState* state, int32_t joint, int32_t scope,
                              int32_t index);
uint32_t LrdGetGlobalFlag(const LR_FileWork* work, int32_t n);
int32_t LrdSetGlobalFlag(LR_FileWork* work, int32_t n, uint32_t value);
int32_t LumenreelGetLocalVar(const LumenreelAnimState* state, int32_t n);
int32_t LumenreelSetLocalVar(LumenreelAnimState* state, int32_t n, uint32_t value);
int32_t LumenreelGetOwnerVar(const JointOwner* owner, int32_t n, uint32_t* out);
int32_t LumenreelSetOwnerVar(JointOwner* owner, int32_t n, uint32_t value);
int32_t LumenreelJointGetLocalVar(int32_t joint, int32_t n);
int32_t LumenreelJointSetLocalVar(int32_t joint, int32_t n, uint32_t value);
int32_t LumenreelOwnerSetLocalVar(JointOwner* owner, int32_t n, uint32_t value);
// The n-th joint (from 0) of the owner's list that plays an animation of that name, or -1.
int32_t LumenreelFindJoint(const JointOwner* owner, const char* name, int32_t n);

// ---- Key events (the built-in handlers) ----

constexpr int32_t kLrdSoundCueCount = 39;
extern const int32_t LrdSoundCueTable[kLrdSoundCueCount];

uint32_t LumenreelEventSpawn(LumenreelAnimState*, const LrdEvent*, const uint32_t*, int32_t);
uint32_t LumenreelEventBranch(LumenreelAnimState*, const LrdEvent*, const uint32_t*, int32_t);
uint32_t LumenreelEventAttach(LumenreelAnimState*, const LrdEvent*, const uint32_t*, int32_t);
uint32_t LumenreelEventTween(LumenreelAnimState*, const LrdEvent*, const uint32_t*, int32_t);
uint32_t LumenreelEventSelect(LumenreelAnimState*, const LrdEvent*, const uint32_t*, int32_t);
uint32_t LumenreelEventOscillate(LumenreelAnimState*, const LrdEvent*, const uint32_t*, int32_t);
uint32_t LumenreelEventVelocity(LumenreelAnimState*, const LrdEvent*, const uint32_t*, int32_t);
uint32_t LumenreelEventKill(LumenreelAnimState*, const LrdEvent*, const uint32_t*, int32_t);
uint32_t LumenreelEventSound(LumenreelAnimState*, const LrdEvent*, const uint32_t*, int32_t);
uint32_t LumenreelEventTrail(LumenreelAnimState*, const LrdEvent*, const uint32_t*, int32_t);
uint32_t LumenreelEventShake(LumenreelAnimState*, const LrdEvent*, const uint32_t*, int32_t);
uint32_t LumenreelEventVariable(LumenreelAnimState*, const LrdEvent*, const uint32_t*, int32_t);
uint32_t LumenreelEventNothing(LumenreelAnimState*, const LrdEvent*, const uint32_t*, int32_t);
