// The mouse pointer over the real window layer while the X server's own pointer jumps:
// a warp, as a tablet's driver or a remote desktop places the pointer, sends no raw
// motion, only the window's own events. The suite moves the pointer of its display,
// so it plays on an X server of its own.
#include <SDL.h>

#include "DeviceLayer/HumanInterface/InputFixture.h"
#include "DeviceLayer/HumanInterface/PointerWindow.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/ProcessLocks.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Resource.h"
#include "support/XPointer.h"

namespace {

class PointerJumpTest : public InputTest {
protected:
    void SetUp() override {
        OpenPointerWindow(SW_SHOWNORMAL);
        if (HasFatalFailure()) return;
        // On the screen, so that the pointer can be over it.
        ShowWindow(libWinGetWork()->window, SW_SHOWNORMAL);
        StartUp();
        TouchEmulationReset();
        SDL_Event focus{};
        focus.type = SDL_WINDOWEVENT;
        focus.window.windowID = SDL_GetWindowID(Window());
        focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        ASSERT_EQ(SDL_PushEvent(&focus), 1);
        // Awake from the fourth frame.
        for (int i = 0; i < 8; ++i)
            Pump();
    }
    void TearDown() override {
        InputTest::TearDown();
        TouchEmulationReset();
        libWinFinalize();
    }

    static SDL_Window* Window() { return Win32GetSdlWindow(libWinGetWork()->window); }
    static void Pump() {
        libWinPumpMessages();
        PadRead(0);
    }
    // The server's pointer to client pixel (x, y), then frames until the game's pointer
    // shows virtual x (the window's events come with a pump soon after).
    static const TouchEmulation& JumpTo(int x, int y, float virtualX) {
        EXPECT_TRUE(velmora::test::XPointerMoveTo(Window(), x, y));
        const TouchEmulation& touch = *GetTouchEmulation();
        Pump();
        for (int tries = 0; tries < 100 && touch.x != virtualX; ++tries) {
            SDL_Delay(2);
            Pump();
        }
        return touch;
    }
};

TEST_F(PointerJumpTest, ThePointerFollowsJumpsOnAndOffTheWindow) {
    const struct {
        int x, y;      // client pixels of the 1280x720 window
        float vx, vy;  // the virtual screen's (1.5 a client pixel), -1 off the window
    } jumps[] = {
        {100, 50, 150.0f, 75.0f},
        {1200, 700, 1800.0f, 1050.0f},  // across the whole window in one move
        {2, 600, 3.0f, 900.0f},
        {1500, 100, -1.0f, -1.0f},  // off the window's right edge
        {640, 360, 960.0f, 540.0f},
        {-40, 360, -1.0f, -1.0f},  // off its left edge
        {400, 20, 600.0f, 30.0f},
    };
    for (const auto& jump : jumps) {
        SCOPED_TRACE(testing::Message() << jump.x << "," << jump.y);
        const TouchEmulation& touch = JumpTo(jump.x, jump.y, jump.vx);
        EXPECT_EQ(touch.x, jump.vx);
        EXPECT_EQ(touch.y, jump.vy);
        EXPECT_EQ(MouseInRect(0, 0, 1919, 1079), jump.vx >= 0.0f);
    }
}

// A press after a jump is a press at the new place: a flick measures from there.
TEST_F(PointerJumpTest, ADragAfterAJumpFlicksFromWhereItWasPressed) {
    JumpTo(800, 400, 1200.0f);
    backend.mouse.rgbButtons[kMouseLeft] = 0x80;
    Pump();
    EXPECT_EQ(GetTouchEmulation()->pressX[kMouseLeft], 1200.0f);
    const TouchEmulation& touch = JumpTo(790, 401, 1185.0f);
    EXPECT_EQ(touch.MouseFlick(kMouseLeft), kFlickLeft);
    backend.mouse.rgbButtons[kMouseLeft] = 0;
    Pump();
}

}  // namespace
