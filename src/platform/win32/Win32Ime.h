// The input method calls of the Win32 stand-in (IMM), over the composition that
// SDL's text-editing events leave in the window records. Each window has one input
// context. A window whose context was taken away (ImmAssociateContext with none)
// gets no composition messages: its composed results arrive as characters, the
// way typing reaches a window without an input method; giving the context back
// restores them. Linux input methods cannot be opened or closed from here, so
// ImmSetOpenStatus succeeds and changes nothing.
#pragma once

#include "platform/win32/Win32Window.h"

struct HIMC__;
using HIMC = HIMC__*;

// Conversion-mode bits.
constexpr DWORD IME_CMODE_NATIVE = 0x0001;
constexpr DWORD IME_CMODE_KATAKANA = 0x0002;
constexpr DWORD IME_CMODE_FULLSHAPE = 0x0008;

constexpr DWORD CFS_RECT = 0x0001;
constexpr DWORD CFS_EXCLUDE = 0x0080;

// Where the input method's candidate window goes: clear of rcArea, in client pixels.
struct CANDIDATEFORM {
    DWORD dwIndex;
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
};

// The window's context, or null when it has none.
HIMC ImmGetContext(HWND window);
BOOL ImmReleaseContext(HWND window, HIMC context);
// Gives the window this context (null: none) and answers the one it had.
HIMC ImmAssociateContext(HWND window, HIMC context);
BOOL ImmSetOpenStatus(HIMC context, BOOL open);
BOOL ImmGetConversionStatus(HIMC context, DWORD* conversion, DWORD* sentence);
BOOL ImmSetConversionStatus(HIMC context, DWORD conversion, DWORD sentence);
// GCS_COMPSTR and GCS_RESULTSTR: the string's size in bytes, copied into buffer when
// it is given (at most bufferBytes); GCS_CURSORPOS: the cursor in UTF-16 units.
// Other requests and a null context answer a negative value.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD bufferBytes);
// Places the candidate window of the context's window near the area given.
BOOL ImmSetCandidateWindow(HIMC context, const CANDIDATEFORM* form);
