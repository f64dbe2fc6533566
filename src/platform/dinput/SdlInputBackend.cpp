// The DirectInput stand-in's devices over SDL. SDL's own state changes only when
// its events are pumped, and the window layer stops polling once one message is
// queued; so the backend pumps once a frame, at the frame's first device read, and
// takes key, mouse-button, motion and wheel changes from the events themselves as
// they enter the queue (an event watch sees real and pushed events alike). Input
// never lags behind a backlog of window messages, and no wheel notch is lost.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/dinput/DInputBackend.h"
#include "platform/win32/SdlText.h"
#include "platform/win32/Win32Input.h"

namespace {

constexpr BYTE kHeld = 0x80;

// SDL's axis value (-32768..32767) as DirectInput's 0..65536, full deflection
// reading as the top value.
LONG AxisValue(Sint16 value) {
    return value == 32767 ? 65536 : static_cast<LONG>(value) + 32768;
}

// Both triggers (0..32767 each) as one axis resting at its centre: the left one
// pushes it up, the right one down.
LONG TriggerAxis(Sint16 left, Sint16 right) {
    const int64_t difference = std::max<int64_t>(0, left) - std::max<int64_t>(0, right);
    return static_cast<LONG>(32768 + difference * 32768 / 32767);
}

DWORD HatValue(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            return kDiPovCentred;
    }
}

// The D-pad of a mapped controller as hat 0.
DWORD DpadValue(SDL_GameController* controller) {
    Uint8 hat = SDL_HAT_CENTERED;
    if (SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
    if (SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) {
        hat |= SDL_HAT_DOWN;
    }
    if (SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) {
        hat |= SDL_HAT_LEFT;
    }
    if (SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) {
        hat |= SDL_HAT_RIGHT;
    }
    // Opposite directions together cancel out.
    if ((hat & (SDL_HAT_UP | SDL_HAT_DOWN)) == (SDL_HAT_UP | SDL_HAT_DOWN)) {
        hat &= ~(SDL_HAT_UP | SDL_HAT_DOWN);
    }
    if ((hat & (SDL_HAT_LEFT | SDL_HAT_RIGHT)) == (SDL_HAT_LEFT | SDL_HAT_RIGHT)) {
        hat &= ~(SDL_HAT_LEFT | SDL_HAT_RIGHT);
    }
    return HatValue(hat);
}

// The buttons of a mapped controller in the order the default pad bindings assume.
constexpr SDL_GameControllerButton kControllerButtons[] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};
constexpr uint32_t kControllerButtonCount = std::size(kControllerButtons);
// X, Y, Z (the triggers), Rx, Ry.
constexpr uint32_t kControllerAxes = 0x1F;

// SDL's mouse buttons (1 left, 2 middle, 3 right, 4 X1, 5 X2) as DirectInput's.
int MouseButtonIndex(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        case SDL_BUTTON_X2:
            return 4;
        default:
            return -1;
    }
}

GUID GuidFromBytes(const Uint8 (&b)[16]) {
    GUID guid{};
    guid.Data1 = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    guid.Data2 = static_cast<uint16_t>(b[4] | (b[5] << 8));
    guid.Data3 = static_cast<uint16_t>(b[6] | (b[7] << 8));
    std::memcpy(guid.Data4, b + 8, 8);
    return guid;
}

class SdlInputBackend final : public DInputBackend {
public:
    bool HasFocus(HWND window) override { return window && GetForegroundWindow() == window; }

    uint32_t RefreshPads() override {
        if (!Start()) return 0;
        SDL_PumpEvents();
        std::vector<Pad> present;
        const int count = SDL_NumJoysticks();
        for (int index = 0; index < count; ++index) {
            Pad pad = Open(index);
            if (pad.joystick) present.push_back(pad);
        }
        // Pads no longer listed are closed.
        for (Pad& old : pads_) {
            const bool kept = std::any_of(present.begin(), present.end(),
                                          [&](const Pad& p) { return p.id == old.id; });
            if (!kept) Close(old);
        }
        pads_ = present;
        NameInstances();
        return static_cast<uint32_t>(pads_.size());
    }

    bool GetPad(uint32_t index, DInputPadInfo* info) override {
        if (index >= pads_.size() || !info) return false;
        *info = pads_[index].info;
        return true;
    }

    bool ReadPad(const GUID& instance, DIJOYSTATE* state) override {
        for (Pad& pad : pads_) {
            if (!(pad.info.instance == instance)) continue;
            PumpOnce(pad.lastPump);
            if (!SDL_JoystickGetAttached(pad.joystick)) return false;
            FillPadState(pad, *state);
            return true;
        }
        return false;
    }

    void ReadKeyboard(BYTE keys[256]) override {
        PumpOnce(keyboardPump_);
        std::lock_guard<std::mutex> hold(lock_);
        for (int i = 0; i < 256; ++i)
            keys[i] = keys_[i] | keysPressed_[i];
        std::memset(keysPressed_, 0, sizeof(keysPressed_));
    }

    void ReadMouse(DIMOUSESTATE2* state) override {
        PumpOnce(mousePump_);
        std::lock_guard<std::mutex> hold(lock_);
        *state = {};
        state->lX = motionX_;
        state->lY = motionY_;
        state->lZ = wheel_;
        for (int i = 0; i < 8; ++i)
            state->rgbButtons[i] = buttons_[i] | buttonsPressed_[i];
        motionX_ = motionY_ = wheel_ = 0;
        std::memset(buttonsPressed_, 0, sizeof(buttonsPressed_));
    }

private:
    struct Pad {
        SDL_JoystickID id = -1;
        SDL_Joystick* joystick = nullptr;
        SDL_GameController* controller = nullptr;
        DInputPadInfo info{};
        uint64_t lastPump = 0;
    };

    // The joystick subsystem (with events) stays up for the life of the process.
    // Whether a pad may be read follows the cooperative level (the focus of the
    // window it belongs to), not SDL's own notion of the keyboard focus.
    bool Start() {
        if (started_) return true;
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
        SDL_AddEventWatch(Watch, this);
        started_ = true;
        return true;
    }

    // One pump a frame: a device that reads again before anyone pumped since its
    // last read starts the next frame.
    void PumpOnce(uint64_t& lastPump) {
        if (!Start()) return;
        if (lastPump == pumps_) {
            SDL_PumpEvents();
            ++pumps_;
        }
        lastPump = pumps_;
    }

    Pad Open(int index) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        for (const Pad& pad : pads_) {
            if (pad.id == id) return pad;
        }
        Pad pad;
        pad.id = id;
        // A new pad counts as read in the current pump, so its first read pumps.
        pad.lastPump = pumps_;
        if (SDL_IsGameController(index)) {
            pad.controller = SDL_GameControllerOpen(index);
            pad.joystick = pad.controller ? SDL_GameControllerGetJoystick(pad.controller) : nullptr;
        } else {
            pad.joystick = SDL_JoystickOpen(index);
        }
        if (!pad.joystick) return pad;
        DInputPadInfo& info = pad.info;
        info.product = GuidFromBytes(SDL_JoystickGetGUID(pad.joystick).data);
        const std::u16string name = SdlTextToUtf16(SDL_JoystickName(pad.joystick));
        const size_t length = std::min<size_t>(name.size(), 259);
        std::memcpy(info.name, name.data(), length * sizeof(char16_t));
        info.name[length] = 0;
        if (pad.controller) {
            info.devType = DI8DEVTYPE_GAMEPAD;
            info.axes = kControllerAxes;
            info.buttons = kControllerButtonCount;
            info.hats = 1;
        } else {
            info.devType = DI8DEVTYPE_JOYSTICK;
            const int axes = std::clamp(SDL_JoystickNumAxes(pad.joystick), 0,
                                        static_cast<int>(kDInputAxisSlots));
            info.axes = (1u << axes) - 1;
            info.buttons =
                static_cast<uint32_t>(std::clamp(SDL_JoystickNumButtons(pad.joystick), 0, 32));
            info.hats = static_cast<uint32_t>(std::clamp(SDL_JoystickNumHats(pad.joystick), 0, 4));
        }
        return pad;
    }

    void Close(Pad& pad) {
        if (pad.controller) {
            SDL_GameControllerClose(pad.controller);
        } else if (pad.joystick) {
            SDL_JoystickClose(pad.joystick);
        }
        pad.controller = nullptr;
        pad.joystick = nullptr;
    }

    // A pad's instance GUID is its product GUID; a second identical pad is told
    // apart by its position among the identical ones, in SDL's device order.
    void NameInstances() {
        for (size_t i = 0; i < pads_.size(); ++i) {
            uint16_t ordinal = 0;
            for (size_t j = 0; j < i; ++j) {
                if (pads_[j].info.product == pads_[i].info.product) ++ordinal;
            }
            pads_[i].info.instance = pads_[i].info.product;
            pads_[i].info.instance.Data3 ^= ordinal;
        }
    }

    static void FillPadState(const Pad& pad, DIJOYSTATE& state) {
        state = {};
        state.lX = state.lY = state.lZ = state.lRx = state.lRy = state.lRz = 32768;
        for (DWORD& pov : state.rgdwPOV)
            pov = kDiPovCentred;
        if (SDL_GameController* c = pad.controller) {
            state.lX = AxisValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
            state.lY = AxisValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
            state.lZ = TriggerAxis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT),
                                   SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
            state.lRx = AxisValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX));
            state.lRy = AxisValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
            for (uint32_t i = 0; i < kControllerButtonCount; ++i) {
                state.rgbButtons[i] =
                    SDL_GameControllerGetButton(c, kControllerButtons[i]) ? kHeld : 0;
            }
            state.rgdwPOV[0] = DpadValue(c);
            return;
        }
        for (uint32_t slot = 0; slot < kDInputAxisSlots; ++slot) {
            if (pad.info.axes & (1u << slot)) {
                DInputAxisSlot(state, slot) =
                    AxisValue(SDL_JoystickGetAxis(pad.joystick, static_cast<int>(slot)));
            }
        }
        for (uint32_t i = 0; i < pad.info.buttons; ++i) {
            state.rgbButtons[i] =
                SDL_JoystickGetButton(pad.joystick, static_cast<int>(i)) ? kHeld : 0;
        }
        for (uint32_t i = 0; i < pad.info.hats; ++i) {
            state.rgdwPOV[i] = HatValue(SDL_JoystickGetHat(pad.joystick, static_cast<int>(i)));
        }
    }

    // Key and button changes, motion and the wheel as the events enter the queue. A
    // press also stays latched until the next read, so a tap shorter than a frame
    // still reads as held once.
    static int Watch(void* user, SDL_Event* event) {
        auto* self = static_cast<SdlInputBackend*>(user);
        std::lock_guard<std::mutex> hold(self->lock_);
        switch (event->type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const UINT code = Win32SdlToScanCode(event->key.keysym.scancode);
                if (code == 0 || code > 255) break;
                const bool down = event->type == SDL_KEYDOWN;
                self->keys_[code] = down ? kHeld : 0;
                if (down) self->keysPressed_[code] = kHeld;
                break;
            }
            case SDL_MOUSEMOTION:
                self->motionX_ += event->motion.xrel;
                self->motionY_ += event->motion.yrel;
                break;
            case SDL_MOUSEWHEEL: {
                const int notches = event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED
                                        ? -event->wheel.y
                                        : event->wheel.y;
                self->wheel_ += notches * 120;
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const int index = MouseButtonIndex(event->button.button);
                if (index < 0) break;
                const bool down = event->type == SDL_MOUSEBUTTONDOWN;
                self->buttons_[index] = down ? kHeld : 0;
                if (down) self->buttonsPressed_[index] = kHeld;
                break;
            }
            case SDL_WINDOWEVENT:
                // Keys held when the focus goes never report their release to us.
                if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                    event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    std::memset(self->keys_, 0, sizeof(self->keys_));
                    std::memset(self->keysPressed_, 0, sizeof(self->keysPressed_));
                }
                break;
            default:
                break;
        }
        return 1;
    }

    bool started_ = false;
    uint64_t pumps_ = 0;
    uint64_t keyboardPump_ = 0;
    uint64_t mousePump_ = 0;
    std::vector<Pad> pads_;

    std::mutex lock_;
    BYTE keys_[256] = {};
    BYTE keysPressed_[256] = {};
    BYTE buttons_[8] = {};
    BYTE buttonsPressed_[8] = {};
    LONG motionX_ = 0;
    LONG motionY_ = 0;
    LONG wheel_ = 0;
};

DInputBackend* gInstalled = nullptr;

}  // namespace

DInputBackend* DInputGetBackend() {
    if (gInstalled) return gInstalled;
    // Never destroyed: SDL may call its event watch until the process ends.
    static SdlInputBackend* sdl = new SdlInputBackend();
    return sdl;
}

void DInputSetBackend(DInputBackend* backend) {
    gInstalled = backend;
}
