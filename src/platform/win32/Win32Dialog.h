// Message boxes of the Win32 stand-in, shown through SDL. Tests install a hook that
// reads the text and gives the answer in place of a player.
#pragma once

#include "platform/win32/Win32.h"

struct HWND__;
using HWND = HWND__*;

// Button sets and icons of MessageBoxW.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
// The second button answers the return key.
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
// Above other windows (every box shown here is modal to the application anyway).
constexpr UINT MB_TOPMOST = 0x00040000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a modal box and returns the button chosen, or 0 when no box could be shown
// (the text then goes to standard error).
int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type);

// While a hook is installed, MessageBoxW calls it instead of showing anything and
// returns its answer.
using MessageBoxHook = int (*)(void* context, HWND owner, const char16_t* text,
                               const char16_t* caption, UINT type);
void SetMessageBoxHook(MessageBoxHook hook, void* context);

// While a box is up the game cannot take a quit request, so a quit signal ends
// the process at once, with the status the game would have after that box; the
// box's helper process (SDL shows X11 boxes from a forked child) dies with it.
// The status of the next box (default 0); it goes back to 0 when the box closes.
void SetMessageBoxQuitStatus(int status);
// True while a box is up, and the status then. Safe in a signal handler.
bool MessageBoxIsUp(int* quitStatus);
