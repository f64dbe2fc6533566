// What the backlog and the in-game menu do alike: the way they take the answer of their
// yes/no question and close it, the draw state of their flat pictures, and the kill
// and step messages of their tasks. Main thread only.
#pragma once

#include <cstdint>

#include "Game/screens/ui/UiConf.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"

// Polls the question in the slot: 0 while it is open; once answered, the window is
// closed (unless it has already left the draw list), the slot cleared and the answer
// returned.
inline int32_t menuTakeAnswer(WindowRecord** question) {
    const int32_t answer = confGetResult(*question);
    if (answer == 0) return 0;
    if (wndInDrawList(*question)) wndClose(*question);
    *question = nullptr;
    return answer;
}

// Closes a question still on screen when the screen goes.
inline void menuCloseQuestion(WindowRecord* question) {
    if (question != nullptr && wndInDrawList(question)) wndClose(question);
}

// The kill and step messages: the work comes off the task before it is freed; each
// frame the screen's curves advance, then its machine steps, and the children are
// walked (also while there is no work).
template <class Work>
uint32_t menuScreenMessage(uint32_t message, Task* task, void (*freeWork)(Work*),
                           void (*advance)(Work*), void (*step)(Work*)) {
    Work* work = task != nullptr ? reinterpret_cast<Work*>(GetTaskUserData(task)) : nullptr;
    switch (message) {
        case kTaskMsgKill:
            SetTaskUserData(task, 0);
            freeWork(work);
            return 0;
        case kTaskMsgStep:
            if (work == nullptr) return kTaskStepWalkChildren;
            advance(work);
            step(work);
            return kTaskStepWalkChildren;
        default:
            return 0;
    }
}
