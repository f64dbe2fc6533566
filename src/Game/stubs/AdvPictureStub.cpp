/*
 * Builds a picture manager with two child tasks whose tweens start initialised, and keeps the
 * manager in gPictureManage so that its work can be fetched later. Capture and restore only record
 * their calls and leave the snapshot alone. The loading and state queries have a neutral answer of
 * 0, and the batch executor one of 1.
 */
#include "Game/stubs/AdvPictureStub.h"

#include "Game/stubs/AdvPresentationStub.h"

namespace {
Task* gPictureManage = nullptr;
}  // namespace

void advPictureCaptureState(AdvStateSnapshot*) {
    AdvStubCall("advPictureCaptureState");
}

Task* advPictureManageCreate(Task* parent, uint32_t id) {
    AdvStubCall("advPictureManageCreate");
    Task* manager =
        AdvStubCreateManager(parent, id, "PictureManage", sizeof(Task*), &gPictureManage);
    // A null manager ends the loop before its first pass, so no picture is created without its
    // parent.
    for (uint32_t i = 0; manager && i < kAdvPictureCount; ++i) {
        Task* picture = AdvStubCreateManager(manager, i, "Picture", sizeof(AdvPictureWork));
        if (AdvPictureWork* work = AdvStubWorkOf<AdvPictureWork>(picture)) {
            advTweenInit(&work->fade);
            for (AdvPictureLayer& layer : work->layers)
                advTweenInit(&layer.fade);
        }
    }
    return manager;
}

void* advPictureManageGetWork() {
    return AdvStubWorkOf<void>(gPictureManage);
}

void advPictureRestoreState(AdvStateSnapshot*, int32_t) {
    AdvStubCall("advPictureRestoreState");
}

bool advPictureIsLoading(const AdvPictureWork*) {
    return AdvStubAnswer("advPictureIsLoading", 0) != 0;
}

uint32_t advPictureManageGetState(const void*) {
    return static_cast<uint32_t>(AdvStubAnswer("advPictureManageGetState", 0));
}

bool advPictureCommand(Batch_item*) {
    return AdvStubAnswer("advPictureCommand", 1) != 0;
}
