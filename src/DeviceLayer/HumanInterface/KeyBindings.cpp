/*
 * Holds the one store of key-configuration sets and turns device readings into action values and
 * states. A set is appended, given its device and filled with default bindings; after that the
 * per-frame update reads each binding of a set through its device and leaves value, state and
 * release time in the actions, where the pad emulation picks them up. The device readings must be
 * refreshed before that update. The naming functions at the end keep no bindings of their own:
 * they turn a type and index, or a key code, into text for the current keyboard layout.
 */
#include "DeviceLayer/HumanInterface/KeyBindings.h"

#include <cstdio>

#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Time.h"

namespace {

KeyConfigSets gSets = {};

// The same codes in decimal, 28, 56 and 156, appear in the name table below as Return, Left Alt
// and Enter.
constexpr int32_t kKeyReturn = 0x1C;
constexpr int32_t kKeyLeftAlt = 0x38;
constexpr int32_t kKeyPadEnter = 0x9C;

// Default bindings of each action: first and second.
struct DefaultBindings {
    InputBinding first;
    InputBinding second;
};

// The row number is the action number and each pair is type, index. A {0, 0} pair is still
// appended as a binding of type none, so both slots exist.
constexpr DefaultBindings kKeyboardDefaults[kInputActionCount] = {
    {{1, 200}, {0, 0}},   // up
    {{1, 208}, {0, 0}},   // down
    {{1, 203}, {0, 0}},   // left
    {{1, 205}, {0, 0}},   // right
    {{1, 37}, {1, 28}},   // decide: K, Return
    {{1, 38}, {1, 14}},   // cancel: L, Backspace
    {{1, 24}, {1, 57}},   // O, Space
    {{1, 23}, {1, 157}},  // I, right Ctrl
    {{1, 15}, {0, 0}},    // Tab
    {{1, 48}, {0, 0}},    // B
    {{1, 36}, {1, 71}},   // left shoulder: J, keypad 7
    {{1, 39}, {1, 73}},   // right shoulder: semicolon, keypad 9
    {{1, 17}, {0, 0}},    // first stick: W, S, A, D
    {{1, 31}, {0, 0}},   {{1, 30}, {0, 0}}, {{1, 32}, {0, 0}},
    {{1, 72}, {0, 0}},  // second stick: keypad 8, 5 (or 0), 4, 6
    {{1, 76}, {1, 82}},  {{1, 75}, {0, 0}}, {{1, 77}, {0, 0}},
};

// Axis indices pair up: even is the negative direction, odd the positive. Action 12 has {2, 2}: 2
// / 2 picks y and the even index makes it negative y. Hat indices 0 to 3 are up, down, left and
// right of the first hat.
constexpr DefaultBindings kPadDefaults[kInputActionCount] = {
    {{4, 0}, {0, 0}}, {{4, 1}, {0, 0}}, {{4, 2}, {0, 0}}, {{4, 3}, {0, 0}}, {{3, 0}, {0, 0}},
    {{3, 1}, {0, 0}}, {{3, 2}, {0, 0}}, {{3, 3}, {0, 0}}, {{3, 6}, {0, 0}}, {{3, 7}, {0, 0}},
    {{3, 4}, {0, 0}}, {{3, 5}, {0, 0}}, {{2, 2}, {0, 0}}, {{2, 3}, {0, 0}}, {{2, 0}, {0, 0}},
    {{2, 1}, {0, 0}}, {{2, 8}, {0, 0}}, {{2, 9}, {0, 0}}, {{2, 6}, {0, 0}}, {{2, 7}, {0, 0}},
};

struct NamedKey {
    int32_t code;
    const char* name;
};

// Consulted only for keys that type no visible character. A code found neither there nor here gets
// an empty name, and a stored row using such a key is refused at load.
constexpr NamedKey kKeyNames[] = {
    {1, "Escape"},     {14, "Backspace"},  {15, "Tab"},         {28, "Return"},
    {29, "Left Ctrl"}, {42, "Left Shift"}, {54, "Right Shift"}, {55, "Numpad *"},
    {56, "Left Alt"},  {57, "Space"},      {58, "Caps"},        {59, "F1"},
    {60, "F2"},        {61, "F3"},         {62, "F4"},          {63, "F5"},
    {64, "F6"},        {65, "F7"},         {66, "F8"},          {67, "F9"},
    {68, "F10"},       {69, "Num Lock"},   {70, "Scroll Lock"}, {71, "Numpad 7"},
    {72, "Numpad 8"},  {73, "Numpad 9"},   {74, "Numpad -"},    {75, "Numpad 4"},
    {76, "Numpad 5"},  {77, "Numpad 6"},   {78, "Numpad +"},    {79, "Numpad 1"},
    {80, "Numpad 2"},  {81, "Numpad 3"},   {82, "Numpad 0"},    {83, "Numpad ."},
    {87, "F11"},       {88, "F12"},        {100, "F13"},        {101, "F14"},
    {102, "F15"},      {141, "Numpad ="},  {156, "Enter"},      {157, "Right Ctrl"},
    {181, "Numpad /"}, {184, "Right Alt"}, {199, "Home"},       {200, "Up"},
    {201, "Page Up"},  {203, "Left"},      {205, "Right"},      {207, "End"},
    {208, "Down"},     {209, "Page Down"}, {210, "Insert"},     {211, "Delete"},
};

void Write(char* out, size_t outSize, const char* text) {
    if (out && outSize) std::snprintf(out, outSize, "%s", text);
}

// Reads the keyboard directly, whatever the action bindings say; without a keyboard no key counts
// as held.
bool KeyHeld(int32_t code) {
    const prKeyboard* keyboard = GetKeyboardDevice();
    return keyboard && (keyboard->keys[code] & kActionPressed);
}

}  // namespace

KeyConfigSets* GetKeyConfigSets() {
    return &gSets;
}

KeyConfigSet* KeyConfigSetAppend(int32_t count) {
    return gSets.sets.AppendNew(count);
}

// The active and previous pointers refer to elements of the array, so they are dropped before the
// elements go.
void KeyConfigSetsClear() {
    gSets.active = nullptr;
    gSets.previous = nullptr;
    gSets.sets.Clear();
}

// The sets keep their actions and bindings. With no device to read, the next update brings their
// values to 0.
void KeyConfigForgetDevices() {
    for (int32_t i = 0; i < gSets.sets.count; ++i) {
        if (KeyConfigSet* set = gSets.sets.At(i)) set->device = nullptr;
    }
}

InputAction* KeyConfigAction(KeyConfigSet* set, int32_t n) {
    return set ? set->actions.At(n) : nullptr;
}

void BindingAppend(InputAction* action, int32_t type, int32_t index) {
    if (!action) return;
    action->bindings.Append({type, index});
    action->value = 0.0f;
    action->state = 0;
}

// The device must be set before the call, because it selects the table. Both slots are filled for
// every action, which lets a stored binding later replace slot 1 in place.
void KeyConfigBuildDefaults(KeyConfigSet* set) {
    if (!set) return;
    set->actions.Clear();
    if (!set->actions.AppendNew(kInputActionCount)) return;
    const bool keyboardTable =
        !set->device || set->device == GetMouseDevice() || set->device == GetKeyboardDevice();
    const DefaultBindings* table = keyboardTable ? kKeyboardDefaults : kPadDefaults;
    for (int32_t i = 0; i < kInputActionCount; ++i) {
        InputAction* action = set->actions.At(i);
        BindingAppend(action, table[i].first.type, table[i].first.index);
        BindingAppend(action, table[i].second.type, table[i].second.index);
    }
}

void InputSetKeysIgnored(bool ignored) {
    gSets.keysIgnored = ignored ? 1 : 0;
}

// Recomputes each action from scratch. While an action is held its handled-marks survive, since
// only the pressed bit is added to them; on release the whole state returns to 0.
void ActionsUpdate(KeyConfigSet* set) {
    if (!set) return;
    prController* device = set->device;
    // An unreadable device skips the bindings but not the state step, so held actions are released
    // instead of sticking.
    const bool readable = device && device->valid && device->device;
    for (int32_t n = 0; n < set->actions.count; ++n) {
        InputAction* action = set->actions.At(n);
        if (!action) continue;
        action->value = 0.0f;
        for (int32_t b = 0; readable && b < action->bindings.count; ++b) {
            const InputBinding& binding = action->bindings.buffer[b];
            if (binding.type == kObjectNone) continue;
            // Only key bindings are silenced; buttons, axes and hats of the same action still
            // count.
            if (binding.type == kObjectKey && gSets.keysIgnored) continue;
            float v = device->GetObjectValue(binding.type, binding.index);
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
            if (v > action->value) action->value = v;
            // Alt with Enter toggles the screen mode: the action waits for release.
            if (binding.type == kObjectKey &&
                (binding.index == kKeyReturn || binding.index == kKeyPadEnter) &&
                action->value > 0.5f && KeyHeld(kKeyLeftAlt)) {
                // Set again on each frame that both keys are down. If Alt is let go first, the
                // action stays blocked until its value falls to 0.5 or less.
                action->state = kActionBlocked;
            }
        }
        // Exactly 0.5 is not pressed, so an axis has to pass its halfway point.
        const uint32_t pressed = action->value > 0.5f ? kActionPressed : 0;
        if (action->state == kActionBlocked) {
            if (!pressed) action->state = 0;
        } else if (pressed && action->state != kActionPressed) {
            action->state |= kActionPressed;
        } else {
            action->state = pressed;
        }
        // A blocked action that is still held does not refresh this time.
        if (!pressed) action->releaseTick = GetTickCount();
    }
}

void BindingDisplayName(const prController* device, int32_t type, int32_t index, char* out,
                        size_t outSize) {
    Write(out, outSize, "");
    if (!out || !outSize) return;
    // Without a device the binding is named as a pad's.
    const bool mouse = device && device == GetMouseDevice();
    // Index limits by type, 0 to 4. The type is checked before it is used as a subscript, and the
    // axis limit of 12 keeps index / 2 inside the six letters below.
    const int32_t limits[5] = {0, 256, mouse ? 6 : 12, mouse ? 8 : 32, 16};
    if (type < kObjectKey || type > kObjectHat || index < 0 || index >= limits[type]) return;
    switch (type) {
        case kObjectKey: {
            char key[64];
            KeyName(index, key, sizeof(key));
            std::snprintf(out, outSize, "%s Key", key);
            break;
        }
        case kObjectAxis: {
            // Index 9 gives 9 / 2 = 4, the second y; it is odd and at least 6, so the name is
            // "Positive y Rot".
            const char letter = "xyzxyz"[index / 2];
            const char* sign = index % 2 ? "Positive" : "Negative";
            std::snprintf(out, outSize, index >= 6 ? "%s %c Rot" : "%s %c Axis", sign, letter);
            break;
        }
        case kObjectButton:
            if (mouse) {
                std::snprintf(out, outSize, "#Icon[%d] Button", index + 540);
            } else {
                std::snprintf(out, outSize, "Button %d", index + 1);
            }
            break;
        case kObjectHat: {
            const char* directions[4] = {"Up", "Down", "Left", "Right"};
            // Four directions to a hat: index 5 is "POV 2 Down".
            std::snprintf(out, outSize, "POV %d %s", index / 4 + 1, directions[index % 4]);
            break;
        }
        default:
            break;
    }
}

uint16_t KeyToChar(int32_t code) {
    if (code < 0 || code > 255) return 0;
    // Fetched once, at the first call; a later change of layout is not noticed.
    static const HKL layout = GetKeyboardLayout(0);
    const BYTE noModifiers[256] = {};
    const UINT virtualKey = MapVirtualKeyExW(static_cast<UINT>(code), MAPVK_VSC_TO_VK, layout);
    WORD character = 0;
    // Only a count of 0 means no character. A dead key answers with a negative count and passes
    // too.
    if (ToAsciiEx(virtualKey, static_cast<UINT>(code), noModifiers, &character, 0, layout) == 0) {
        return 0;
    }
    return character;
}

void KeyName(int32_t code, char* out, size_t outSize) {
    Write(out, outSize, "");
    if (!out || !outSize || code < 0 || code > 255) return;
    const uint16_t character = KeyToChar(code);
    // The signed cast makes bytes from 128 up negative, so they go to the table along with control
    // characters and the blank. Space types 32, below 33, and is therefore named "Space".
    if (static_cast<int8_t>(character & 0xFF) >= 33) {
        const char text[2] = {static_cast<char>(character & 0xFF), 0};
        Write(out, outSize, text);
        return;
    }
    // 211 is the highest code in the table.
    if (code < 1 || code > 211) return;
    for (const NamedKey& key : kKeyNames) {
        if (key.code == code) {
            Write(out, outSize, key.name);
            return;
        }
    }
}
