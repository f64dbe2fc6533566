// The storefront's start and end as the start-up tests see them: logged and able
// to fail, with the storefront, the cloud files and the language code real but no
// achievements object. Linked into the start-up suite in place of the real start.
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/CloudStorage.h"
#include "DeviceLayer/SteamStartup.h"
#include "platform/steam/SteamApi.h"
#include "platform/steam/SteamStandIn.h"
#include "support/StubLog.h"

bool SteamStartup() {
    if (StubCall("SteamStartup") || !SteamAPI_Init()) return false;
    CloudSetRemoteStorage(SteamRemoteStorage());
    SlSetLanguage(static_cast<int32_t>(SteamStandInLanguageCode()));
    return true;
}

void SteamShutdown() {
    StubCall("SteamShutdown");
    CloudSetRemoteStorage(nullptr);
    SteamAPI_Shutdown();
}
