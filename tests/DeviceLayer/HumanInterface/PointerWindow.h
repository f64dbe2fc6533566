// The game's window for the pointer's suites: made with the real window layer, 1280 x
// 720 and windowed (without settings the game would start in full screen), shown as
// the suite asks.
#pragma once

#include <gtest/gtest.h>

#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/ProcessLocks.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Resource.h"

inline void OpenPointerWindow(int showCommand) {
    InitializeProcessLocks();
    Win32SetDesktopSizeOverride(0, 0);
    libWinSetAppParams(GetModuleHandleW(nullptr), "", showCommand, 101, u"Velmora pointer");
    ASSERT_TRUE(libWinInitialize(1280.0f, 720.0f, 1280.0f, 720.0f));
    libWinChangeScreenMode(kLibWinWindowed);
    libWinSetWindowSize(1280.0f, 720.0f, true);
}
