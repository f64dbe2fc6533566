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
