/*
 * Answers the novel's sound calls without touching a channel. Commands are only recorded, while
 * the voice query is neutrally false and the voice start and batch executor neutrally true.
 */
#include "Game/stubs/AdvSoundStub.h"

#include "Game/stubs/AdvPresentationStub.h"

// The group count is ignored, and no global keeps the task, so later calls here do not depend on
// it.
Task* advSeManageCreate(Task* parent, uint32_t id, uint32_t) {
    AdvStubCall("advSeManageCreate");
    return AdvStubCreateManager(parent, id, "AdvSeManage", sizeof(Task*));
}

void advSoundCaptureState(AdvStateSnapshot*) {
    AdvStubCall("advSoundCaptureState");
}

bool advSoundIsVoicePlaying() {
    return AdvStubAnswer("advSoundIsVoicePlaying", 0) != 0;
}

bool advSoundPlayVoice(int32_t) {
    return AdvStubAnswer("advSoundPlayVoice", 1) != 0;
}

void advSoundRestoreState(AdvStateSnapshot*) {
    AdvStubCall("advSoundRestoreState");
}

void advSoundStopAll() {
    AdvStubCall("advSoundStopAll");
}

void advSoundStopVoice(float) {
    AdvStubCall("advSoundStopVoice");
}

void advSoundUpdate() {
    AdvStubCall("advSoundUpdate");
}

bool advDataBatchProcSound(Batch_item*) {
    return AdvStubAnswer("advDataBatchProcSound", 1) != 0;
}
