/*
 * Carries the WGL calls over to SDL's GL functions and asks GLX or EGL how old the back buffer is.
 * A device context is the window handle under another type and an HGLRC is SDL's context pointer,
 * so neither has storage of its own; WindowOf checks the window again when a device context is
 * used. No pixel format is remembered, so wglCreateContext does not depend on SetPixelFormat
 * having been called. WglBackBufferAge works on whichever context is current.
 */
#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "platform/win32/Win32Gl.h"

namespace {

// These hook settings are plain variables without a lock, so change them only while no other
// thread is creating a context.
WglCreateContextHook gCreateHook = nullptr;
void* gCreateHookContext = nullptr;
bool gFailCreate = false;

// A device context is its window's handle under another type.
HWND WindowOf(HDC dc) {
    HWND window = reinterpret_cast<HWND>(dc);
    return IsWindow(window) ? window : nullptr;
}

}  // namespace

HDC GetDC(HWND window) {
    return IsWindow(window) ? reinterpret_cast<HDC>(window) : nullptr;
}

int ReleaseDC(HWND window, HDC dc) {
    // The second test matters when both arguments are null: WindowOf then returns null, which
    // equals window, yet nothing was released.
    return WindowOf(dc) == window && window ? 1 : 0;
}

HWND WindowFromDC(HDC dc) {
    return WindowOf(dc);
}

// The one format on offer is number 1; a request it cannot meet gets 0.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    if (!WindowOf(dc) || !descriptor) return 0;
    const DWORD needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    // Both bits are required: flags of 0x21 lack PFD_DRAW_TO_WINDOW and are refused. Double
    // buffering is not checked.
    if ((descriptor->dwFlags & needed) != needed) return 0;
    if (descriptor->iPixelType != PFD_TYPE_RGBA) return 0;
    // The sizes are upper limits, so a request for 24 colour bits and 16 depth bits also gets
    // format 1, while a request for stencil bits is refused.
    if (descriptor->cColorBits > 32 || descriptor->cDepthBits > 24 || descriptor->cStencilBits) {
        return 0;
    }
    return 1;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    return WindowOf(dc) && format == 1 ? TRUE : FALSE;
}

// SDL makes a new context current; WGL does not, so the previous one comes back.
HGLRC wglCreateContext(HDC dc) {
    HWND window = WindowOf(dc);
    if (!window) return nullptr;
    // Runs before the forced failure is tested, so the hook sees the attempt even when creation is
    // made to fail.
    if (gCreateHook) gCreateHook(gCreateHookContext, dc);
    if (gFailCreate) return nullptr;
    SDL_Window* sdl = Win32GetSdlWindow(window);
    // Window and context must be read before SDL_GL_CreateContext, which replaces both as the
    // current ones.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    if (!context) {
        SDL_Log("SDL GL context: %s", SDL_GetError());
        return nullptr;
    }
    // If nothing was current before, previous is null and nothing is current afterwards either.
    SDL_GL_MakeCurrent(previousWindow, previous);
    return static_cast<HGLRC>(context);
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    if (!context) {
        // Releasing needs no valid device context, so dc is not looked at, and the call reports
        // success whatever SDL returns.
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
        return TRUE;
    }
    HWND window = WindowOf(dc);
    if (!window) return FALSE;
    return SDL_GL_MakeCurrent(Win32GetSdlWindow(window), static_cast<SDL_GLContext>(context)) == 0
               ? TRUE
               : FALSE;
}

BOOL wglDeleteContext(HGLRC context) {
    if (!context) return FALSE;
    // A context current on this thread is released first, so that the thread is not left with a
    // deleted one. Another thread's current context is not noticed here.
    if (SDL_GL_GetCurrentContext() == static_cast<SDL_GLContext>(context)) {
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    }
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    return TRUE;
}

BOOL SwapBuffers(HDC dc) {
    HWND window = WindowOf(dc);
    if (!window) return FALSE;
    // SDL returns no result for a swap, so TRUE only means that the window was valid.
    SDL_GL_SwapWindow(Win32GetSdlWindow(window));
    return TRUE;
}

BOOL wglSwapIntervalEXT(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0 ? TRUE : FALSE;
}

namespace {

// The window systems' entry points, looked up in the process once: the GL library
// SDL loaded brings them, and none is called without its current context.
struct BufferAgeQueries {
    // The signatures use plain types in place of the GLX and EGL ones, which avoids their headers.
    // A pointer stays null when its name is not found.
    void* (*glxContext)() = nullptr;
    void* (*glxDisplay)() = nullptr;
    unsigned long (*glxDrawable)() = nullptr;
    const char* (*glxExtensions)(void*, int) = nullptr;
    void (*glxQuery)(void*, unsigned long, int, unsigned int*) = nullptr;
    void* (*eglContext)() = nullptr;
    void* (*eglDisplay)() = nullptr;
    void* (*eglSurface)(int) = nullptr;
    const char* (*eglString)(void*, int) = nullptr;
    unsigned (*eglQuery)(void*, void*, int, int*) = nullptr;
    bool off = false;
};

template <class Function>
void Look(Function* into, const char* name) {
    *into = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

const BufferAgeQueries& Queries() {
    // Filled on the first call and kept for good, the environment setting included. A name missing
    // then stays null, so the first call should come after SDL has loaded its GL library.
    static const BufferAgeQueries queries = [] {
        BufferAgeQueries q;
        const char* setting = std::getenv("VELMORA_BUFFER_AGE");
        q.off = setting && std::strcmp(setting, "0") == 0;
        Look(&q.glxContext, "glXGetCurrentContext");
        Look(&q.glxDisplay, "glXGetCurrentDisplay");
        Look(&q.glxDrawable, "glXGetCurrentDrawable");
        Look(&q.glxExtensions, "glXQueryExtensionsString");
        Look(&q.glxQuery, "glXQueryDrawable");
        Look(&q.eglContext, "eglGetCurrentContext");
        Look(&q.eglDisplay, "eglGetCurrentDisplay");
        Look(&q.eglSurface, "eglGetCurrentSurface");
        Look(&q.eglString, "eglQueryString");
        Look(&q.eglQuery, "eglQuerySurface");
        return q;
    }();
    return queries;
}

// The extension is one of the space-separated names.
bool Lists(const char* names, const char* name) {
    if (!names) return false;
    const size_t length = std::strlen(name);
    // strstr also finds the name inside longer ones. In "GLX_EXT_buffer_age2 GLX_EXT_buffer_age"
    // the first hit is followed by "2" and is passed over, and the second one counts. At the very
    // start at[-1] is not read, because the first test already holds.
    for (const char* at = names; (at = std::strstr(at, name)) != nullptr; at += length) {
        const bool starts = at == names || at[-1] == ' ';
        if (starts && (at[length] == ' ' || at[length] == '\0')) return true;
    }
    return false;
}

constexpr int kGlxBackBufferAge = 0x20F4;
constexpr int kEglBufferAge = 0x313D;
constexpr int kEglExtensions = 0x3055;
constexpr int kEglDraw = 0x3059;

}  // namespace

int WglBackBufferAge() {
    const BufferAgeQueries& q = Queries();
    if (q.off) return 0;
    // The call to glxContext comes last, once the pointers are known to be set. It also picks the
    // window system: with no GLX context current, control goes on to the EGL branch.
    if (q.glxContext && q.glxDisplay && q.glxDrawable && q.glxExtensions && q.glxQuery && q.glxContext()) {
        void* display = q.glxDisplay();
        const unsigned long drawable = q.glxDrawable();
        // Asked without the extension, the server answers with an error.
        if (!display || !drawable) return 0;
        if (!Lists(q.glxExtensions(display, 0), "GLX_EXT_buffer_age")) return -1;
        // Starts at 0, so a query that writes nothing reads as undefined content.
        unsigned int age = 0;
        q.glxQuery(display, drawable, kGlxBackBufferAge, &age);
        return static_cast<int>(age);
    }
    if (q.eglContext && q.eglDisplay && q.eglSurface && q.eglString && q.eglQuery && q.eglContext()) {
        void* display = q.eglDisplay();
        void* surface = q.eglSurface(kEglDraw);
        // A missing extension gives 0 here, not the -1 of the GLX branch, so callers treat the
        // buffer's content as undefined.
        if (!display || !surface || !Lists(q.eglString(display, kEglExtensions), "EGL_EXT_buffer_age")) return 0;
        int age = 0;
        return q.eglQuery(display, surface, kEglBufferAge, &age) ? age : 0;
    }
    return 0;
}

void SetWglCreateContextHook(WglCreateContextHook hook, void* context) {
    gCreateHook = hook;
    gCreateHookContext = context;
}

void SetWglCreateContextFailure(bool fail) {
    // Stays in force for later contexts until it is called again with false.
    gFailCreate = fail;
}
