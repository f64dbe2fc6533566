/*
 * Runs the yes/no dialog as a task: creation records the message and parameters, steps poll for an
 * answer, and confTaskGetResult reads it back from the task's user word. The preset answer, the
 * refusal switch and the last message and parameters are file-wide, so all dialogs share them. A
 * refused creation returns before recording, which leaves the previous dialog's values in place.
 */
#include "Game/screens/stubs/ConfTaskStub.h"

#include <string>

#include "SystemLayer/highend/zel/MkPad.h"
#include "SystemLayer/highend/zel/TaskManager.h"

namespace {

int32_t gAnswer = 0;
bool gRefuse = false;
std::string gMessage;
ConfParam gParam{};

// The answer lives in the task's user word: 0 while open.
uint32_t ConfStubProc(TaskManager*, uint32_t message, Task* task) {
    // A nonzero word latches the answer: later presses or a changed gAnswer no longer alter it.
    if (message != kTaskMsgStep || GetTaskUserData(task) != 0) return 0;
    int32_t answer = gAnswer;
    if (answer == 0) {
        const MkPadState* pad = MkPadGetState(0);
        if (pad != nullptr && pad->IsTriggered(MkPadDecideMask)) answer = 1;
        else if (pad != nullptr && pad->IsTriggered(MkPadCancelMask)) answer = -1;
    }
    // Going through uint32_t stores -1 as 0xFFFFFFFF without sign extension; confTaskGetResult
    // narrows it back to -1.
    SetTaskUserData(task, static_cast<uintptr_t>(static_cast<uint32_t>(answer)));
    return 0;
}

}  // namespace

Task* confTaskCreate(Task* parent, uint32_t kind, const char* message, const ConfParam* param) {
    if (gRefuse) return nullptr;
    // Assigning a null pointer to std::string is undefined, so null becomes empty text.
    gMessage = message != nullptr ? message : "";
    gParam = param != nullptr ? *param : ConfParam{};
    return CreateTask(parent, 0, "UiConf", kind, 0, ConfStubProc, 0);
}

void confTaskCreateDraw(Task*, int32_t) {}

int32_t confTaskGetResult(Task* task) {
    if (task == nullptr) return -1;
    return static_cast<int32_t>(static_cast<uint32_t>(GetTaskUserData(task)));
}

void confTaskSetAlpha(Task*, float) {}
void confTaskSetPos(Task*, float, float) {}

void StubConfTaskSetAnswer(int32_t answer) {
    gAnswer = answer;
}
void StubConfTaskRefuse(bool refuse) {
    gRefuse = refuse;
}
const char* StubConfTaskLastMessage() {
    return gMessage.c_str();
}
const ConfParam& StubConfTaskLastParam() {
    return gParam;
}
