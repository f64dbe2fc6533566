// The input devices: every attached keyboard, mouse and game pad wrapped in one
// object of a small class family, read once a frame, and asked one question by the
// layers above: how strongly object n of kind k is pressed. The bindings turn
// those values into the twenty actions, the emulated pad turns the actions into pad
// bits, the mouse pointer reads the mouse object directly, and key assignment polls
// objects to capture a new binding. The two small growable containers the input
// modules share live here too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dinput/DInput.h"

// A growable array of owned pointers, with a debug name.
template <typename T>
struct ARRAY {
    int32_t count = 0;
    int32_t capacity = 0;
    T** buffer = nullptr;
    char name[256] = "NO NAME";

    ARRAY() = default;
    ARRAY(const ARRAY&) = delete;
    ARRAY& operator=(const ARRAY&) = delete;
    ~ARRAY() { Clear(); }

    // Element i, or null outside the array.
    T* At(int32_t i) const { return i >= 0 && i < count ? buffer[i] : nullptr; }

    // Stores the pointer at the end and returns it; null (and nothing stored) when
    // the array cannot grow.
    T* Append(T* element) {
        if (!Grow(1)) return nullptr;
        buffer[count++] = element;
        return element;
    }

    // Appends n new default elements and returns the first of them.
    T* AppendNew(int32_t n) {
        if (n <= 0 || !Grow(n)) return nullptr;
        const int32_t first = count;
        for (int32_t i = 0; i < n; ++i)
            buffer[count++] = new T();
        return buffer[first];
    }

    // Destroys elements start .. start + n - 1 (each reported on standard output by
    // its index within the range), then closes the gap.
    void DeleteRange(int32_t start, int32_t n) {
        if (start < 0 || n <= 0 || start >= count) return;
        if (n > count - start) n = count - start;
        for (int32_t i = 0; i < n; ++i) {
            T*& slot = buffer[start + i];
            if (!slot) continue;
            std::printf("DeleteFrom %d\n", i);
            T* element = slot;
            slot = nullptr;
            delete element;
        }
        std::memmove(buffer + start, buffer + start + n,
                     sizeof(T*) * static_cast<size_t>(count - start - n));
        count -= n;
    }

    void Clear() {
        DeleteRange(0, count);
        std::free(buffer);
        buffer = nullptr;
        count = 0;
        capacity = 0;
    }

    void SetName(const char* text) { std::snprintf(name, sizeof(name), "%s", text ? text : ""); }

    // Exchange sort by a signed key: equal keys never change places.
    template <typename Key>
    void Sort(Key key, bool descending) {
        for (int32_t i = 0; i + 1 < count; ++i) {
            for (int32_t j = i + 1; j < count; ++j) {
                const int32_t a = key(buffer[i]);
                const int32_t b = key(buffer[j]);
                if (descending ? a < b : a > b) {
                    T* swap = buffer[i];
                    buffer[i] = buffer[j];
                    buffer[j] = swap;
                }
            }
        }
    }

private:
    bool Grow(int32_t needed);
};

// A growable array of small records held by value.
template <typename T>
struct STRUCT_ARRAY {
    int32_t count = 0;
    int32_t capacity = 0;
    T* buffer = nullptr;

    STRUCT_ARRAY() = default;
    STRUCT_ARRAY(const STRUCT_ARRAY&) = delete;
    STRUCT_ARRAY& operator=(const STRUCT_ARRAY&) = delete;
    ~STRUCT_ARRAY() { Clear(); }

    T* At(int32_t i) const { return i >= 0 && i < count ? &buffer[i] : nullptr; }
    // Copies the record to the end; false when the array cannot grow.
    bool Append(const T& record);
    void Clear() {
        std::free(buffer);
        buffer = nullptr;
        count = 0;
        capacity = 0;
    }
};

// The new capacity for count + needed elements: at least twice the old one. False
// when that would pass what an array may hold.
bool InputArrayCapacity(int32_t count, int32_t capacity, int32_t needed, int32_t* grown);
void InputArrayReportFailure(const char* name);

template <typename T>
bool ARRAY<T>::Grow(int32_t needed) {
    if (count + int64_t{needed} <= capacity) return true;
    int32_t grown = 0;
    void* larger = nullptr;
    if (InputArrayCapacity(count, capacity, needed, &grown)) {
        larger = std::realloc(buffer, sizeof(T*) * static_cast<size_t>(grown));
    }
    if (!larger) {
        InputArrayReportFailure(name);
        return false;
    }
    buffer = static_cast<T**>(larger);
    capacity = grown;
    return true;
}

template <typename T>
bool STRUCT_ARRAY<T>::Append(const T& record) {
    if (count >= capacity) {
        int32_t grown = 0;
        void* larger = nullptr;
        if (InputArrayCapacity(count, capacity, 1, &grown)) {
            larger = std::realloc(buffer, sizeof(T) * static_cast<size_t>(grown));
        }
        if (!larger) {
            InputArrayReportFailure(nullptr);
            return false;
        }
        buffer = static_cast<T*>(larger);
        capacity = grown;
    }
    buffer[count++] = record;
    return true;
}

// What GetObjectValue asks for.
enum InputObjectType : int32_t {
    kObjectNone = 0,
    kObjectKey = 1,     // key code 0..255 of the designated keyboard
    kObjectAxis = 2,    // axis direction: axis * 2, + 1 for the positive sign
    kObjectButton = 3,  // button number from 0
    kObjectHat = 4,     // hat * 4 + direction (0 up, 1 down, 2 left, 3 right)
};

// Device kinds.
enum InputDeviceKind : int32_t {
    kDeviceKeyboard = 0,
    kDeviceMouse = 1,
    kDeviceJoystick = 2,
};

// One enumerated object of a device.
class prControllerObject {
public:
    virtual ~prControllerObject() = default;
    // Slot 0: prepares the object on the device (axes set their range).
    virtual void Prepare(IDirectInputDevice8W*) {}
    DIDEVICEOBJECTINSTANCEW object{};
};
class CONTROLLER_OBJECT_AXIS : public prControllerObject {
public:
    void Prepare(IDirectInputDevice8W* device) override;
};
class CONTROLLER_OBJECT_BUTTON : public prControllerObject {};
class CONTROLLER_OBJECT_POV : public prControllerObject {};

class prController {
public:
    virtual ~prController();
    // Creates the device when absent, sets its data format, prepares its objects,
    // sets its cooperative level, clears the state and acquires.
    virtual void Setup() {}
    virtual void Unacquire();
    // When valid: polls a polled device, then reads its state.
    virtual void Update();
    virtual void ReadState() {}
    // Marks the mouse buttons handled (mouse only; nothing calls it).
    virtual void ConsumeButtons() {}
    // How strongly object `index` of `type` is pressed, from 0 up. Indices outside
    // the device's objects read 0.
    virtual float GetObjectValue(int32_t type, int32_t index);
    virtual void Reacquire(bool) {}

    int32_t GetAxisCount() const { return static_cast<int32_t>(caps.dwAxes); }
    int32_t GetButtonCount() const { return static_cast<int32_t>(caps.dwButtons); }
    int32_t GetPovCount() const { return static_cast<int32_t>(caps.dwPOVs); }

    // Whether (type, index) names an object this kind of device can read.
    bool ObjectInRange(int32_t type, int32_t index) const;

    IDirectInputDevice8W* device = nullptr;  // null between construction and Setup
    uint8_t valid = 0;
    int32_t score = -1;  // mouse 0, keyboard 10, pad 2 x (4 axes + buttons + hats) + 50
    int32_t kind = -1;
    float deadZone = 0.3f;
    char16_t instanceName[256] = {};
    // The instance GUID as "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}": one copy is read
    // when the key configuration is loaded, the other when it is saved.
    char guidTextLoad[256] = {};
    char guidTextSave[256] = {};
    DIDEVICEINSTANCEW instance{};
    DIDEVCAPS caps{};
    ARRAY<prControllerObject> objects;  // sorted by data offset
    uint32_t axisMask = 0;              // bit 0 X .. 5 Rz, other axes by offset / 4

protected:
    // Probes the device: creates it, reads its capabilities and objects, scores it,
    // and releases it again (Setup creates it anew).
    prController(const DIDEVICEINSTANCEW& instance, int32_t kind);
    // Creates the device for Setup; false (reported) when it cannot be made.
    bool CreateForSetup();
    void PrepareObjects();
    // Setup of a device that takes input in the foreground: creates it, sets the
    // data format, prepares the objects and sets the cooperative level on the
    // top-level window. False when the device cannot be made.
    bool SetupForeground(const DIDATAFORMAT* format, DWORD foregroundFlags);
    // Changes the cooperative level (background only when asked and allowed) and
    // acquires again.
    void ReacquireDevice(bool background);
    // The top-level window above the main window.
    static HWND TopLevelWindow();
};

class prKeyboard final : public prController {
public:
    explicit prKeyboard(const DIDEVICEINSTANCEW& instance);
    void Setup() override;
    void ReadState() override;
    void Reacquire(bool background) override { ReacquireDevice(background); }

    // Bit 7 held; bits 0 and 1 are handled-marks that stay while the key is held.
    uint8_t keys[256] = {};
};

struct MouseMotion {
    int32_t x;
    int32_t y;
    int32_t wheel;
    uint8_t buttons[8];
};

class prMouse final : public prController {
public:
    explicit prMouse(const DIDEVICEINSTANCEW& instance);
    void Setup() override;
    void ReadState() override;
    void ConsumeButtons() override;
    float GetObjectValue(int32_t type, int32_t index) override;
    void Reacquire(bool background) override { ReacquireDevice(background); }

    uint32_t stateSize = 0;  // 20 or 16
    MouseMotion current{};
    MouseMotion previous{};
    DIMOUSESTATE2 raw{};
    int32_t previousWheelTotal = 0;
    int32_t wheelTotal = 0;
    float cursorX = 0.0f;  // screen pixels
    float cursorY = 0.0f;
    float sensitivity = 1.0f;
};

class prJoystick final : public prController {
public:
    explicit prJoystick(const DIDEVICEINSTANCEW& instance);
    void Setup() override;
    void ReadState() override;
    float GetObjectValue(int32_t type, int32_t index) override;
    void Reacquire(bool background) override { ReacquireDevice(background); }

    DIJOYSTATE state{};

private:
    void ClearState();
};

// The input system: every device, and the keyboard and mouse that the bindings and
// the pointer read (with several, the one whose Setup ran last).
struct InputSystem {
    uint8_t backgroundInput;  // nothing sets it: every device takes input in the foreground
    ARRAY<prController> devices;
    prKeyboard* keyboard;
    prMouse* mouse;
    IDirectInput8W* directInput;
};
InputSystem* GetInputSystem();

// Enumerates every attached device anew, sets each up, drops those that cannot be
// used, and sorts the list by score, highest first.
void InputDevicesCreate();
void InputDevicesDestroy();
// Update on every device, in list order; once a frame.
void InputDevicesUpdate();

prKeyboard* GetKeyboardDevice();
prMouse* GetMouseDevice();

// True once per press of key 0..255 (sets its handled-mark 0); false for other codes.
bool KeyTakeTrigger(int32_t code);
// One notch of the wheel in the device's wheel units.
constexpr int32_t kWheelNotch = 120;
// Wheel steps of this frame: the whole notches of the previous total less those of
// the current one (rounded down), so a notch up is -1 and a notch down +1.
int32_t MouseWheelSteps(const prMouse* mouse);
