// Key assignment: what the key-configuration page of the options uses. It maps the
// page's twenty list positions to actions, reads and writes bindings of the active
// key-configuration set, names them, resets everything to the defaults, switches
// the active set, and captures a new key, button, axis direction or hat direction
// for a binding: an input counts only once it goes from released to pressed after
// the capture began.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kAssignPositions = 20;
// The page's entry ids are the positions + 10.
inline constexpr int32_t kAssignEntryIdBase = 10;
// Objects of each kind that the capture can tell apart.
inline constexpr int32_t kAssignMarks = 2000;

// The action at list position 0..19, or -1.
int32_t AssignKeyAction(int32_t position);

int32_t AssignKeyGetDeviceCount();
// Makes set n active (remembering the active one as the previous) when 0 <= n < count.
void AssignKeySelectDevice(int32_t n);
// Rebuilds the sets in list order up to and including the mouse's, then makes the
// mouse's set (else set 0) active.
void AssignKeyResetAllToDefault();

// Binding slot 0 or 1 of the action at a position.
void AssignKeyGetBinding(int32_t position, int32_t slot, int32_t* type, int32_t* index);
void AssignKeySetBinding(int32_t position, int32_t slot, int32_t type, int32_t index);
// Stores the captured binding in the slot (appended when the action has fewer than
// two bindings).
void AssignKey(int32_t position, int32_t slot);

// The name of binding slot of the entry's action (entry ids 10..29; any other means
// action 0) on the active set's device; "NONE" when it has none.
char* AssignKeyGetBindingName(int32_t entryId, int32_t slot, char* out, size_t outSize);
// Whether some action of the active set already has the captured binding.
bool AssignKeyIsCapturedBound();
bool AssignKeyGetCapturedName(char* out, size_t outSize);

// Marks every input as held: each must be released before it can be captured.
void AssignKeyBeginCapture();
// Once a frame while the page waits: true once an input was captured. Every action
// of the active set is held back until its inputs are released.
bool AssignKeyPollCapture();
