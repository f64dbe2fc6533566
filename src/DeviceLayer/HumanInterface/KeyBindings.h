// The twenty input actions and their bindings. The game never looks at a key or a
// button: it sees actions, and each device (except the keyboard, whose keys any set
// may bind) carries a key-configuration set saying which keys, buttons, axis
// directions and hat directions drive each action. This module holds the sets,
// builds their defaults, computes each action's value and state once a frame, and
// names bindings and keys for the key-configuration screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DeviceLayer/HumanInterface/ctrl/Controller.h"

inline constexpr int32_t kInputActionCount = 20;

// What drives an action: type 0 none, 1 key, 2 axis direction, 3 button, 4 hat
// direction (InputObjectType), with the object's index.
struct InputBinding {
    int32_t type;
    int32_t index;
    bool operator==(const InputBinding&) const = default;
};

// Bits of InputAction::state.
inline constexpr uint32_t kActionPressed = 0x80;
inline constexpr uint32_t kActionBlocked = 2;  // the whole word: blocked until released

struct InputAction {
    float value = 0.0f;  // 0..1, the strongest binding this frame
    uint32_t state = 0;  // kActionPressed, handled-marks in bits 0 and 1, or kActionBlocked
    STRUCT_ARRAY<InputBinding> bindings;
    uint32_t releaseTick = 0;  // GetTickCount of the last update it was not pressed
};

struct KeyConfigSet {
    prController* device = nullptr;
    ARRAY<InputAction> actions;  // exactly 20 once built, index = action number
    uint32_t refusedRows = 0;    // bit n: action n's stored row was refused, not yet rewritten
};

// Every set, in device-list order; the active one and the one before it.
struct KeyConfigSets {
    ARRAY<KeyConfigSet> sets;
    KeyConfigSet* active;
    KeyConfigSet* previous;
    uint8_t keysIgnored;  // set while the keyboard input screen takes typed text
};
KeyConfigSets* GetKeyConfigSets();

// Appends `count` empty sets (no device, no actions) and returns the first.
KeyConfigSet* KeyConfigSetAppend(int32_t count);
// Deletes every set; the active and previous sets become none.
void KeyConfigSetsClear();
// The devices are going: no set keeps a pointer to one.
void KeyConfigForgetDevices();
// Rebuilds the 20 actions with the default bindings: the keyboard table for the
// designated mouse's set (and a set without a device), the pad table otherwise.
void KeyConfigBuildDefaults(KeyConfigSet* set);
void ActionsUpdate(KeyConfigSet* set);
// Appends a binding and resets the action's value and state.
void BindingAppend(InputAction* action, int32_t type, int32_t index);
// Action n of a set, or null.
InputAction* KeyConfigAction(KeyConfigSet* set, int32_t n);

void InputSetKeysIgnored(bool ignored);

// The name shown for a binding on a device (null: a pad); empty for none and for
// objects the device cannot have.
void BindingDisplayName(const prController* device, int32_t type, int32_t index, char* out,
                        size_t outSize);
// The name of key 0..255: the character it types, else its name from the table,
// else empty.
void KeyName(int32_t code, char* out, size_t outSize);
// The character key `code` types on the current layout with no modifier, or 0.
uint16_t KeyToChar(int32_t code);
