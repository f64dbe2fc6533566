/*
 * Turns a character's picture from its container into slot textures or a picture animation, in
 * steps that the caller polls. For a texture picture the read's completion is given the picture's
 * body, face and faceCount to fill; the build calls make slot textures from them, and
 * advDataCharaFinishPicture clears the pending bits once these settle. For an animated picture the
 * container handle is polled until complete, then an animation is made on its image. Both paths
 * share loadState: 0 means nothing to wait for, so a start that failed also counts as done.
 */
#include "Game/scene/AdvCharaLoad.h"

#include <cstring>

#include "Game/AdvDisplayParam.h"
#include "Game/AdvUtility.h"
#include "Game/scene/AdvCharaContainer.h"
#include "Game/scene/AdvResource.h"
#include "SystemLayer/highend/loader/Cl3Upload.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MaInstance.h"
#include "platform/base/DebugPrint.h"

namespace {

// The file slot of a character's entry that names a texture picture's container; an
// animated picture's container is asked without a slot (slot 0).
constexpr int32_t kTextureContainerSlot = 1;
// Callback-block flags: the completion runs on the main thread.
constexpr uint32_t kMainThreadCompletion = 2;
// Handles of a picture.
constexpr uint32_t kHandleContainer = 0;
constexpr uint32_t kHandleAnimation = 1;

// The request id doubles as the busy flag: the polls and builders below wait for it to return to 0
// before they touch the copies.
bool ReadBusy(const AdvCharaPicture& picture) {
    return picture.read.request != 0;
}

void ReleaseTexture(GptTexture** texture) {
    if (*texture) gptReleaseTexture(*texture);
    *texture = nullptr;
}

}  // namespace

void advCharaPictureStartLoad(AdvCharaPicture* picture) {
    if (!picture) return;
    if (picture->loadKind == kAdvCharaLoadTexture)
        advCharaPictureLoadTextures(picture);
    else if (picture->loadKind == kAdvCharaLoadAnimation)
        advDataCharaExecLoadMA(picture);
}

void advCharaPictureLoadTextures(AdvCharaPicture* picture) {
    if (!picture) return;
    // Cleared before the path lookup, so a picture whose path is not found has no started bit and
    // advCharaPictureIsLoadDone answers true instead of waiting.
    picture->loadState = 0;
    uint32_t archive = 0;
    char path[kAdvResourcePathSize] = {};
    if (!advGetResourcePathEx(static_cast<int32_t>(picture->patternEntry), kAdvPathCharaFile,
                              kTextureContainerSlot, &archive, path, sizeof path))
        return;
    AdvResourceRead& read = picture->read;
    read.archive = static_cast<int32_t>(archive);
    // Copies the full size of read.path, so that array must not be larger than the local buffer of
    // kAdvResourcePathSize bytes.
    std::memcpy(read.path, path, sizeof read.path);
    read.path[sizeof read.path - 1] = '\0';
    read.mode = kAdvResourceModeDefault;
    FsoCallbackBlock block{};
    // The completion gets raw addresses inside the picture, so the picture must stay where it is
    // until the read ends or advCharaPictureReleaseTextures gives it up.
    block.user[0] = reinterpret_cast<uintptr_t>(&picture->body);
    block.user[1] = reinterpret_cast<uintptr_t>(&picture->face);
    block.user[2] = reinterpret_cast<uintptr_t>(&picture->faceCount);
    block.completion = advCharaPictureLoaded;
    block.flags = kMainThreadCompletion;
    readAdvResource(&read.request, &block, read.archive, read.path, read.mode);
    // Without a request the state stays 0, and the load counts as finished with no data.
    if (ReadBusy(*picture)) picture->loadState = kAdvCharaLoadStarted;
}

// Done means that nothing is left to wait for, not that the load succeeded. On the texture path
// the ready bit says only that the read has ended, so the builders test the data pointers
// themselves.
bool advCharaPictureIsLoadDone(AdvCharaPicture* picture) {
    if (!picture) return true;
    if (picture->loadKind == kAdvCharaLoadAnimation) return advDataCharaCheckLoadMA(picture);
    if (picture->loadKind != kAdvCharaLoadTexture) return true;
    if (!(picture->loadState & kAdvCharaLoadStarted)) return true;
    if (ReadBusy(*picture)) return false;
    // The ready bit is set just below, so repeated polls of a finished picture log the line once.
    if (!(picture->loadState & kAdvCharaLoadReady))
        DebugPrint("advCharaPicture : [%s] loaded, body %u bytes, %u faces\n",
                   picture->patternName, picture->body.size, picture->faceCount);
    picture->loadState |= kAdvCharaLoadReady;
    return true;
}

bool advDataCharaBuildBody(AdvCharaSlotBlock* slot, AdvCharaPicture* picture) {
    if (!slot || !picture) return true;
    if (ReadBusy(*picture)) return false;
    // With no body data the slot keeps the texture it had; the old one is released only when there
    // is data to replace it.
    if (!picture->body.data) return true;
    ReleaseTexture(&slot->body);
    slot->body = gptCreateTextureDataTid(picture->patternName, picture->body.data,
                                         picture->body.size);
    return true;
}

bool advDataCharaBuildFace(AdvCharaSlotBlock* slot, AdvCharaPicture* picture) {
    if (!slot || !picture) return true;
    if (ReadBusy(*picture)) return false;
    if (!picture->face.data) return true;
    ReleaseTexture(&slot->face);
    // Tested after the release on purpose: a negative faceEntry with a sheet present leaves the
    // slot without a face, while a missing sheet above leaves the old face in place.
    if (picture->faceEntry < 0) return true;
    slot->face = advCl3CreateTexture(picture->faceEntry, picture->face.data, picture->face.size);
    return true;
}

bool advDataCharaSettleTexture(GptTexture** texture) {
    if (!texture || !*texture) return true;
    if (gptIsTextureFailed(*texture)) {
        ReleaseTexture(texture);
        return true;
    }
    return advTextureIsReady(*texture);
}

void advDataCharaFinishPicture(AdvCharaSlotBlock* slot, AdvCharaPicture* picture) {
    if (!slot || !picture || picture->pending == 0) return;
    // A body the device refused is settled as none; a body never built waits as before.
    const bool bodyRefused = slot->body && gptIsTextureFailed(slot->body);
    // Settling releases a refused body and nulls the slot's pointer, so bodyRefused has to be read
    // before this call; afterwards a refused body and one never built look the same.
    if (!advDataCharaSettleTexture(&slot->body)) return;
    if (!slot->body && !bodyRefused) return;
    const bool faceNeeded =
        (picture->pending & (kAdvCharaPictureLoadRequested | kAdvCharaPictureFaceChanged)) != 0;
    // Settled even when no face is needed, so that a refused face texture is still released. The
    // result holds back the pending bits only if the load-requested or face-changed bit is set;
    // with other bits alone, a settled body is enough.
    const bool faceComplete = advDataCharaSettleTexture(&slot->face);
    if (!faceNeeded || faceComplete) picture->pending = 0;
}

// Leaves the slot's body and face textures alone; they belong to the slot block. Handle 0 is
// released here as a texture, but for an animated picture it holds a Cl3LoadHandle, so that kind
// must go through advCharaPictureReleaseMA.
void advCharaPictureReleaseTextures(AdvCharaPicture* picture) {
    if (!picture) return;
    if (picture->handles[kHandleContainer]) {
        gptReleaseTexture(static_cast<GptTexture*>(picture->handles[kHandleContainer]));
        picture->handles[kHandleContainer] = nullptr;
    }
    // An abort in flight: the service keeps its buffer for its own releaser, and the
    // completion, its user words cleared, finds no record to fill.
    freeAdvResource(&picture->read);
    // Freed only after the read is given up, so a late completion cannot fill the picture again
    // once it has been emptied.
    advCharaBufferFree(&picture->face);
    advCharaBufferFree(&picture->body);
    picture->faceCount = 0;
    picture->loadState = 0;
}

// Overwrites handle 0 without releasing it, so a picture that still holds a container must be
// released first. A path not found and a refused load both end as a null handle with loadState 0,
// which the poll reports as done.
void advDataCharaExecLoadMA(AdvCharaPicture* picture) {
    if (!picture) return;
    uint32_t archive = 0;
    char path[kAdvResourcePathSize] = {};
    Cl3LoadHandle* handle = nullptr;
    if (advGetResourcePath(static_cast<int32_t>(picture->patternEntry), kAdvPathCharaFile,
                           &archive, path, sizeof path))
        handle = CL3_Load(static_cast<int32_t>(archive), path, kAdvResourceModeDefault);
    picture->loadState = 0;
    if (!handle) {
        DebugPrint("advDataCharaExecLoadMA : Error !\n");
        return;
    }
    picture->handles[kHandleContainer] = handle;
    picture->loadState = kAdvCharaLoadStarted;
}

bool advDataCharaCheckLoadMA(AdvCharaPicture* picture) {
    if (!picture || !(picture->loadState & kAdvCharaLoadStarted)) return true;
    auto* handle = static_cast<Cl3LoadHandle*>(picture->handles[kHandleContainer]);
    if (!handle) return true;
    // Made once: a picture that is ready already answers done without a second
    // instance.
    if (picture->handles[kHandleAnimation]) return true;
    // Only the value 1 counts as complete; with any other answer the caller polls again.
    if (Cl3LoadIsComplete(handle) != 1) return false;
    void* image = CL3_Load_GetBasePointer(handle);
    if (!image) {
        DebugPrint("advDataCharaCheckLoadMA : CL3_Load_GetBasePointer() Error !\n");
        // Releasing resets loadState to 0, so later polls answer done rather than retry. A caller
        // learns of the failure from the missing animation handle, not from the return value.
        advCharaPictureReleaseMA(picture);
        return true;
    }
    MaInstance* instance = MA_PlayInit(image, __LINE__);
    if (!instance) {
        DebugPrint("advDataCharaCheckLoadMA : MA_PlayInit() Error !\n");
        advCharaPictureReleaseMA(picture);
        return true;
    }
    picture->handles[kHandleAnimation] = instance;
    picture->loadState |= kAdvCharaLoadReady;
    DebugPrint("advCharaPicture : [%s] animation loaded\n", picture->patternName);
    return true;
}

void advCharaPictureReleaseMA(AdvCharaPicture* picture) {
    if (!picture) return;
    // The animation was made on the container's image, so it goes before the container that holds
    // that memory.
    MA_Destroy(static_cast<MaInstance*>(picture->handles[kHandleAnimation]));
    if (picture->handles[kHandleContainer])
        CL3_Load_Release(static_cast<Cl3LoadHandle*>(picture->handles[kHandleContainer]));
    picture->handles[kHandleContainer] = nullptr;
    picture->handles[kHandleAnimation] = nullptr;
    picture->loadState = 0;
}
