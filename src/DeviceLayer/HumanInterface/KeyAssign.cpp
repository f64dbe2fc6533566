/*
 * Reads and changes the bindings of the active key set for a list of positions, and captures a
 * newly pressed control to bind. kPositionActions turns a position into an action number. A
 * capture starts with AssignKeyBeginCapture and is polled until AssignKeyPollCapture returns true;
 * the result stays in gCapture, where AssignKey, the bound test and the name query read it.
 * Selecting a device changes the active set that these calls work on.
 */
#include "DeviceLayer/HumanInterface/KeyAssign.h"

#include <cstdio>
#include <cstring>

#include "DeviceLayer/HumanInterface/KeyBindings.h"
#include "platform/base/DebugPrint.h"

namespace {

// List position to action: the first stick, the second stick, the directions, then
// the buttons 0x4000, 0x8000, decide, cancel, the shoulders, 0x20 and 0x10.
constexpr int32_t kPositionActions[kAssignPositions] = {12, 13, 14, 15, 16, 17, 18, 19, 0, 1,
                                                        2,  3,  6,  7,  4,  5,  10, 11, 8, 9};

// The marks tell a press made during the capture from a control that was already down.
struct Capture {
    InputBinding captured;
    uint8_t buttons[kAssignMarks];  // 1: held when the capture began, not yet released
    uint8_t axes[kAssignMarks];
    uint8_t hats[kAssignMarks];
};
Capture gCapture = {};

// The action at a position of the active set, or null after the position's or the
// slot's diagnostic.
InputAction* ActionAt(int32_t position, int32_t slot) {
    if (position < 0 || position >= kAssignPositions) {
        DebugPrint("AssignKey: 0>cursol_position || %d<=cursol_position\n", kAssignPositions);
        return nullptr;
    }
    if (slot < 0 || slot > 1) {
        DebugPrint("AssignKey: 0>binding || 1<binding\n");
        return nullptr;
    }
    return KeyConfigAction(GetKeyConfigSets()->active, kPositionActions[position]);
}

void ReplaceBinding(InputAction* action, int32_t slot, const InputBinding& binding) {
    InputBinding* stored = action->bindings.At(slot);
    if (!stored) return;
    *stored = binding;
    // The value and state came from the old binding, so they are reset rather than carried over to
    // the new one.
    action->value = 0.0f;
    action->state = 0;
}

void Write(char* out, size_t outSize, const char* text) {
    if (out && outSize) std::snprintf(out, outSize, "%s", text);
}

const prController* ActiveDevice() {
    const KeyConfigSet* set = GetKeyConfigSets()->active;
    return set ? set->device : nullptr;
}

// Scans count objects of one kind: an active one whose mark is clear is captured (a
// later one overriding), an inactive one clears its mark.
void ScanObjects(prController* device, int32_t type, int32_t count,
                 uint8_t (&marks)[kAssignMarks]) {
    for (int32_t index = 0; index < count && index < kAssignMarks; ++index) {
        // A held object whose mark is still set is passed over and keeps the mark, so it must fall
        // to 0.5 or below once before it can be captured. Objects from kAssignMarks on have no
        // mark and are not scanned.
        if (device->GetObjectValue(type, index) > 0.5f) {
            if (!marks[index]) gCapture.captured = {type, index};
        } else {
            marks[index] = 0;
        }
    }
}

}  // namespace

int32_t AssignKeyAction(int32_t position) {
    return position >= 0 && position < kAssignPositions ? kPositionActions[position] : -1;
}

int32_t AssignKeyGetDeviceCount() {
    return GetKeyConfigSets()->sets.count;
}

void AssignKeySelectDevice(int32_t n) {
    KeyConfigSets* sets = GetKeyConfigSets();
    if (n < 0 || n >= sets->sets.count) return;
    // The old set must be saved before active is overwritten. A number out of range changes
    // neither pointer.
    sets->previous = sets->active;
    sets->active = sets->sets.At(n);
}

void AssignKeyResetAllToDefault() {
    KeyConfigSets* sets = GetKeyConfigSets();
    KeyConfigSet* mouseSet = nullptr;
    for (int32_t i = 0; i < sets->sets.count && !mouseSet; ++i) {
        KeyConfigSet* set = sets->sets.At(i);
        KeyConfigBuildDefaults(set);
        if (set->device && set->device == GetMouseDevice()) mouseSet = set;
    }
    // With no sets there is nothing to make active, so both pointers stay as they were.
    if (sets->sets.count == 0) return;
    sets->previous = sets->active;
    sets->active = mouseSet ? mouseSet : sets->sets.At(0);
}

// The outputs are left untouched when the position or slot is refused or the slot has no binding,
// so a caller should preset them. Either pointer may be null.
void AssignKeyGetBinding(int32_t position, int32_t slot, int32_t* type, int32_t* index) {
    InputAction* action = ActionAt(position, slot);
    const InputBinding* binding = action ? action->bindings.At(slot) : nullptr;
    if (!binding) return;
    if (type) *type = binding->type;
    if (index) *index = binding->index;
}

void AssignKeySetBinding(int32_t position, int32_t slot, int32_t type, int32_t index) {
    if (InputAction* action = ActionAt(position, slot)) ReplaceBinding(action, slot, {type, index});
}

void AssignKey(int32_t position, int32_t slot) {
    InputAction* action = ActionAt(position, slot);
    if (!action) return;
    // With two bindings present, slot picks the one to replace. With fewer, the captured control
    // is appended and slot is only range-checked: given one binding, even slot 0 leads to an
    // append.
    if (action->bindings.count >= 2) {
        ReplaceBinding(action, slot, gCapture.captured);
    } else {
        BindingAppend(action, gCapture.captured.type, gCapture.captured.index);
    }
    DebugPrint("AssignKey: SetBinding action=%d, type=%d, offset=%d\n", kPositionActions[position],
               gCapture.captured.type, gCapture.captured.index);
}

char* AssignKeyGetBindingName(int32_t entryId, int32_t slot, char* out, size_t outSize) {
    if (!out || !outSize) return out;
    const int32_t position = entryId - kAssignEntryIdBase;
    // An id outside the list falls back to action 0 instead of failing; position 8 also maps to
    // action 0.
    const int32_t action =
        position >= 0 && position < kAssignPositions ? kPositionActions[position] : 0;
    const InputAction* record = KeyConfigAction(GetKeyConfigSets()->active, action);
    const InputBinding* binding = record ? record->bindings.At(slot) : nullptr;
    // Emptied first, so that a missing action or an empty slot ends in the "NONE" below.
    out[0] = 0;
    if (binding) BindingDisplayName(ActiveDevice(), binding->type, binding->index, out, outSize);
    if (!out[0]) Write(out, outSize, "NONE");
    return out;
}

bool AssignKeyIsCapturedBound() {
    KeyConfigSet* set = GetKeyConfigSets()->active;
    if (!set) return false;
    // Searches the whole active set, not just one position, so a control already used by another
    // action is found.
    for (int32_t a = 0; a < set->actions.count; ++a) {
        const InputAction* action = set->actions.At(a);
        for (int32_t b = 0; b < action->bindings.count; ++b) {
            if (action->bindings.buffer[b] == gCapture.captured) return true;
        }
    }
    return false;
}

bool AssignKeyGetCapturedName(char* out, size_t outSize) {
    if (out && outSize) {
        BindingDisplayName(ActiveDevice(), gCapture.captured.type, gCapture.captured.index, out,
                           outSize);
    }
    // True even when out is null or has no room, so the result does not tell whether a name was
    // written.
    return true;
}

void AssignKeyBeginCapture() {
    // Takes the key triggers already waiting, so that a press from before the capture is not read
    // as the new binding.
    for (int32_t code = 0; code < 256; ++code)
        KeyTakeTrigger(code);
    // Every mark starts set, whether or not the object is held. The first poll clears those at
    // rest, so a pad object can be captured from the second poll on.
    std::memset(gCapture.buttons, 1, sizeof(gCapture.buttons));
    std::memset(gCapture.axes, 1, sizeof(gCapture.axes));
    std::memset(gCapture.hats, 1, sizeof(gCapture.hats));
    gCapture.captured = {kObjectNone, 0};
}

bool AssignKeyPollCapture() {
    KeyConfigSet* set = GetKeyConfigSets()->active;
    prController* device = set ? set->device : nullptr;
    // A pad's own objects first: buttons, then axis directions, then hat directions.
    if (device && device != GetMouseDevice()) {
        ScanObjects(device, kObjectButton, device->GetButtonCount(), gCapture.buttons);
        // An axis counts as two objects and a hat as four, one a direction: 6 axes are scanned as
        // indices 0 to 11.
        ScanObjects(device, kObjectAxis, 2 * device->GetAxisCount(), gCapture.axes);
        ScanObjects(device, kObjectHat, 4 * device->GetPovCount(), gCapture.hats);
    }
    // Then the keys: the first newly pressed one that has a name wins.
    for (int32_t code = 0; code < 256; ++code) {
        if (!KeyTakeTrigger(code)) continue;
        char name[64];
        KeyName(code, name, sizeof(name));
        // A key without a name is skipped, but its trigger has been taken all the same.
        if (!name[0]) continue;
        // This overwrites a pad object found in the same poll. Stopping here leaves the triggers
        // of higher codes for a later poll.
        gCapture.captured = {kObjectKey, code};
        break;
    }
    if (set) {
        // Done on every poll, captured or not, so each action of the set is marked blocked while
        // the capture is being polled.
        for (int32_t a = 0; a < set->actions.count; ++a)
            set->actions.At(a)->state = kActionBlocked;
    }
    // Stays true on later polls until AssignKeyBeginCapture resets the type.
    return gCapture.captured.type != kObjectNone;
}
