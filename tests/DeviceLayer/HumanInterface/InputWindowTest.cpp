// The input devices over SDL with the real window layer: events pushed through SDL
// and virtual controllers stand for the player's hands.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "DeviceLayer/HumanInterface/KeyConfig.h"
#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/ProcessLocks.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Resource.h"

namespace {

// Fixture that gives each test a window of its own with the focus and with the cursor placed
// inside the client area, and takes the devices and the window down again afterwards. Tests change
// the input through SDL's queue or a virtual controller, and see the effect once
// InputDevicesUpdate, PadRead or MkPadUpdate has run a frame.
class InputWindowTest : public testing::Test {
protected:
    // No storefront: the settings read as empty, so the first set is active.
    void SetUp() override {
        InitializeProcessLocks();
        libWinSetAppParams(GetModuleHandleW(nullptr), "", SW_HIDE, 101, u"Velmora input");
        ASSERT_TRUE(libWinInitialize(1280.0f, 720.0f, 1280.0f, 720.0f));
        // SDL_PushEvent only queues, so the focus arrives when the queue is next read, not on this
        // line.
        Focus(true);
        stmCtrlSetSamplingMode();
        POINT origin{};
        ASSERT_TRUE(ClientToScreen(libWinGetWork()->window, &origin));
        // The override takes screen coordinates, hence ClientToScreen. The 10 pixels keep the
        // point off the window's edge, and the outside-cursor test subtracts the same 10 to get
        // back to the client origin.
        inside_ = {origin.x + 10, origin.y + 10};
        Win32SetCursorPosOverride(true, inside_.x, inside_.y);
    }

    void TearDown() override {
        // SDL detaches by device index, and indices shift when a device goes. The stored instance
        // ids stay fixed, so each one is looked up again for its present index.
        for (int index : virtual_) {
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                if (SDL_JoystickGetDeviceInstanceID(i) == index) SDL_JoystickDetachVirtual(i);
            }
        }
        // Each set points at its device, so the sets go before the devices they refer to.
        KeyConfigSetsClear();
        InputDevicesDestroy();
        Win32SetCursorPosOverride(false, 0, 0);
        libWinFinalize();
    }

    // SDL copies the event into its queue, so a caller may reuse or drop its own. A result other
    // than 1 means filtered or failed; the assertion then leaves only this helper, and the test
    // runs on.
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }

    static void Focus(bool gained) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        // A window event names its window by SDL's id, so the native handle is first turned back
        // into the SDL window.
        event.window.windowID = SDL_GetWindowID(Win32GetSdlWindow(libWinGetWork()->window));
        event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        Push(event);
    }

    static void Key(SDL_Scancode code, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = code;
        event.key.keysym.sym = SDL_GetKeyFromScancode(code);
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        Push(event);
    }

    // Runs the window messages queued so far (device changes among them).
    static void PumpMessages() {
        // A fixed count ends the loop whatever is queued.
        for (int i = 0; i < 64; ++i)
            libWinPumpMessages();
    }

    // A virtual controller with SDL's mapping: its buttons and axes in SDL's
    // controller order. Answers an open handle.
    SDL_Joystick* AttachController(const char* name = "Velmora virtual pad") {
        // The zeroed description leaves the remaining fields at SDL's defaults, but the version
        // must be set or SDL refuses the device.
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.vendor_id = 0x1209;
        desc.product_id = 0x0001;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr);
        // The attach call gave a device index; the lasting instance id is what TearDown needs. The
        // caller closes the returned handle.
        virtual_.push_back(SDL_JoystickInstanceID(joystick));
        return joystick;
    }

    // Read afresh on each call, since a device change can make another set active.
    static KeyConfigSet* Active() { return GetKeyConfigSets()->active; }

    // A screen position inside the client area.
    POINT inside_{};
    std::vector<SDL_JoystickID> virtual_;
};

TEST_F(InputWindowTest, MouseMotionButtonsAndWheelAreSummedPerFrame) {
    prMouse* mouse = GetMouseDevice();
    ASSERT_NE(mouse, nullptr);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // The two motions add up to 500 + 12 = 512 to the right. The axis value is 2.0, so 256 units
    // make 1.0, and 128 units up make 0.5. Each direction is its own object, so the left one stays
    // 0.
    motion.motion.xrel = 500;
    Push(motion);
    motion.motion.xrel = 12;
    motion.motion.yrel = -128;
    Push(motion);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    // Three notches of 120 each give the 360 expected below.
    for (int notch = 0; notch < 3; ++notch)
        Push(wheel);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    Push(button);
    InputDevicesUpdate();
    EXPECT_EQ(mouse->GetObjectValue(kObjectAxis, 1), 2.0f);  // 512 units right
    EXPECT_EQ(mouse->GetObjectValue(kObjectAxis, 0), 0.0f);
    EXPECT_EQ(mouse->GetObjectValue(kObjectAxis, 2), 0.5f);  // 128 up
    EXPECT_EQ(mouse->current.wheel, 360);
    EXPECT_EQ(mouse->GetObjectValue(kObjectButton, 1), 1.0f);
    // With nothing new queued, the motion falls back to zero, while the button, which had no
    // release event, and the wheel total stay.
    InputDevicesUpdate();
    EXPECT_EQ(mouse->GetObjectValue(kObjectAxis, 1), 0.0f);
    EXPECT_EQ(mouse->GetObjectValue(kObjectButton, 1), 1.0f);  // still held
    EXPECT_EQ(mouse->wheelTotal, 360);
}

TEST_F(InputWindowTest, ACursorOutsideTheClientAreaZeroesTheMouse) {
    prMouse* mouse = GetMouseDevice();
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_LEFT;
    Push(button);
    InputDevicesUpdate();
    EXPECT_EQ(mouse->GetObjectValue(kObjectButton, 0), 1.0f);
    RECT client{};
    GetClientRect(libWinGetWork()->window, &client);
    // The client rectangle starts at 0, so its right is the width, and this point is the first
    // column past the right edge. The height is unchanged, so only x is outside.
    Win32SetCursorPosOverride(true, inside_.x - 10 + client.right, inside_.y);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 300;
    Push(motion);
    InputDevicesUpdate();
    // No button release was pushed: leaving the client area alone clears the button and drops the
    // 300 units of motion.
    EXPECT_EQ(mouse->GetObjectValue(kObjectButton, 0), 0.0f);
    EXPECT_EQ(mouse->GetObjectValue(kObjectAxis, 1), 0.0f);
    EXPECT_EQ(mouse->previous.x, 0);
}

TEST_F(InputWindowTest, KeysReachThePadOnlyWhileTheWindowHasTheFocus) {
    Key(SDL_SCANCODE_K, true);
    PadRead(0);
    EXPECT_EQ(PadGetHeld(0), kPadDecide);
    Key(SDL_SCANCODE_K, false);
    Key(SDL_SCANCODE_DOWN, true);
    PadRead(0);
    EXPECT_EQ(PadGetHeld(0), kPadDown);
    Focus(false);
    // Down is also still held from before, so the zero below covers an old key as well as a new
    // one.
    Key(SDL_SCANCODE_L, true);
    PadRead(0);
    EXPECT_EQ(PadGetHeld(0), 0u);
    // A tap that comes and goes within one frame still counts once.
    Focus(true);
    // Takes the focus change in a frame of its own, so that the press and release below fall
    // together in the next.
    PadRead(0);
    Key(SDL_SCANCODE_L, true);
    Key(SDL_SCANCODE_L, false);
    PadRead(0);
    EXPECT_EQ(PadGetHeld(0), kPadCancel);
    PadRead(0);
    EXPECT_EQ(PadGetHeld(0), 0u);
}

TEST_F(InputWindowTest, AControllerAttachedWhileRunningBecomesTheFirstSet) {
    ASSERT_EQ(Active()->device, GetMouseDevice());
    SDL_Joystick* pad = AttachController();
    PumpMessages();  // the device change runs the pad start-up again
    InputSystem* input = GetInputSystem();
    ASSERT_EQ(input->devices.count, 3);
    prController* first = input->devices.At(0);
    EXPECT_EQ(first->kind, kDeviceJoystick);
    EXPECT_EQ(first->score, 2 * (4 * 5 + 10 + 1) + 50);
    EXPECT_EQ(GetKeyConfigSets()->sets.At(0)->device, first);
    EXPECT_EQ(Active()->device, first);

    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    PadRead(0);
    EXPECT_EQ(PadGetHeld(0), kPadDecide);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
    // Full right shows up in the stick byte, (32767 + 32768) >> 8 = 255, but adds no kPadRight to
    // the held word, which has only the hat's direction.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    // Triggers at rest never read as a held direction (a virtual trigger's raw
    // value rests at its minimum).
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    PadRead(0);
    EXPECT_EQ(PadGetHeld(0), kPadDown);
    EXPECT_EQ(first->GetObjectValue(kObjectAxis, 4), 0.0f);
    EXPECT_EQ(first->GetObjectValue(kObjectAxis, 5), 0.0f);
    uint8_t x = 0;
    uint8_t y = 0;
    PadGetLeftStick(0, &x, &y);
    EXPECT_EQ(x, 255);
    // Both triggers share the Z axis, each pulling it its own way. With the left one at rest, the
    // right one fully drives object 4 and leaves object 5 at zero.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    PadRead(0);
    EXPECT_EQ(first->GetObjectValue(kObjectAxis, 4), 1.0f);  // the right one: -Z
    EXPECT_EQ(first->GetObjectValue(kObjectAxis, 5), 0.0f);
    // Without the focus the pad is not read.
    Focus(false);
    PadRead(0);
    EXPECT_EQ(PadGetHeld(0), 0u);
    SDL_JoystickClose(pad);
}

TEST_F(InputWindowTest, IdenticalControllersKeepDistinctStableGuids) {
    // Name, vendor and product are the same for both, so none of these can tell them apart.
    SDL_Joystick* one = AttachController("Twin");
    SDL_Joystick* two = AttachController("Twin");
    stmCtrlSetSamplingMode();
    auto guids = [] {
        std::vector<std::string> texts;
        InputSystem* input = GetInputSystem();
        for (int32_t i = 0; i < input->devices.count; ++i) {
            if (input->devices.At(i)->kind == kDeviceJoystick) {
                texts.push_back(input->devices.At(i)->guidTextLoad);
            }
        }
        // Sorted, so that a different device order after the second start-up does not count as a
        // change. The texts are copies and outlive the device list they came from.
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    const std::vector<std::string> first = guids();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], first[1]);
    stmCtrlSetSamplingMode();
    EXPECT_EQ(guids(), first);
    SDL_JoystickClose(one);
    SDL_JoystickClose(two);
}

TEST_F(InputWindowTest, AControllerDrivesThePadStateFrameByFrame) {
    SDL_Joystick* controller = AttachController();
    PumpMessages();
    MkPadInitialize();
    MkPadState* pad = MkPadGetState(0);
    ASSERT_NE(pad, nullptr);
    // A frame with the button up comes first, so the next one sees a fresh press.
    MkPadUpdate(60.0f, 0);
    SDL_JoystickSetVirtualButton(controller, SDL_CONTROLLER_BUTTON_A, 1);
    MkPadUpdate(60.0f, 0);
    EXPECT_TRUE(pad->IsTriggered(0x1000));
    MkPadUpdate(60.0f, 0);
    EXPECT_FALSE(pad->IsTriggered(0x1000));
    EXPECT_TRUE(pad->IsHeld(0x1000));
    SDL_JoystickSetVirtualButton(controller, SDL_CONTROLLER_BUTTON_A, 0);
    MkPadUpdate(60.0f, 0);

    SDL_JoystickSetVirtualButton(controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
    std::vector<int> repeats;
    // The press counts at frame 0, the first repeat comes 18 frames later and the rest every 3
    // frames. The next would be 27, past the 26 frames run here.
    for (int frame = 0; frame < 26; ++frame) {
        MkPadUpdate(60.0f, 0);
        if (pad->IsRepeated(kMkPadDown)) repeats.push_back(frame);
    }
    EXPECT_EQ(repeats, (std::vector<int>{0, 18, 21, 24}));
    MkPadFinalize();
    SDL_JoystickClose(controller);
}

}  // namespace
