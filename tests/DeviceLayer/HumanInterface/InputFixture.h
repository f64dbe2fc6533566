// Input tests on the fake backend: every test starts without devices or sets and
// leaves none behind.
#pragma once

#include <gtest/gtest.h>

#include "DeviceLayer/HumanInterface/KeyConfig.h"
#include "support/FakeInputBackend.h"

class InputTest : public testing::Test {
protected:
    void TearDown() override {
        KeyConfigSetsClear();
        InputDevicesDestroy();
        PadEmulationReset();
        InputSetKeysIgnored(false);
    }

    // The pad start-up as a device change runs it.
    static void StartUp() { stmCtrlSetSamplingMode(); }

    static prJoystick* Joystick(int n = 0) {
        InputSystem* input = GetInputSystem();
        for (int32_t i = 0; i < input->devices.count; ++i) {
            prController* device = input->devices.At(i);
            if (device->kind == kDeviceJoystick && n-- == 0)
                return static_cast<prJoystick*>(device);
        }
        return nullptr;
    }

    void Press(int code) { backend.keys[code] = 0x80; }
    void Release(int code) { backend.keys[code] = 0; }

    FakeInputBackend backend;
};

// A device whose objects read whatever the test sets, for exact action values.
class FixedValueDevice final : public prController {
public:
    explicit FixedValueDevice(int32_t deviceKind) : prController(Instance(), deviceKind) {
        valid = 1;
        device = &placeholder_;
    }
    ~FixedValueDevice() override { device = nullptr; }

    float GetObjectValue(int32_t type, int32_t index) override {
        if (type == kObjectKey) return prController::GetObjectValue(type, index);
        return type >= 0 && type < 5 && index >= 0 && index < 32 ? values[type][index] : 0.0f;
    }

    float values[5][32] = {};

private:
    // Stands where the DirectInput device would; nothing calls it.
    class Placeholder final : public IDirectInputDevice8W {
    public:
        uint32_t Release() override { return 0; }
        HRESULT GetCapabilities(DIDEVCAPS*) override { return DI_OK; }
        HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKW, void*, DWORD) override { return DI_OK; }
        HRESULT SetProperty(DIPROPERTY, const DIPROPHEADER*) override { return DI_OK; }
        HRESULT Acquire() override { return DI_OK; }
        HRESULT Unacquire() override { return DI_OK; }
        HRESULT GetDeviceState(DWORD, void*) override { return DI_OK; }
        HRESULT SetDataFormat(const DIDATAFORMAT*) override { return DI_OK; }
        HRESULT SetCooperativeLevel(HWND, DWORD) override { return DI_OK; }
        HRESULT Poll() override { return DI_OK; }
    };

    static DIDEVICEINSTANCEW Instance() {
        DIDEVICEINSTANCEW instance{};
        instance.dwDevType = DI8DEVTYPE_GAMEPAD;
        return instance;
    }

    Placeholder placeholder_;
};

// A set over a fixed-value device with the pad defaults, made the active one.
inline KeyConfigSet* ActivePadSet(FixedValueDevice& device) {
    KeyConfigSet* set = KeyConfigSetAppend(1);
    set->device = &device;
    KeyConfigBuildDefaults(set);
    GetKeyConfigSets()->active = set;
    return set;
}
