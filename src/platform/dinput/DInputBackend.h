// Where the DirectInput stand-in's devices get their input: the system keyboard
// and mouse, and the pads present. The SDL backend serves the game; tests install
// a backend of their own to play any device without hardware.
#pragma once

#include "platform/dinput/DInput.h"

// Bits of DInputPadInfo::axes: which axes of DIJOYSTATE a pad has, in its order
// (X, Y, Z, Rx, Ry, Rz, then the two sliders).
constexpr uint32_t kDInputAxisSlots = 8;

// Axis slot 0..7 of a state.
inline LONG& DInputAxisSlot(DIJOYSTATE& state, uint32_t slot) {
    LONG* const axes[kDInputAxisSlots] = {&state.lX,           &state.lY,          &state.lZ,
                                          &state.lRx,          &state.lRy,         &state.lRz,
                                          &state.rglSlider[0], &state.rglSlider[1]};
    return *axes[slot % kDInputAxisSlots];
}

struct DInputPadInfo {
    GUID instance;
    GUID product;
    DWORD devType;  // DI8DEVTYPE_GAMEPAD or DI8DEVTYPE_JOYSTICK
    char16_t name[260];
    uint32_t axes;     // bit i: axis slot i is present
    uint32_t buttons;  // at most 32
    uint32_t hats;     // at most 4
};

class DInputBackend {
public:
    virtual ~DInputBackend() = default;
    // Whether input meant for this window (null: the game has none) may be read:
    // the window has the focus.
    virtual bool HasFocus(HWND window) = 0;
    // Lists the pads present now and answers how many there are.
    virtual uint32_t RefreshPads() = 0;
    // Pad i of the last refresh; false when there is none.
    virtual bool GetPad(uint32_t index, DInputPadInfo* info) = 0;
    // The state of a pad with axes 0..65536, hats in hundredths of a degree
    // (kDiPovCentred centred) and 0x80 for held buttons; false when it is gone.
    virtual bool ReadPad(const GUID& instance, DIJOYSTATE* state) = 0;
    // The 256 key bytes by key code, 0x80 held.
    virtual void ReadKeyboard(BYTE keys[256]) = 0;
    // The mouse's motion and wheel (120 a notch) since the last read, and its five
    // buttons (left, right, middle, X1, X2) as 0x80 when held.
    virtual void ReadMouse(DIMOUSESTATE2* state) = 0;
};

// The backend in use: SDL's unless a test installed another (null gives SDL's back).
DInputBackend* DInputGetBackend();
void DInputSetBackend(DInputBackend* backend);
