// Stand-in for the main window layer until it lands: no window; the quit request,
// the pause and the resume wait behave as the window layer's own.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Process.h"

bool libWinSetAppParams(HINSTANCE instance, LPSTR commandLine, int showCommand, int iconId,
                        const char16_t* title);
bool libWinInitialize(float defaultWidth, float defaultHeight, float, float);
void libWinPumpMessages();
bool libWinIsQuitRequested();
// Safe to call from a signal handler: one lock-free atomic store.
void libWinRequestQuit();
bool libWinIsPaused();
uint32_t libWinGetResumeWait();
void libWinResumeWaitTick();
void libWinIdleSleep();
void libWinSetPause(bool pause);
float libWinGetDisplayScale();
void libWinPresent();
void libWinMemoryReport();
