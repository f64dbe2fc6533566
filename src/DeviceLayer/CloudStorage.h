// Whole files in the storefront's cloud storage: the saves and the settings file.
// Names are UTF-16 and reach the storefront in code page 932 (Cp932Convert), at
// most 511 bytes; a longer name fails without reaching it. Every operation fails
// while no remote storage is set. Callable from any thread.
#pragma once

#include <cstdint>

class ISteamRemoteStorage;

// Set at start-up, once the storefront runs; null makes every operation fail.
void CloudSetRemoteStorage(ISteamRemoteStorage* storage);

// True when the storefront stored the whole file.
bool CloudWrite(const char16_t* name, const void* data, int32_t size);
// Bytes read, at most size; 0 for a missing file.
int32_t CloudRead(const char16_t* name, void* buffer, int32_t size);

// Files larger than this are refused by CloudReadWhole unless the caller gives
// its own cap.
inline constexpr int32_t kCloudReadWholeDefaultCap = 64 << 20;

// Reads a whole file into a new array (delete[]) of its size plus a terminating 0
// byte. True only when every byte was read; on false the buffer is freed and
// *buffer is null. *bytesRead is what the read gave. A missing or empty file, or
// one larger than cap, gives false.
bool CloudReadWhole(const char16_t* name, uint8_t** buffer, int32_t* bytesRead,
                    int32_t cap = kCloudReadWholeDefaultCap);

// 0 for a missing file.
int32_t CloudGetFileSize(const char16_t* name);
bool CloudExists(const char16_t* name);
bool CloudDelete(const char16_t* name);
