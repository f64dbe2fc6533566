#include "Game/stubs/AdvPictureStub.h"

#include "Game/stubs/AdvPresentationStub.h"

void advPictureCaptureState(AdvStateSnapshot*) {
    AdvStubCall("advPictureCaptureState");
}

Task* advPictureManageCreate(Task* parent, uint32_t id) {
    AdvStubCall("advPictureManageCreate");
    Task* manager = AdvStubCreateManager(parent, id, "PictureManage", sizeof(Task*));
    for (uint32_t i = 0; manager && i < kAdvPictureCount; ++i)
        AdvStubCreateManager(manager, i, "Picture", sizeof(AdvPictureWork));
    return manager;
}

void advPictureRestoreState(AdvStateSnapshot*, int32_t) {
    AdvStubCall("advPictureRestoreState");
}

bool advPictureCommand(Batch_item*) {
    return AdvStubAnswer("advPictureCommand", 1) != 0;
}
