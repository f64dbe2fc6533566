// Devices without hardware: a backend for the DirectInput stand-in whose keyboard,
// mouse, pads and focus a test sets directly. Installed for the life of the object.
#pragma once

#include <cstring>
#include <vector>

#include "platform/dinput/DInputBackend.h"

class FakeInputBackend final : public DInputBackend {
public:
    struct Pad {
        DInputPadInfo info;
        DIJOYSTATE state;
        bool attached;
    };

    FakeInputBackend() { DInputSetBackend(this); }
    // Clears the backend instead of restoring an earlier one, so two of these must not overlap.
    ~FakeInputBackend() override { DInputSetBackend(nullptr); }
    FakeInputBackend(const FakeInputBackend&) = delete;
    FakeInputBackend& operator=(const FakeInputBackend&) = delete;

    // A pad with its instance GUID numbered by `id`, all axes centred.
    Pad& AddPad(uint32_t id, uint32_t axes, uint32_t buttons, uint32_t hats,
                DWORD type = DI8DEVTYPE_GAMEPAD) {
        Pad pad{};
        // Only the first field varies: id 2 gives 0x0300A002. Pads sharing an id would share a
        // GUID.
        pad.info.instance = {0x0300A000 + id, 0x045E, 0x028E, {1, 2, 3, 4, 5, 6, 7, 8}};
        pad.info.product = pad.info.instance;
        pad.info.devType = type;
        std::memcpy(pad.info.name, u"Fake pad", sizeof(u"Fake pad"));
        pad.info.axes = axes;
        pad.info.buttons = buttons;
        pad.info.hats = hats;
        pad.state.lX = pad.state.lY = pad.state.lZ = 32768;
        pad.state.lRx = pad.state.lRy = pad.state.lRz = 32768;
        // A zeroed hat would read as pushed up, since POV angles count from north.
        for (DWORD& pov : pad.state.rgdwPOV)
            pov = kDiPovCentred;
        pad.attached = true;
        pads.push_back(pad);
        // Another AddPad may move the vector's storage, so use this reference before adding more.
        return pads.back();
    }

    bool HasFocus(HWND) override { return focus; }
    uint32_t RefreshPads() override {
        // Indexes count attached pads only: with the first of two detached, the second is listed
        // at 0.
        listed.clear();
        for (const Pad& pad : pads) {
            if (pad.attached) listed.push_back(pad.info);
        }
        return static_cast<uint32_t>(listed.size());
    }
    bool GetPad(uint32_t index, DInputPadInfo* info) override {
        if (index >= listed.size()) return false;
        *info = listed[index];
        return true;
    }
    bool ReadPad(const GUID& instance, DIJOYSTATE* state) override {
        for (const Pad& pad : pads) {
            // A detached pad fails here at once, even while still listed.
            if (pad.info.instance == instance && pad.attached) {
                *state = pad.state;
                return true;
            }
        }
        return false;
    }
    void ReadKeyboard(BYTE out[256]) override { std::memcpy(out, keys, 256); }
    void ReadMouse(DIMOUSESTATE2* out) override {
        *out = mouse;
        // Movement is relative, so each read consumes it; buttons stay as set.
        mouse.lX = mouse.lY = mouse.lZ = 0;
    }

    bool focus = true;
    BYTE keys[256] = {};
    DIMOUSESTATE2 mouse{};
    std::vector<Pad> pads;
    std::vector<DInputPadInfo> listed;
};
