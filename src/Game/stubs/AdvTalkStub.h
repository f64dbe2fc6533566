// Stand-in for the game's talk windows until they land: the installation of the game's
// framed windows over the talk manager's defaults (the message-window shake is
// Game/scene/AdvTalkShake).
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

// The layout parameters and the game's create, destroy and event callbacks.
void advTalkInstallCallbacks();
