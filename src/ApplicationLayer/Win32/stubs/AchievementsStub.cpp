#include "ApplicationLayer/Win32/stubs/AchievementsStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool SteamStartup() {
    return !StubCall("SteamStartup");
}
void SteamShutdown() {
    StubCall("SteamShutdown");
}
