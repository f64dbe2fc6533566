// The life of a window: creation from a descriptor into a pool record or the owner's
// own, the one draw list that orders every window, closing with the open/close
// animation or destroying at once, and the three walks the window tasks run each
// frame (the tick broadcast, the per-frame step and the draw pass). Procedures may
// create, close, move and destroy windows from inside any message; every walk notices
// a change of the list and finds its place again instead of following a stale link.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/window/WindowRecord.h"

// A window from the descriptor, linked at the end of the draw list; null when the pool
// is full or the owner's record is in use.
WindowRecord* wndCreate(const WindowDescriptor* descriptor);
// Starts closing: a pool window plays its close animation and is freed by the step
// that sees it end; an owner's record is freed at once. Always null, for the owner to
// store back into its window pointer.
WindowRecord* wndClose(WindowRecord* window);
// Frees the window at once, without animation. Always null.
WindowRecord* wndDestroy(WindowRecord* window);

// Draw-list order: the end of the list is drawn last, in front.
void wndBringToFront(WindowRecord* window);
// Just after `after`, or at the start of the list for a null `after`.
void wndMoveAfter(WindowRecord* window, WindowRecord* after);
void wndSendToBack(WindowRecord* window);

// Whether the window is linked in the draw list. Walks ask it after a procedure changed
// the list, before they read the window again.
bool wndInDrawList(const WindowRecord* window);

// Sends a message to the window's procedure; true when the window is still there
// afterwards (a procedure may close or destroy its window on any message).
bool wndSend(WindowRecord* window, uint32_t message, uint32_t a, uintptr_t b);

// The per-frame step of every window (task "WindowExec"); true.
bool wndExecAll(float framesPerSecond);
// Message 27 to every window once per frame (task "WindowExecMsg"); true.
bool wndBroadcastTick();
// The draw pass of every window (task "WindowRender"); true.
bool wndDrawAll(float framesPerSecond);

// Modes 0 and 2: the opening's progress 0..1; modes 1 and 3: what is left of the
// closing 1..0; otherwise (and for null) 0.
float wndAnimProgress(const WindowRecord* window, uint32_t mode);
// Modes 0 and 2: the opening has run 9 ticks; modes 1 and 3: the closing 12.
bool wndAnimDone(const WindowRecord* window, uint32_t mode);
// Whole ticks of the running animation (0 for null).
int32_t wndGetAnimTime(const WindowRecord* window);
// The shared blinking alpha of list cursors, 0.3..1.0.
float wndCursorAlpha();
// The open and close animation used when a descriptor names none.
uint32_t wndDefaultAnimProc(WindowRecord* window, uint32_t mode);
