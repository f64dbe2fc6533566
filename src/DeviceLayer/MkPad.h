// The pad state: the game-side view of the pad that every screen, window and scene
// manager reads: which buttons are held, pressed or released this frame, which
// auto-repeat, which crossed a long-press time, and the two analog sticks as -1..1.
// It is filled once a frame from the emulated handheld pad, before the task tree
// runs, and stays constant while the tasks read it. It also keeps the list of pad
// message functions that receive the input device's per-frame messages.
#pragma once

#include <cstdint>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"

// Button bits (those of the emulated pad's word).
inline constexpr uint32_t kMkPadUp = 0x0001;
inline constexpr uint32_t kMkPadDown = 0x0002;
inline constexpr uint32_t kMkPadLeft = 0x0004;
inline constexpr uint32_t kMkPadRight = 0x0008;

// Decide (0x1000) and cancel (0x2000), set once by MkPadInitialize.
extern uint32_t MkPadDecideMask;
extern uint32_t MkPadCancelMask;
// Raw stick byte to value: dead zone 32 around 128, then -1..1 (255 gives 95/96).
extern float MkPadStickTable[256];

// Which stick also drives the direction bits.
enum MkPadDirectionMode : int32_t {
    kMkPadDirectionsNone = 0,
    kMkPadDirectionsStick0 = 1,
    kMkPadDirectionsStick1 = 2,
};

struct MkPadTimer {
    float holdTime;  // seconds
    float countdown;
};

struct MkPadStick {
    uint8_t rawX;
    uint8_t rawY;
    float x;
    float y;
    uint32_t extra;  // nothing writes it
};

// The state of one port: a plain record, fields in the order the game has them.
struct MkPadState {
    int32_t stickDirectionMode;
    int32_t resetWord;  // 1 after Reset
    int32_t bufferIndex;
    uint32_t raw[2];       // raw button words, the current one at bufferIndex
    uint32_t repeatOwner;  // the one bit that may auto-repeat
    uint32_t held;
    uint32_t pressed;
    uint32_t repeat;
    uint32_t released;
    uint32_t longPress;
    MkPadTimer timer[32];
    float firstDelay;     // 0.3 s
    float interval;       // 0.05 s
    float longPressTime;  // 1.0 s
    // Stick 0 is the emulated pad's second (right) stick, actions 16..19; stick 1 its
    // first (left) stick, actions 12..15, which the screens use for directions.
    MkPadStick stick[2];

    uint32_t IsHeld(uint32_t mask) const { return held & mask; }
    // Pressed this frame. Asked for exactly the decide mask it also answers while a
    // list window injected a decide; for exactly the cancel mask, in a frame in
    // which the right mouse button went down.
    uint32_t IsTriggered(uint32_t mask) const;
    uint32_t IsRepeated(uint32_t mask) const { return repeat & mask; }
    uint32_t IsReleased(uint32_t mask) const { return released & mask; }
    // Stick s's x (a = 0) or y (a = 1) value; 0 for s or a from 2.
    float GetStickAxis(uint32_t s, uint32_t a) const;
    uint32_t GetStickExtra(uint32_t s) const { return s < 2 ? stick[s].extra : 0; }
    int32_t GetStickDirectionMode() const { return stickDirectionMode; }
    void SetStickDirectionMode(int32_t mode) { stickDirectionMode = mode; }
    void Reset();
    // One frame: reads the pad (dt = 1 / rate) and derives the frame's words.
    void Update(float rate, int32_t port);
};

// Runs the pad start-up, sets the masks and the stick table, makes the state of
// port 0 and hooks the message list to the input device.
void MkPadInitialize();
void MkPadUpdate(float rate, int32_t port);
void MkPadFinalize();
// The port's state; null before MkPadInitialize and for ports other than 0.
MkPadState* MkPadGetState(int32_t port);
TouchEmulation* MkPadGetTouchEmulation();
bool MkPadHasStick(uint32_t s);

// Pad message functions: (message, the user value they were added with, two values).
using MkPadMessageFunction = int32_t (*)(int32_t message, uintptr_t user, int32_t a, int32_t b);
struct MkPad_MessageFunction_Entry {
    MkPadMessageFunction function;
    uintptr_t user;
    MkPad_MessageFunction_Entry* next;
    MkPad_MessageFunction_Entry* previous;
};

// Installs MkPadBroadcastMessage as the input device's callback and empties the list.
void MkPadHookInputDevice();
// A new entry at the head; null when it cannot be allocated.
MkPad_MessageFunction_Entry* MkPadAddMessageFunction(MkPadMessageFunction function, uintptr_t user);
// 1, or -1 for null.
int32_t MkPadRemoveMessageFunction(MkPad_MessageFunction_Entry* entry);
void MkPadMessageListClear();
// Calls every entry from the head with its own user value. Always 0.
int32_t MkPadBroadcastMessage(int32_t message, uintptr_t user, int32_t a, int32_t b);
