// The drawing of the characters. Each character in use has a draw hook "AdvChara-Draw"
// in the screen phase (kinds 0 and 1, by priority) or in front of the message windows
// (kind 2). A texture character draws its current slot as a body quad with eye and mouth
// overlays cut from the face texture (the blink and mouth frames, the face overlay
// corrections), placed by the picture's pattern data, its channels and its cameras; while
// a change cross-fades, the incoming slot is drawn over it. An animated picture is
// queued to the animation library with the character's transform as the view. All of
// it records primitives; nothing is drawn at once. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/scene/AdvChara.h"
#include "SystemLayer/highend/zel/TaskManager.h"

// Kills the hook being replaced (if any), makes the current hook the one being replaced
// and registers a new one through the host: in front of the windows for a character of
// kind 2, in the screen phase at the priority (at least 1) otherwise. The replaced hook
// draws once more, until the new hook's first draw kills it. Without a host draw slot
// the character has no hook.
void advCharaDrawRegister(AdvCharaRecord* chara, uint32_t kind, int32_t priority);
// The hook's callback: draws on the draw message only; 0 always. A hook that is neither
// the record's current one nor the one being replaced never draws from the record.
uint32_t advCharaDrawHook(TaskManager* manager, uint32_t message, Task* task);
// Draws the character by its current picture's load kind (nothing for an extra name
// while the game's character display is off).
void advCharaDraw(AdvCharaRecord* chara, AdvCharaPicture* picture);
// Both slots of a texture character: the current one faded out by fade B, the incoming
// one faded in by it.
void advCharaDrawTextured(AdvCharaRecord* chara);
// One slot with the channel values given (alpha already faded). Nothing when the body
// texture is missing, not ready or empty, or when a value is not a finite number.
void advCharaDrawPicture(AdvCharaRecord* chara, AdvCharaPicture* picture, const char* name,
                         const float channels[kAdvCharaTweenCount], uint32_t slot, uint32_t kind,
                         GptTexture* body, GptTexture* face, bool incoming);
// Lowers the slots' pass counters, once for each frame the character is drawn.
void advDataCharaFacePassTick(AdvCharaRecord* chara);
// One update of an animated picture's instance.
void advCharaPictureUpdateMA(AdvCharaPicture* picture);
// Applies a character's animation selection to an animated picture.
void advCharaPictureApplyAnimSelection(AdvCharaPicture* picture,
                                       const AdvCharaAnimSelection* selection);
// Queues the animation's drawing with the character's position, turns and scale as the
// renderer's view; the view is reset afterwards.
void advCharaPictureDrawMA(AdvCharaPicture* picture, const AdvCharaRecord* chara);
// Writes the positions (x, y), (x + w, y), (x + w, y + h), (x, y + h) with z and w 1 into
// the first four vertices of the buffer, leaving their other fields; 2 (the triangle
// count), or -1 when the buffer has less room than four vertices.
int32_t advRectToVertices(void* buffer, size_t size, float x, float y, float z, float w, float h);
