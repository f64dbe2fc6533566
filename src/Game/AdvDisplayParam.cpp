#include "Game/AdvDisplayParam.h"

#include <cstring>

#include "Game/stubs/AdvCameraStub.h"
#include "Game/stubs/AdvPictureStub.h"
#include "Game/stubs/AdvScreenEffectStub.h"
#include "Game/scene/AdvWindow.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/TexturePool.h"

namespace {

constexpr uint8_t kMagenta[3] = {255, 0, 255};

void SubChannelInit(AdvCameraSubChannel* sub) {
    *sub = AdvCameraSubChannel{};
    for (uint16_t& percent : sub->scalePercent)
        percent = 100;
    std::memcpy(sub->colourKey, kMagenta, sizeof kMagenta);
    sub->alpha = 255;
}

// The slot's head request, applied once, and its block evaluated where it stands.
void EvaluateSlot(AdvCameraSlot* slot) {
    AdvDispParam& display = slot->display;
    if (slot->request.flags != 0) {
        advDispApplyMove(&display, &slot->request);
        advDispMoveBlank(&slot->request);
    }
    advDispRefresh(&display);
    advDispBuildMatrix(&display, &slot->matrix);
}

bool SlotActive(const AdvCameraData& record, uint32_t slot) {
    return record.state[slot == 0 ? kAdvCameraStateActive0 : kAdvCameraStateActive1] != 0;
}

// Each camera task's record under the manager.
template <typename Visit>
void ForEachCamera(AdvCameraManageWork* manage, Visit visit) {
    if (!manage || !manage->task) return;
    for (Task* child = manage->task->firstChild; child; child = child->next)
        if (AdvCameraWork* camera = reinterpret_cast<AdvCameraWork*>(GetTaskUserData(child)))
            visit(camera->data);
}

}  // namespace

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
    std::memset(slot, 0, sizeof *slot);
    advDispInit(&slot->display);
    advDispMoveBlank(&slot->request);
    for (AdvCameraSubChannel& sub : slot->sub)
        SubChannelInit(&sub);
    std::memcpy(slot->colourKey, kMagenta, sizeof kMagenta);
    slot->alpha = 255;
    for (uint16_t& percent : slot->scalePercent)
        percent = 100;
    Matrix44Identity(&slot->matrix);
}

void advCameraDataInit(AdvCameraData* record) {
    if (!record) return;
    std::memset(record, 0, sizeof *record);
    for (AdvCameraSlot& slot : record->slots)
        advCameraSlotInit(&slot);
}

void advPictureLayerResetAnim(AdvPictureLayer* layer) {
    if (!layer) return;
    if (layer->animation) {
        lrlStop(layer->animation, true);
        lrlRelease(layer->animation, false);
        layer->animation = nullptr;
    }
    lrlInitTransformBlock(&layer->transform);
    for (float& scale : layer->scale)
        scale = 1.0f;
    layer->alpha = 1.0f;
    layer->state = 0;
}

void advPictureLayerReleaseParts(AdvPictureLayer* layer) {
    if (!layer) return;
    for (AdvPicturePart& part : layer->parts) {
        if (part.texture) gptReleaseTexture(part.texture);
        part.texture = nullptr;
        part.name[0] = '\0';
    }
    layer->flags = 0;
}

void advPictureReleaseLayers(AdvPictureLayer* layers) {
    if (!layers) return;
    for (uint32_t i = 0; i < 2; ++i) {
        advPictureLayerResetAnim(&layers[i]);
        advPictureLayerReleaseParts(&layers[i]);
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
    if (record->name[0] != '\0') record->flags |= kAdvWindowNameShown;
}

void advCameraEvaluate(AdvCameraData* record) {
    if (!record || record->evaluated) return;
    for (uint32_t slot = 0; slot < kAdvCameraSlots; ++slot)
        if (SlotActive(*record, slot)) EvaluateSlot(&record->slots[slot]);
    record->evaluated = 1;
}

void advCameraEvaluateAll(AdvCameraManageWork* manage) {
    ForEachCamera(manage, [](AdvCameraData& record) { advCameraEvaluate(&record); });
}

void advCameraFinishAll(AdvCameraManageWork* manage) {
    ForEachCamera(manage, [](AdvCameraData& record) {
        for (AdvCameraSlot& slot : record.slots) {
            advDispFinishAll(&slot.display);
            advDispMoveBlank(&slot.request);
        }
    });
}

void advCameraNewFrame(AdvCameraManageWork* manage) {
    ForEachCamera(manage, [](AdvCameraData& record) { record.evaluated = 0; });
}

void advCameraCountMoving(AdvCameraManageWork* manage, int32_t* count, int32_t* looping) {
    int32_t moving = 0;
    int32_t loops = 0;
    ForEachCamera(manage, [&](AdvCameraData& record) {
        if (!record.evaluated) return;
        for (const AdvCameraSlot& slot : record.slots) {
            bool running = false;
            bool loop = false;
            for (const AdvCameraSubChannel& sub : slot.sub) {
                running |= sub.running != 0;
                loop |= sub.running && sub.looping;
            }
            // A head request not yet applied still counts as a move to come.
            if (!advDispIsMoving(&slot.display) && slot.request.flags == 0 && !running) continue;
            ++moving;
            if (loop) ++loops;
        }
    });
    if (count) *count = moving;
    if (looping) *looping = loops;
}

bool advScreenEffectIsFading(const AdvScreenEffectManageWork* manage) {
    if (!manage) return false;
    for (const AdvTween& fade : manage->fades)
        if (fade.time < fade.duration) return true;
    return false;
}

void advPictureFinishTweens(AdvPictureWork* picture) {
    if (!picture) return;
    advTweenFinish(&picture->fade);
    for (AdvPictureLayer& layer : picture->layers)
        advTweenFinish(&layer.fade);
}

void advPictureFinishAll(void* pictureManage) {
    Task* manager = pictureManage ? *static_cast<Task**>(pictureManage) : nullptr;
    if (!manager) return;
    for (Task* child = manager->firstChild; child; child = child->next)
        advPictureFinishTweens(reinterpret_cast<AdvPictureWork*>(GetTaskUserData(child)));
}
