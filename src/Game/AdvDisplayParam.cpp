#include "Game/AdvDisplayParam.h"

#include <cmath>
#include <cstring>

#include "Game/stubs/AdvCameraStub.h"
#include "Game/stubs/AdvPictureStub.h"
#include "Game/stubs/AdvScreenEffectStub.h"
#include "Game/stubs/AdvWindowStub.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/TexturePool.h"

namespace {

constexpr float kShakeCycleFrames = 120.0f;
constexpr float kTwoPi = 6.28318530718f;
constexpr uint8_t kMagenta[3] = {255, 0, 255};

// A tween resting at a value.
void TweenRestAt(AdvTween* tween, float value) {
    advTweenInit(tween);
    tween->from = tween->to = tween->value = value;
}

void ShakeInit(AdvShakeChannel* shake) {
    *shake = AdvShakeChannel{};
    advTweenInit(&shake->decay);
}

void SubChannelInit(AdvCameraSubChannel* sub) {
    *sub = AdvCameraSubChannel{};
    for (uint16_t& percent : sub->scalePercent)
        percent = 100;
    std::memcpy(sub->colourKey, kMagenta, sizeof kMagenta);
    sub->alpha = 255;
}

void IdentityMatrix(float* matrix) {
    for (int i = 0; i < 16; ++i)
        matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

bool TweenRunning(const AdvTween& tween) {
    return tween.time < tween.duration;
}

// Starts the tweens that the pending move request names, each from its current
// value; then the area is cleared.
void ApplyMove(AdvDispParam* display) {
    if (display->moveChannels == 0) return;
    for (uint32_t channel = 0; channel < kAdvDispChannels; ++channel) {
        if (!(display->moveChannels & (1u << channel))) continue;
        const int16_t* words = &display->moveRequest[channel * 3];
        const uint32_t kind = words[1] > 0 ? static_cast<uint32_t>(words[1]) : kEaseLinear;
        const float duration = static_cast<float>(words[2]) / 1000.0f;
        if (channel == 3) {
            AdvRotationTween& rotation = display->rotationTween;
            rotation = {kind,
                        rotation.current,
                        words[0] / 360.0f,
                        0.0f,
                        duration,
                        rotation.extra,
                        rotation.current,
                        rotation.currentFree,
                        rotation.freeRunning,
                        rotation.freePeriod,
                        rotation.freePhase};
            continue;
        }
        AdvTween* tween =
            channel < 3 ? &display->positionTween[channel] : &display->scaleTween[channel - 4];
        const float target = channel < 3 ? words[0] : words[0] / 100.0f;
        *tween = {kind, tween->value, target, 0.0f, duration, tween->extra, tween->value};
    }
    std::memset(display->moveRequest, 0, sizeof display->moveRequest);
    display->moveMarker = 1;
    display->moveChannels = 0;
}

// The rotation channel's value at its elapsed time plus the free run's phase, in turns.
void StepRotation(AdvRotationTween* rotation) {
    EaseCurve curve{rotation->kind,     rotation->start, rotation->end,    rotation->elapsed,
                    rotation->duration, rotation->extra, rotation->current};
    rotation->current = EaseCurveEvaluate(&curve);
    if (rotation->freeRunning && rotation->freePeriod > 0.0f) {
        rotation->freePhase += 1.0f / (rotation->freePeriod * 60.0f);
        rotation->freePhase -= std::floor(rotation->freePhase);
    }
    rotation->currentFree = rotation->current + rotation->freePhase;
}

// A shake channel's offset for this frame: the wave times the decay curve's value.
void StepShake(AdvShakeChannel* shake) {
    if (!shake->active) {
        shake->offset = 0.0f;
        return;
    }
    const float period = shake->period > 0.0f ? shake->period : kShakeCycleFrames;
    const float decay = shake->decay.duration > 0.0f ? EaseCurveEvaluate(&shake->decay) : 1.0f;
    float wave;
    if (shake->wave == 0) {
        wave = std::cos(kTwoPi * shake->phase / period);
    } else {
        // A fixed sequence keeps replays and tests repeatable.
        const uint32_t n = static_cast<uint32_t>(shake->phase) * 2654435761u;
        wave = static_cast<float>(n >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
    shake->offset = wave * shake->amplitude * decay;
    shake->phase = std::fmod(shake->phase + 1.0f, period);
}

// The slot's 2-D matrix from its position plus the shake, the rotation and the scale.
void BuildSlotMatrix(AdvCameraSlot* slot) {
    const AdvDispParam& display = slot->display;
    const float turns = display.rotationTween.currentFree;
    const float c = std::cos(turns * kTwoPi);
    const float s = std::sin(turns * kTwoPi);
    const float overall = display.scale[3];
    const float sx = display.scale[0] * overall;
    const float sy = display.scale[1] * overall;
    IdentityMatrix(slot->matrix);
    slot->matrix[0] = c * sx;
    slot->matrix[1] = s * sx;
    slot->matrix[4] = -s * sy;
    slot->matrix[5] = c * sy;
    slot->matrix[10] = display.scale[2];
    slot->matrix[12] = display.position[0] + display.shake[0].offset;
    slot->matrix[13] = display.position[1] + display.shake[1].offset;
    slot->matrix[14] = display.position[2] + display.shake[2].offset;
}

void EvaluateSlot(AdvCameraSlot* slot) {
    AdvDispParam& display = slot->display;
    ApplyMove(&display);
    for (uint32_t i = 0; i < 3; ++i)
        display.position[i] = display.positionTween[i].value =
            EaseCurveEvaluate(&display.positionTween[i]);
    for (uint32_t i = 0; i < 5; ++i)
        display.scale[i] = display.scaleTween[i].value = EaseCurveEvaluate(&display.scaleTween[i]);
    StepRotation(&display.rotationTween);
    display.rotation = display.rotationTween.currentFree * 360.0f;
    for (AdvShakeChannel& shake : display.shake)
        StepShake(&shake);
    BuildSlotMatrix(slot);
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

void advDispInit(AdvDispParam* display) {
    if (!display) return;
    std::memset(display, 0, sizeof *display);
    for (float& value : display->scale)
        value = 1.0f;
    advDispResetChannels(display);
}

void advDispResetChannels(AdvDispParam* display) {
    if (!display) return;
    std::memset(display->moveRequest, 0, sizeof display->moveRequest);
    display->moveMarker = 1;
    display->moveChannels = 0;
    for (uint32_t i = 0; i < 3; ++i)
        TweenRestAt(&display->positionTween[i], display->position[i]);
    for (uint32_t i = 0; i < 5; ++i)
        TweenRestAt(&display->scaleTween[i], display->scale[i]);
    AdvRotationTween& rotation = display->rotationTween;
    rotation = AdvRotationTween{};
    rotation.kind = kEaseLinear;
    rotation.start = rotation.end = rotation.current = rotation.currentFree =
        display->rotation / 360.0f;
    for (AdvShakeChannel& shake : display->shake)
        ShakeInit(&shake);
}

bool advDispIsMoving(const AdvDispParam* display) {
    if (!display) return false;
    for (const AdvTween& tween : display->positionTween)
        if (TweenRunning(tween)) return true;
    for (const AdvTween& tween : display->scaleTween)
        if (TweenRunning(tween)) return true;
    return display->rotationTween.elapsed < display->rotationTween.duration ||
           display->moveChannels != 0;
}

void advCameraSlotInit(AdvCameraSlot* slot) {
    if (!slot) return;
    std::memset(slot, 0, sizeof *slot);
    advDispInit(&slot->display);
    for (AdvCameraSubChannel& sub : slot->sub)
        SubChannelInit(&sub);
    std::memcpy(slot->colourKey, kMagenta, sizeof kMagenta);
    slot->alpha = 255;
    for (uint16_t& percent : slot->scalePercent)
        percent = 100;
    IdentityMatrix(slot->matrix);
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
            AdvDispParam& display = slot.display;
            for (AdvTween& tween : display.positionTween)
                advTweenFinish(&tween);
            for (AdvTween& tween : display.scaleTween)
                advTweenFinish(&tween);
            display.rotationTween.elapsed = display.rotationTween.duration;
            display.rotationTween.current = display.rotationTween.end;
            display.moveChannels = 0;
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
            if (!advDispIsMoving(&slot.display) && !running) continue;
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
