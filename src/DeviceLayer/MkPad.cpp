/*
 * Turns raw pad reads into per-frame button edges, auto-repeat, long presses and scaled stick
 * values, and passes input device messages on to a list of registered functions. MkPadInitialize
 * builds the stick table and the port 0 state that Update relies on. It also empties the message
 * list, so functions are added after it. Each Update compares the new button word with the
 * previous one, then advances one timer per bit.
 */
#include "DeviceLayer/MkPad.h"

#include <cmath>
#include <new>

#include "DeviceLayer/AllocHooks.h"
#include "DeviceLayer/HumanInterface/HumanInterfaceDevice.h"
#include "DeviceLayer/HumanInterface/KeyConfig.h"

uint32_t MkPadDecideMask = 0;
uint32_t MkPadCancelMask = 0;
float MkPadStickTable[256];

namespace {

constexpr int32_t kStickDeadZone = 32;
// Raw stick bytes at or beyond these drive a direction.
constexpr uint8_t kStickLow = 79;
// Both limits lie outside the dead zone, so a stick that drives a direction has a nonzero table
// value: 79 gives -17/96 and 176 gives 16/96.
constexpr uint8_t kStickHigh = 176;

MkPadState* gPort0 = nullptr;
MkPad_MessageFunction_Entry* gMessageHead = nullptr;

// Maps a stick byte to about -1 to 1, with 128 as centre. With a zone of 32, bytes 96 to 160 give
// zero, 0 gives -1 and 255 gives 95/96.
void BuildStickTable(int32_t zone) {
    for (int32_t r = 0; r < 256; ++r) {
        const int32_t d = std::abs(r - 128) - zone;
        const float value = d < 0 ? 0.0f : static_cast<float>(d) / static_cast<float>(128 - zone);
        MkPadStickTable[r] = r < 128 ? -value : value;
    }
}

}  // namespace

uint32_t MkPadState::IsTriggered(uint32_t mask) const {
    const TouchEmulation* touch = GetTouchEmulation();
    // Touch and mouse input count only when the caller asks for exactly the decide or cancel mask;
    // a mask with further bits sees the pad alone.
    if (mask == MkPadDecideMask && touch->injectedDecide) return MkPadDecideMask;
    if (mask == MkPadCancelMask && touch->pressed[kMouseRight]) return MkPadCancelMask;
    return pressed & mask;
}

float MkPadState::GetStickAxis(uint32_t s, uint32_t a) const {
    if (s >= 2 || a >= 2) return 0.0f;
    return a == 0 ? stick[s].x : stick[s].y;
}

void MkPadState::Reset() {
    raw[0] = raw[1] = 0;
    repeatOwner = 0;
    held = pressed = repeat = released = longPress = 0;
    for (MkPadTimer& t : timer)
        t = {0.0f, 0.0f};
    for (MkPadStick& s : stick) {
        // 0x7F falls inside the dead zone, so it agrees with the zeroed axes.
        s.rawX = s.rawY = 0x7F;
        s.x = s.y = 0.0f;
    }
    resetWord = 1;
}

void MkPadState::Update(float rate, int32_t port) {
    const float dt = 1.0f / rate;
    // Cleared at the start of the frame, so an injected decide lasts until the next Update.
    GetTouchEmulation()->injectedDecide = 0;
    // The two raw slots swap roles: c takes this frame's buttons and p still holds the last
    // frame's.
    bufferIndex ^= 1;
    const int32_t c = bufferIndex;
    const int32_t p = c ^ 1;

    PadRead(port);
    raw[c] = PadGetHeld(port);
    PadGetLeftStick(port, &stick[1].rawX, &stick[1].rawY);
    PadGetRightStick(port, &stick[0].rawX, &stick[0].rawY);
    for (MkPadStick& s : stick) {
        s.x = MkPadStickTable[s.rawX];
        s.y = MkPadStickTable[s.rawY];
    }

    // A stick may drive the directions, and its deflection speeds the repeat.
    float f = 1.0f;
    if (stickDirectionMode == kMkPadDirectionsStick0 ||
        stickDirectionMode == kMkPadDirectionsStick1) {
        // The mode less one is the stick's index, so the mode constants must keep that offset.
        const MkPadStick& s = stick[stickDirectionMode - 1];
        const bool xDeflected = s.rawX <= kStickLow || s.rawX >= kStickHigh;
        const bool yDeflected = s.rawY <= kStickLow || s.rawY >= kStickHigh;
        if (s.rawX <= kStickLow) raw[c] |= kMkPadLeft;
        if (s.rawX >= kStickHigh) raw[c] |= kMkPadRight;
        if (s.rawY <= kStickLow) raw[c] |= kMkPadUp;
        if (s.rawY >= kStickHigh) raw[c] |= kMkPadDown;
        if (xDeflected) f = std::fabs(s.x);
        // With both axes deflected the factors multiply, so 0.5 on each gives 0.25 and a slower
        // repeat.
        if (yDeflected) f = std::fabs(s.y) * f;
    }

    held = raw[c];
    const uint32_t changed = raw[c] ^ raw[p];
    pressed = raw[c] & changed;
    released = ~raw[c] & changed;
    const uint32_t both = raw[c] & raw[p];
    // The owner is the one bit allowed to repeat. It loses that role once it is no longer held,
    // and the loop below gives it to the highest bit that is down.
    repeatOwner &= both;

    uint32_t longBefore = 0;
    for (int32_t bit = 0; bit < 32; ++bit) {
        if (timer[bit].holdTime > longPressTime) longBefore |= 1u << bit;
    }
    // In double, stored as float: 0.05 then comes out as 0.05 and a held button
    // repeats every 3 frames at 60 frames a second.
    const double delay = firstDelay;
    // Full deflection gives the plain interval and less moves it towards the first delay: with
    // 0.3, 0.05 and f at 0.5 the reload is 0.175 seconds.
    const float reload = static_cast<float>(delay - (delay - double{interval}) * double{f});

    for (int32_t bit = 31; bit >= 0; --bit) {
        const uint32_t mask = 1u << bit;
        MkPadTimer& t = timer[bit];
        if (pressed & mask) {
            if (repeatOwner == 0) repeatOwner = mask;
            t.holdTime = 0.0f;
            t.countdown = firstDelay;
            // The owner's repeat bit is also set on the press itself, so a caller reading only
            // repeat sees the first press.
            repeat = repeatOwner == mask ? repeat | mask : repeat & ~mask;
        } else if (both & mask) {
            if (repeatOwner == 0) repeatOwner = mask;
            t.holdTime += dt;
            t.countdown -= dt;
            if (t.countdown < 0.0f) {
                repeat = repeatOwner == mask ? repeat | mask : repeat & ~mask;
                t.countdown = reload;
            } else {
                repeat &= ~mask;
            }
        } else {
            t.holdTime = t.countdown = 0.0f;
            repeat &= ~mask;
        }
    }

    uint32_t longAfter = 0;
    for (int32_t bit = 0; bit < 32; ++bit) {
        if (timer[bit].holdTime > longPressTime) longAfter |= 1u << bit;
    }
    // Marks a bit only in the frame its hold time passes the limit. A release also changes the
    // comparison, by zeroing the timer, and the mask with raw[c] drops it.
    longPress = (longAfter ^ longBefore) & raw[c];
}

void MkPadInitialize() {
    if (stmCtrlSetSamplingMode() < 0) return;
    MkPadDecideMask = kPadDecide;
    MkPadCancelMask = kPadCancel;
    BuildStickTable(kStickDeadZone);
    if (!gPort0) {
        void* memory = LibAlloc(sizeof(MkPadState), 0, __LINE__, "MkPadState");
        if (!memory) return;
        gPort0 = new (memory) MkPadState{};
    }
    gPort0->bufferIndex = 0;
    gPort0->Reset();
    gPort0->firstDelay = 0.3f;
    gPort0->interval = 0.05f;
    gPort0->longPressTime = 1.0f;
    gPort0->stickDirectionMode = kMkPadDirectionsNone;
    MkPadHookInputDevice();
}

void MkPadUpdate(float rate, int32_t port) {
    if (MkPadState* state = MkPadGetState(port)) state->Update(rate, port);
}

void MkPadFinalize() {
    MkPadMessageListClear();
    if (gPort0) LibFree(gPort0);
    gPort0 = nullptr;
}

MkPadState* MkPadGetState(int32_t port) {
    return port == 0 ? gPort0 : nullptr;
}

TouchEmulation* MkPadGetTouchEmulation() {
    return GetTouchEmulation();
}

bool MkPadHasStick(uint32_t s) {
    return s < 2;
}

void MkPadHookInputDevice() {
    HIDSetCallback(MkPadBroadcastMessage, 0);
    gMessageHead = nullptr;
}

MkPad_MessageFunction_Entry* MkPadAddMessageFunction(MkPadMessageFunction function,
                                                     uintptr_t user) {
    void* memory =
        LibAlloc(sizeof(MkPad_MessageFunction_Entry), 0, __LINE__, "MkPad_MessageFunction_Entry");
    if (!memory) return nullptr;
    // New entries go in at the head, so the latest added is called first, and one added during a
    // broadcast waits for the next message.
    auto* entry = new (memory) MkPad_MessageFunction_Entry{function, user, gMessageHead, nullptr};
    if (gMessageHead) gMessageHead->previous = entry;
    gMessageHead = entry;
    return entry;
}

int32_t MkPadRemoveMessageFunction(MkPad_MessageFunction_Entry* entry) {
    if (!entry) return -1;
    if (entry->previous) {
        entry->previous->next = entry->next;
    } else if (gMessageHead == entry) {
        gMessageHead = entry->next;
    }
    if (entry->next) entry->next->previous = entry->previous;
    LibFree(entry);
    return 1;
}

void MkPadMessageListClear() {
    while (gMessageHead)
        MkPadRemoveMessageFunction(gMessageHead);
}

int32_t MkPadBroadcastMessage(int32_t message, uintptr_t, int32_t a, int32_t b) {
    for (MkPad_MessageFunction_Entry* entry = gMessageHead; entry;) {
        // The function may remove its own entry.
        MkPad_MessageFunction_Entry* next = entry->next;
        if (entry->function) entry->function(message, entry->user, a, b);
        entry = next;
    }
    return 0;
}
