// The WGL side of the Win32 stand-in: pixel formats, OpenGL contexts and buffer
// swaps over SDL's GL contexts. Every window of the stand-in is made able to carry
// the one pixel format the game asks for (compatibility profile, 8-bit RGBA,
// 24-bit depth, no stencil, double buffered), so SetPixelFormat only checks that
// the request is that one.
#pragma once

#include "platform/win32/Win32Window.h"

struct HGLRC__;
using HGLRC = HGLRC__*;

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE iLayerType;
};

constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
constexpr BYTE PFD_TYPE_RGBA = 0;
constexpr BYTE PFD_MAIN_PLANE = 0;

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
HGLRC wglCreateContext(HDC dc);
BOOL wglMakeCurrent(HDC dc, HGLRC context);
BOOL wglDeleteContext(HGLRC context);
BOOL SwapBuffers(HDC dc);
// What the current context's back buffer holds, as the window system reports it
// (GLX_EXT_buffer_age or EGL_EXT_buffer_age): 1 when it is the frame swapped in last,
// n the frame n swaps ago, 0 when its content is undefined or the window system
// cannot say; -1 on GLX without the extension, where a software rasteriser's swap
// copies the back buffer into the window and keeps it. VELMORA_BUFFER_AGE=0 makes it
// say 0.
int WglBackBufferAge();
BOOL wglSwapIntervalEXT(int interval);

// Test hook: called inside wglCreateContext before the context is made, with the
// device context it is made for; tests look at the window at that moment.
using WglCreateContextHook = void (*)(void* context, HDC dc);
void SetWglCreateContextHook(WglCreateContextHook hook, void* context);

// Test hook: while set, wglCreateContext fails as a machine without a usable GL
// driver would.
void SetWglCreateContextFailure(bool fail);

// The window a device context belongs to.
HWND WindowFromDC(HDC dc);
