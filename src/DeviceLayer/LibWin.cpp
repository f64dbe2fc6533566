/*
 * Runs the game's one main window: its creation and OpenGL context, the switches between windowed,
 * full-screen and borderless display, the frame swap, and the window messages that become quit,
 * pause and text-input state. libWinSetAppParams has to come first, since it resets the work
 * record that libWinInitialize then builds on. Initialisation goes from settings through desktop
 * size, resolution, window and screen mode to the context. After that the window procedure only
 * sets flags in the work record, which the game loop reads through the small query functions,
 * while libWinPresent paces the processor against the GPU with two fences.
 */
#include "DeviceLayer/LibWin.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/HumanInterface/ImeTextInput.h"
#include "DeviceLayer/HumanInterface/KeyConfig.h"
#include "DeviceLayer/IniFile.h"
#include "DeviceLayer/MovieLow.h"
#include "DeviceLayer/WMFDemuxFilter.h"
#include "DeviceLayer/Win32ShaderProgram.h"
#include "DeviceLayer/XactCore.h"
#include "platform/win32/Win32Dialog.h"
#include "platform/win32/Win32Gl.h"
#include "platform/win32/Win32MemoryStatus.h"
#include "platform/win32/Win32Resource.h"

namespace {

constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;  // 0x00CA0000
constexpr DWORD kPopupStyle = WS_POPUP | WS_VISIBLE;                      // 0x90000000
constexpr DWORD kVisibleWindowStyle = WS_VISIBLE | kWindowStyle;          // 0x10CA0000
constexpr const char16_t* kClassName = u"VesperQuillsetClass";
constexpr const char16_t* kSection = u"GRAPHICS";
constexpr uint32_t kMemoryReportPeriod = 10800;  // three minutes of frames
// Units handed to the reader, terminator included, so at most 254 units of a stored value are
// kept.
constexpr size_t kIniValueLength = 255;

// State private to this layer, unlike gWork, which libWinGetWork hands out. The configured size is
// the one chosen in the settings and may differ from the client size in gWork while a full-screen
// or borderless mode is on. The default member values matter: libWinFinalize resets the layer by
// assigning a fresh one.
struct WindowLayer {
    HDC dc = nullptr;
    HGLRC context = nullptr;
    uint32_t screenMode = kLibWinWindowed;
    float configuredWidth = 0.0f;
    float configuredHeight = 0.0f;
    int desktopWidth = 0;
    int desktopHeight = 0;
    // The display mode found before the window was made; the return to windowed mode applies it
    // again.
    DEVMODEW savedMode{};
    // One fence for each of the last two frames, indexed by ringIndex; null marks a free slot.
    GLsync fences[2] = {nullptr, nullptr};
    uint32_t ringIndex = 0;
    bool framePending = false;
    uint32_t frameCount = 0;
    uint32_t memoryReportCounter = 0;
    // How many entries from the start of kLibWinResolutions may be offered; the whole table until
    // libwinCheckMaxResolution has run.
    int usableResolutions = kLibWinResolutionCount;
    bool classRegistered = false;
};

LibWinWork gWork;
WindowLayer gLayer;

// The diagnostic print: silent unless VELMORA_DEBUG=1.
void DebugPrint(const char* text) {
    const char* flag = std::getenv("VELMORA_DEBUG");
    if (flag && std::strcmp(flag, "1") == 0) std::fputs(text, stderr);
}

void SleepOneMillisecond() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The integer at the start of a setting, as the C library reads one: leading
// blanks, a sign, digits; 0 without digits. Saturates instead of overflowing.
int ReadLeadingInt(const char16_t* text) {
    while (*text == u' ' || *text == u'\t')
        ++text;
    bool negative = false;
    if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
    int64_t value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        value = value * 10 + (*text - u'0');
        // One past INT_MAX is a sticky marker: any further digit overflows it again and sets it
        // back, so long input cannot overflow the 64-bit value. Negated it is exactly INT_MIN, so
        // "-99999999999" gives -2147483648 and "99999999999" gives 2147483647.
        if (value > INT_MAX) value = int64_t{INT_MAX} + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// The default is text and goes through the same parser as a stored value. It stands in only for a
// missing key: a value that is present but has no leading digits reads as 0.
int ReadSetting(const char16_t* key, const char16_t* defaultValue) {
    char16_t value[kIniValueLength + 1] = {};
    IniReadString(kSection, key, defaultValue, value, kIniValueLength, IniGetFilePath());
    return ReadLeadingInt(value);
}

// The value as the settings file stores it.
void SettingText(int value, char16_t (&wide)[16]) {
    // The longest int, "-2147483648", takes 11 characters and the terminator, so 16 hold every
    // value. The characters are ASCII, so widening each one gives valid UTF-16.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    size_t i = 0;
    for (; text[i] && i + 1 < sizeof(wide) / sizeof(wide[0]); ++i) {
        wide[i] = static_cast<char16_t>(text[i]);
    }
    wide[i] = 0;
}

// Turns a client size into the size of the framed window around it. Fractions of a pixel are cut
// off before the frame is added.
void OuterSize(float width, float height, float& outerWidth, float& outerHeight) {
    RECT rect = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    AdjustWindowRect(&rect, kWindowStyle, FALSE);
    outerWidth = static_cast<float>(rect.right - rect.left);
    outerHeight = static_cast<float>(rect.bottom - rect.top);
}

// The outer position (x, y) of the framed window moved so that its client area, of
// the current client size, lies on the desktop where it fits.
void KeepClientOnDesktop(int& x, int& y) {
    // An empty client rectangle grows into the bare frame. Its left and top come out negative, so
    // their negation is the frame's thickness before the client area. The client size in gWork and
    // the desktop size in gLayer must be up to date before this call.
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRect(&frame, kWindowStyle, FALSE);
    x = libWinKeepClientOnDesktop(x, gLayer.desktopWidth, static_cast<int>(gWork.clientWidth),
                                  static_cast<int>(-frame.left));
    y = libWinKeepClientOnDesktop(y, gLayer.desktopHeight, static_cast<int>(gWork.clientHeight),
                                  static_cast<int>(-frame.top));
}

void ReadDesktopSize() {
    gLayer.desktopWidth = GetSystemMetrics(SM_CXSCREEN);
    gLayer.desktopHeight = GetSystemMetrics(SM_CYSCREEN);
}

// Pauses or resumes movies and sound together. Only the window procedure calls it; libWinSetPause
// changes the game's pause flag and leaves the media alone.
void PauseMedia(bool pause) {
    MovieSetAppPause(pause);
    XactSetAppPause(pause);
}

bool libWinRegisterClass() {
    // The class outlives the window, and registering the same name twice fails, so a second
    // initialisation reuses the first registration.
    if (gLayer.classRegistered) return true;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = libWinWndProc;
    windowClass.hInstance = gWork.instance;
    windowClass.hIcon = static_cast<HICON>(LoadImageW(
        gWork.instance, MAKEINTRESOURCEW(gWork.iconId), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kClassName;
    gLayer.classRegistered = RegisterClassExW(&windowClass) != 0;
    return gLayer.classRegistered;
}

void libWinCreateWindow() {
    // Taken before any mode change, because the way back to windowed mode relies on it.
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &gLayer.savedMode);
    int x = static_cast<int>((gLayer.desktopWidth - gWork.outerWidth) / 2);
    int y = static_cast<int>((gLayer.desktopHeight - gWork.outerHeight) / 2);
    KeepClientOnDesktop(x, y);
    gWork.window = CreateWindowExW(
        0, kClassName, gWork.title, kWindowStyle, x, y, static_cast<int>(gWork.outerWidth),
        static_cast<int>(gWork.outerHeight), nullptr, nullptr, gWork.instance, nullptr);
    // A failed creation is not reported here; libWinCreateGLContext finds the null window and says
    // so.
    if (!gWork.window) return;
    ShowWindow(gWork.window, gWork.showCommand);
    UpdateWindow(gWork.window);
}

// Makes the context current and loads the entry points; on failure says why in
// one line. A game without them would fail at its first GL call.
bool libWinCreateGLContext() {
    if (!gWork.window) {
        std::fprintf(stderr, "velmoramiro: the main window could not be created\n");
        return false;
    }
    gLayer.dc = GetDC(gWork.window);
    wglMakeCurrent(nullptr, nullptr);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof(format);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cDepthBits = 24;
    format.cStencilBits = 0;
    format.iLayerType = PFD_MAIN_PLANE;
    // The format has to be set before the context is created, because a context takes its pixel
    // format from the device context. ChoosePixelFormat picks the nearest match, so the driver may
    // give something other than these exact depths.
    SetPixelFormat(gLayer.dc, ChoosePixelFormat(gLayer.dc, &format), &format);
    gLayer.context = wglCreateContext(gLayer.dc);
    if (!gLayer.context) {
        std::fprintf(stderr, "velmoramiro: no OpenGL context could be created\n");
        return false;
    }
    wglMakeCurrent(gLayer.dc, gLayer.context);
    // Makes GLEW load entry points by asking the driver for each one instead of relying only on
    // the extension string, which a core context does not offer in the old form.
    glewExperimental = GL_TRUE;
    const GLenum loaded = glewInit();
    if (loaded != GLEW_OK) {
        // Without a display the driver has no GL to offer; say so, it is the likely cause.
        const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
        std::fprintf(stderr, "velmoramiro: the OpenGL entry points could not be loaded: %s%s\n",
                     reinterpret_cast<const char*>(glewGetErrorString(loaded)),
                     noDisplay ? " (there is no display: DISPLAY is not set)" : "");
        return false;
    }
    // glewInit succeeds on older drivers too, so the version needs a check of its own.
    if (!GLEW_VERSION_3_3) {
        const GLubyte* version = glGetString(GL_VERSION);
        std::fprintf(stderr, "velmoramiro: OpenGL 3.3 is needed, the driver offers %s\n",
                     version ? reinterpret_cast<const char*>(version) : "none");
        return false;
    }
    // Each swap waits for one vertical blank, which ties the frame rate to the display.
    wglSwapIntervalEXT(1);
    return true;
}

// A popup window has no frame, so outer and client size are the same here. The display mode must
// already be the wanted one: this only places the window at the desktop's origin and records its
// size.
void SetFullScreenPlacement(int width, int height) {
    SetWindowLongW(gWork.window, GWL_STYLE, static_cast<LONG>(kPopupStyle));
    SetWindowPos(gWork.window, nullptr, 0, 0, width, height, SWP_NOZORDER);
    gWork.outerWidth = gWork.clientWidth = static_cast<float>(width);
    gWork.outerHeight = gWork.clientHeight = static_cast<float>(height);
    ShowWindow(gWork.window, SW_SHOW);
    UpdateWindow(gWork.window);
}

// Full screen on a changed display mode: the desktop size first, then the table
// from the largest entry that fits the desktop's width.
bool EnterFullScreen() {
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    mode.dmBitsPerPel = 32;
    // Only the members named here are requested; the refresh rate is left to the system.
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = static_cast<DWORD>(gLayer.desktopWidth);
    mode.dmPelsHeight = static_cast<DWORD>(gLayer.desktopHeight);
    bool changed = ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
    // Runs only while no mode has been accepted. Entries wider than the desktop are skipped, and
    // the first one the display takes ends the loop.
    for (int i = kLibWinResolutionCount - 1; i >= 0 && !changed; --i) {
        const LibWinResolution& entry = kLibWinResolutions[i];
        if (entry.width > gLayer.desktopWidth) continue;
        mode.dmPelsWidth = static_cast<DWORD>(entry.width);
        mode.dmPelsHeight = static_cast<DWORD>(entry.height);
        if (ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
            // The desktop now has the size of the accepted entry, and both the window placement
            // and libWinGetLetterbox work from these two values.
            gLayer.desktopWidth = entry.width;
            gLayer.desktopHeight = entry.height;
            changed = true;
        }
    }
    if (!changed) {
        MessageBoxW(nullptr,
                    u"Could not set fullscreen mode.\n\t\t\t\t\t\t\t\t\t              \tYour "
                    u"video card may not support the requested mode.",
                    u"testname", MB_ICONEXCLAMATION);
        return false;
    }
    SetFullScreenPlacement(gLayer.desktopWidth, gLayer.desktopHeight);
    return true;
}

// Needs the context still current, so libWinFinalize calls it before letting the context go.
// Clearing framePending keeps a later present from waiting on a frame that no longer has a fence.
void DeleteFences() {
    for (GLsync& fence : gLayer.fences) {
        if (fence && gLayer.context) glDeleteSync(fence);
        fence = nullptr;
    }
    gLayer.framePending = false;
}

// Waits until the fence has signalled; a wait that fails gives up rather than spin.
void WaitForFence(GLsync fence) {
    glWaitSync(fence, 0, GL_TIMEOUT_IGNORED);
    constexpr GLuint64 kSlice = 100'000'000;  // 100 ms a call, repeated until done
    for (;;) {
        // The flush bit pushes the fence to the GPU; without it the fence could sit in the command
        // queue and the loop would never end. Signalled and failed waits both return, and only a
        // timeout goes round again.
        const GLenum state = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kSlice);
        if (state != GL_TIMEOUT_EXPIRED) return;
    }
}

}  // namespace

bool libWinSetAppParams(HINSTANCE instance, const char*, int showCommand, uint32_t iconId,
                        const char16_t* title) {
    // Wipes everything in the record, the window handle and flags included, so this must run
    // before libWinInitialize and not while a window exists. A longer title is cut to fit and
    // stays terminated; a null title leaves the record's default.
    gWork = LibWinWork{};
    gWork.instance = instance;
    gWork.showCommand = showCommand;
    gWork.iconId = iconId;
    if (title) {
        size_t i = 0;
        for (; title[i] && i + 1 < sizeof(gWork.title) / sizeof(gWork.title[0]); ++i) {
            gWork.title[i] = title[i];
        }
        gWork.title[i] = 0;
    }
    return true;
}

void libWinIniLoad() {
    const int mode = ReadSetting(u"FullScreen", u"0");
    // Any number other than 1 or 2, and any text without digits, means windowed.
    gLayer.screenMode = mode == 1   ? kLibWinFullScreen
                        : mode == 2 ? kLibWinBorderless
                                    : kLibWinWindowed;
    gLayer.configuredWidth = static_cast<float>(ReadSetting(u"Width", u"1920"));
    gLayer.configuredHeight = static_cast<float>(ReadSetting(u"Height", u"1080"));
}

void libWinIniSave() {
    char16_t mode[16], width[16], height[16];
    SettingText(static_cast<int>(gLayer.screenMode), mode);
    SettingText(static_cast<int>(gLayer.configuredWidth), width);
    SettingText(static_cast<int>(gLayer.configuredHeight), height);
    // One store of the file for the three (each store is flushed to disk).
    const IniEntry entries[] = {{kSection, u"FullScreen", mode},
                                {kSection, u"Width", width},
                                {kSection, u"Height", height}};
    IniWriteStrings(entries, std::size(entries), IniGetFilePath());
}

// Counts the table entries that fit the desktop in both directions. The result is used as a limit
// on the index, not as a set of entries, so the table has to list the small sizes first: if two
// entries are too large, the last two indices drop out.
int libwinCheckMaxResolution() {
    int usable = kLibWinResolutionCount;
    for (const LibWinResolution& entry : kLibWinResolutions) {
        if (entry.width > gLayer.desktopWidth || entry.height > gLayer.desktopHeight) --usable;
    }
    gLayer.usableResolutions = usable;
    return usable;
}

int libWinKeepClientOnDesktop(int wanted, int desktop, int client, int frameBefore) {
    // Besides leaving an oversized window where it was asked for, this keeps lowest from exceeding
    // highest, which std::clamp requires.
    if (client > desktop) return wanted;
    // The client area starts at the desktop's near edge at the lowest position and
    // ends at its far edge at the highest.
    const int64_t lowest = -int64_t{frameBefore};
    // With a desktop of 1920, a client of 1280 and a frame of 8, the outer position may run from
    // -8 to 632: at 632 the client starts at 640 and ends at 1920. The 64-bit arithmetic keeps
    // extreme arguments from overflowing.
    const int64_t highest = int64_t{desktop} - client - frameBefore;
    return static_cast<int>(std::clamp<int64_t>(wanted, lowest, highest));
}

int libWinGetResolutionCount() {
    return gLayer.usableResolutions;
}

// Picks the usable entry nearest in width, and lets height decide only between equal width
// differences; on a full tie the earlier entry stays. With no usable entry it still returns 0, so
// a caller must compare the result with the usable count.
int libWinFindResolutionIndex(float width, float height) {
    int best = 0;
    double bestWidth = 0.0;
    double bestHeight = 0.0;
    for (int i = 0; i < gLayer.usableResolutions; ++i) {
        const double dw = std::abs(static_cast<double>(kLibWinResolutions[i].width) - width);
        const double dh = std::abs(static_cast<double>(kLibWinResolutions[i].height) - height);
        if (i == 0 || dw < bestWidth || (dw == bestWidth && dh < bestHeight)) {
            best = i;
            bestWidth = dw;
            bestHeight = dh;
        }
    }
    return best;
}

bool libWinInitialize(float defaultWidth, float defaultHeight, float, float) {
    libWinIniLoad();
    ReadDesktopSize();
    libwinCheckMaxResolution();
    const int index = libWinFindResolutionIndex(gLayer.configuredWidth, gLayer.configuredHeight);
    // Fails only when no table entry fits the desktop, as index 0 is then not below the count of
    // 0. The caller's defaults are used in that case.
    if (index >= 0 && index < gLayer.usableResolutions) {
        gLayer.configuredWidth = static_cast<float>(kLibWinResolutions[index].width);
        gLayer.configuredHeight = static_cast<float>(kLibWinResolutions[index].height);
    } else {
        gLayer.configuredWidth = defaultWidth;
        gLayer.configuredHeight = defaultHeight;
    }
    // Writes the corrected size back, so the settings file holds what the game really uses from
    // the first start on.
    libWinIniSave();

    OuterSize(gLayer.configuredWidth, gLayer.configuredHeight, gWork.outerWidth, gWork.outerHeight);
    gWork.clientWidth = gLayer.configuredWidth;
    gWork.clientHeight = gLayer.configuredHeight;

    libWinRegisterClass();
    libWinCreateWindow();

    // The window is made framed; a full-screen setting is entered from there, before
    // the context exists.
    if (gLayer.screenMode != kLibWinWindowed) {
        const uint32_t wanted = gLayer.screenMode;
        // libWinChangeScreenMode does nothing when the mode is already current, and falls back to
        // the previous mode if full screen fails. Both need the layer to say windowed, which is
        // what the window is at this point.
        gLayer.screenMode = kLibWinWindowed;
        libWinChangeScreenMode(wanted);
    }

    if (!libWinCreateGLContext()) return false;

    gfxSetLetterboxCallback(libWinGetLetterbox);
    ShaderProgramSetLoadCallback(libWinLoadShaderResource);
    return true;
}

// Undoes initialisation in reverse: fences while the context is current, then the context, the
// display mode, and the window with its device context. Each step checks its own state, so this
// also works after an initialisation that failed part way.
void libWinFinalize() {
    if (gLayer.context) {
        DeleteFences();
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(gLayer.context);
    }
    if (gLayer.screenMode == kLibWinFullScreen) ChangeDisplaySettingsW(nullptr, 0);
    if (gWork.window) {
        // The window goes without its procedure setting the quit flag.
        HWND window = gWork.window;
        gWork.window = nullptr;
        ReleaseDC(window, gLayer.dc);
        DestroyWindow(window);
    }
    const bool registered = gLayer.classRegistered;
    // Everything returns to its defaults except the class registration, which is still in force.
    // gWork keeps its start parameters, so libWinInitialize can run again.
    gLayer = WindowLayer{};
    gLayer.classRegistered = registered;
}

const char* libWinGetGlRenderer() {
    const GLubyte* renderer = gLayer.context ? glGetString(GL_RENDERER) : nullptr;
    return renderer ? reinterpret_cast<const char*>(renderer) : "";
}

// Remembers the size in every mode but resizes the window only in windowed mode. It does not write
// the settings file; libWinIniSave does.
void libWinSetWindowSize(float width, float height, bool centre) {
    gLayer.configuredWidth = width;
    gLayer.configuredHeight = height;
    if (gLayer.screenMode != kLibWinWindowed) return;
    OuterSize(width, height, gWork.outerWidth, gWork.outerHeight);
    // Set before KeepClientOnDesktop, which reads the client size from gWork.
    gWork.clientWidth = width;
    gWork.clientHeight = height;
    int x = 0;
    int y = 0;
    if (centre) {
        x = static_cast<int>(gLayer.desktopWidth / 2.0f - gWork.outerWidth / 2.0f);
        y = static_cast<int>(gLayer.desktopHeight / 2.0f - gWork.outerHeight / 2.0f);
    }
    // Matters even for the position 0, 0: a client as wide as the desktop with a frame of 8 is
    // moved to x = -8, so that the frame and not the picture lies off the screen.
    KeepClientOnDesktop(x, y);
    SetWindowPos(gWork.window, nullptr, x, y, static_cast<int>(gWork.outerWidth),
                 static_cast<int>(gWork.outerHeight), SWP_NOZORDER);
}

int32_t libWinChangeScreenMode(uint32_t mode) {
    // Only the three modes exist; another value changes (and stores) nothing.
    if (mode > kLibWinBorderless || mode == gLayer.screenMode) return 0;
    const uint32_t previous = gLayer.screenMode;
    // Set before the switch, because libWinSetWindowSize in the windowed case returns early unless
    // the layer already says windowed.
    gLayer.screenMode = mode;
    switch (mode) {
        case kLibWinFullScreen:
            // A display that takes none of the modes keeps the window as it was, and
            // the stored mode with it, so the picture keeps fitting the window.
            if (!EnterFullScreen()) gLayer.screenMode = previous;
            break;
        case kLibWinBorderless:
            // The normal display mode has to be back before the desktop is measured, or the window
            // would get the size of the full-screen mode.
            if (previous == kLibWinFullScreen) ChangeDisplaySettingsW(nullptr, 0);
            ReadDesktopSize();
            SetFullScreenPlacement(gLayer.desktopWidth, gLayer.desktopHeight);
            SetActiveWindow(gWork.window);
            break;
        default:
            ChangeDisplaySettingsW(&gLayer.savedMode, CDS_RESET);
            ShowWindow(gWork.window, SW_SHOW);
            SetWindowLongW(gWork.window, GWL_STYLE, static_cast<LONG>(kVisibleWindowStyle));
            libWinSetWindowSize(gWork.outerWidth, gWork.outerHeight, true);
            break;
    }
    return 0;
}

void libWinGetLetterbox(float* centreX, float* centreY, float* drawnWidth, float* drawnHeight,
                        float* fullWidth, float* fullHeight) {
    if (gLayer.screenMode == kLibWinWindowed) {
        *centreX = gWork.clientWidth / 2.0f;
        *centreY = gWork.clientHeight / 2.0f;
        *drawnWidth = *fullWidth = gWork.clientWidth;
        *drawnHeight = *fullHeight = gWork.clientHeight;
        return;
    }
    // Outside windowed mode the picture spans the full width, and its height follows from one of
    // three shapes chosen by the desktop's proportions. All six pointers are written without a
    // check, so none may be null.
    const float w = static_cast<float>(gLayer.desktopWidth);
    const float h = static_cast<float>(gLayer.desktopHeight);
    *centreX = w / 2.0f;
    *centreY = h / 2.0f;
    *drawnWidth = *fullWidth = w;
    *fullHeight = h;
    // A 1920 by 1200 desktop lies between 1.5 and 2 and gets 1920 / 1280 * 720 = 1080 rows,
    // leaving 60 free above and below. A 2560 by 1080 one is wider than 2 to 1 and gets 1080; a
    // 1024 by 768 one is narrower than 1.5 to 1 and gets 768. Exactly 2 to 1 counts as the first
    // shape.
    if (1.5f * h <= w && w <= 2.0f * h) {
        *drawnHeight = w / 1280.0f * 720.0f;
    } else if (w >= 2.0f * h) {
        *drawnHeight = w / 2560.0f * 1080.0f;
    } else {
        *drawnHeight = w / 640.0f * 480.0f;
    }
}

int32_t libWinLoadShaderResource(uint32_t id, const void** data, uint32_t* size) {
    // Cleared first, so each failing return leaves a null pointer and a size of 0 with its -1.
    if (data) *data = nullptr;
    if (size) *size = 0;
    if (!gWork.instance) return -1;
    HRSRC resource = FindResourceW(gWork.instance, MAKEINTRESOURCEW(id), u"SHADER");
    if (!resource) return -1;
    const DWORD length = SizeofResource(gWork.instance, resource);
    if (length == 0) return -1;
    HGLOBAL loaded = LoadResource(gWork.instance, resource);
    if (!loaded) return -1;
    // The bytes belong to the loaded module: the caller must neither free nor change them.
    if (data) *data = LockResource(loaded);
    if (size) *size = length;
    return 0;
}

void libWinPresent() {
    gfxEndShaderSet();
    // A kept picture is on the window already: nothing was drawn to swap in.
    if (gfxPictureKept()) {
        // The frame still counts, but the fences and the ring stay untouched, since no new GPU
        // work was submitted for it.
        ++gLayer.frameCount;
        return;
    }
    GLsync& slot = gLayer.fences[gLayer.ringIndex];
    if (slot) glDeleteSync(slot);
    // Placed ahead of the swap, so it signals once this frame's drawing is done.
    slot = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    SwapBuffers(gLayer.dc);
    // From the second frame on, this waits for the frame before the one just submitted, so the
    // processor runs at most one frame ahead of the GPU. Frame 0 fills slot 0 and waits for
    // nothing; frame 1 fills slot 1, then waits for slot 0 and frees it.
    if (gLayer.framePending) {
        GLsync& other = gLayer.fences[gLayer.ringIndex ^ 1];
        if (other) {
            WaitForFence(other);
            glDeleteSync(other);
            other = nullptr;
        }
    }
    gLayer.ringIndex ^= 1;
    ++gLayer.frameCount;
    gLayer.framePending = true;
}

uint32_t libWinGetFrameCount() {
    return gLayer.frameCount;
}

// Counts the fences held, without asking whether they have signalled. After a present that
// swapped, the count is 1, because the older fence has been waited for and deleted.
uint32_t libWinFramesInFlight() {
    uint32_t count = 0;
    for (GLsync fence : gLayer.fences)
        count += fence != nullptr ? 1 : 0;
    return count;
}

void libWinPumpMessages() {
    MSG message;
    // Takes at most one message a call and returns at once when there is none, so a burst of
    // messages needs as many calls.
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool libWinIsQuitRequested() {
    return gWork.quit != 0;
}
void libWinRequestQuit() {
    gWork.quit = 1;
}
bool libWinIsPaused() {
    return gWork.paused != 0;
}
int32_t libWinGetResumeWait() {
    return gWork.resumeWait;
}

// Counts one step of the wait that follows a pause and gives up a millisecond; at 0 it only
// sleeps.
void libWinResumeWaitTick() {
    if (gWork.resumeWait > 0) --gWork.resumeWait;
    SleepOneMillisecond();
}

void libWinIdleSleep() {
    SleepOneMillisecond();
}

void libWinSetPause(bool pause) {
    if (pause) {
        gWork.paused = 1;
        return;
    }
    // Only a real change from paused to running starts the wait, so repeated calls with false do
    // not start it anew. The flag must be tested before it is cleared below.
    if (gWork.paused) gWork.resumeWait = kLibWinResumeFrames;
    gWork.paused = 0;
}

bool libWinIsActive() {
    return gWork.active == 1;
}
LibWinWork* libWinGetWork() {
    return &gWork;
}

// Gives the configured size, which in full-screen and borderless mode need not be the size of the
// window. Either pointer may be null.
void libWinGetWindowSize(float* width, float* height) {
    if (width) *width = gLayer.configuredWidth;
    if (height) *height = gLayer.configuredHeight;
}

uint32_t libWinGetScreenMode() {
    return gLayer.screenMode;
}
float libWinGetDisplayScale() {
    return 1.0f;
}

void libWinMemoryReport() {
    // Tested before the counter goes up, so the first call reports, then call 10801 and so on.
    const bool due = gLayer.memoryReportCounter % kMemoryReportPeriod == 0;
    ++gLayer.memoryReportCounter;
    if (!due) return;
    char line[256];
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status)) {
        std::snprintf(line, sizeof(line),
                      "Memory: load %" PRIu32 "%%, physical %" PRIu64 " of %" PRIu64 " MB free\n",
                      status.dwMemoryLoad, status.ullAvailPhys >> 20, status.ullTotalPhys >> 20);
        DebugPrint(line);
    }
    if (gLayer.context && GLEW_NVX_gpu_memory_info) {
        GLint total = 0;
        GLint available = 0;
        // Both GPU extensions give their figures in kilobytes, hence the division by 1024, whereas
        // the system's figures above are bytes and are shifted by 20.
        glGetIntegerv(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX, &total);
        glGetIntegerv(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, &available);
        std::snprintf(line, sizeof(line), "GPU memory: %d of %d MB free\n", available / 1024,
                      total / 1024);
        DebugPrint(line);
    } else if (gLayer.context && GLEW_ATI_meminfo) {
        GLint free[4] = {};
        glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, free);
        std::snprintf(line, sizeof(line), "GPU memory: %d MB free for textures\n", free[0] / 1024);
        DebugPrint(line);
    }
}

LRESULT libWinWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled ahead of the switch without returning, so the message still reaches the default
    // procedure below.
    if (message == WM_DEVICECHANGE &&
        (wParam == DBT_DEVNODES_CHANGED || wParam == DBT_DEVICEARRIVAL)) {
        stmCtrlSetSamplingMode();
    }
    ImeTextInput* text = GetImeTextInput();
    switch (message) {
        case WM_CREATE:
            return 0;
        case WM_DESTROY:
            // The window layer's own teardown destroys the window without quitting.
            if (window == gWork.window) gWork.quit = 1;
            return 0;
        case WM_ACTIVATE:
            gWork.active = 1;
            // The high word is nonzero while the window is minimised. The low word, which tells
            // activation from deactivation, is not looked at; losing the focus is dealt with under
            // WM_KILLFOCUS.
            if (HIWORD(wParam) == 0) {
                PauseMedia(false);
                libWinSetPause(false);
            } else {
                PauseMedia(true);
                gWork.paused = 1;
            }
            return 0;
        case WM_KILLFOCUS:
            gWork.active = 0;
            // Full-screen and borderless windows keep running, with their media, when the focus
            // goes elsewhere; only a framed window pauses.
            if (gLayer.screenMode == kLibWinWindowed) {
                PauseMedia(true);
                gWork.paused = 1;
            }
            return 0;
        // Returning 0 keeps the default procedure from destroying the window: closing only sets
        // the quit flag, and the window lives until libWinFinalize. The question is asked in
        // windowed mode only, with Cancel as the default button.
        case WM_CLOSE:
            if (gLayer.screenMode != kLibWinWindowed) {
                gWork.quit = 1;
            } else if (MessageBoxW(window,
                                   u"Quit the game?\nGame progress will be lost if you have "
                                   u"not saved your game.",
                                   u"Game Exit",
                                   MB_OKCANCEL | MB_DEFBUTTON2 | MB_TOPMOST) == IDOK) {
                gWork.quit = 1;
            }
            return 0;
        // Keys and characters matter here only while a text input is attached, and are dropped
        // otherwise.
        case WM_KEYDOWN:
            if (text->IsAttached()) text->OnKeyDown(static_cast<uint32_t>(wParam));
            return 0;
        case WM_CHAR:
            if (text->IsAttached()) text->OnChar(static_cast<uint32_t>(wParam));
            return 0;
        case WM_IME_STARTCOMPOSITION:
            if (text->IsAttached()) text->OnStartComposition();
            return 0;
        case WM_IME_ENDCOMPOSITION:
            if (text->IsAttached()) text->OnEndComposition();
            return 0;
        case WM_IME_COMPOSITION:
            if (text->IsAttached()) text->OnComposition(wParam, lParam);
            return 0;
        case WM_COMMAND:
        case WM_TIMER:
        case WM_MOUSEMOVE:
        case WM_MOUSEWHEEL:
        case WM_IME_NOTIFY:
            return 0;
        case WM_IME_SETCONTEXT:
            // No composition, guide or candidate windows of the system's own.
            DefWindowProcW(window, message, wParam, lParam & 0x3FFFFFF0);
            return 0;
        case WM_APP + 1:
            // The older movie playback's graph notice; nothing makes its playback object.
            if (DShowPlayback* playback = DShowGetPlayback()) DShowHandleGraphEvent(playback);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}
