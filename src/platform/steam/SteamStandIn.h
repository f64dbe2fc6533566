// What the storefront stand-in offers beyond the storefront interface: where it
// keeps its files, the language code, and the hooks that tests use.
#pragma once

#include <cstdint>
#include <string>

// The storefront folder: $XDG_DATA_HOME/velmoramiro, else ~/.local/share/velmoramiro.
// It holds the achievements file and the crash note. Empty when no home is known.
std::string SteamStandInFolder();

// The cloud folder: $VELMORA_CLOUD_DIR, else the storefront folder's "cloud".
std::string SteamStandInCloudFolder();
// The same, made when missing (with the folders above it, each new one private);
// empty when no cloud folder is known or it cannot be made.
std::string SteamStandInMakeCloudFolder();

// The language code the storefront reports: $VELMORA_LANGUAGE (0 to 255), else 4.
uint32_t SteamStandInLanguageCode();

// Names of the files inside the storefront folder.
inline constexpr const char kSteamAchievementsFileName[] = "achievements.txt";
inline constexpr const char kSteamCrashNoteFileName[] = "crash-note.txt";

// Test hook: called by every file write once the temporary file is complete and
// before it is renamed over the stored file. Returning false fails the write at
// that point (the temporary file is removed). Null removes the hook.
using SteamWriteHook = bool (*)(const char* temporaryPath);
void SteamStandInSetWriteHook(SteamWriteHook hook);
