// The two process-wide critical sections of the device services.
#pragma once

#include "platform/win32/Win32.h"

// Held around every pack-archive handle call and every save-file operation.
extern CRITICAL_SECTION FileAccessLock;
// Held around the code-page 932 conversions of names handed to the storefront.
extern CRITICAL_SECTION Cp932Lock;

// Creates both locks once; later calls do nothing. Start-up calls it before any
// other thread exists; tests call it before using a module that takes the locks.
void InitializeProcessLocks();
