#include "DeviceLayer/HumanInterface/KeyConfig.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/IniFile.h"
#include "platform/base/DebugPrint.h"
#include "platform/base/TextConvert.h"
#include "platform/win32/Win32Thread.h"

namespace {

// Settings texts are read into 256 units at most.
constexpr size_t kValueChars = 256;
constexpr size_t kSectionChars = 300;

PadSample gSample = {0, 127, 127, 127, 127};

// The pad bit of each of actions 0..11.
constexpr uint32_t kActionBits[12] = {kPadUp,     kPadDown,   kPadLeft,         kPadRight,
                                      kPadDecide, kPadCancel, 0x4000,           0x8000,
                                      0x0020,     0x0010,     kPadShoulderLeft, kPadShoulderRight};

// The stick axes: positive action, negative action.
struct AxisActions {
    int32_t positive;
    int32_t negative;
};
constexpr AxisActions kFirstX = {15, 14};
constexpr AxisActions kFirstY = {12, 13};
constexpr AxisActions kSecondX = {19, 18};
constexpr AxisActions kSecondY = {16, 17};

// Narrow ASCII to UTF-16 (the GUID texts and key names here are ASCII, for which
// the code-page conversion is this).
void Widen(const char* text, char16_t* out, size_t outChars) {
    size_t i = 0;
    for (; text[i] && i + 1 < outChars; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    out[i] = 0;
}

void InputKey(int32_t action, char16_t (&out)[16]) {
    char key[16];
    std::snprintf(key, sizeof(key), "Input%02d", action);
    Widen(key, out, 16);
}

// Reads a stored row: two or four comma-separated decimal numbers of 32 bits, as
// "%d,%d" or "%d,%d,%d,%d" writes them (blanks around a number allowed), into
// numbers (left as they are past the last one). Anything else (too few or too many
// numbers, a number beyond 32 bits, other characters) answers false.
bool ReadRow(const char16_t* text, int32_t (&numbers)[4]) {
    auto skipBlanks = [](const char16_t* at) {
        while (*at == u' ' || *at == u'\t')
            ++at;
        return at;
    };
    int read = 0;
    const char16_t* at = text;
    while (true) {
        at = skipBlanks(at);
        bool negative = false;
        if (*at == u'+' || *at == u'-') negative = *at++ == u'-';
        if (*at < u'0' || *at > u'9') return false;
        int64_t value = 0;
        for (; *at >= u'0' && *at <= u'9'; ++at) {
            value = value * 10 + (*at - u'0');
            if (value > int64_t{INT32_MAX} + 1) return false;
        }
        if (negative) value = -value;
        if (value > INT32_MAX) return false;
        numbers[read++] = static_cast<int32_t>(value);
        at = skipBlanks(at);
        if (*at != u',' || read == 4) break;
        ++at;
    }
    return *at == 0 && (read == 2 || read == 4);
}

// Whether a stored (type, index) may replace a binding of the set's device: -1 leaves
// the binding as it is, (0, 0) binds nothing, and the others name a key, axis
// direction, button or hat direction that kind of device has. A key is one that has a
// name, as the key assignment takes only such keys: a code no key has (0, or one past
// the named ones) would leave the action on nothing a player can press.
bool StoredBindingUsable(const prController* device, int32_t type, int32_t index) {
    if (type == -1) return true;
    if (type == kObjectNone) return index == 0;
    if (type < kObjectKey || type > kObjectHat || !device->ObjectInRange(type, index)) return false;
    if (type != kObjectKey) return true;
    char name[64];
    KeyName(index, name, sizeof(name));
    return name[0] != 0;
}

// A row that names no key is refused whole, so that its action keeps both defaults
// (a row cut to a key type without its key would leave decide or cancel bound to
// nothing, and the player without a way on); the player is told which row it was.
void ReportRefusedRow(const char16_t* section, const char16_t* key, const char16_t* value) {
    std::fprintf(stderr,
                 "settings: [%s] %s = \"%s\" names no key or button; the action keeps its "
                 "default keys\n",
                 Utf16ForMessage(section).c_str(), Utf16ForMessage(key).c_str(),
                 Utf16ForMessage(value).c_str());
}

bool SameText(const char16_t* a, const char16_t* b) {
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    for (; *a && *b; ++a, ++b) {
        if (fold(*a) != fold(*b)) return false;
    }
    return *a == *b;
}

void ReplaceBinding(InputAction* action, int32_t slot, int32_t type, int32_t index) {
    InputBinding* binding = action->bindings.At(slot);
    if (!binding) return;
    *binding = {type, index};
    action->value = 0.0f;
    action->state = 0;
}

void ApplyStoredBindings(KeyConfigSet* set) {
    char16_t section[kSectionChars];
    if (!KeyConfigSectionName(set, section, kSectionChars)) return;
    for (int32_t i = 0; i < kInputActionCount; ++i) {
        InputAction* action = KeyConfigAction(set, i);
        if (!action) continue;
        char16_t key[16];
        InputKey(i, key);
        char16_t value[kValueChars];
        IniReadString(section, key, u"-1,-1,-1,-1", value, kValueChars, IniGetFilePath());
        int32_t numbers[4] = {-1, -1, -1, -1};
        if (!ReadRow(value, numbers) ||
            !StoredBindingUsable(set->device, numbers[0], numbers[1]) ||
            !StoredBindingUsable(set->device, numbers[2], numbers[3])) {
            ReportRefusedRow(section, key, value);
            set->refusedRows |= 1u << i;
            continue;
        }
        if (numbers[0] != -1) ReplaceBinding(action, 0, numbers[0], numbers[1]);
        if (numbers[2] != -1) ReplaceBinding(action, 1, numbers[2], numbers[3]);
    }
}

void ChooseActiveSet() {
    KeyConfigSets* sets = GetKeyConfigSets();
    sets->active = sets->sets.At(0);
    char16_t stored[kValueChars];
    IniReadString(u"System", u"Controller", u"", stored, kValueChars, IniGetFilePath());
    if (!stored[0]) return;
    for (int32_t i = 0; i < sets->sets.count; ++i) {
        char16_t section[kSectionChars];
        if (KeyConfigSectionName(sets->sets.At(i), section, kSectionChars) &&
            SameText(section, stored)) {
            sets->active = sets->sets.At(i);
            return;
        }
    }
}

// An action's share of a stick axis, -32767..32767.
int32_t AxisValue(KeyConfigSet* set, AxisActions actions) {
    int32_t axis = 0;
    const int32_t sides[2] = {actions.positive, actions.negative};
    for (int side = 0; side < 2; ++side) {
        const InputAction* action = KeyConfigAction(set, sides[side]);
        if (!action || !(action->value > 0.01f)) continue;
        const float s = action->value > 0.75f ? 1.0f : action->value / 0.75f;
        axis = static_cast<int32_t>(s * (side == 0 ? 32767.0f : -32767.0f));
    }
    return axis;
}

uint8_t StickX(int32_t axis) {
    return static_cast<uint8_t>((axis + 32768) >> 8);
}
uint8_t StickY(int32_t axis) {
    return static_cast<uint8_t>(255 - ((axis + 32768) >> 8));
}

// The texts of the rows of one set being written.
struct SetRows {
    char16_t section[kSectionChars];
    char16_t keys[kInputActionCount][16];
    char16_t values[kInputActionCount][64];
};

// The entries of the set's actions whose bit is in `actions`: "%d,%d,%d,%d" of both
// bindings, "%d,%d" of binding 0 when the action has only one.
void AddRows(KeyConfigSet* set, uint32_t actions, SetRows* text, std::vector<IniEntry>* entries) {
    if (!KeyConfigSectionName(set, text->section, kSectionChars)) return;
    for (int32_t i = 0; i < kInputActionCount; ++i) {
        const InputAction* action = KeyConfigAction(set, i);
        if (!action || !(actions & (1u << i))) continue;
        char row[64];
        const InputBinding* first = action->bindings.At(0);
        const InputBinding* second = action->bindings.At(1);
        if (!first) {
            std::snprintf(row, sizeof(row), "-1,-1,-1,-1");
        } else if (!second) {
            std::snprintf(row, sizeof(row), "%d,%d", first->type, first->index);
        } else {
            std::snprintf(row, sizeof(row), "%d,%d,%d,%d", first->type, first->index,
                          second->type, second->index);
        }
        InputKey(i, text->keys[i]);
        Widen(row, text->values[i], 64);
        entries->push_back({text->section, text->keys[i], text->values[i]});
    }
}

}  // namespace

bool KeyConfigSectionName(const KeyConfigSet* set, char16_t* out, size_t outChars) {
    if (!out || outChars == 0) return false;
    out[0] = 0;
    if (!set || !set->device) return false;
    char section[kSectionChars];
    std::snprintf(section, sizeof(section), "Controller %s", set->device->guidTextLoad);
    Widen(section, out, outChars);
    return true;
}

void KeyConfigLoad() {
    KeyConfigSetsClear();
    InputSystem* input = GetInputSystem();
    for (int32_t i = 0; i < input->devices.count; ++i) {
        prController* device = input->devices.At(i);
        if (!device || device == GetKeyboardDevice()) continue;
        KeyConfigSet* set = KeyConfigSetAppend(1);
        if (!set) continue;
        set->device = device;
        KeyConfigBuildDefaults(set);
    }
    KeyConfigSets* sets = GetKeyConfigSets();
    for (int32_t i = 0; i < sets->sets.count; ++i)
        ApplyStoredBindings(sets->sets.At(i));
    ChooseActiveSet();
}

void KeyConfigSave() {
    KeyConfigSets* sets = GetKeyConfigSets();
    KeyConfigSet* active = sets->active;
    char16_t controller[kSectionChars];
    if (!KeyConfigSectionName(active, controller, kSectionChars)) return;
    // The file is written once, with the controller's name and every binding; it is
    // rewritten at every start, and one store a value cost the start-up a write (and
    // its flush to disk) per action. A row refused at the load in another device's
    // section goes back with the defaults its action kept, so that the file says what
    // the game plays with and the next start names it no more.
    std::vector<SetRows> rows(static_cast<size_t>(sets->sets.count));
    std::vector<IniEntry> entries;
    entries.push_back({u"System", u"Controller", controller});
    for (int32_t s = 0; s < sets->sets.count; ++s) {
        KeyConfigSet* set = sets->sets.At(s);
        if (!set) continue;
        const uint32_t written = set == active ? ~0u : set->refusedRows;
        if (written != 0) AddRows(set, written, &rows[static_cast<size_t>(s)], &entries);
    }
    if (!IniWriteStrings(entries.data(), entries.size(), IniGetFilePath())) return;
    for (int32_t s = 0; s < sets->sets.count; ++s)
        if (KeyConfigSet* set = sets->sets.At(s)) set->refusedRows = 0;
}

void PadEmulationReset() {
    gSample = {0, 127, 127, 127, 127};
}

int32_t PadRead(int32_t) {
    InputDevicesUpdate();
    KeyConfigSet* set = GetKeyConfigSets()->active;
    if (set) {
        ActionsUpdate(set);
        uint32_t buttons = 0;
        for (int32_t i = 0; i < 12; ++i) {
            const InputAction* action = KeyConfigAction(set, i);
            if (action && (action->state & kActionPressed)) buttons |= kActionBits[i];
        }
        gSample.buttons = buttons;
    } else {
        gSample.buttons = 0;
    }
    gSample.lx = StickX(AxisValue(set, kFirstX));
    gSample.ly = StickY(AxisValue(set, kFirstY));
    gSample.rx = StickX(AxisValue(set, kSecondX));
    gSample.ry = StickY(AxisValue(set, kSecondY));
    TouchEmulationUpdate();
    return 1;
}

uint32_t PadGetHeld(int32_t) {
    return gSample.buttons;
}

void PadGetLeftStick(int32_t, uint8_t* x, uint8_t* y) {
    if (x) *x = gSample.lx;
    if (y) *y = gSample.ly;
}

void PadGetRightStick(int32_t, uint8_t* x, uint8_t* y) {
    if (x) *x = gSample.rx;
    if (y) *y = gSample.ry;
}

int32_t stmCtrlSetSamplingMode() {
    DebugPrint("%08lX:FUNC:%s\r\n", static_cast<unsigned long>(GetCurrentThreadId()),
               "stmCtrlSetSamplingMode");
    InputDevicesCreate();
    PadEmulationReset();
    KeyConfigLoad();
    KeyConfigSave();
    return 0;
}
