#include <SDL.h>

#include "platform/win32/Win32Gl.h"

namespace {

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
    return WindowOf(dc) == window && window ? 1 : 0;
}

HWND WindowFromDC(HDC dc) {
    return WindowOf(dc);
}

// The one format on offer is number 1; a request it cannot meet gets 0.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    if (!WindowOf(dc) || !descriptor) return 0;
    const DWORD needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if ((descriptor->dwFlags & needed) != needed) return 0;
    if (descriptor->iPixelType != PFD_TYPE_RGBA) return 0;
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
    if (gCreateHook) gCreateHook(gCreateHookContext, dc);
    if (gFailCreate) return nullptr;
    SDL_Window* sdl = Win32GetSdlWindow(window);
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    if (!context) {
        SDL_Log("SDL GL context: %s", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(previousWindow, previous);
    return static_cast<HGLRC>(context);
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    if (!context) {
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
    if (SDL_GL_GetCurrentContext() == static_cast<SDL_GLContext>(context)) {
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    }
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    return TRUE;
}

BOOL SwapBuffers(HDC dc) {
    HWND window = WindowOf(dc);
    if (!window) return FALSE;
    SDL_GL_SwapWindow(Win32GetSdlWindow(window));
    return TRUE;
}

BOOL wglSwapIntervalEXT(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0 ? TRUE : FALSE;
}

void SetWglCreateContextHook(WglCreateContextHook hook, void* context) {
    gCreateHook = hook;
    gCreateHookContext = context;
}

void SetWglCreateContextFailure(bool fail) {
    gFailCreate = fail;
}
