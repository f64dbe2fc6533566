#include "Game/stubs/AdvCharaStub.h"

#include <cstring>

#include "ApplicationLayer/Win32/stubs/DebugPrintStub.h"
#include "Game/AdvEngine.h"
#include "Game/scene/AdvCamera.h"
#include "Game/stubs/AdvPresentationStub.h"

namespace {

void CopyName(char* to, const char* from) {
    std::strncpy(to, from ? from : "", kAdvCharaNameSize - 1);
    to[kAdvCharaNameSize - 1] = '\0';
}

// A character camera for the character: none is bound to its name yet, so the first
// unnamed one is made ready and named after it.
void BindCamera(const char* name) {
    if (advCameraFindByName(kAdvCameraCharaOne, name)) return;
    AdvCameraData* camera = advCameraFindByName(kAdvCameraCharaOne, "");
    if (!camera) return;
    advCameraDataInit(camera);
    camera->kind = kAdvCameraCharaOne;
    CopyName(camera->name, name);
}

}  // namespace

bool CharaEntry(Batch_item* item) {
    const bool done = AdvStubAnswer("CharaEntry", 1) != 0;
    if (advDataBatchGetItemParam(item, 0) != 0) return done;  // a delete: still to come
    const char* name = advDataBatchGetItemText(item, 0);
    if (!advDataCharaFindByName(name, true, nullptr)) {
        DebugPrint("CharaEntry : not entry name [%s]\n", name ? name : "");
        return done;
    }
    BindCamera(name);
    return done;
}

bool advDataCharaBatchEmotion(Batch_item*) {
    return AdvStubAnswer("advDataCharaBatchEmotion", 1) != 0;
}

bool CharaBatchMove(Batch_item*) {
    return AdvStubAnswer("CharaBatchMove", 1) != 0;
}

void CharaPattern(AdvCharaPicture* picture, const char* pattern, const char*, int32_t loadKind,
                  int32_t patternEntry) {
    AdvStubCall("CharaPattern");
    if (!picture) return;
    picture->loadKind = static_cast<uint32_t>(loadKind);
    picture->patternEntry = static_cast<uint32_t>(patternEntry);
    CopyName(picture->patternName, pattern);
    picture->pending |= kAdvCharaPictureBody | kAdvCharaPictureLoadRequested;
}

void advDataCharaRestorePicture(AdvCharaPicture* picture, const char* pattern, const char* chara,
                                int32_t loadKind, int32_t patternEntry) {
    AdvStubCall("advDataCharaRestorePicture");
    if (!picture) return;
    *picture = AdvCharaPicture{};
    picture->faceEntry = -1;
    CharaPattern(picture, pattern, chara, loadKind, patternEntry);
    picture->pending |= kAdvCharaPictureLoadRequested;
    advCharaPictureStartLoad(picture);
}

bool advDataCharaSetEmotion(AdvCharaPicture* picture, const char* face) {
    const bool found = AdvStubAnswer("advDataCharaSetEmotion", 1) != 0;
    if (picture) {
        CopyName(picture->faceName, face);
        picture->pending |= kAdvCharaPictureFace | kAdvCharaPictureFaceChanged;
    }
    return found;
}

void advClearNameRecordTable(void*) {
    AdvStubCall("advClearNameRecordTable");
}

void advCharaPictureStartLoad(AdvCharaPicture* picture) {
    AdvStubCall("advCharaPictureStartLoad");
    if (picture) picture->loadState |= kAdvCharaLoadStarted;
}

bool advCharaPictureIsLoadDone(AdvCharaPicture*) {
    return AdvStubAnswer("advCharaPictureIsLoadDone", 1) != 0;
}

bool advDataCharaBuildBody(AdvCharaSlotBlock*, AdvCharaPicture*) {
    return AdvStubAnswer("advDataCharaBuildBody", 1) != 0;
}

bool advDataCharaBuildFace(AdvCharaSlotBlock*, AdvCharaPicture*) {
    return AdvStubAnswer("advDataCharaBuildFace", 1) != 0;
}

void advDataCharaFinishPicture(AdvCharaSlotBlock*, AdvCharaPicture*) {
    AdvStubCall("advDataCharaFinishPicture");
}

void advCharaPictureReleaseTextures(AdvCharaPicture*) {
    AdvStubCall("advCharaPictureReleaseTextures");
}

void advCharaPictureReleaseMA(AdvCharaPicture*) {
    AdvStubCall("advCharaPictureReleaseMA");
}

// The stand-in's draw hook draws nothing; it only runs the face pass once a frame, so
// a character's incoming picture is still swapped in.
uint32_t DrawHookProc(TaskManager*, uint32_t message, Task* task) {
    if (message == kTaskMsgStep)
        advDataCharaFacePassTick(reinterpret_cast<AdvCharaRecord*>(GetTaskUserData(task)));
    return kTaskStepWalkChildren;
}

void advCharaDrawRegister(AdvCharaRecord* chara, uint32_t, int32_t priority) {
    AdvStubCall("advCharaDrawRegister");
    if (!chara || !gTaskSystem.workRoot) return;
    if (chara->previousDrawHook) KillTask(chara->previousDrawHook);
    chara->previousDrawHook = nullptr;
    if (chara->drawHook) KillTask(chara->drawHook);
    chara->drawHook = CreateTask(gTaskSystem.workRoot, 0, "AdvChara-Draw", 0, priority,
                                 DrawHookProc, reinterpret_cast<uintptr_t>(chara));
}

void advDataCharaFacePassTick(AdvCharaRecord* chara) {
    if (!chara) return;
    const bool facePass = advEngineGetCharaFaceFlag() != 0;
    for (bool incoming : {false, true}) {
        const int32_t slot =
            incoming ? advDataCharaGetNextSlot(chara) : advDataCharaGetCurSlot(chara);
        if (slot < 0 || !advDataCharaGetSlotPicture(chara, incoming)) continue;
        int32_t& counter = chara->slotBlock[slot].passCounter;
        if (facePass && counter > 0)
            --counter;
        else if (!facePass)
            counter = 0;
    }
}

void advCharaPictureApplyAnimSelection(AdvCharaPicture*, const AdvCharaAnimSelection*) {
    AdvStubCall("advCharaPictureApplyAnimSelection");
}

void advCharaBlinkRenew(AdvCharaBlink*, const char*) {
    AdvStubCall("advCharaBlinkRenew");
}

void renewAdvCharaMouthParam(AdvCharaMouth*, const char*) {
    AdvStubCall("renewAdvCharaMouthParam");
}

bool advCharaBlinkUpdate(AdvCharaBlink*) {
    return AdvStubAnswer("advCharaBlinkUpdate", 0) != 0;
}

bool advCharaMouthUpdate(AdvCharaMouth*, uint8_t, const char*) {
    return AdvStubAnswer("advCharaMouthUpdate", 0) != 0;
}
