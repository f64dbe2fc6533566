#include "SystemLayer/highend/zel/Stcm2Vm.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "platform/base/ByteReader.h"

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
    vm->currentProgram = nullptr;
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

// ---- Images and their decoded actions ----

constexpr uint64_t kNoCode = UINT64_MAX;
// The most bytes an action's check reads: its header and sixteen parameters.
constexpr uint64_t kMaxActionRead = kStcm2ActionHeaderSize + kStcm2ParamSize * kStcm2MaxParams;
// Writes up to this size look up the actions that may lie under them; larger ones
// (texts up to the end of the image) go through the whole table.
constexpr uint64_t kProbedWrite = 256;

// The bytes an action's check read: its header and its parameters.
uint64_t ReadLength(const Stcm2Action& a) { return kStcm2ActionHeaderSize + uint64_t{kStcm2ParamSize} * a.paramCount; }

bool SameView(const Stcm2Program& p, const Stcm2Image& image, const Stcm2Header& header) {
    return p.bytes == image.bytes && p.size == image.size && p.linkTableOffset == header.linkTableOffset &&
           p.linkEntriesOffset == header.linkEntriesOffset && p.linkCount == header.linkCount;
}

Stcm2Program* FindProgram(Stcm2Vm* vm, const uint8_t* bytes) {
    if (bytes == nullptr) return nullptr;
    for (Stcm2Program& p : vm->programs)
        if (p.bytes == bytes) return &p;
    return nullptr;
}

void Stamp(Stcm2Vm* vm, Stcm2Program* p) {
    p->epoch = ++vm->lastEpoch;
    p->slotBase = (p->epoch * 0x9E3779B1u) >> 22;  // spreads the images over the table
    p->codeLow = kNoCode;
    p->codeHigh = 0;
}

// A new epoch for the image: none of its decoded actions answers any more.
void Restamp(Stcm2Vm* vm, Stcm2Program* p) {
    if (vm->lastEpoch == UINT32_MAX) {
        // The epochs ran out: every decoded action goes and every image is stamped anew.
        for (Stcm2DecodedAction& d : vm->decoded) d.epoch = 0;
        vm->lastEpoch = 0;
        for (Stcm2Program& q : vm->programs)
            if (q.bytes != nullptr && &q != p) Stamp(vm, &q);
    }
    Stamp(vm, p);
}

void UnbindThread(Stcm2Vm* vm, Stcm2Thread* t) {
    if (t->program - 1 < kScriptProgramCount) {
        Stcm2Program& p = vm->programs[t->program - 1];
        if (p.bytes == t->image.bytes && p.threads > 0) --p.threads;
    }
    t->program = 0;
}

// Binds the thread to the record of its image, taking a free one (or one of an image
// without threads) for an image the VM does not know; null when every record belongs
// to an image that threads run in, and the thread then runs without decoded actions.
Stcm2Program* BindThread(Stcm2Vm* vm, Stcm2Thread* t) {
    UnbindThread(vm, t);
    if (t->image.size > UINT32_MAX) return nullptr;  // action offsets are 32-bit
    Stcm2Program* p = FindProgram(vm, t->image.bytes);
    if (p == nullptr) {
        for (uint32_t tried = 0; tried < kScriptProgramCount && p == nullptr; ++tried) {
            Stcm2Program& q = vm->programs[vm->programCursor];
            vm->programCursor = (vm->programCursor + 1) % kScriptProgramCount;
            if (q.bytes == nullptr || q.threads == 0) p = &q;
        }
        if (p == nullptr) return nullptr;
        p->bytes = t->image.bytes;
        p->threads = 0;
        Restamp(vm, p);
    } else if (p->threads == 0 || !SameView(*p, t->image, t->header)) {
        // No thread has run in it since: it may be another image loaded at the same
        // address. Or its header was rewritten: the checks depend on the link table.
        Restamp(vm, p);
    }
    p->size = t->image.size;
    p->linkTableOffset = t->header.linkTableOffset;
    p->linkEntriesOffset = t->header.linkEntriesOffset;
    p->linkCount = t->header.linkCount;
    ++p->threads;
    t->program = static_cast<uint32_t>(p - vm->programs) + 1;
    return p;
}

// The record of the running thread's image, bound on its first slice.
Stcm2Program* ProgramOf(Stcm2Vm* vm, Stcm2Thread* t) {
    if (t->program - 1 < kScriptProgramCount) {
        Stcm2Program& p = vm->programs[t->program - 1];
        if (SameView(p, t->image, t->header)) return &p;
    }
    return BindThread(vm, t);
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

uint8_t RunKind(const Stcm2Action& a) {
    if (a.callFlag != 0) return kStcm2RunCall;
    if (IsStcm2Operator(a.opcode)) return a.paramCount == 3 ? kStcm2RunOperator : kStcm2RunOperation;
    if (IsStcm2Assignment(a.opcode)) return a.paramCount == 2 ? kStcm2RunAssignment : kStcm2RunOperation;
    switch (a.opcode) {
        case kScriptCommandReturn:
        case kScriptCommandCompareBranch:
        case kScriptCommandCompareBranchFloat:
        case kScriptCommandLoop:
        case kScriptCommandJump: return kStcm2RunControl;
        default: return kStcm2RunCommand;
    }
}

// Parameter i as an operand of the quick road, when its form may hold an integer there.
bool QuickOperand(const Stcm2DecodedAction& d, uint32_t i, Stcm2QuickOperand* q) {
    const Stcm2Param& p = d.action.params[i];
    switch (d.forms[i]) {
        case kStcm2FormImmediate: *q = {kStcm2QuickImmediate, 0, p.w0 & kStcm2ValueMask}; return true;
        case kStcm2FormRegister:  // the integer registers
            *q = {kStcm2QuickRegister, d.formIndex[i], 0};
            return d.formIndex[i] < 4;
        case kStcm2FormLocal:  // at an element that is an immediate
            *q = {kStcm2QuickLocal, 0, p.w2 & kStcm2ValueMask};
            if ((p.w0 & kStcm2ValueMask) >= kScriptLocalWords || Stcm2Kind(p.w2) != kStcm2KindImmediate) return false;
            q->n = static_cast<uint8_t>(p.w0 & kStcm2ValueMask);
            return true;
        case kStcm2FormCaller: *q = {kStcm2QuickCaller, d.formIndex[i], 0}; return true;
        default: return false;
    }
}

uint8_t QuickKind(Stcm2DecodedAction& d) {
    const Stcm2Action& a = d.action;
    const auto operands = [&d](uint32_t first, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            if (!QuickOperand(d, first + i, &d.operands[i])) return false;
        return true;
    };
    const auto label = [&d](uint32_t i) {
        d.label = d.action.params[i].w1;  // inside the image: the reader checked it
        return d.forms[i] == kStcm2FormImage;
    };
    switch (d.run) {
        case kStcm2RunOperator:
            return operands(0, 3) && d.operands[0].kind != kStcm2QuickImmediate ? kStcm2QuickOperator + d.op
                                                                                 : kStcm2QuickNone;
        case kStcm2RunAssignment:
            return operands(0, 2) && d.operands[0].kind != kStcm2QuickImmediate ? kStcm2QuickAssignment + d.op
                                                                                 : kStcm2QuickNone;
        case kStcm2RunControl: break;
        default: return kStcm2QuickNone;
    }
    switch (a.opcode) {
        case kScriptCommandCompareBranch:
            return a.paramCount == 4 && operands(0, 3) && label(3) ? kStcm2QuickBranch : kStcm2QuickNone;
        case kScriptCommandJump: return a.paramCount == 1 && label(0) ? kStcm2QuickJump : kStcm2QuickNone;
        case kScriptCommandLoop:
            return a.paramCount == 3 && label(0) && operands(1, 2) && d.operands[0].kind != kStcm2QuickImmediate
                       ? kStcm2QuickLoop
                       : kStcm2QuickNone;
        case kScriptCommandReturn: return a.paramCount == 0 ? kStcm2QuickReturn : kStcm2QuickNone;
        default: return kStcm2QuickNone;
    }
}

// Where the action at offset of the record's image stands in the table.
Stcm2DecodedAction* SlotOf(Stcm2Vm* vm, const Stcm2Program& p, uint64_t offset) {
    return &vm->decoded[(static_cast<uint32_t>(offset >> 2) + p.slotBase) % kScriptDecodedCount];
}

// Reads, checks and decodes the action into the entry, which the image's record (if
// any) then answers for; null with the fault when it is damaged.
[[gnu::noinline]] const Stcm2DecodedAction* Decode(Stcm2Vm* vm, Stcm2Program* p, Stcm2DecodedAction& d,
                                                   const Stcm2Image& image, const Stcm2Header& header, uint64_t offset,
                                                   Stcm2Fault* fault) {
    d.epoch = 0;
    *fault = ReadStcm2Action(image, header, offset, &d.action);
    if (*fault != Stcm2Fault::None) return nullptr;
    for (uint32_t i = 0; i < d.action.paramCount; ++i) ClassifyParam(d.action.params[i], &d.forms[i], &d.formIndex[i]);
    d.run = RunKind(d.action);
    d.op = static_cast<uint8_t>(IsStcm2Assignment(d.action.opcode) ? d.action.opcode - kStcm2FirstAssignment
                                                                     : d.action.opcode - kStcm2FirstOperator);
    d.label = 0;
    d.quick = QuickKind(d);
    d.next = d.labelNext = &d;
    if (p != nullptr) {
        d.next = SlotOf(vm, *p, offset + d.action.length);
        d.labelNext = SlotOf(vm, *p, d.label);
        const uint64_t end = offset + ReadLength(d.action);
        if (offset < p->codeLow) p->codeLow = offset;
        if (end > p->codeHigh) p->codeHigh = end;
        d.epoch = p->epoch;
    }
    return &d;
}

// The decoded action at offset in the image of the record: kept from its first run,
// or read now. Without a record every run reads it again.
[[gnu::always_inline]] inline const Stcm2DecodedAction* DecodedAt(Stcm2Vm* vm, Stcm2Program* p,
                                                                  const Stcm2Image& image, const Stcm2Header& header,
                                                                  uint64_t offset, Stcm2Fault* fault) {
    if (p == nullptr) return Decode(vm, nullptr, vm->scratch, image, header, offset, fault);
    Stcm2DecodedAction& d = *SlotOf(vm, *p, offset);
    if (d.epoch == p->epoch && d.action.offset == offset) return &d;
    return Decode(vm, p, d, image, header, offset, fault);
}

// Whether the image still holds the words the action was decoded from.
bool HoldsWords(const Stcm2DecodedAction& d, const uint8_t* bytes) {
    const uint8_t* at = bytes + d.action.offset;
    const uint32_t head[4] = {d.action.callFlag, d.action.opcode, d.action.paramCount, d.action.length};
    return std::memcmp(at, head, sizeof head) == 0 &&
           std::memcmp(at + kStcm2ActionHeaderSize, d.action.params, kStcm2ParamSize * d.action.paramCount) == 0;
}

// Bytes [low, high) of the record's image were written: the decoded actions read from
// them whose words changed are dropped.
void DropChanged(Stcm2Vm* vm, const Stcm2Program& p, uint64_t low, uint64_t high) {
    if (high <= p.codeLow || low >= p.codeHigh) return;
    const auto check = [&](Stcm2DecodedAction& d) {
        if (d.epoch != p.epoch) return;
        const uint64_t start = d.action.offset, end = start + ReadLength(d.action);
        if (end > low && start < high && !HoldsWords(d, p.bytes)) d.epoch = 0;
    };
    if (high - low > kProbedWrite) {
        for (Stcm2DecodedAction& d : vm->decoded) check(d);
        return;
    }
    // An action over byte b starts less than the longest action before it, and the
    // table holds an action at offset o in slot o / 4 from the image's base.
    const uint64_t first = low >= kMaxActionRead ? (low - kMaxActionRead + 1) >> 2 : 0;
    for (uint64_t k = first; k <= (high - 1) >> 2; ++k)
        check(vm->decoded[(static_cast<uint32_t>(k) + p.slotBase) % kScriptDecodedCount]);
}

// A store into the running thread's image at the reference (an operator's destination).
[[gnu::always_inline]] inline void NoteStore(Stcm2Vm* vm, const uint8_t* ref, uint64_t length) {
    const Stcm2Program* p = vm->currentProgram;
    if (p == nullptr) return;
    const uint64_t at = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ref) - reinterpret_cast<uintptr_t>(p->bytes));
    if (at < p->size) DropChanged(vm, *p, at, at + length < p->size ? at + length : p->size);
}

// A handler was given write access to length bytes at the reference.
void NoteHandedOut(Stcm2Vm* vm, const uint8_t* ref, uint64_t length) {
    const Stcm2Program* p = vm->currentProgram;
    if (p == nullptr || ref == nullptr) return;
    const uint64_t at = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ref) - reinterpret_cast<uintptr_t>(p->bytes));
    if (at >= p->size) return;
    const uint64_t end = length < p->size - at ? at + length : p->size;
    if (vm->handedOutHigh == 0 || at < vm->handedOutLow) vm->handedOutLow = at;
    if (end > vm->handedOutHigh) vm->handedOutHigh = end;
}

// After a handler: the image bytes it may have written are checked.
void CheckHandedOut(Stcm2Vm* vm) {
    if (vm->handedOutHigh == 0) return;
    if (vm->currentProgram != nullptr) DropChanged(vm, *vm->currentProgram, vm->handedOutLow, vm->handedOutHigh);
    vm->handedOutLow = vm->handedOutHigh = 0;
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

// A parameter resolved for the running thread: the reference of its value, its type,
// the bytes from the reference to the end of its register, slot, local or the image,
// and whether it may be written.
struct ParamRef {
    uint8_t* ref;
    uint32_t extent;
    uint8_t type;
    uint8_t writable;
};

uint32_t Extent(uint64_t bytes) { return static_cast<uint32_t>(bytes < UINT32_MAX ? bytes : UINT32_MAX); }

// Each resolver answers null, or why the parameter cannot be resolved for the thread.

// The reference of a global-block element (column, row) in 64 bits.
const char* ResolveGlobal(const Stcm2Thread* t, const Stcm2Param& p, ParamRef* r) {
    int32_t column = 0, row = 0;
    const char* why = nullptr;
    if (!EvalIndex(t, p.w1, &column, &why) || !EvalIndex(t, p.w2, &row, &why)) return why;
    const uint8_t* block = t->image.bytes + p.w0;  // the reader checked the block header
    const int64_t element = int64_t{column} + int64_t{row} * int64_t{LoadWord(block + 4)};
    const uint64_t offset = uint64_t{p.w0} + kStcm2BlockHeaderSize + 4 * static_cast<uint64_t>(element);
    if (element < 0 || !RangeFits(offset, 4, t->image.size)) return "global element outside the image";
    *r = {t->image.bytes + offset, Extent(t->image.size - offset), block[0], 1};
    return nullptr;
}

const char* ResolveLocal(Stcm2Thread* t, const Stcm2Param& p, ParamRef* r) {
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
    *r = {reinterpret_cast<uint8_t*>(&t->locals[word]), (end - word) * 4,
          descriptor >> 30 != 0 ? kStcm2TypeFloat : kStcm2TypeInt, 1};
    return nullptr;
}

// Parameter i of the decoded action for the thread, into the frame's immediate slot
// when it is an immediate.
inline const char* ResolveParam(Stcm2Thread* t, Stcm2Frame* f, const Stcm2DecodedAction& d, uint32_t i,
                                ParamRef* r) {
    const Stcm2Param& p = d.action.params[i];
    const uint32_t n = d.formIndex[i];
    switch (d.forms[i]) {
        case kStcm2FormRegister:
            *r = {reinterpret_cast<uint8_t*>(&t->registers[n]), 4, n < 4 ? kStcm2TypeInt : kStcm2TypeFloat, 1};
            return nullptr;
        case kStcm2FormImmediate:
            f->immediates[i] = p.w0 & kStcm2ValueMask;
            *r = {reinterpret_cast<uint8_t*>(&f->immediates[i]), 4, kStcm2TypeInt, 1};
            return nullptr;
        case kStcm2FormLocal: return ResolveLocal(t, p, r);
        case kStcm2FormGlobal: return ResolveGlobal(t, p, r);
        case kStcm2FormCaller: {
            if (t->depth < 1 || n >= t->frames[t->depth - 1].count)
                return "caller parameter without such a caller parameter";
            const Stcm2Frame& caller = t->frames[t->depth - 1];
            *r = {caller.refs[n], caller.extents[n], caller.types[n], caller.writable[n]};
            return nullptr;
        }
        case kStcm2FormImage:  // the reader checked w1 < size
            *r = {t->image.bytes + p.w1, Extent(t->image.size - p.w1), static_cast<uint8_t>(n), 0};
            return nullptr;
        default: {
            // A link entry of the table (the reader checked it): word 2 holds a live-object id.
            const uint32_t id = LoadWord(t->image.bytes + p.w1 + kStcm2LinkWordOffset);
            *r = {static_cast<uint8_t*>(id != 0 ? ObjectResolve(id) : nullptr), 0, kStcm2TypeLinked, 0};
            return nullptr;
        }
    }
}

// Every parameter of the decoded action into the frame.
const char* DecodeParams(Stcm2Thread* t, const Stcm2DecodedAction& d, Stcm2Frame* f) {
    const uint32_t count = d.action.paramCount;
    for (uint32_t i = 0; i < count; ++i) {
        ParamRef r;
        if (const char* why = ResolveParam(t, f, d, i, &r)) {
            f->count = i;
            return why;
        }
        f->refs[i] = r.ref;
        f->types[i] = r.type;
        f->extents[i] = r.extent;
        f->writable[i] = r.writable;
    }
    f->count = count;
    return nullptr;
}

// ---- Operators ----

[[gnu::always_inline]] inline int32_t IntegerOp(uint32_t k, int32_t a, int32_t b) {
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
[[gnu::always_inline]] inline bool FloatOp(uint32_t k, float a, float b, float* result) {
    switch (k) {
        case 0: *result = a + b; return true;
        case 1: *result = a - b; return true;
        case 2: *result = a * b; return true;
        case 3: *result = b == 0.0f ? 0.0f : a / b; return true;
        default: return false;
    }
}

// The value behind a resolved parameter: 0 when fewer than four bytes lie behind its
// reference or it names a linked object; floats truncated toward zero (saturating, NaN
// 0) for an integer, integers converted for a float.
uint32_t RawValue(const ParamRef& r) { return r.type == kStcm2TypeLinked || r.extent < 4 ? 0 : LoadWord(r.ref); }
int32_t IntValue(const ParamRef& r) {
    const uint32_t word = RawValue(r);
    return r.type == kStcm2TypeFloat ? FloatToInt(WordToFloat(word)) : static_cast<int32_t>(word);
}
float FloatValue(const ParamRef& r) {
    const uint32_t word = RawValue(r);
    return r.type == kStcm2TypeFloat ? WordToFloat(word) : static_cast<float>(static_cast<int32_t>(word));
}

// d = a op b (operators) or d op= v (assignments, a = d; k 10 is plain assignment);
// true when d was stored.
inline bool ApplyOperator(uint32_t k, const ParamRef& d, const ParamRef& a, const ParamRef& b) {
    if (d.writable == 0 || d.extent < 4) return false;
    if (d.type == kStcm2TypeInt) {
        const int32_t value = k == 10 ? IntValue(b) : IntegerOp(k, IntValue(a), IntValue(b));
        StoreWord(d.ref, static_cast<uint32_t>(value));
        return true;
    }
    if (d.type == kStcm2TypeFloat) {
        float value = FloatValue(b);
        if (k != 10 && !FloatOp(k, FloatValue(a), FloatValue(b), &value)) return false;
        StoreWord(d.ref, FloatToWord(value));
        return true;
    }
    return false;  // a destination of another type is left alone
}

// Operator k on integers, as IntegerOp.
template <uint32_t K>
[[gnu::always_inline]] inline int32_t IntegerOpK(int32_t a, int32_t b) {
    return IntegerOp(K, a, b);  // k is a constant here: the switch folds away
}

// An operator or assignment whose parameters are its operands, run from its decoded
// form: nothing but the operator sees its parameters, so they stay out of the frame.
// Null, or why a parameter cannot be resolved.
const char* RunDecodedOperator(Stcm2Vm* vm, Stcm2Thread* t, Stcm2Frame* f, const Stcm2DecodedAction& d) {
    const bool assignment = d.run == kStcm2RunAssignment;
    ParamRef dst, a, b;
    if (const char* why = ResolveParam(t, f, d, 0, &dst)) return why;
    if (!assignment)
        if (const char* why = ResolveParam(t, f, d, 1, &a)) return why;
    if (const char* why = ResolveParam(t, f, d, assignment ? 1 : 2, &b)) return why;
    if (ApplyOperator(d.op, dst, assignment ? dst : a, b)) NoteStore(vm, dst.ref, 4);
    return nullptr;
}

// The same for the parameters decoded into the frame (an operator with more
// parameters than its operands).
void RunFrameOperator(Stcm2Vm* vm, const Stcm2Frame& f, uint32_t k, uint32_t a, uint32_t b) {
    const auto ref = [&f](uint32_t i) { return ParamRef{f.refs[i], f.extents[i], f.types[i], f.writable[i]}; };
    const ParamRef dst = ref(0);
    if (ApplyOperator(k, dst, ref(a), ref(b))) NoteStore(vm, dst.ref, 4);
}

// ---- Control flow ----

// Whether an action starts at offset in the thread's image, and its byte length.
bool ActionLengthAt(Stcm2Vm* vm, Stcm2Program* p, const Stcm2Thread* t, uint64_t offset, uint32_t* length) {
    Stcm2Fault fault = Stcm2Fault::None;
    if (p != nullptr) {
        const Stcm2DecodedAction* d = DecodedAt(vm, p, t->image, t->header, offset, &fault);
        if (d != nullptr) *length = d->action.length;
        return d != nullptr;
    }
    Stcm2Action action;  // not the scratch entry, which may hold the running action
    if (ReadStcm2Action(t->image, t->header, offset, &action) != Stcm2Fault::None) return false;
    *length = action.length;
    return true;
}
bool IsActionAt(Stcm2Vm* vm, Stcm2Program* p, const Stcm2Thread* t, uint64_t offset) {
    uint32_t length = 0;
    return ActionLengthAt(vm, p, t, offset, &length);
}

// Whether a (condition code) b holds; any code but 0 to 5 never holds.
template <typename T>
bool Compare(int32_t code, T a, T b) {
    switch (code) {
        case 0: return a > b;
        case 1: return a < b;
        case 2: return a >= b;
        case 3: return a <= b;
        case 4: return a == b;
        case 5: return a != b;
        default: return false;
    }
}

// The resolved parameters of a control-flow command; an absent one reads 0.
struct ControlParams {
    ParamRef refs[kStcm2MaxParams];
    uint32_t count;
    int32_t Int(uint32_t n) const { return n < count ? IntValue(refs[n]) : 0; }
    float Float(uint32_t n) const { return n < count ? FloatValue(refs[n]) : 0.0f; }
};

// Moves the thread to the label of parameter n: an action of its image; anything else
// ends the thread with its diagnostic.
uint32_t JumpTo(Stcm2Vm* vm, Stcm2Thread* t, const ControlParams& p, uint32_t n) {
    const ParamRef* label = n < p.count ? &p.refs[n] : nullptr;
    uint64_t offset = 0;
    if (label == nullptr || (label->type != kStcm2TypeText && label->type != kStcm2TypeData) ||
        !OffsetInImage(t, label->ref, &offset) || !IsActionAt(vm, vm->currentProgram, t, offset))
        return ReportScriptFault(vm, "jump to a label that is not an action");
    t->position = label->ref;
    return 0;
}

// Return (0), compare and branch (3, on floats 4), loop (5) and jump (6), answering as
// their handlers do: 1 to go on, 0 when the position moved, 4 to end the thread.
uint32_t RunControl(Stcm2Vm* vm, Stcm2Thread* t, uint32_t opcode, const ControlParams& p) {
    switch (opcode) {
        case kScriptCommandReturn: {  // at depth 0 the thread ends; otherwise back after the call
            if (t->depth == 0) return kScriptResultEndThread;
            --t->depth;
            const uint8_t* call = t->frames[t->depth].returnAction;
            const uintptr_t base = reinterpret_cast<uintptr_t>(t->image.bytes);
            const uintptr_t at = reinterpret_cast<uintptr_t>(call);
            Stcm2Fault fault = Stcm2Fault::None;
            const Stcm2Action* action =
                call != nullptr && at >= base ? ReadScriptAction(vm, t->image, t->header, at - base, &fault) : nullptr;
            if (action == nullptr) return ReportScriptFault(vm, "return without its call");
            t->position = call + action->length;
            return 0;
        }
        case kScriptCommandCompareBranch:  // go on when p0 (condition p1) p2 holds, else jump to p3
            return Compare(p.Int(1), p.Int(0), p.Int(2)) ? kScriptResultAdvance : JumpTo(vm, t, p, 3);
        case kScriptCommandCompareBranchFloat:  // a NaN makes every comparison but != false
            return Compare(p.Int(1), p.Float(0), p.Float(2)) ? kScriptResultAdvance : JumpTo(vm, t, p, 3);
        case kScriptCommandLoop: {  // p1 += 1; go on once p1 >= p2, else jump to p0
            const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(p.Int(1)) + 1);
            if (p.count > 1 && p.refs[1].writable != 0 && p.refs[1].extent >= 4) {
                StoreWord(p.refs[1].ref, static_cast<uint32_t>(count));
                NoteStore(vm, p.refs[1].ref, 4);
            }
            return count >= p.Int(2) ? kScriptResultAdvance : JumpTo(vm, t, p, 0);
        }
        default: return JumpTo(vm, t, p, 0);
    }
}

// The control-flow command as a handler: on the parameters decoded into the frame.
uint32_t ControlHandler(Stcm2Vm* vm, uint32_t opcode) {
    Stcm2Thread* t = vm->currentThread;
    const Stcm2Frame* f = vm->currentFrame;
    if (t == nullptr || t->image.bytes == nullptr) return kScriptResultEndThread;
    ControlParams p;
    p.count = f != nullptr ? f->count : 0;
    for (uint32_t i = 0; i < p.count; ++i) p.refs[i] = {f->refs[i], f->extents[i], f->types[i], f->writable[i]};
    return RunControl(vm, t, opcode, p);
}

// ---- The quick road ----

// Element e of local k of the thread, and whether the local holds floats; null when
// there is none (the decoded form's road then says why).
[[gnu::always_inline]] inline uint32_t* QuickLocalWord(Stcm2Thread* t, uint32_t k, uint32_t e, bool* isFloat) {
    const uint32_t count = static_cast<uint32_t>(t->localCount);
    if (k >= count || count > kScriptLocalWords) return nullptr;
    const uint32_t descriptor = t->locals[count - 1 - k];
    const uint32_t offset = descriptor & 0x7FFF, size = descriptor >> 15 & 0x7FFF;
    if (e >= size || offset + e >= kScriptLocalWords) return nullptr;
    *isFloat = descriptor >> 30 != 0;
    return &t->locals[offset + e];
}

// The value of a quick operand; false when it holds no integer there.
[[gnu::always_inline]] inline bool QuickValue(Stcm2Thread* t, const Stcm2QuickOperand& q, int32_t* value) {
    switch (q.kind) {
        case kStcm2QuickImmediate: *value = static_cast<int32_t>(q.value); return true;
        case kStcm2QuickRegister: *value = static_cast<int32_t>(t->registers[q.n]); return true;
        case kStcm2QuickLocal: {
            bool isFloat = false;
            const uint32_t* word = QuickLocalWord(t, q.n, q.value, &isFloat);
            if (word == nullptr || isFloat) return false;
            *value = static_cast<int32_t>(*word);
            return true;
        }
        default: {
            if (t->depth < 1) return false;
            const Stcm2Frame& caller = t->frames[t->depth - 1];
            if (q.n >= caller.count || caller.types[q.n] != kStcm2TypeInt || caller.extents[q.n] < 4) return false;
            *value = static_cast<int32_t>(LoadWord(caller.refs[q.n]));
            return true;
        }
    }
}

// Where a quick destination's integer lies; null when it is no writable integer there.
// A caller's parameter may lie in the image.
[[gnu::always_inline]] inline uint8_t* QuickTarget(Stcm2Thread* t, const Stcm2QuickOperand& q, bool* caller) {
    switch (q.kind) {
        case kStcm2QuickRegister: return reinterpret_cast<uint8_t*>(&t->registers[q.n]);
        case kStcm2QuickLocal: {
            bool isFloat = false;
            uint32_t* word = QuickLocalWord(t, q.n, q.value, &isFloat);
            return word != nullptr && !isFloat ? reinterpret_cast<uint8_t*>(word) : nullptr;
        }
        case kStcm2QuickCaller: {
            if (t->depth < 1) return nullptr;
            const Stcm2Frame& f = t->frames[t->depth - 1];
            if (q.n >= f.count || f.types[q.n] != kStcm2TypeInt || f.extents[q.n] < 4 || f.writable[q.n] == 0)
                return nullptr;
            *caller = true;
            return f.refs[q.n];
        }
        default: return nullptr;
    }
}

// An operator or assignment on integers; false when a value is not one, and nothing
// was done.
template <uint32_t K, bool kAssignment>
[[gnu::always_inline]] inline bool QuickOperate(Stcm2Vm* vm, Stcm2Thread* t, const Stcm2DecodedAction& d) {
    bool caller = false;
    uint8_t* dst = QuickTarget(t, d.operands[0], &caller);
    if (dst == nullptr) return false;
    int32_t a = 0, b = 0;
    if (kAssignment) {
        if (!QuickValue(t, d.operands[1], &b)) return false;
        if (K != 10) a = static_cast<int32_t>(LoadWord(dst));
    } else if (!QuickValue(t, d.operands[1], &a) || !QuickValue(t, d.operands[2], &b)) {
        return false;
    }
    StoreWord(dst, static_cast<uint32_t>(K == 10 ? b : IntegerOpK<K>(a, b)));
    if (caller) NoteStore(vm, dst, 4);
    return true;
}

enum QuickOutcome { kQuickDeclined, kQuickMoved, kQuickEnded };

// The thread goes on at the decoded action's label; a label that is no action ends it
// (with its diagnostic, the thread standing at offset).
[[gnu::always_inline]] inline QuickOutcome QuickJump(Stcm2Vm* vm, Stcm2Thread* t, const Stcm2DecodedAction& d,
                                                     uint64_t* offset) {
    const Stcm2Program* p = vm->currentProgram;
    const Stcm2DecodedAction& there = *d.labelNext;  // an action decoded there is one
    const bool decoded = p != nullptr && there.epoch == p->epoch && there.action.offset == d.label;
    if (!decoded && !IsActionAt(vm, vm->currentProgram, t, d.label)) {
        t->position = t->image.bytes + *offset;
        ReportScriptFault(vm, "jump to a label that is not an action");
        return kQuickEnded;
    }
    *offset = d.label;
    return kQuickMoved;
}

// Compare and branch, jump and loop on integers and labels in the image, from the
// action at offset, which they move on. Declined (before anything was done) when a
// value is not such an integer, or when the command would run again where it stands,
// which it then does from the frame.
[[gnu::always_inline]] inline QuickOutcome QuickFlow(Stcm2Vm* vm, Stcm2Thread* t, const Stcm2DecodedAction& d,
                                                     uint64_t* offset) {
    switch (d.quick) {
        case kStcm2QuickBranch: {
            int32_t a = 0, code = 0, b = 0;
            if (!QuickValue(t, d.operands[0], &a) || !QuickValue(t, d.operands[1], &code) ||
                !QuickValue(t, d.operands[2], &b))
                return kQuickDeclined;
            if (Compare(code, a, b)) {
                *offset += d.action.length;
                return kQuickMoved;
            }
            return d.label == *offset ? kQuickDeclined : QuickJump(vm, t, d, offset);
        }
        case kStcm2QuickJump: return d.label == *offset ? kQuickDeclined : QuickJump(vm, t, d, offset);
        default: {  // loop
            bool caller = false;
            int32_t limit = 0;
            uint8_t* counter = QuickTarget(t, d.operands[0], &caller);
            if (d.label == *offset || counter == nullptr || !QuickValue(t, d.operands[1], &limit))
                return kQuickDeclined;
            const uint32_t count = LoadWord(counter) + 1;
            StoreWord(counter, count);
            if (caller) NoteStore(vm, counter, 4);
            QuickValue(t, d.operands[1], &limit);  // read after the store, which it may share
            if (static_cast<int32_t>(count) >= limit) {
                *offset += d.action.length;
                return kQuickMoved;
            }
            return QuickJump(vm, t, d, offset);
        }
    }
}

// Return without parameters: at depth 0 the thread ends, otherwise it goes on after its
// call. Declined when that is where it stands.
QuickOutcome QuickReturn(Stcm2Vm* vm, Stcm2Thread* t) {
    if (t->depth == 0) return kQuickEnded;
    const uint8_t* call = t->frames[t->depth - 1].returnAction;
    uint64_t at = 0;
    uint32_t length = 0;
    const bool found = OffsetInImage(t, call, &at) && ActionLengthAt(vm, vm->currentProgram, t, at, &length);
    if (found && call + length == t->position) return kQuickDeclined;
    --t->depth;
    if (!found) {
        ReportScriptFault(vm, "return without its call");
        return kQuickEnded;
    }
    t->position = call + length;
    return kQuickMoved;
}

// True while the table holds the VM's own handler for the control-flow command.
constexpr ScriptCommandFn kControlHandlers[] = {ScriptCommandReturn, nullptr, nullptr, ScriptCommandCompareBranch,
                                                ScriptCommandCompareBranchFloat, ScriptCommandLoop, ScriptCommandJump};
[[gnu::always_inline]] inline bool ControlInTable(const Stcm2Vm* vm, uint32_t opcode) {
    return opcode < std::size(kControlHandlers) && vm->commands[opcode] == kControlHandlers[opcode];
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
    if (f == nullptr || n >= f->count || f->writable[n] == 0 || f->extents[n] < 4) return nullptr;
    NoteHandedOut(vm, f->refs[n], 4);
    return f->refs[n];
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
    if (f == nullptr || n >= f->count || f->writable[n] == 0) return 0;
    NoteHandedOut(vm, f->refs[n], f->extents[n]);
    return f->extents[n];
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
    CheckHandedOut(vm);  // a handler may have written before it reads
    // The decoded actions answer for an image that threads run in; any other is read.
    Stcm2Program* p = vm->currentProgram;
    if (p == nullptr || !SameView(*p, image, header)) {
        p = FindProgram(vm, image.bytes);
        if (p != nullptr && (p->threads == 0 || !SameView(*p, image, header))) p = nullptr;
    }
    const Stcm2DecodedAction* d = DecodedAt(vm, p, image, header, offset, fault);
    return d != nullptr ? &d->action : nullptr;
}

uint32_t ReportScriptFault(Stcm2Vm* vm, const char* why) {
    if (vm->currentThread != nullptr) ReportFault(vm, vm->currentThread, vm->currentIndex, why);
    return kScriptResultEndThread;
}

uint32_t ScriptCommandReturn(Stcm2Vm* vm) { return ControlHandler(vm, kScriptCommandReturn); }
uint32_t ScriptCommandCompareBranch(Stcm2Vm* vm) { return ControlHandler(vm, kScriptCommandCompareBranch); }
uint32_t ScriptCommandCompareBranchFloat(Stcm2Vm* vm) { return ControlHandler(vm, kScriptCommandCompareBranchFloat); }
uint32_t ScriptCommandLoop(Stcm2Vm* vm) { return ControlHandler(vm, kScriptCommandLoop); }
uint32_t ScriptCommandJump(Stcm2Vm* vm) { return ControlHandler(vm, kScriptCommandJump); }

// ---- Threads ----

int32_t RunScriptThread(Stcm2Vm* vm, Stcm2Thread* t, uint32_t index) {
    if (t->image.bytes == nullptr) return kScriptRunNoImage;
    vm->currentIndex = index;
    vm->currentThread = t;
    vm->continueFlag = 1;
    vm->currentKilled = 0;
    Stcm2Program* const program = ProgramOf(vm, t);
    vm->currentProgram = program;
    static const char* const kPastBudget = "the slice ran past its budget of actions (an endless loop?)";
    for (uint32_t budget = vm->sliceBudget;; --budget) {
        if (budget == 0) return StopThread(vm, t, index, kPastBudget);
        const uint8_t* start = t->position;
        uint64_t offset = 0;
        if (!OffsetInImage(t, start, &offset)) return StopThread(vm, t, index, "position outside the image");
        Stcm2Frame* frame = &t->frames[t->depth];
        if (t->repeatCount == 0) {
            Stcm2Fault fault = Stcm2Fault::None;
            const Stcm2DecodedAction* d = DecodedAt(vm, program, t->image, t->header, offset, &fault);
            if (d == nullptr) return StopThread(vm, t, index, Stcm2FaultText(fault));
            // Operators on integers, branches and jumps, one after another at the same
            // depth without leaving the image's decoded actions.
            const uint8_t* const bytes = t->image.bytes;
            const uint64_t first = offset;
            while (program != nullptr) {
                const uint32_t epoch = program->epoch;  // no quick action restamps the image
                const Stcm2DecodedAction* next = nullptr;
                switch (d->quick) {
#define VELMORA_QUICK_OPERATOR(k, assignment, base)                                    \
    case base + k:                                                                      \
        if (!QuickOperate<k, assignment>(vm, t, *d)) goto leaveQuick;                   \
        offset += d->action.length; /* the reader checked that it is inside */          \
        next = d->next;                                                                 \
        break;
                    VELMORA_QUICK_OPERATOR(0, false, kStcm2QuickOperator)
                    VELMORA_QUICK_OPERATOR(1, false, kStcm2QuickOperator)
                    VELMORA_QUICK_OPERATOR(2, false, kStcm2QuickOperator)
                    VELMORA_QUICK_OPERATOR(3, false, kStcm2QuickOperator)
                    VELMORA_QUICK_OPERATOR(4, false, kStcm2QuickOperator)
                    VELMORA_QUICK_OPERATOR(5, false, kStcm2QuickOperator)
                    VELMORA_QUICK_OPERATOR(6, false, kStcm2QuickOperator)
                    VELMORA_QUICK_OPERATOR(7, false, kStcm2QuickOperator)
                    VELMORA_QUICK_OPERATOR(8, false, kStcm2QuickOperator)
                    VELMORA_QUICK_OPERATOR(9, false, kStcm2QuickOperator)
                    VELMORA_QUICK_OPERATOR(0, true, kStcm2QuickAssignment)
                    VELMORA_QUICK_OPERATOR(1, true, kStcm2QuickAssignment)
                    VELMORA_QUICK_OPERATOR(2, true, kStcm2QuickAssignment)
                    VELMORA_QUICK_OPERATOR(3, true, kStcm2QuickAssignment)
                    VELMORA_QUICK_OPERATOR(4, true, kStcm2QuickAssignment)
                    VELMORA_QUICK_OPERATOR(5, true, kStcm2QuickAssignment)
                    VELMORA_QUICK_OPERATOR(6, true, kStcm2QuickAssignment)
                    VELMORA_QUICK_OPERATOR(7, true, kStcm2QuickAssignment)
                    VELMORA_QUICK_OPERATOR(8, true, kStcm2QuickAssignment)
                    VELMORA_QUICK_OPERATOR(9, true, kStcm2QuickAssignment)
                    VELMORA_QUICK_OPERATOR(10, true, kStcm2QuickAssignment)
#undef VELMORA_QUICK_OPERATOR
                    case kStcm2QuickBranch:
                    case kStcm2QuickJump:
                    case kStcm2QuickLoop: {
                        if (!ControlInTable(vm, d->action.opcode)) goto leaveQuick;
                        const QuickOutcome outcome = QuickFlow(vm, t, *d, &offset);
                        if (outcome == kQuickDeclined) goto leaveQuick;
                        if (outcome == kQuickEnded) return EndThread(vm, t, index);
                        next = offset == d->label ? d->labelNext : d->next;
                        break;
                    }
                    default: goto leaveQuick;
                }
                t->workWord = 0;
                if (--budget == 0) {
                    t->position = bytes + offset;
                    return StopThread(vm, t, index, kPastBudget);
                }
                if (next->epoch == epoch && next->action.offset == offset) {
                    d = next;
                    continue;
                }
                d = DecodedAt(vm, program, t->image, t->header, offset, &fault);
                if (d == nullptr) {
                    t->position = bytes + offset;
                    return StopThread(vm, t, index, Stcm2FaultText(fault));
                }
            }
        leaveQuick:
            if (offset != first) start = t->position = bytes + offset;
            if (d->run == kStcm2RunOperator || d->run == kStcm2RunAssignment) {
                if (const char* why = RunDecodedOperator(vm, t, frame, *d)) return StopThread(vm, t, index, why);
                t->position = start + d->action.length;  // the reader checked that it is inside
                t->workWord = 0;
                continue;
            }
            if (d->run == kStcm2RunControl && ControlInTable(vm, d->action.opcode)) {
                if (d->quick == kStcm2QuickReturn) {
                    const QuickOutcome outcome = QuickReturn(vm, t);
                    if (outcome == kQuickEnded) return EndThread(vm, t, index);
                    if (outcome == kQuickMoved) {
                        t->workWord = 0;
                        continue;
                    }
                    // Reading its call may have taken the return's place in the table.
                    d = DecodedAt(vm, program, t->image, t->header, offset, &fault);
                    if (d == nullptr) return StopThread(vm, t, index, Stcm2FaultText(fault));
                }
                // The VM's own control flow, on parameters resolved as for its handler.
                const Stcm2ActionHead head = d->action;  // a label's check may read into the scratch entry
                ControlParams p;
                p.count = head.paramCount;
                for (uint32_t i = 0; i < p.count; ++i)
                    if (const char* why = ResolveParam(t, frame, *d, i, &p.refs[i]))
                        return StopThread(vm, t, index, why);
                const uint32_t result = RunControl(vm, t, head.opcode, p);
                if (result & kScriptResultEndThread) return EndThread(vm, t, index);
                if (result & kScriptResultAdvance) t->position = start + head.length;
                if (t->position != start) {
                    t->workWord = 0;
                    continue;
                }
                // It runs again at once without decoding again: from the frame, as a handler.
                t->action = head;
                for (uint32_t i = 0; i < p.count; ++i) {
                    frame->refs[i] = p.refs[i].ref;
                    frame->types[i] = p.refs[i].type;
                    frame->extents[i] = p.refs[i].extent;
                    frame->writable[i] = p.refs[i].writable;
                }
                frame->count = p.count;
                t->repeatCount = 1;
                continue;
            }
            t->action = d->action;  // the header: handlers may read other actions meanwhile
            if (const char* why = DecodeParams(t, *d, frame)) return StopThread(vm, t, index, why);
        }
        vm->currentAction = &t->action;
        vm->currentFrame = frame;
        const Stcm2ActionHead& a = t->action;
        if (a.callFlag != 0) {
            if (t->depth + 1 >= static_cast<int32_t>(kScriptFrameCount))
                return StopThread(vm, t, index, "call depth above 8");
            Stcm2Fault fault = Stcm2Fault::None;
            if (DecodedAt(vm, program, t->image, t->header, a.opcode, &fault) == nullptr)
                return StopThread(vm, t, index, "call target is not an action inside the image");
            frame->returnAction = start;
            ++t->depth;
            t->position = t->image.bytes + a.opcode;
        } else if (IsStcm2Operator(a.opcode) || IsStcm2Assignment(a.opcode)) {
            const bool assignment = IsStcm2Assignment(a.opcode);
            if (a.paramCount < (assignment ? 2u : 3u))
                return StopThread(vm, t, index, "operator with too few parameters");
            if (assignment)
                RunFrameOperator(vm, *frame, a.opcode - kStcm2FirstAssignment, 0, 1);
            else
                RunFrameOperator(vm, *frame, a.opcode - kStcm2FirstOperator, 1, 2);
            t->position = start + a.length;  // the reader checked that it is inside
        } else {
            const ScriptCommandFn handler = a.opcode < kStcm2CommandCount ? vm->commands[a.opcode] : nullptr;
            if (handler == nullptr)
                return StopThread(vm, t, index, "opcode is neither an operator nor a registered command");
            const uint32_t result = handler(vm);
            CheckHandedOut(vm);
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
    // The image is about to be released: its decoded actions go, and its record is
    // free unless a thread is left in it.
    if (Stcm2Program* p = FindProgram(vm, imageBytes)) {
        Restamp(vm, p);
        if (p->threads == 0) p->bytes = nullptr;
    }
    return killed;
}

void ScriptImageWritten(const uint8_t* imageBytes, size_t offset, size_t length) {
    Stcm2Vm* vm = gVm;
    // An image without threads has its actions decoded anew when the next one starts.
    const Stcm2Program* p = vm != nullptr ? FindProgram(vm, imageBytes) : nullptr;
    if (p == nullptr || p->threads == 0 || offset >= p->size || length == 0) return;
    DropChanged(vm, *p, offset, length < p->size - offset ? offset + length : p->size);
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
    if (t->program != 0) {
        if (gVm != nullptr) UnbindThread(gVm, t);
        t->program = 0;
    }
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
