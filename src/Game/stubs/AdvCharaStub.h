// Stand-in for the character drawing until it lands: the draw steps the character
// pools and commands call (the commands are Game/scene/AdvCharaCommand, the picture
// loading Game/scene/AdvCharaLoad, the blink and mouth Game/scene/AdvCharaFace). Each
// records its call. The character records and pools themselves are Game/scene/AdvChara.
#pragma once

#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/scene/AdvChara.h"
#include "Game/scene/AdvCharaCommand.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaLoad.h"

// ---- Drawing ----

// (Re-)registers the character's draw hook "AdvChara-Draw" with its kind and priority.
// The stand-in's hook is a plain task that draws nothing and runs the face pass.
void advCharaDrawRegister(AdvCharaRecord* chara, uint32_t kind, int32_t priority);
// Lowers the slots' pass counters, once for each frame the character is drawn.
void advDataCharaFacePassTick(AdvCharaRecord* chara);
// Applies a character's animation selection to an animated picture.
void advCharaPictureApplyAnimSelection(AdvCharaPicture* picture,
                                       const AdvCharaAnimSelection* selection);
