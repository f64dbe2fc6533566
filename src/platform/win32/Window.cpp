#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/SdlText.h"
#include "platform/win32/Win32Ime.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Resource.h"
#include "platform/win32/Win32Window.h"

// An input context: the one each window has.
struct HIMC__ {
    HWND window = nullptr;
    DWORD conversion = IME_CMODE_NATIVE;
    DWORD sentence = 0;
};

// The window record behind a handle.
struct HWND__ {
    SDL_Window* sdl = nullptr;
    Uint32 sdlId = 0;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    RECT outer{};  // the window rectangle with its frame, in desktop pixels
    bool visible = false;
    // IME state as the text-editing events leave it.
    std::u16string composition;
    int compositionCursor = 0;
    std::u16string result;
    bool composing = false;
    bool compositionEndPending = false;
    // The text events of one commit, joined before they are posted as one result.
    std::u16string pendingResult;
    HIMC__ context;
    HIMC associated = nullptr;  // the window's context, null once taken away
};

namespace {

// Frame of a captioned window: what AdjustWindowRect adds around the client area.
constexpr LONG kFrameSide = 3;
constexpr LONG kFrameTop = 26;

struct RegisteredClass {
    std::u16string name;
    WNDCLASSEXW info;
};

struct IconImage {
    int width;
    int height;
    const unsigned char* rgba;
};

struct DisplayState {
    int overrideWidth = 0;
    int overrideHeight = 0;
    bool changed = false;
    SDL_DisplayMode changedMode{};
};

std::vector<RegisteredClass> gClasses;
std::vector<HWND> gWindows;
std::deque<MSG> gQueue;
std::map<uintptr_t, IconImage> gIcons;
DisplayState gDisplay;
bool gVideoUp = false;
// The SDL id of our window that has the input focus, 0 for none.
Uint32 gFocusId = 0;

// Stand-ins for the stock objects: only their identity matters.
unsigned char gArrowCursor;
unsigned char gBlackBrush;

// A display mode changed for full screen goes back to the desktop's at exit; the
// rest of SDL is left to the end of the process.
void LeaveFullScreenAtExit() {
    for (HWND w : gWindows) {
        if (w->sdl && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_FULLSCREEN)) {
            SDL_SetWindowFullscreen(w->sdl, 0);
        }
    }
}

// Follows the focus from SDL's window events as they enter the queue, so the input
// devices know it before the window procedure has seen the message.
int WatchFocus(void*, SDL_Event* event) {
    if (event->type != SDL_WINDOWEVENT) return 1;
    if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        gFocusId = event->window.windowID;
    } else if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
               gFocusId == event->window.windowID) {
        gFocusId = 0;
    }
    return 1;
}

// SDL video comes up with the first call that needs it. Full-screen windows stay
// full screen when they lose the focus (the game only clears its active flag),
// and closing the last window is a close request, not a quit.
bool EnsureVideo() {
    if (gVideoUp) return true;
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Compositions longer than a text event holds come whole.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        SDL_Log("SDL video: %s", SDL_GetError());
        return false;
    }
    // Device arrival and removal notices come from the joystick subsystem; the
    // devices already present at start are not news.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_JOYDEVICEADDED);
    }
    SDL_AddEventWatch(WatchFocus, nullptr);
    gVideoUp = true;
    static bool exitRegistered = false;
    if (!exitRegistered) {
        std::atexit(LeaveFullScreenAtExit);
        exitRegistered = true;
    }
    return true;
}

bool RealDesktopMode(SDL_DisplayMode& mode) {
    if (!EnsureVideo()) return false;
    return SDL_GetDesktopDisplayMode(0, &mode) == 0;
}

// The size the desktop reads as: the injected one, else the display's.
void DesktopSize(int& width, int& height) {
    if (gDisplay.overrideWidth > 0 && gDisplay.overrideHeight > 0) {
        width = gDisplay.overrideWidth;
        height = gDisplay.overrideHeight;
        return;
    }
    SDL_DisplayMode mode{};
    if (RealDesktopMode(mode)) {
        width = mode.w;
        height = mode.h;
    } else {
        width = 0;
        height = 0;
    }
}

// The size of the display mode in force: a changed one, else the desktop.
void CurrentModeSize(int& width, int& height) {
    if (gDisplay.changed) {
        width = gDisplay.changedMode.w;
        height = gDisplay.changedMode.h;
        return;
    }
    DesktopSize(width, height);
}

bool HasFrame(DWORD style) {
    return (style & WS_CAPTION) == WS_CAPTION;
}

RECT ClientFromOuter(DWORD style, const RECT& outer) {
    RECT client = outer;
    if (HasFrame(style)) {
        client.left += kFrameSide;
        client.right -= kFrameSide;
        client.top += kFrameTop;
        client.bottom -= kFrameSide;
    }
    if (client.right < client.left) client.right = client.left;
    if (client.bottom < client.top) client.bottom = client.top;
    return client;
}

const RegisteredClass* FindClass(const char16_t* name) {
    if (!name) return nullptr;
    for (const RegisteredClass& c : gClasses) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

HWND FindWindowById(Uint32 id) {
    for (HWND w : gWindows) {
        if (w->sdlId == id) return w;
    }
    return nullptr;
}

LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window->proc) return DefWindowProcW(window, message, wParam, lParam);
    return window->proc(window, message, wParam, lParam);
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = SDL_GetTicks();
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    msg.pt = {x, y};
    gQueue.push_back(msg);
}

// Puts the SDL window where the Win32 style and rectangle say. A popup covering
// the whole display mode in force is full screen: on a changed display mode with
// that mode, else on the desktop mode. Anything else is an ordinary window, with
// or without its frame.
void ApplyPlacement(HWND window) {
    SDL_Window* sdl = window->sdl;
    if (!sdl) return;
    const bool framed = HasFrame(window->style);
    SDL_DisplayMode real{};
    bool haveReal = false;
    if (gDisplay.changed) {
        real = gDisplay.changedMode;
        haveReal = true;
    } else {
        haveReal = RealDesktopMode(real);
    }
    const RECT& r = window->outer;
    const bool coversDisplay =
        haveReal && r.left == 0 && r.top == 0 && r.right == real.w && r.bottom == real.h;
    const Uint32 flags = SDL_GetWindowFlags(sdl);
    if (!framed && coversDisplay) {
        // Placed over the display first, so that it covers it even where no window
        // manager takes the full-screen request.
        if (!(flags & SDL_WINDOW_FULLSCREEN)) {
            SDL_SetWindowBordered(sdl, SDL_FALSE);
            SDL_SetWindowSize(sdl, real.w, real.h);
            SDL_SetWindowPosition(sdl, 0, 0);
        }
        if (gDisplay.changed) {
            SDL_SetWindowDisplayMode(sdl, &gDisplay.changedMode);
            if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != SDL_WINDOW_FULLSCREEN) {
                SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN);
            }
        } else if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != SDL_WINDOW_FULLSCREEN_DESKTOP) {
            SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        return;
    }
    if (flags & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(sdl, 0);
    SDL_SetWindowBordered(sdl, framed ? SDL_TRUE : SDL_FALSE);
    const RECT client = ClientFromOuter(window->style, r);
    SDL_SetWindowSize(sdl, std::max<LONG>(1, client.right - client.left),
                      std::max<LONG>(1, client.bottom - client.top));
    SDL_SetWindowPosition(sdl, client.left, client.top);
}

void SetIcon(SDL_Window* sdl, HICON icon) {
    if (!icon) return;
    const IconImage* image = reinterpret_cast<const IconImage*>(icon);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<unsigned char*>(image->rgba), image->width, image->height, 32, image->width * 4,
        SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(sdl, surface);
    SDL_FreeSurface(surface);
}

// Windows virtual-key codes for SDL keys; 0 for keys the game has no code for.
UINT VirtualKeyOf(const SDL_Keysym& key) {
    const SDL_Keycode code = key.sym;
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<UINT>('A' + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return static_cast<UINT>('0' + (code - SDLK_0));
    const SDL_Scancode sc = key.scancode;
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
        return VK_F1 + static_cast<UINT>(sc - SDL_SCANCODE_F1);
    }
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
        return VK_NUMPAD0 + 1 + static_cast<UINT>(sc - SDL_SCANCODE_KP_1);
    }
    switch (sc) {
        case SDL_SCANCODE_BACKSPACE:
            return VK_BACK;
        case SDL_SCANCODE_TAB:
            return VK_TAB;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return VK_RETURN;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return VK_SHIFT;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return VK_CONTROL;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
            return VK_MENU;
        case SDL_SCANCODE_PAUSE:
            return VK_PAUSE;
        case SDL_SCANCODE_CAPSLOCK:
            return VK_CAPITAL;
        case SDL_SCANCODE_ESCAPE:
            return VK_ESCAPE;
        case SDL_SCANCODE_SPACE:
            return VK_SPACE;
        case SDL_SCANCODE_PAGEUP:
            return VK_PRIOR;
        case SDL_SCANCODE_PAGEDOWN:
            return VK_NEXT;
        case SDL_SCANCODE_END:
            return VK_END;
        case SDL_SCANCODE_HOME:
            return VK_HOME;
        case SDL_SCANCODE_LEFT:
            return VK_LEFT;
        case SDL_SCANCODE_UP:
            return VK_UP;
        case SDL_SCANCODE_RIGHT:
            return VK_RIGHT;
        case SDL_SCANCODE_DOWN:
            return VK_DOWN;
        case SDL_SCANCODE_INSERT:
            return VK_INSERT;
        case SDL_SCANCODE_DELETE:
            return VK_DELETE;
        case SDL_SCANCODE_KP_0:
            return VK_NUMPAD0;
        case SDL_SCANCODE_KP_MULTIPLY:
            return VK_MULTIPLY;
        case SDL_SCANCODE_KP_PLUS:
            return VK_ADD;
        case SDL_SCANCODE_KP_MINUS:
            return VK_SUBTRACT;
        case SDL_SCANCODE_KP_PERIOD:
            return VK_DECIMAL;
        case SDL_SCANCODE_KP_DIVIDE:
            return VK_DIVIDE;
        case SDL_SCANCODE_SEMICOLON:
            return VK_OEM_1;
        case SDL_SCANCODE_EQUALS:
            return VK_OEM_PLUS;
        case SDL_SCANCODE_COMMA:
            return VK_OEM_COMMA;
        case SDL_SCANCODE_MINUS:
            return VK_OEM_MINUS;
        case SDL_SCANCODE_PERIOD:
            return VK_OEM_PERIOD;
        case SDL_SCANCODE_SLASH:
            return VK_OEM_2;
        case SDL_SCANCODE_GRAVE:
            return VK_OEM_3;
        case SDL_SCANCODE_LEFTBRACKET:
            return VK_OEM_4;
        case SDL_SCANCODE_BACKSLASH:
            return VK_OEM_5;
        case SDL_SCANCODE_RIGHTBRACKET:
            return VK_OEM_6;
        case SDL_SCANCODE_APOSTROPHE:
            return VK_OEM_7;
        default:
            return 0;
    }
}

// The joined result of a commit goes out as one composition result.
void FlushResult(HWND window) {
    if (window->pendingResult.empty()) return;
    window->result = window->pendingResult;
    window->pendingResult.clear();
    Post(window, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
}

void EndComposition(HWND window) {
    window->composing = false;
    window->compositionEndPending = false;
    window->composition.clear();
    window->compositionCursor = 0;
    Post(window, WM_IME_ENDCOMPOSITION, 0, 0);
}

// Turns one SDL event into the messages the window procedure handles, if any.
// A commit that SDL split into several text events ends at the first other event;
// a composition that was emptied ends unless its result text follows at once.
void EndCommits(bool results, bool compositions) {
    for (HWND w : gWindows) {
        if (results && !w->pendingResult.empty()) {
            FlushResult(w);
            EndComposition(w);
        }
        if (compositions && w->compositionEndPending) EndComposition(w);
    }
}

// The cursor SDL gives in code points as UTF-16 units, never between the two
// halves of a surrogate pair.
int CursorInUnits(const std::u16string& text, int points) {
    const int units = static_cast<int>(text.size());
    int cursor = 0;
    for (int point = 0; cursor < units && point < points; ++point) {
        ++cursor;
        if (cursor < units && text[cursor] >= 0xDC00 && text[cursor] <= 0xDFFF) ++cursor;
    }
    return cursor;
}

void TranslateEditing(HWND window, const char* utf8, int start) {
    // A window without an input context takes no compositions.
    if (!window->associated) return;
    const std::u16string text = SdlTextToUtf16(utf8);
    if (text.empty()) {
        if (window->composing) {
            window->composition.clear();
            window->compositionCursor = 0;
            window->compositionEndPending = true;
            Post(window, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS);
        }
        return;
    }
    if (!window->composing) {
        window->composing = true;
        Post(window, WM_IME_STARTCOMPOSITION, 0, 0);
    }
    window->compositionEndPending = false;
    window->composition = text;
    window->compositionCursor = CursorInUnits(text, start);
    Post(window, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS);
}

// Window events after which the window's pixels must be drawn again.
uint32_t gExposures = 0;

bool Exposes(uint8_t windowEvent) {
    switch (windowEvent) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            return true;
        default:
            return false;
    }
}

void Translate(const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT && Exposes(event.window.event)) ++gExposures;
    const bool editing = event.type == SDL_TEXTEDITING || event.type == SDL_TEXTEDITING_EXT;
    EndCommits(event.type != SDL_TEXTINPUT, event.type != SDL_TEXTINPUT && !editing);
    switch (event.type) {
        case SDL_QUIT:
            for (HWND w : gWindows)
                Post(w, WM_DESTROY, 0, 0);
            return;
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED: {
            const WPARAM change =
                event.type == SDL_JOYDEVICEADDED ? DBT_DEVICEARRIVAL : DBT_DEVNODES_CHANGED;
            for (HWND w : gWindows)
                Post(w, WM_DEVICECHANGE, change, 0);
            return;
        }
        default:
            break;
    }

    HWND window = nullptr;
    switch (event.type) {
        case SDL_WINDOWEVENT:
            window = FindWindowById(event.window.windowID);
            break;
        case SDL_KEYDOWN:
            window = FindWindowById(event.key.windowID);
            break;
        case SDL_TEXTINPUT:
            window = FindWindowById(event.text.windowID);
            break;
        case SDL_TEXTEDITING:
            window = FindWindowById(event.edit.windowID);
            break;
        case SDL_TEXTEDITING_EXT:
            window = FindWindowById(event.editExt.windowID);
            break;
        default:
            return;
    }
    // Keyboard events without a window go to the one window there is.
    if (!window && event.type != SDL_WINDOWEVENT && gWindows.size() == 1) window = gWindows[0];
    if (!window) {
        if (event.type == SDL_TEXTEDITING_EXT) SDL_free(event.editExt.text);
        return;
    }

    switch (event.type) {
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED: {
                    const bool minimised = SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED;
                    Post(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, minimised ? 1 : 0), 0);
                    break;
                }
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    Post(window, WM_KILLFOCUS, 0, 0);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    Post(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    Post(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    Post(window, WM_CLOSE, 0, 0);
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN: {
            const UINT vk = VirtualKeyOf(event.key.keysym);
            if (vk == 0) break;
            // lParam as Win32 packs it: repeat count 1, scan code, previous state.
            LPARAM bits = 1 | (static_cast<LPARAM>(event.key.keysym.scancode & 0xFF) << 16);
            if (event.key.repeat) bits |= LPARAM{1} << 30;
            Post(window, WM_KEYDOWN, vk, bits);
            break;
        }
        case SDL_TEXTINPUT: {
            const std::u16string text = SdlTextToUtf16(event.text.text);
            if (text.empty()) break;
            if (window->composing && window->associated) {
                window->pendingResult += text;
            } else {
                for (char16_t c : text)
                    Post(window, WM_CHAR, c, 1);
            }
            break;
        }
        case SDL_TEXTEDITING:
            TranslateEditing(window, event.edit.text, event.edit.start);
            break;
        case SDL_TEXTEDITING_EXT:
            // Long compositions come in a text SDL allocated for the event.
            TranslateEditing(window, event.editExt.text, event.editExt.start);
            SDL_free(event.editExt.text);
            break;
        default:
            break;
    }
}

// SDL_PollEvent answers "none" once when it meets the marker it leaves behind
// each pump, even with events queued after it; a second call reaches them.
void FillQueue() {
    SDL_Event event;
    for (int empty = 0; gQueue.empty() && empty < 2;) {
        if (SDL_PollEvent(&event)) {
            Translate(event);
        } else {
            ++empty;
        }
    }
    if (gQueue.empty()) EndCommits(true, true);
}

}  // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || IS_INTRESOURCE(windowClass->lpszClassName)) {
        return 0;
    }
    if (FindClass(windowClass->lpszClassName)) return 0;
    gClasses.push_back({windowClass->lpszClassName, *windowClass});
    return static_cast<ATOM>(0xC000 + gClasses.size());
}

HWND CreateWindowExW(DWORD, const char16_t* className, const char16_t* title, DWORD style, int x,
                     int y, int width, int height, HWND, HMENU, HINSTANCE, void*) {
    const RegisteredClass* windowClass = FindClass(className);
    if (!windowClass || !EnsureVideo()) return nullptr;

    auto window = std::make_unique<HWND__>();
    window->proc = windowClass->info.lpfnWndProc;
    window->style = style & ~WS_VISIBLE;
    window->outer = {x, y, x + width, y + height};
    const RECT client = ClientFromOuter(window->style, window->outer);

    // Every window can carry the game's one pixel format.
    Win32RequestGlPixelFormat();

    const std::string utf8Title = SdlTextFromUtf16(title);
    window->sdl = SDL_CreateWindow(
        utf8Title.c_str(), client.left, client.top, std::max<LONG>(1, client.right - client.left),
        std::max<LONG>(1, client.bottom - client.top), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window->sdl) {
        SDL_Log("SDL window: %s", SDL_GetError());
        return nullptr;
    }
    window->sdlId = SDL_GetWindowID(window->sdl);
    window->context.window = window.get();
    window->associated = &window->context;
    if (!HasFrame(window->style)) SDL_SetWindowBordered(window->sdl, SDL_FALSE);
    SetIcon(window->sdl, windowClass->info.hIcon);

    HWND handle = window.release();
    gWindows.push_back(handle);
    CallProc(handle, WM_CREATE, 0, 0);
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return handle;
}

BOOL IsWindow(HWND window) {
    return window && std::find(gWindows.begin(), gWindows.end(), window) != gWindows.end();
}

BOOL DestroyWindow(HWND window) {
    if (!IsWindow(window)) return FALSE;
    CallProc(window, WM_DESTROY, 0, 0);
    gWindows.erase(std::find(gWindows.begin(), gWindows.end(), window));
    std::erase_if(gQueue, [window](const MSG& m) { return m.hwnd == window; });
    SDL_DestroyWindow(window->sdl);
    delete window;
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    if (!IsWindow(window)) return FALSE;
    const BOOL wasVisible = window->visible ? TRUE : FALSE;
    switch (command) {
        case SW_HIDE:
            SDL_HideWindow(window->sdl);
            window->visible = false;
            window->style &= ~WS_VISIBLE;
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            SDL_ShowWindow(window->sdl);
            SDL_MinimizeWindow(window->sdl);
            window->visible = true;
            window->style |= WS_VISIBLE;
            break;
        case SW_RESTORE:
            SDL_RestoreWindow(window->sdl);
            [[fallthrough]];
        default:
            SDL_ShowWindow(window->sdl);
            window->visible = true;
            window->style |= WS_VISIBLE;
            // Showing a hidden window activates it.
            if (!wasVisible) CallProc(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
            break;
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND window) {
    return IsWindow(window);
}

HWND SetActiveWindow(HWND window) {
    if (!IsWindow(window)) return nullptr;
    if (window->visible) SDL_RaiseWindow(window->sdl);
    return window;
}

LONG SetWindowLongW(HWND window, int index, LONG value) {
    if (!IsWindow(window) || index != GWL_STYLE) return 0;
    const LONG previous = static_cast<LONG>(window->style);
    window->style = static_cast<DWORD>(value);
    if (window->visible) window->style |= WS_VISIBLE;
    return previous;
}

LONG GetWindowLongW(HWND window, int index) {
    if (!IsWindow(window) || index != GWL_STYLE) return 0;
    return static_cast<LONG>(window->style);
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
    if (!IsWindow(window)) return FALSE;
    RECT& r = window->outer;
    if (!(flags & SWP_NOMOVE)) {
        const LONG w = r.right - r.left;
        const LONG h = r.bottom - r.top;
        r = {x, y, x + w, y + h};
    }
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, width);
        r.bottom = r.top + std::max(0, height);
    }
    ApplyPlacement(window);
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    if (!IsWindow(window) || !rect) return FALSE;
    *rect = window->outer;
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (!IsWindow(window) || !rect) return FALSE;
    const RECT client = ClientFromOuter(window->style, window->outer);
    *rect = {0, 0, client.right - client.left, client.bottom - client.top};
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL) {
    if (!rect) return FALSE;
    if (HasFrame(style)) {
        rect->left -= kFrameSide;
        rect->right += kFrameSide;
        rect->top -= kFrameTop;
        rect->bottom += kFrameSide;
    }
    return TRUE;
}

int GetSystemMetrics(int index) {
    int width = 0;
    int height = 0;
    CurrentModeSize(width, height);
    if (index == SM_CXSCREEN) return width;
    if (index == SM_CYSCREEN) return height;
    return 0;
}

BOOL EnumDisplaySettingsW(const char16_t*, DWORD modeNumber, DEVMODEW* mode) {
    if (!mode || !EnsureVideo()) return FALSE;
    int width = 0;
    int height = 0;
    int rate = 0;
    if (modeNumber == ENUM_CURRENT_SETTINGS) {
        CurrentModeSize(width, height);
        SDL_DisplayMode real{};
        if (RealDesktopMode(real)) rate = real.refresh_rate;
    } else {
        SDL_DisplayMode listed{};
        if (SDL_GetDisplayMode(0, static_cast<int>(modeNumber), &listed) != 0) return FALSE;
        width = listed.w;
        height = listed.h;
        rate = listed.refresh_rate;
    }
    if (width <= 0 || height <= 0) return FALSE;
    mode->dmSize = sizeof(DEVMODEW);
    mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode->dmBitsPerPel = 32;
    mode->dmPelsWidth = static_cast<DWORD>(width);
    mode->dmPelsHeight = static_cast<DWORD>(height);
    mode->dmDisplayFrequency = static_cast<DWORD>(rate);
    return TRUE;
}

LONG ChangeDisplaySettingsW(DEVMODEW* mode, DWORD flags) {
    if (!EnsureVideo()) return DISP_CHANGE_FAILED;
    // Without CDS_FULLSCREEN the call sets the desktop's own mode, which this
    // stand-in only ever gives back.
    bool restore = !mode;
    if (mode && !(flags & CDS_FULLSCREEN)) {
        int desktopWidth = 0;
        int desktopHeight = 0;
        DesktopSize(desktopWidth, desktopHeight);
        SDL_DisplayMode real{};
        RealDesktopMode(real);
        const int w = static_cast<int>(mode->dmPelsWidth);
        const int h = static_cast<int>(mode->dmPelsHeight);
        if (!((w == desktopWidth && h == desktopHeight) || (w == real.w && h == real.h))) {
            return DISP_CHANGE_BADMODE;
        }
        restore = true;
    }
    if (restore) {
        gDisplay.changed = false;
    } else {
        if (!(mode->dmFields & DM_PELSWIDTH) || !(mode->dmFields & DM_PELSHEIGHT)) {
            return DISP_CHANGE_BADMODE;
        }
        if ((mode->dmFields & DM_BITSPERPEL) && mode->dmBitsPerPel != 32 &&
            mode->dmBitsPerPel != 24) {
            return DISP_CHANGE_BADMODE;
        }
        const int width = static_cast<int>(mode->dmPelsWidth);
        const int height = static_cast<int>(mode->dmPelsHeight);
        SDL_DisplayMode found{};
        bool ok = false;
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count && !ok; ++i) {
            SDL_DisplayMode listed{};
            if (SDL_GetDisplayMode(0, i, &listed) == 0 && listed.w == width && listed.h == height) {
                found = listed;
                ok = true;
            }
        }
        if (!ok) return DISP_CHANGE_BADMODE;
        gDisplay.changed = true;
        gDisplay.changedMode = found;
    }
    for (HWND w : gWindows)
        ApplyPlacement(w);
    return DISP_CHANGE_SUCCESSFUL;
}

BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (!message || !gVideoUp) return FALSE;
    FillQueue();
    for (auto it = gQueue.begin(); it != gQueue.end(); ++it) {
        if (window && it->hwnd != window) continue;
        if ((filterMin || filterMax) && (it->message < filterMin || it->message > filterMax)) {
            continue;
        }
        *message = *it;
        if (remove & PM_REMOVE) gQueue.erase(it);
        return TRUE;
    }
    return FALSE;
}

// Key presses that type a control character post it as a character message, as
// Win32 does; printable characters come from SDL's text input.
BOOL TranslateMessage(const MSG* message) {
    if (!message || message->message != WM_KEYDOWN) return FALSE;
    switch (message->wParam) {
        case VK_BACK:
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE: {
            MSG character = *message;
            character.message = WM_CHAR;
            gQueue.push_front(character);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

LRESULT DispatchMessageW(const MSG* message) {
    if (!message || !IsWindow(message->hwnd)) return 0;
    return CallProc(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window)) return 0;
    return CallProc(window, message, wParam, lParam);
}

HANDLE LoadImageW(HINSTANCE instance, const char16_t* name, UINT type, int, int, UINT) {
    if (type != IMAGE_ICON || !IS_INTRESOURCE(name)) return nullptr;
    const uintptr_t id = reinterpret_cast<uintptr_t>(name);
    auto cached = gIcons.find(id);
    if (cached != gIcons.end()) return &cached->second;
    HRSRC resource = FindResourceW(instance, name, RT_ICON);
    const DWORD size = SizeofResource(instance, resource);
    const auto* data =
        static_cast<const unsigned char*>(LockResource(LoadResource(instance, resource)));
    if (!data || size < 8) return nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    for (int i = 0; i < 4; ++i) {
        width |= static_cast<uint32_t>(data[i]) << (8 * i);
        height |= static_cast<uint32_t>(data[4 + i]) << (8 * i);
    }
    if (width == 0 || height == 0 || width > 1024 || height > 1024 ||
        8 + uint64_t{width} * height * 4 > size) {
        return nullptr;
    }
    IconImage& image = gIcons[id];
    image = {static_cast<int>(width), static_cast<int>(height), data + 8};
    return &image;
}

HCURSOR LoadCursorW(HINSTANCE, const char16_t* name) {
    if (name != MAKEINTRESOURCEW(IDC_ARROW)) return nullptr;
    return reinterpret_cast<HCURSOR>(&gArrowCursor);
}

HGDIOBJ GetStockObject(int object) {
    return object == BLACK_BRUSH ? &gBlackBrush : nullptr;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    if (!IsWindow(window) || !point) return FALSE;
    // Where SDL has the client area: the player may have moved the window.
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    point->x += x;
    point->y += y;
    return TRUE;
}

HWND GetParent(HWND) {
    return nullptr;
}

HWND GetForegroundWindow() {
    return gFocusId ? FindWindowById(gFocusId) : nullptr;
}

uint32_t WindowExposureCount() {
    return gExposures;
}

SDL_Window* Win32GetSdlWindow(HWND window) {
    return IsWindow(window) ? window->sdl : nullptr;
}

namespace {
// A context handle is used only while its window lives.
bool IsContext(HIMC context) {
    if (!context) return false;
    for (HWND w : gWindows) {
        if (&w->context == context) return true;
    }
    return false;
}
}  // namespace

HIMC ImmGetContext(HWND window) {
    return IsWindow(window) ? window->associated : nullptr;
}

BOOL ImmReleaseContext(HWND window, HIMC context) {
    return IsWindow(window) && IsContext(context) ? TRUE : FALSE;
}

HIMC ImmAssociateContext(HWND window, HIMC context) {
    if (!IsWindow(window)) return nullptr;
    HIMC previous = window->associated;
    // Only the window's own context can be given back to it.
    window->associated = context == &window->context ? context : nullptr;
    if (!window->associated && window->composing) {
        window->pendingResult.clear();
        EndComposition(window);
    }
    return previous;
}

BOOL ImmSetOpenStatus(HIMC context, BOOL) {
    return IsContext(context) ? TRUE : FALSE;
}

BOOL ImmGetConversionStatus(HIMC context, DWORD* conversion, DWORD* sentence) {
    if (!IsContext(context)) return FALSE;
    if (conversion) *conversion = context->conversion;
    if (sentence) *sentence = context->sentence;
    return TRUE;
}

BOOL ImmSetConversionStatus(HIMC context, DWORD conversion, DWORD sentence) {
    if (!IsContext(context)) return FALSE;
    context->conversion = conversion;
    context->sentence = sentence;
    return TRUE;
}

LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD bufferBytes) {
    constexpr LONG kImmError = -1;
    if (!IsContext(context)) return kImmError;
    HWND window = context->window;
    const std::u16string* text = nullptr;
    switch (index) {
        case GCS_CURSORPOS:
            return window->compositionCursor;
        case GCS_COMPSTR:
            text = &window->composition;
            break;
        case GCS_RESULTSTR:
            text = &window->result;
            break;
        default:
            return kImmError;
    }
    const size_t bytes = text->size() * sizeof(char16_t);
    if (!buffer || bufferBytes == 0) return static_cast<LONG>(bytes);
    // Whole units only.
    const size_t copied =
        std::min<size_t>(bytes, bufferBytes / sizeof(char16_t) * sizeof(char16_t));
    std::memcpy(buffer, text->data(), copied);
    return static_cast<LONG>(copied);
}

BOOL ImmSetCandidateWindow(HIMC context, const CANDIDATEFORM* form) {
    if (!IsContext(context) || !form) return FALSE;
    SDL_Rect rect = {form->rcArea.left, form->rcArea.top, form->rcArea.right - form->rcArea.left,
                     form->rcArea.bottom - form->rcArea.top};
    SDL_SetTextInputRect(&rect);
    return TRUE;
}

Win32ImeText Win32GetImeText(HWND window) {
    if (!IsWindow(window)) return {u"", 0, u""};
    return {window->composition.c_str(), window->compositionCursor, window->result.c_str()};
}

void Win32SetDesktopSizeOverride(int width, int height) {
    if (width > 0 && height > 0) {
        gDisplay.overrideWidth = width;
        gDisplay.overrideHeight = height;
    } else {
        gDisplay.overrideWidth = 0;
        gDisplay.overrideHeight = 0;
    }
}

#if defined(__SANITIZE_ADDRESS__)
// The desktop bus that SDL opens for its IME and screen-saver support keeps its
// connection's buffers until the process ends; that is no leak of ours. Nor are
// the sound mixer's small allocations through SDL's allocator: the game never
// shuts its sound engine down, and the mixer holds them where the checker cannot
// follow (its library has no frame pointers, so SDL's is the module named).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n";
}
#endif

void Win32RequestGlPixelFormat() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}
