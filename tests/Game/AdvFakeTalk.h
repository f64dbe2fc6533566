// Talk windows for the engine suites that play pages without a window system: the talk
// manager's three callbacks replaced by ones that make a bare task per window and note
// every event in the stub log under the name of the operation that sends it, answering
// the queries with the stub answers of those names (AdvStubSetAnswer / AdvStubHoldAnswer)
// and their neutral values otherwise. A suite's window then behaves as it wants the
// text, the waits and the name plate to.
#pragma once

#include "Game/scene/AdvTalk.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "support/AdvPresentationStub.h"
#include "support/StubLog.h"

namespace advfaketalk {

inline uint32_t IdleWindow(TaskManager*, uint32_t, Task*) {
    return 0;
}

inline Task* Create(Task* manager, AdvRequestBlock*) {
    StubCall("advTalkOpenWindow");
    return CreateTask(manager, kTaskOptNoCreateMsg, "AdvTalk-Fake", 0, 0, IdleWindow, 0);
}

inline void Destroy(Task* window, uintptr_t) {
    StubCall("advTalkCloseWindow");
    KillTask(window);
}

inline int32_t Event(Task*, uint32_t event, AdvRequestBlock*, uintptr_t) {
    switch (event) {
        case kAdvTalkShowHide:
            StubCall("advTalkSetVisible");
            return 0;
        case kAdvTalkEvent3:
            StubCall("advTalkBroadcastEvent3");
            return 0;
        case kAdvTalkClearText:
            StubCall("advTalkClear");
            return 0;
        case kAdvTalkSetText:
            StubCall("advTalkSetText");
            return 0;
        case kAdvTalkHasText:
            return AdvStubAnswer("advTalkAllHaveText", 1);
        case kAdvTalkTextComplete:
            return AdvStubAnswer("advTalkIsTextComplete", 1);
        case kAdvTalkShowAll:
            StubCall("advTalkShowAllText");
            return 0;
        case kAdvTalkTickTimers:
            StubCall("advTalkTickTimers");
            return 0;
        case kAdvTalkAutoWaiting:
            return AdvStubAnswer("advTalkIsAutoWaiting", 0);
        case kAdvTalkSkipWaiting:
            return AdvStubAnswer("advTalkIsSkipWaiting", 0);
        case kAdvTalkAlpha:
            StubCall("advTalkSetAlpha");
            return 0;
        case kAdvTalkNamePlate:
            StubCall("advTalkSetNamePlate");
            return 0;
        default:
            return 0;
    }
}

// Replaces the callbacks of the running talk manager; false without one.
inline bool Install() {
    AdvTalkManageWork* talk = advTalkManageGetWork();
    if (!talk) return false;
    talk->create = Create;
    talk->destroy = Destroy;
    talk->event = Event;
    return true;
}

}  // namespace advfaketalk
