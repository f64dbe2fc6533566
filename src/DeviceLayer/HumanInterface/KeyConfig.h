// The emulated handheld pad. The game above was written for a handheld with a fixed
// pad: a 32-bit button word and two analog sticks. This module produces exactly that
// from the PC's devices: it stores and restores each device's key-configuration set
// in the settings file, and once a frame it turns the twenty actions of the active
// set into a pad sample, button word plus four stick bytes, for the pad state.
#pragma once

#include <cstdint>

#include "DeviceLayer/HumanInterface/KeyBindings.h"

// Pad bits of the button word, by action 0..11.
inline constexpr uint32_t kPadUp = 0x0001;
inline constexpr uint32_t kPadDown = 0x0002;
inline constexpr uint32_t kPadLeft = 0x0004;
inline constexpr uint32_t kPadRight = 0x0008;
inline constexpr uint32_t kPadDecide = 0x1000;
inline constexpr uint32_t kPadCancel = 0x2000;
inline constexpr uint32_t kPadShoulderLeft = 0x0100;
inline constexpr uint32_t kPadShoulderRight = 0x0200;

// One sample of the handheld pad. Stick x: 0 full left, 255 full right; y: 0 full
// up, 255 full down. At rest lx = rx = 128 and ly = ry = 127; after a reset all 127.
struct PadSample {
    uint32_t buttons;
    uint8_t lx;
    uint8_t ly;
    uint8_t rx;
    uint8_t ry;
};

// The settings-file section of a set: "Controller " and its device's GUID text.
// False when the set has no device.
bool KeyConfigSectionName(const KeyConfigSet* set, char16_t* out, size_t outChars);

// Rebuilds every set with its defaults, applies the stored bindings (a row that
// cannot be read or names no object of the set's device, a key with no name among
// them, is refused whole: its action keeps its defaults, and standard error names the
// row), and chooses the active set: the one the stored "System"/"Controller" names,
// when its device is present, else the first in the list.
void KeyConfigLoad();
// Writes the active set's section name and bindings, and in every other set's section
// the rows the last load refused, with the defaults their actions kept.
void KeyConfigSave();

void PadEmulationReset();
// Reads the devices, builds the sample from the active set and updates the mouse
// pointer. Only port 0 exists; the port is not looked at. Always 1 sample.
int32_t PadRead(int32_t port);
uint32_t PadGetHeld(int32_t port);
void PadGetLeftStick(int32_t port, uint8_t* x, uint8_t* y);
void PadGetRightStick(int32_t port, uint8_t* x, uint8_t* y);

// The pad start-up: creates the devices, resets the pad, loads the key
// configuration and saves it again at once. Runs at start and on every device
// change. Always 0.
int32_t stmCtrlSetSamplingMode();
