// The player's settings: one 440-byte block at byte 52 of the system save image
// (volumes, per-character voices, text, auto and skip behaviour, window opacity,
// character display, screen effects, key assignments), saved and loaded with the
// system data. Before the system image exists every getter answers 0 and every setter
// does nothing. A loaded block is stored as it came; values are clamped where they are
// used.
#pragma once

#include <cstdint>

// Offsets inside the block.
enum : uint32_t {
    kAdvConfigBgmVolume = 0,
    kAdvConfigSeVolume = 1,
    kAdvConfigVoiceVolume = 2,
    kAdvConfigMovieVolume = 3,
    kAdvConfigVoices = 4,  // 64 entries {owner id (u16), on (u8), volume (u8)}
    kAdvConfigWindowAlpha = 260,
    kAdvConfigTextSpeed = 262,
    kAdvConfigAutoSpeed = 263,
    kAdvConfigAutoStopAtSelect = 264,
    kAdvConfigSkipMode = 265,  // 0 skip text already read, 1 skip all text
    kAdvConfigSkipReadSpeed = 266,
    kAdvConfigSkipReadStopAtSelect = 267,
    kAdvConfigSkipAllSpeed = 268,
    kAdvConfigSkipAllStopAtSelect = 269,
    kAdvConfigCharaDisplay = 270,
    kAdvConfigEffectSwitch = 272,
    kAdvConfigKeyAssign = 276,  // 9 u32 pad masks
    kAdvConfigSize = 440,
};

constexpr uint32_t kAdvConfigVoiceCount = 64;
constexpr uint32_t kAdvConfigVoiceSize = 4;
constexpr uint32_t kAdvConfigKeySlots = 9;
// A skip speed of this or more skips waits at once.
constexpr uint32_t kAdvSkipSpeedInstant = 10;

// A voice entry's fields.
enum : uint32_t {
    kAdvVoiceOwner = 0,   // u16
    kAdvVoiceOn = 2,      // u8, 0 or 1
    kAdvVoiceVolume = 3,  // u8, 0..100
};

uint32_t advConfigGetBgmVolume();
uint32_t advConfigGetSeVolume();
uint32_t advConfigGetVoiceVolume();
uint32_t advConfigGetMovieVolume();
uint32_t advConfigGetWindowAlpha();
uint32_t advConfigGetTextSpeed();
uint32_t advConfigGetAutoSpeed();
uint32_t advConfigGetAutoStopAtSelect();
uint32_t advConfigGetSkipMode();
uint32_t advConfigGetSkipReadSpeed();
uint32_t advConfigGetSkipReadStopAtSelect();
uint32_t advConfigGetSkipAllSpeed();
uint32_t advConfigGetSkipAllStopAtSelect();
uint32_t advConfigGetCharaDisplay();
uint32_t advConfigGetEffectSwitch();

// The volume setters clamp to 0..100; the others store the low byte.
void advConfigSetBgmVolume(int32_t volume);
void advConfigSetSeVolume(int32_t volume);
void advConfigSetVoiceVolume(int32_t volume);
void advConfigSetMovieVolume(int32_t volume);
void advConfigSetWindowAlpha(int32_t value);
void advConfigSetTextSpeed(int32_t value);
void advConfigSetAutoSpeed(int32_t value);
void advConfigSetAutoStopAtSelect(int32_t value);
void advConfigSetSkipMode(int32_t value);
void advConfigSetSkipReadSpeed(int32_t value);
void advConfigSetSkipReadStopAtSelect(int32_t value);
void advConfigSetSkipAllSpeed(int32_t value);
void advConfigSetSkipAllStopAtSelect(int32_t value);
void advConfigSetCharaDisplay(int32_t value);
void advConfigSetEffectSwitch(int32_t value);

// The skip speed of the current skip mode: byte 266 in mode 0, 268 in mode 1, else 0.
uint32_t advConfigGetSkipSpeed();
// Voice entry i (0..63), or null.
uint8_t* advConfigGetVoice(uint32_t i);
// The first voice entry with that owner id, or null.
uint8_t* advConfigFindVoice(uint32_t ownerId);
// 1 when any voice entry is on, 0 when none, -1 without the block.
int32_t advConfigIsAnyVoiceOn();
void advConfigSetAllVoice(bool on);

void advConfigReset();
void advConfigResetKeyAssign();
// Slot i's mask; 0 for a slot of 9 or more.
uint32_t advConfigGetKeyAssign(uint32_t slot);
// The swap rule on a given block: a mask that another slot holds changes places with
// this slot's old mask, so a key never stands in two slots.
void advConfigAssignKey(uint8_t* block, uint32_t slot, uint32_t mask);
void advConfigSetKeyAssign(uint32_t slot, uint32_t mask);

// Pushes the block into the multimedia manager and the novel's key bindings.
void advConfigApply();
void advConfigApplyKeyAssign();
