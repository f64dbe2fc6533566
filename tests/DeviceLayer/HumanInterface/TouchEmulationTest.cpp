// The mouse pointer with the real window layer: the mouse's buttons from the fake
// backend, the cursor and the clock injected.
#include "DeviceLayer/HumanInterface/TouchEmulation.h"

#include <SDL.h>

#include <algorithm>

#include "DeviceLayer/HumanInterface/InputFixture.h"
#include "DeviceLayer/HumanInterface/PointerWindow.h"
#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/ProcessLocks.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Resource.h"
#include "platform/win32/Win32Time.h"

namespace {

class TouchEmulationTest : public InputTest {
protected:
    void SetUp() override {
        OpenPointerWindow(SW_HIDE);
        if (HasFatalFailure()) return;
        StartUp();
        TouchEmulationReset();
        ASSERT_TRUE(ClientToScreen(libWinGetWork()->window, &origin_));
        MoveTo(640, 360);
        Win32SetClockOverride(true, now_);
        Focus(true);
    }
    void TearDown() override {
        Win32SetClockOverride(false, 0);
        Win32SetCursorPosOverride(false, 0, 0);
        InputTest::TearDown();
        TouchEmulationReset();
        libWinFinalize();
        Win32SetDesktopSizeOverride(0, 0);
    }

    // The focus as the window's events give it. Without pumping the display's own
    // focus events (which the window gets under Xvfb as the pointer crosses it)
    // stay out, so only the input devices see the change.
    static void Focus(bool gained, bool pump = true) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(Win32GetSdlWindow(libWinGetWork()->window));
        event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        for (int i = 0; pump && i < 8; ++i)
            libWinPumpMessages();
    }

    // The cursor at a client pixel of the 1280x720 window (1.5 virtual pixels each).
    void MoveTo(LONG x, LONG y) { Win32SetCursorPosOverride(true, origin_.x + x, origin_.y + y); }

    // One frame, 16 ms after the last.
    TouchEmulation& Frame() {
        now_ += 16;
        Win32SetClockOverride(true, now_);
        PadRead(0);
        return *GetTouchEmulation();
    }
    // Frames until the pointer is alive.
    void Wake() {
        for (int i = 0; i < 4; ++i)
            Frame();
        ASSERT_GE(GetTouchEmulation()->x, 0.0f);
    }
    void Button(int i, bool down) { backend.mouse.rgbButtons[i] = down ? 0x80 : 0; }
    // Holds button i for `frames` frames, then releases it; answers the release frame.
    TouchEmulation& Click(int i, int frames) {
        Button(i, true);
        for (int f = 0; f < frames; ++f)
            Frame();
        Button(i, false);
        return Frame();
    }

    POINT origin_{};
    uint64_t now_ = 100000;
};

TEST_F(TouchEmulationTest, ThePointerWakesOnTheFourthFrameWithoutAReleaseOrPress) {
    for (int frame = 1; frame <= 3; ++frame) {
        EXPECT_EQ(Frame().x, -1.0f) << frame;
        EXPECT_FALSE(MouseInRect(0, 0, 1919, 1079));
    }
    TouchEmulation& live = Frame();
    EXPECT_EQ(live.x, 960.0f);
    EXPECT_EQ(live.y, 540.0f);
    EXPECT_TRUE(MouseInRect(960, 540, 960, 540));
    for (int i = 0; i < kMouseButtons; ++i) {
        EXPECT_EQ(live.released[i], 0) << i;
        EXPECT_EQ(live.pressed[i], 0) << i;
        EXPECT_EQ(live.MouseUp(i), 1) << i;
    }
    // The click that brings the window to the front does not count.
    Focus(false);
    EXPECT_EQ(Frame().x, -1.0f);
    Button(kMouseLeft, true);
    Focus(true);
    for (int frame = 0; frame < 6; ++frame)
        EXPECT_EQ(Frame().activeFrames, 0);
    Button(kMouseLeft, false);
    for (int frame = 1; frame <= 3; ++frame)
        EXPECT_EQ(Frame().x, -1.0f);
    EXPECT_EQ(Frame().x, 960.0f);
}

TEST_F(TouchEmulationTest, ASecondClickWithinTheTimeIsADoubleClickAndAThirdIsNot) {
    Wake();
    EXPECT_EQ(Click(kMouseLeft, 2).doubleClick[kMouseLeft], 0);
    TouchEmulation& second = Click(kMouseLeft, 2);
    EXPECT_EQ(second.doubleClick[kMouseLeft], 1);
    EXPECT_EQ(second.releaseTime[kMouseLeft], 0u);
    EXPECT_EQ(Click(kMouseLeft, 2).doubleClick[kMouseLeft], 0);
    // Beyond the double-click time: two single clicks.
    now_ += 600;
    EXPECT_EQ(Click(kMouseLeft, 2).doubleClick[kMouseLeft], 0);
    now_ += 600;
    EXPECT_EQ(Click(kMouseLeft, 2).doubleClick[kMouseLeft], 0);
}

TEST_F(TouchEmulationTest, HoldLengthGivesTapOrLongRelease) {
    Wake();
    const struct {
        int frames;
        uint8_t tap;
        uint8_t longRelease;
    } cases[] = {{5, 1, 0}, {15, 0, 1}, {10, 0, 0}, {1, 1, 0}};
    for (const auto& c : cases) {
        const TouchEmulation& released = Click(kMouseRight, c.frames);
        EXPECT_EQ(released.tap[kMouseRight], c.tap) << c.frames;
        EXPECT_EQ(released.MouseClicked(kMouseRight), c.tap) << c.frames;
        EXPECT_EQ(released.longRelease[kMouseRight], c.longRelease) << c.frames;
        EXPECT_EQ(released.released[kMouseRight], 1) << c.frames;
    }
}

TEST_F(TouchEmulationTest, AHeldButtonRepeatsFromItsTwentiethFrameEveryFifth) {
    Wake();
    Button(kMouseMiddle, true);
    std::vector<int> repeats;
    for (int frame = 1; frame <= 30; ++frame) {
        const TouchEmulation& touch = Frame();
        if (touch.repeat[kMouseMiddle]) repeats.push_back(frame);
        EXPECT_EQ(touch.MouseTriggered(kMouseMiddle), frame == 1 ? 1 : 0);
        EXPECT_EQ(touch.dragging[kMouseMiddle], frame == 1 ? 0 : 1);
    }
    EXPECT_EQ(repeats, (std::vector<int>{20, 25, 30}));
}

TEST_F(TouchEmulationTest, AFlickIsFoundInTheFirstFramesOfADrag) {
    Wake();
    Button(kMouseLeft, true);
    TouchEmulation& pressed = Frame();
    EXPECT_EQ(pressed.lastPressX, 960.0f);
    EXPECT_EQ(pressed.MouseFlick(kMouseLeft), kFlickNone);
    for (int frame = 2; frame <= 6; ++frame) {
        MoveTo(641, 356);  // 6 virtual pixels up, 1.5 to the right
        const TouchEmulation& touch = Frame();
        EXPECT_EQ(touch.MouseFlick(kMouseLeft), frame <= 4 ? kFlickUp : kFlickNone) << frame;
        EXPECT_EQ(touch.MouseDragging(), 1);
    }
    Button(kMouseLeft, false);
    Frame();
    Button(kMouseLeft, true);
    Frame();
    MoveTo(650, 357);  // 13.5 virtual pixels right, 1.5 down: a flick to the right
    EXPECT_EQ(Frame().MouseFlick(kMouseLeft), kFlickRight);
}

// A click is a press and its release with no flick between them, however long the
// hold; the release that ends a flick is none, nor is the first live frame's.
TEST_F(TouchEmulationTest, AReleaseIsAClickUnlessTheHoldFlickedOrDragged) {
    Wake();
    EXPECT_EQ(Frame().MouseClickReleased(kMouseLeft), 0);
    const struct {
        int holdFrames;
        LONG moveX, moveY;  // client pixels (1.5 virtual pixels each) by the end of the ramp
        int firstFrame;     // of the hold that moves (the press is frame 1)
        int rampFrames;     // the move is spread evenly over that many frames
        uint8_t click;
    } holds[] = {
        {2, 0, 0, 2, 1, 1},
        {30, 0, 0, 2, 1, 1},    // past the tap's frames
        {3, 2, 2, 2, 1, 1},     // 3 virtual pixels each way: within a flick's small move
        {4, -6, 0, 2, 1, 0},    // 9 virtual pixels left: a flick
        {4, 0, 6, 2, 1, 0},     // down
        {12, 30, 30, 2, 1, 0},  // a diagonal drag is no flick, and no click either
        // A slow drag that starts after a flick's frames, 200 virtual pixels within a
        // second, and a creep of a virtual pixel a frame: drags, no clicks.
        {60, 133, 0, 6, 54, 0},
        {60, 0, 40, 2, 59, 0},
    };
    for (const auto& hold : holds) {
        SCOPED_TRACE(testing::Message() << hold.holdFrames << " " << hold.moveX << "," << hold.moveY
                                        << " from frame " << hold.firstFrame << " over " << hold.rampFrames);
        MoveTo(640, 360);
        Frame();
        Button(kMouseLeft, true);
        EXPECT_EQ(Frame().MouseClickReleased(kMouseLeft), 0);
        for (int frame = 2; frame <= hold.holdFrames; ++frame) {
            const int along = std::clamp(frame - hold.firstFrame + 1, 0, hold.rampFrames);
            MoveTo(640 + hold.moveX * along / hold.rampFrames, 360 + hold.moveY * along / hold.rampFrames);
            EXPECT_EQ(Frame().MouseClickReleased(kMouseLeft), 0);
        }
        Button(kMouseLeft, false);
        EXPECT_EQ(Frame().MouseClickReleased(kMouseLeft), hold.click);
        EXPECT_EQ(Frame().MouseClickReleased(kMouseLeft), 0) << "one frame only";
    }
}

TEST_F(TouchEmulationTest, WheelAndRawState) {
    Wake();
    backend.mouse.lZ = 360;  // three notches up
    backend.mouse.lX = 7;
    Button(kMouseRight, true);
    TouchEmulation& touch = Frame();
    EXPECT_EQ(touch.MouseWheel(), -3);
    EXPECT_EQ(touch.dx, 7.0f);
    EXPECT_EQ(touch.rightDown, 1);
    EXPECT_EQ(touch.leftDown, 0);
    EXPECT_EQ(Frame().prevWheel, -3);
}

// Every notch is a step, the first from a total of 0 and across 0 too (up is -1);
// a finer wheel's units add up to a step every notch's worth.
TEST_F(TouchEmulationTest, EveryWheelNotchIsAStep) {
    Wake();
    struct Read {
        LONG units;
        int32_t steps;
    };
    const Read reads[] = {{120, -1}, {120, -1}, {-120, 1}, {-120, 1}, {-120, 1}, {-120, 1},
                          {360, -3}, {40, 0},   {40, 0},   {40, -1},  {-40, 1},  {0, 0}};
    int frame = 0;
    for (const Read& read : reads) {
        backend.mouse.lZ = read.units;
        EXPECT_EQ(Frame().MouseWheel(), read.steps) << "read " << frame;
        ++frame;
    }
}

TEST_F(TouchEmulationTest, NoPointerWithAnotherWindowInFrontOrNoClientArea) {
    Wake();
    Focus(false, false);
    EXPECT_EQ(CursorToVirtual(GetMouseDevice()).x, -1.0f);
    Focus(true, false);
    EXPECT_EQ(CursorToVirtual(GetMouseDevice()).x, 960.0f);
    MoveTo(1280, 100);  // just right of the client area
    InputDevicesUpdate();
    EXPECT_EQ(CursorToVirtual(GetMouseDevice()).x, -1.0f);
    MoveTo(10, 10);
    SetWindowPos(libWinGetWork()->window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
    InputDevicesUpdate();
    const VirtualPoint none = CursorToVirtual(GetMouseDevice());
    EXPECT_EQ(none.x, -1.0f);
    EXPECT_EQ(none.y, -1.0f);
}

TEST_F(TouchEmulationTest, FullScreenMapsThroughTheLetterboxedPicture) {
    const struct {
        int width;
        int height;
        LONG x;
        LONG y;
        float virtualX;
        float virtualY;
    } cases[] = {
        {2560, 1440, 1280, 720, 960.0f, 540.0f},
        {2560, 1440, 1280, 1439, -1.0f, -1.0f},  // 1079.25: past the last row
        {2560, 1080, 1280, 540, 960.0f, 540.0f},
        {2560, 1080, 2558, 0, 1918.5f, 0.0f},
        {2560, 1080, 2559, 0, -1.0f, -1.0f},  // 1919.25: past the last column
        {1280, 1024, 640, 32, 960.0f, 0.0f},  // the picture is 960 high, centred
        {1280, 1024, 640, 20, -1.0f, -1.0f},  // on the bar above it
        {1280, 1024, 0, 991, 0.0f, 1078.875f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.x << "," << c.y);
        Win32SetDesktopSizeOverride(c.width, c.height);
        libWinChangeScreenMode(kLibWinWindowed);  // the desktop is read on the way back
        libWinChangeScreenMode(kLibWinBorderless);
        Win32SetCursorPosOverride(true, c.x, c.y);
        InputDevicesUpdate();
        const VirtualPoint point = CursorToVirtual(GetMouseDevice());
        EXPECT_EQ(point.x, c.virtualX);
        EXPECT_EQ(point.y, c.virtualY);
    }
}

}  // namespace
