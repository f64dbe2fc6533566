// The character commands of a scene page: batch code 8 makes a character enter or asks
// for its removal, code 9 changes one property (picture, kind, face, animation, position,
// rotation, colour, alpha, scale, priority, fade, blinking), code 10 moves one motion
// channel over time. Each executor does its work at once and reports the item done;
// what takes time then runs in the per-frame steps of the character pools. Failures
// (no such character, full pools, a pattern or face the database lacks) only print a
// debug line. Main thread only.
#pragma once

#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/scene/AdvChara.h"

// Code 8: sub-op 0 enters the character of text 0, sub-op 1 asks for its removal.
bool CharaEntry(Batch_item* item);
// Code 9 on the character of text 0, or (empty text 0) on the character the face of
// text 1 belongs to, or on every character in use.
bool advDataCharaBatchEmotion(Batch_item* item);
// One code-9 sub-op on one record in use.
void CharaEmotion(const Batch_item* item, AdvCharaRecord* chara);
// Code 10 on the character of text 0, or on every character in use.
bool CharaBatchMove(Batch_item* item);
// One code-10 move on one record in use.
void advDataCharaMoveOne(const Batch_item* item, AdvCharaRecord* chara);
// Sub-op 0: the picture of (load kind, pattern entry) into the incoming slot, loaded
// again only when no picture record holds it.
void advDataCharaBatchSetPicture(const Batch_item* item, AdvCharaRecord* chara, bool force);
// Sets a picture's pattern: its load kind and entry, its pattern name and the pattern's
// body rectangle and anchor; its body and load are then pending.
void CharaPattern(AdvCharaPicture* picture, const char* pattern, const char* chara,
                  int32_t loadKind, int32_t patternEntry);
// Clears the record, sets its pattern again and starts loading it.
void advDataCharaRestorePicture(AdvCharaPicture* picture, const char* pattern, const char* chara,
                                int32_t loadKind, int32_t patternEntry);
// The face name and its database entry (-1 when the database lacks it), marked for
// building. False when the face is missing.
bool advDataCharaSetEmotion(AdvCharaPicture* picture, const char* face);
