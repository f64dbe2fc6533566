// The living face of a texture character: which eye frame and which mouth frame its
// overlays show. The eyes blink after a random wait; the mouth follows the lip-sync data
// of the voice playing for the character, in the mouth mode the engine was started with.
// Both blocks are renewed from the game database whenever the character's picture gets
// a new face, and stepped once a frame by the characters' motion step. Main thread only.
#pragma once

#include <cstdint>

#include "Game/scene/AdvChara.h"

constexpr uint32_t kAdvCharaBlinkMaxFrames = 4;
constexpr int16_t kAdvCharaMouthFrameMs = 100;

// Mouth modes.
enum : uint8_t {
    kAdvMouthCycle = 1,
    kAdvMouthFormant = 2,  // this game's
    kAdvMouthPhoneme = 4,
    kAdvMouthLevel = 5,
    kAdvMouthOpenClose = 6,
    kAdvMouthOpenHold = 7,
};

// The blink frames of the face (none when the database has no blink entry for it).
void advCharaBlinkRenew(AdvCharaBlink* blink, const char* face);
// First frame and a new wait.
void advCharaBlinkRestart(AdvCharaBlink* blink);
// One frame; true when the shown frame changed.
bool advCharaBlinkUpdate(AdvCharaBlink* blink);
// Frame i, or null when i is not below the count.
const AdvCharaBlinkFrame* advCharaBlinkGetFrame(const AdvCharaBlink* blink, uint32_t i);
// The frames freed; the block empty.
void advCharaBlinkFree(AdvCharaBlink* blink);

// The four mouth frames of the face (closed, half, open, half).
void renewAdvCharaMouthParam(AdvCharaMouth* mouth, const char* face);
// One frame in the mode for the character of that name; true when the frame changed.
bool advCharaMouthUpdate(AdvCharaMouth* mouth, uint8_t mode, const char* name);
const AdvCharaMouthFrame* advCharaMouthGetFrame(const AdvCharaMouth* mouth, uint32_t i);
void advCharaMouthFree(AdvCharaMouth* mouth);
