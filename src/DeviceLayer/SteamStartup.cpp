#include "DeviceLayer/SteamStartup.h"

#include "DeviceLayer/Achievements.h"
#include "DeviceLayer/CloudStorage.h"
#include "DeviceLayer/SaveLanguage.h"
#include "platform/steam/SteamApi.h"
#include "platform/steam/SteamStandIn.h"

// The language code is the player's choice of the storefront's language, set
// here before the archive thread reads it.
bool SteamStartup() {
    if (!SteamAPI_Init()) return false;
    AchievementsStart();
    CloudSetRemoteStorage(SteamRemoteStorage());
    SlSetLanguage(static_cast<int32_t>(SteamStandInLanguageCode()));
    return true;
}

void SteamShutdown() {
    AchievementsStop();
    CloudSetRemoteStorage(nullptr);
    SteamAPI_Shutdown();
}
