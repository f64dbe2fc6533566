/*
 * Creates the novel manager's task and gives access to its work through gNovelManage; text blocks,
 * timers and drawing are only logged. The page tests default to text complete and no auto or skip
 * wait.
 */
#include "Game/stubs/AdvNovelStub.h"

#include "Game/stubs/AdvPresentationStub.h"

namespace {
Task* gNovelManage = nullptr;
}  // namespace

// The snapshot gets no cursor and no blocks.
void advNovelCaptureState(AdvStateSnapshot*) {
    AdvStubCall("advNovelCaptureState");
}

void advNovelDeleteBlock(int32_t) {
    AdvStubCall("advNovelDeleteBlock");
}

void advNovelHookDraw() {
    AdvStubCall("advNovelHookDraw");
}

bool advNovelIsAutoWaiting() {
    return AdvStubAnswer("advNovelIsAutoWaiting", 0) != 0;
}

bool advNovelIsSkipWaiting() {
    return AdvStubAnswer("advNovelIsSkipWaiting", 0) != 0;
}

// The default is 1 because no text is ever revealed step by step here; with 0, a page waiting for
// its text would not move on.
bool advNovelIsTextComplete() {
    return AdvStubAnswer("advNovelIsTextComplete", 1) != 0;
}

Task* advNovelManageCreate(Task* parent, uint32_t id) {
    AdvStubCall("advNovelManageCreate");
    // The address of gNovelManage goes along so that advNovelManageGetWork can find this task's
    // work.
    return AdvStubCreateManager(parent, id, "AdvNovelManage", sizeof(AdvNovelManageWork),
                                &gNovelManage);
}

AdvNovelManageWork* advNovelManageGetWork() {
    return AdvStubWorkOf<AdvNovelManageWork>(gNovelManage);
}

void advNovelRestoreState(AdvStateSnapshot*) {
    AdvStubCall("advNovelRestoreState");
}

void advNovelSetBlockPos(Task*, float, float) {
    AdvStubCall("advNovelSetBlockPos");
}

void advNovelSetBlockSize(Task*, float, float) {
    AdvStubCall("advNovelSetBlockSize");
}

void advNovelSetVisible(bool) {
    AdvStubCall("advNovelSetVisible");
}

void advNovelShowAllText() {
    AdvStubCall("advNovelShowAllText");
}

void advNovelTickTimers() {
    AdvStubCall("advNovelTickTimers");
}
