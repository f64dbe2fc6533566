// Stand-in for the pad state until its module lands: the record that screens and
// windows read, with its accessors, and the framework's calls. The initialisation
// runs the pad start-up and each update reads the devices, but nothing fills the
// record yet; tests write its words to stand for a pad.
#pragma once

#include <cstdint>

extern uint32_t MkPadDecideMask;
extern uint32_t MkPadCancelMask;

struct MkPadTimer {
    float holdTime;
    float countdown;
};

struct MkPadStick {
    uint8_t rawX;
    uint8_t rawY;
    float x;
    float y;
    uint32_t extra;
};

struct MkPadState {
    int32_t stickDirectionMode;
    int32_t resetWord;
    int32_t bufferIndex;
    uint32_t raw[2];
    uint32_t repeatOwner;
    uint32_t held;
    uint32_t pressed;
    uint32_t repeat;
    uint32_t released;
    uint32_t longPress;
    MkPadTimer timer[32];
    float firstDelay;
    float interval;
    float longPressTime;
    MkPadStick stick[2];

    uint32_t IsHeld(uint32_t mask) const { return held & mask; }
    uint32_t IsTriggered(uint32_t mask) const { return pressed & mask; }
    uint32_t IsRepeated(uint32_t mask) const { return repeat & mask; }
    uint32_t IsReleased(uint32_t mask) const { return released & mask; }
};

void MkPadInitialize();
void MkPadUpdate(float rate, int32_t port);
void MkPadFinalize();
// The port's state; null before MkPadInitialize and for ports other than 0.
MkPadState* MkPadGetState(int32_t port);

// The mouse as a pointer on the virtual screen, until the touch emulation lands:
// the fields that screens read. Tests write them to stand for a mouse.
struct TouchEmulation {
    float x;
    float y;
    int32_t wheel;
    uint8_t held[8];
    uint8_t pressed[8];
};
TouchEmulation* GetTouchEmulation();
