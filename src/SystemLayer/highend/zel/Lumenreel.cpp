/*
 * Plays keyframed animations on joints. Starting one attaches UpdateLumenreel to a joint and keeps
 * the play state in that controller's payload. On each update the frame speed is worked out,
 * LumenreelStep fires the due key events and samples the tracks into a LumenreelChannels, and the
 * result is copied into the joint's layer. Cameras and roots get a second controller, which at
 * draw time turns the summed layers into the scene camera or the file work's 2D matrix. The
 * handler table is reached through the file work, so it must exist before anything starts. A
 * handler can release the state it was called for, so state pointers are checked again before
 * further use.
 */
#include "SystemLayer/highend/zel/Lumenreel.h"

#include <cmath>
#include <cstring>

#include "DeviceLayer/AllocHooks.h"
#include "SystemLayer/highend/zel/GameSpeed.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/Shake.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "platform/base/DebugPrint.h"

namespace {

// Without the system block there is no handler table: nothing starts or steps, which is
// said once.
void ReportNoSystem() {
    static bool told = false;
    if (!told)
        DebugPrint("Lumenreel: no frame-animation system block, no animation starts or steps\n");
    told = true;
}

// Actor draw layers by layer class, for 3D parts and cameras, and for 2D parts and roots.
constexpr uint32_t kDrawLayers3D[] = {2, 4, 5, 6};
// LumenreelLayerClass answers 0 to 3, so four entries cover every index. The two tables differ
// just for classes 0 and 1; class 2 gives layer 5 in both.
constexpr uint32_t kDrawLayers2D[] = {1, 3, 5, 6};
// The VM's priority range, which the draw priority of a record is kept in.
constexpr int32_t kMaxPriority = 1999;

// Values a track writes, by track: position, rotation, scale, colour 3, alpha 1, UV 2.
int32_t TrackValueCount(int32_t track) {
    // The order must follow the track constants. The count bounds the writes into
    // LumenreelChannels, and a track outside the table gives 0, so loops over its values do
    // nothing.
    constexpr int32_t kCounts[] = {3, 3, 3, 3, 1, 2};
    return track >= 0 && track <= kLrdTrackUv ? kCounts[track] : 0;
}

float* ChannelOf(LumenreelChannels* channels, int32_t track) {
    // The event track has no channel and falls to null, which callers test before they write.
    switch (track) {
        case kLrdTrackPosition:
            return channels->position;
        case kLrdTrackRotation:
            return channels->rotation;
        case kLrdTrackScale:
            return channels->scale;
        case kLrdTrackColour:
            return channels->colour;
        case kLrdTrackAlpha:
            return &channels->alpha;
        case kLrdTrackUv:
            return channels->uv;
        default:
            return nullptr;
    }
}

// The neutral value of an empty track: 1 for scale (0 for a camera), colour and alpha.
void WriteChannelDefault(LumenreelChannels* channels, int32_t track, int32_t kind) {
    float* out = ChannelOf(channels, track);
    if (out == nullptr) return;
    float value = 0.0f;
    if (track == kLrdTrackColour || track == kLrdTrackAlpha) value = 1.0f;
    // A camera's scale track does not scale: UpdateLumenreel moves it into the layer's colour,
    // where the third value becomes the camera distance. Left empty, it gives 0 there instead of
    // the neutral scale of 1.
    if (track == kLrdTrackScale) value = kind == kLrdKindCamera ? 0.0f : 1.0f;
    for (int32_t i = 0; i < TrackValueCount(track); ++i)
        out[i] = value;
}

// trunc(F) < frame, in double so that no frame overflows.
bool FrameBefore(float frame, int32_t keyFrame) {
    // Frame 4.9 is before key 5 and frame 5.0 is not. Truncation goes toward zero, so frame -0.5
    // is not before key 0.
    return std::trunc(static_cast<double>(frame)) < static_cast<double>(keyFrame);
}

// The channel of track t from the segment A..B at frame F (Lagrange, step or linear).
void Interpolate(LrdImage file, int32_t track, const LrdKey& a, int32_t aIndex, const LrdKey& b,
                 int32_t bIndex, float frame, LumenreelChannels* channels) {
    float* out = ChannelOf(channels, track);
    const int32_t n = TrackValueCount(track);
    if (out == nullptr) return;
    // A's values are held before A's own frame, on a curve with no second key, and on a stepped
    // segment. The curve flag is read from A but the step flag from B, so a step holds A until B's
    // frame is reached and StepTrack makes B the new A.
    if (FrameBefore(frame, a.frame) || ((a.flags & kLrdKeyCurve) != 0 && aIndex == bIndex) ||
        ((a.flags & kLrdKeyCurve) == 0 && (b.flags & kLrdKeyStep) != 0)) {
        for (int32_t i = 0; i < n; ++i)
            out[i] = a.values[i];
        return;
    }
    if ((a.flags & kLrdKeyCurve) != 0) {
        // The points: A's previous, A, and with a next key B and B's next.
        LrdKey points[4];
        // Stays between 1 and 4, because A is always added and an unreadable neighbour is left out
        // without leaving a gap. The points stay in the order previous, A, B, next.
        int32_t count = 0;
        if (a.previous != -1 && LrdReadKey(file, a.previous, &points[count])) ++count;
        points[count++] = a;
        if (a.next != -1) {
            points[count++] = b;
            if (b.next != -1 && LrdReadKey(file, b.next, &points[count])) ++count;
        }
        float xs[4], ys[4];
        for (int32_t i = 0; i < n; ++i) {
            for (int32_t p = 0; p < count; ++p) {
                xs[p] = static_cast<float>(points[p].frame);
                ys[p] = points[p].values[i];
            }
            // Two points give a straight line, so neighbours A and B alone at frames 0 and 10 with
            // values 0 and 100 give 50 at frame 5. With A alone there is nothing to fit and its
            // value is used.
            out[i] = count >= 2 ? LagrangeInterpolate(xs, ys, count, frame) : a.values[i];
        }
        return;
    }
    // Two keys of the same frame (only a damaged file has them) give A's values.
    const float span = static_cast<float>(b.frame) - static_cast<float>(a.frame);
    // Keys at frames 10 and 20 with values 0 and 8 give u = 0.5 and the value 4 at frame 15. Past
    // the last key both indices are equal, so u is 0 and the last value holds.
    const float u =
        aIndex == bIndex || span == 0.0f ? 0.0f : (frame - static_cast<float>(a.frame)) / span;
    for (int32_t i = 0; i < n; ++i)
        out[i] = a.values[i] * (1.0f - u) + b.values[i] * u;
}

// Moves track t's current key to the segment around F and writes its channel; false when
// the frame lies inside a segment (the track has not reached its last key).
bool StepTrack(LrdImage file, LumenreelAnimState* state, int32_t track, float frame,
               LumenreelChannels* channels) {
    const int32_t kind = state->animation.kind;
    // The search resumes from the key stored by the step before, so steady playback passes few
    // keys per step instead of walking the track from its head.
    int32_t q = state->currentKeys[track];
    LrdKey a;
    // The stored key lies after F when a key event moved the frame back, or when F has not yet
    // reached the first key. Both restart at the head. If the read fails here, the next branch
    // repeats it and drops the track.
    if (q != -1 && LrdReadKey(file, q, &a) && static_cast<float>(a.frame) > frame) {
        q = state->animation.trackHeads[track];  // the frame has gone back
        if (q != -1 && !LrdReadKey(file, q, &a)) q = -1;
    } else if (q != -1 && !LrdReadKey(file, q, &a)) {
        q = -1;
    }
    // An empty or unreadable track counts as finished, so it cannot keep the animation from
    // ending. Once -1 is stored, later steps go on writing the default, since the head is not
    // looked up again from -1.
    if (q == -1) {
        WriteChannelDefault(channels, track, kind);
        state->currentKeys[track] = -1;
        return true;
    }
    int32_t aIndex = q, bIndex = q;
    LrdKey b = a;
    bool inside = false;
    // The budget ends the walk when damaged next links form a loop. With keys at 0, 10 and 20 and
    // F = 12, key 10 is passed and becomes A, then key 20 lies beyond F and becomes B.
    for (int32_t budget = LrdKeyCapacity(file); a.next != -1 && budget > 0; --budget) {
        LrdKey next;
        const int32_t nextIndex = a.next;
        // An unreadable next key acts as the end of the track: A's values hold and the track
        // counts as finished.
        if (!LrdReadKey(file, nextIndex, &next)) break;
        // The comparison is strict, so a frame exactly on a key makes that key A and shows its own
        // values.
        if (static_cast<float>(next.frame) > frame) {
            b = next;
            bIndex = nextIndex;
            LrdKey previous;
            // The start of the segment comes from the next key's back link, not from the walk. If
            // that link is missing or unreadable, B is set to A, which makes Interpolate hold A's
            // values; the track still counts as unfinished.
            if (next.previous == -1 || !LrdReadKey(file, next.previous, &previous)) {
                b = a;
                bIndex = aIndex;
            } else {
                a = previous;
                aIndex = next.previous;
            }
            inside = true;
            break;
        }
        a = next;
        aIndex = nextIndex;
        b = a;
        bIndex = aIndex;
    }
    Interpolate(file, track, a, aIndex, b, bIndex, frame, channels);
    // A is stored, not B, so that the next step can still find the segment it is in.
    state->currentKeys[track] = aIndex;
    return !inside;
}

// The first key of the event track at or after the frame, or -1.
int32_t SeekEventCursor(LrdImage file, const LumenreelAnimState* state) {
    LrdKeyWalk walk(file, state->animation.trackHeads[kLrdTrackEvents]);
    LrdKey key;
    int32_t index = -1;
    // The frame is compared untruncated: at frame 4.5 a key at 4 is passed over and a key at 5 is
    // returned, which then fires once the frame reaches 5. A key exactly on the frame is returned
    // and is due at once.
    while (walk.Next(&key, &index))
        if (static_cast<float>(key.frame) >= state->frame) return index;
    return -1;
}

// What the key-event phase leaves the step to do.
enum class EventPhase {
    // The tracks are still sampled and the frame still advances, whether or not an event fired.
    kGoOn,
    kEnded,   // an event ended the animation
    kFrozen,  // an event released the animation's own updater, whose payload held the state
};

// The key-event phase of a step. Clears *finished unless the phase found no event due, or
// the first event emptied the track.
EventPhase RunKeyEvents(LrdImage file, LumenreelAnimState* state, int32_t joint, bool* finished) {
    const LrpSystem* system = state->work->system;
    // A reference into the state, so moving the cursor is kept for the next step. It dangles as
    // soon as a handler releases the updater.
    int32_t& cursor = state->currentKeys[kLrdTrackEvents];
    if (cursor == -1) return EventPhase::kGoOn;
    // Taken before any handler runs. A state that is not the one in the joint's updater cannot be
    // checked for release through the joint, so the test after the handler is skipped for it.
    const bool owned = LumenreelJointState(joint) == state;
    LrdKey key;
    // A handler that keeps seeking back to the same event fires at most once per key.
    for (int32_t budget = LrdKeyCapacity(file); budget > 0; --budget) {
        // A key that is not yet due keeps the animation alive, even when the other tracks have all
        // passed their last key.
        if (!LrdReadKey(file, cursor, &key) || FrameBefore(state->frame, key.frame)) {
            *finished = false;
            return EventPhase::kGoOn;
        }
        LrdEvent event;
        if (!LrdReadEvent(file, key.eventOffset, &event) || event.type >= kLrdEventStop) {
            *finished = false;  // the track stalls at this key for good
            return EventPhase::kGoOn;
        }
        const LumenreelKeyEvent handler = system->events[event.type];
        // An empty slot answers like a handler that says next, so the event is skipped. The
        // built-in set leaves slots 4 and 15 empty, for example.
        uint32_t result =
            handler != nullptr ? handler(state, &event, event.params, joint) : kLrpEventNext;
        // Must come before any use of state or cursor, since both lie in the payload that the
        // handler may have released. Only the address is compared here.
        if (owned && LumenreelJointState(joint) != state) return EventPhase::kFrozen;
        if ((result & (kLrpEventNext | kLrpEventStop | kLrpEventEnd | kLrpEventSeek)) == 0)
            result = kLrpEventNext;
        // The bits are tested in a fixed order, so end wins over all others and seek wins over
        // next when a handler sets several.
        if ((result & kLrpEventEnd) != 0) return EventPhase::kEnded;
        if ((result & kLrpEventSeek) != 0) {
            state->eventCounter = 0;
            // The handler has already changed state->frame, so the search starts again from the
            // head of the event track and can land before or after the event just fired.
            cursor = SeekEventCursor(file, state);
            if (cursor == -1) return EventPhase::kGoOn;
        } else if ((result & kLrpEventNext) != 0) {
            state->eventCounter = 0;
            // The link comes from the local copy of the key, read before the handler ran.
            cursor = key.next;
            if (cursor == -1) return EventPhase::kGoOn;
        }
        *finished = false;
        // Stop without next leaves the cursor on this key, so the same event fires again in the
        // next step with eventCounter kept. Stop together with next moves on first and then ends
        // the phase.
        if ((result & kLrpEventStop) != 0) return EventPhase::kGoOn;
    }
    *finished = false;
    // When the budget runs out, the cursor stays where it is and the next step goes on from there.
    return EventPhase::kGoOn;
}

// The joints lie in one array, so the index is the distance from joint 0. Null and pointers
// outside the array give -1.
int32_t JointIndexOf(const Joint* joint) {
    const Joint* first = GetJoint(0);
    if (joint == nullptr || first == nullptr || joint < first) return -1;
    const ptrdiff_t index = joint - first;
    return index < GetJointCount() ? static_cast<int32_t>(index) : -1;
}

// The camera: the scene camera aimed at the joint's place with its summed rotation, at
// the distance of the scale track's third value, shaken by channel 0.
void RenderCamera(int32_t joint, const JointDrawParams* params) {
    float r[3], s[3];
    SumJointLayerRotationScale(joint, kJointLayerCount - 1, r, s);
    // The owner block's scale and angles are not part of the layer sums, so they are added here.
    // With no owner the sums stand as they are.
    if (const JointOwner* owner = GetJointOwner(joint)) {
        float ownerScale[3], forward[3];
        Matrix44GetScale(&owner->matrix, ownerScale);
        Matrix44GetForwardAngles(&owner->matrix, forward);
        for (int32_t k = 0; k < 3; ++k) {
            s[k] *= ownerScale[k];
            r[k] += forward[k];
        }
    }
    float colour[4];
    GetJointLayerColor(joint, kJointLayerCount - 1, &colour[0], &colour[1], &colour[2], &colour[3]);
    // Only the third value is used, as the distance: UpdateLumenreel put the scale track into the
    // colour. A third colour value of 500 with a combined scale of 2 puts the camera at distance
    // 1000.
    for (int32_t k = 0; k < 3; ++k)
        colour[k] *= s[k];
    float p[3];
    Matrix44GetPosition(params->matrix, p);
    float offset[3];
    // The offset is turned by the camera's own rotation, so the shake follows the view instead of
    // the world axes.
    if (ShakeGetOffset(GetJointShake(), 0, offset) != 0) {
        Matrix44 rotation;
        Matrix44Identity(&rotation);
        Matrix44PreRotateZ(&rotation, &rotation, r[2]);
        Matrix44PreRotateX(&rotation, &rotation, r[0]);
        Matrix44PreRotateY(&rotation, &rotation, r[1]);
        float turned[4];
        Matrix44TransformXYZW(turned, &rotation, offset[0], offset[1], offset[2], 0.0f);
        for (int32_t k = 0; k < 3; ++k)
            p[k] += turned[k];
    }
    PrimSetSceneCamera(p[0], p[1], p[2], r[0], r[1], r[2], colour[2], 0.0f);
}

// The root: the file's 2D frame, Rz · S · T(-P), shaken by channel 1.
void RenderRoot(int32_t joint, const JointDrawParams* params, LR_FileWork* work) {
    float r[3], s[3];
    SumJointLayerRotationScale(joint, kJointLayerCount - 1, r, s);
    float p[3];
    Matrix44GetPosition(params->matrix, p);
    float offset[3];
    // Unlike the camera's, this offset is added unturned, straight to the position.
    if (ShakeGetOffset(GetJointShake(), 1, offset) != 0)
        for (int32_t k = 0; k < 3; ++k)
            p[k] += offset[k];
    Matrix44* m = &work->matrix;
    Matrix44Identity(m);
    // Each call multiplies from the left, so a point is moved by -P first, then scaled, then
    // turned. With the root at x = 100 and scale 2, a point at x = 150 lands at 100. Changing the
    // order would scale or turn about another centre.
    Matrix44PreTranslate(m, m, -p[0], -p[1], 0.0f);
    Matrix44PreScale(m, m, s[0], s[1], s[2]);
    Matrix44PreRotateZ(m, m, r[2]);
}

}  // namespace

// ---- System block ----

void LumenreelInitSystem() {
    // A second call keeps the block, and with it any handlers registered since the first.
    if (LumenreelGetSystem() != nullptr) return;
    auto* system = static_cast<LrpSystem*>(LibAlloc(sizeof(LrpSystem), 0, 0, "LRP_SYSTEM_DATA"));
    if (system == nullptr) {
        DebugPrint("LumenreelInitSystem: the system block could not be allocated\n");
        return;
    }
    // The table is filled before the block is published, so LumenreelGetSystem does not hand out
    // an uncleared one.
    LumenreelResetSystem(system);
    LumenreelSetSystem(system);
}

void LumenreelShutdownSystem() {
    LrpSystem* system = LumenreelGetSystem();
    if (system == nullptr) return;
    // The pointer is cleared before the block is freed. File works hold their own pointer to the
    // block, so none of them may be stepped after this.
    LumenreelSetSystem(nullptr);
    LibFree(system);
}

void LumenreelResetSystem(LrpSystem* system) {
    if (system == nullptr) return;
    // This also drops handlers registered by others, which have to be registered again after a
    // reset.
    std::memset(system, 0, sizeof *system);
    LumenreelRegisterBuiltinEvents(system);
}

int32_t LumenreelRegisterEvent(LrpSystem* system, uint32_t type, LumenreelKeyEvent handler) {
    // A type of 64 or more is ignored without a sign in the answer. Registering a taken slot
    // replaces its handler, and a null handler empties it.
    if (system != nullptr && type < kLrpEventSlotCount) system->events[type] = handler;
    return 0;
}

void LumenreelRegisterBuiltinEvents(LrpSystem* system) {
    const struct {
        uint32_t type;
        LumenreelKeyEvent handler;
    } builtins[] = {
        {1, LumenreelEventSpawn},     {2, LumenreelEventBranch},   {3, LumenreelEventAttach},
        {5, LumenreelEventTween},     {6, LumenreelEventSelect},   {7, LumenreelEventOscillate},
        {8, LumenreelEventVelocity},  {9, LumenreelEventKill},     {10, LumenreelEventSound},
        {11, LumenreelEventTrail},    {12, LumenreelEventNothing}, {13, LumenreelEventShake},
        {14, LumenreelEventVariable}, {16, LumenreelEventNothing},
    };
    for (const auto& builtin : builtins)
        LumenreelRegisterEvent(system, builtin.type, builtin.handler);
}

// ---- Starting ----

int32_t LumenreelInitAnimState(LR_FileWork* work, LumenreelAnimState* state, int32_t animation) {
    // Clearing comes before the read, so a failed start leaves a state with no work, which
    // LumenreelStep answers as ended.
    std::memset(state, 0, sizeof *state);
    LrdAnimation record;
    if (!LrdReadAnimation(LumenreelWorkFile(work), animation, &record)) return 0;
    state->inUse = 1;
    state->work = work;
    state->animationIndex = animation;
    state->animation = record;
    // The event cursor starts at its head as well, so an event at frame 0 fires in the first step.
    for (int32_t t = 0; t < kLrdTrackCount; ++t)
        state->currentKeys[t] = record.trackHeads[t];
    return 1;
}

int32_t LumenreelLayerClass(const LrdAnimation& animation) {
    // The flag wins over the record's own layer class field.
    if ((animation.flags & kLrdAnimLayerClass1) != 0) return 1;
    return animation.layerClass >= 0 && animation.layerClass <= 3 ? animation.layerClass : 0;
}

uint32_t LumenreelDrawLayer(const LrdAnimation& animation) {
    const bool flat = animation.kind == kLrdKind2D || animation.kind == kLrdKindRoot;
    return (flat ? kDrawLayers2D : kDrawLayers3D)[LumenreelLayerClass(animation)];
}

int32_t StartLumenreel(int32_t joint, LR_FileWork* work, int32_t animation) {
    if (work == nullptr) return -1;
    if (work->system == nullptr) {
        ReportNoSystem();
        return -1;
    }
    LrdAnimation record;
    // The record is read before anything is attached, so a bad index leaves the joint untouched.
    if (!LrdReadAnimation(LumenreelWorkFile(work), animation, &record)) return -1;
    const int32_t index = AttachController(joint, kLrpUpdaterLayer, kLrpUpdaterSlot,
                                           kJointControllerUpdater, UpdateLumenreel, 0);
    if (index < 0) return -1;
    Joint* j = GetJoint(joint);
    // Kept in 0 to 1999: a record with -5 gets 0 and one with 2500 gets 1999.
    const int32_t priority = record.priority < 0              ? 0
                             : record.priority > kMaxPriority ? kMaxPriority
                                                              : record.priority;
    // PlayingState looks for this mode, so the variable and name lookups by joint depend on it.
    j->runMode = kJointRunUpdateOnly;
    j->animationWork = work;
    j->drawPriority = static_cast<uint32_t>(priority);
    JointLayer* part = &j->layers[kLrpPartLayer];
    // The first of these flags that is set wins; with none set, the layer's mode is left as it
    // was.
    if ((record.flags & kLrdAnimFaceCamera) != 0)
        SetLayerMode(part, kJointModeFaceCamera);
    else if ((record.flags & kLrdAnimFaceCameraUpright) != 0)
        SetLayerMode(part, kJointModeFaceCameraUpright);
    else if ((record.flags & kLrdAnimFaceEye) != 0)
        SetLayerMode(part, kJointModeFaceEye);
    part->axisFlags = kJointAxisX | kJointAxisY | kJointAxisZ;
    if ((record.flags & kLrdAnimClearAxisX) != 0) part->axisFlags &= ~uint32_t{kJointAxisX};
    if ((record.flags & kLrdAnimClearAxisY) != 0) part->axisFlags &= ~uint32_t{kJointAxisY};
    if ((record.flags & kLrdAnimClearAxisZ) != 0) part->axisFlags &= ~uint32_t{kJointAxisZ};
    if ((record.flags & kLrdAnimNoOwnerBase) != 0) j->options |= kJointOptionNoOwnerBase;
    // The script thread with the joint's own index gets the same priority. Joints beyond the
    // thread count have no such thread.
    if (Stcm2Vm* vm = GetScriptVm(); vm != nullptr && joint >= 0 && joint < vm->threadCount)
        vm->priorities[joint] = static_cast<uint32_t>(priority);
    auto* payload = GetControllerPayload<LumenreelPayload>(GetController(index));
    payload->joint = joint;
    LumenreelInitAnimState(work, &payload->state, animation);
    SetJointDrawLayer(joint, LumenreelDrawLayer(record));
    if (record.kind == kLrdKindCamera || record.kind == kLrdKindRoot) {
        const uint32_t type = record.kind == kLrdKindCamera ? kJointControllerRenderable
                                                            : kJointControllerRenderableAlt;
        const int32_t render =
            AttachController(joint, kLrpPartLayer, 0, type, LumenreelRootRender, 0);
        if (render < 0) return -1;
        // Points into the updater's payload and does not own it. LumenreelRootRender compares it
        // with the joint's current state before it is followed.
        GetControllerPayload<LumenreelRootPayload>(GetController(render))->state = &payload->state;
    }
    return 1;
}

int32_t LumenreelStartByName(uint32_t options, LR_FileWork* work, int32_t group, const char* name,
                             JointOwner* owner, const float* position, int32_t patternJoint) {
    if (work == nullptr) return 0;
    if ((options & 0x1) != 0 && CountGroupJoints(group) > 0) return -1;
    if (work->system == nullptr) {
        ReportNoSystem();
        return 0;
    }
    const LrdImage file = LumenreelWorkFile(work);
    const int32_t count = LrdAnimationCount(file);
    int32_t taken = 0;
    for (int32_t i = 0; i < count; ++i) {
        LrdAnimation record;
        // Unreadable records are passed over, so one damaged entry does not stop the others from
        // starting.
        if (!LrdReadAnimation(file, i, &record)) continue;
        if (name != nullptr ? std::strcmp(record.name, name) != 0
                            : (record.flags & kLrdAnimAutoStart) == 0)
            continue;
        const int32_t joint = CreateJointInGroup(group, owner);
        if (joint < 0) continue;
        // Counts joints created, whatever StartLumenreel answers for them below.
        ++taken;
        // The place goes into layer 0. The updater writes layer 1, so the animation's own position
        // does not overwrite it.
        if (position != nullptr)
            SetLayerChannel(GetJointLayer(joint, 0), kJointChannelPosition, position[0],
                            position[1], position[2]);
        if (patternJoint >= 0 && GetJoint(patternJoint) != nullptr)
            GetJoint(joint)->realTime = GetJoint(patternJoint)->realTime;
        StartLumenreel(joint, work, i);
    }
    return taken;
}

// ---- Per frame ----

uint32_t LumenreelStep(LumenreelAnimState* state, LumenreelChannels* channels, int32_t joint,
                       float speed) {
    if (state == nullptr || state->work == nullptr) return kLrpStepEnded;
    if (state->work->system == nullptr) {
        ReportNoSystem();
        return kLrpStepGoesOn;  // stands still
    }
    const LrdImage file = LumenreelWorkFile(state->work);
    bool finished = true;
    // Events run before the tracks, so a handler that changes the frame already affects the
    // channels sampled in this step.
    const EventPhase phase = RunKeyEvents(file, state, joint, &finished);
    if (phase == EventPhase::kEnded) return kLrpStepEnded;
    if (phase == EventPhase::kFrozen) return kLrpStepFrozen;
    for (int32_t t = 0; t < kLrdTrackCount; ++t) {
        if (t == kLrdTrackEvents) continue;
        // The loop goes on after an unfinished track, because the caller passes an uninitialised
        // LumenreelChannels and copies all of it.
        if (!StepTrack(file, state, t, state->frame, channels)) finished = false;
    }
    // The frame advances after sampling, so the first step shows frame 0 unless an event moved it.
    state->frame += speed;
    // Ending needs the flag, all sampled tracks at their last key, and no event still pending.
    // Without the flag the last values are held.
    return finished && (state->animation.flags & kLrdAnimEndAtLastKey) != 0 ? kLrpStepEnded
                                                                            : kLrpStepGoesOn;
}

int32_t UpdateLumenreel(int32_t, JointController* controller, const Matrix44*, JointLayer* layer) {
    auto* payload = GetControllerPayload<LumenreelPayload>(controller);
    const int32_t joint = payload->joint;
    const Joint* j = GetJoint(joint);
    LumenreelAnimState* state = &payload->state;
    if (j == nullptr || state->work == nullptr) return kUpdaterKeep;
    // A real-time joint ignores the game speed but not its owner's factor. With a game speed of
    // 0.5 and an owner factor of 2, the frame advances by 1 per step, or by 2 in real time.
    float speed = j->realTime != 0 ? 1.0f : GetGameSpeedFactor();
    if (j->owner != nullptr) speed *= j->owner->speedFactor;
    // With the flag off the animation is paused: neither the frame nor the layer changes and no
    // event fires.
    if (!IsJointFlagEnabled(joint, kJointFlagAnimate)) return kUpdaterKeep;
    if (state->work->system == nullptr) {
        ReportNoSystem();
        return kUpdaterKeep;
    }
    LumenreelChannels channels;
    const uint32_t step = LumenreelStep(state, &channels, joint, speed);
    // Returns before the layer is written, so the values of the final step are not copied.
    if (step == kLrpStepEnded) return kUpdaterDestroyJoint;
    if (step == kLrpStepFrozen) return kUpdaterKeep;  // the layer keeps what it shows
    const int32_t kind = state->animation.kind;
    layer->changeMask = kJointChangeMaskMarked;
    for (int32_t k = 0; k < 3; ++k) {
        layer->position[k] = channels.position[k];
        layer->rotation[k] = channels.rotation[k];
        // A camera keeps its layer scale at 1 and carries the scale track in the colour, from
        // which RenderCamera takes its distance.
        layer->scale[k] = kind == kLrdKindCamera ? 1.0f : channels.scale[k];
        layer->colour[k] = kind == kLrdKindCamera ? channels.scale[k] : channels.colour[k];
    }
    // A root's x and y are fractions of the design size: 0.5 with a design width of 1280 becomes
    // 640.
    if (kind == kLrdKindRoot) {
        float width, height;
        LumenreelDesignSize(state->work, &width, &height);
        layer->position[0] *= width;
        layer->position[1] *= height;
    }
    layer->alpha = channels.alpha;
    layer->uv[0] = channels.uv[0];
    layer->uv[1] = channels.uv[1];
    return kUpdaterKeep;
}

int32_t LumenreelRootRender(Joint* joint, JointController* controller, uint32_t message, void* data,
                            void*) {
    constexpr uint32_t kMsgDrawAlso = 10;
    if ((message != kJointMsgDraw && message != kMsgDrawAlso) || data == nullptr) return 0;
    const int32_t index = JointIndexOf(joint);
    // The state lives in the joint's own updater; once that is gone there is nothing to draw.
    LumenreelAnimState* state = GetControllerPayload<LumenreelRootPayload>(controller)->state;
    // The stored pointer may be stale, so its address is compared with the joint's live state
    // before anything is read through it.
    if (index < 0 || state == nullptr || state != LumenreelJointState(index)) return 0;
    const auto* params = static_cast<const JointDrawParams*>(data);
    if (state->animation.kind == kLrdKindCamera)
        RenderCamera(index, params);
    else if (state->animation.kind == kLrdKindRoot)
        RenderRoot(index, params, state->work);
    return 0;
}

LumenreelAnimState* LumenreelJointState(int32_t joint) {
    JointController* controller = GetJointController(joint, kLrpUpdaterLayer, kLrpUpdaterSlot);
    // The slot may hold another kind of controller. The type is tested before the callback is read
    // as an updater, and the callback shows that the payload has this layout.
    if (controller == nullptr || controller->type != kJointControllerUpdater ||
        controller->callback.Updater() != UpdateLumenreel)
        return nullptr;
    return &GetControllerPayload<LumenreelPayload>(controller)->state;
}

const char* GetPlayingAnimationName(JointController* controller) {
    if (controller == nullptr || controller->type != kJointControllerUpdater ||
        controller->callback.Updater() != UpdateLumenreel)
        return nullptr;
    const LumenreelAnimState& state = GetControllerPayload<LumenreelPayload>(controller)->state;
    // The name lies in the controller's payload, so the pointer lasts only as long as the updater
    // does.
    return state.inUse != 0 ? state.animation.name : nullptr;
}

// ---- Variables ----

uint32_t* LumenreelResolveVar(LumenreelAnimState* state, int32_t joint, int32_t scope,
                              int32_t index) {
    // Negative indices are refused here for all scopes; each scope below then checks its own upper
    // bound. The result points at the live variable, so writing through it changes the stored
    // value.
    if (index < 0) return nullptr;
    switch (scope) {
        case kLrpScopeLocal:
            return state != nullptr && index < kLrpLocalVarCount ? &state->localVars[index]
                                                                 : nullptr;
        case kLrpScopeGlobal:
            return state != nullptr && state->work != nullptr && index < kLrpGlobalFlagCount
                       ? &state->work->globalFlags[index]
                       : nullptr;
        case kLrpScopeOwner: {
            JointOwner* owner = GetJointOwner(joint);
            return owner != nullptr && index < kLrpOwnerVarCount ? &owner->variables[index]
                                                                 : nullptr;
        }
        default:
            return nullptr;
    }
}

uint32_t LrdGetGlobalFlag(const LR_FileWork* work, int32_t n) {
    // An index out of range reads as 0, the same as a flag that is not set.
    return work != nullptr && n >= 0 && n < kLrpGlobalFlagCount ? work->globalFlags[n] : 0;
}

int32_t LrdSetGlobalFlag(LR_FileWork* work, int32_t n, uint32_t value) {
    if (work == nullptr || n < 0 || n >= kLrpGlobalFlagCount) return 0;
    work->globalFlags[n] = value;
    return 1;
}

int32_t LumenreelGetLocalVar(const LumenreelAnimState* state, int32_t n) {
    // A refused read gives -1, which a stored 0xFFFFFFFF also gives.
    return state != nullptr && n >= 0 && n < kLrpLocalVarCount
               ? static_cast<int32_t>(state->localVars[n])
               : -1;
}

int32_t LumenreelSetLocalVar(LumenreelAnimState* state, int32_t n, uint32_t value) {
    if (state == nullptr || n < 0 || n >= kLrpLocalVarCount) return 0;
    state->localVars[n] = value;
    return 1;
}

int32_t LumenreelGetOwnerVar(const JointOwner* owner, int32_t n, uint32_t* out) {
    if (n < 0 || n >= kLrpOwnerVarCount) return -1;
    // The answer speaks for the index alone. With a null owner it is still 1 and *out keeps its
    // old value, so callers should set it beforehand.
    if (out != nullptr && owner != nullptr) *out = owner->variables[n];
    return 1;
}

int32_t LumenreelSetOwnerVar(JointOwner* owner, int32_t n, uint32_t value) {
    if (n < 0 || n >= kLrpOwnerVarCount) return -1;
    if (owner != nullptr) owner->variables[n] = value;
    return 1;
}

namespace {
// The state of a live frame-animation joint (run mode 1), or null.
LumenreelAnimState* PlayingState(int32_t joint) {
    const Joint* j = GetJoint(joint);
    // A joint with no flags set is not live. The run mode is checked before the controller is
    // looked up.
    if (j == nullptr || j->flags == 0 || j->runMode != kJointRunUpdateOnly) return nullptr;
    return LumenreelJointState(joint);
}
}  // namespace

int32_t LumenreelJointGetLocalVar(int32_t joint, int32_t n) {
    LumenreelAnimState* state = PlayingState(joint);
    return state != nullptr ? LumenreelGetLocalVar(state, n) : -1;
}

int32_t LumenreelJointSetLocalVar(int32_t joint, int32_t n, uint32_t value) {
    LumenreelAnimState* state = PlayingState(joint);
    return state != nullptr ? LumenreelSetLocalVar(state, n, value) : 0;
}

int32_t LumenreelOwnerSetLocalVar(JointOwner* owner, int32_t n, uint32_t value) {
    int32_t count = 0;
    int32_t budget = GetJointCount();
    // The budget of one visit per joint ends the walk if the owner's list links back on itself.
    // Joints that play no frame animation add 0 to the count.
    for (int32_t j = GetOwnerFirstJoint(owner); j >= 0 && budget-- > 0; j = GetNextOwnerJoint(j))
        count += LumenreelJointSetLocalVar(j, n, value);
    return count;
}

int32_t LumenreelFindJoint(const JointOwner* owner, const char* name, int32_t n) {
    if (name == nullptr) return -1;
    int32_t budget = GetJointCount();
    for (int32_t j = GetOwnerFirstJoint(owner); j >= 0 && budget-- > 0; j = GetNextOwnerJoint(j)) {
        const LumenreelAnimState* state = PlayingState(j);
        if (state == nullptr || std::strcmp(state->animation.name, name) != 0) continue;
        // n counts down on matching names only, so n = 1 skips the first match and returns the
        // second. A negative n finds nothing.
        if (n-- == 0) return j;
    }
    return -1;
}
