#include "ApplicationLayer/Win32/stubs/AchievementsStub.h"

#include "ApplicationLayer/Win32/CloudStorage.h"
#include "ApplicationLayer/Win32/stubs/SaveLayerStub.h"
#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "platform/steam/SteamApi.h"
#include "platform/steam/SteamStandIn.h"

// The achievements object is still to come; the storefront, the cloud files and the
// language code are real. The code is the player's choice of the storefront's
// language, set here before the archive thread reads it.
bool SteamStartup() {
    if (StubCall("SteamStartup") || !SteamAPI_Init()) return false;
    CloudSetRemoteStorage(SteamRemoteStorage());
    SlSetLanguage(static_cast<int32_t>(SteamStandInLanguageCode()));
    return true;
}

void SteamShutdown() {
    StubCall("SteamShutdown");
    SteamAPI_Shutdown();
}
