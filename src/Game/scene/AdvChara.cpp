/*
 * Keeps the pools of character records and picture records for the scene and moves every character
 * on screen forward. A command finds or claims a record by name. The load pass then builds its
 * incoming picture in the hidden one of two slots, waits for the textures and swaps the slots. The
 * motion pass steps faces, fades and value channels, and releases a character marked for deletion.
 * Both pools hang off one root in the global data, together with a list of shown characters sorted
 * by priority. Slots refer to pictures by index, so a picture must outlive the slots that name it.
 */
#include "Game/scene/AdvChara.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "DeviceLayer/FrameRate.h"
#include "Game/AdvConfig.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvDisplayParam.h"
#include "Game/AdvEngine.h"
#include "Game/AdvProc.h"
#include "Game/AdvUtility.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvCharaCommand.h"
#include "Game/scene/AdvCharaDraw.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaLoad.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr const char* kPicturePoolName = "ADV_DATA_CHARA_PIC";
constexpr const char* kCharaPoolName = "ADV_DATA_CHARA_MEM";
constexpr const char* kUseCountName = "TempUsePicture";
// The pass counter a freshly built slot starts with.
constexpr int32_t kSlotPasses = 3;
// A skip speed from which every move ends at once.
constexpr uint32_t kSkipInstant = 10;
// Also the highest kind that advDataCharaSetKind accepts.
constexpr uint32_t kFrontKind = 2;

// Blackout bits of the reserved layers and picture manager bits that gate the motion.
enum : uint32_t {
    kBlackoutFadingIn = 1,
    kBlackoutFadingOut = 2,
    kBlackoutShown = 4,
    kBlackoutReserved = 8,
};
constexpr uint32_t kPictureChanging = 2;  // requested, loading or fading in

// The entries must fill their snapshot region exactly, and the channels followed by the face
// control word must end each entry. A new channel therefore changes the snapshot layout and stops
// the build here.
static_assert(kAdvCharaStateEntries * kAdvCharaStateSize == AdvSnapRowOf(AdvSnapField::Charas).size);
static_assert(kAdvCharaStateFaceControl == kAdvCharaStateChannels + 4 * kAdvCharaTweenCount);
static_assert(kAdvCharaStateFaceControl + 4 == kAdvCharaStateSize);
static_assert(offsetof(AdvCharaRecord, node) == 0, "the shown list links records by their node");

AdvCharaRoot* Root() {
    return advDataCharaGetRoot();
}

// Valid only because the node is the first member of the record, which the assertion above
// enforces.
AdvCharaRecord* FromNode(AdvListNode* node) {
    return reinterpret_cast<AdvCharaRecord*>(node);
}

// The face entry needs -1 because zero would read as a real entry.
void ClearPicture(AdvCharaPicture* picture) {
    std::memset(picture, 0, sizeof *picture);
    picture->faceEntry = -1;
}

bool Running(const EaseCurve& curve) {
    return curve.time < curve.duration;
}

// Looks at the shown and the incoming slot; a slot without a picture counts as having nothing
// pending.
bool PicturePending(const AdvCharaRecord& chara) {
    for (bool incoming : {false, true})
        if (const AdvCharaPicture* picture = advDataCharaGetSlotPicture(&chara, incoming))
            if (picture->pending != 0) return true;
    return false;
}

// Judges by the frame counts alone and not by the running flag, so a channel counts as moving as
// soon as its duration exceeds its elapsed frames.
bool ChannelsMoving(const AdvCharaRecord& chara) {
    for (const AdvCharaTween& tween : chara.tweens)
        if (tween.elapsed < tween.duration) return true;
    return false;
}

bool Fading(const AdvCharaRecord& chara) {
    return Running(chara.fadeA.curve) || Running(chara.fadeB.curve);
}

void FreePool(void** pool) {
    if (*pool) MemoryAreas::FreeInterface(*pool);
    *pool = nullptr;
}

// The camera bound to the character.
AdvCameraData* CameraOf(const AdvCharaRecord& chara) {
    return advCameraFindByName(kAdvCameraCharaOne, chara.name);
}

// ---- The load pass ----

// Step 1: the incoming picture's body and face built into the incoming slot. False
// while something is still on its way.
bool BuildIncoming(AdvCharaRecord* chara) {
    // True here means nothing stands in the way, so a character without a picture change goes
    // straight on to the next step.
    if (!(chara->flags & kAdvCharaChangePending)) return true;
    AdvCharaPicture* picture = advDataCharaGetSlotPicture(chara, true);
    const int32_t next = advDataCharaGetNextSlot(chara);
    if (!picture || next < 0) return true;
    if (!advCharaPictureIsLoadDone(picture)) return false;
    AdvCharaSlotBlock& slot = chara->slotBlock[next];
    bool built = true;
    // Body and face are built independently and each clears its own pending bit. If only one
    // succeeds, the next pass retries just the other.
    if (picture->pending & kAdvCharaPictureBody) {
        if (advDataCharaBuildBody(&slot, picture)) {
            picture->pending &= ~kAdvCharaPictureBody;
            // A positive counter tells SwapSlots that this slot has new contents which the face
            // pass may still have to draw.
            slot.passCounter = kSlotPasses;
        } else {
            built = false;
        }
    }
    if (picture->pending & kAdvCharaPictureFace) {
        if (advDataCharaBuildFace(&slot, picture)) {
            picture->pending &= ~kAdvCharaPictureFace;
            slot.passCounter = kSlotPasses;
        } else {
            built = false;
        }
    }
    return built;
}

// Step 2: a new face of the picture already shown, built into the current slot.
bool RebuildCurrentFace(AdvCharaRecord* chara) {
    AdvCharaPicture* picture = advDataCharaGetSlotPicture(chara, false);
    const int32_t current = advDataCharaGetCurSlot(chara);
    // Without a shown picture or a requested face there is nothing to wait for, hence true. Only a
    // failed build holds the character.
    if (!picture || current < 0 || !(picture->pending & kAdvCharaPictureFace)) return true;
    AdvCharaSlotBlock& slot = chara->slotBlock[current];
    if (!advDataCharaBuildFace(&slot, picture)) return false;
    picture->pending &= ~kAdvCharaPictureFace;
    slot.passCounter = kSlotPasses;
    return true;
}

// Step 3: every texture a slot holds has finished its upload, or was refused by the
// device and released, so a damaged picture shows nothing there instead of holding the
// character, and every one after it, for good.
bool SettleSlotTextures(AdvCharaRecord* chara) {
    bool settled = true;
    for (uint32_t i = 0; i < kAdvCharaSlots; ++i) {
        AdvCharaSlotBlock& slot = chara->slotBlock[i];
        const GptTexture* body = slot.body;
        // The settle call stands to the left of && so that it runs for both textures of both
        // slots, even after an earlier one has reported that it is not ready.
        settled = advDataCharaSettleTexture(&slot.body) && settled;
        settled = advDataCharaSettleTexture(&slot.face) && settled;
        // slotBody is a second pointer to the same texture. When settling has dropped the slot's
        // body, this copy must go too, or it would point at a released texture.
        if (body && !slot.body && chara->slotBody[i] == body) chara->slotBody[i] = nullptr;
    }
    return settled;
}

// Step 4: the incoming slot becomes the current one, once the face pass has drawn it
// when the engine asks for that pass. False while it waits for the pass.
bool SwapSlots(AdvCharaRecord* chara) {
    if (!(chara->flags & kAdvCharaChangePending)) return true;
    const int32_t next = advDataCharaGetNextSlot(chara);
    if (next >= 0) {
        AdvCharaSlotBlock& slot = chara->slotBlock[next];
        // The body is published before the wait, so slotBody already names the new texture while
        // the old slot is still the current one. The wait ends when the counter is no longer
        // positive or the engine stops asking for the face pass.
        if (slot.passCounter > 0) {
            chara->slotBody[next] = slot.body;
            if (advEngineGetCharaFaceFlag()) return false;
            slot.passCounter = 0;
        }
    }
    // From here on "current" means the slot just built, which is what CompleteCurrent relies on.
    advDataCharaToggleSlot(chara);
    chara->flags = (chara->flags & ~kAdvCharaChangePending) | kAdvCharaShown;
    return true;
}

// Step 5: the current slot's picture completed, its face animation renewed and the
// character's camera told which slot is shown.
void CompleteCurrent(AdvCharaRecord* chara) {
    AdvCharaPicture* picture = advDataCharaGetSlotPicture(chara, false);
    const int32_t current = advDataCharaGetCurSlot(chara);
    // Works only if a pending bit is left after the build steps have cleared theirs. Writing zero
    // further down makes this happen once per request, and also lets the motion pass go on, since
    // that pass stops at any picture with pending bits.
    if (!picture || current < 0 || picture->pending == 0) return;
    advDataCharaFinishPicture(&chara->slotBlock[current], picture);
    chara->slotBody[current] = chara->slotBlock[current].body;
    chara->redraw = 1;
    advCharaBlinkRenew(&chara->blink, picture->faceName);
    renewAdvCharaMouthParam(&chara->mouth, picture->faceName);
    if (AdvCameraData* camera = CameraOf(*chara)) camera->charaSlot = static_cast<uint32_t>(current);
    picture->pending = 0;
    // Shows the cross-fade at its present value at once, without waiting for the first StepFade.
    chara->fadeB.output = chara->fadeB.curve.value;
}

// ---- The motion step ----

// Advances a fade by the frame's seconds; its value becomes its output.
void StepFade(AdvCharaFade* fade, float seconds) {
    fade->output = EaseCurveStepBy(&fade->curve, seconds);
}

// Moves each running channel on by the given frames and recomputes its value from start, target
// and elapsed time. With a duration of 10 and 3 frames a step, elapsed goes 3, 6, 9, 12; the
// fourth step cuts it back to 10 and clears the running flag. An instant step jumps straight to
// the duration.
void StepChannels(AdvCharaRecord* chara, int32_t frames, bool instant) {
    bool running = false;
    for (AdvCharaTween& tween : chara->tweens) {
        if (!(tween.flags & kAdvCharaTweenRunning)) continue;
        if (instant)
            tween.elapsed = tween.duration;
        else
            tween.elapsed = advCharaTweenAddElapsed(&tween, frames);
        tween.current = AdvEase(tween.start, tween.target, static_cast<float>(tween.elapsed),
                                static_cast<float>(tween.duration), tween.easing);
        if (tween.elapsed >= tween.duration) {
            tween.elapsed = tween.duration;
            tween.flags &= ~kAdvCharaTweenRunning;
        } else {
            running = true;
        }
    }
    // The character's moving flag falls only when no channel is left running, because StepChara
    // uses it to decide whether a delete must still wait.
    if (!running) chara->flags &= ~kAdvCharaMovingFlag;
}

// One step of a character: the cross-fade, fade A (which holds everything after it),
// the channels, and a pending delete once nothing of it runs any more.
void StepChara(AdvCharaRecord* chara, int32_t frames, float seconds, bool instant) {
    // With character display switched off, front characters do not play their moves but end them
    // at once, so nothing waits for motion that is not shown.
    if (advConfigGetCharaDisplay() == 0 && chara->kind == kFrontKind) instant = true;
    // The cross-fade holds nothing back: channels move, and a delete goes through, while it still
    // runs.
    if (Running(chara->fadeB.curve)) {
        if (instant)
            advDataCharaZeroFade(&chara->fadeB);
        else
            StepFade(&chara->fadeB, seconds);
    }
    // Returns even on the step that ends the fade, so the channels start one frame later. An
    // instant step clears the fade and falls through.
    if (Running(chara->fadeA.curve)) {
        if (!instant) {
            StepFade(&chara->fadeA, seconds);
            return;
        }
        advDataCharaZeroFade(&chara->fadeA);
    }
    if (chara->flags & kAdvCharaMovingFlag) {
        StepChannels(chara, frames, instant);
        // In a normal step a delete comes at the earliest one frame after the last channel has
        // ended. An instant step finishes the channels and deletes in the same call.
        if (!instant) return;
    }
    if (chara->flags & kAdvCharaDeleteRequest) {
        // The camera is found by the character's name, so this must come before the release, which
        // wipes the name. The kind is written after the init so that the record can still be found
        // as a one-character camera.
        if (AdvCameraData* camera = CameraOf(*chara)) {
            advCameraDataInit(camera);
            camera->kind = kAdvCameraCharaOne;
        }
        chara->flags &= ~kAdvCharaDeleteRequest;
        advDataCharaRelease(chara);
    }
}

// ---- Snapshot ----

size_t EntryAt(uint32_t i) {
    return AdvSnapOffset(AdvSnapField::Charas) + static_cast<size_t>(i) * kAdvCharaStateSize;
}

// Writes only what the character has. Without a current picture the pattern and face names stay as
// the caller's clearing left them.
void PutEntry(AdvImage& image, size_t at, const AdvCharaRecord& chara) {
    image.PutText(at + kAdvCharaStateName, kAdvCharaNameSize, chara.name);
    if (const AdvCharaPicture* picture = advDataCharaGetSlotPicture(&chara, false)) {
        image.PutText(at + kAdvCharaStatePattern, kAdvCharaNameSize, picture->patternName);
        image.PutText(at + kAdvCharaStateFace, kAdvCharaNameSize, picture->faceName);
    }
    image.PutU32(at + kAdvCharaStateKind, chara.kind);
    image.PutS32(at + kAdvCharaStatePriority, chara.priority);
    // Where a move that has begun will end; otherwise where the channel stands.
    for (uint32_t i = 0; i < kAdvCharaTweenCount; ++i) {
        const AdvCharaTween& tween = chara.tweens[i];
        // A move from 0 to 100 is stored as 100 once a single frame has elapsed, and as the
        // current value before that. An untouched channel must take the second path, since
        // advDataCharaInit sets its current value but leaves its target at zero.
        const float value = tween.elapsed > 0 ? tween.target : tween.current;
        // The bits of the float are stored unchanged, so no precision is lost.
        image.PutU32(at + kAdvCharaStateChannels + 4 * i, std::bit_cast<uint32_t>(value));
    }
    image.PutU32(at + kAdvCharaStateFaceControl, chara.faceControl);
}

}  // namespace

// ---- Pools and records ----

bool advDataCharaCreatePools(const AdvEngineWork* pools) {
    AdvCharaRoot* root = Root();
    if (!root || !pools) return false;
    // Records and pictures give back what they hold while the pools still exist. Only then are the
    // pools freed and the root cleared, which drops the old pointers and counts.
    advDataCharaResetAll();
    void* pictures = root->pictures;
    void* charas = root->charas;
    FreePool(&pictures);
    FreePool(&charas);
    *root = AdvCharaRoot{};
    root->mouthOption = pools->mouthOption;
    // A count of zero is allowed and simply leaves that pool out. If the character pool cannot be
    // made after the picture pool, the root keeps the pictures, and the next call frees them.
    if (pools->pictureCount > 0) {
        root->pictures = static_cast<AdvCharaPicture*>(MemoryAreas::AllocInterfaceLow(
            sizeof(AdvCharaPicture) * pools->pictureCount, kPicturePoolName));
        if (!root->pictures) return false;
        root->pictureCount = pools->pictureCount;
        for (uint32_t i = 0; i < root->pictureCount; ++i)
            ClearPicture(&root->pictures[i]);
    }
    if (pools->charaCount > 0) {
        root->charas = static_cast<AdvCharaRecord*>(MemoryAreas::AllocInterfaceLow(
            sizeof(AdvCharaRecord) * pools->charaCount, kCharaPoolName));
        if (!root->charas) return false;
        root->charaCount = pools->charaCount;
        for (uint32_t i = 0; i < root->charaCount; ++i)
            advDataCharaInit(&root->charas[i]);
    }
    return true;
}

// Empties both pools but keeps their memory. Characters go before pictures, so no slot is left
// naming a picture that has been freed.
void advDataCharaResetAll() {
    AdvCharaRoot* root = Root();
    if (!root) return;
    for (uint32_t i = 0; root->charas && i < root->charaCount; ++i)
        advDataCharaRelease(&root->charas[i]);
    for (uint32_t i = 0; root->pictures && i < root->pictureCount; ++i)
        advDataCharaFreePicture(&root->pictures[i]);
    root->shown = AdvList{};
    root->work = AdvList{};
    root->nextPicture = 0;
}

// Null while the global data does not exist; the functions here then act as if there were no
// characters or pictures.
AdvCharaRoot* advDataCharaGetRoot() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    return data ? &data->charaRoot : nullptr;
}

AdvCharaRecord* advDataCharaGet(uint32_t i) {
    const AdvCharaRoot* root = Root();
    return root && root->charas && i < root->charaCount ? &root->charas[i] : nullptr;
}

// Searches every record before claiming one, because a match may sit behind a free record. A full
// pool is reported ahead of "not found": looking up an unknown name without create gives
// kAdvCharaPoolFull when no record is free.
AdvCharaRecord* advDataCharaFindByName(const char* name, bool create, int32_t* code) {
    int32_t ignored = 0;
    int32_t& result = code ? *code : ignored;
    AdvCharaRoot* root = Root();
    if (!name || name[0] == '\0' || !root) {
        result = kAdvCharaNoName;
        return nullptr;
    }
    // Records keep their names cut as advDataCharaCopyName cuts them; a long name is
    // looked for as it would have been kept.
    char wanted[kAdvCharaNameSize];
    advDataCharaCopyName(wanted, name);
    AdvCharaRecord* free = nullptr;
    uint32_t freeIndex = 0;
    for (uint32_t i = 0; root->charas && i < root->charaCount; ++i) {
        AdvCharaRecord& chara = root->charas[i];
        if (!advDataCharaInUse(chara)) {
            // Remembers the first free record only, so claims fill the pool from the front.
            if (!free) {
                free = &chara;
                freeIndex = i;
            }
        } else if (std::strncmp(chara.name, wanted, kAdvCharaNameSize - 1) == 0) {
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
    advDataCharaInit(free);
    // Puts the fresh record into the shown list and registers its drawing, even though its
    // priority is already 0.
    advDataCharaSetPriority(free, 0, true);
    advDataCharaCopyName(free->name, name);
    DebugPrint("advDataCharaFindByName : [%s] claims character record %u\n", free->name,
               freeIndex);
    result = kAdvCharaClaimed;
    return free;
}

AdvCharaRecord* advDataCharaFind(const char* name) {
    return advDataCharaFindByName(name, false, nullptr);
}

void advDataCharaCopyName(char* to, const char* from) {
    mmCopyPath(to, kAdvCharaNameSize, from);
}

// With time and duration both zero the curve does not count as running, so a cleared fade holds
// nothing.
void advDataCharaZeroFade(AdvCharaFade* fade) {
    fade->curve = EaseCurve{kEaseLinear, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    fade->output = 0.0f;
}

// Wipes the record without releasing anything, so one that holds textures, hooks or a place in a
// list must go through advDataCharaRelease.
void advDataCharaInit(AdvCharaRecord* chara) {
    if (!chara) return;
    std::memset(chara, 0, sizeof *chara);
    // Zero is a valid picture index, so an empty slot needs -1.
    chara->slotPicture[0] = chara->slotPicture[1] = -1;
    chara->tweens[kAdvCharaX].current = 960.0f;
    chara->tweens[kAdvCharaScale].current = 100.0f;
    for (uint32_t i = kAdvCharaRed; i <= kAdvCharaBlue; ++i)
        chara->tweens[i].current = 255.0f;
    chara->animSelection.variant = -1;
    for (int32_t& anim : chara->animSelection.anims)
        anim = -1;
}

void advDataCharaRelease(AdvCharaRecord* chara) {
    if (!chara) return;
    // Must come before the final init: that zeroes the node, and its neighbours would still point
    // at it.
    LinkedListRemove(&chara->node);
    for (Task* hook : {chara->drawHook, chara->previousDrawHook})
        if (hook) KillTask(hook);
    // slotBody is not released because it only repeats a slot's body. The pictures are not freed
    // either; the init drops the indices, and advDataCharaFreeUnusedPictures collects what no slot
    // names any more.
    for (AdvCharaSlotBlock& slot : chara->slotBlock)
        for (GptTexture* texture : {slot.body, slot.face})
            if (texture) gptReleaseTexture(texture);
    advCharaBlinkFree(&chara->blink);
    advCharaMouthFree(&chara->mouth);
    advDataCharaInit(chara);
}

// Rebuilds the shown list in rising priority by passing it through the work list. The character
// goes in front of the first node with a higher priority, thus behind its equals: 3 put into 1, 3,
// 5 gives 1, 3, new 3, 5.
void advDataCharaSetPriority(AdvCharaRecord* chara, int32_t priority, bool force) {
    AdvCharaRoot* root = Root();
    if (!chara || !root) return;
    // A changed kind does not get past this check. After advDataCharaSetKind, an unchanged
    // priority needs force for the drawing to be registered under the new kind.
    if (!force && chara->priority == priority && chara->drawHook) return;
    // Taken out first, so that the character is not carried through the work list and added twice.
    LinkedListRemove(&chara->node);
    while (AdvListNode* node = root->shown.head) {
        LinkedListRemove(node);
        LinkedListAppend(&root->work, node);
    }
    bool placed = false;
    while (AdvListNode* node = root->work.head) {
        LinkedListRemove(node);
        if (!placed && FromNode(node)->priority > priority) {
            LinkedListAppend(&root->shown, &chara->node);
            placed = true;
        }
        LinkedListAppend(&root->shown, node);
    }
    // Reached when no node has a higher priority, which includes an empty list.
    if (!placed) LinkedListAppend(&root->shown, &chara->node);
    chara->priority = priority;
    advCharaDrawRegister(chara, chara->kind, priority);
}

// A kind above 2 is ignored and the old one stays.
void advDataCharaSetKind(AdvCharaRecord* chara, uint32_t kind) {
    if (chara && kind <= kFrontKind) chara->kind = kind;
}

uint32_t advDataCharaGetKind(const AdvCharaRecord* chara) {
    if (!chara) return 0;
    return chara->kind <= kFrontKind ? chara->kind : kFrontKind;
}

// Any stored value other than 0 or 1 reads as -1, and the callers take that as "no slot".
int32_t advDataCharaGetCurSlot(const AdvCharaRecord* chara) {
    return chara && (chara->currentSlot == 0 || chara->currentSlot == 1) ? chara->currentSlot : -1;
}

int32_t advDataCharaGetNextSlot(const AdvCharaRecord* chara) {
    const int32_t current = advDataCharaGetCurSlot(chara);
    return current < 0 ? -1 : 1 - current;
}

// Gives -1 for a record not in use, so leftover indices are never followed.
int32_t advDataCharaGetSlotPictureIndex(const AdvCharaRecord* chara, uint32_t slot) {
    return chara && advDataCharaInUse(*chara) && slot < kAdvCharaSlots ? chara->slotPicture[slot] : -1;
}

void advDataCharaSetSlotPicture(AdvCharaRecord* chara, uint32_t slot, int32_t picture) {
    if (chara && advDataCharaInUse(*chara) && slot < kAdvCharaSlots) chara->slotPicture[slot] = picture;
}

// Goes from slot to index to record, and gives null if any of the three is missing.
AdvCharaPicture* advDataCharaGetSlotPicture(const AdvCharaRecord* chara, bool incoming) {
    const int32_t slot = incoming ? advDataCharaGetNextSlot(chara) : advDataCharaGetCurSlot(chara);
    if (slot < 0) return nullptr;
    const int32_t index = advDataCharaGetSlotPictureIndex(chara, static_cast<uint32_t>(slot));
    return index < 0 ? nullptr : advDataCharaGetPicture(static_cast<uint32_t>(index));
}

// A value that is neither 0 nor 1 becomes -1 and stays there on later calls.
void advDataCharaToggleSlot(AdvCharaRecord* chara) {
    if (!chara) return;
    chara->currentSlot = chara->currentSlot == 0 ? 1 : chara->currentSlot == 1 ? 0 : -1;
}

AdvCharaTween* advDataCharaGetTween(AdvCharaRecord* chara, uint32_t i) {
    return chara && i < kAdvCharaTweenCount ? &chara->tweens[i] : nullptr;
}

// ---- Pictures ----

AdvCharaPicture* advDataCharaGetPicture(uint32_t i) {
    const AdvCharaRoot* root = Root();
    return root && root->pictures && i < root->pictureCount ? &root->pictures[i] : nullptr;
}

// A picture whose file was missing holds no data and no load, yet a slot shows it: its
// pattern name keeps it in use until it is freed, so the next allocation does not hand
// the same record to another character.
bool advDataCharaPictureIsFree(const AdvCharaPicture* picture) {
    return picture && !picture->handles[0] && !picture->body.data && !picture->face.data &&
           !picture->read.buffer && picture->read.request == 0 && picture->loadState == 0 &&
           picture->patternName[0] == '\0';
}

// Searches round the pool from the place of the last grant: with 8 pictures and a start of 6 the
// order is 6, 7, 0 up to 5. The record is not marked as taken, so the caller must fill it before
// the next call, or the same one is handed out again.
AdvCharaPicture* advDataCharaAllocPicture(int32_t* index) {
    if (index) *index = -1;
    AdvCharaRoot* root = Root();
    if (!root || !root->pictures || root->pictureCount == 0) return nullptr;
    const uint32_t start = root->nextPicture < root->pictureCount ? root->nextPicture : 0;
    for (uint32_t n = 0; n < root->pictureCount; ++n) {
        const uint32_t i = (start + n) % root->pictureCount;
        if (!advDataCharaPictureIsFree(&root->pictures[i])) continue;
        root->nextPicture = i;
        if (index) *index = static_cast<int32_t>(i);
        return &root->pictures[i];
    }
    return nullptr;
}

// Lets characters share a picture that is already in the pool, matched by load kind and pattern
// entry.
AdvCharaPicture* advDataCharaFindPicture(int32_t loadKind, int32_t patternEntry, int32_t* index) {
    if (index) *index = -1;
    const AdvCharaRoot* root = Root();
    for (uint32_t i = 0; root && root->pictures && i < root->pictureCount; ++i) {
        AdvCharaPicture& picture = root->pictures[i];
        // A cleared record has zero in both compared fields and would otherwise match load kind 0
        // with entry 0.
        if (advDataCharaPictureIsFree(&picture)) continue;
        if (picture.loadKind != static_cast<uint32_t>(loadKind) ||
            picture.patternEntry != static_cast<uint32_t>(patternEntry))
            continue;
        if (index) *index = static_cast<int32_t>(i);
        return &picture;
    }
    return nullptr;
}

// Does not look at the slots, so the caller must know that none still names this picture. The load
// kind picks the release routine, which is why the clearing comes last.
void advDataCharaFreePicture(AdvCharaPicture* picture) {
    if (!picture) return;
    if (picture->loadKind == kAdvCharaLoadTexture)
        advCharaPictureReleaseTextures(picture);
    else if (picture->loadKind == kAdvCharaLoadAnimation)
        advCharaPictureReleaseMA(picture);
    ClearPicture(picture);
}

// Counts how many slots name each picture and frees those with none. A newly allocated picture
// must therefore be put in a slot before this runs, or it is freed as unused.
void advDataCharaFreeUnusedPictures() {
    AdvCharaRoot* root = Root();
    if (!root || !root->pictures || root->pictureCount == 0) return;
    auto* uses = static_cast<uint32_t*>(
        MemoryAreas::AllocInterfaceLow(sizeof(uint32_t) * root->pictureCount, kUseCountName));
    // Without memory for the counters nothing is freed; the pictures stay until a later call
    // succeeds.
    if (!uses) return;
    std::memset(uses, 0, sizeof(uint32_t) * root->pictureCount);
    for (uint32_t c = 0; root->charas && c < root->charaCount; ++c)
        for (int32_t index : root->charas[c].slotPicture)
            if (index >= 0 && static_cast<uint32_t>(index) < root->pictureCount) ++uses[index];
    for (uint32_t i = 0; i < root->pictureCount; ++i)
        if (uses[i] < 1) advDataCharaFreePicture(&root->pictures[i]);
    MemoryAreas::FreeInterface(uses);
}

// ---- Motion, busy and snapshot ----

void advDataCharaStopMotion(AdvCharaRecord* chara) {
    if (!chara) return;
    for (AdvCharaTween& tween : chara->tweens)
        tween.elapsed = tween.duration;
    advDataCharaZeroFade(&chara->fadeA);
    advDataCharaZeroFade(&chara->fadeB);
}

// The instant step after the stop writes the end values of the flagged channels and carries out a
// pending delete. Its frame and second arguments have no effect, since an instant step does not
// use them.
void advDataCharaFinishAll() {
    advDataCharaForEachInUse([](AdvCharaRecord& chara) {
        advDataCharaStopMotion(&chara);
        StepChara(&chara, 1, 0.0f, true);
        return true;
    });
}

// The three arguments choose what counts as busy, and the walk ends at the first character that
// matches. Fade A counts as fading here, whereas advDataCharaGetBusyBits reports it as moving.
bool advDataCharaIsBusy(bool loading, bool moving, bool fading) {
    bool busy = false;
    advDataCharaForEachInUse([&](AdvCharaRecord& chara) {
        busy = (loading && PicturePending(chara)) || (moving && ChannelsMoving(chara)) ||
               (fading && Fading(chara));
        return !busy;
    });
    return busy;
}

// A running cross-fade sets no bit here.
uint32_t advDataCharaGetBusyBits() {
    uint32_t bits = 0;
    advDataCharaForEachInUse([&](AdvCharaRecord& chara) {
        if (PicturePending(chara)) bits |= kAdvCharaLoading;
        if (chara.flags & kAdvCharaDeleteRequest) bits |= kAdvCharaMarked;
        if (ChannelsMoving(chara) || Running(chara.fadeA.curve)) bits |= kAdvCharaMoving;
        return true;
    });
    return bits;
}

// The order matters: textures must settle before the slots swap, and completion works on the slot
// that the swap made current. A false return ends the walk, so a character still loading also
// holds those after it.
void advDataCharaUpdateLoad() {
    advDataCharaForEachInUse([](AdvCharaRecord& chara) {
        if (!BuildIncoming(&chara) || !RebuildCurrentFace(&chara)) return false;
        if (!SettleSlotTextures(&chara) || !SwapSlots(&chara)) return false;
        CompleteCurrent(&chara);
        return true;
    });
}

void advDataCharaUpdateMotion(uint32_t blackoutBits, uint32_t pictureBits) {
    AdvCharaRoot* root = Root();
    if (!root) return;
    // Faces first; a picture still being built holds every character this frame.
    bool held = false;
    advDataCharaForEachInUse([&](AdvCharaRecord& chara) {
        // Characters visited before this one have already had their blink and mouth stepped; the
        // fades and channels of all of them wait.
        if (PicturePending(chara)) {
            held = true;
            return false;
        }
        // The flag stops only the blinking; the mouth is still updated.
        if (!(chara.faceControl & kAdvCharaFaceNoBlink) && advCharaBlinkUpdate(&chara.blink))
            chara.redraw = 1;
        if (advCharaMouthUpdate(&chara.mouth, root->mouthOption, chara.name)) chara.redraw = 1;
        return true;
    });
    if (held) return;
    bool instant = false;
    // Without the reserved bit the other blackout bits are ignored. With it, fading out or fully
    // shown ends moves at once, while fading in stops the motion entirely and wins over instant.
    if (blackoutBits & kBlackoutReserved) {
        instant = (blackoutBits & (kBlackoutFadingOut | kBlackoutShown)) != 0;
        if (blackoutBits & kBlackoutFadingIn) return;
    }
    const float rate = gfxGetFrameRate();
    // A frame rate of zero gives zero seconds: fades then stand still, while channels, which count
    // frames, go on.
    float seconds = rate > 0.0f ? 1.0f / rate : 0.0f;
    int32_t frames = 1;
    if (advProcIsSkipping()) {
        const uint32_t speed = advConfigGetSkipSpeed();
        if (speed >= kSkipInstant) {
            instant = true;
        } else {
            // Seconds and frames grow by the same factor so that fades and channels keep pace.
            // Speed 3 at 60 frames per second gives 4/60 of a second and 4 frames.
            seconds *= static_cast<float>(speed + 1);
            frames = static_cast<int32_t>(speed + 1);
        }
    }
    advDataCharaForEachInUse([&](AdvCharaRecord& chara) {
        // While a background picture changes, only characters marked for deletion go on.
        if ((pictureBits & kPictureChanging) && !(chara.flags & kAdvCharaDeleteRequest))
            return true;
        // The request stays set until a current picture exists. It is then used up whatever the
        // picture's load kind, and the selection goes back to -1.
        if (chara.flags & kAdvCharaAnimPending) {
            if (AdvCharaPicture* picture = advDataCharaGetSlotPicture(&chara, false)) {
                if (picture->loadKind == kAdvCharaLoadAnimation)
                    advCharaPictureApplyAnimSelection(picture, &chara.animSelection);
                chara.animSelection.variant = -1;
                for (int32_t& anim : chara.animSelection.anims)
                    anim = -1;
                chara.flags &= ~kAdvCharaAnimPending;
            }
        }
        StepChara(&chara, frames, seconds, instant);
        return true;
    });
}

// Entries follow the order of the shown list, and characters beyond the last entry are left out. A
// listed record that is not in use still takes up an entry, which stays cleared.
void advDataCharaCaptureState(AdvStateSnapshot* snapshot) {
    if (!snapshot) return;
    AdvImage image(AdvSnapBytes(snapshot), kAdvSnapshotFixedSize);
    // The whole region is cleared first, so no character of an older capture stays.
    image.Clear(EntryAt(0), kAdvCharaStateEntries * kAdvCharaStateSize);
    const AdvCharaRoot* root = Root();
    if (!root) return;
    uint32_t entry = 0;
    for (AdvListNode* node = root->shown.head; node && entry < kAdvCharaStateEntries;
         node = node->next) {
        const AdvCharaRecord& chara = *FromNode(node);
        const size_t at = EntryAt(entry++);
        if (advDataCharaInUse(chara)) PutEntry(image, at, chara);
    }
}

// ---- Channel accessors ----

float advCharaTweenGetCurrent(const AdvCharaTween* tween) {
    return tween ? tween->current : 0.0f;
}

float advCharaTweenGetStart(const AdvCharaTween* tween) {
    return tween ? tween->start : 0.0f;
}

float advCharaTweenGetTarget(const AdvCharaTween* tween) {
    return tween ? tween->target : 0.0f;
}

// Sets the target too, so a capture stores this value whether or not frames have elapsed. Elapsed
// frames and flags are untouched, so a channel still running overwrites the current value at its
// next step.
void advCharaTweenSetValue(AdvCharaTween* tween, float value) {
    if (!tween) return;
    tween->current = value;
    tween->target = value;
}

void advCharaTweenSetStart(AdvCharaTween* tween, float value) {
    if (tween) tween->start = value;
}

void advCharaTweenSetTarget(AdvCharaTween* tween, float value) {
    if (tween) tween->target = value;
}

// Any value above zero makes a capture store the target instead of the current value.
void advCharaTweenSetElapsed(AdvCharaTween* tween, int32_t frames) {
    if (tween) tween->elapsed = frames;
}

int32_t advCharaTweenAddElapsed(AdvCharaTween* tween, int32_t frames) {
    if (!tween) return 0;
    // Saturating, so a channel left running for ever cannot wrap round.
    const int64_t sum = static_cast<int64_t>(tween->elapsed) + frames;
    tween->elapsed = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    return tween->elapsed;
}

void advCharaTweenSetDuration(AdvCharaTween* tween, int32_t frames) {
    if (tween) tween->duration = frames;
}

void advCharaTweenSetEasing(AdvCharaTween* tween, int32_t easing) {
    if (tween) tween->easing = easing;
}

// Adds bits to those already set; removing them needs advCharaTweenClearFlags. For StepChannels to
// be reached, the character's own moving flag must be set as well.
void advCharaTweenSetFlags(AdvCharaTween* tween, uint32_t bits) {
    if (tween) tween->flags |= bits;
}

void advCharaTweenClearFlags(AdvCharaTween* tween, uint32_t bits) {
    if (tween) tween->flags &= ~bits;
}

uint32_t advCharaTweenGetFlags(const AdvCharaTween* tween) {
    return tween ? tween->flags : 0;
}
