/*
 * Script commands that steer joints, their layers and controllers, frame animations and sounds. A
 * handler reads its numbered parameters from the VM, checks joint, layer, channel or index
 * numbers, and then calls the joint, animation or sound system; results go back through output
 * parameters. A rejected parameter never stops the script: the handler skips its work, in some
 * cases writes a failure value, and lets the script go on. The handlers keep no state of their own
 * between calls. RegisterActorCommands binds them to their command ids in a VM.
 */
#include "SystemLayer/highend/zel/ActorCommands.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "SystemLayer/highend/zel/JointRenderables.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/Lumenreel.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/SoundEmitters.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "SystemLayer/highend/zel/Updaters.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"

namespace {

constexpr uint32_t kGoOn = kScriptResultAdvance;
// Only WaitRenderable returns this; all the other handlers return kGoOn, whether or not their
// parameters were accepted.
constexpr uint32_t kWaitFrame = kScriptResultEndSlice;
// The channel commands take and return rotation in degrees while the layers hold radians, so 180
// from a script is stored as kActorPi.
constexpr float kToRadians = kActorPi / 180.0f;
constexpr float kToDegrees = 180.0f / kActorPi;
constexpr size_t kNameLimit = 256;

// --- Parameters ----------------------------------------------------------------

int32_t Int(Stcm2Vm* vm, uint32_t n) {
    return GetCommandParamInt(vm, n);
}
float Float(Stcm2Vm* vm, uint32_t n) {
    return GetCommandParamFloat(vm, n);
}
uint32_t Word(Stcm2Vm* vm, uint32_t n) {
    return static_cast<uint32_t>(GetCommandParamRaw(vm, n));
}

// Parameter n as a joint of the pool (-1: the running thread's own); false outside it.
bool JointParam(Stcm2Vm* vm, uint32_t n, int32_t* joint) {
    *joint = GetCommandThreadParam(vm, n);
    // The number is written out even when it fails the test, so a caller must look at the result
    // before using it as an index. In range does not mean live: handlers that need a live joint
    // also ask IsJointLive.
    return *joint >= 0 && *joint < GetJointCount();
}

bool LayerParam(Stcm2Vm* vm, uint32_t n, int32_t* layer) {
    *layer = Int(vm, n);
    return *layer >= 0 && *layer < kJointLayerCount;
}

// A joint and a layer at parameters n and n + 1.
bool JointLayerParams(Stcm2Vm* vm, uint32_t n, int32_t* joint, int32_t* layer) {
    // When the joint is rejected, the layer is not read and *layer stays unset, so neither value
    // may be used after a false result.
    return JointParam(vm, n, joint) && LayerParam(vm, n + 1, layer);
}

// Relies on the channel constants forming one unbroken range with position lowest and UV highest.
// A new channel needs this test and the switch in StoreChannel changed together.
bool IsChannel(int32_t channel) {
    return channel >= kJointChannelPosition && channel <= kJointChannelUv;
}

// The new flag word from switches s1 to s6 at parameters first..first + 5.
uint32_t SwitchedFlags(Stcm2Vm* vm, uint32_t first, uint32_t old) {
    // Clears bits 1 to 7 and then sets bits 1 to 6 from the switches; bit 0 and bits 8 and up keep
    // their old values. With old 0x3FF and only s1 and s3 on, 0x301 remains, then bits 1 and 3
    // give 0x30B, with kJointFlagLive added in any case. A switch counts as on only when it is
    // exactly 1.
    uint32_t word = (old & ~0xFEu) | kJointFlagLive;
    for (uint32_t s = 0; s < 6; ++s)
        if (Int(vm, first + s) == 1) word |= 1u << (s + 1);
    return word;
}

// A channel value from degrees (rotation) with the unchanged sentinel kept.
float FromDegrees(int32_t channel, float value, bool keepSentinel) {
    // Only rotation is an angle; the other channels pass through unchanged. With keepSentinel, a
    // value at or above kActorUnchangedComponent is returned before scaling, because the factor of
    // about 0.0175 would shrink it and the mark could be lost.
    if (channel != kJointChannelRotation) return value;
    if (keepSentinel && value >= kActorUnchangedComponent) return value;
    return value * kToRadians;
}

// A text parameter as a bounded name; false when it is absent or too long.
bool NameParam(Stcm2Vm* vm, uint32_t n, char* out, size_t size) {
    const char* text = GetCommandParamText(vm, n);
    if (text == nullptr) return false;
    // snprintf returns the length the whole text needs, so a result equal to size already means
    // the text was cut: with 256 bytes, 255 characters pass and 256 fail. The "%s" format keeps
    // percent signs in a script's text from being read as format codes.
    const int written = std::snprintf(out, size, "%s", text);
    return written >= 0 && static_cast<size_t>(written) < size;
}

// The named allocation of the running thread's group; 0 when there is none.
uintptr_t FindNamed(Stcm2Vm* vm, const char* name) {
    return gMemoryAreas.resourceRegistry.FindByNameAndId(
        name, static_cast<uint32_t>(GetOwnScriptGroup(vm)));
}

// The file work registered under "LR_FileWork_<id>" for the block named by parameter n.
LR_FileWork* WorkByName(Stcm2Vm* vm, uint32_t n) {
    char name[kNameLimit];
    if (!NameParam(vm, n, name, sizeof name)) return nullptr;
    const uintptr_t block = FindNamed(vm, name);
    // The lookup takes two steps: the script's name leads to a block, and the block's object id
    // gives the name of the work. An absent block and a block without an id both end up as
    // kObjectNoId, so the one test below covers both.
    const uint32_t id =
        block != 0 ? ObjectIdFind(reinterpret_cast<const void*>(block)) : kObjectNoId;
    if (id == kObjectNoId) return nullptr;
    char workName[32];
    // The id is written in lower-case hexadecimal, so id 42 looks for "LR_FileWork_2a". The
    // longest result is 12 characters, 8 digits and the terminator, 21 bytes of the 32.
    std::snprintf(workName, sizeof workName, "LR_FileWork_%x", id);
    return reinterpret_cast<LR_FileWork*>(FindNamed(vm, workName));
}

// --- Controllers and flags -------------------------------------------------------

uint32_t KillLayer(Stcm2Vm* vm) {
    int32_t joint, layer;
    if (JointLayerParams(vm, 0, &joint, &layer)) KillLayerControllers(joint, layer);
    return kGoOn;
}

uint32_t KillOne(Stcm2Vm* vm) {
    int32_t joint, layer;
    const int32_t slot = Int(vm, 2);
    // The slot needs its own range test, since JointLayerParams covers only parameters 0 and 1.
    if (JointLayerParams(vm, 0, &joint, &layer) && slot >= 0 && slot < kJointSlotCount)
        KillController(joint, layer, slot);
    return kGoOn;
}

uint32_t SetFlags(Stcm2Vm* vm) {
    int32_t joint;
    // The live test matters because SwitchedFlags always adds kJointFlagLive: without it, this
    // command would mark an unused joint of the pool as live.
    if (JointParam(vm, 0, &joint) && IsJointLive(joint))
        GetJoint(joint)->flags = SwitchedFlags(vm, 1, GetJoint(joint)->flags);
    return kGoOn;
}

uint32_t SetGroupScriptFlags(Stcm2Vm* vm) {
    int32_t joint;
    if (!JointParam(vm, 0, &joint)) return kGoOn;
    // Parameter 0 names a joint, and that joint's group selects which joints change. SetGroupFlags
    // takes the group itself instead.
    const int32_t group = GetJointGroup(joint);
    for (int32_t j = 0; j < GetJointCount(); ++j) {
        // A joint's index is also used as a VM thread index, and only joints whose thread has a
        // script image are changed. The threadCount test must come before threads[j] is read, as
        // the joint pool may be larger than the thread table.
        if (!IsJointLive(j) || GetJointGroup(j) != group || j >= vm->threadCount ||
            vm->threads[j].image.bytes == nullptr)
            continue;
        GetJoint(j)->flags = SwitchedFlags(vm, 1, GetJoint(j)->flags);
    }
    return kGoOn;
}

// Changes every live joint of the group, with or without a script image, unlike
// SetGroupScriptFlags.
uint32_t SetGroupFlags(Stcm2Vm* vm) {
    const int32_t group = GetCommandGroupParam(vm, 0);
    for (int32_t j = 0; j < GetJointCount(); ++j)
        if (IsJointLive(j) && GetJointGroup(j) == group)
            GetJoint(j)->flags = SwitchedFlags(vm, 1, GetJoint(j)->flags);
    return kGoOn;
}

// --- Channels ----------------------------------------------------------------------

// Writes the values straight into the layer; the change mask is left alone.
void StoreChannel(JointLayer* layer, int32_t channel, const float* v) {
    // v must hold at least as many floats as the channel's field; the callers here pass arrays of
    // three. Alpha uses only the first and UV the first two.
    switch (channel) {
        case kJointChannelPosition:
            std::memcpy(layer->position, v, sizeof layer->position);
            break;
        case kJointChannelRotation:
            std::memcpy(layer->rotation, v, sizeof layer->rotation);
            break;
        case kJointChannelScale:
            std::memcpy(layer->scale, v, sizeof layer->scale);
            break;
        case kJointChannelColour:
            std::memcpy(layer->colour, v, sizeof layer->colour);
            break;
        case kJointChannelAlpha:
            layer->alpha = v[0];
            break;
        case kJointChannelUv:
            layer->uv[0] = v[0];
            layer->uv[1] = v[1];
            break;
        default:
            break;
    }
}

uint32_t SetChannel(Stcm2Vm* vm) {
    int32_t joint, layer;
    const int32_t channel = Int(vm, 2);
    if (!JointLayerParams(vm, 0, &joint, &layer) || !IsChannel(channel)) return kGoOn;
    // Three parameters are read whatever the channel is, and StoreChannel ignores the ones it has
    // no place for. A rotation of 90 is stored as about 1.5708.
    float v[3];
    for (uint32_t i = 0; i < 3; ++i)
        v[i] = FromDegrees(channel, Float(vm, 3 + i), false);
    StoreChannel(GetJointLayer(joint, layer), channel, v);
    return kGoOn;
}

uint32_t GetChannel(Stcm2Vm* vm) {
    int32_t joint, layer;
    const int32_t channel = Int(vm, 2);
    if (!JointLayerParams(vm, 0, &joint, &layer) || !IsChannel(channel)) return kGoOn;
    float v[3];
    GetLayerChannel(GetJointLayer(joint, layer), channel, v);
    // Only the parameters that the channel fills are written: alpha sets parameter 3 and leaves 4
    // and 5 as the script had them.
    const uint32_t count = channel == kJointChannelAlpha ? 1 : channel == kJointChannelUv ? 2 : 3;
    for (uint32_t i = 0; i < count; ++i)
        SetCommandParamFloat(vm, 3 + i,
                             channel == kJointChannelRotation ? v[i] * kToDegrees : v[i]);
    return kGoOn;
}

uint32_t CopyChannel(Stcm2Vm* vm) {
    int32_t a, la, b, lb;
    const int32_t channel = Int(vm, 4);
    if (!JointLayerParams(vm, 0, &a, &la) || !JointLayerParams(vm, 2, &b, &lb) ||
        !IsChannel(channel))
        return kGoOn;
    float v[3];
    // The source is parameters 0 and 1, the destination 2 and 3. Rotation stays in radians from
    // layer to layer, so no conversion is made, and going through v lets source and destination be
    // the same layer.
    GetLayerChannel(GetJointLayer(a, la), channel, v);
    StoreChannel(GetJointLayer(b, lb), channel, v);
    return kGoOn;
}

// --- Renderable messages, state, mode and parent -------------------------------------

uint32_t Select(Stcm2Vm* vm) {
    int32_t joint, layer;
    if (!JointLayerParams(vm, 0, &joint, &layer)) return kGoOn;
    // The message takes pointers, so the words are copied into locals: parameter 3 travels as the
    // data and parameter 2 as the argument. Anything the receiver writes into them is not passed
    // back to the script.
    uint32_t arg = Word(vm, 2), data = Word(vm, 3);
    SendControllerMessage(joint, layer, 0, kJointMsgSelect, &data, &arg);
    return kGoOn;
}

uint32_t Speed(Stcm2Vm* vm) {
    int32_t joint, layer;
    if (!JointLayerParams(vm, 0, &joint, &layer)) return kGoOn;
    // The word is handed over unconverted; the controller in slot 0 decides how to read it.
    uint32_t value = Word(vm, 2);
    SendControllerMessage(joint, layer, 0, kJointMsgSpeed, &value, nullptr);
    return kGoOn;
}

uint32_t RenderState(Stcm2Vm* vm) {
    int32_t joint, layer;
    if (JointLayerParams(vm, 0, &joint, &layer))
        GetJointLayer(joint, layer)->renderState = Word(vm, 2);
    return kGoOn;
}

uint32_t LayerMode(Stcm2Vm* vm) {
    int32_t joint, layer;
    if (JointLayerParams(vm, 0, &joint, &layer))
        SetLayerMode(GetJointLayer(joint, layer), Word(vm, 2));
    return kGoOn;
}

uint32_t Parent(Stcm2Vm* vm) {
    int32_t joint, parent;
    // A parent of -1 means the running thread's own joint here, so this command cannot detach a
    // joint; that is what Unparent is for.
    if (!JointParam(vm, 0, &joint) || !JointParam(vm, 1, &parent)) return kGoOn;
    Joint* j = GetJoint(joint);
    j->parent = parent;
    j->parentLayer = Int(vm, 2);
    return kGoOn;
}

uint32_t Unparent(Stcm2Vm* vm) {
    int32_t joint;
    // Only the parent link is cut; parentLayer keeps its old value until Parent sets it again.
    if (JointParam(vm, 0, &joint)) GetJoint(joint)->parent = -1;
    return kGoOn;
}

uint32_t DrawLayer(Stcm2Vm* vm) {
    int32_t joint;
    const int32_t layer = Int(vm, 1);
    // This is a draw layer, numbered 1 to 6, and not a joint layer, so LayerParam does not fit.
    // Other numbers leave the joint where it is.
    if (JointParam(vm, 0, &joint) && layer >= 1 && layer <= 6)
        SetJointDrawLayer(joint, static_cast<uint32_t>(layer));
    return kGoOn;
}

uint32_t RealTime(Stcm2Vm* vm) {
    int32_t joint;
    if (JointParam(vm, 0, &joint)) GetJoint(joint)->realTime = Int(vm, 1) != 0 ? 1 : 0;
    return kGoOn;
}

// --- World values --------------------------------------------------------------------

void WriteOut3(Stcm2Vm* vm, uint32_t first, float x, float y, float z) {
    SetCommandParamFloat(vm, first, x);
    SetCommandParamFloat(vm, first + 1, y);
    SetCommandParamFloat(vm, first + 2, z);
}

uint32_t WorldPosition(Stcm2Vm* vm) {
    int32_t joint, layer;
    if (!JointLayerParams(vm, 0, &joint, &layer)) return kGoOn;
    float x, y, z;
    GetJointWorldPosition(kJointComposeFromOwner, joint, layer, &x, &y, &z);
    WriteOut3(vm, 2, x, y, z);
    return kGoOn;
}

uint32_t WorldRotation(Stcm2Vm* vm) {
    int32_t joint, layer;
    if (!JointLayerParams(vm, 0, &joint, &layer)) return kGoOn;
    float r[3], a[3] = {0, 0, 0};
    SumJointLayerRotation(joint, layer, &r[0], &r[1], &r[2]);
    SumAncestorRotation(joint, &a[0], &a[1], &a[2]);
    // The rotation is the sum, axis by axis, of three parts: the joint with its layer, its
    // ancestors, and the owner's matrix. Parts of 0.1, 0.2 and 0.3 on one axis give 0.6. The zeros
    // make a joint without an owner add nothing.
    float o[3] = {0, 0, 0};
    if (const JointOwner* owner = GetJointOwner(joint)) Matrix44GetForwardAngles(&owner->matrix, o);
    WriteOut3(vm, 2, r[0] + a[0] + o[0], r[1] + a[1] + o[1], r[2] + a[2] + o[2]);
    return kGoOn;
}

uint32_t WorldScale(Stcm2Vm* vm) {
    int32_t joint, layer;
    if (!JointLayerParams(vm, 0, &joint, &layer)) return kGoOn;
    float s[3], a[3];
    ProductJointLayerScale(joint, layer, &s[0], &s[1], &s[2]);
    ProductAncestorScale(joint, &a[0], &a[1], &a[2]);
    // Scales combine by multiplication, so the neutral owner is 1 and not 0: parts of 2, 0.5 and 3
    // give 3, and without an owner the same joint gives 1.
    float o[3] = {1, 1, 1};
    if (const JointOwner* owner = GetJointOwner(joint)) Matrix44GetScale(&owner->matrix, o);
    WriteOut3(vm, 2, s[0] * a[0] * o[0], s[1] * a[1] * o[1], s[2] * a[2] * o[2]);
    return kGoOn;
}

uint32_t WorldColour(Stcm2Vm* vm) {
    int32_t joint, layer;
    if (!JointLayerParams(vm, 0, &joint, &layer)) return kGoOn;
    float c[4], a[4];
    GetJointLayerColor(joint, layer, &c[0], &c[1], &c[2], &c[3]);
    GetAncestorColor(joint, &a[0], &a[1], &a[2], &a[3]);
    // Four components go to parameters 2 to 5, each the layer's value times the ancestors': 0.5
    // under 0.5 gives 0.25. The owner takes no separate part here, unlike in rotation and scale.
    for (uint32_t i = 0; i < 4; ++i)
        SetCommandParamFloat(vm, 2 + i, c[i] * a[i]);
    return kGoOn;
}

// --- Attach commands -----------------------------------------------------------------

uint32_t RectCommand(Stcm2Vm* vm, bool background) {
    // Common body of Rect and BackgroundRect, which differ only in the last argument, so both
    // commands share one parameter layout.
    int32_t joint, layer;
    if (!JointLayerParams(vm, 0, &joint, &layer)) return kGoOn;
    AttachRectQuad(joint, layer, Float(vm, 2), Float(vm, 3), Word(vm, 4), Float(vm, 5),
                   Float(vm, 6), GetCommandParamObject(vm, 7),
                   static_cast<uint32_t>(GetCommandGroupParam(vm, 8)), Float(vm, 9), Float(vm, 10),
                   Float(vm, 11), Float(vm, 12), background);
    return kGoOn;
}
uint32_t Rect(Stcm2Vm* vm) {
    return RectCommand(vm, false);
}
uint32_t BackgroundRect(Stcm2Vm* vm) {
    return RectCommand(vm, true);
}

uint32_t Model(Stcm2Vm* vm) {
    int32_t joint, layer;
    void* model = GetCommandParamObject(vm, 2);
    if (!JointLayerParams(vm, 0, &joint, &layer) || model == nullptr) return kGoOn;
    // The joint moves to draw layer 2 only when the attach answers 1; after any other answer it
    // keeps its draw layer.
    if (AttachModelRenderable(joint, layer, model,
                              static_cast<uint32_t>(GetCommandGroupParam(vm, 3)),
                              kJointControllerRenderable) == 1)
        SetJointDrawLayer(joint, 2);
    return kGoOn;
}

uint32_t Sprite(Stcm2Vm* vm) {
    int32_t joint, layer;
    if (!JointLayerParams(vm, 0, &joint, &layer)) return kGoOn;
    AttachSpriteQuad(joint, layer, GetCommandParamObject(vm, 2),
                     static_cast<uint32_t>(GetCommandGroupParam(vm, 3)), Float(vm, 4), Float(vm, 5),
                     Float(vm, 6), Float(vm, 7));
    return kGoOn;
}

uint32_t Ribbon(Stcm2Vm* vm) {
    int32_t joint, layer;
    if (!JointLayerParams(vm, 0, &joint, &layer)) return kGoOn;
    // Parameter 3 is not read. The two triples are locals, so their addresses are good only until
    // the attach call returns.
    const float a[3] = {Float(vm, 7), Float(vm, 8), Float(vm, 9)};
    const float b[3] = {Float(vm, 10), Float(vm, 11), Float(vm, 12)};
    AttachRibbonRenderable(joint, layer, GetCommandParamObject(vm, 2), Word(vm, 4), Int(vm, 5),
                           Int(vm, 6), a, b);
    return kGoOn;
}

uint32_t AttachWork(Stcm2Vm* vm) {
    int32_t joint, layer;
    if (!JointLayerParams(vm, 0, &joint, &layer)) return kGoOn;
    auto* work = static_cast<LR_FileWork*>(GetCommandParamObject(vm, 2));
    // Parameter 2 may be given in two ways: as an object, which is tried first, or as the name of
    // a block, from which WorkByName finds the work. Nothing is attached when both fail.
    if (work == nullptr) work = WorkByName(vm, 2);
    if (work != nullptr)
        AttachLumenreelChild(joint, layer, work,
                             static_cast<uint32_t>(GetCommandGroupParam(vm, 3)));
    return kGoOn;
}

uint32_t StartWorkByName(Stcm2Vm* vm) {
    LR_FileWork* work = WorkByName(vm, 0);
    if (work == nullptr) return kGoOn;
    const float position[3] = {Float(vm, 1), Float(vm, 2), Float(vm, 3)};
    // The work starts in the running thread's group, the same group in which WorkByName searched
    // for it.
    LumenreelStartByName(0, work, GetOwnScriptGroup(vm), nullptr, nullptr, position, -1);
    return kGoOn;
}

// --- Updaters --------------------------------------------------------------------------

// The channel at parameter 2 as the updater's slot; false outside 1..6.
bool ChannelParam(Stcm2Vm* vm, uint32_t n, int32_t* channel) {
    *channel = Int(vm, n);
    return IsChannel(*channel);
}

uint32_t Tween(Stcm2Vm* vm) {
    int32_t joint, layer, channel;
    if (!JointLayerParams(vm, 0, &joint, &layer) || !ChannelParam(vm, 2, &channel)) return kGoOn;
    // The three values keep the unchanged sentinel: for rotation, 90 becomes about 1.5708, while a
    // component at the sentinel reaches the controller as it was written.
    AttachTweenController(joint, layer, channel, 0, Word(vm, 3), Word(vm, 4),
                          FromDegrees(channel, Float(vm, 5), true),
                          FromDegrees(channel, Float(vm, 6), true),
                          FromDegrees(channel, Float(vm, 7), true), Int(vm, 8));
    return kGoOn;
}

uint32_t Oscillate(Stcm2Vm* vm) {
    int32_t joint, layer, channel;
    if (!JointLayerParams(vm, 0, &joint, &layer) || !ChannelParam(vm, 2, &channel)) return kGoOn;
    // Parameters 4 to 9 are all converted for rotation, with no sentinel: a large value is scaled
    // like any other.
    float v[6];
    for (uint32_t i = 0; i < 6; ++i)
        v[i] = FromDegrees(channel, Float(vm, 4 + i), false);
    AttachOscillateController(joint, layer, channel, Word(vm, 3), v[0], v[1], v[2], v[3], v[4],
                              v[5], Int(vm, 10));
    return kGoOn;
}

uint32_t Velocity(Stcm2Vm* vm) {
    int32_t joint, layer, channel;
    if (!JointLayerParams(vm, 0, &joint, &layer) || !ChannelParam(vm, 2, &channel)) return kGoOn;
    float v[6];
    // The six values start at parameter 3, one earlier than in Oscillate, so the closing integer
    // is parameter 9 and not 10.
    for (uint32_t i = 0; i < 6; ++i)
        v[i] = FromDegrees(channel, Float(vm, 3 + i), false);
    AttachVelocityController(joint, layer, channel, v[0], v[1], v[2], v[3], v[4], v[5], Int(vm, 9));
    return kGoOn;
}

uint32_t FaceMotion(Stcm2Vm* vm) {
    int32_t joint, layer, target;
    // Parameter 3 is a second layer number and must pass the same range test as the first before
    // the controller gets it.
    if (!JointLayerParams(vm, 0, &joint, &layer) || !LayerParam(vm, 3, &target)) return kGoOn;
    AttachFaceMotionController(joint, layer, Word(vm, 2), target, Float(vm, 4));
    return kGoOn;
}

uint32_t CameraRotation(Stcm2Vm* vm) {
    int32_t joint, layer;
    if (JointLayerParams(vm, 0, &joint, &layer))
        AttachCameraRotationController(joint, layer, Word(vm, 2));
    return kGoOn;
}

uint32_t ArcTween(Stcm2Vm* vm) {
    int32_t joint, layer, channel;
    if (!JointLayerParams(vm, 0, &joint, &layer) || !ChannelParam(vm, 2, &channel)) return kGoOn;
    AttachArcTweenController(joint, layer, channel, 0, Word(vm, 3), Word(vm, 4), Float(vm, 5),
                             Float(vm, 6), Float(vm, 7), Float(vm, 8), Int(vm, 9));
    return kGoOn;
}

uint32_t FacePoint(Stcm2Vm* vm) {
    int32_t joint, layer;
    if (JointLayerParams(vm, 0, &joint, &layer))
        AttachFacePointController(joint, layer, Float(vm, 2), Float(vm, 3), Float(vm, 4),
                                  Float(vm, 5), Word(vm, 6));
    return kGoOn;
}

uint32_t Advance(Stcm2Vm* vm) {
    int32_t joint, layer, reference;
    if (JointLayerParams(vm, 0, &joint, &layer) && LayerParam(vm, 2, &reference))
        AttachAdvanceController(joint, layer, reference, Float(vm, 3), Float(vm, 4), Int(vm, 5));
    return kGoOn;
}

// --- Waiting and the slot test -----------------------------------------------------------

uint32_t WaitRenderable(Stcm2Vm* vm) {
    int32_t joint, layer;
    // Holds the script while slot 0 of the layer has a controller. A bad joint or layer counts as
    // nothing to wait for, so a wrong number cannot leave the script waiting.
    if (JointLayerParams(vm, 0, &joint, &layer) && HasJointController(joint, layer, 0))
        return kWaitFrame;
    return kGoOn;
}

uint32_t HasRenderable(Stcm2Vm* vm) {
    int32_t joint, layer;
    // The answer is written in every case; a bad joint or layer reads as 0, the same as an empty
    // slot.
    const bool has = JointLayerParams(vm, 0, &joint, &layer) && HasJointController(joint, layer, 0);
    SetCommandParamInt(vm, 2, has ? 1 : 0);
    return kGoOn;
}

// --- Frame-animation variables ---------------------------------------------------------------

JointOwner* ChildOwner(Stcm2Vm* vm) {
    int32_t joint, layer;
    // Null also stands for a rejected joint or layer, so callers need only one test.
    return JointLayerParams(vm, 0, &joint, &layer) ? GetLayerChildOwner(joint, layer) : nullptr;
}

bool IsPlaying(int32_t joint) {
    // The live test comes first, so the animation state is asked for only on a live joint. Callers
    // use this as the guard before touching a joint's local variables.
    return IsJointLive(joint) && LumenreelJointState(joint) != nullptr;
}

// Calls fn for each joint of the owner's list, at most the pool's count (a damaged list
// cannot cycle for ever).
template <typename Fn>
void ForEachOwnerJoint(const JointOwner* owner, Fn fn) {
    const int32_t count = GetJointCount();
    int32_t visited = 0;
    // The next joint is read from j after fn has run, so fn must not take j off the list. In a
    // pool of 4 joints, a list that loops ends after 4 calls, though fn may then see a joint
    // twice.
    for (int32_t j = GetOwnerFirstJoint(owner); j >= 0 && visited < count;
         j = GetNextOwnerJoint(j), ++visited)
        fn(j);
}

uint32_t SetChildInstanceVar(Stcm2Vm* vm) {
    JointOwner* owner = ChildOwner(vm);
    const int32_t n = Int(vm, 2);
    if (owner == nullptr || n < 0 || n >= kLrpLocalVarCount) return kGoOn;
    const uint32_t value = Word(vm, 3);
    // The index and value are checked and read once, and then every playing joint of the child
    // gets the same value; joints that are not playing are passed over.
    ForEachOwnerJoint(owner, [&](int32_t j) {
        if (IsPlaying(j)) LumenreelJointSetLocalVar(j, n, value);
    });
    return kGoOn;
}

uint32_t SetChildOwnerVar(Stcm2Vm* vm) {
    if (JointOwner* owner = ChildOwner(vm)) LumenreelSetOwnerVar(owner, Int(vm, 2), Word(vm, 3));
    return kGoOn;
}

uint32_t GetChildOwnerVar(Stcm2Vm* vm) {
    uint32_t value = 0;
    JointOwner* owner = ChildOwner(vm);
    // A negative answer means the variable could not be read, and parameter 3 then keeps what the
    // script had in it.
    if (owner != nullptr && LumenreelGetOwnerVar(owner, Int(vm, 2), &value) >= 0)
        SetCommandParamInt(vm, 3, static_cast<int32_t>(value));
    return kGoOn;
}

uint32_t FindChildJoint(Stcm2Vm* vm) {
    // Written before any check, so the script finds -1 when the child or the name is absent and
    // not a result left from an earlier call.
    SetCommandParamInt(vm, 4, -1);
    JointOwner* owner = ChildOwner(vm);
    const char* name = GetCommandParamText(vm, 2);
    if (owner == nullptr || name == nullptr) return kGoOn;
    SetCommandParamInt(vm, 4, LumenreelFindJoint(owner, name, Int(vm, 3)));
    return kGoOn;
}

uint32_t SetInstanceVar(Stcm2Vm* vm) {
    int32_t joint;
    const int32_t n = Int(vm, 1);
    if (JointParam(vm, 0, &joint) && IsPlaying(joint) && n >= 0 && n < kLrpLocalVarCount)
        LumenreelJointSetLocalVar(joint, n, Word(vm, 2));
    return kGoOn;
}

uint32_t GetInstanceVar(Stcm2Vm* vm) {
    int32_t joint;
    const int32_t n = Int(vm, 1);
    // The order matters: JointParam fills in joint, IsPlaying then uses it, and the index is
    // tested before the variable is read.
    const bool ok =
        JointParam(vm, 0, &joint) && IsPlaying(joint) && n >= 0 && n < kLrpLocalVarCount;
    // A failed check answers -1, which a script cannot tell from a variable that holds -1.
    SetCommandParamInt(vm, 2, ok ? LumenreelJointGetLocalVar(joint, n) : -1);
    return kGoOn;
}

uint32_t SetImageVar(Stcm2Vm* vm) {
    auto* work = static_cast<LR_FileWork*>(GetCommandParamObject(vm, 0));
    const int32_t n = Int(vm, 1);
    // The index must lie within the image's global flags; otherwise, or without a work, nothing is
    // written.
    if (work != nullptr && n >= 0 && n < kLrpGlobalFlagCount)
        LrdSetGlobalFlag(work, n, Word(vm, 2));
    return kGoOn;
}

uint32_t GetImageVar(Stcm2Vm* vm) {
    auto* work = static_cast<LR_FileWork*>(GetCommandParamObject(vm, 0));
    const int32_t n = Int(vm, 1);
    if (work == nullptr || n < 0) return kGoOn;
    // An index at or past the flag count answers 0, whereas a missing work or a negative index has
    // already returned and left parameter 2 alone.
    SetCommandParamInt(
        vm, 2, n < kLrpGlobalFlagCount ? static_cast<int32_t>(LrdGetGlobalFlag(work, n)) : 0);
    return kGoOn;
}

uint32_t ChildRealTime(Stcm2Vm* vm) {
    JointOwner* owner = ChildOwner(vm);
    if (owner == nullptr) return kGoOn;
    const uint32_t on = Int(vm, 2) != 0 ? 1 : 0;
    // Applies to every joint on the child's list, playing or not, unlike SetChildInstanceVar.
    ForEachOwnerJoint(owner, [&](int32_t j) {
        if (Joint* joint = GetJoint(j)) joint->realTime = on;
    });
    return kGoOn;
}

uint32_t NamedWord(Stcm2Vm* vm) {
    char name[kNameLimit];
    if (!NameParam(vm, 0, name, sizeof name)) return kGoOn;
    const uintptr_t block = FindNamed(vm, name);
    if (block == 0) return kGoOn;
    int32_t word;
    // Reads the first four bytes of the block, so the block must be at least that long. memcpy
    // makes no demand on the block's alignment.
    std::memcpy(&word, reinterpret_cast<const void*>(block), sizeof word);
    SetCommandParamInt(vm, 1, word);
    return kGoOn;
}

// --- Sounds ------------------------------------------------------------------------------

// Registers the started sound as an emitter of the running thread and writes its id.
void AttachSound(Stcm2Vm* vm, mmHandle* sound, uint32_t kind, uint32_t positionalAt, uint32_t out) {
    // A sound that did not start gives the script handle 0, which EmitterVolume later ignores.
    if (sound == nullptr) {
        SetCommandParamInt(vm, out, 0);
        return;
    }
    const uint32_t id = sound->id;
    const int32_t self = static_cast<int32_t>(GetOwnScriptIndex(vm));
    // The emitter must be registered before it can be made positional, since SetEmitterPositional
    // finds it by sound id and thread. Without a registration, the output parameter is left
    // unchanged.
    if (RegisterEmitter(kind, self, GetOwnScriptGroup(vm), id) != kEmitterRegistered) return;
    // Two parameters in a row: the first, when not 0, makes the emitter positional, and the second
    // is passed on as a yes or no.
    if (Int(vm, positionalAt) != 0) SetEmitterPositional(id, self, Int(vm, positionalAt + 1) != 0);
    SetCommandParamInt(vm, out, static_cast<int32_t>(id));
}

uint32_t PlaySe(Stcm2Vm* vm) {
    AttachSound(vm, mmPlaySE(Int(vm, 0), Int(vm, 1), 0, 0), kEmitterSoundEffect, 2, 4);
    return kGoOn;
}

uint32_t PlayBgm(Stcm2Vm* vm) {
    // Parameter 1 is not read, here and in PlayVoice, so the positional switches at 2 and 3 and
    // the handle at 4 have the same numbers in all the play commands.
    AttachSound(vm, mmPlayBGM(Int(vm, 0), 0, 1), kEmitterMusic, 2, 4);
    return kGoOn;
}

uint32_t PlayVoice(Stcm2Vm* vm) {
    AttachSound(vm, mmPlayVOICE(Int(vm, 0), -1, 0, 0), kEmitterVoice, 2, 4);
    return kGoOn;
}

uint32_t PlaySeMemory(Stcm2Vm* vm) {
    auto* work = static_cast<mmMemoryAcbWork*>(GetCommandParamObject(vm, 0));
    if (work == nullptr) {
        char text[kNameLimit], name[kNameLimit];
        // The prefix takes 17 characters, so a name of up to 238 still fits in the 256 bytes; a
        // longer one is not looked up, as a cut name could match another allocation.
        if (NameParam(vm, 0, text, sizeof text) &&
            std::snprintf(name, sizeof name, "mmMemAcbPlayWork_%s", text) <
                static_cast<int>(sizeof name))
            work = reinterpret_cast<mmMemoryAcbWork*>(FindNamed(vm, name));
    }
    // Without a work, the null sound makes AttachSound write handle 0, just as for a sound that
    // fails to start.
    AttachSound(vm, work != nullptr ? mmPlaySEMemory(work, Int(vm, 1), 0, 0) : nullptr,
                kEmitterSoundEffect, 2, 4);
    return kGoOn;
}

uint32_t EmitterVolume(Stcm2Vm* vm) {
    const uint32_t handle = Word(vm, 0);
    if (handle != 0) SetEmitterVolume(handle, Float(vm, 1), Int(vm, 2));
    return kGoOn;
}

// Keeps its command id registered, so a script that uses it simply goes on.
uint32_t Nothing(Stcm2Vm*) {
    return kGoOn;
}

struct Entry {
    uint32_t id;
    ScriptCommandFn handler;
};

// A command takes effect only through its row here: a handler without one is never registered.
constexpr Entry kCommands[] = {
    {kActorCmdKillLayer, KillLayer},
    {kActorCmdKillController, KillOne},
    {kActorCmdSetFlags, SetFlags},
    {kActorCmdSetGroupScriptFlags, SetGroupScriptFlags},
    {kActorCmdSetChannel, SetChannel},
    {kActorCmdGetChannel, GetChannel},
    {kActorCmdCopyChannel, CopyChannel},
    {kActorCmdSelect, Select},
    {kActorCmdSpeed, Speed},
    {kActorCmdRenderState, RenderState},
    {kActorCmdLayerMode, LayerMode},
    {kActorCmdParent, Parent},
    {kActorCmdWorldPosition, WorldPosition},
    {kActorCmdSetGroupFlags, SetGroupFlags},
    {kActorCmdRect, Rect},
    {kActorCmdModel, Model},
    {kActorCmdSprite, Sprite},
    {kActorCmdRibbon, Ribbon},
    {kActorCmdBackgroundRect, BackgroundRect},
    {kActorCmdTween, Tween},
    {kActorCmdOscillate, Oscillate},
    {kActorCmdVelocity, Velocity},
    {kActorCmdFaceMotion, FaceMotion},
    {kActorCmdCameraRotation, CameraRotation},
    {kActorCmdArcTween, ArcTween},
    {kActorCmdFacePoint, FacePoint},
    {kActorCmdAdvance, Advance},
    {kActorCmdWorldRotation, WorldRotation},
    {kActorCmdWorldScale, WorldScale},
    {kActorCmdWorldColour, WorldColour},
    {kActorCmdStartWorkByName, StartWorkByName},
    {kActorCmdAttachWork, AttachWork},
    {kActorCmdRealTime, RealTime},
    {kActorCmdWaitRenderable, WaitRenderable},
    {kActorCmdHasRenderable, HasRenderable},
    {kActorCmdSetChildInstanceVar, SetChildInstanceVar},
    {kActorCmdSetChildOwnerVar, SetChildOwnerVar},
    {kActorCmdGetChildOwnerVar, GetChildOwnerVar},
    {kActorCmdFindChildJoint, FindChildJoint},
    {kActorCmdSetInstanceVar, SetInstanceVar},
    {kActorCmdDrawLayer, DrawLayer},
    {kActorCmdUnparent, Unparent},
    {kActorCmdGetInstanceVar, GetInstanceVar},
    {kActorCmdSetImageVar, SetImageVar},
    {kActorCmdGetImageVar, GetImageVar},
    {kActorCmdNamedWord, NamedWord},
    {kActorCmdPlaySe, PlaySe},
    {kActorCmdPlayBgm, PlayBgm},
    {kActorCmdPlayVoice, PlayVoice},
    {kActorCmdNothing, Nothing},
    {kActorCmdPlaySeMemory, PlaySeMemory},
    {kActorCmdEmitterVolume, EmitterVolume},
    {kActorCmdChildRealTime, ChildRealTime},
};
// Adding or removing a row must change this count too, so a row lost by accident stops the build.
static_assert(sizeof kCommands / sizeof kCommands[0] == 53);

}  // namespace

void RegisterActorCommands(Stcm2Vm* vm) {
    // The table is constant and the handlers get their VM as an argument, so this can be called
    // for more than one VM.
    for (const Entry& entry : kCommands)
        RegisterScriptCommand(vm, entry.id, entry.handler);
}
