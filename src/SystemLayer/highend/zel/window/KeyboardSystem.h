// The keyboard input screen: a title window near the top of the screen and, below it,
// the text-entry box that shows what the player types with the keyboard and the input
// method. Enter or the decide button accepts the committed text; Escape or the cancel
// button gives back the text the screen started with. The owner runs Init,
// SetMaxLength, SetText, Start, then Update once a frame until it answers false, then
// End. One screen at a time; texts are UTF-8 outside and UTF-16 inside.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DeviceLayer/HumanInterface/ImeTextInput.h"
#include "SystemLayer/highend/zel/window/SysMessBox.h"

constexpr uint32_t kKeyboardMaxChars = 255;
constexpr size_t kKeyboardTitleBytes = 256;
constexpr size_t kKeyboardTextBytes = 256;  // the initial text and its NUL
constexpr size_t kKeyboardDisplayBytes = 1024;

// The caller's storage; Init clears it.
struct KeyboardSystem {
    SysMessBox box;  // first, so that the record can be handed to the box functions
    WindowRecord* titleWindow;
    ImeTextInputParams params;
    char16_t* result;  // maxChars + 1 units, "memKeyboardBuffer", while started
    uint32_t maxChars;
    char title[kKeyboardTitleBytes];  // UTF-8, NUL-terminated
    char initialText[kKeyboardTextBytes];
};

// Frames during which Enter and Escape are ignored; the owner sets it when it starts
// the screen, and every update that leaves the screen open counts it down.
extern int32_t keyboardWait;

// False for null. Clears the record and installs the Enter and Escape hook.
bool KeyboardSystemInit(KeyboardSystem* k);
// At most 255 characters.
void KeyboardSystemSetMaxLength(KeyboardSystem* k, uint32_t maxChars);
// The text the entry starts with, cut to 255 bytes on a character boundary.
void KeyboardSystemSetText(KeyboardSystem* k, const char* text);
// Opens the title window and the box and sets the input bindings' keys-ignored flag,
// which End clears; false without a result buffer or when the box does not open (the
// owner then ends the screen).
bool KeyboardSystemStart(KeyboardSystem* k, uint32_t extra);
// The frame's step: true while the screen stays open.
bool KeyboardSystemUpdate(KeyboardSystem* k);
// Closes the screen and hands the text over as UTF-8 into out (n bytes, cut on a
// character boundary): 0, or 1 with out untouched when the text is empty or the
// screen was never started.
uint32_t KeyboardSystemEnd(KeyboardSystem* k, char* out, size_t n);
// True while a keyboard screen is open: keys then go to the text entry and drive no
// action.
bool KeyboardScreenIsOpen();
