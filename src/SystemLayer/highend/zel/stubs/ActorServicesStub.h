// Stand-ins for the services that the actor module starts and runs until their modules
// land: the picture-animation shader sets and the shared text system.
#pragma once

#include <cstdint>

// The picture-animation shader sets; false at the first missing program or set.
bool MA_InitShaders();

// The text system that every text object is created for.
struct TextSystem;
// The text system the actors share (the text-object stand-in keeps it).
TextSystem* GetSharedTextSystem();
// Clears the system and presets its colour slots; answers 1.
int32_t TextSystemInit(TextSystem* system);
