// The storefront's start and end in the process: the storefront API, the
// achievements object, the cloud files and the language code.
#pragma once

// Starts the storefront API, makes the achievements object, hands the cloud-storage
// interface to the cloud files and sets the language code; false when the storefront
// cannot be started.
bool SteamStartup();
// Ends the unlock thread and deletes the achievements object, then the storefront.
void SteamShutdown();
