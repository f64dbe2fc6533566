// Stand-in for the parts of the window system that have not landed: the per-frame
// steps, textures, styles, the key guide and the windows themselves.
#pragma once

#include <cstdint>
#include <vector>

#include "SystemLayer/highend/zel/window/WindowSystem.h"

// Per-frame steps, timed by 60 / framesPerSecond.
bool wndExecAll(float framesPerSecond);
bool wndBroadcastTick();
bool wndDrawAll(float framesPerSecond);

void wndLoadTexture(int32_t slot, int32_t volume, const char* path);
bool wndSetupSystemStyles();

void KeyGuideCreate();
void KeyGuideEnable();
void KeyGuideDestroy();

// Windows, until the window system lands: the records and calls that the save and
// load list dialog uses. The stand-in keeps a small table of fake windows whose
// text, cursor, item count and scrolling tests can read and set.
void* wndGetWork(WindowRecord* window);
uint32_t wndSetResult(WindowRecord* window, uint32_t value);
uint32_t wndGetResult(WindowRecord* window);
void wndSetTextColor(WindowRecord* window, uint32_t palette);
void wndSetLetterSpeed(WindowRecord* window, int32_t frames);
void wndSetFontHeight(WindowRecord* window, int32_t slot, float height);
// The text-entry caret at a glyph index of the window's text.
void wndSetCaret(WindowRecord* window, int32_t glyph);
// The window's mark-up text (Shift-JIS) at (x, y) of its client area.
void wndSetTextAt(WindowRecord* window, const char* text, float x, float y, uint32_t state);
// The client rectangle of a fake window (it has no margins: the window's own);
// the real accessors read real window records.
float wndClientX(WindowRecord* window);
float wndClientY(WindowRecord* window);
float wndClientW(WindowRecord* window);
float wndClientH(WindowRecord* window);
// Whole frames of the window's open or close animation so far.
int32_t wndGetAnimTime(WindowRecord* window);
float wndDrawZ();
// The fraction of the screen's width or height given at the window system's start.
float wndScreenX(float fraction);
float wndScreenY(float fraction);
WindowRecord* wndCreate(const WindowDescriptor* descriptor);
// Starts closing; always null, which callers store in place of the handle.
WindowRecord* wndClose(WindowRecord* window);
void wndDestroy(WindowRecord* window);
void wndUpdate(WindowRecord* window, WndInputHook input);
void wndSetText(WindowRecord* window, const char* text);
void* wndSetWork(WindowRecord* window, void* work);
void wndKerningOn(WindowRecord* window);
void wndSetClip(WindowRecord* window, bool on);
void wndSetEdging(WindowRecord* window, bool on);
int32_t wndGetItemIndex(WindowRecord* window);
void wndScrollItems(WindowRecord* window, int32_t rows);
void wndSetItemCount(WindowRecord* window, int32_t count);
void wndSetCursorItem(WindowRecord* window, int32_t index);

// The image-button record of the system message box.
struct SysButton {
    uint32_t flags;  // 1 selected, 2, 4 and 8 dimmed, 16 hidden, 32 mark, 64 alternate image
    WindowRecord* window;
    float x;
    float y;
    float w;
    float h;
    int32_t id;
    int16_t imageRect[2][4];
    int16_t fontSlot;
    int16_t fontSize;
    float labelX;
    float labelY;
    void (*draw)(SysButton* button, uintptr_t user);
};
inline constexpr uint32_t kSysButtonSelected = 1;
inline constexpr uint32_t kSysButtonMark = 32;

void wndButtonSetPos(SysButton* button, float x, float y);
// Opens the button's "sys_btn_win" window, whose result value is the id.
void wndButtonOpen(SysButton* button, int32_t id, WindowAnimProc animProc, uint32_t style,
                   const char* label);
void wndButtonMoveAfter(SysButton* button, WindowRecord* window);
void wndButtonSetMark(SysButton* button, bool on);
void wndButtonSetSelect(SysButton* button, bool on);
void wndButtonClose(SysButton* button);

// What tests read and set of the fake windows.
struct StubWindowInfo {
    char name[32];
    char text[1024];
    uint32_t style;
    float x, y, width, height;
    int32_t itemCount;
    int32_t cursor;
    int32_t scrolled;  // rows scrolled in all
    bool open;
    WindowProc proc;
    WindowAnimProc animProc;
    void* work;
    uint32_t result;
    uint32_t textColor;
    int32_t letterSpeed;
    int32_t fontSlot;  // -1 until one is set
    float fontHeight;
    bool edging;
    int32_t caret;
    int32_t animTime;     // the test sets it
    WindowRecord* after;  // the window it is drawn after
};
// The open window of that name created last, or null.
StubWindowInfo* StubWindowFind(const char* name);
StubWindowInfo* StubWindowInfoOf(WindowRecord* window);
// Asks the procedure of the open window of that name for row i's text (message 9).
const char* StubWindowComposeRow(const char* name, int32_t item);
// The system sounds played since the last reset (through the recording sound hook
// that the reset installs).
const std::vector<int32_t>& StubSoundsPlayed();
// Closes every fake window and forgets the sounds; brings the window system up on a
// buffer of its own when nothing has, and installs a sound hook that records.
void StubWindowsReset();
