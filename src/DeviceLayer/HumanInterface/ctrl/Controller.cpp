/*
 * Finds the attached DirectInput keyboards, mice and game pads, keeps their latest state and
 * answers queries for a single key, button, half-axis or hat direction. InputDevicesCreate
 * enumerates them: each constructor opens its device briefly to learn what it has, Setup opens it
 * again for use, and devices that failed either step are dropped. InputDevicesUpdate then has each
 * device refresh its state through its own ReadState, and GetObjectValue works from that stored
 * state without touching the hardware. gInput ties this together with the device list and direct
 * pointers to one keyboard and one mouse, which are null when there is none. Button and key bytes
 * carry marks for input already handled beside the held bit.
 */
#include "DeviceLayer/HumanInterface/ctrl/Controller.h"

#include <algorithm>

#include "DeviceLayer/HumanInterface/KeyBindings.h"
#include "DeviceLayer/LibWin.h"
#include "platform/base/DebugPrint.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Resource.h"

namespace {

InputSystem gInput = {};

// DirectInput reports a key or button that is down in the top bit. The low bits are free for
// marks: KeyTakeTrigger sets 0x01 on keys and ConsumeButtons sets 0x02 on mouse buttons. Tests for
// held must therefore mask with this bit and not compare the whole byte.
constexpr uint8_t kHeld = 0x80;

// Keys the keyboard read treats apart.
constexpr int kKeyReturn = 0x1C;
constexpr int kKeyLeftAlt = 0x38;
constexpr int kKeyPadEnter = 0x9C;

// A failing DirectInput call is reported on standard output with its place.
void ReportFailure(int line, HRESULT result) {
    std::printf("%s (%d) : DXFAIL %x\n", __FILE__, line, static_cast<unsigned>(result));
}
// A macro and not a function, so that __LINE__ is the line of the failing call. Only negative
// results are reported, so success codes other than DI_OK pass silently, and execution goes on in
// either case.
#define DXCHECK(call)                                      \
    do {                                                   \
        const HRESULT checked = (call);                    \
        if (checked < 0) ReportFailure(__LINE__, checked); \
    } while (0)

// The two results that acquiring the device again can cure. Other errors are left to the callers,
// which treat the state as idle.
bool InputFailed(HRESULT result) {
    return result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED;
}

// A new state byte keeps the handled-marks of the old one while it stays non-zero.
uint8_t MergeHeld(uint8_t fresh, uint8_t old) {
    // With the key still down, fresh 0x80 and old 0x81 give 0x81, so the mark lasts as long as the
    // press. On release fresh is 0 and the result is 0, which drops the mark and lets the next
    // press count as new.
    return fresh ? static_cast<uint8_t>(fresh | old) : 0;
}

// Called by EnumObjects once per object, with the controller under construction as context.
// Objects that are no axis, button or hat are skipped. The enumeration continues in every case, so
// one failure does not hide the objects after it.
BOOL CollectObject(const DIDEVICEOBJECTINSTANCEW* object, void* context) {
    auto* controller = static_cast<prController*>(context);
    prControllerObject* record = nullptr;
    if (object->dwType & DIDFT_AXIS) {
        record = new CONTROLLER_OBJECT_AXIS();
        const GUID& type = object->guidType;
        // The offset only decides for axis types not listed below, for example a slider. The six
        // known types get fixed bits 0 to 5, in the order in which prJoystick::GetObjectValue
        // lists its axes.
        uint32_t bit = object->dwOfs / 4;
        if (type == GUID_XAxis)
            bit = 0;
        else if (type == GUID_YAxis)
            bit = 1;
        else if (type == GUID_ZAxis)
            bit = 2;
        else if (type == GUID_RxAxis)
            bit = 3;
        else if (type == GUID_RyAxis)
            bit = 4;
        else if (type == GUID_RzAxis)
            bit = 5;
        // Shifting a 32-bit value by 32 or more is undefined, so axes with a higher number leave
        // no bit.
        if (bit < 32) controller->axisMask |= 1u << bit;
    } else if (object->dwType & DIDFT_BUTTON) {
        record = new CONTROLLER_OBJECT_BUTTON();
    } else if (object->dwType & DIDFT_POV) {
        record = new CONTROLLER_OBJECT_POV();
    } else {
        return DIENUM_CONTINUE;
    }
    record->object = *object;
    // A record the list could not take has no other owner and would leak.
    if (!controller->objects.Append(record)) delete record;
    return DIENUM_CONTINUE;
}

// Only the low byte of dwDevType names the device type; the bytes above it hold the subtype and
// flags. The constructor already talks to DirectInput, and a device that fails there is still
// listed until InputDevicesCreate sorts it out.
BOOL CollectDevice(const DIDEVICEINSTANCEW* instance, void*) {
    prController* device = nullptr;
    switch (instance->dwDevType & 0xFF) {
        case DI8DEVTYPE_MOUSE:
            device = new prMouse(*instance);
            break;
        case DI8DEVTYPE_KEYBOARD:
            device = new prKeyboard(*instance);
            break;
        case DI8DEVTYPE_JOYSTICK:
        case DI8DEVTYPE_GAMEPAD:
        case DI8DEVTYPE_1STPERSON:
            device = new prJoystick(*instance);
            break;
        default:
            return DIENUM_CONTINUE;
    }
    if (!gInput.devices.Append(device)) delete device;
    return DIENUM_CONTINUE;
}

// The key by which the device list is sorted. A pad with 4 axes, 10 buttons and 1 hat scores 2 *
// (16 + 10 + 1) + 50 = 104; even a pad reporting nothing gets 50, above the keyboard's 10 and the
// mouse's 0.
int32_t ScoreOf(const DIDEVICEINSTANCEW& instance, const DIDEVCAPS& caps) {
    switch (instance.dwDevType & 0xFF) {
        case DI8DEVTYPE_MOUSE:
            return 0;
        case DI8DEVTYPE_KEYBOARD:
            return 10;
        case DI8DEVTYPE_JOYSTICK:
        case DI8DEVTYPE_GAMEPAD: {
            // Computed in 64 bits and capped, because the counts come from the driver and could
            // overflow an int32_t.
            const int64_t score =
                2 * (4 * int64_t{caps.dwAxes} + caps.dwButtons + caps.dwPOVs) + 50;
            return static_cast<int32_t>(std::min<int64_t>(score, INT32_MAX));
        }
        default:
            return -1;
    }
}

}  // namespace

// Doubles the capacity, or takes exactly what is needed when that is more: capacity 8 with 8 used
// and 1 needed gives 16, capacity 0 with 3 needed gives 3. On a negative request or a result above
// INT32_MAX / 16 it returns false and leaves *grown untouched.
bool InputArrayCapacity(int32_t count, int32_t capacity, int32_t needed, int32_t* grown) {
    const int64_t wanted = std::max<int64_t>(2 * int64_t{capacity}, int64_t{count} + needed);
    if (needed < 0 || wanted > INT32_MAX / 16) return false;
    *grown = static_cast<int32_t>(wanted);
    return true;
}

void InputArrayReportFailure(const char* name) {
    if (name) {
        DebugPrint("ARRAY::Allocate(%s) - out of memory", name);
    } else {
        DebugPrint("STRUCT_ARRAY::Allocate - out of memory");
    }
}

// Scales the axis to 0..65536 so that its centre is 32768. prJoystick::ClearState and
// prJoystick::GetObjectValue have that centre built in, so the range must not be changed here
// alone.
void CONTROLLER_OBJECT_AXIS::Prepare(IDirectInputDevice8W* device) {
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof(DIPROPRANGE);
    range.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    range.diph.dwObj = object.dwOfs;
    range.diph.dwHow = DIPH_BYOFFSET;
    range.lMin = 0;
    range.lMax = 65536;
    device->SetProperty(DIPROP_RANGE, &range.diph);  // the result is not looked at
}

InputSystem* GetInputSystem() {
    return &gInput;
}

// --- prController ---------------------------------------------------------------

prController::prController(const DIDEVICEINSTANCEW& enumerated, int32_t deviceKind)
    : kind(deviceKind), instance(enumerated) {
    std::snprintf(guidTextLoad, sizeof(guidTextLoad),
                  "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", instance.guidInstance.Data1,
                  instance.guidInstance.Data2, instance.guidInstance.Data3,
                  instance.guidInstance.Data4[0], instance.guidInstance.Data4[1],
                  instance.guidInstance.Data4[2], instance.guidInstance.Data4[3],
                  instance.guidInstance.Data4[4], instance.guidInstance.Data4[5],
                  instance.guidInstance.Data4[6], instance.guidInstance.Data4[7]);
    std::memcpy(guidTextSave, guidTextLoad, sizeof(guidTextSave));
    size_t length = 0;
    // Stops at 255 characters to leave room for the terminator; a longer name is cut.
    while (length < 255 && instance.tszInstanceName[length]) {
        instanceName[length] = instance.tszInstanceName[length];
        ++length;
    }
    instanceName[length] = 0;

    // This device object serves only to ask for capabilities and objects. If it cannot be made,
    // the constructor leaves before valid is set, and InputDevicesCreate later drops the
    // controller.
    if (!gInput.directInput ||
        gInput.directInput->CreateDevice(instance.guidInstance, &device, nullptr) != DI_OK) {
        device = nullptr;
        return;
    }
    valid = 1;
    deadZone = 0.3f;
    caps.dwSize = sizeof(caps);
    DXCHECK(device->GetCapabilities(&caps));
    axisMask = 0;
    DXCHECK(device->EnumObjects(CollectObject, this, DIDFT_ALL));
    objects.Sort([](const prControllerObject* o) { return static_cast<int32_t>(o->object.dwOfs); },
                 false);
    score = ScoreOf(instance, caps);
    // Setup takes a null device as the sign that the data format and the rest still have to be
    // set, so the probing object must not stay.
    device->Release();
    device = nullptr;
}

prController::~prController() {
    if (device) device->Release();
    device = nullptr;
    objects.Clear();
}

void prController::Unacquire() {
    if (device) device->Unacquire();
}

// Some devices deliver fresh data only when polled, and they say so in their capabilities. A
// failed poll is not handled here, since ReadState meets the same error when it fetches the state.
void prController::Update() {
    if (!valid) return;
    if (device && (caps.dwFlags & DIDC_POLLEDDEVICE)) device->Poll();
    ReadState();
}

// Axes are counted as half-axes, two per axis: 6 for the mouse's x, y and wheel, 12 for a
// joystick's six. Hats count four directions each, 16 for four hats. The GetObjectValue methods
// rely on this check before they index their arrays.
bool prController::ObjectInRange(int32_t type, int32_t index) const {
    if (index < 0) return false;
    switch (type) {
        case kObjectKey:
            return index <= 255;
        case kObjectAxis:
            return kind == kDeviceMouse ? index < 6 : kind == kDeviceJoystick && index < 12;
        case kObjectButton:
            return kind == kDeviceMouse ? index < 8 : kind == kDeviceJoystick && index < 32;
        case kObjectHat:
            return kind == kDeviceJoystick && index < 16;
        default:
            return false;
    }
}

// Keys are read from the shared keyboard whichever device is asked, so the mouse and joystick
// versions pass key queries on to this one. A key marked as taken still reads 1.0 while it is
// down.
float prController::GetObjectValue(int32_t type, int32_t index) {
    if (type != kObjectKey || !ObjectInRange(type, index) || !gInput.keyboard) return 0.0f;
    return (gInput.keyboard->keys[index] & kHeld) ? 1.0f : 0.0f;
}

bool prController::CreateForSetup() {
    if (!gInput.directInput) return false;
    const HRESULT result =
        gInput.directInput->CreateDevice(instance.guidInstance, &device, nullptr);
    if (result < 0 || !device) {
        ReportFailure(__LINE__, result);
        device = nullptr;
        return false;
    }
    return true;
}

void prController::PrepareObjects() {
    for (int32_t i = 0; i < objects.count; ++i) {
        if (prControllerObject* object = objects.At(i)) object->Prepare(device);
    }
}

// Background input overrides the flags passed in, including the exclusive access a joystick asks
// for. The data format comes before PrepareObjects because properties addressed by offset refer to
// the current format. The device is left unacquired; the caller acquires it.
bool prController::SetupForeground(const DIDATAFORMAT* format, DWORD foregroundFlags) {
    if (!CreateForSetup()) return false;
    DXCHECK(device->SetDataFormat(format));
    PrepareObjects();
    const DWORD flags =
        gInput.backgroundInput ? DISCL_NONEXCLUSIVE | DISCL_BACKGROUND : foregroundFlags;
    DXCHECK(device->SetCooperativeLevel(TopLevelWindow(), flags));
    return true;
}

// The cooperative level cannot be changed while the device is acquired, hence the release first.
// Access is non-exclusive here for every device, also for a joystick that Setup took exclusively.
void prController::ReacquireDevice(bool background) {
    if (!device) return;
    const HWND window = TopLevelWindow();
    device->Unacquire();
    const DWORD flags = background && gInput.backgroundInput
                            ? DISCL_NONEXCLUSIVE | DISCL_BACKGROUND
                            : DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;
    DXCHECK(device->SetCooperativeLevel(window, flags));
    device->Acquire();
}

// SetCooperativeLevel accepts only a top-level window, so the parents are followed up to the last
// one.
HWND prController::TopLevelWindow() {
    HWND window = libWinGetWork()->window;
    while (HWND parent = GetParent(window))
        window = parent;
    return window;
}

// --- prKeyboard -----------------------------------------------------------------

prKeyboard::prKeyboard(const DIDEVICEINSTANCEW& instance)
    : prController(instance, kDeviceKeyboard) {}

// Creates and configures the device on the first call only. Later calls just clear the keys, which
// also forgets their marks, and acquire again.
void prKeyboard::Setup() {
    if (!device) {
        if (!SetupForeground(&c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)) return;
        gInput.keyboard = this;
    }
    std::memset(keys, 0, sizeof(keys));
    device->Acquire();
}

void prKeyboard::ReadState() {
    uint8_t fresh[256] = {};
    const HRESULT result =
        device ? device->GetDeviceState(sizeof(fresh), fresh) : DIERR_NOTACQUIRED;
    if (result != DI_OK) {
        std::memset(fresh, 0, sizeof(fresh));
        // The keys read as up for this frame; acquiring now lets a later read succeed.
        if (InputFailed(result) && device) device->Acquire();
    }
    // Alt with Enter belongs to the system; keypad Enter also reads as Return.
    if (fresh[kKeyLeftAlt] & kHeld) {
        fresh[kKeyReturn] = 0;
        fresh[kKeyPadEnter] = 0;
    }
    // Must follow the Alt check: with Alt down both bytes are already 0, so keypad Enter cannot
    // bring Return back.
    if (fresh[kKeyPadEnter] & kHeld) fresh[kKeyReturn] = kHeld;
    for (int i = 0; i < 256; ++i)
        keys[i] = MergeHeld(fresh[i], keys[i]);
}

// --- prMouse --------------------------------------------------------------------

prMouse::prMouse(const DIDEVICEINSTANCEW& instance) : prController(instance, kDeviceMouse) {}

void prMouse::Setup() {
    if (!device) {
        if (!CreateForSetup()) return;
        stateSize = sizeof(DIMOUSESTATE2);
        // The larger format has 8 buttons, the fallback 4. stateSize has to match the accepted
        // format, because GetDeviceState refuses a size that differs from it.
        if (device->SetDataFormat(&c_dfDIMouse2) < 0) {
            stateSize = sizeof(DIMOUSESTATE);
            DXCHECK(device->SetDataFormat(&c_dfDIMouse));
        }
        PrepareObjects();
        gInput.mouse = this;
    }
    current = {};
    previous = {};
    device->Acquire();
}

void prMouse::ReadState() {
    previous = current;
    raw = {};
    HRESULT result = device ? device->GetDeviceState(stateSize, &raw) : DIERR_NOTACQUIRED;
    // Unlike the keyboard, a lost mouse is acquired and read again within the same frame. Setup
    // clears current and previous, so the marks on held buttons are lost too.
    if (InputFailed(result)) {
        Setup();
        raw = {};
        result = device ? device->GetDeviceState(stateSize, &raw) : DIERR_NOTACQUIRED;
    }
    if (result != DI_OK) raw = {};
    current.x = raw.lX;
    current.y = raw.lY;
    current.wheel = raw.lZ;
    // Both totals move on before the window test below, so a wheel turn with the cursor outside
    // the client area still counts in MouseWheelSteps although current.wheel is cleared.
    previousWheelTotal = wheelTotal;
    // The total wraps instead of overflowing.
    wheelTotal =
        static_cast<int32_t>(static_cast<uint32_t>(wheelTotal) + static_cast<uint32_t>(raw.lZ));
    POINT cursor{};
    GetCursorPos(&cursor);
    cursorX = static_cast<float>(cursor.x);
    cursorY = static_cast<float>(cursor.y);
    if (libWinGetScreenMode() == kLibWinWindowed) {
        HWND window = libWinGetWork()->window;
        RECT client{};
        POINT origin{};
        // If either window call fails, the cursor counts as outside. The right and bottom edges
        // are exclusive.
        const bool known = GetClientRect(window, &client) && ClientToScreen(window, &origin);
        const bool inside = known && cursor.x >= origin.x && cursor.x < origin.x + client.right &&
                            cursor.y >= origin.y && cursor.y < origin.y + client.bottom;
        // Outside the client area the mouse reads as idle with all buttons up. A button still down
        // when the cursor returns starts as a plain 0x80 without its old mark.
        if (!inside) {
            current = {};
            previous = {};
            return;
        }
    }
    const int buttons = stateSize == sizeof(DIMOUSESTATE2) ? 8 : 4;
    for (int i = 0; i < 8; ++i) {
        const uint8_t fresh = i < buttons ? raw.rgbButtons[i] : 0;
        current.buttons[i] = MergeHeld(fresh, current.buttons[i]);
    }
}

// Marks all buttons, also those that are up. A held 0x80 becomes 0x82 and keeps the mark through
// MergeHeld until release; on a button that is up the mark vanishes with the next full read.
void prMouse::ConsumeButtons() {
    for (uint8_t& button : current.buttons)
        button |= 0x02;
}

float prMouse::GetObjectValue(int32_t type, int32_t index) {
    if (type == kObjectKey) return prController::GetObjectValue(type, index);
    if (!ObjectInRange(type, index)) return 0.0f;
    if (type == kObjectButton) return (current.buttons[index] & kHeld) ? 1.0f : 0.0f;
    if (type != kObjectAxis) return 0.0f;
    // Index pairs share an axis, the even one for negative and the odd one for positive movement.
    // With x = -12 and sensitivity 1, index 0 gives 12 / 256 = 0.046875 and index 1 gives 0. Fast
    // movement can exceed 1.0, as there is no upper limit.
    const int32_t movement[3] = {current.x, current.y, current.wheel};
    const float signedMovement =
        static_cast<float>(movement[index / 2]) * (index % 2 ? 1.0f : -1.0f);
    const float value = sensitivity * (1.0f / 256.0f) * signedMovement;
    return value < 0.0f ? 0.0f : value;
}

// --- prJoystick -----------------------------------------------------------------

prJoystick::prJoystick(const DIDEVICEINSTANCEW& instance)
    : prController(instance, kDeviceJoystick) {}

// All zeros would not be neutral: an axis at 0 is fully deflected and a hat at 0 points up.
void prJoystick::ClearState() {
    state = {};
    state.lX = state.lY = state.lZ = state.lRx = state.lRy = state.lRz = 32768;
    for (DWORD& pov : state.rgdwPOV)
        pov = kDiPovCentred;
}

void prJoystick::Setup() {
    if (!device && !SetupForeground(&c_dfDIJoystick, DISCL_EXCLUSIVE | DISCL_FOREGROUND)) return;
    ClearState();
    device->Acquire();
}

void prJoystick::ReadState() {
    if (!device) return;
    const HRESULT result = device->GetDeviceState(sizeof(state), &state);
    // A lost pad reads centred until it is acquired again.
    if (InputFailed(result)) {
        // Setup centres the state and tries to acquire; real values come with the next successful
        // read.
        Setup();
    } else if (result != DI_OK) {
        ClearState();
    }
}

float prJoystick::GetObjectValue(int32_t type, int32_t index) {
    if (type == kObjectKey) return prController::GetObjectValue(type, index);
    if (!ObjectInRange(type, index)) return 0.0f;
    switch (type) {
        case kObjectAxis: {
            if (!(axisMask & (1u << (index / 2)))) return 0.0f;
            const LONG axes[6] = {state.lX, state.lY, state.lZ, state.lRx, state.lRy, state.lRz};
            const LONG v = axes[index / 2];
            // Even indices measure from the centre towards 0, odd ones towards 65536. The part
            // beyond the dead zone is stretched back to 0..1: with a dead zone of 0.3, v = 49152
            // at index 1 gives (0.5 - 0.3) / 0.7, about 0.29, and full deflection gives 1.
            const float d = static_cast<float>(index % 2 ? v - 32768 : 32768 - v);
            const float r = (d / 32768.0f - deadZone) / (1.0f - deadZone);
            if (r < 0.0f) return 0.0f;
            return r > 1.0f ? 1.0f : r;
        }
        case kObjectButton:
            return static_cast<float>(state.rgbButtons[index]);
        case kObjectHat: {
            // Four indices per hat, in the order up, down, left, right, so index 5 is down on the
            // second hat. Angles are hundredths of a degree clockwise from up; 13500 answers both
            // down and right.
            const DWORD p = state.rgdwPOV[index / 4];
            if (p == kDiPovCentred) return 0.0f;
            const bool up = p < 9000 || p > 27000;
            const bool down = p > 9000 && p < 27000;
            const bool right = p == 9000 || p == 4500 || p == 13500;
            const bool left = p == 27000 || p == 31500 || p == 22500;
            const bool directions[4] = {up, down, left, right};
            return directions[index % 4] ? 1.0f : 0.0f;
        }
        default:
            return 0.0f;
    }
}

// --- the device list ------------------------------------------------------------

void InputDevicesDestroy() {
    for (int32_t i = 0; i < gInput.devices.count; ++i) {
        if (prController* device = gInput.devices.At(i)) device->Unacquire();
    }
    KeyConfigForgetDevices();
    gInput.keyboard = nullptr;
    gInput.mouse = nullptr;
    gInput.devices.Clear();
    if (gInput.directInput) gInput.directInput->Release();
    gInput.directInput = nullptr;
}

void InputDevicesCreate() {
    InputDevicesDestroy();
    void* created = nullptr;
    DXCHECK(DirectInput8Create(GetModuleHandleW(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8W,
                               &created, nullptr));
    // Must be stored before the enumeration, because the constructors run inside CollectDevice and
    // create their devices through gInput. If creation failed, it is null, the list stays empty
    // and the loops below do nothing.
    gInput.directInput = static_cast<IDirectInput8W*>(created);
    if (gInput.directInput) {
        DXCHECK(gInput.directInput->EnumDevices(DI8DEVCLASS_ALL, CollectDevice, nullptr,
                                                DIEDFL_ATTACHEDONLY));
    }
    for (int32_t i = 0; i < gInput.devices.count; ++i) {
        if (prController* device = gInput.devices.At(i)) device->Setup();
    }
    // Devices that could not be made are dropped.
    for (int32_t i = gInput.devices.count - 1; i >= 0; --i) {
        prController* device = gInput.devices.At(i);
        if (device && device->valid && device->device) continue;
        if (device == gInput.keyboard) gInput.keyboard = nullptr;
        if (device == gInput.mouse) gInput.mouse = nullptr;
        gInput.devices.DeleteRange(i, 1);
    }
    gInput.devices.Sort([](const prController* d) { return d->score; }, true);
}

void InputDevicesUpdate() {
    for (int32_t i = 0; i < gInput.devices.count; ++i) {
        if (prController* device = gInput.devices.At(i)) device->Update();
    }
}

prKeyboard* GetKeyboardDevice() {
    return gInput.keyboard;
}

prMouse* GetMouseDevice() {
    return gInput.mouse;
}

// Reports a press once: 0x80 returns true and becomes 0x81, and further calls return false until
// the key was released and pressed again. The mark is shared, so the first caller to ask takes the
// press from all others.
bool KeyTakeTrigger(int32_t code) {
    if (!gInput.keyboard || code < 0 || code > 255) return false;
    uint8_t& key = gInput.keyboard->keys[code];
    if (!(key & kHeld) || (key & 0x01)) return false;
    key |= 0x01;
    return true;
}

// The totals are counted in whole notches (the 120 units a wheel reports a click),
// rounded down, so that every notch is a step, the first one after a total of 0
// too; finer wheels make a step every 120 units.
int32_t MouseWheelSteps(const prMouse* mouse) {
    // Totals growing from 100 to 130 pass one notch and give 0 - 1 = -1, so a rising total counts
    // as negative steps. The negative branch rounds down as well, where plain division would round
    // towards zero: -1 and -120 both give -1, and -121 gives -2.
    if (!mouse) return 0;
    const auto notches = [](int32_t total) {
        const int64_t t = total;
        return t >= 0 ? t / kWheelNotch : -((kWheelNotch - 1 - t) / kWheelNotch);
    };
    return static_cast<int32_t>(notches(mouse->previousWheelTotal) - notches(mouse->wheelTotal));
}
