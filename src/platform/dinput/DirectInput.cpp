/*
 * Answers DirectInput 8 calls with input taken from the DInputBackend in use. DirectInput8Create
 * hands out a DirectInput; its EnumDevices refreshes the backend's pad list, and its CreateDevice
 * looks pads up in that list without refreshing it, so enumeration comes before opening a pad. A
 * Device needs SetDataFormat, then Acquire, before GetDeviceState will read. Devices keep no input
 * state of their own: a read asks the backend, after a focus check for foreground devices, and pad
 * axes are rescaled on the way out.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dinput/DInput.h"
#include "platform/dinput/DInputBackend.h"
#include "platform/win32/Win32Input.h"

const GUID GUID_XAxis = {0xA36D02E0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_YAxis = {0xA36D02E1, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_ZAxis = {0xA36D02E2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_RxAxis = {0xA36D02F4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_RyAxis = {0xA36D02F5, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_RzAxis = {0xA36D02E3, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_Slider = {0xA36D02E4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_Button = {0xA36D02F0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_POV = {0xA36D02F2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_Key = {0x55728220, 0xD33C, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_SysKeyboard = {
    0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID IID_IDirectInput8W = {
    0xBF798031, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};

// Only sizes are held here. SetDataFormat recognises these formats by address, so a caller's copy
// with equal contents is refused, and GetDeviceState demands a buffer of exactly dwDataSize bytes.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 256};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), sizeof(DIMOUSESTATE)};
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIDATAFORMAT), sizeof(DIMOUSESTATE2)};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), sizeof(DIJOYSTATE)};

namespace {

constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006);

enum class DeviceKind { kKeyboard, kMouse, kPad };

// The axis slots of DIJOYSTATE in order, with their GUIDs.
const GUID* const kAxisGuids[kDInputAxisSlots] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,
                                                  &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis,
                                                  &GUID_Slider, &GUID_Slider};

// Copies at most 259 units and always terminates; a null text gives an empty name.
void CopyName(char16_t (&out)[260], const char16_t* text) {
    size_t i = 0;
    for (; text && text[i] && i + 1 < 260; ++i)
        out[i] = text[i];
    out[i] = 0;
}

// The instance number sits above the type bits in dwType, from bit 8 up: key code 30 contributes
// 0x1E00. It tells apart objects that share a GUID, such as buttons.
DIDEVICEOBJECTINSTANCEW MakeObject(const GUID& type, DWORD offset, DWORD typeBits, DWORD instance,
                                   const char16_t* name) {
    DIDEVICEOBJECTINSTANCEW object{};
    object.dwSize = sizeof(object);
    object.guidType = type;
    object.dwOfs = offset;
    object.dwType = typeBits | (instance << 8);
    CopyName(object.tszName, name);
    return object;
}

// One class plays all three kinds of device, with kind_ choosing the branch in each method.
// CreateDevice makes it on the heap and the caller owns it until Release.
class Device final : public IDirectInputDevice8W {
public:
    Device(DeviceKind kind, const DInputPadInfo& pad) : kind_(kind), pad_(pad) {
        // The backend's own scale is the starting range, which ApplyRanges passes through
        // untouched until SetProperty changes it.
        for (auto& range : ranges_)
            range = {0, 65536};
    }

    // There is no reference count: the first Release destroys the device, and the pointer must not
    // be used afterwards.
    uint32_t Release() override {
        delete this;
        return 0;
    }

    HRESULT GetCapabilities(DIDEVCAPS* caps) override {
        if (!caps) return DIERR_INVALIDPARAM;
        caps->dwFlags = DIDC_ATTACHED;
        switch (kind_) {
            case DeviceKind::kKeyboard:
                caps->dwDevType = DI8DEVTYPE_KEYBOARD;
                caps->dwAxes = 0;
                caps->dwButtons = 128;
                caps->dwPOVs = 0;
                break;
            case DeviceKind::kMouse:
                caps->dwDevType = DI8DEVTYPE_MOUSE;
                caps->dwAxes = 3;
                caps->dwButtons = 5;
                caps->dwPOVs = 0;
                break;
            case DeviceKind::kPad:
                caps->dwFlags |= DIDC_POLLEDDEVICE;
                caps->dwDevType = pad_.devType;
                // The field is a bit mask, so its set bits are counted: 0x1F means five axes.
                caps->dwAxes = static_cast<DWORD>(__builtin_popcount(pad_.axes));
                caps->dwButtons = pad_.buttons;
                caps->dwPOVs = pad_.hats;
                break;
        }
        return DI_OK;
    }

    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKW callback, void* context, DWORD) override {
        if (!callback) return DIERR_INVALIDPARAM;
        // The list is built in full before the first callback. Its entries live only until this
        // call returns, so a callback that wants to keep one must copy it.
        std::vector<DIDEVICEOBJECTINSTANCEW> objects;
        switch (kind_) {
            case DeviceKind::kKeyboard:
                // The keys a PC keyboard has: those with a scan code.
                for (DWORD code = 1; code < 256; ++code) {
                    if (Win32ScanCodeToSdl(code) == SDL_SCANCODE_UNKNOWN) continue;
                    // The key code is both the instance and the offset, because the keyboard state
                    // is one byte per code.
                    objects.push_back(MakeObject(GUID_Key, code, DIDFT_PSHBUTTON, code, u"Key"));
                }
                break;
            case DeviceKind::kMouse:
                // Mouse axes are relative because a read yields motion, not position. Their
                // offsets step by 4, one LONG each, and the buttons follow at 12, one byte each.
                objects.push_back(MakeObject(GUID_XAxis, 0, DIDFT_RELAXIS, 0, u"X-axis"));
                objects.push_back(MakeObject(GUID_YAxis, 4, DIDFT_RELAXIS, 1, u"Y-axis"));
                objects.push_back(MakeObject(GUID_ZAxis, 8, DIDFT_RELAXIS, 2, u"Wheel"));
                for (DWORD i = 0; i < 5; ++i) {
                    objects.push_back(
                        MakeObject(GUID_Button, 12 + i, DIDFT_PSHBUTTON, i, u"Button"));
                }
                break;
            case DeviceKind::kPad: {
                // Instances count only the axes present, while offsets keep the slot's place in
                // DIJOYSTATE. A pad with just X and Rz (mask 0x21) reports Rz as instance 1 at
                // offset 20.
                DWORD instance = 0;
                for (DWORD slot = 0; slot < kDInputAxisSlots; ++slot) {
                    if (pad_.axes & (1u << slot)) {
                        objects.push_back(MakeObject(*kAxisGuids[slot], slot * 4, DIDFT_ABSAXIS,
                                                     instance++, u"Axis"));
                    }
                }
                // The limits here and on the buttons keep the offsets inside the four hats and 32
                // buttons of DIJOYSTATE, even if a backend reports more.
                for (DWORD i = 0; i < pad_.hats && i < 4; ++i) {
                    objects.push_back(MakeObject(GUID_POV, offsetof(DIJOYSTATE, rgdwPOV) + 4 * i,
                                                 DIDFT_POV, i, u"Hat"));
                }
                for (DWORD i = 0; i < pad_.buttons && i < 32; ++i) {
                    objects.push_back(MakeObject(GUID_Button, offsetof(DIJOYSTATE, rgbButtons) + i,
                                                 DIDFT_PSHBUTTON, i, u"Button"));
                }
                break;
            }
        }
        // A callback that stops early is not an error; the result is still DI_OK.
        for (const DIDEVICEOBJECTINSTANCEW& object : objects) {
            if (callback(&object, context) == DIENUM_STOP) break;
        }
        return DI_OK;
    }

    HRESULT SetProperty(DIPROPERTY property, const DIPROPHEADER* header) override {
        // Both sizes are checked before the cast below, since the header is then read as the start
        // of a larger DIPROPRANGE.
        if (property != DIPROP_RANGE || !header || header->dwSize != sizeof(DIPROPRANGE) ||
            header->dwHeaderSize != sizeof(DIPROPHEADER)) {
            return DIERR_INVALIDPARAM;
        }
        const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
        // An empty or reversed range is refused, so ApplyRanges can count on min being below max.
        if (kind_ != DeviceKind::kPad || range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
        for (DWORD slot = 0; slot < kDInputAxisSlots; ++slot) {
            // DIPH_DEVICE names every axis at once, DIPH_BYOFFSET a single one: offset 8 is slot
            // 2, the Z axis. Axes the pad lacks keep the default range.
            const bool named = header->dwHow == DIPH_DEVICE ||
                               (header->dwHow == DIPH_BYOFFSET && header->dwObj == slot * 4);
            if (named && (pad_.axes & (1u << slot))) ranges_[slot] = {range->lMin, range->lMax};
        }
        return DI_OK;
    }

    HRESULT Acquire() override {
        // The format must come first because GetDeviceState takes the expected buffer size from
        // it.
        if (!format_) return DIERR_INVALIDPARAM;
        if (Foreground() && !DInputGetBackend()->HasFocus(window_)) {
            acquired_ = false;
            return DIERR_OTHERAPPHASPRIO;
        }
        const bool was = acquired_;
        acquired_ = true;
        // Acquiring twice is harmless and answers DI_NOEFFECT, so callers may retry freely after
        // losing input.
        return was ? DI_NOEFFECT : DI_OK;
    }

    HRESULT Unacquire() override {
        const bool was = acquired_;
        acquired_ = false;
        return was ? DI_OK : DI_NOEFFECT;
    }

    HRESULT GetDeviceState(DWORD size, void* data) override {
        // Bad arguments are reported ahead of acquisition state, and this size check is what lets
        // the branches below write to the caller's buffer.
        if (!data || !format_ || size != format_->dwDataSize) return DIERR_INVALIDPARAM;
        if (!acquired_) return DIERR_NOTACQUIRED;
        DInputBackend* backend = DInputGetBackend();
        if (Foreground() && !backend->HasFocus(window_)) {
            // Losing the focus also drops the acquisition. The caller sees DIERR_INPUTLOST once,
            // then DIERR_NOTACQUIRED until Acquire succeeds again.
            acquired_ = false;
            return DIERR_INPUTLOST;
        }
        switch (kind_) {
            case DeviceKind::kKeyboard:
                backend->ReadKeyboard(static_cast<BYTE*>(data));
                return DI_OK;
            case DeviceKind::kMouse: {
                // The backend always fills the larger state, and only the chosen format's size is
                // copied out. This relies on DIMOUSESTATE having the same layout as the start of
                // DIMOUSESTATE2.
                DIMOUSESTATE2 state{};
                backend->ReadMouse(&state);
                std::memcpy(data, &state, size);
                return DI_OK;
            }
            case DeviceKind::kPad: {
                DIJOYSTATE state{};
                // A pad that has gone is treated like lost focus: the caller must acquire again
                // before reading.
                if (!backend->ReadPad(pad_.instance, &state)) {
                    acquired_ = false;
                    return DIERR_INPUTLOST;
                }
                ApplyRanges(state);
                std::memcpy(data, &state, size);
                return DI_OK;
            }
        }
        return DIERR_INVALIDPARAM;
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        // The format is fixed while acquired; call Unacquire before changing it.
        if (acquired_) return DIERR_INVALIDPARAM;
        const bool fits =
            (kind_ == DeviceKind::kKeyboard && format == &c_dfDIKeyboard) ||
            (kind_ == DeviceKind::kMouse && (format == &c_dfDIMouse || format == &c_dfDIMouse2)) ||
            (kind_ == DeviceKind::kPad && format == &c_dfDIJoystick);
        if (!fits) return DIERR_INVALIDPARAM;
        // Only the pointer is kept. It can only be one of the file-level constants, so it never
        // dangles.
        format_ = format;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        const DWORD exclusive = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
        const DWORD ground = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
        // Exactly one flag of each pair is required. With both set, the masked value equals
        // neither flag, and with none it is zero, so both cases fail. A refused call leaves the
        // earlier window and flags in force.
        if ((exclusive != DISCL_EXCLUSIVE && exclusive != DISCL_NONEXCLUSIVE) ||
            (ground != DISCL_FOREGROUND && ground != DISCL_BACKGROUND)) {
            return DIERR_INVALIDPARAM;
        }
        // A window that is gone cannot own input; null stands for "the game has no
        // window", which tests and a windowless start use.
        if (window && !IsWindow(window)) return E_HANDLE;
        window_ = window;
        flags_ = flags;
        return DI_OK;
    }

    // Fetches nothing, since GetDeviceState asks the backend itself; it only reports whether the
    // device is acquired.
    HRESULT Poll() override { return acquired_ ? DI_OK : DIERR_NOTACQUIRED; }

private:
    struct Range {
        LONG min;
        LONG max;
    };

    bool Foreground() const { return (flags_ & DISCL_FOREGROUND) != 0; }

    // Axes come from the backend as 0..65536; a range set on them rescales.
    void ApplyRanges(DIJOYSTATE& state) const {
        for (DWORD slot = 0; slot < kDInputAxisSlots; ++slot) {
            const Range& r = ranges_[slot];
            if (r.min == 0 && r.max == 65536) continue;
            LONG& axis = DInputAxisSlot(state, slot);
            // Clamping keeps the result inside the set range even if the backend strays outside
            // its scale.
            const int64_t v = std::clamp<int64_t>(axis, 0, 65536);
            // The product needs 64 bits, as 65536 times the span can overflow a LONG. For a range
            // of -1000..1000, the centre 32768 gives -1000 + 32768 * 2000 / 65536 = 0, and 65536
            // gives 1000.
            axis = static_cast<LONG>(r.min + v * (int64_t{r.max} - r.min) / 65536);
        }
    }

    DeviceKind kind_;
    // A copy taken at creation, so later refreshes do not alter it. Its instance GUID is what
    // finds the pad on each read.
    DInputPadInfo pad_;
    const DIDATAFORMAT* format_ = nullptr;
    HWND window_ = nullptr;
    // Background by default, so no focus is checked until SetCooperativeLevel asks for foreground.
    DWORD flags_ = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    // Set only by Acquire; cleared by Unacquire, by lost focus and by a failed pad read.
    bool acquired_ = false;
    Range ranges_[kDInputAxisSlots];
};

// Describes the keyboard or mouse in a pad record so that EnumDevices can list all devices alike.
// Axes, buttons and hats stay zero, because Device uses fixed layouts for these two kinds.
DInputPadInfo SystemDevice(const GUID& guid, DWORD type, const char16_t* name) {
    DInputPadInfo info{};
    info.instance = guid;
    info.product = guid;
    info.devType = type;
    CopyName(info.name, name);
    return info;
}

// Holds no state, and devices keep no link back to it, so they may outlive its Release.
class DirectInput final : public IDirectInput8W {
public:
    uint32_t Release() override {
        delete this;
        return 0;
    }

    HRESULT CreateDevice(REFGUID instance, IDirectInputDevice8W** device, void*) override {
        if (!device) return DIERR_INVALIDPARAM;
        *device = nullptr;
        if (instance == GUID_SysKeyboard) {
            *device = new Device(DeviceKind::kKeyboard,
                                 SystemDevice(GUID_SysKeyboard, DI8DEVTYPE_KEYBOARD, u"Keyboard"));
            return DI_OK;
        }
        if (instance == GUID_SysMouse) {
            *device = new Device(DeviceKind::kMouse,
                                 SystemDevice(GUID_SysMouse, DI8DEVTYPE_MOUSE, u"Mouse"));
            return DI_OK;
        }
        DInputBackend* backend = DInputGetBackend();
        DInputPadInfo pad{};
        // Walks the list until GetPad finds no further pad. A pad plugged in since the last
        // refresh is not found here and ends in DIERR_DEVICENOTREG.
        for (uint32_t i = 0; backend->GetPad(i, &pad); ++i) {
            if (pad.instance == instance) {
                *device = new Device(DeviceKind::kPad, pad);
                return DI_OK;
            }
        }
        return DIERR_DEVICENOTREG;
    }

    HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKW callback, void* context,
                        DWORD) override {
        if (!callback || deviceClass != DI8DEVCLASS_ALL) return DIERR_INVALIDPARAM;
        // The mouse and keyboard are always listed, ahead of the pads.
        std::vector<DInputPadInfo> devices = {
            SystemDevice(GUID_SysMouse, DI8DEVTYPE_MOUSE, u"Mouse"),
            SystemDevice(GUID_SysKeyboard, DI8DEVTYPE_KEYBOARD, u"Keyboard"),
        };
        DInputBackend* backend = DInputGetBackend();
        const uint32_t pads = backend->RefreshPads();
        for (uint32_t i = 0; i < pads; ++i) {
            DInputPadInfo pad{};
            if (backend->GetPad(i, &pad)) devices.push_back(pad);
        }
        // The callbacks run over a finished copy, so one may create a device, or even enumerate
        // again, without disturbing this loop.
        for (const DInputPadInfo& device : devices) {
            DIDEVICEINSTANCEW instance{};
            instance.dwSize = sizeof(instance);
            instance.guidInstance = device.instance;
            instance.guidProduct = device.product;
            instance.dwDevType = device.devType;
            CopyName(instance.tszInstanceName, device.name);
            CopyName(instance.tszProductName, device.name);
            if (callback(&instance, context) == DIENUM_STOP) break;
        }
        return DI_OK;
    }
};

}  // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID interfaceId, void** out, void*) {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    // The out pointer is already null here, so a refused version or interface never leaves the
    // caller with a stale one.
    if (version != DIRECTINPUT_VERSION || !(interfaceId == IID_IDirectInput8W)) {
        return DIERR_INVALIDPARAM;
    }
    *out = static_cast<IDirectInput8W*>(new DirectInput());
    return DI_OK;
}
