// The window layer: the process's one top-level window, its OpenGL context and the
// display mode. It picks a supported 16:9 resolution from the settings, turns
// activation changes into the pause state that the frame loop obeys, confirms
// closing in window mode, and presents each frame behind a two-fence ring.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/Win32Window.h"

struct LibWinWork {
    HWND window;
    HINSTANCE instance;
    int showCommand;
    char16_t title[256];
    uint32_t quit;
    float outerWidth;  // the window's size with its frame
    float outerHeight;
    float clientWidth;
    float clientHeight;
    uint32_t active;  // 1 after activation, 0 after losing the focus
    uint32_t iconId;
    uint32_t paused;
    int32_t resumeWait;  // frames still to skip after a pause ends
};

// Screen modes.
enum LibWinScreenMode : uint32_t {
    kLibWinWindowed = 0,
    kLibWinFullScreen = 1,  // full screen with a display-mode change
    kLibWinBorderless = 2,  // borderless full screen on the desktop mode
};

struct LibWinResolution {
    int width;
    int height;
};

// The supported resolutions, all 16:9, smallest first.
inline constexpr LibWinResolution kLibWinResolutions[] = {
    {640, 360},  {720, 405},  {800, 450},  {1024, 576}, {1152, 648},
    {1280, 720}, {1360, 765}, {1366, 768}, {1600, 900}, {1920, 1080},
};
inline constexpr int kLibWinResolutionCount =
    static_cast<int>(sizeof(kLibWinResolutions) / sizeof(kLibWinResolutions[0]));

// Frames skipped after a pause ends.
inline constexpr int32_t kLibWinResumeFrames = 10;

// Clears the work block and keeps the instance, show command, icon id and title
// (the command line is not kept). Always true.
bool libWinSetAppParams(HINSTANCE instance, const char* commandLine, int showCommand,
                        uint32_t iconId, const char16_t* title);

// Reads the screen settings, creates the window and its OpenGL context and installs
// the letterbox and shader-source callbacks. False, with one line on standard
// error, when no OpenGL context can be made or its entry points cannot be loaded.
// Only the default width and height are used.
bool libWinInitialize(float defaultWidth, float defaultHeight, float, float);

// Destroys the context and the window. For the end of the process and for tests.
void libWinFinalize();

// The GL_RENDERER text of the context ("" before libWinInitialize made one).
const char* libWinGetGlRenderer();

// Takes and dispatches at most one window message.
void libWinPumpMessages();

bool libWinIsQuitRequested();
void libWinRequestQuit();

bool libWinIsPaused();
int32_t libWinGetResumeWait();
// Counts the resume wait down by one (not below 0), then sleeps 1 ms.
void libWinResumeWaitTick();
void libWinIdleSleep();
// true sets the paused flag; false starts the resume wait when paused, then
// clears the flag.
void libWinSetPause(bool pause);
bool libWinIsActive();

LibWinWork* libWinGetWork();
// The configured size; either pointer may be null.
void libWinGetWindowSize(float* width, float* height);
uint32_t libWinGetScreenMode();
float libWinGetDisplayScale();

// In window mode resizes the window to this client size, centred on the desktop
// or at (0, 0), where a client area that fits the desktop is moved wholly onto it
// (libWinKeepClientOnDesktop); in a full-screen mode only stores the size.
void libWinSetWindowSize(float width, float height, bool centre);
// Where a framed window's outer edge goes along one axis of the desktop: `wanted`,
// moved just enough that a client area of `client` pixels, `frameBefore` pixels of
// frame after the outer edge, lies wholly on a desktop of `desktop` pixels. A client
// area larger than the desktop stays where it was wanted. So a 1920x1080 window on a
// 1920x1080 desktop has its client area on the whole desktop and its caption above
// it, not its last rows below the screen.
int libWinKeepClientOnDesktop(int wanted, int desktop, int client, int frameBefore);
// Switches to kLibWinWindowed, kLibWinFullScreen or kLibWinBorderless; any other
// value is refused (nothing changes or is stored). Always 0.
int32_t libWinChangeScreenMode(uint32_t mode);

// "FullScreen", "Width" and "Height" of section "GRAPHICS".
void libWinIniLoad();
void libWinIniSave();

// The usable part of the resolution table for the desktop, and the usable entry
// nearest to a size.
int libwinCheckMaxResolution();
int libWinFindResolutionIndex(float width, float height);
int libWinGetResolutionCount();

void libWinGetLetterbox(float* centreX, float* centreY, float* drawnWidth, float* drawnHeight,
                        float* fullWidth, float* fullHeight);
int32_t libWinLoadShaderResource(uint32_t id, const void** data, uint32_t* size);

// The end of a frame: ends the shader set, fences, swaps, and waits for the frame
// before so that at most one frame is in flight behind the one just submitted.
void libWinPresent();
uint32_t libWinGetFrameCount();
// Frames presented whose drawing the driver may still be doing (fences not yet
// waited for); libWinPresent keeps it at one.
uint32_t libWinFramesInFlight();

void libWinMemoryReport();

LRESULT libWinWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
