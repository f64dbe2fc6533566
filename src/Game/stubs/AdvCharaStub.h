// Stand-in for the character drawing and the blink and mouth animation until they
// land: the draw and face steps the character pools and commands call (the commands
// are Game/scene/AdvCharaCommand, the picture loading Game/scene/AdvCharaLoad). Each
// records its call; the answers are the neutral ones unless a test sets others. The
// character records and pools themselves are Game/scene/AdvChara.
#pragma once

#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/scene/AdvChara.h"
#include "Game/scene/AdvCharaCommand.h"
#include "Game/scene/AdvCharaLoad.h"

// Clears the three names of each record of a task-held table.
void advClearNameRecordTable(void* table);

// ---- Drawing ----

// (Re-)registers the character's draw hook "AdvChara-Draw" with its kind and priority.
// The stand-in's hook is a plain task that draws nothing and runs the face pass.
void advCharaDrawRegister(AdvCharaRecord* chara, uint32_t kind, int32_t priority);
// Lowers the slots' pass counters, once for each frame the character is drawn.
void advDataCharaFacePassTick(AdvCharaRecord* chara);
// Applies a character's animation selection to an animated picture.
void advCharaPictureApplyAnimSelection(AdvCharaPicture* picture,
                                       const AdvCharaAnimSelection* selection);

// ---- Blink and mouth ----

void advCharaBlinkRenew(AdvCharaBlink* blink, const char* face);
void renewAdvCharaMouthParam(AdvCharaMouth* mouth, const char* face);
// True when the shown frame changed.
bool advCharaBlinkUpdate(AdvCharaBlink* blink);
bool advCharaMouthUpdate(AdvCharaMouth* mouth, uint8_t mode, const char* name);
