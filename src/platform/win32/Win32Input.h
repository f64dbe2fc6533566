// Keyboard and pointer calls of the Win32 stand-in: the cursor in desktop pixels,
// client-to-screen mapping, the foreground window, and the keyboard layout calls
// that turn a scan code into the character its key types. Scan codes are the PC
// set-1 codes (extended keys 0x80 and up), the same numbers DirectInput's key codes
// use; the layout's characters come from SDL's key map when video is up, else from
// the US layout.
#pragma once

#include <SDL_scancode.h>

#include "platform/win32/Win32Window.h"

struct HKL__;
using HKL = HKL__*;

constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;

BOOL GetCursorPos(POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);
// Every window of the stand-in is a top-level window: always null.
HWND GetParent(HWND window);
// The window of ours that has the input focus, or null when none does (another
// application in front, or no window at all). Follows SDL's focus events, real or
// pushed.
HWND GetForegroundWindow();

// The longest time between the two clicks of a double click: 500 ms, Windows' default.
UINT GetDoubleClickTime();

HKL GetKeyboardLayout(DWORD threadId);
// MAPVK_VSC_TO_VK: the virtual key of a main-block scan code, with Num Lock off
// (so keypad digits are the navigation keys); 0 for codes from 0x80 and others.
UINT MapVirtualKeyExW(UINT code, UINT mapType, HKL layout);
// The character a key types with no modifier held: the layout's own for the main
// block (letters in lower case), "*", "-" and "+" on the keypad, the control
// characters of Return, Tab, Backspace and Escape. Answers 1 with the character,
// or 0. The key state is not read (the callers pass no modifiers).
int ToAsciiEx(UINT virtualKey, UINT scanCode, const BYTE* keyState, WORD* out, UINT flags,
              HKL layout);

// The SDL scan code of a set-1 scan code (0..255), SDL_SCANCODE_UNKNOWN for none,
// and back (0 for none).
SDL_Scancode Win32ScanCodeToSdl(UINT code);
UINT Win32SdlToScanCode(SDL_Scancode scancode);

// Test hook: while on, GetCursorPos answers this point.
void Win32SetCursorPosOverride(bool on, LONG x, LONG y);
