#include "Game/stubs/AdvCharaStub.h"

#include "Game/AdvDataMain.h"
#include "Game/stubs/AdvPresentationStub.h"

void advCharaDrawRegister(AdvCharaRecord*) {
    AdvStubCall("advCharaDrawRegister");
}

void advCharaTweenSetValue(AdvCharaTween* tween, float value) {
    AdvStubCall("advCharaTweenSetValue");
    if (!tween) return;
    tween->current = value;
    tween->target = value;
}

void advClearNameRecordTable(void*) {
    AdvStubCall("advClearNameRecordTable");
}

void advDataCharaCaptureState(AdvStateSnapshot*) {
    AdvStubCall("advDataCharaCaptureState");
}

bool advDataCharaCreatePools(const AdvEngineWork* pools) {
    AdvStubCall("advDataCharaCreatePools");
    AdvCharaRoot* root = advDataCharaGetRoot();
    if (!root || !pools) return false;
    *root = AdvCharaRoot{};
    root->pictureCount = pools->pictureCount;
    root->charaCount = pools->charaCount;
    root->mouthOption = pools->mouthOption;
    return true;
}

AdvCharaPicture* advDataCharaFindPicture(int32_t, int32_t) {
    AdvStubCall("advDataCharaFindPicture");
    return nullptr;
}

void advDataCharaFinishAll() {
    AdvStubCall("advDataCharaFinishAll");
}

void advDataCharaFreePicture(AdvCharaPicture*) {
    AdvStubCall("advDataCharaFreePicture");
}

void advDataCharaFreeUnusedPictures() {
    AdvStubCall("advDataCharaFreeUnusedPictures");
}

uint32_t advDataCharaGetBusyBits() {
    return static_cast<uint32_t>(AdvStubAnswer("advDataCharaGetBusyBits", 0));
}

int32_t advDataCharaGetNextSlot(const AdvCharaRecord*) {
    return (AdvStubAnswer("advDataCharaGetNextSlot", -1));
}

AdvCharaRoot* advDataCharaGetRoot() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    return data ? &data->charaRoot : nullptr;
}

AdvCharaTween* advDataCharaGetTween(AdvCharaRecord* chara, uint32_t i) {
    return chara && i < kAdvCharaTweenCount ? &chara->tweens[i] : nullptr;
}

bool advDataCharaIsBusy() {
    return AdvStubAnswer("advDataCharaIsBusy", 0) != 0;
}

void advDataCharaResetAll() {
    AdvStubCall("advDataCharaResetAll");
}

bool advDataCharaRestorePicture(AdvCharaPicture*) {
    return AdvStubAnswer("advDataCharaRestorePicture", 1) != 0;
}

bool advDataCharaSetEmotion(AdvCharaPicture*, const char*) {
    return AdvStubAnswer("advDataCharaSetEmotion", 1) != 0;
}

void advDataCharaSetKind(AdvCharaRecord*, uint32_t) {
    AdvStubCall("advDataCharaSetKind");
}

void advDataCharaSetPriority(AdvCharaRecord*, int32_t) {
    AdvStubCall("advDataCharaSetPriority");
}

void advDataCharaSetSlotPicture(AdvCharaRecord*, uint32_t, int32_t) {
    AdvStubCall("advDataCharaSetSlotPicture");
}

void advDataCharaStopMotion(AdvCharaRecord*) {
    AdvStubCall("advDataCharaStopMotion");
}

void advDataCharaUpdateLoad() {
    AdvStubCall("advDataCharaUpdateLoad");
}

void advDataCharaUpdateMotion(uint32_t, uint32_t) {
    AdvStubCall("advDataCharaUpdateMotion");
}

int32_t CharaPattern(const char*, const char*) {
    return (AdvStubAnswer("CharaPattern", -1));
}

bool CharaEntry(Batch_item*) {
    return AdvStubAnswer("CharaEntry", 1) != 0;
}

bool advDataCharaBatchEmotion(Batch_item*) {
    return AdvStubAnswer("advDataCharaBatchEmotion", 1) != 0;
}

bool CharaBatchMove(Batch_item*) {
    return AdvStubAnswer("CharaBatchMove", 1) != 0;
}
