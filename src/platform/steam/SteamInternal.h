// Shared inside the storefront stand-in only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/steam/SteamApi.h"

// The app id the stand-in reports, and the game id derived from it.
inline constexpr AppId_t kSteamStandInAppId = 2700001;
inline constexpr uint64_t kSteamStandInGameId = kSteamStandInAppId;

// Queues a callback record for the next SteamAPI_RunCallbacks; dropped while the
// storefront is not started. Any thread.
void SteamPostCallback(int callbackId, const void* record, size_t size);

template <class P>
void SteamPost(const P& record) {
    SteamPostCallback(P::k_iCallback, &record, sizeof(record));
}

// Makes `path` and every missing folder above it, private to the user.
bool SteamMakeFolders(const std::string& path);

// Writes `size` bytes to a temporary file beside `path`, flushes it, and renames it
// over `path`; on any failure the old file is left as it was.
bool SteamWriteFileAtomic(const std::string& path, const void* data, size_t size);

// Removes the temporaries SteamWriteFileAtomic left in the folder and, down to depth
// levels, in the folders below it (symbolic links are not followed); each is said on
// standard error. Nothing else is touched.
void SteamRemoveTemporaries(const std::string& folder, int depth);
// How deep the cloud folder's own folders go ("SaveData/CN/"), with room to spare.
inline constexpr int kSteamCloudFolderDepth = 4;

// Reads a whole regular file of at most `cap` bytes. False when it is missing,
// larger, or unreadable; `missing` tells the first case apart.
bool SteamReadSmallFile(const std::string& path, size_t cap, std::string* out, bool* missing);

void SteamUserStatsStart(const std::string& storefrontFolder);
void SteamUserStatsStop();
ISteamUserStats* SteamUserStatsInstance();

void SteamRemoteStorageStart(const std::string& cloudFolder);
void SteamRemoteStorageStop();
ISteamRemoteStorage* SteamRemoteStorageInstance();
