// The diagnostic print: silent, or standard error with VELMORA_DEBUG=1. The
// format is always the caller's own constant text.
#pragma once

void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
