// Stand-in for the storefront start-up and shutdown until the achievements and
// storefront modules land.
#pragma once

// Starts the storefront API, makes the achievements object, hands the cloud-storage
// interface to the cloud files and sets the language code; false when the storefront
// cannot be started.
bool SteamStartup();
void SteamShutdown();
