// The actor commands: the script VM commands 230 to 320 through which a script thread
// moves, animates, draws and sounds its own joint and other joints (layer channels,
// parents, flags, tweens and other updaters, renderables, frame-animation works and their
// variables, sounds attached to a joint). Every joint, layer, slot, channel and variable
// number is a value of the script: one outside its range makes the command do nothing,
// and the thread goes on.
#pragma once

#include <cstdint>

struct Stcm2Vm;

// Command ids.
enum : uint32_t {
    kActorCmdKillLayer = 230,
    kActorCmdKillController = 231,
    kActorCmdSetFlags = 238,
    kActorCmdSetGroupScriptFlags = 239,
    kActorCmdSetChannel = 240,
    kActorCmdGetChannel = 241,
    kActorCmdCopyChannel = 242,
    kActorCmdSelect = 243,
    kActorCmdSpeed = 244,
    kActorCmdRenderState = 245,
    kActorCmdLayerMode = 246,
    kActorCmdParent = 247,
    kActorCmdWorldPosition = 248,
    kActorCmdSetGroupFlags = 249,
    kActorCmdRect = 250,
    kActorCmdModel = 253,
    kActorCmdSprite = 254,
    kActorCmdRibbon = 255,
    kActorCmdBackgroundRect = 257,
    kActorCmdTween = 260,
    kActorCmdOscillate = 261,
    kActorCmdVelocity = 262,
    kActorCmdFaceMotion = 263,
    kActorCmdCameraRotation = 264,
    kActorCmdArcTween = 265,
    kActorCmdFacePoint = 266,
    kActorCmdAdvance = 267,
    kActorCmdWorldRotation = 280,
    kActorCmdWorldScale = 281,
    kActorCmdWorldColour = 282,
    kActorCmdStartWorkByName = 285,
    kActorCmdAttachWork = 286,
    kActorCmdRealTime = 287,
    kActorCmdWaitRenderable = 288,
    kActorCmdHasRenderable = 289,
    kActorCmdSetChildInstanceVar = 290,
    kActorCmdSetChildOwnerVar = 291,
    kActorCmdGetChildOwnerVar = 292,
    kActorCmdFindChildJoint = 293,
    kActorCmdSetInstanceVar = 294,
    kActorCmdDrawLayer = 295,
    kActorCmdUnparent = 296,
    kActorCmdGetInstanceVar = 297,
    kActorCmdSetImageVar = 298,
    kActorCmdGetImageVar = 299,
    kActorCmdNamedWord = 300,
    kActorCmdPlaySe = 301,
    kActorCmdPlayBgm = 302,
    kActorCmdPlayVoice = 303,
    kActorCmdNothing = 305,
    kActorCmdPlaySeMemory = 310,
    kActorCmdEmitterVolume = 311,
    kActorCmdChildRealTime = 320,
};

// A tween component at or above this carries the channel's value unchanged; it is never
// converted from degrees.
constexpr float kActorUnchangedComponent = 899990.0f;
// The pi of the degree conversions.
constexpr float kActorPi = 3.14159f;

// Puts the 53 handlers into the VM's command table.
void RegisterActorCommands(Stcm2Vm* vm);
