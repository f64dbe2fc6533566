/*
 * Exercises the game's window layer end to end against a real SDL window and OpenGL context, with
 * settings, storage and message boxes redirected to the test. The fixture installs the storage and
 * the hooks, Start opens a hidden window, and injected SDL events then reach the window code
 * through Pump, which runs libWinPumpMessages. Tests read the outcome from the libWin getters, the
 * shared work structure, the stored settings or the recorded message boxes. Settings must be
 * stored and a desktop size injected before the window starts, because start-up reads them. The
 * library keeps its state globally, so tests that need a fresh start go through Restart.
 */
#include "DeviceLayer/LibWin.h"

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/CloudStorage.h"
#include "DeviceLayer/DShow.h"
#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/HumanInterface/ImeTextInput.h"
#include "DeviceLayer/IniFile.h"
#include "DeviceLayer/MovieLow.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/Win32ShaderProgram.h"
#include "platform/steam/SteamApi.h"
#include "platform/win32/Win32Gl.h"
#include "platform/win32/Win32Resource.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/StorefrontSandbox.h"

// Last: the X11 headers define macros that clash with the names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status

namespace {

constexpr const char16_t* kTitle = u"Velmora: Ashen Lanterns";

// Holds copies of the text and caption, so a test can compare them after the call that passed the
// pointers has returned.
struct BoxCall {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type;
};

// The answer starts as Cancel, so a box that a test did not prepare for never confirms anything.
struct BoxAnswer {
    int answer = IDCANCEL;
    std::vector<BoxCall> calls;
};

// The context is the fixture's box_, handed over in SetUp. The hook answers at once, so no test
// waits for someone to press a button.
int AnswerBox(void* context, HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
    auto* box = static_cast<BoxAnswer*>(context);
    box->calls.push_back({owner, text, caption, type});
    return box->answer;
}

// The settings file lives in the sandbox's cloud folder.
void ClearSettings() {
    CloudDelete(IniGetFilePath());
}

// A failed assertion here returns from this helper only. The calling test is marked as failed but
// still runs on.
void StoreSetting(const char16_t* section, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(IniWriteString(section, key, value, IniGetFilePath()));
}

// The fallback text tells a key that was never written from one stored with another value, since
// no test expects "(missing)".
std::u16string Setting(const char16_t* key) {
    char16_t value[256];
    IniReadString(u"GRAPHICS", key, u"(missing)", value, 256, IniGetFilePath());
    return value;
}

// Where the display server has the window's client area, whatever SDL believes.
bool ServerPosition(SDL_Window* window, int& x, int& y) {
    SDL_SysWMinfo info;
    // SDL compares this version with its own before filling the structure, so it must be set
    // before the query.
    SDL_VERSION(&info.version);
    // On a display system other than X11 this returns false with x and y untouched, and the
    // callers' assertions then fail.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // Waits until the server has carried out every request sent so far, such as a move, or the
    // position read next could be the old one. False keeps the queued events for SDL.
    XSync(info.info.x11.display, False);
    ::Window child;
    // Translates the window's own point 0,0 into root window coordinates, which gives its place on
    // the whole screen.
    return XTranslateCoordinates(info.info.x11.display, info.info.x11.window,
                                 DefaultRootWindow(info.info.x11.display), 0, 0, &x, &y,
                                 &child) != 0;
}

// Cuts each UTF-16 unit down to one char, which is right for ASCII only. That is enough for the
// digits and numbers it is used on.
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// Gives each test a sandboxed store, an answering message box and a window layer that is shut down
// again afterwards. Tests that inject events rely on the window staying hidden, which is why Start
// defaults to SW_HIDE.
class LibWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeProcessLocks();
        // Steam must be initialised before its remote storage interface can be fetched on the next
        // line. A failure here keeps the test body from running.
        ASSERT_TRUE(SteamAPI_Init());
        CloudSetRemoteStorage(SteamRemoteStorage());
        Win32SetDesktopSizeOverride(0, 0);
        SetMessageBoxHook(AnswerBox, &box_);
        // The text entry comes from a global getter and is not owned by the fixture, so each test
        // begins by opening it with zeroed parameters.
        const ImeTextInputParams closed{};
        GetImeTextInput()->Open(&closed);
    }

    // The window layer goes down first, while the storage and hooks it may use are still in place.
    // Some tests have already finalized by then, so libWinFinalize must accept a second call.
    void TearDown() override {
        libWinFinalize();
        Win32SetDesktopSizeOverride(0, 0);
        // The hook holds a pointer to box_, which dies with the fixture, so it must not stay
        // installed for the next test.
        SetMessageBoxHook(nullptr, nullptr);
        // One test passes a local variable as this hook's context. That variable is gone by now,
        // so the hook is cleared before another window is created.
        SetWglCreateContextHook(nullptr, nullptr);
        SetWglCreateContextFailure(false);
        CloudSetRemoteStorage(nullptr);
    }

    // A hidden window receives no events of its own from the display, so every
    // message a test sees comes from the events it injects.
    void Start(int showCommand = SW_HIDE) {
        // 101 is the id under which IconResourceIsAPicture finds the icon.
        libWinSetAppParams(GetModuleHandleW(nullptr), "", showCommand, 101, kTitle);
        // The sizes passed here show up only when no table entry fits: a 600x300 desktop gives
        // 1280x720, while a 1920x1080 desktop without settings gives 1920x1080.
        ASSERT_TRUE(libWinInitialize(1280.0f, 720.0f, 1280.0f, 720.0f));
        // Opening the window leaves messages of its own. They are thrown away so that the first
        // Pump of a test handles the first event it injected.
        DropPendingMessages();
    }

    // Also used as the first start of a test, so libWinFinalize must do no harm when nothing has
    // been started. Settings survive a restart unless the test clears them.
    void Restart() {
        libWinFinalize();
        Start();
    }

    static void DropPendingMessages() {
        MSG message;
        SDL_PumpEvents();
        // The null window and zero range mean no filter. Messages are removed without being
        // dispatched, so the window procedure never sees them.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // Asks the library every time, because Restart replaces the window and a stored handle would
    // go stale.
    static HWND Window() { return libWinGetWork()->window; }

    // SDL_PushEvent wants a non-const pointer, hence the copy. It returns 1 when queued, 0 when an
    // event filter dropped the event and a negative number on error, so only 1 will do.
    static void Inject(const SDL_Event& event) {
        SDL_Event copy = event;
        ASSERT_EQ(SDL_PushEvent(&copy), 1);
    }

    static void InjectWindowEvent(SDL_WindowEventID id) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(Win32GetSdlWindow(Window()));
        event.window.event = static_cast<Uint8>(id);
        Inject(event);
    }

    // Sends the key press alone, without a release or modifiers.
    static void InjectKey(SDL_Keycode key, SDL_Scancode scancode) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = SDL_GetWindowID(Win32GetSdlWindow(Window()));
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = scancode;
        Inject(event);
    }

    // Picks the union member that belongs to the event type. The start position is used for
    // editing events only and counts code points. Text longer than the event's fixed array is cut,
    // so test strings have to stay short.
    static void InjectText(Uint32 type, const char* utf8, int start = 0) {
        SDL_Event event{};
        event.type = type;
        const Uint32 id = SDL_GetWindowID(Win32GetSdlWindow(Window()));
        if (type == SDL_TEXTINPUT) {
            event.text.windowID = id;
            std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
        } else {
            event.edit.windowID = id;
            std::strncpy(event.edit.text, utf8, sizeof(event.edit.text) - 1);
            event.edit.start = start;
        }
        Inject(event);
    }

    // One pass handles one message, and one event can turn into several messages, as a backspace
    // key and its character do. Callers therefore pass a count large enough for the messages, not
    // the number of events.
    static void Pump(int passes = 1) {
        for (int i = 0; i < passes; ++i)
            libWinPumpMessages();
    }

    // Constructed before SetUp and destroyed after TearDown, so the settings folder is still there
    // while the window layer shuts down.
    StorefrontSandbox sandbox_;
    BoxAnswer box_;
};

struct ResolutionCase {
    int desktopWidth;
    int desktopHeight;
    const char16_t* width;  // null: not in the settings
    const char16_t* height;
    int expectedWidth;
    int expectedHeight;
    // How many table entries fit on the desktop, which is what libWinGetResolutionCount returns:
    // all 10 on 1920x1080, 3 on 800x600, none on 600x300.
    int usable;
};

// Start-up considers only the table entries that fit the desktop and takes the one nearest to the
// stored size, comparing widths first. A stored 1300x700 on a 1920x1080 desktop becomes 1280x720,
// while 1920x1080 stored for an 800x600 desktop becomes 800x450.
TEST_F(LibWinTest, ChoosesTheNearestUsableResolutionAndWritesItBack) {
    const ResolutionCase cases[] = {
        {1920, 1080, u"1920", u"1200", 1920, 1080, 10},
        {1920, 1080, u"1300", u"700", 1280, 720, 10},
        {1366, 768, u"1920", u"1080", 1366, 768, 8},  // the table ends at index 7
        {1920, 1080, nullptr, nullptr, 1920, 1080, 10},
        {1920, 1080, u"1360", u"900", 1360, 765, 10},  // width decides before height
        {800, 600, u"1920", u"1080", 800, 450, 3},
        {1920, 1080, u"wide", u"-5", 640, 360, 10},  // unreadable values read as 0
        {600, 300, u"1920", u"1080", 1280, 720, 0},  // nothing fits: the defaults
    };
    for (const ResolutionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desktopWidth << "x" << c.desktopHeight << " with "
                                        << (c.width ? Narrow(c.width) : "none"));
        ClearSettings();
        if (c.width) {
            // The section and key names are spelled in mixed case here and in the line below, so
            // the case only passes if the lookup ignores case.
            StoreSetting(u"Graphics", u"width", c.width);
            StoreSetting(u"GRAPHICS", u"Height", c.height);
        }
        // Must come before the restart, since the usable entries are worked out from the desktop
        // size at start-up.
        Win32SetDesktopSizeOverride(c.desktopWidth, c.desktopHeight);
        Restart();

        EXPECT_EQ(libWinGetResolutionCount(), c.usable);
        float width = 0;
        float height = 0;
        libWinGetWindowSize(&width, &height);
        EXPECT_EQ(width, c.expectedWidth);
        EXPECT_EQ(height, c.expectedHeight);
        // The test never saves, so finding the chosen size here shows that start-up wrote it back
        // itself. A stored 1300 now reads 1280.
        EXPECT_EQ(Narrow(Setting(u"Width")), std::to_string(c.expectedWidth));
        EXPECT_EQ(Narrow(Setting(u"Height")), std::to_string(c.expectedHeight));
        EXPECT_EQ(Narrow(Setting(u"FullScreen")), "0");

        RECT client{};
        ASSERT_TRUE(GetClientRect(Window(), &client));
        EXPECT_EQ(client.right, c.expectedWidth);
        EXPECT_EQ(client.bottom, c.expectedHeight);
        RECT outer{};
        ASSERT_TRUE(GetWindowRect(Window(), &outer));
        EXPECT_EQ(libWinGetWork()->outerWidth, static_cast<float>(outer.right - outer.left));
        EXPECT_EQ(libWinGetWork()->outerHeight, static_cast<float>(outer.bottom - outer.top));
        // The style is a caption, a system menu and a minimise box, without a sizing frame or
        // maximise box, so the user cannot resize the window. WS_VISIBLE is masked out because
        // visibility is not what is tested here.
        EXPECT_EQ(GetWindowLongW(Window(), GWL_STYLE) & ~WS_VISIBLE, 0x00CA0000);
        libWinFinalize();
    }
}

TEST_F(LibWinTest, OpensTitledWithTheContextAndTheCallbacksInstalled) {
    Start();
    int width = 0;
    int height = 0;
    SDL_Window* sdl = Win32GetSdlWindow(Window());
    ASSERT_NE(sdl, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Velmora: Ashen Lanterns");
    SDL_GetWindowSize(sdl, &width, &height);
    // No desktop size is injected and no settings are stored, so this result depends on the real
    // display being large enough for 1920x1080.
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
    int depth = 0;
    int doubleBuffer = 0;
    int profile = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    // The driver may grant more depth bits than were asked for, so this is a lower limit. The
    // query needs a current context, which the check above establishes.
    EXPECT_GE(depth, 24);
    EXPECT_EQ(doubleBuffer, 1);
    EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    // Start-up registers the window layer's own functions with the graphics facade and the shader
    // loader. Comparing addresses proves the link without drawing anything.
    EXPECT_EQ(gfxGetLetterboxCallback(), &libWinGetLetterbox);
    EXPECT_EQ(ShaderProgramGetLoadCallback(), &libWinLoadShaderResource);
    // With this hint at 0, SDL does not minimise a full-screen window that loses focus.
    // FocusLossInFullScreenOnlyClearsTheActiveFlag expects the matching behaviour.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS), "0");
    EXPECT_EQ(libWinGetDisplayScale(), 1.0f);
}

TEST_F(LibWinTest, ContextFailureEndsStartUpWithOneLine) {
    SetWglCreateContextFailure(true);
    // Start is not used here, because it asserts that initialization succeeds.
    libWinSetAppParams(GetModuleHandleW(nullptr), "", SW_HIDE, 101, kTitle);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(libWinInitialize(1280.0f, 720.0f, 1280.0f, 720.0f));
    // Ends the capture, so it has to run before the checks below can print their own messages to
    // the real stream.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("OpenGL context"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(LibWinTest, BorderlessSettingSwitchesBeforeTheContextExists) {
    // What the hook saw of the window at the moment the context was being created. The called flag
    // tells a hook that never ran from one that saw zeros.
    struct Seen {
        LONG style = 0;
        RECT rect{};
        bool called = false;
    } seen;
    // The lambda captures nothing, as a plain function pointer is needed, so its results travel
    // through the context pointer. The window is found from the device context, because the test
    // has no handle to it at that point.
    SetWglCreateContextHook(
        [](void* context, HDC dc) {
            auto* s = static_cast<Seen*>(context);
            s->called = true;
            s->style = GetWindowLongW(WindowFromDC(dc), GWL_STYLE);
            GetWindowRect(WindowFromDC(dc), &s->rect);
        },
        &seen);
    // The window layer has not started yet, and SDL cannot report the desktop mode until its video
    // part is initialised.
    SDL_Init(SDL_INIT_VIDEO);
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);

    // On the real desktop the window covers it; on an injected one it is a
    // borderless window of that size at the origin.
    const struct {
        int overrideWidth;
        int overrideHeight;
    } cases[] = {{0, 0}, {1366, 768}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overrideWidth);
        ClearSettings();
        StoreSetting(u"GRAPHICS", u"FullScreen", u"2");
        StoreSetting(u"GRAPHICS", u"Width", u"1280");
        StoreSetting(u"GRAPHICS", u"Height", u"720");
        Win32SetDesktopSizeOverride(c.overrideWidth, c.overrideHeight);
        // Zero stands for the real desktop. Both sizes are injected together, so testing the width
        // is enough for the height too.
        const int w = c.overrideWidth ? c.overrideWidth : desktop.w;
        const int h = c.overrideWidth ? c.overrideHeight : desktop.h;
        // Without the reset, the second round could pass on what the first one recorded.
        seen = Seen{};
        Restart();

        ASSERT_TRUE(seen.called);
        // The style is WS_POPUP with WS_VISIBLE: the borderless window is shown although Start
        // asked for SW_HIDE. The cast is needed because the top bit makes the LONG negative.
        EXPECT_EQ(static_cast<DWORD>(seen.style), 0x90000000u);
        EXPECT_EQ(seen.rect.left, 0);
        EXPECT_EQ(seen.rect.top, 0);
        EXPECT_EQ(seen.rect.right, w);
        EXPECT_EQ(seen.rect.bottom, h);
        EXPECT_EQ(libWinGetScreenMode(), kLibWinBorderless);
        EXPECT_EQ(libWinGetWork()->clientWidth, w);
        EXPECT_EQ(libWinGetWork()->clientHeight, h);
        float width = 0;
        libWinGetWindowSize(&width, nullptr);
        // The configured size and the client area are kept apart. The window covers the desktop
        // while 1280 stays the stored width for a later return to a window.
        EXPECT_EQ(width, 1280.0f);
        EXPECT_EQ(Narrow(Setting(u"FullScreen")), "2");

        SDL_Window* sdl = Win32GetSdlWindow(Window());
        const Uint32 flags = SDL_GetWindowFlags(sdl);
        // SDL_WINDOW_FULLSCREEN_DESKTOP contains the bit of SDL_WINDOW_FULLSCREEN, so the whole
        // mask is compared. A simple test for nonzero would also accept an exclusive full-screen
        // mode.
        EXPECT_TRUE((flags & SDL_WINDOW_BORDERLESS) ||
                    (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP);
        int sx = -1;
        int sy = -1;
        int sw = 0;
        int sh = 0;
        ASSERT_TRUE(ServerPosition(sdl, sx, sy));
        SDL_GetWindowSize(sdl, &sw, &sh);
        EXPECT_EQ(sx, 0);
        EXPECT_EQ(sy, 0);
        EXPECT_EQ(sw, w);
        EXPECT_EQ(sh, h);
        libWinFinalize();
    }
}

// Each case is one axis. The client area starts at wanted + frameBefore and is shifted until it
// lies within the desktop. Wanted at 2000 with 720 rows on 1080, it must begin at 1080 - 720 =
// 360, so the window goes to 360 - 26 = 334. Wanted at -100, it must begin at 0, so the window
// goes to -26.
TEST(LibWinPlacement, AClientAreaThatFitsTheDesktopIsMovedWhollyOntoIt) {
    const struct {
        // The wanted and expected values are positions of the window's outer edge; frameBefore is
        // the thickness of the frame or caption ahead of the client area.
        int wanted, desktop, client, frameBefore, expected;
    } cases[] = {
        {-14, 1080, 1080, 26, -26},  // 1080 rows on 1080: the caption goes above the screen
        {-3, 1920, 1920, 3, -3},     // the side frames already lie off it
        {165, 1080, 720, 26, 165},   // the whole window fits: where it was wanted
        {0, 1080, 1080, 26, -26},    // at the origin the last 26 rows would be off the screen
        {-100, 768, 720, 26, -26},
        {2000, 1080, 720, 26, 334},  // past the far edge: the client area ends at it
        {-14, 720, 1080, 26, -14},   // larger than the desktop: stays where wanted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wanted << " " << c.desktop << " " << c.client);
        EXPECT_EQ(libWinKeepClientOnDesktop(c.wanted, c.desktop, c.client, c.frameBefore), c.expected);
    }
}

TEST_F(LibWinTest, ADesktopSizedWindowHasItsClientAreaOnTheWholeDesktop) {
    // On an injected 1920x1080 desktop: at start-up, centred and at the origin.
    Win32SetDesktopSizeOverride(1920, 1080);
    Start();
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(Window(), &outer));
    RECT frame{};
    // Growing an empty rectangle by the frame leaves its left and top negative, by the frame's
    // thickness. Subtracting them from the outer position gives the client area's position, so an
    // outer top of -26 with a frame top of -26 yields 0.
    AdjustWindowRect(&frame, 0x00CA0000, FALSE);
    EXPECT_EQ(outer.left - frame.left, 0);
    EXPECT_EQ(outer.top - frame.top, 0);
    // Plain centring would put the top at 540 - 1109 / 2, about -14, and leave the last client
    // rows below the screen. Placing at the origin would lose 26 rows. Both have to be corrected
    // to the same position.
    for (const bool centre : {true, false}) {
        libWinSetWindowSize(1920.0f, 1080.0f, centre);
        ASSERT_TRUE(GetWindowRect(Window(), &outer));
        EXPECT_EQ(outer.left - frame.left, 0) << centre;
        EXPECT_EQ(outer.top - frame.top, 0) << centre;
    }
    libWinFinalize();

    // On the real desktop, where the display server puts it, when the desktop has a
    // size of the table.
    Win32SetDesktopSizeOverride(0, 0);
    SDL_Init(SDL_INIT_VIDEO);
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    bool inTable = false;
    for (const LibWinResolution& entry : kLibWinResolutions)
        inTable |= entry.width == desktop.w && entry.height == desktop.h;
    // Skipping leaves the test at this point, so only the half with the injected desktop has been
    // checked on such a display.
    if (!inTable) GTEST_SKIP() << "the desktop's " << desktop.w << "x" << desktop.h << " is no table size";
    ClearSettings();
    auto wide = [](int value) {
        const std::string text = std::to_string(value);
        return std::u16string(text.begin(), text.end());
    };
    StoreSetting(u"GRAPHICS", u"Width", wide(desktop.w).c_str());
    StoreSetting(u"GRAPHICS", u"Height", wide(desktop.h).c_str());
    // Shown, unlike in the other tests, because the aim is to see where the display server really
    // puts the window.
    Start(SW_SHOW);
    SDL_Window* sdl = Win32GetSdlWindow(Window());
    int sx = -1, sy = -1, sw = 0, sh = 0;
    ASSERT_TRUE(ServerPosition(sdl, sx, sy));
    SDL_GetWindowSize(sdl, &sw, &sh);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
    EXPECT_EQ(sw, desktop.w);
    EXPECT_EQ(sh, desktop.h);
}

TEST_F(LibWinTest, LetterboxFollowsTheModeAndTheDesktopAspect) {
    Start();
    float v[6] = {};
    libWinGetLetterbox(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    // The six values are the centre of the picture, its drawn width and height, and the full width
    // and height. In a window the picture fills the client area.
    const float windowed[6] = {960, 540, 1920, 1080, 1920, 1080};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(v[i], windowed[i]) << i;

    // The drawn height follows from the width and one of three shapes: 1280 * 3 / 4 = 960, 1920 *
    // 9 / 16 = 1080, and 27 / 64 of the width for the widest desktops, which gives 1080 for 2560
    // and 1620 for 3840. The result can therefore exceed the desktop's height, as 1620 does on
    // 1080 rows.
    const struct {
        int width;
        int height;
        float drawnHeight;
    } cases[] = {{2560, 1080, 1080},
                 {1280, 1024, 960},
                 {1920, 1080, 1080},
                 {1920, 1200, 1080},
                 {3840, 1080, 1620}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Win32SetDesktopSizeOverride(c.width, c.height);
        libWinChangeScreenMode(kLibWinBorderless);
        libWinGetLetterbox(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        EXPECT_EQ(v[0], c.width / 2.0f);
        EXPECT_EQ(v[1], c.height / 2.0f);
        EXPECT_EQ(v[2], c.width);
        EXPECT_EQ(v[3], c.drawnHeight);
        EXPECT_EQ(v[4], c.width);
        EXPECT_EQ(v[5], c.height);
        // Returning to the window lets the next round enter the borderless mode afresh with the
        // newly injected desktop size.
        libWinChangeScreenMode(kLibWinWindowed);
    }
}

TEST_F(LibWinTest, FocusLossPausesInWindowModeOnlyAndRestoreWaitsTenPasses) {
    // The movie player must exist before the pause flags can be followed, because a pause of the
    // window is passed on to it.
    mmLowMovie_SystemInitialize();
    Start();
    LibWinWork* work = libWinGetWork();
    // Set by hand, since a hidden window is not activated by the display and the test has to see
    // the flag being cleared.
    work->active = 1;

    // One message a pass: the second event waits for the next pass.
    InjectWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    InjectWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    EXPECT_TRUE(libWinIsPaused());
    EXPECT_FALSE(libWinIsActive());
    EXPECT_EQ(mmLowMovie_GetVideoPlayer()->GetPauseFlags(), kDShowPauseApp);
    Pump();
    EXPECT_FALSE(libWinIsPaused());
    EXPECT_TRUE(libWinIsActive());
    EXPECT_EQ(mmLowMovie_GetVideoPlayer()->GetPauseFlags(), 0u);
    // Only coming back from a pause starts the countdown. Each tick takes one off, and the extra
    // tick below checks that it stops at 0 and does not go negative.
    EXPECT_EQ(libWinGetResumeWait(), kLibWinResumeFrames);
    for (int i = 0; i < kLibWinResumeFrames; ++i)
        libWinResumeWaitTick();
    EXPECT_EQ(libWinGetResumeWait(), 0);
    libWinResumeWaitTick();
    EXPECT_EQ(libWinGetResumeWait(), 0);

    // Activation without a pause starts no wait.
    InjectWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    EXPECT_EQ(libWinGetResumeWait(), 0);

    // Minimised and restored.
    InjectWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Pump();
    EXPECT_TRUE(libWinIsPaused());
    InjectWindowEvent(SDL_WINDOWEVENT_RESTORED);
    Pump();
    EXPECT_FALSE(libWinIsPaused());
    EXPECT_EQ(libWinGetResumeWait(), kLibWinResumeFrames);
}

TEST_F(LibWinTest, FocusLossInFullScreenOnlyClearsTheActiveFlag) {
    Start();
    libWinChangeScreenMode(kLibWinBorderless);
    // The mode switch produces messages of its own, which would otherwise use up the single pass
    // meant for the injected event.
    DropPendingMessages();
    libWinGetWork()->active = 1;
    InjectWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    EXPECT_FALSE(libWinIsActive());
    EXPECT_FALSE(libWinIsPaused());

    // Minimising pauses in every mode tested, unlike the loss of focus, which pauses in window
    // mode only.
    InjectWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Pump();
    EXPECT_TRUE(libWinIsPaused());
    InjectWindowEvent(SDL_WINDOWEVENT_RESTORED);
    Pump();
    EXPECT_FALSE(libWinIsPaused());
    EXPECT_EQ(libWinGetResumeWait(), kLibWinResumeFrames);
}

TEST_F(LibWinTest, CloseAsksInWindowModeAndQuitsOnlyOnOk) {
    Start();
    box_.answer = IDCANCEL;
    InjectWindowEvent(SDL_WINDOWEVENT_CLOSE);
    Pump();
    EXPECT_FALSE(libWinIsQuitRequested());
    ASSERT_EQ(box_.calls.size(), 1u);
    EXPECT_EQ(box_.calls[0].owner, Window());
    EXPECT_EQ(box_.calls[0].text,
              u"Quit the game?\nGame progress will be lost if you have not saved your game.");
    EXPECT_EQ(box_.calls[0].caption, u"Game Exit");
    // MB_DEFBUTTON2 makes Cancel the default, so an accidental Enter does not end the game.
    EXPECT_EQ(box_.calls[0].type, MB_OKCANCEL | MB_DEFBUTTON2 | MB_TOPMOST);
    EXPECT_TRUE(IsWindow(Window())) << "closing does not destroy the window";

    box_.answer = IDOK;
    // The refused close left the window and the loop running, so a second close must ask again and
    // not act on the earlier answer.
    InjectWindowEvent(SDL_WINDOWEVENT_CLOSE);
    Pump();
    EXPECT_TRUE(libWinIsQuitRequested());
    EXPECT_EQ(box_.calls.size(), 2u);
}

TEST_F(LibWinTest, CloseInFullScreenAndTheQuitEventQuitWithoutAsking) {
    Start();
    libWinChangeScreenMode(kLibWinBorderless);
    DropPendingMessages();
    InjectWindowEvent(SDL_WINDOWEVENT_CLOSE);
    Pump();
    EXPECT_TRUE(libWinIsQuitRequested());
    EXPECT_TRUE(box_.calls.empty());

    // SDL's quit event (SIGINT, SIGTERM) takes the destroy path.
    Restart();
    // Start-up must clear the request left by the close above, or the checks that follow would
    // pass without anything having happened.
    EXPECT_FALSE(libWinIsQuitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Inject(quit);
    Pump();
    EXPECT_TRUE(libWinIsQuitRequested());
    EXPECT_TRUE(box_.calls.empty());

    Restart();
    libWinRequestQuit();
    EXPECT_TRUE(libWinIsQuitRequested());
}

TEST_F(LibWinTest, ShaderResourcesAreFoundByIdAndTypeUnterminated) {
    Start();
    // Deliberate wrong starting values, so the test can tell that the loader wrote both outputs.
    // On failure it must reset them to null and 0 and not leave them as they were.
    const void* data = reinterpret_cast<const void*>(1);
    uint32_t size = 7;
    ASSERT_EQ(libWinLoadShaderResource(1000, &data, &size), 0);
    ASSERT_NE(data, nullptr);
    ASSERT_GT(size, 0u);
    // The resource has no terminating zero, so the string is built from the returned size; reading
    // it as a C string would run past its end.
    const std::string body(static_cast<const char*>(data), size);
    EXPECT_NE(body.find("vinPosition"), std::string::npos);
    EXPECT_EQ(body.back(), '\n') << "the body ends with its own last byte";

    data = reinterpret_cast<const void*>(1);
    size = 7;
    EXPECT_EQ(libWinLoadShaderResource(999, &data, &size), -1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    // Both outputs are optional: null pointers turn the call into a test for existence.
    EXPECT_EQ(libWinLoadShaderResource(1001, nullptr, nullptr), 0);
    // The icon shares its id space with nothing of type SHADER.
    EXPECT_EQ(libWinLoadShaderResource(101, &data, &size), -1);

    HINSTANCE instance = libWinGetWork()->instance;
    // Without an instance the loader has to fail even for an id that exists. The instance is put
    // back below so that the shutdown finds the state it expects.
    libWinGetWork()->instance = nullptr;
    EXPECT_EQ(libWinLoadShaderResource(1000, &data, &size), -1);
    libWinGetWork()->instance = instance;
}

TEST_F(LibWinTest, IconResourceIsAPicture) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC icon = FindResourceW(module, MAKEINTRESOURCEW(101), RT_ICON);
    ASSERT_NE(icon, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(module, icon)));
    ASSERT_NE(bytes, nullptr);
    // The sizes are little-endian, with the width in the first four bytes and the height in the
    // next four. Only the low 16 bits of each are read here.
    const uint32_t width = bytes[0] | bytes[1] << 8;
    const uint32_t height = bytes[4] | bytes[5] << 8;
    EXPECT_EQ(width, 32u);
    EXPECT_EQ(height, 32u);
    // An 8 byte header and 4 bytes for each pixel: 8 + 32 * 32 * 4 = 4104.
    EXPECT_EQ(SizeofResource(module, icon), 8 + width * height * 4);
    EXPECT_NE(LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE), nullptr);
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(101), u"SHADER"), nullptr);
    // The resource type is matched without regard to case, while the line above shows that the
    // same id under another type is not found.
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(1000), u"shader") != nullptr, true);
}

TEST_F(LibWinTest, WindowSizeAndScreenModeChanges) {
    Win32SetDesktopSizeOverride(1920, 1080);
    Start();
    libWinSetWindowSize(1280.0f, 720.0f, true);
    RECT rect{};
    GetWindowRect(Window(), &rect);
    // The frame adds 6 to the width and 29 to the height. Centred on 960,540 the left edge is 960
    // - 643 = 317, and the top is 540 - 374.5 = 165.5, cut to 165.
    EXPECT_EQ(rect.left, 960 - 1286 / 2);
    EXPECT_EQ(rect.top, static_cast<LONG>(540 - 749 / 2.0f));
    EXPECT_EQ(rect.right - rect.left, 1286);
    EXPECT_EQ(rect.bottom - rect.top, 749);
    // Without centring the window goes to the desktop's origin. At this size the client area fits
    // below the caption, so nothing has to be shifted.
    libWinSetWindowSize(800.0f, 450.0f, false);
    GetWindowRect(Window(), &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);

    // In a full-screen mode only the configured size changes.
    libWinChangeScreenMode(kLibWinBorderless);
    EXPECT_EQ(libWinChangeScreenMode(kLibWinBorderless), 0);
    // The fractions are dropped when the size is saved below, so 1000.9 is stored as 1000 and not
    // rounded up to 1001.
    libWinSetWindowSize(1000.9f, 500.2f, true);
    GetWindowRect(Window(), &rect);
    EXPECT_EQ(rect.right, 1920);
    // A mode that does not exist changes nothing, and nothing of it is stored.
    EXPECT_EQ(libWinChangeScreenMode(3), 0);
    EXPECT_EQ(libWinChangeScreenMode(0xFFFFFFFFu), 0);
    EXPECT_EQ(libWinGetScreenMode(), kLibWinBorderless);
    // Saving writes the mode really in use and the configured size, not the size of the borderless
    // window.
    libWinIniSave();
    EXPECT_EQ(Narrow(Setting(u"FullScreen")), "2");
    EXPECT_EQ(Narrow(Setting(u"Width")), "1000");
    EXPECT_EQ(Narrow(Setting(u"Height")), "500");

    // Back to a framed window of the full-screen size, then the chosen one.
    libWinChangeScreenMode(kLibWinWindowed);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(Window(), GWL_STYLE)), 0x10CA0000u);
    // The window takes over the 1920 of the borderless client area and not the configured 1000, so
    // a caller has to set the wanted size afterwards, as the next line does.
    EXPECT_EQ(libWinGetWork()->clientWidth, 1920.0f);
    libWinSetWindowSize(1280.0f, 720.0f, true);
    RECT client{};
    GetClientRect(Window(), &client);
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 720);
}

TEST_F(LibWinTest, FullScreenThatNoModeTakesWarnsAndKeepsTheWindow) {
    // No display mode of that size exists, nor any table entry that fits it.
    Win32SetDesktopSizeOverride(640, 360);
    Start();
    RECT before{};
    GetWindowRect(Window(), &before);
    libWinChangeScreenMode(kLibWinFullScreen);
    ASSERT_EQ(box_.calls.size(), 1u);
    EXPECT_EQ(box_.calls[0].owner, nullptr);
    EXPECT_EQ(box_.calls[0].caption, u"testname");
    EXPECT_EQ(box_.calls[0].type, MB_ICONEXCLAMATION);
    // Searching backwards from position 0 can match only at the start, so this checks a prefix and
    // leaves room for details after the first line.
    EXPECT_EQ(box_.calls[0].text.rfind(u"Could not set fullscreen mode.\n", 0), 0u);
    EXPECT_EQ(libWinGetScreenMode(), kLibWinWindowed);
    RECT after{};
    GetWindowRect(Window(), &after);
    // A RECT is four LONGs without padding, so comparing its bytes compares position and size at
    // once. The failed switch must have moved nothing.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(RECT)), 0);
}

TEST_F(LibWinTest, FullScreenOnTheDesktopModeAndBack) {
    Start();
    libWinChangeScreenMode(kLibWinFullScreen);
    // No box means no warning was raised, in contrast to the test above, where the mode could not
    // be set.
    EXPECT_TRUE(box_.calls.empty());
    EXPECT_EQ(libWinGetScreenMode(), kLibWinFullScreen);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(Window(), GWL_STYLE)), 0x90000000u);
    EXPECT_NE(SDL_GetWindowFlags(Win32GetSdlWindow(Window())) & SDL_WINDOW_FULLSCREEN, 0u);
    libWinChangeScreenMode(kLibWinWindowed);
    EXPECT_EQ(SDL_GetWindowFlags(Win32GetSdlWindow(Window())) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(Window(), GWL_STYLE)), 0x10CA0000u);
}

TEST_F(LibWinTest, KeysCharactersAndCompositionReachTheAttachedTextEntry) {
    Start();
    SlSetLanguage(4);
    ImeTextInput* text = GetImeTextInput();
    // The entry starts with the text "xy". The caret stands behind it, as the steps below require:
    // Left moves it between the letters, and Backspace then removes the x.
    const ImeTextInputParams params = {32, 0, u"", u"xy", kImeFilterPrintable};
    ASSERT_TRUE(text->Open(&params));

    // Nothing reaches an entry that is not attached.
    InjectKey(SDLK_LEFT, SDL_SCANCODE_LEFT);
    InjectText(SDL_TEXTINPUT, "a");
    Pump(3);
    EXPECT_EQ(text->GetText(), u"xy");

    ASSERT_TRUE(text->Attach(Window()));
    InjectKey(SDLK_LEFT, SDL_SCANCODE_LEFT);
    InjectKey(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);  // its character follows it
    InjectText(SDL_TEXTINPUT, "a\xC3\xA9");
    InjectText(SDL_TEXTEDITING, "\xE3\x81\x8B\xE3\x81\xAA", 1);
    // Left and Backspace leave "y" with the caret at 0, and the two typed characters make the text
    // three units long with the caret at 2. The composition stays out of the text, but its cursor
    // counts for display: 2 + 1 = 3.
    Pump(8);
    EXPECT_EQ(text->GetText(), u"a\u00E9y");
    EXPECT_EQ(text->GetComposition(), u"\u304B\u306A");
    EXPECT_EQ(text->GetDisplayCaret(), 3);
    InjectText(SDL_TEXTINPUT, "\xE4\xBB\xAE");
    Pump(4);
    // The committed character goes in at the caret, which moves from 2 to 3, and the pending
    // composition is emptied.
    EXPECT_EQ(text->GetText(), u"a\u00E9\u4EEEy");
    EXPECT_EQ(text->GetComposition(), u"");
    EXPECT_EQ(text->GetCaret(), 3);
    const Win32ImeText ime = Win32GetImeText(Window());
    EXPECT_EQ(std::u16string(ime.result), u"\u4EEE");
    EXPECT_EQ(std::u16string(ime.composition), u"");
}

TEST_F(LibWinTest, CompositionCursorCountsUtf16UnitsAndNeverSplitsAPair) {
    Start();
    struct Case {
        const char* utf8;
        int start;  // in code points, as the editing event gives it
        int cursor;
    };
    // An emoji outside the basic plane takes two UTF-16 units, so a cursor behind one such code
    // point is 2, and behind a letter and an emoji it is 3. A start beyond the text, 5 in "ab", is
    // held at the end, 2.
    const Case cases[] = {
        {"\xE3\x81\x8B\xE3\x81\xAA", 1, 1},
        {"\xF0\x9F\x98\x80"
         "a",
         1, 2},
        {"a\xF0\x9F\x98\x80", 2, 3},
        {"ab", 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        InjectText(SDL_TEXTEDITING, c.utf8, c.start);
        // Fetching the messages is enough to update the composition state read below; they need
        // not be dispatched.
        DropPendingMessages();
        EXPECT_EQ(Win32GetImeText(Window()).cursor, c.cursor);
    }
}

TEST_F(LibWinTest, DeviceChangesRunThePadStartUpAgain) {
    Start();
    // The pad start-up ends by writing the active key-configuration set's name.
    auto startedUp = [] {
        char16_t value[256];
        IniReadString(u"System", u"Controller", u"", value, 256, IniGetFilePath());
        const bool written = value[0] != 0;
        // Clearing the settings after each look makes every check independent, so a name written
        // for the first event cannot count for the second.
        ClearSettings();
        return written;
    };
    // Removes whatever the window's own start-up stored, so only the injected events can write the
    // name.
    ClearSettings();
    SDL_Event event{};
    event.type = SDL_JOYDEVICEADDED;
    Inject(event);
    Pump(1);
    EXPECT_TRUE(startedUp());
    event.type = SDL_JOYDEVICEREMOVED;
    Inject(event);
    Pump(1);
    EXPECT_TRUE(startedUp());
    // Other device-change events do nothing.
    SendMessageW(Window(), WM_DEVICECHANGE, 0x8004, 0);
    // The message above was sent directly to the window procedure and not queued, so no pass is
    // needed before this check.
    EXPECT_FALSE(startedUp());
}

TEST_F(LibWinTest, ApplicationMessageWithAPointerIsNotActedOn) {
    Start();
    // Were the pointer followed, this address would fault.
    EXPECT_EQ(SendMessageW(Window(), WM_APP + 1, 0, static_cast<LPARAM>(0x10)), 0);
    EXPECT_FALSE(libWinIsQuitRequested());
}

TEST_F(LibWinTest, PresentEndsTheShaderSetAndKeepsOneFrameInFlight) {
    Start();
    // Records the graphics calls made while it exists, so the count below covers only the five
    // frames presented here.
    velmora::test::RecordingGraphicsDevice device;
    EXPECT_EQ(libWinFramesInFlight(), 0u);
    for (int i = 0; i < 5; ++i) {
        // Gives each frame real work for the graphics card, so there is something to wait for
        // between presents.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        libWinPresent();
        // The frame before has been waited for: never two in flight.
        EXPECT_EQ(libWinFramesInFlight(), 1u) << i;
    }
    EXPECT_EQ(libWinGetFrameCount(), 5u);
    EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "EndShaderSet"), 5);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LibWinTest, MemoryReportComesOnTheFirstAndEvery10800thCall) {
    Start();
    // Set after start-up, so the report has to look at the variable when it is called.
    setenv("VELMORA_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    // The calls that report are number 1, 10801 and 21601, so this count ends exactly on the
    // third.
    for (int i = 0; i < 10800 * 2 + 1; ++i)
        libWinMemoryReport();
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("VELMORA_DEBUG");
    size_t reports = 0;
    // Searching on from one character past the last match counts every occurrence in the captured
    // text.
    for (size_t at = err.find("Memory: "); at != std::string::npos;
         at = err.find("Memory: ", at + 1)) {
        ++reports;
    }
    EXPECT_EQ(reports, 3u) << err;
}

}  // namespace
