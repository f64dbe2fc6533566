// Stand-in for the character commands, the character picture loading and drawing, and
// the blink and mouth animation until they land: the executors of batch codes 8, 9 and
// 10, the pattern and face setters, and the picture, draw and face steps the character
// pools call. Each records its call; the answers are the neutral ones unless a test sets
// others. The character records and pools themselves are Game/scene/AdvChara.
#pragma once

#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/scene/AdvChara.h"

// ---- Commands ----

// Executor of batch code 8. The stand-in claims the character of an entry (text 0) and
// binds a character camera to it; the rest of the command is still to come.
bool CharaEntry(Batch_item* item);
// Executor of batch code 9.
bool advDataCharaBatchEmotion(Batch_item* item);
// Executor of batch code 10.
bool CharaBatchMove(Batch_item* item);
// Sets a picture's pattern: its load kind and entry, its pattern name and the pattern's
// fields; its body and load are then pending.
void CharaPattern(AdvCharaPicture* picture, const char* pattern, const char* chara,
                  int32_t loadKind, int32_t patternEntry);
// Clears the record, sets its pattern again and starts loading it.
void advDataCharaRestorePicture(AdvCharaPicture* picture, const char* pattern, const char* chara,
                                int32_t loadKind, int32_t patternEntry);
// The face name and its database entry, marked for building.
bool advDataCharaSetEmotion(AdvCharaPicture* picture, const char* face);
// Clears the three names of each record of a task-held table.
void advClearNameRecordTable(void* table);

// ---- Picture loading ----

// Starts the load for the picture's load kind (the stand-in marks it started).
void advCharaPictureStartLoad(AdvCharaPicture* picture);
// Nothing of the picture is loading any more.
bool advCharaPictureIsLoadDone(AdvCharaPicture* picture);
// False while the picture's read is busy; true once the slot's body (face) is built.
bool advDataCharaBuildBody(AdvCharaSlotBlock* slot, AdvCharaPicture* picture);
bool advDataCharaBuildFace(AdvCharaSlotBlock* slot, AdvCharaPicture* picture);
// Completes a slot whose picture had pending work.
void advDataCharaFinishPicture(AdvCharaSlotBlock* slot, AdvCharaPicture* picture);
void advCharaPictureReleaseTextures(AdvCharaPicture* picture);
void advCharaPictureReleaseMA(AdvCharaPicture* picture);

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
