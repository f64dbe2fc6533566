#include "ApplicationLayer/Win32/stubs/AchievementsStub.h"

#include "ApplicationLayer/Win32/CloudStorage.h"
#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "platform/steam/SteamApi.h"

// The achievements object and the language code are still to come; the storefront
// and the cloud files are real.
bool SteamStartup() {
    if (StubCall("SteamStartup") || !SteamAPI_Init()) return false;
    CloudSetRemoteStorage(SteamRemoteStorage());
    return true;
}

void SteamShutdown() {
    StubCall("SteamShutdown");
    SteamAPI_Shutdown();
}
