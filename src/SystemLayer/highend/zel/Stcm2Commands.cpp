// The VM's own command families. The built-in commands here are the control flow
// that calls and loops need (return, compare and branch, loop, jump); the waits,
// locals, texts, math and the thread commands join them with the rest of the set.
#include <cstring>

#include "SystemLayer/highend/zel/Stcm2Vm.h"

namespace {

enum : uint32_t {
    kCommandReturn = 0,
    kCommandCompareBranch = 3,
    kCommandLoop = 5,
    kCommandJump = 6,
};

// Moves the running thread to the label of parameter n; an invalid label ends the
// thread with its diagnostic.
uint32_t JumpTo(Stcm2Vm* vm, uint32_t n) {
    const uint8_t* label = GetCommandParamLabel(vm, n);
    if (label == nullptr) return ReportScriptFault(vm, "jump to a label that is not an action");
    vm->currentThread->position = label;
    return 0;
}

// 0: at depth 0 the thread ends; otherwise back to the action after the call.
uint32_t CommandReturn(Stcm2Vm* vm) {
    Stcm2Thread* t = vm->currentThread;
    if (t->depth == 0) return kScriptResultEndThread;
    --t->depth;
    const uint8_t* call = t->frames[t->depth].returnAction;
    const uintptr_t base = reinterpret_cast<uintptr_t>(t->image.bytes);
    const uintptr_t at = reinterpret_cast<uintptr_t>(call);
    Stcm2Action action;
    if (call == nullptr || at < base ||
        ReadStcm2Action(t->image, t->header, at - base, &action) != Stcm2Fault::None)
        return ReportScriptFault(vm, "return without its call");
    t->position = call + action.length;
    return 0;
}

// 3: go on when p0 (condition p1) p2 holds, else jump to p3.
uint32_t CommandCompareBranch(Stcm2Vm* vm) {
    const int32_t a = GetCommandParamInt(vm, 0), b = GetCommandParamInt(vm, 2);
    bool goOn = false;
    switch (GetCommandParamInt(vm, 1)) {
        case 0: goOn = a > b; break;
        case 1: goOn = a < b; break;
        case 2: goOn = a >= b; break;
        case 3: goOn = a <= b; break;
        case 4: goOn = a == b; break;
        case 5: goOn = a != b; break;
        default: break;
    }
    return goOn ? kScriptResultAdvance : JumpTo(vm, 3);
}

// 5: p1 += 1; go on once p1 >= p2, else jump to p0.
uint32_t CommandLoop(Stcm2Vm* vm) {
    const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(GetCommandParamInt(vm, 1)) + 1);
    SetCommandParamInt(vm, 1, count);
    return count >= GetCommandParamInt(vm, 2) ? kScriptResultAdvance : JumpTo(vm, 0);
}

// 6: jump to p0.
uint32_t CommandJump(Stcm2Vm* vm) { return JumpTo(vm, 0); }

}  // namespace

void RegisterBuiltinCommands(Stcm2Vm* vm) {
    RegisterScriptCommand(vm, kCommandReturn, CommandReturn);
    RegisterScriptCommand(vm, kCommandCompareBranch, CommandCompareBranch);
    RegisterScriptCommand(vm, kCommandLoop, CommandLoop);
    RegisterScriptCommand(vm, kCommandJump, CommandJump);
}

void RegisterThreadCommands(Stcm2Vm*) {}
