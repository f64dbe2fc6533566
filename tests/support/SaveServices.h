// The save layer's services for tests that run game code without WinMain: what
// AppStartup installs first, less the end of the run (which only the frame loop serves).
#pragma once

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "Game/AppServices.h"

inline void RegisterSaveServicesForTest() {
    static AppServices services{};
    SlFillServices(&services);
    AppServicesInstall(&services);
}
