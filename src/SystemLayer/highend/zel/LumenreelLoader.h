// The frame-animation loader gives the game's effects, pictures and screens a handle on
// frame-animation files: it loads a container holding an LRD file (with the textures,
// models and layouts it uses) through the file service, uploads it, starts the file's
// auto-start animations on joints of a group of their own under the caller's owner
// block, tells when they have finished, stops them and releases everything. A fixed
// pool of works moves between four lists; the task "LumenreelLoader" moves finished
// loads to the ready list and recycles released works once a frame. Main thread only
// (the completion runs in the file service's update).
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/JointSystem.h"

struct Cl3Upload;
struct FsoLoadRequest;
struct LR_FileWork;
struct Task;
struct TaskManager;

// The pool the start-up asks for.
constexpr uint32_t kLrlWorkCount = 128;
constexpr size_t kLrlNameSize = 64;

// Flag bits of a work.
enum : uint32_t {
    kLrlFlagAutoRelease = 0x1,  // the finished test releases the work
    kLrlFlagKill = 0x2,         // the stop machine kills the group's threads
    kLrlFlagLoaded = 0xC,       // bits 2 and 3, set together by the completion
    kLrlFlagLoadedEnd = 0x8,
    kLrlFlagFailed = 0x40000000u,
};

// Start states.
enum : uint32_t {
    kLrlNotStarted = 0,
    kLrlStarted = 2,
    kLrlStopped = 3,
    kLrlFinished = 4,  // accepted by the finished test; nothing sets it
};

// Steps of the stop machine: wait for (or kill) the group, release, done.
enum : uint32_t {
    kLrlStopWait = 0,
    kLrlStopRelease = 1,
    kLrlStopDone = 2,
};

struct LrlWork {
    AdvListNode node;  // the list the work is on
    uint32_t flags;
    uint32_t startState;
    uint32_t stopStep;
    uint32_t group;           // the work's registry id: joint group, named-memory id, upload group
    char name[kLrlNameSize];  // the file's base name without extension
    uint64_t fileSize;
    Cl3Upload* upload;  // null until the load completes
    uintptr_t request;  // the file service's request while the load is queued or running
    int32_t refCount;
    uint8_t hideOnStart;
    uint8_t freezeOnStart;
};

struct LrlSystem {
    AdvList free;
    AdvList ready;
    AdvList loading;
    AdvList release;
    LrlWork* works;
    uint32_t count;
    void (*startHook)(LrlWork* work);  // after every successful start when set
};

// The owner block a caller embeds and passes (as its owner) to the start.
struct LrlTransformBlock {
    JointOwner owner;
    float translation[3];
    float rotation[3];  // radians
    float scale[3];
};

// ---- Pool ----

// The system block with count works on the free list; false when it exists already or
// cannot be made.
bool lrlInit(uint32_t count);
// Releases every work and frees the pool; false without one. The framework's
// finalisation runs it after the actor module's joints are gone.
bool lrlShutdown();
LrlSystem* lrlGetSystem();
// Task callback of "LumenreelLoader"; runs lrlLoaderUpdate every frame. Answers 0.
uint32_t LumenreelLoaderProc(TaskManager* manager, uint32_t message, Task* task);
// Finished loads to the ready list, released works recycled.
void lrlLoaderUpdate();
// The load buffers of the file service: plain malloc and free.
void* lrlMalloc(uint32_t size);
void lrlFree(void* buffer);

// ---- Loading and references ----

// Queues the container at path; the work (reference count 1) or null: no pool, no free
// work, an empty file or a refused request.
LrlWork* lrlLoad(int32_t archiveId, const char* path, int32_t priority, bool autoRelease,
                 bool option);
// The completion of a load, run by the file service's update; answers 1.
uint32_t lrlLoadEnd(void* buffer, FsoLoadRequest* request);
// Another reference, or null for a null, failed or released work.
LrlWork* lrlCopy(LrlWork* work);
// Drops a reference; at 0 a pending load is aborted and the work goes to the release
// list for the next update. False only for a null work.
bool lrlRelease(LrlWork* work, int32_t ignored = 0);
void lrlReleaseAll();
// True for a null or failed work or one on the ready list.
bool lrlIsLoadEnd(const LrlWork* work);

// ---- Starting and stopping ----

// Starts every auto-start animation of the work's LRD (or of the named one) on joints of
// the work's group under owner, at position when given: 0, or -1.
int32_t lrlStart(LrlWork* work, const char* lrdName, JointOwner* owner, const float* position);
int32_t lrlStartFirst(LrlWork* work, JointOwner* owner, const float* position);
// Kills the group's threads and destroys its joints, keeping the upload: the work can be
// started again.
void lrlStop(LrlWork* work, bool stopSounds);
// The owner's joints destroyed (and their sounds stopped).
void lrlStopInstance(JointOwner* owner, bool stopSounds);
// A started work whose group is idle (and then, with auto-release, released); true also
// for a null, failed or not ready work; false while stopped or not started.
bool lrlIsFinished(LrlWork* work);
bool lrlHasLiveJoints(const JointOwner* owner);

// ---- The stop machine ----

// One step; true once done.
bool lrlStopStep(LrlWork* work);
// The group's joints destroyed; with auto-release also the upload and the group's named
// memory, and the work's load fields cleared.
void lrlStopRelease(LrlWork* work);
// The steps run to the end without releasing the upload; the flags are kept.
void lrlStopMachine(LrlWork* work);
// The steps run to the end with release, then the work's load fields cleared.
void lrlForceStop(LrlWork* work);
// Unlinked, stopped with release, cleared and back on the free list.
void lrlRecycle(LrlWork* work);

// ---- Data of a loaded work ----

// The work's frame-animation file work (the container's main file, or the LRD of that
// name), or null.
LR_FileWork* lrlGetLrdBlock(LrlWork* work, const char* lrdName);
uint32_t lrlGetGlobalFlag(LrlWork* work, int32_t n);
void lrlSetGlobalFlag(LrlWork* work, int32_t n, uint32_t value);
int32_t lrlSetOwnerVar(JointOwner* owner, int32_t n, uint32_t value);

// ---- Owner blocks ----

// InitJointOwner, then translation and rotation 0 and scale 1; nothing for null.
void lrlInitTransformBlock(LrlTransformBlock* block);
// The block's matrix from its translation, rotation and scale; with a parent, parent · M
// when order is true, else M · parent.
void lrlComputeTransform(LrlTransformBlock* block, const Matrix44* parent, bool order);
