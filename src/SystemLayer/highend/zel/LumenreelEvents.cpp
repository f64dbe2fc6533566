// The built-in key events of the frame-animation player. Every parameter that names a
// record, a layer, a cue or a variable is checked first: an event that fails a check does
// nothing and answers kLrpEventNext, as every handler does when it cannot act.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "SystemLayer/highend/zel/JointRenderables.h"
#include "SystemLayer/highend/zel/Lumenreel.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/Random.h"
#include "SystemLayer/highend/zel/Shake.h"
#include "SystemLayer/highend/zel/SoundEmitters.h"
#include "SystemLayer/highend/zel/Updaters.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"

// Indexed by the cue in word 6 of a sound event, after LumenreelEventSound has checked its range,
// so the order of the entries is part of the file format. Cue 3 gives 197, and cues 19 to 22 share
// 14. An entry of 0 is passed on like the others.
const int32_t LrdSoundCueTable[kLrdSoundCueCount] = {
    17, 98, 64, 197, 35, 57, 192, 0,   0,   47, 57,  40,  71, 204, 155, 147, 172, 196, 138, 14,
    14, 14, 14, 211, 5,  0,  0,   215, 191, 83, 179, 124, 52, 131, 164, 31,  177, 190, 17,
};

namespace {

// Sound resources with these names play nothing.
constexpr const char* kSilentSounds[] = {"701001", "711001", "721001", "731001", "741001"};
// Sound resources by file name: cue 9 + position, 9 + 5 for any other name.
constexpr const char* kSoundCueNames[] = {"CueSheet_0", "blood", "zan", "title", "don"};
constexpr int32_t kSoundCueBase = 9;
constexpr int32_t kSoundInstance = 1;
// Value of word 2 in a kill event that picks slot 0. It lies outside the channel codes 1 to 5, so
// the two readings of the word cannot clash.
constexpr int32_t kKillRenderableCode = 999;
constexpr uint32_t kPartStateNoAxisX = 0x800, kPartStateNoAxisY = 0x1000;

int32_t Int(const LrdEvent* event, int32_t word) {
    return LrdEventInt(*event, word);
}
// The same word read as unsigned, so that tests on the top bits, such as 1u << 31 in the trail
// event, do not depend on the sign.
uint32_t Flags(const LrdEvent* event, int32_t word) {
    return static_cast<uint32_t>(LrdEventInt(*event, word));
}
float Float(const LrdEvent* event, int32_t word) {
    return LrdEventFloat(*event, word);
}

// Guards the layer number before it reaches an attach or kill call. Negative numbers fail too.
bool IsLayer(int32_t layer) {
    return layer >= 0 && layer < kJointLayerCount;
}

// A kind may belong to neither this group nor the 2D one; LumenreelEventAttach then leaves both
// axis bits alone and LumenreelEventTrail uses its plain state word.
bool Is3DKind(int32_t kind) {
    return kind == kLrdKind3D || kind == kLrdKindCamera;
}
bool Is2DKind(int32_t kind) {
    return kind == kLrdKind2D || kind == kLrdKindRoot;
}

// The joint slot (and channel) of an event's channel code: 0..5 give 1..6, others 1.
int32_t SlotOfChannelCode(int32_t code) {
    // Code 0 gives 1, code 5 gives 6, and code 7 falls back to the position channel.
    // LumenreelEventKill has its own mapping, in which code 0 and unknown codes mean the updater
    // slot instead.
    return code >= 0 && code <= 5 ? code + 1 : kJointChannelPosition;
}

// r = rand() / 32767, a new draw each call.
float RandomUnit() {
    // Both operands are cast before the division, because an integer division would give 0 for any
    // draw below the maximum.
    return static_cast<float>(RandomNext()) / static_cast<float>(kRandomMax);
}

// lo + rand() modulo (hi - lo + 1) over the two ends in either order.
int32_t RandomBetween(int32_t a, int32_t b) {
    // Held in 64 bits because hi - lo + 1 can exceed the 32-bit range. Equal ends give a span of
    // 1, so the modulo never divides by zero. For ends 10 and 4 the span is 7, and a draw of 23
    // gives 4 + 23 % 7 = 6.
    const int64_t lo = std::min(a, b), hi = std::max(a, b);
    return static_cast<int32_t>(lo + RandomNext() % (hi - lo + 1));
}

// Resource record index of the state's file, when it lies in the section.
bool ReadResource(const LumenreelAnimState* state, int32_t index, LrdResource* resource) {
    // A work without an image yields an empty file, and a negative index is refused before the
    // record is read, so callers can pass an event word straight in.
    const LrdImage file = LumenreelWorkFile(state->work);
    return index >= 0 && index < LrdResourceCount(file) && LrdReadResource(file, index, resource);
}

}  // namespace

// Starts animation word 16 of the same file on a new joint with the spawner's group and owner,
// then copies the parts chosen by word 17 from the spawner's layers into layer 0 of the child: 0x1
// position, 0x2 rotation, 0x4 scale, 0x10 colour, 0x20 alpha, 0x40 uv. Flag 0x8 also ties the
// child to the spawner.
uint32_t LumenreelEventSpawn(LumenreelAnimState* state, const LrdEvent* event, const uint32_t*,
                             int32_t joint) {
    const int32_t animation = Int(event, 16);
    const uint32_t flags = Flags(event, 17);
    const LrdImage file = LumenreelWorkFile(state->work);
    LrdAnimation record;
    // Checked before the joint is created, so a bad index leaves no empty joint behind in the
    // group.
    if (animation < 0 || animation >= LrdAnimationCount(file) ||
        !LrdReadAnimation(file, animation, &record))
        return kLrpEventNext;
    const int32_t spawned = CreateJointInGroup(GetJointGroup(joint), GetJointOwner(joint));
    if (spawned < 0) return kLrpEventNext;
    Joint* child = GetJoint(spawned);
    child->animationWork = state->work;
    child->realTime = GetJoint(joint) != nullptr ? GetJoint(joint)->realTime : 0;
    StartLumenreel(spawned, state->work, animation);
    // Layer 0 is filled after StartLumenreel, so the values copied below are the ones that stand
    // when the event ends.
    JointLayer* base = GetJointLayer(spawned, 0);
    constexpr int32_t kLast = kJointLayerCount - 1;
    if ((flags & 0x1) != 0) {
        // A child that will be tied to the spawner takes the updater layer's own position. An
        // untied child has no parent to carry it, so its position comes from the spawner's
        // composed matrix.
        if ((flags & 0x8) != 0) {
            std::memcpy(base->position, GetJointLayer(joint, kLrpUpdaterLayer)->position,
                        sizeof base->position);
        } else {
            Matrix44 world;
            // The flag tested here belongs to the record of the animation being spawned, not to
            // the one the spawner is playing.
            ComputeJointMatrix(
                (record.flags & kLrdAnimNoOwnerBase) != 0 ? uint32_t{kJointComposeFromOwner} : 0u,
                joint, kLast, &world);
            Matrix44GetPosition(&world, base->position);
        }
    }
    // Rotation is the sum and scale the product over the spawner's layers up to the last, so the
    // child starts with the combined result and not with one layer's share.
    if ((flags & 0x2) != 0)
        SumJointLayerRotation(joint, kLast, &base->rotation[0], &base->rotation[1],
                              &base->rotation[2]);
    if ((flags & 0x4) != 0)
        ProductJointLayerScale(joint, kLast, &base->scale[0], &base->scale[1], &base->scale[2]);
    // One call delivers both parts, and each flag then picks its own: 0x10 alone leaves the
    // child's alpha as the start set it, and 0x20 alone leaves its colour.
    if ((flags & 0x30) != 0) {
        float c[4];
        GetJointLayerColor(joint, kLast, &c[0], &c[1], &c[2], &c[3]);
        if ((flags & 0x10) != 0) std::memcpy(base->colour, c, sizeof base->colour);
        if ((flags & 0x20) != 0) base->alpha = c[3];
    }
    if ((flags & 0x40) != 0) SumJointLayerUv(joint, kLast, &base->uv[0], &base->uv[1]);
    if ((flags & 0x8) != 0) {
        child->parent = joint;
        child->parentLayer = kLast;
    }
    return kLrpEventNext;
}

// Moves playback to frame word 0 when the condition in word 1 holds. Words 2 and 3 name the
// variable it looks at and word 4 is the operand.
uint32_t LumenreelEventBranch(LumenreelAnimState* state, const LrdEvent* event, const uint32_t*,
                              int32_t joint) {
    const int32_t target = Int(event, 0), condition = Int(event, 1), operand = Int(event, 4);
    if (condition < 0 || condition > 8) return kLrpEventNext;
    uint32_t* variable = nullptr;
    // Condition 0 jumps without a variable. The others need one that resolves, and that includes
    // condition 2, although it tests a random draw and not the value.
    if (condition >= 1) {
        variable = LumenreelResolveVar(state, joint, Int(event, 2), Int(event, 3));
        if (variable == nullptr) return kLrpEventNext;
    }
    // Variables are stored unsigned but compared as signed, so a stored 0xFFFFFFFF counts as -1
    // against the operand.
    const int32_t v = variable != nullptr ? static_cast<int32_t>(*variable) : 0;
    bool jump = false;
    switch (condition) {
        case 0:
            jump = true;
            break;
        case 1:
            // A loop counter. With operand 3 and a variable at 0, the first three visits raise it
            // to 1, 2 and 3 and jump; the fourth finds 3 >= 3, sets it back to 0 and plays on,
            // ready for the next run of the loop.
            if (v >= operand) {
                *variable = 0;
            } else {
                *variable += 1;
                jump = true;
            }
            break;
        case 2:
            // The operand is a chance in percent: 30 jumps on remainders 0 to 29, 0 never jumps
            // and 100 jumps each time.
            jump = RandomNext() % 100 < operand;
            break;
        case 3:
            jump = v == operand;
            break;
        case 4:
            jump = v != operand;
            break;
        case 5:
            jump = v <= operand;
            break;
        case 6:
            jump = v >= operand;
            break;
        case 7:
            // One common bit is enough. A value of 6 jumps for operand 2 but not for operand 9;
            // condition 8 is the exact opposite.
            jump = (v & operand) != 0;
            break;
        case 8:
            jump = (v & operand) == 0;
            break;
    }
    if (!jump) return kLrpEventNext;
    // A jump to the frame already playing answers stop instead of seek and keeps the fraction: at
    // frame 12.75 with target 12 the state stays at 12.75. The comparison uses double because a
    // float cannot hold every int32 target exactly.
    if (std::trunc(static_cast<double>(state->frame)) == static_cast<double>(target))
        return kLrpEventStop;
    state->frame = static_cast<float>(target);
    return kLrpEventSeek;
}

// Puts the model or layout named by word 16 on the part layer, then selects the value of word 15
// on it.
uint32_t LumenreelEventAttach(LumenreelAnimState* state, const LrdEvent* event, const uint32_t*,
                              int32_t joint) {
    int32_t value = Int(event, 15);
    LrdResource resource;
    if (!ReadResource(state, Int(event, 16), &resource)) return kLrpEventNext;
    const int32_t kind = state->animation.kind;
    const uint32_t group = state->work->group;
    // The handle is resolved as the type its resource kind calls for. Resources of other kinds
    // attach nothing, while the render state and the select message below still go to the part
    // layer.
    if (resource.kind == kLrdResourceModel) {
        if (void* model = ObjectResolve(resource.handle, kObjectMesh))
            AttachModelRenderable(
                joint, kLrpPartLayer, model, group,
                Is3DKind(kind) ? kJointControllerRenderable : kJointControllerRenderableAlt);
    } else if (resource.kind == kLrdResourceLayout) {
        if (void* layout = ObjectResolve(resource.handle, kObjectLayout))
            AttachLayoutRenderable(joint, kLrpPartLayer, layout, group, state->work->scaleX,
                                   state->work->scaleY);
    }
    // Setting one axis bit also clears the other, so a layer that served the other kind before
    // does not end up with both.
    JointLayer* part = GetJointLayer(joint, kLrpPartLayer);
    if (Is3DKind(kind))
        part->renderState = (part->renderState & ~kPartStateNoAxisY) | kPartStateNoAxisX;
    else if (Is2DKind(kind))
        part->renderState = (part->renderState & ~kPartStateNoAxisX) | kPartStateNoAxisY;
    // Sent after the attach, because the message goes to slot 0 of the part layer and has to meet
    // the new renderable there.
    SendControllerMessage(joint, kLrpPartLayer, 0, kJointMsgSelect, &value, nullptr);
    return kLrpEventNext;
}

// Starts a straight or arced tween on one channel of a layer. Words 5 to 7 hold the target, words
// 8 to 10 the other end for components whose flag bit (0x1, 0x2, 0x4) asks for a random value;
// flag 0x20 chooses the arc.
uint32_t LumenreelEventTween(LumenreelAnimState*, const LrdEvent* event, const uint32_t*,
                             int32_t joint) {
    const uint32_t flags = Flags(event, 0);
    const int32_t layer = Int(event, 1);
    if (!IsLayer(layer)) return kLrpEventNext;
    float v[3] = {Float(event, 5), Float(event, 6), Float(event, 7)};
    for (int32_t k = 0; k < 3; ++k) {
        if ((flags & (1u << k)) == 0) continue;
        // Each flagged component has a draw of its own. With 10 in word 5, 20 in word 8 and r =
        // 0.25 the x target is 0.75 * 20 + 0.25 * 10 = 17.5.
        const float r = RandomUnit();
        v[k] = (1.0f - r) * Float(event, 8 + k) + r * v[k];
    }
    // Component sources 2, 3 and 4 copy x, y or z as they stand by then.
    if (event->paramCount > 13)
        for (int32_t k = 0; k < 3; ++k) {
            // The copies run in order and see earlier ones: from (1, 2, 3), sources 3, 2, 0 give
            // (2, 2, 3) and not a swap. Source 2 in both y and z spreads one random x over all
            // three components.
            const int32_t source = Int(event, 13 + k);
            if (source >= 2 && source <= 4) v[k] = v[source - 2];
        }
    int32_t frames = Int(event, 3);
    // Both ends can come up, and words 3 and 4 may stand in either order.
    if ((flags & 0x8) != 0) frames = RandomBetween(Int(event, 3), Int(event, 4));
    const int32_t slot = SlotOfChannelCode(Int(event, 2));
    const uint32_t absolute = (flags & 0x40) != 0 ? 1 : 0;
    if ((flags & 0x20) == 0) {
        AttachTweenController(joint, layer, slot, 0, kEaseCodeLinear, absolute, v[0], v[1], v[2],
                              frames);
        return kLrpEventNext;
    }
    // The arc value is mixed like the components, between words 11 and 12 under flag 0x10. The
    // straight tween returns before this point and makes no draw for it.
    float arc = Float(event, 11);
    if ((flags & 0x10) != 0) {
        const float r = RandomUnit();
        arc = (1.0f - r) * Float(event, 12) + r * arc;
    }
    AttachArcTweenController(joint, layer, slot, flags & 0x80, kEaseCodeLinear, absolute, v[0],
                             v[1], v[2], arc, frames);
    return kLrpEventNext;
}

// Sends the value of word 0, or with flag 0x2 a random one between words 0 and 2, to slot 0 of the
// part layer. Unlike the attach event it also hands over the flag word.
uint32_t LumenreelEventSelect(LumenreelAnimState*, const LrdEvent* event, const uint32_t*,
                              int32_t joint) {
    uint32_t flags = Flags(event, 1);
    int32_t value = Int(event, 0);
    if ((flags & 0x2) != 0) value = RandomBetween(value, Int(event, 2));
    SendControllerMessage(joint, kLrpPartLayer, 0, kJointMsgSelect, &value, &flags);
    return kLrpEventNext;
}

uint32_t LumenreelEventOscillate(LumenreelAnimState*, const LrdEvent* event, const uint32_t*,
                                 int32_t joint) {
    const int32_t layer = Int(event, 0);
    if (!IsLayer(layer)) return kLrpEventNext;
    // Bit 0 is the one bit of word 2 that is passed on; the rest of the word has no effect here.
    AttachOscillateController(joint, layer, SlotOfChannelCode(Int(event, 1)), Flags(event, 2) & 0x1,
                              Float(event, 3), Float(event, 4), Float(event, 5), Float(event, 6),
                              Float(event, 7), Float(event, 8), Int(event, 9));
    return kLrpEventNext;
}

uint32_t LumenreelEventVelocity(LumenreelAnimState*, const LrdEvent* event, const uint32_t*,
                                int32_t joint) {
    const int32_t layer = Int(event, 0);
    if (!IsLayer(layer)) return kLrpEventNext;
    // Word 2 is not read, which keeps words 3 to 9 in the same places as in the oscillate event.
    AttachVelocityController(joint, layer, SlotOfChannelCode(Int(event, 1)), Float(event, 3),
                             Float(event, 4), Float(event, 5), Float(event, 6), Float(event, 7),
                             Float(event, 8), Int(event, 9));
    return kLrpEventNext;
}

uint32_t LumenreelEventKill(LumenreelAnimState*, const LrdEvent* event, const uint32_t*,
                            int32_t joint) {
    const int32_t layer = Int(event, 1), code = Int(event, 2);
    if (!IsLayer(layer)) return kLrpEventNext;
    int32_t slot = kLrpUpdaterSlot;
    // Codes 1 to 5 name slots 2 to 6, so code 3 stops slot 4. Any other code, 0 and negatives
    // included, stays with the updater slot.
    if (code == kKillRenderableCode)
        slot = 0;
    else if (code >= 1 && code <= 5)
        slot = code + 1;
    KillController(joint, layer, slot);
    return kLrpEventNext;
}

// Word 1 picks one of two ways to play: operation 0 takes a cue from the table, operation 3 a
// sound resource of the file. Other operations do nothing.
uint32_t LumenreelEventSound(LumenreelAnimState* state, const LrdEvent* event, const uint32_t*,
                             int32_t joint) {
    const uint32_t flags = Flags(event, 0);
    const int32_t operation = Int(event, 1);
    if (operation == 0) {
        const int32_t cue = Int(event, 6);
        if (cue >= 0 && cue < kLrdSoundCueCount)
            mmGetSystemEffectHandle(kSoundInstance, LrdSoundCueTable[cue]);
        return kLrpEventNext;
    }
    LrdResource resource;
    if (operation != 3 || !ReadResource(state, Int(event, 8), &resource)) return kLrpEventNext;
    for (const char* silent : kSilentSounds)
        if (std::strcmp(resource.name, silent) == 0) return kLrpEventNext;
    // The object itself is not used; the handle just has to resolve, otherwise the event stays
    // silent.
    if (ObjectResolve(resource.handle) == nullptr) return kLrpEventNext;
    char base[kLrdFileNameSize];
    LrdResourceBaseName(resource.fileName, base, sizeof base);
    int32_t position = 0;
    // The 5 must match the number of entries in kSoundCueNames. "title" stops at position 3 and
    // plays cue 12; an unknown name runs to 5 and plays cue 14.
    while (position < 5 && std::strcmp(base, kSoundCueNames[position]) != 0)
        ++position;
    const float volume = mmGetSystemSEVolume();
    mmHandle* sound = mmGetSystemEffectHandleEx(kSoundInstance, kSoundCueBase + position, 0, 1,
                                                volume, volume, 0, 0, 0);
    if (sound == nullptr) return kLrpEventNext;
    // Registering the sound under the joint and its group lets the group and owner stops find it
    // later. Position and the volume of word 2 are applied just when that worked and flag 0x2 asks
    // for them.
    if (RegisterEmitter(kEmitterSoundEffect, joint, GetJointGroup(joint), sound->id) ==
            kEmitterRegistered &&
        (flags & 0x2) != 0) {
        SetEmitterPositional(sound->id, joint, (flags & 0x4) != 0);
        SetEmitterVolume(sound->id, Float(event, 2), 0);
    }
    return kLrpEventNext;
}

// Draws a ribbon on the part layer and, with flag 0x1, a second one on the layer below it. A
// negative texture in word 3 attaches nothing and just renews the render state and page of the
// layers.
uint32_t LumenreelEventTrail(LumenreelAnimState* state, const LrdEvent* event, const uint32_t*,
                             int32_t joint) {
    const uint32_t flags = Flags(event, 0);
    const int32_t texture = Int(event, 3);
    const int32_t kind = state->animation.kind;
    const bool twin = (flags & 0x1) != 0;
    if (texture >= 0) {
        LrdResource resource;
        if (!ReadResource(state, texture, &resource)) return kLrpEventNext;
        void* image = ObjectResolve(resource.handle, kObjectTexture);
        const uint32_t stored = Is2DKind(kind) ? 1 : 0;
        const float a[3] = {Float(event, 4), Float(event, 5), Float(event, 6)};
        const float b[3] = {Float(event, 7), Float(event, 8), Float(event, 9)};
        AttachRibbonRenderable(joint, kLrpPartLayer, image, stored, Int(event, 1), Int(event, 2), a,
                               b);
        if (twin) {
            const float a2[3] = {Float(event, 10), Float(event, 11), Float(event, 12)};
            const float b2[3] = {Float(event, 13), Float(event, 14), Float(event, 15)};
            AttachRibbonRenderable(joint, kLrpPartLayer - 1, image, stored, Int(event, 1),
                                   Int(event, 2), a2, b2);
        }
    }
    // The three words share 0x401. The 3D kinds add kPartStateNoAxisX (0x800) and the 2D kinds
    // kPartStateNoAxisY (0x1000), the same choice as in the attach event.
    uint32_t word = Is3DKind(kind) ? 0xC01 : Is2DKind(kind) ? 0x1401 : 0x401;
    if ((flags & 0x2) != 0) word |= 0x2;
    if ((flags & 0x4) != 0) word |= 0x4;
    // Exactly one of the three bits is set. When bits 30 and 31 are both given, bit 30 wins.
    if ((flags & (1u << 30)) != 0)
        word |= 0x20000;
    else if ((flags & (1u << 31)) != 0)
        word |= 0x40000;
    else
        word |= 0x10000;
    // The state word replaces the old one entirely, where the attach event changes two bits. The
    // lower layer is left untouched unless the event asked for twins.
    for (int32_t layer : {kLrpPartLayer, kLrpPartLayer - 1}) {
        if (layer != kLrpPartLayer && !twin) break;
        int32_t page = 0;
        GetJointLayer(joint, layer)->renderState = word;
        SendControllerMessage(joint, layer, 0, kJointMsgSelect, &page, nullptr);
    }
    return kLrpEventNext;
}

uint32_t LumenreelEventShake(LumenreelAnimState*, const LrdEvent* event, const uint32_t*,
                             int32_t joint) {
    // The amplitudes a flag does not enable are 0 in this firing only; the file is not written.
    const uint32_t flags = Flags(event, 0);
    const float a0 = (flags & 0x1) != 0 ? Float(event, 5) : 0.0f;
    const float a1 = (flags & 0x2) != 0 ? Float(event, 6) : 0.0f;
    // The third amplitude hangs on 0x8, not on 0x4 as the row of bits might suggest.
    const float a2 = (flags & 0x8) != 0 ? Float(event, 7) : 0.0f;
    uint32_t shakeFlags = 0;
    if ((flags & 0x10) != 0) shakeFlags |= kShakeFadeAtEnd;
    if ((flags & 0x20) != 0) shakeFlags |= kShakeRandomAxes;
    ShakeStart(GetJointShake(), shakeFlags, Int(event, 4), Float(event, 1), Float(event, 2),
               Float(event, 3), a0, a1, a2, Float(event, 8), Float(event, 9), joint);
    return kLrpEventNext;
}

// Changes the variable named by words 1 and 2 with the operation in word 3 and the operand in word
// 4. The arithmetic is unsigned and wraps: taking 1 from 0 leaves 0xFFFFFFFF, which
// LumenreelEventBranch reads as -1.
uint32_t LumenreelEventVariable(LumenreelAnimState* state, const LrdEvent* event, const uint32_t*,
                                int32_t joint) {
    uint32_t* variable = LumenreelResolveVar(state, joint, Int(event, 1), Int(event, 2));
    if (variable == nullptr) return kLrpEventNext;
    const uint32_t operand = Flags(event, 4);
    switch (Int(event, 3)) {
        case 0:
            *variable = operand;
            break;
        case 1:
            *variable += operand;
            break;
        case 2:
            *variable -= operand;
            break;
        case 3:
            *variable &= operand;
            break;
        case 4:
            *variable |= operand;
            break;
        default:
            break;
    }
    return kLrpEventNext;
}

uint32_t LumenreelEventNothing(LumenreelAnimState*, const LrdEvent*, const uint32_t*, int32_t) {
    return kLrpEventNext;
}
