#include "Game/stubs/AdvCharaStub.h"

#include <algorithm>
#include <cstring>

#include "Game/AdvDataMain.h"
#include "Game/stubs/AdvPresentationStub.h"

namespace {

AdvCharaRecord gCharas[kAdvCharaStubRecords];
AdvCharaPicture gPictures[kAdvCharaStubPictures];
bool gPictureUsed[kAdvCharaStubPictures];

// Records of the pools in use: the root's sizes, no more than the stand-in holds.
uint32_t CharaLimit() {
    const AdvCharaRoot* root = advDataCharaGetRoot();
    return root ? std::min<uint32_t>(root->charaCount, kAdvCharaStubRecords) : 0;
}

uint32_t PictureLimit() {
    const AdvCharaRoot* root = advDataCharaGetRoot();
    return root ? std::min<uint32_t>(root->pictureCount, kAdvCharaStubPictures) : 0;
}

void ClearChara(AdvCharaRecord* chara) {
    *chara = AdvCharaRecord{};
    chara->pictureSlots[0] = chara->pictureSlots[1] = -1;
}

void ClearPools() {
    for (AdvCharaRecord& chara : gCharas)
        ClearChara(&chara);
    for (uint32_t i = 0; i < kAdvCharaStubPictures; ++i) {
        gPictures[i] = AdvCharaPicture{};
        gPictureUsed[i] = false;
    }
}

void CopyName(char* to, const char* from) {
    std::strncpy(to, from ? from : "", kAdvCharaNameSize - 1);
    to[kAdvCharaNameSize - 1] = '\0';
}

}  // namespace

void advCharaDrawRegister(AdvCharaRecord*, uint32_t, int32_t) {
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
    ClearPools();
    root->charas = gCharas;
    root->pictures = gPictures;
    root->pictureCount = pools->pictureCount;
    root->charaCount = pools->charaCount;
    root->mouthOption = pools->mouthOption;
    return true;
}

AdvCharaRecord* advDataCharaFindByName(const char* name, bool create, int32_t* code) {
    AdvStubCall("advDataCharaFindByName");
    int32_t ignored = 0;
    int32_t& result = code ? *code : ignored;
    if (!name || name[0] == '\0' || !advDataCharaGetRoot()) {
        result = kAdvCharaNoName;
        return nullptr;
    }
    AdvCharaRecord* free = nullptr;
    for (uint32_t i = 0; i < CharaLimit(); ++i) {
        AdvCharaRecord& chara = gCharas[i];
        if (chara.name[0] == '\0') {
            if (!free) free = &chara;
        } else if (std::strncmp(chara.name, name, kAdvCharaNameSize - 1) == 0) {
            result = kAdvCharaFound;
            return &chara;
        }
    }
    if (!free) {
        result = kAdvCharaPoolFull;
        return nullptr;
    }
    if (!create) {
        result = kAdvCharaNotFound;
        return nullptr;
    }
    ClearChara(free);
    CopyName(free->name, name);
    result = kAdvCharaClaimed;
    return free;
}

AdvCharaRecord* advDataCharaGet(uint32_t i) {
    return i < CharaLimit() ? &gCharas[i] : nullptr;
}

AdvCharaPicture* advDataCharaAllocPicture(int32_t* index) {
    AdvStubCall("advDataCharaAllocPicture");
    for (uint32_t i = 0; i < PictureLimit(); ++i) {
        if (gPictureUsed[i]) continue;
        gPictureUsed[i] = true;
        gPictures[i] = AdvCharaPicture{};
        if (index) *index = static_cast<int32_t>(i);
        return &gPictures[i];
    }
    if (index) *index = -1;
    return nullptr;
}

AdvCharaPicture* advDataCharaGetPicture(uint32_t i) {
    return i < PictureLimit() ? &gPictures[i] : nullptr;
}

AdvCharaPicture* advDataCharaFindPicture(int32_t firstId, int32_t secondId, int32_t* index) {
    AdvStubCall("advDataCharaFindPicture");
    for (uint32_t i = 0; i < PictureLimit(); ++i) {
        const AdvCharaPicture& picture = gPictures[i];
        if (gPictureUsed[i] && picture.databaseIds[0] == firstId &&
            picture.databaseIds[1] == secondId) {
            if (index) *index = static_cast<int32_t>(i);
            return &gPictures[i];
        }
    }
    if (index) *index = -1;
    return nullptr;
}

void advDataCharaFinishAll() {
    AdvStubCall("advDataCharaFinishAll");
}

void advDataCharaFreePicture(AdvCharaPicture* picture) {
    AdvStubCall("advDataCharaFreePicture");
    if (!picture) return;
    *picture = AdvCharaPicture{};
    for (uint32_t i = 0; i < kAdvCharaStubPictures; ++i)
        if (picture == &gPictures[i]) gPictureUsed[i] = false;
}

void advDataCharaFreeUnusedPictures() {
    AdvStubCall("advDataCharaFreeUnusedPictures");
    for (uint32_t i = 0; i < PictureLimit(); ++i) {
        bool referred = false;
        for (uint32_t c = 0; c < CharaLimit(); ++c)
            for (int32_t slot : gCharas[c].pictureSlots)
                referred = referred || slot == static_cast<int32_t>(i);
        if (referred) continue;
        gPictures[i] = AdvCharaPicture{};
        gPictureUsed[i] = false;
    }
}

uint32_t advDataCharaGetBusyBits() {
    return static_cast<uint32_t>(AdvStubAnswer("advDataCharaGetBusyBits", 0));
}

// A claimed record shows slot 0, so its incoming slot is 1.
int32_t advDataCharaGetNextSlot(const AdvCharaRecord* chara) {
    return chara ? AdvStubAnswer("advDataCharaGetNextSlot", 1) : -1;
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
    ClearPools();
}

void advDataCharaRestorePicture(AdvCharaPicture* picture, const char* pattern, const char* chara,
                                int32_t firstId, int32_t secondId) {
    AdvStubCall("advDataCharaRestorePicture");
    if (!picture) return;
    *picture = AdvCharaPicture{};
    CharaPattern(picture, pattern, chara, firstId, secondId);
    picture->pendingLoad |= kAdvCharaPictureLoadRequested;
}

bool advDataCharaSetEmotion(AdvCharaPicture* picture, const char* face) {
    const bool found = AdvStubAnswer("advDataCharaSetEmotion", 1) != 0;
    if (picture) CopyName(picture->faceName, face);
    return found;
}

void advDataCharaSetKind(AdvCharaRecord* chara, uint32_t kind) {
    AdvStubCall("advDataCharaSetKind");
    if (chara && kind <= 2) chara->kind = kind;
}

void advDataCharaSetPriority(AdvCharaRecord* chara, int32_t priority) {
    AdvStubCall("advDataCharaSetPriority");
    if (chara) chara->priority = priority;
}

void advDataCharaSetSlotPicture(AdvCharaRecord* chara, uint32_t slot, int32_t picture) {
    AdvStubCall("advDataCharaSetSlotPicture");
    if (chara && slot < 2) chara->pictureSlots[slot] = picture;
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

void CharaPattern(AdvCharaPicture* picture, const char* pattern, const char*, int32_t firstId,
                  int32_t secondId) {
    AdvStubCall("CharaPattern");
    if (!picture) return;
    picture->databaseIds[0] = firstId;
    picture->databaseIds[1] = secondId;
    CopyName(picture->pictureName, pattern);
    picture->pendingLoad |= 1u | kAdvCharaPictureLoadRequested;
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
