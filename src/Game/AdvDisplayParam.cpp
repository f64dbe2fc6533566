/*
 * Resets, releases or completes the display state of cameras, picture planes, text windows and
 * screen fades. Work on a larger record is handed down to the helper for its nested records, from
 * camera to slots or from picture to the fades of its planes. Finishing a tween jumps its time and
 * value to the end, and the fading test reads that same time. A null argument does nothing or
 * yields false.
 */
#include "Game/AdvDisplayParam.h"

#include <cstring>

#include "Game/scene/AdvPicture.h"
#include "Game/scene/AdvScreenEffect.h"
#include "Game/scene/AdvWindow.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/TexturePool.h"

void advTweenInit(AdvTween* tween) {
    if (!tween) return;
    *tween = AdvTween{};
    tween->type = kEaseLinear;
}

void advTweenFinish(AdvTween* tween) {
    if (!tween) return;
    tween->time = tween->duration;
    tween->value = tween->to;
}

void advCameraSlotInit(AdvCameraSlot* slot) {
    if (!slot) return;
    // Must come first, as it would wipe what the initialisers below write.
    std::memset(slot, 0, sizeof *slot);
    advDispInit(&slot->display);
    for (AdvDispMove& request : slot->request)
        advDispMoveBlank(&request);
    advDispMoveBlank(&slot->accumulated);
    Matrix44Identity(&slot->matrix);
}

void advCameraDataInit(AdvCameraData* record) {
    if (!record) return;
    std::memset(record, 0, sizeof *record);
    for (AdvCameraSlot& slot : record->slots)
        advCameraSlotInit(&slot);
}

void advPictureLayerResetAnim(AdvPicturePlane* plane) {
    if (!plane) return;
    if (plane->animation) {
        lrlStop(plane->animation, true);
        lrlRelease(plane->animation, false);
        // Forgetting the handle keeps a second reset from stopping and releasing it again.
        plane->animation = nullptr;
    }
    lrlInitTransformBlock(&plane->transform);
    plane->animationState = 0;
    // A still plane keeps its type here; advPictureLayerReleaseParts empties that one.
    if (plane->type == kAdvPlaneAnimated) plane->type = kAdvPlaneEmpty;
}

void advPictureLayerReleaseParts(AdvPicturePlane* plane) {
    if (!plane) return;
    for (AdvPicturePart& part : plane->parts) {
        // Has to precede the blanking of the part, which loses the texture pointer.
        if (part.texture) gptReleaseTexture(part.texture);
        part = AdvPicturePart{};
    }
    for (AdvPicturePlacement& placement : plane->placements)
        placement = AdvPicturePlacement{};
    plane->partsState = 0;
    if (plane->type == kAdvPlaneStill) plane->type = kAdvPlaneEmpty;
}

void advPictureReleaseLayers(AdvPicturePlane* planes) {
    if (!planes) return;
    // The argument must point to at least two consecutive planes.
    for (uint32_t i = 0; i < 2; ++i) {
        advPictureLayerResetAnim(&planes[i]);
        advPictureLayerReleaseParts(&planes[i]);
    }
}

bool advTextureIsReady(const GptTexture* texture) {
    return texture && gptIsTextureReady(texture);
}

void advDataWindowClearText(AdvWindowRecord* record) {
    if (!record) return;
    record->text[0] = '\0';
    record->lineCount = 0;
}

void advDataWindowClearName(AdvWindowRecord* record) {
    if (!record) return;
    record->name[0] = '\0';
    record->nameWord = 0;
    record->flags &= ~kAdvWindowNameShown;
}

void advDataWindowSetName(AdvWindowRecord* record, const char* name) {
    if (!record) return;
    if (!name) name = "";
    std::strncpy(record->name, name, sizeof record->name - 1);
    record->name[sizeof record->name - 1] = '\0';
    // An empty name leaves the flag as it was; advDataWindowClearName is what drops it.
    if (record->name[0] != '\0') record->flags |= kAdvWindowNameShown;
}

bool advScreenEffectIsFading(const AdvScreenEffectManageWork* manage) {
    if (!manage) return false;
    // One unfinished fade is enough: time 3 of duration 10 counts, 10 of 10 or a zero duration
    // does not.
    for (const AdvTween& fade : manage->fades)
        if (fade.time < fade.duration) return true;
    return false;
}

void advScreenEffectFinishAll(AdvScreenEffectManageWork* manage) {
    if (!manage) return;
    for (AdvTween& fade : manage->fades)
        advTweenFinish(&fade);
}

void advPictureFinishTweens(AdvPictureRecord* picture) {
    if (!picture) return;
    for (AdvPicturePlane& plane : picture->planes)
        advTweenFinish(&plane.fade);
}

void advPictureFinishAll(void* pictureManage) {
    // The manager's work block must begin with its task pointer.
    Task* manager = pictureManage ? *static_cast<Task**>(pictureManage) : nullptr;
    if (!manager) return;
    // Visits direct children only, and each one's user data must be an AdvPictureRecord.
    for (Task* child = manager->firstChild; child; child = child->next)
        advPictureFinishTweens(reinterpret_cast<AdvPictureRecord*>(GetTaskUserData(child)));
}
