/*
 * Creates real manager and camera tasks but moves no camera. The manager's task is kept in
 * gCameraManage, through which its work is found later, while each camera hangs under the manager
 * the caller passes in.
 */
#include "Game/stubs/AdvCameraStub.h"

#include "Game/stubs/AdvPresentationStub.h"

namespace {
Task* gCameraManage = nullptr;
constexpr const char* kCameraNames[] = {"AdvCamera-Main", "AdvCamera-Bg", "AdvCamera-CharaAll",
                                        "AdvCamera-CharaOne"};
}  // namespace

void advCameraCaptureState(AdvStateSnapshot*) {
    AdvStubCall("advCameraCaptureState");
}

Task* advCameraCreate(Task* manager, uint32_t kind) {
    AdvStubCall("advCameraCreate");
    // kCameraNames has four entries, so kind 4 or above must leave here before it indexes past the
    // end. The call is logged by then.
    if (kind > kAdvCameraCharaOne) return nullptr;
    Task* task = AdvStubCreateManager(manager, kind, kCameraNames[kind], sizeof(AdvCameraWork));
    if (AdvCameraWork* work = AdvStubWorkOf<AdvCameraWork>(task)) {
        work->kind = kind;
        advCameraDataInit(&work->data);
    }
    return task;
}

Task* advCameraManageCreate(Task* parent, uint32_t id) {
    AdvStubCall("advCameraManageCreate");
    // Handing over the address of gCameraManage ties this task to advCameraManageGetWork, which
    // reads the same variable.
    return AdvStubCreateManager(parent, id, "AdvCameraManage", sizeof(AdvCameraManageWork),
                                &gCameraManage);
}

AdvCameraManageWork* advCameraManageGetWork() {
    return AdvStubWorkOf<AdvCameraManageWork>(gCameraManage);
}

void advCameraResetAll() {
    AdvStubCall("advCameraResetAll");
}

void advCameraRestoreState(AdvStateSnapshot*) {
    AdvStubCall("advCameraRestoreState");
}

bool advCameraCommand(Batch_item*) {
    return AdvStubAnswer("advCameraCommand", 1) != 0;
}
