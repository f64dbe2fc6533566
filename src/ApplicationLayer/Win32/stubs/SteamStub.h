// Stand-in for the storefront calls of the main body until the storefront lands.
#pragma once

#include <cstdint>

void SteamAPI_RunCallbacks();
// Both are async-signal-safe: the crash path calls them from a signal handler.
void SteamAPI_SetMiniDumpComment(const char* comment);
void SteamAPI_WriteMiniDump(uint32_t exceptionCode, void* exceptionInfo, uint32_t buildId);
