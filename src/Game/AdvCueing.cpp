#include "Game/AdvCueing.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvDisplayParam.h"
#include "Game/AdvEngine.h"
#include "Game/AdvHost.h"
#include "Game/AdvProc.h"
#include "Game/scene/AdvBlackout.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvCharaCommand.h"
#include "Game/scene/AdvCharaDraw.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaLoad.h"
#include "Game/scene/AdvEffect.h"
#include "Game/scene/AdvNovel.h"
#include "Game/scene/AdvPicture.h"
#include "Game/scene/AdvScreenEffect.h"
#include "Game/scene/AdvSound.h"
#include "Game/scene/AdvWindow.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr uint32_t kWindowNovel = 1;
constexpr char kBatchOver[] = "advCueingExecCueing : batch over !\n";

// A saved character state (248 bytes).
constexpr uint32_t kCharaName = 0;
constexpr uint32_t kCharaPicture = 64;  // pattern name of the shown picture
constexpr uint32_t kCharaEmotion = 128;
constexpr uint32_t kCharaKind = 192;
constexpr uint32_t kCharaPriority = 196;
constexpr uint32_t kCharaChannels = 200;  // 11 f32
constexpr uint32_t kCharaFaceControl = 244;
constexpr uint32_t kCharaStateSize = 248;
static_assert(kCharaStateSize == AdvSnapRecordSize(AdvSnapField::Charas));
static_assert(kCharaFaceControl == kCharaChannels + 4 * kAdvCharaTweenCount);

// Database field of a character entry: the word of its first file slot.
constexpr uint32_t kCharaFieldFile = 1;

// The fade-in of the reserved layer once the scene stands again.
constexpr int32_t kFadeGridColumns = 1920;
constexpr int32_t kFadeGridRows = 1088;
constexpr int32_t kFadeDelay = 32;
constexpr int32_t kFadeStep = 1;

// The load snapshot as a checked image of one snapshot's size.
AdvImage LoadImage() {
    return AdvImage(advDataBatchGetLoad(), advDataGetSnapshotSize());
}

AdvStateSnapshot* LoadSnapshot() {
    return AdvSnapOf(advDataBatchGetLoad());
}

// The saved page: the batch number as stored, all 16 bits of it.
uint32_t SavedPage(const AdvImage& snapshot) {
    return snapshot.U16(AdvSnapOffset(AdvSnapField::ScriptPosition) + kAdvPosPage);
}

// Pages after the current one, up to the chain's tail.
uint32_t PagesAfterCurrent() {
    const AdvEngine_GlobalData* data = advDataMainGetData();
    if (!data || !data->currentBatch) return 0;
    uint32_t pages = 0;
    for (const Batch* batch = data->currentBatch->next; batch && batch != &data->tailBatch;
         batch = batch->next)
        ++pages;
    return pages;
}

// The reserved layer uncovers the screen: a plain black fade with no wipe.
void StartFadeIn() {
    advBlackoutSysSetMode(0, 0);
    advBlackoutSysSetGrid(kFadeGridColumns, kFadeGridRows);
    advBlackoutSysSetColor(0, 0, 0, 255, 0);
    advBlackoutSysSetTiming(kFadeDelay, kFadeStep, 0);
    advBlackoutSysFadeOut();
}

// The process plays again and the snapshot is gone.
void EndCueing() {
    advProcClearModeBits(kAdvModeCueing | kAdvModeResumePending);
    advDataBatchFreeLoad();
}

// Step 1: the two pictures, one a frame, then their loads and fades.
void RestorePictures() {
    const uint32_t sub = advDataBatchGetCueingSubStep();
    if (sub < kAdvPictureCount) {
        advPictureRestoreState(LoadSnapshot(), static_cast<int32_t>(sub));
        advDataBatchNextCueingSubStep();
        return;
    }
    if (!advDataBatchIsPictureChanging()) advDataBatchNextCueingStep();
}

// Step 2: one character a frame, from the last saved slot to the first.
void RestoreCharas() {
    if (advDataBatchIsBusy()) return;
    const AdvCharaRoot* root = advDataCharaGetRoot();
    const uint32_t count = root ? std::min<uint32_t>(root->charaCount, kAdvCueingCharaSlots) : 0;
    const uint32_t sub = advDataBatchGetCueingSubStep();
    if (sub >= count) {
        advDataBatchNextCueingStep();
        return;
    }
    const uint8_t* state =
        advDataBackLogGetChara(LoadSnapshot(), static_cast<int32_t>(count - 1 - sub));
    if (state && state[kCharaName] != '\0') advCueingReturnChara(state);
    advDataBatchNextCueingSubStep();
}

// The save icon and name, and the latest line from the saved text of window 0.
void RestoreSaveNameAndLine(AdvEngine_GlobalData* data, const AdvImage& snapshot) {
    data->saveIcon = snapshot.U16(AdvSnapOffset(AdvSnapField::SaveIcon));
    snapshot.GetText(AdvSnapOffset(AdvSnapField::SaveName), kAdvSaveNameSize, data->saveName,
                     sizeof data->saveName);
    AdvStateSnapshot* entry = LoadSnapshot();
    advDataBackLogMakePlainText(advDataBackLogGetSlotText(entry, 0),
                                advDataBackLogGetSlotName(entry, 0), data->latestLine,
                                sizeof data->latestLine);
}

// The player names, each told to the game, and whether all eight are the defaults.
void RestorePlayerNames(const AdvImage& snapshot) {
    bool allDefault = true;
    for (uint32_t n = 0; n < kAdvPlayerNameCount; ++n) {
        char name[kAdvPlayerNameSize];
        snapshot.GetText(AdvSnapOffset(AdvSnapField::PlayerNames) + n * kAdvPlayerNameSize,
                         kAdvPlayerNameSize, name, sizeof name);
        advHostSetPlayerName(static_cast<int32_t>(n), name);
        if (!advHostIsDefaultName(static_cast<int32_t>(n), name)) allDefault = false;
    }
    advHostSetDefNameFlag(allDefault);
}

// Step 3: everything else the snapshot holds, in this order.
void RestoreRest() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    const AdvImage snapshot = LoadImage();
    AdvStateSnapshot* entry = LoadSnapshot();
    if (!data || !entry) return;
    RestoreSaveNameAndLine(data, snapshot);
    advEffectRestoreState(entry);
    advCameraRestoreState(entry);
    advCameraFinishAll(advCameraManageGetWork());
    advBlackoutRestoreState(entry);
    advScreenEffectRestoreState(entry);
    if (snapshot.U32(AdvSnapOffset(AdvSnapField::WindowType)) == kWindowNovel) {
        advNovelRestoreState(entry);
        advDataBackLogAddSystemLine(advHostGetSystemText(kAdvSystemTextNovelRestore));
    }
    // The window type comes back with the replayed window item.
    const AdvProcParams params{snapshot.U32(AdvSnapOffset(AdvSnapField::Restriction)), 0,
                               snapshot.U32(AdvSnapOffset(AdvSnapField::TextBlock))};
    advProcSetParams(&params);
    advWindowRestoreState(entry);
    RestorePlayerNames(snapshot);
    AdvRequestBlock request{};
    request.pointers[0] = entry;
    advHostSendEvent(kAdvEventRestoreShownWords, &request, nullptr);
}

// Behind the curtain nothing needs its time: once no picture is loading, every fade,
// move and wait of the page (the screen effect's too) is brought to its end, as the
// fast-forward does, so that the replay never waits on a page that stays busy. The
// blackout layers are ended at once, however long their wipes; the curtain, shown, stays
// as it is.
void FinishBehindCurtain() {
    if (advDataBatchIsPictureLoading()) return;
    advProcFinishAllMotion();
    advScreenEffectFinishAll(advScreenEffectManageGetWork());
}

// The saved page's set-up once more: only flushes, system operations, windows and
// messages act, and the cursor moves on whatever an item answers, but for the flush.
// A replayed system operation may start a fade again (the page's tint), which would
// hold the flush back, so what it started is finished first. A flush that something
// still holds (a load, or a change that ends in the next frame) stays under the cursor
// for the next frame: passing over it would leave the talk window without its text and
// the page without its choice. False while the flush waits.
bool ReplayPage() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    Batch* batch = data ? data->currentBatch : nullptr;
    if (!batch) return true;
    for (Batch_item* item = batch->cursor; item && item != &batch->tailItem; item = item->next) {
        if (item->code == kBatchFlush) {
            FinishBehindCurtain();
            if (!advDataBatchProcStart(item, true)) return false;
        } else {
            advDataBatchProcStart(item, true);
        }
        batch->cursor = item->next;
    }
    return true;
}

// Step 4: once everything stands and the effects took their saved state again, the
// sounds (once; sub-step 1 marks them restored), then the page's set-up. Every frame
// first finishes what still moves.
void Replay() {
    advEngineFrameUpdate();
    FinishBehindCurtain();
    if (advDataBatchGetCueingSubStep() == 0) {
        if (advDataBatchIsBusy() || !advEffectReapplyState()) return;
        advSoundRestoreState(LoadSnapshot());
        advDataBatchNextCueingSubStep();
    }
    if (!ReplayPage()) return;
    StartFadeIn();
    advDataBatchNextCueingStep();
}

// Character state fields.
struct SavedChara {
    char name[kAdvCharaNameSize];
    char picture[kAdvCharaNameSize];
    char emotion[kAdvCharaNameSize];
    uint32_t kind;
    int32_t priority;
    float channels[kAdvCharaTweenCount];
    uint32_t faceControl;
};

SavedChara ReadChara(const uint8_t* state) {
    const AdvImage image(const_cast<uint8_t*>(state), state ? kCharaStateSize : 0);
    SavedChara saved{};
    image.GetText(kCharaName, kAdvCharaNameSize, saved.name, sizeof saved.name);
    image.GetText(kCharaPicture, kAdvCharaNameSize, saved.picture, sizeof saved.picture);
    image.GetText(kCharaEmotion, kAdvCharaNameSize, saved.emotion, sizeof saved.emotion);
    saved.kind = image.U32(kCharaKind);
    saved.priority = image.S32(kCharaPriority);
    for (uint32_t i = 0; i < kAdvCharaTweenCount; ++i)
        saved.channels[i] = std::bit_cast<float>(image.U32(kCharaChannels + 4 * i));
    saved.faceControl = image.U32(kCharaFaceControl);
    return saved;
}

// The database ids of the saved picture: the character entry its pose names (its index
// the second id) and that entry's file word (the first id). False when the pose or the
// character is unknown.
bool FindPictureIds(const SavedChara& saved, int32_t ids[2]) {
    AdvRequestBlock request{};
    AdvRequestBlock answer{};
    request.pointers[1] = saved.picture;
    if (!advHostDbFindByName(kAdvDbKindChara, &request, &answer) || !answer.pointers[0])
        return false;
    const void* entry = answer.pointers[0];
    ids[1] = answer.words[0];
    AdvRequestBlock field{};
    request = AdvRequestBlock{};
    advHostDbQuery(kAdvDbKindChara, entry, kCharaFieldFile, &request, &field);
    ids[0] = field.words[0];
    return true;
}

// The loaded picture with those ids given the saved pattern again, else a new record
// restored from it (the unreferenced pictures freed once when the pool is full).
AdvCharaPicture* PictureFor(const SavedChara& saved, const int32_t ids[2], int32_t* index) {
    if (AdvCharaPicture* picture = advDataCharaFindPicture(ids[0], ids[1], index)) {
        CharaPattern(picture, saved.picture, saved.name, ids[0], ids[1]);
        return picture;
    }
    AdvCharaPicture* picture = advDataCharaAllocPicture(index);
    if (!picture) {
        advDataCharaFreeUnusedPictures();
        picture = advDataCharaAllocPicture(index);
    }
    if (!picture) {
        DebugPrint("advCueingReturnChara : picture data full !\n");
        return nullptr;
    }
    advDataCharaRestorePicture(picture, saved.picture, saved.name, ids[0], ids[1]);
    return picture;
}

}  // namespace

int32_t cueing() {
    if (!advDataBatchGetLoad()) return -1;
    switch (advDataBatchGetCueingStep()) {
        case kAdvCueingSkip:
            advBlackoutSysShow(0, 0, 0);
            advProcSetModeBits(kAdvModeCueing);
            if (advCueingExecCueing()) advDataBatchNextCueingStep();
            break;
        case kAdvCueingPictures:
            RestorePictures();
            break;
        case kAdvCueingCharas:
            RestoreCharas();
            break;
        case kAdvCueingRest:
            if (advDataBatchIsBusy()) break;
            RestoreRest();
            advDataBatchNextCueingStep();
            break;
        case kAdvCueingReplay:
            Replay();
            break;
        case kAdvCueingFadeIn:
            if (advBlackoutSysFadeDone()) advDataBatchNextCueingStep();
            break;
        default:
            EndCueing();
            break;
    }
    return 0;
}

bool advCueingExecCueing() {
    const uint32_t page = SavedPage(LoadImage());
    if (page > PagesAfterCurrent()) {
        // A page the scene does not have: play the scene from its start instead of
        // skipping into the end of the chain every frame behind a black screen.
        DebugPrint("%s", kBatchOver);
        advDataBatchFreeLoad();
        advDataBatchFirst();
        advProcClearModeBits(kAdvModeCueing | kAdvModeResumePending);
        StartFadeIn();
        return false;
    }
    for (uint32_t i = 0; i < page; ++i) {
        if (advDataBatchNext() == kAdvRunNoBatch) {
            DebugPrint("%s", kBatchOver);
            return false;
        }
    }
    return true;
}

bool advCueingReturnChara(const uint8_t* state) {
    const SavedChara saved = ReadChara(state);
    AdvCharaRecord* chara = advDataCharaFindByName(saved.name, true, nullptr);
    if (!chara) return false;
    advDataCharaSetKind(chara, saved.kind);
    int32_t ids[2] = {0, 0};
    if (!FindPictureIds(saved, ids)) return false;
    int32_t index = -1;
    AdvCharaPicture* picture = PictureFor(saved, ids, &index);
    if (!picture) return false;
    picture->pending |= kAdvCharaPictureLoadRequested;
    const int32_t slot = advDataCharaGetNextSlot(chara);
    if (slot >= 0) advDataCharaSetSlotPicture(chara, static_cast<uint32_t>(slot), index);
    chara->flags |= kAdvCharaChangePending;
    advDataCharaSetEmotion(picture, saved.emotion);
    advDataCharaSetKind(chara, saved.kind);
    advDataCharaSetPriority(chara, saved.priority);
    for (uint32_t i = 0; i < kAdvCharaTweenCount; ++i)
        advCharaTweenSetValue(advDataCharaGetTween(chara, i), saved.channels[i]);
    advDataCharaStopMotion(chara);
    chara->faceControl = saved.faceControl;
    advCharaDrawRegister(chara, chara->kind, chara->priority);
    return true;
}
