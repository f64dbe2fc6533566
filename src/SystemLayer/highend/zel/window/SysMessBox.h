// The text-entry box: the window of the window system that shows the entry's line
// with its caret while the keyboard input screen is open. It slides open over 8
// frames and then opens up to two image buttons below its text; the keyboard input
// screen drives it, and the input method's candidate window is placed beside it.
#pragma once

#include <cstdint>

#include "DeviceLayer/HumanInterface/ImeTextInput.h"
#include "SystemLayer/highend/zel/window/WindowButton.h"

// Bits of SysMessBox::flags.
inline constexpr uint32_t kBoxButtonsOpened = 0x1;
inline constexpr uint32_t kBoxButtonsPassive = 0x2;  // shown without mark or selection
// Bits of SysMessBox::buttonFlags.
inline constexpr uint32_t kBoxButtonEnabled = 0x1;
inline constexpr uint32_t kBoxButtonOpened = 0x2;

// Frames of the box's open and close animation.
inline constexpr int32_t kBoxAnimFrames = 8;
// The UTF-8 line last shown.
inline constexpr size_t kBoxTextBytes = 1024;

// Called each frame with the client rectangle, the draw depth and the two values.
using SysMessBoxDraw = void (*)(float x, float y, float z, float width, float height,
                                uintptr_t first, uintptr_t second);

struct SysMessBox {
    uint32_t flags;
    WindowRecord* window;  // null when closed
    uint32_t result;       // handed to the window as its result value
    SysButton button[2];
    int32_t buttonKind[2];  // image kind, 0 for none
    uint32_t buttonFlags[2];
    SysMessBoxDraw drawCallback;
    uintptr_t drawArguments[2];
    int32_t selectedButton;
};

// Opens the "sys_mess_box" window and the entry on the main window; false when the
// box is null or open, and when the entry cannot attach (the window then stays
// open). The third argument is not read.
bool SysMessBoxOpen(SysMessBox* box, const ImeTextInputParams* entry, const char* reserved,
                    int32_t fontSize, uint32_t extraStyle);
void SysMessBoxClose(SysMessBox* box);
// UTF-8 mark-up, kept by the caller.
void SysMessBoxSetText(SysMessBox* box, const char* text);
void SysMessBoxSetButton(SysMessBox* box, int32_t i, int32_t kind);
void SysMessBoxSetButtonsPassive(SysMessBox* box);

// The box window's procedures: the per-frame message, and the open (phase 0) and
// close (phase 1) animation, which answers 1 once it has run 8 frames.
uint32_t SysMessBoxProc(WindowRecord* window, uint32_t message, uint32_t a, uintptr_t b);
uint32_t SysMessBoxOpenClose(WindowRecord* window, uint32_t phase);

// The line last shown, and the entry's display line converted into it: cut at the
// last whole character that fits, never left empty by a line too long.
const char* SysMessBoxShownText();
// The font slot of the box and the keyboard screen's title for a language; -1 keeps
// the window's own.
int32_t SysMessBoxFontSlot(int32_t language);
void SysMessBoxShowEntry(SysMessBox* box);
