#include "SystemLayer/highend/zel/Stcm2Vm.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SystemLayer/highend/zel/ByteReader.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"

namespace {

void* DefaultAlloc(size_t size) { return std::malloc(size); }
void DefaultFree(void* block) { std::free(block); }

ScriptVmAllocFn gAlloc = DefaultAlloc;
ScriptVmFreeFn gFree = DefaultFree;
Stcm2Vm* gVm = nullptr;

// A cleared block of count records, or null.
template <typename T>
T* AllocCleared(size_t count) {
    void* block = gAlloc(sizeof(T) * count);
    if (block != nullptr) std::memset(block, 0, sizeof(T) * count);
    return static_cast<T*>(block);
}

template <typename T>
void Release(T*& block) {
    if (block != nullptr) gFree(block);
    block = nullptr;
}

// ---- Values behind references (which need not be aligned) ----

uint32_t LoadWord(const uint8_t* ref) {
    uint32_t word;
    std::memcpy(&word, ref, sizeof word);
    return word;
}
void StoreWord(uint8_t* ref, uint32_t word) { std::memcpy(ref, &word, sizeof word); }
float WordToFloat(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}
uint32_t FloatToWord(float value) {
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// Float to integer, truncating toward zero and saturating; NaN gives 0.
int32_t FloatToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The raw word of a decoded parameter, 0 when fewer than four bytes lie behind its
// reference or it names a linked object.
uint32_t RawParam(const Stcm2Frame& frame, uint32_t i) {
    if (frame.types[i] == kStcm2TypeLinked || frame.extents[i] < 4) return 0;
    return LoadWord(frame.refs[i]);
}
int32_t IntParam(const Stcm2Frame& frame, uint32_t i) {
    const uint32_t word = RawParam(frame, i);
    return frame.types[i] == kStcm2TypeFloat ? FloatToInt(WordToFloat(word)) : static_cast<int32_t>(word);
}
float FloatParam(const Stcm2Frame& frame, uint32_t i) {
    const uint32_t word = RawParam(frame, i);
    return frame.types[i] == kStcm2TypeFloat ? WordToFloat(word) : static_cast<float>(static_cast<int32_t>(word));
}

// ---- Diagnostics ----

// One line on standard error for the first fault of each image.
void ReportFault(Stcm2Vm* vm, const Stcm2Thread* thread, uint32_t index, const char* why) {
    const uint8_t* image = thread->image.bytes;
    for (const uint8_t* reported : vm->reportedImages)
        if (reported == image) return;
    vm->reportedImages[vm->reportedNext++ % std::size(vm->reportedImages)] = image;
    const uintptr_t at = reinterpret_cast<uintptr_t>(thread->position) - reinterpret_cast<uintptr_t>(image);
    std::fprintf(stderr, "script VM: group %d, thread %u, action at 0x%llX: %s; the thread ends\n",
                 GetJointGroup(static_cast<int32_t>(index)), index,
                 thread->position != nullptr ? static_cast<unsigned long long>(at) : 0ull, why);
}

void ClearCurrent(Stcm2Vm* vm) {
    vm->currentThread = nullptr;
    vm->currentAction = nullptr;
    vm->currentFrame = nullptr;
    vm->continueFlag = 0;
}

// Ends the running thread over damaged script data.
// Clears a thread that ended in its slice.
int32_t EndThread(Stcm2Vm* vm, Stcm2Thread* thread, uint32_t index) {
    if (vm->endHook != nullptr) vm->endHook(thread, index);
    ResetScriptThread(thread);
    ClearCurrent(vm);
    return kScriptRunEnded;
}

int32_t StopThread(Stcm2Vm* vm, Stcm2Thread* thread, uint32_t index, const char* why) {
    ReportFault(vm, thread, index, why);
    return EndThread(vm, thread, index);
}


// The offset of an address inside the thread's image, false when it is outside.
bool OffsetInImage(const Stcm2Thread* thread, const uint8_t* address, uint64_t* offset) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(thread->image.bytes);
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    if (address == nullptr || at < base || at - base > thread->image.size) return false;
    *offset = at - base;
    return true;
}

// ---- Checked actions kept for the next run ----

Stcm2CachedAction& CacheSlot(Stcm2Vm* vm, const uint8_t* image, uint64_t offset) {
    const uint64_t key = (offset >> 2) + (reinterpret_cast<uintptr_t>(image) >> 4);
    return vm->actionCache[key % kScriptActionCacheSize];
}

bool CacheHolds(const Stcm2CachedAction& e, const Stcm2Image& image, const Stcm2Header& header, uint64_t offset) {
    // The bytes compared lie inside the image: they did when the entry was made, for
    // the same offset and the same size.
    return e.image == image.bytes && e.offset == offset && e.imageSize == image.size &&
           e.linkTableOffset == header.linkTableOffset && e.linkEntriesOffset == header.linkEntriesOffset &&
           e.linkCount == header.linkCount &&
           std::memcmp(e.raw, image.bytes + offset, sizeof(uint32_t) * e.rawWords) == 0;
}

// The form of a parameter the reader has checked, and its n.
void ClassifyParam(const Stcm2Param& p, uint8_t* form, uint8_t* n) {
    *n = 0;
    switch (Stcm2Kind(p.w0)) {
        case kStcm2KindGlobal: *form = kStcm2FormGlobal; return;
        case kStcm2KindImmediate: *form = kStcm2FormImmediate; return;
        case kStcm2KindLocal: *form = kStcm2FormLocal; return;
        default: break;
    }
    if (p.w0 - kStcm2CallerParam < kStcm2MaxParams) {
        *form = kStcm2FormCaller;
        *n = static_cast<uint8_t>(p.w0 - kStcm2CallerParam);
    } else if (p.w0 - kStcm2Register < kScriptRegisterCount) {
        *form = kStcm2FormRegister;
        *n = static_cast<uint8_t>(p.w0 - kStcm2Register);
    } else if (p.w0 == kStcm2ImageText || p.w0 == kStcm2ImageData) {
        *form = kStcm2FormImage;
        *n = p.w0 == kStcm2ImageText ? kStcm2TypeText : kStcm2TypeData;
    } else {
        *form = kStcm2FormLink;
    }
}

// Reads the action into the entry; null with the fault when it is damaged.
[[gnu::noinline]] const Stcm2CachedAction* FillCacheSlot(Stcm2CachedAction& e, const Stcm2Image& image,
                                                         const Stcm2Header& header, uint64_t offset,
                                                         Stcm2Fault* fault) {
    e.image = nullptr;
    *fault = ReadStcm2Action(image, header, offset, &e.action);
    if (*fault != Stcm2Fault::None) return nullptr;
    e.rawWords = 4 + 3 * e.action.paramCount;  // inside the image: the reader checked the action
    std::memcpy(e.raw, image.bytes + offset, sizeof(uint32_t) * e.rawWords);
    for (uint32_t i = 0; i < e.action.paramCount; ++i) ClassifyParam(e.action.params[i], &e.forms[i], &e.formIndex[i]);
    e.image = image.bytes;
    e.imageSize = image.size;
    e.offset = offset;
    e.linkTableOffset = header.linkTableOffset;
    e.linkEntriesOffset = header.linkEntriesOffset;
    e.linkCount = header.linkCount;
    return &e;
}

inline const Stcm2CachedAction* CheckedAction(Stcm2Vm* vm, const Stcm2Image& image, const Stcm2Header& header,
                                              uint64_t offset, Stcm2Fault* fault) {
    Stcm2CachedAction& e = CacheSlot(vm, image.bytes, offset);
    return CacheHolds(e, image, header, offset) ? &e : FillCacheSlot(e, image, header, offset, fault);
}

// ---- Decoding ----

// The descriptor of local k (0 the newest); false when there is no such local.
bool LocalDescriptor(const Stcm2Thread* t, uint32_t k, uint32_t* descriptor) {
    const uint32_t count = static_cast<uint32_t>(t->localCount);
    if (k >= count || count > kScriptLocalWords) return false;
    *descriptor = t->locals[count - 1 - k];
    return true;
}

// The integer value of an index word; false (with the reason) for a reference the
// running thread does not have.
bool EvalIndex(const Stcm2Thread* t, uint32_t word, int32_t* value, const char** why) {
    switch (Stcm2Kind(word)) {
        case kStcm2KindGlobal:  // the reader checked that the first element is inside
            *value = static_cast<int32_t>(LoadWord(t->image.bytes + word + kStcm2BlockHeaderSize));
            return true;
        case kStcm2KindImmediate:
            *value = static_cast<int32_t>(word & kStcm2ValueMask);
            return true;
        case kStcm2KindLocal: {
            uint32_t descriptor = 0;
            if (!LocalDescriptor(t, word & kStcm2ValueMask, &descriptor))
                return (*why = "local index not below the local count"), false;
            const uint32_t offset = descriptor & 0x7FFF, size = descriptor >> 15 & 0x7FFF;
            if (size == 0 || offset >= kScriptLocalWords) return (*why = "local outside the local storage"), false;
            const uint32_t data = t->locals[offset];
            *value = descriptor >> 30 != 0 ? FloatToInt(WordToFloat(data)) : static_cast<int32_t>(data);
            return true;
        }
        default:
            if (word - kStcm2CallerParam < kStcm2MaxParams) {
                const uint32_t n = word - kStcm2CallerParam;
                if (t->depth < 1 || n >= t->frames[t->depth - 1].count)
                    return (*why = "caller parameter without such a caller parameter"), false;
                const Stcm2Frame& caller = t->frames[t->depth - 1];
                *value = caller.types[n] == kStcm2TypeMasked ? static_cast<int32_t>(RawParam(caller, n) & kStcm2ValueMask)
                                                             : IntParam(caller, n);
                return true;
            }
            if (word - kStcm2Register < kScriptRegisterCount) {
                const uint32_t n = word - kStcm2Register;
                *value = n < 4 ? static_cast<int32_t>(t->registers[n]) : FloatToInt(WordToFloat(t->registers[n]));
                return true;
            }
            *value = 0;
            return true;
    }
}

void SetParam(Stcm2Frame* f, uint32_t i, uint8_t* ref, uint8_t type, uint64_t extent, bool writable) {
    f->refs[i] = ref;
    f->types[i] = type;
    f->extents[i] = static_cast<uint32_t>(extent < UINT32_MAX ? extent : UINT32_MAX);
    f->writable[i] = writable ? 1 : 0;
}

// The reference of a global-block element (column, row) in 64 bits.
// Each decoder answers null, or why the parameter cannot be decoded for the thread.

// The reference of a global-block element (column, row) in 64 bits.
const char* DecodeGlobal(Stcm2Thread* t, Stcm2Frame* f, uint32_t i, const Stcm2Param& p) {
    int32_t column = 0, row = 0;
    const char* why = nullptr;
    if (!EvalIndex(t, p.w1, &column, &why) || !EvalIndex(t, p.w2, &row, &why)) return why;
    const uint8_t* block = t->image.bytes + p.w0;  // the reader checked the block header
    const int64_t element = int64_t{column} + int64_t{row} * int64_t{LoadWord(block + 4)};
    const uint64_t offset = uint64_t{p.w0} + kStcm2BlockHeaderSize + 4 * static_cast<uint64_t>(element);
    if (element < 0 || !RangeFits(offset, 4, t->image.size)) return "global element outside the image";
    SetParam(f, i, t->image.bytes + offset, block[0], t->image.size - offset, true);
    return nullptr;
}

const char* DecodeLocal(Stcm2Thread* t, Stcm2Frame* f, uint32_t i, const Stcm2Param& p) {
    uint32_t descriptor = 0;
    if (!LocalDescriptor(t, p.w0 & kStcm2ValueMask, &descriptor)) return "local index not below the local count";
    int32_t element = 0;
    const char* why = nullptr;
    if (!EvalIndex(t, p.w2, &element, &why)) return why;
    const uint32_t offset = descriptor & 0x7FFF, size = descriptor >> 15 & 0x7FFF;
    if (element < 0 || static_cast<uint32_t>(element) >= size) return "element outside its local";
    const uint32_t word = offset + static_cast<uint32_t>(element);
    const uint32_t end = offset + size < kScriptLocalWords ? offset + size : kScriptLocalWords;
    if (word >= end) return "local outside the local storage";
    SetParam(f, i, reinterpret_cast<uint8_t*>(&t->locals[word]), descriptor >> 30 != 0 ? kStcm2TypeFloat : kStcm2TypeInt,
             uint64_t{end - word} * 4, true);
    return nullptr;
}

const char* DecodeCaller(Stcm2Thread* t, Stcm2Frame* f, uint32_t i, uint32_t n) {
    if (t->depth < 1 || n >= t->frames[t->depth - 1].count) return "caller parameter without such a caller parameter";
    const Stcm2Frame& caller = t->frames[t->depth - 1];
    SetParam(f, i, caller.refs[n], caller.types[n], caller.extents[n], caller.writable[n] != 0);
    return nullptr;
}

void DecodeLink(Stcm2Thread* t, Stcm2Frame* f, uint32_t i, uint32_t entry) {
    // A link entry of the table (the reader checked it): word 2 holds a live-object id.
    const uint32_t id = LoadWord(t->image.bytes + entry + kStcm2LinkWordOffset);
    SetParam(f, i, static_cast<uint8_t*>(id != 0 ? ObjectResolve(id) : nullptr), kStcm2TypeLinked, 0, false);
}

// Every parameter of the checked action into the frame.
const char* DecodeParams(Stcm2Thread* t, const Stcm2CachedAction& e, Stcm2Frame* f) {
    // Count and parameters held apart: the frame's byte stores may alias the action.
    const uint32_t count = e.action.paramCount;
    for (uint32_t i = 0; i < count; ++i) {
        const Stcm2Param& p = e.action.params[i];
        const uint32_t n = e.formIndex[i];
        const char* why = nullptr;
        switch (e.forms[i]) {
            case kStcm2FormRegister:
                SetParam(f, i, reinterpret_cast<uint8_t*>(&t->registers[n]), n < 4 ? kStcm2TypeInt : kStcm2TypeFloat, 4,
                         true);
                break;
            case kStcm2FormImmediate:
                f->immediates[i] = p.w0 & kStcm2ValueMask;
                SetParam(f, i, reinterpret_cast<uint8_t*>(&f->immediates[i]), kStcm2TypeInt, 4, true);
                break;
            case kStcm2FormLocal: why = DecodeLocal(t, f, i, p); break;
            case kStcm2FormGlobal: why = DecodeGlobal(t, f, i, p); break;
            case kStcm2FormCaller: why = DecodeCaller(t, f, i, n); break;
            case kStcm2FormImage:  // the reader checked w1 < size
                SetParam(f, i, t->image.bytes + p.w1, static_cast<uint8_t>(n), t->image.size - p.w1, false);
                break;
            default: DecodeLink(t, f, i, p.w1); break;
        }
        if (why != nullptr) {
            f->count = i;
            return why;
        }
    }
    f->count = count;
    return nullptr;
}

// ---- Operators ----

int32_t IntegerOp(uint32_t k, int32_t a, int32_t b) {
    const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    switch (k) {
        case 0: return static_cast<int32_t>(ua + ub);
        case 1: return static_cast<int32_t>(ua - ub);
        case 2: return static_cast<int32_t>(ua * ub);
        case 3: return b == 0 ? 0 : (a == INT32_MIN && b == -1) ? INT32_MIN : a / b;
        case 4: return b == 0 || (a == INT32_MIN && b == -1) ? 0 : a % b;
        case 5: return static_cast<int32_t>(ua << (ub & 31));
        case 6: return a >> (ub & 31);
        case 7: return static_cast<int32_t>(ua & ub);
        case 8: return static_cast<int32_t>(ua ^ ub);
        default: return static_cast<int32_t>(ua | ub);
    }
}

// False for the operators a float destination ignores.
bool FloatOp(uint32_t k, float a, float b, float* result) {
    switch (k) {
        case 0: *result = a + b; return true;
        case 1: *result = a - b; return true;
        case 2: *result = a * b; return true;
        case 3: *result = b == 0.0f ? 0.0f : a / b; return true;
        default: return false;
    }
}

// d = a op b (operators) or d op= v (assignments, a = d; k 10 is plain assignment).
void RunOperator(Stcm2Frame& f, uint32_t k, uint32_t a, uint32_t b) {
    if (f.writable[0] == 0 || f.extents[0] < 4) return;
    if (f.types[0] == kStcm2TypeInt) {
        const int32_t value = k == 10 ? IntParam(f, b) : IntegerOp(k, IntParam(f, a), IntParam(f, b));
        StoreWord(f.refs[0], static_cast<uint32_t>(value));
    } else if (f.types[0] == kStcm2TypeFloat) {
        float value = FloatParam(f, b);
        if (k == 10 || FloatOp(k, FloatParam(f, a), FloatParam(f, b), &value)) StoreWord(f.refs[0], FloatToWord(value));
    }
}

void RebuildRing(Stcm2Vm* vm) {
    vm->ring[0] = -1;
    vm->inRing[0] = 0;
    for (int32_t i = 1; i < vm->threadCount; ++i) {
        vm->ring[i] = i;
        vm->inRing[i] = 1;
    }
    vm->ringRead = vm->ringWrite = 1;
}

// A script joint went away beneath its thread (an updater ended it, or its owner or
// group was torn down): the thread is cleared and its index goes back to the ring, as
// a kill would do. A slice running that thread stops.
void OnScriptJointDestroyed(int32_t index) {
    Stcm2Vm* vm = gVm;
    if (vm == nullptr || index < 0 || index >= vm->threadCount) return;
    ResetScriptThread(&vm->threads[index]);
    FreeScriptThreadIndex(vm, index);
    if (vm->currentThread == &vm->threads[index]) vm->currentKilled = 1;
}

int32_t NextRingPosition(const Stcm2Vm* vm, int32_t at) { return at + 1 >= vm->threadCount ? 1 : at + 1; }

void FreeVmBlocks(Stcm2Vm* vm) {
    Release(vm->bucketLinks);
    Release(vm->bucketHeads);
    for (Stcm2LayerEntry*& queue : vm->layerQueues) Release(queue);
    Release(vm->inRing);
    Release(vm->ring);
    Release(vm->priorities);
    Release(vm->threads);
}

}  // namespace

// ---- Set-up ----

void SetScriptVmAllocator(ScriptVmAllocFn allocate, ScriptVmFreeFn free) {
    gAlloc = allocate != nullptr ? allocate : DefaultAlloc;
    gFree = free != nullptr ? free : DefaultFree;
}

Stcm2Vm* CreateScriptVm(const ScriptVmConfig& config) {
    if (gVm != nullptr) return gVm;
    if (config.threadCount < 1 || config.priorityCount < 1) return nullptr;
    Stcm2Vm* vm = AllocCleared<Stcm2Vm>(1);
    if (vm == nullptr) return nullptr;
    const size_t threads = static_cast<size_t>(config.threadCount);
    vm->threads = AllocCleared<Stcm2Thread>(threads);
    vm->priorities = AllocCleared<uint32_t>(threads);
    vm->ring = AllocCleared<int32_t>(threads);
    vm->inRing = AllocCleared<uint8_t>(threads);
    vm->bucketHeads = AllocCleared<int32_t>(static_cast<size_t>(config.priorityCount));
    vm->bucketLinks = AllocCleared<int32_t>(threads);
    bool ok = vm->threads && vm->priorities && vm->ring && vm->inRing && vm->bucketHeads &&
              vm->bucketLinks;
    for (Stcm2LayerEntry*& queue : vm->layerQueues) ok = ok && (queue = AllocCleared<Stcm2LayerEntry>(threads));
    if (!ok) {
        FreeVmBlocks(vm);
        gFree(vm);
        return nullptr;
    }
    vm->threadCount = config.threadCount;
    vm->priorityCount = config.priorityCount;
    vm->sliceBudget = kScriptDefaultSliceBudget;
    for (size_t i = 0; i < threads; ++i) ResetScriptThread(&vm->threads[i]);
    ResetScriptVm(vm);
    return vm;
}

void ResetScriptVm(Stcm2Vm* vm) {
    ClearCommandTable(vm);
    ClearCurrent(vm);
    vm->currentIndex = 0;
    RegisterBuiltinCommands(vm);
    RegisterThreadCommands(vm);
    KillAllScriptThreads(vm);
    gVm = vm;
    SetScriptJointDestroyedHook(OnScriptJointDestroyed);
}

void DestroyScriptVm() {
    if (gVm == nullptr) return;
    SetScriptJointDestroyedHook(nullptr);
    FreeVmBlocks(gVm);
    gFree(gVm);
    gVm = nullptr;
}

Stcm2Vm* GetScriptVm() { return gVm; }

// ---- Commands ----

uint32_t RegisterScriptCommand(Stcm2Vm* vm, uint32_t id, ScriptCommandFn handler) {
    if (id >= kStcm2CommandCount || vm->commands[id] != nullptr) return 1;
    vm->commands[id] = handler;
    return 0;
}

void ClearCommandTable(Stcm2Vm* vm) {
    for (ScriptCommandFn& command : vm->commands) command = nullptr;
}

void* GetCommandParam(Stcm2Vm* vm, uint32_t n) {
    const Stcm2Frame* f = vm->currentFrame;
    return f != nullptr && n < f->count ? f->refs[n] : nullptr;
}

int32_t GetCommandParamType(Stcm2Vm* vm, uint32_t n) {
    const Stcm2Frame* f = vm->currentFrame;
    return f != nullptr && n < f->count ? f->types[n] : -1;
}

uint32_t* GetCommandWorkWord(Stcm2Vm* vm) {
    return vm->currentThread != nullptr ? &vm->currentThread->workWord : nullptr;
}

uint32_t GetOwnScriptIndex(Stcm2Vm* vm) { return vm->currentIndex; }
int32_t GetOwnScriptGroup(Stcm2Vm* vm) { return GetJointGroup(static_cast<int32_t>(vm->currentIndex)); }
uint32_t GetOwnScriptPriority(Stcm2Vm* vm) {
    return vm->currentIndex < static_cast<uint32_t>(vm->threadCount) ? vm->priorities[vm->currentIndex] : 0;
}

int32_t GetCommandThreadParam(Stcm2Vm* vm, uint32_t n) {
    const int32_t value = GetCommandParamInt(vm, n);
    return value == -1 ? static_cast<int32_t>(vm->currentIndex) : value;
}

int32_t GetCommandGroupParam(Stcm2Vm* vm, uint32_t n) {
    const int32_t value = GetCommandParamInt(vm, n);
    return value == -1 ? GetOwnScriptGroup(vm) : value;
}

int32_t GetCommandParamInt(Stcm2Vm* vm, uint32_t n) {
    const Stcm2Frame* f = vm->currentFrame;
    return f != nullptr && n < f->count ? IntParam(*f, n) : 0;
}

float GetCommandParamFloat(Stcm2Vm* vm, uint32_t n) {
    const Stcm2Frame* f = vm->currentFrame;
    return f != nullptr && n < f->count ? FloatParam(*f, n) : 0.0f;
}

int32_t GetCommandParamRaw(Stcm2Vm* vm, uint32_t n) {
    const Stcm2Frame* f = vm->currentFrame;
    return f != nullptr && n < f->count ? static_cast<int32_t>(RawParam(*f, n)) : 0;
}

const char* GetCommandParamText(Stcm2Vm* vm, uint32_t n) {
    const Stcm2Frame* f = vm->currentFrame;
    if (f == nullptr || n >= f->count || f->types[n] == kStcm2TypeLinked || f->refs[n] == nullptr) return nullptr;
    return std::memchr(f->refs[n], 0, f->extents[n]) != nullptr ? reinterpret_cast<const char*>(f->refs[n]) : nullptr;
}

uint8_t* GetCommandParamOutput(Stcm2Vm* vm, uint32_t n) {
    const Stcm2Frame* f = vm->currentFrame;
    return f != nullptr && n < f->count && f->writable[n] != 0 && f->extents[n] >= 4 ? f->refs[n] : nullptr;
}

bool SetCommandParamInt(Stcm2Vm* vm, uint32_t n, int32_t value) {
    uint8_t* out = GetCommandParamOutput(vm, n);
    if (out != nullptr) StoreWord(out, static_cast<uint32_t>(value));
    return out != nullptr;
}

bool SetCommandParamFloat(Stcm2Vm* vm, uint32_t n, float value) {
    uint8_t* out = GetCommandParamOutput(vm, n);
    if (out != nullptr) StoreWord(out, FloatToWord(value));
    return out != nullptr;
}

size_t GetCommandParamExtent(Stcm2Vm* vm, uint32_t n) {
    const Stcm2Frame* f = vm->currentFrame;
    return f != nullptr && n < f->count && f->writable[n] != 0 ? f->extents[n] : 0;
}

const uint8_t* GetCommandParamLabel(Stcm2Vm* vm, uint32_t n) {
    const Stcm2Frame* f = vm->currentFrame;
    const Stcm2Thread* t = vm->currentThread;
    if (f == nullptr || t == nullptr || n >= f->count ||
        (f->types[n] != kStcm2TypeText && f->types[n] != kStcm2TypeData))
        return nullptr;
    uint64_t offset = 0;
    Stcm2Fault fault = Stcm2Fault::None;
    if (!OffsetInImage(t, f->refs[n], &offset) ||
        ReadScriptAction(vm, t->image, t->header, offset, &fault) == nullptr)
        return nullptr;
    return f->refs[n];
}

void* GetCommandParamObject(Stcm2Vm* vm, uint32_t n) {
    const Stcm2Frame* f = vm->currentFrame;
    return f != nullptr && n < f->count && f->types[n] == kStcm2TypeLinked ? f->refs[n] : nullptr;
}

int32_t EvalParamInt(Stcm2Vm* vm, uint32_t word) {
    const Stcm2Thread* t = vm->currentThread;
    if (t == nullptr || t->image.bytes == nullptr) return 0;
    if (Stcm2Kind(word) == kStcm2KindGlobal && !RangeFits(word, kStcm2BlockHeaderSize + 4, t->image.size)) return 0;
    int32_t value = 0;
    const char* why = nullptr;
    return EvalIndex(t, word, &value, &why) ? value : 0;
}

const Stcm2Action* ReadScriptAction(Stcm2Vm* vm, const Stcm2Image& image, const Stcm2Header& header,
                                    uint64_t offset, Stcm2Fault* fault) {
    const Stcm2CachedAction* e = CheckedAction(vm, image, header, offset, fault);
    return e != nullptr ? &e->action : nullptr;
}

uint32_t ReportScriptFault(Stcm2Vm* vm, const char* why) {
    if (vm->currentThread != nullptr) ReportFault(vm, vm->currentThread, vm->currentIndex, why);
    return kScriptResultEndThread;
}

// ---- Threads ----

int32_t RunScriptThread(Stcm2Vm* vm, Stcm2Thread* t, uint32_t index) {
    if (t->image.bytes == nullptr) return kScriptRunNoImage;
    vm->currentIndex = index;
    vm->currentThread = t;
    vm->continueFlag = 1;
    vm->currentKilled = 0;
    for (uint32_t budget = vm->sliceBudget;; --budget) {
        if (budget == 0) return StopThread(vm, t, index, "the slice ran past its budget of actions (an endless loop?)");
        const uint8_t* start = t->position;
        uint64_t offset = 0;
        if (!OffsetInImage(t, start, &offset)) return StopThread(vm, t, index, "position outside the image");
        Stcm2Frame* frame = &t->frames[t->depth];
        if (t->repeatCount == 0) {
            Stcm2Fault fault = Stcm2Fault::None;
            const Stcm2CachedAction* checked = CheckedAction(vm, t->image, t->header, offset, &fault);
            if (checked == nullptr) return StopThread(vm, t, index, Stcm2FaultText(fault));
            t->action = checked->action;  // the header: handlers may read other actions meanwhile
            if (const char* why = DecodeParams(t, *checked, frame)) return StopThread(vm, t, index, why);
        }
        vm->currentAction = &t->action;
        vm->currentFrame = frame;
        const Stcm2ActionHead& a = t->action;
        if (a.callFlag != 0) {
            if (t->depth + 1 >= static_cast<int32_t>(kScriptFrameCount))
                return StopThread(vm, t, index, "call depth above 8");
            Stcm2Fault fault = Stcm2Fault::None;
            if (ReadScriptAction(vm, t->image, t->header, a.opcode, &fault) == nullptr)
                return StopThread(vm, t, index, "call target is not an action inside the image");
            frame->returnAction = start;
            ++t->depth;
            t->position = t->image.bytes + a.opcode;
        } else if (IsStcm2Operator(a.opcode) || IsStcm2Assignment(a.opcode)) {
            const bool assignment = IsStcm2Assignment(a.opcode);
            if (a.paramCount < (assignment ? 2u : 3u))
                return StopThread(vm, t, index, "operator with too few parameters");
            if (assignment)
                RunOperator(*frame, a.opcode - kStcm2FirstAssignment, 0, 1);
            else
                RunOperator(*frame, a.opcode - kStcm2FirstOperator, 1, 2);
            t->position = start + a.length;  // the reader checked that it is inside
        } else {
            const ScriptCommandFn handler = a.opcode < kStcm2CommandCount ? vm->commands[a.opcode] : nullptr;
            if (handler == nullptr)
                return StopThread(vm, t, index, "opcode is neither an operator nor a registered command");
            const uint32_t result = handler(vm);
            if (vm->currentKilled != 0 || (result & kScriptResultKilled) != 0) {
                if (vm->currentKilled == 0) KillScriptThread(vm, static_cast<int32_t>(index));
                ClearCurrent(vm);
                return kScriptRunKilled;
            }
            if (result & kScriptResultEndThread) return EndThread(vm, t, index);
            if (result & kScriptResultAdvance) {
                uint64_t at = 0;
                if (!OffsetInImage(t, t->position, &at) || !RangeFits(at, a.length, t->image.size))
                    return StopThread(vm, t, index, "position outside the image");
                t->position += a.length;
            }
            if (result & kScriptResultEndSlice) vm->continueFlag = 0;
        }
        ++t->repeatCount;
        if (t->position != start) {
            t->repeatCount = 0;
            t->workWord = 0;
        }
        if (vm->continueFlag == 0 || t->image.bytes == nullptr) break;
    }
    const bool alive = t->image.bytes != nullptr;
    ClearCurrent(vm);
    return alive ? kScriptRunGoesOn : kScriptRunEnded;
}

int32_t SpawnScriptThread(Stcm2Vm* vm, const Stcm2Image& image, const char* label, int32_t group,
                          int32_t priority) {
    const int32_t index = AllocScriptThreadIndex(vm);
    if (index < 0) return -1;
    if (SetScriptThreadAtLabel(&vm->threads[index], image, label) != 0) {
        FreeScriptThreadIndex(vm, index);  // otherwise every failed start loses an index
        return -1;
    }
    SetScriptThreadPriority(index, priority);
    ActorCreateJoint(index, group);
    return index;
}

int32_t KillScriptThread(Stcm2Vm* vm, int32_t index) {
    if (index < 0 || index >= vm->threadCount || !IsJointLive(index)) return 0;
    ActorDestroyJoint(index);
    ResetScriptThread(&vm->threads[index]);
    FreeScriptThreadIndex(vm, index);
    if (vm->currentThread == &vm->threads[index]) vm->currentKilled = 1;
    return 1;
}

int32_t KillScriptGroup(Stcm2Vm* vm, int32_t group) {
    int32_t killed = 0;
    for (int32_t i = 0; i < vm->threadCount; ++i)
        if (IsJointLive(i) && GetJointGroup(i) == group) killed += KillScriptThread(vm, i);
    return killed;
}

int32_t KillScriptFileThreads(Stcm2Vm* vm, const uint8_t* imageBytes) {
    int32_t killed = 0;
    for (int32_t i = 0; i < vm->threadCount; ++i) {
        const Stcm2Thread& t = vm->threads[i];
        if (t.position != nullptr && imageBytes != nullptr && t.image.bytes == imageBytes) {
            KillScriptThread(vm, i);
            ++killed;
        }
    }
    return killed;
}

bool IsScriptGroupIdle(Stcm2Vm* vm, int32_t group) {
    for (int32_t i = 0; i < vm->threadCount; ++i)
        if (IsJointLive(i) && GetJointGroup(i) == group) return false;
    return true;
}

void KillAllScriptThreads(Stcm2Vm* vm) {
    for (int32_t i = 0; i < vm->threadCount; ++i) {
        KillScriptThread(vm, i);
        ResetScriptThread(&vm->threads[i]);  // also a thread whose joint went away beneath it
    }
    RebuildRing(vm);
}

int32_t SetScriptThreadPriority(int32_t index, int32_t priority) {
    Stcm2Vm* vm = gVm;
    if (vm == nullptr || index < 0 || index >= vm->threadCount) return -1;
    const int32_t clamped = priority < 0 ? 0 : priority >= vm->priorityCount ? vm->priorityCount - 1 : priority;
    vm->priorities[index] = static_cast<uint32_t>(clamped);
    return clamped == priority ? 1 : -1;
}

void ResetScriptThread(Stcm2Thread* t) {
    t->image = {};
    t->position = nullptr;
    for (Stcm2Frame& frame : t->frames) frame.returnAction = nullptr;
    t->depth = 0;
    t->repeatCount = 0;
    t->workWord = 0;
    for (uint32_t& r : t->registers) r = 0;
    t->localCount = 0;
    t->freeWords = kScriptLocalWords;
}

void SetScriptThreadEntry(Stcm2Thread* t, const Stcm2Image& image, const uint8_t* code) {
    Stcm2Header header;
    if (ReadStcm2Header(image, &header) != Stcm2Fault::None || header.startWord != kStcm2RunnableStartWord) return;
    ResetScriptThread(t);
    t->image = image;
    t->header = header;
    t->position = code;  // checked when it runs
}

int32_t SetScriptThreadAtLabel(Stcm2Thread* t, const Stcm2Image& image, const char* label) {
    Stcm2Header header;
    if (ReadStcm2Header(image, &header) != Stcm2Fault::None || header.format != kStcm2ThreadFormat) return 1;
    const uint8_t* code = FindScriptExport(image, label);
    if (code == nullptr) return 1;
    if (header.startWord == kStcm2RunnableStartWord) {
        ResetScriptThread(t);
        t->image = image;
        t->header = header;
        t->position = code;
    }
    return 0;
}

int32_t AllocScriptThreadIndex(Stcm2Vm* vm) {
    if (vm->threadCount < 2) return -1;
    const int32_t start = vm->ringRead;
    int32_t at = start;
    do {
        const int32_t index = vm->ring[at];
        if (index >= 1 && !IsJointLive(index)) {
            vm->ring[at] = -1;
            vm->inRing[index] = 0;
            vm->ringRead = NextRingPosition(vm, at);
            return index;
        }
        at = NextRingPosition(vm, at);
    } while (at != start);
    return -1;
}

void FreeScriptThreadIndex(Stcm2Vm* vm, int32_t index) {
    if (index < 1 || index >= vm->threadCount) return;  // thread 0 never enters the ring
    // An index that never left the ring (a frame-animation joint's, or one given back
    // already) stays there once; a second entry could hand it out twice.
    if (vm->inRing[index] != 0) return;
    // The write position may still hold an index the reader passed over while its
    // joint was live; the next empty entry takes the new one. One exists: the ring has
    // a place for every index and this one is not in it.
    int32_t at = vm->ringWrite;
    while (vm->ring[at] >= 1) at = NextRingPosition(vm, at);
    vm->ring[at] = index;
    vm->inRing[index] = 1;
    vm->ringWrite = NextRingPosition(vm, at);
}

bool IsScriptJointLive(Stcm2Vm*, int32_t index) { return IsJointLive(index); }
