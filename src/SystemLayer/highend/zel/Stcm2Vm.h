// The script VM: compiled STCM2 images run on a fixed pool of threads, each thread the
// behaviour of the actor whose joint has the same index. Once a frame the scheduler
// gives every due thread a slice, which runs actions (operators, calls and the
// registered commands) until a command ends the slice or the thread ends.
//
// Images are outside data: every action is checked by the shared action reader and
// decoded before it first runs, and runs from that decoded form for as long as its
// words stay the same (Stcm2Program); what depends on the running thread (locals,
// caller parameters, element indices, call depth) is checked each time its
// parameters are resolved. A damaged image
// stops its thread with one line on standard error (at most one line per image); it
// never crashes the VM, reads or writes outside the thread and the image, or spins.
// Main thread only; a slice allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/Stcm2Image.h"

struct Stcm2Vm;

// A command handler: reads its parameters through the accessors below and answers
// result bits.
using ScriptCommandFn = uint32_t (*)(Stcm2Vm* vm);
enum : uint32_t {
    kScriptResultAdvance = 1,   // the position moves past this action
    kScriptResultEndSlice = 2,  // the thread runs no further action this frame
    kScriptResultEndThread = 4, // the thread is cleared at once; bits 0 and 1 are ignored
    // The handler ended its own thread through KillScriptThread (or KillScriptGroup):
    // the joint is destroyed and the index given back already, so the VM stops the
    // slice without touching the thread. A handler that answers it without having
    // killed its thread gets the kill done for it.
    kScriptResultKilled = 8,
};
// Without kScriptResultAdvance the same action runs again, at once when
// kScriptResultEndSlice is clear and in the next frame's slice when it is set; its
// parameters are not decoded again and the repeat count tells the handler how many
// times it has run. Common answers: 1 done, 2 wait, 3 done and yield, 4 end.

// What RunScriptThread answers.
enum : int32_t {
    kScriptRunNoImage = -1,  // the thread is empty
    kScriptRunEnded = 0,     // the thread ended in the slice: destroy its joint, give its index back
    kScriptRunGoesOn = 1,
    kScriptRunKilled = 2,    // a handler killed the thread: joint and index are released already
};

constexpr uint32_t kScriptFrameCount = 8;     // call depth 0 to 7
constexpr uint32_t kScriptRegisterCount = 8;  // 0..3 integers, 4..7 floats
constexpr uint32_t kScriptLocalWords = 256;
constexpr uint32_t kScriptLayerCount = 6;     // actor draw layers 1 to 6
// Actions a slice may run before the VM takes the thread for caught in a loop.
constexpr uint32_t kScriptDefaultSliceBudget = 1u << 24;

struct ScriptVmConfig {
    int32_t threadCount;    // the actor module asks for 1600
    int32_t priorityCount;  // and 2000
};

// The decoded parameters of the action at one call depth.
struct Stcm2Frame {
    uint8_t* refs[kStcm2MaxParams];  // each the address of a 32-bit value (unaligned), or an object for type 6
    uint8_t types[kStcm2MaxParams];
    uint32_t immediates[kStcm2MaxParams];  // kind-1 values; their references point here
    const uint8_t* returnAction;           // the calling action, set when this frame's action calls
    // Checked access: bytes from each reference to the end of its register, slot,
    // local or the image, and whether the parameter may be written.
    uint32_t extents[kStcm2MaxParams];
    uint8_t writable[kStcm2MaxParams];
    uint32_t count;  // parameters decoded
};

// A local's descriptor in local storage: float marker, size and data offset.
constexpr uint32_t Stcm2LocalDescriptor(uint32_t floatMarker, uint32_t size, uint32_t offset) {
    return floatMarker << 30 | (size & 0x7FFF) << 15 | (offset & 0x7FFF);
}

struct Stcm2Thread {
    const uint8_t* position;  // the current action; null when the thread has no code
    Stcm2Image image;         // bytes null: the thread is empty
    Stcm2Frame frames[kScriptFrameCount];
    int32_t depth;
    uint32_t registers[kScriptRegisterCount];
    uint32_t repeatCount;  // runs of the action at the position; 0: parameters still to decode
    uint32_t workWord;     // a waiting command's counter; cleared when the position changes
    uint32_t locals[kScriptLocalWords];
    int32_t localCount;
    int32_t freeWords;
    Stcm2Header header;    // of the image, read when the thread was set to it
    Stcm2ActionHead action;  // the current action's header, as the reader checked it
    uint32_t program;        // the VM's record of its image, + 1; 0: none yet
};

// An image that threads run in, as the VM's decoded actions see it. Every action of
// it is read, checked and decoded on its first run and kept, stamped with the image's
// epoch, until the words it was read from change: a write into the image over a
// decoded action (an operator or a handler storing into a global element that a
// crafted image lays over its code, the container upload patching a link word) drops
// exactly the actions whose words changed, and a new epoch drops them all when the
// image may have been freed and another loaded at its address (its threads were all
// killed or ended, or the script loader let its threads go before releasing it).
struct Stcm2Program {
    const uint8_t* bytes;  // null: the record is free
    uint64_t size;         // the view the actions were checked with: the image's size
    uint32_t linkTableOffset, linkEntriesOffset, linkCount;  // and its link table
    uint32_t epoch;        // carried by every decoded action of the image
    uint32_t slotBase;     // where the image's actions start in the table of decoded actions
    uint32_t threads;      // threads bound to the image
    uint64_t codeLow, codeHigh;  // decoded actions were read from bytes [low, high) only
};
constexpr uint32_t kScriptProgramCount = 256;

// An action as the reader checked it, with the form of each parameter, so that running
// it again takes no check and one branch a parameter.
enum : uint8_t {
    kStcm2FormGlobal,     // an element of a global block (w0, w1, w2)
    kStcm2FormImmediate,  // w0 holds the value
    kStcm2FormLocal,      // element w2 of local w0
    kStcm2FormCaller,     // the calling action's parameter n
    kStcm2FormRegister,   // register n
    kStcm2FormImage,      // the image bytes at w1, of type n (text or data)
    kStcm2FormLink,       // the live object of the link entry at w1
};
// How a decoded action runs.
enum : uint8_t {
    kStcm2RunCommand,     // a handler of the command table
    kStcm2RunCall,        // a call of the code at the opcode's offset
    kStcm2RunOperator,    // a two-operand operator with its three parameters
    kStcm2RunAssignment,  // an assignment with its two parameters
    kStcm2RunOperation,   // an operator or assignment with another parameter count
    kStcm2RunControl,     // a control-flow command (below), which the VM may run itself
};
// The common cases take a shorter road: integers in integer registers, locals (at a
// fixed element), caller parameters and immediates, and labels in the image. When a
// value turns out not to be such an integer when it runs (a float local, say), the
// action takes its decoded form's road instead.
enum : uint8_t {
    kStcm2QuickNone,
    kStcm2QuickOperator,    // + k: a two-operand operator on integers
    kStcm2QuickAssignment = kStcm2QuickOperator + kStcm2OperatorCount,  // + k: an assignment on integers
    kStcm2QuickBranch = kStcm2QuickAssignment + kStcm2AssignmentCount,  // compare and branch on integers
    kStcm2QuickJump,
    kStcm2QuickLoop,
    kStcm2QuickReturn,
};
enum : uint8_t { kStcm2QuickImmediate, kStcm2QuickRegister, kStcm2QuickLocal, kStcm2QuickCaller };
struct Stcm2QuickOperand {
    uint8_t kind;
    uint8_t n;       // register, local k or caller parameter
    uint32_t value;  // the immediate, or the local's element
};
struct Stcm2DecodedAction {
    uint32_t epoch;  // of its image; 0: empty
    uint8_t run;
    uint8_t op;      // the operator or assignment number k
    uint8_t quick;
    uint8_t forms[kStcm2MaxParams];
    uint8_t formIndex[kStcm2MaxParams];  // n of the forms that have one
    Stcm2QuickOperand operands[3];       // of the quick road: destination or counter, then the values
    uint32_t label;                      // its label's offset in the image
    // Where the action after it and the one at its label would stand in the table.
    Stcm2DecodedAction* next;
    Stcm2DecodedAction* labelNext;
    Stcm2Action action;
};
constexpr uint32_t kScriptDecodedCount = 1024;  // direct-mapped by image and offset

struct Stcm2LayerEntry {
    uint32_t threadIndex;
    uint32_t priority;
};

struct Stcm2Vm {
    ScriptCommandFn commands[kStcm2CommandCount];
    uint32_t currentIndex;
    Stcm2Thread* currentThread;
    uint32_t continueFlag;
    const Stcm2ActionHead* currentAction;
    Stcm2Frame* currentFrame;
    Stcm2Thread* threads;
    uint32_t* priorities;
    int32_t ringRead;
    int32_t ringWrite;
    int32_t* ring;
    uint8_t* inRing;  // threadCount entries: 1 while the index stands in the ring
    int32_t threadCount;
    int32_t priorityCount;
    int32_t* bucketHeads;  // priorityCount entries (the scheduler's work lists)
    int32_t* bucketLinks;  // threadCount entries
    Stcm2LayerEntry* layerQueues[kScriptLayerCount];  // threadCount entries each
    uint32_t layerCounts[kScriptLayerCount + 1];       // by draw layer; entry 0 unused
    uint8_t catchUp;       // set while the frame phases run catch-up frames
    uint32_t sliceBudget;  // actions a slice may run (kScriptDefaultSliceBudget)
    uint8_t currentKilled; // the running thread was killed by its handler
    Stcm2DecodedAction decoded[kScriptDecodedCount];
    Stcm2DecodedAction scratch;  // an action read for an image without a record
    Stcm2Program programs[kScriptProgramCount];
    uint32_t lastEpoch;
    uint32_t programCursor;         // where the search for a record to reuse goes on
    Stcm2Program* currentProgram;   // the running thread's image
    // Bytes [low, high) of the running thread's image that its handler may have
    // written through a parameter (high 0: none), checked when the handler returns.
    uint64_t handedOutLow, handedOutHigh;
    const uint8_t* reportedImages[16];  // images that already had their diagnostic line
    uint32_t reportedNext;
    // A debugging aid (stcm2run): called with a thread that ended in its slice (result
    // bit 2, the return at depth 0, or damaged data) just before the VM clears it.
    void (*endHook)(const Stcm2Thread* thread, uint32_t index);
};

using ScriptVmAllocFn = void* (*)(size_t size);
using ScriptVmFreeFn = void (*)(void* block);

// ---- Set-up ----

// The allocation pair of CreateScriptVm and DestroyScriptVm; null restores malloc/free.
void SetScriptVmAllocator(ScriptVmAllocFn allocate, ScriptVmFreeFn free);
// Makes the one VM (nothing when it exists) with its pools for the configured counts,
// then ResetScriptVm; null when a count is below 1 or a block cannot be had.
Stcm2Vm* CreateScriptVm(const ScriptVmConfig& config);
// The command table cleared and the built-in and thread commands registered, every
// thread killed, the index ring rebuilt; the VM becomes the global one.
void ResetScriptVm(Stcm2Vm* vm);
void DestroyScriptVm();
Stcm2Vm* GetScriptVm();

// ---- Commands ----

// 0 when stored; 1 when id is above 4095 or the slot has a handler (the first stays).
uint32_t RegisterScriptCommand(Stcm2Vm* vm, uint32_t id, ScriptCommandFn handler);
void ClearCommandTable(Stcm2Vm* vm);
// The built-in commands (0 to 118: control flow, waits, locals, texts, math, random
// numbers) and the thread commands (200 to 213), which ResetScriptVm registers first.
void RegisterBuiltinCommands(Stcm2Vm* vm);
void RegisterThreadCommands(Stcm2Vm* vm);
// The control-flow commands of the built-in set, which are the VM's own: return (0: at
// depth 0 the thread ends, otherwise back to the action after the call), compare and
// branch (3: go on when p0 (condition p1) p2 holds, else jump to the label p3; 4 the
// same on floats), loop (5: p1 + 1, go on once p1 >= p2, else jump to p0) and jump (6:
// to p0). A jump to anything but an action of the image ends the thread. While these
// handlers stand in the table the VM runs the commands without calling them.
enum : uint32_t {
    kScriptCommandReturn = 0,
    kScriptCommandCompareBranch = 3,
    kScriptCommandCompareBranchFloat = 4,
    kScriptCommandLoop = 5,
    kScriptCommandJump = 6,
};
uint32_t ScriptCommandReturn(Stcm2Vm* vm);
uint32_t ScriptCommandCompareBranch(Stcm2Vm* vm);
uint32_t ScriptCommandCompareBranchFloat(Stcm2Vm* vm);
uint32_t ScriptCommandLoop(Stcm2Vm* vm);
uint32_t ScriptCommandJump(Stcm2Vm* vm);

// Parameter n of the current action: the reference resolved when it was decoded, and
// its type; null and -1 for n at or above the action's parameter count.
void* GetCommandParam(Stcm2Vm* vm, uint32_t n);
int32_t GetCommandParamType(Stcm2Vm* vm, uint32_t n);
uint32_t* GetCommandWorkWord(Stcm2Vm* vm);
uint32_t GetOwnScriptIndex(Stcm2Vm* vm);
int32_t GetOwnScriptGroup(Stcm2Vm* vm);
uint32_t GetOwnScriptPriority(Stcm2Vm* vm);
// The integer value of parameter n, or the running thread's index (its joint's group)
// when it is -1.
int32_t GetCommandThreadParam(Stcm2Vm* vm, uint32_t n);
int32_t GetCommandGroupParam(Stcm2Vm* vm, uint32_t n);

// Checked parameter access, which handlers use instead of the raw references.
// The value of parameter n as an integer (floats truncated toward zero, saturating,
// NaN 0) or as a float; 0 when absent or when it is a linked object.
int32_t GetCommandParamInt(Stcm2Vm* vm, uint32_t n);
float GetCommandParamFloat(Stcm2Vm* vm, uint32_t n);
// Its 32-bit value as stored, a float's bits unconverted; 0 when absent, when it is a
// linked object or when fewer than four bytes lie behind it.
int32_t GetCommandParamRaw(Stcm2Vm* vm, uint32_t n);
// Its text: null unless NUL-terminated inside the image or inside its local.
const char* GetCommandParamText(Stcm2Vm* vm, uint32_t n);
// A writable 32-bit output (a register, local, global-block element or immediate
// slot); null for image data, linked objects and absent parameters. A handler writes
// through a parameter only the four bytes of its output or within its extent (below):
// what it may have written into the image is checked against the decoded actions
// when it returns.
uint8_t* GetCommandParamOutput(Stcm2Vm* vm, uint32_t n);
bool SetCommandParamInt(Stcm2Vm* vm, uint32_t n, int32_t value);
bool SetCommandParamFloat(Stcm2Vm* vm, uint32_t n, float value);
// The bytes a text may take at a writable parameter (to the end of its local, or of
// the image); 0 when it cannot be written.
size_t GetCommandParamExtent(Stcm2Vm* vm, uint32_t n);
// The code address a label parameter refers to: null unless it is the start of an
// action of the running thread's image.
const uint8_t* GetCommandParamLabel(Stcm2Vm* vm, uint32_t n);
// The object a type-6 parameter names, or null.
void* GetCommandParamObject(Stcm2Vm* vm, uint32_t n);

// The action at offset in the image, checked whole by the action reader (or kept from
// an earlier check of the same bytes); null, with the fault, when it is damaged. The
// answer is valid until the next read.
const Stcm2Action* ReadScriptAction(Stcm2Vm* vm, const Stcm2Image& image, const Stcm2Header& header,
                                    uint64_t offset, Stcm2Fault* fault);

// For a handler that finds its script data invalid: the one diagnostic line of the
// image (as the VM writes for damaged actions); answers kScriptResultEndThread.
uint32_t ReportScriptFault(Stcm2Vm* vm, const char* why);

// The integer value of an index word for the running thread (0 when invalid).
int32_t EvalParamInt(Stcm2Vm* vm, uint32_t word);

// ---- Threads ----

// One slice of the thread of that index (kScriptRun*).
int32_t RunScriptThread(Stcm2Vm* vm, Stcm2Thread* thread, uint32_t index);
// A thread at the export label of the image, in the group, with the priority; its
// joint is created. -1 when no index is free, the format letter is not 'L' or the
// label is missing (the index goes back to the ring).
int32_t SpawnScriptThread(Stcm2Vm* vm, const Stcm2Image& image, const char* label, int32_t group,
                          int32_t priority);
// 1 when a thread was ended (joint destroyed, thread reset, index given back); 0 for
// an index outside the pool or whose joint is not live.
int32_t KillScriptThread(Stcm2Vm* vm, int32_t index);
// Every live joint of the group, script or frame-animation joint, through
// KillScriptThread; answers how many.
int32_t KillScriptGroup(Stcm2Vm* vm, int32_t group);
// Every thread running in the image; answers how many. The image's decoded actions
// go with them: the script loader calls it before it releases the image.
int32_t KillScriptFileThreads(Stcm2Vm* vm, const uint8_t* imageBytes);
// For a writer of loaded images (the container upload's link patching): bytes
// [offset, offset + length) of the image were stored into, so the global VM drops the
// decoded actions whose words changed.
void ScriptImageWritten(const uint8_t* imageBytes, size_t offset, size_t length);
// True when no live joint has the group (true at once without threads).
bool IsScriptGroupIdle(Stcm2Vm* vm, int32_t group);
void KillAllScriptThreads(Stcm2Vm* vm);
// The priority clamped to 0..priority count - 1: 1, or -1 when it had to clamp (or
// the index is outside the pool).
int32_t SetScriptThreadPriority(int32_t index, int32_t priority);
void ResetScriptThread(Stcm2Thread* thread);
// With start word 1: the thread reset and set to the image at the code address.
void SetScriptThreadEntry(Stcm2Thread* thread, const Stcm2Image& image, const uint8_t* code);
// 1 when the format letter is not 'L' or there is no such export (or the header is
// damaged); else 0, and with start word 1 the thread is reset and set to the label.
int32_t SetScriptThreadAtLabel(Stcm2Thread* thread, const Stcm2Image& image, const char* label);
// The index ring: a free index (1 or more) whose joint is not live, taken out of the
// ring, or -1. Giving an index back puts it in the ring once; one that is there already
// is left as it is. When the VM is the global one, a script joint destroyed beneath its
// thread (by an updater, or with its owner or group) resets the thread and gives its
// index back as well.
int32_t AllocScriptThreadIndex(Stcm2Vm* vm);
void FreeScriptThreadIndex(Stcm2Vm* vm, int32_t index);
bool IsScriptJointLive(Stcm2Vm* vm, int32_t index);
