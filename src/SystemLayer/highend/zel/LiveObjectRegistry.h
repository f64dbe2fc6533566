// One shared registry of live objects: loaded images hold 32-bit link words, so an
// object linked into an image (a texture, a model, a layout, a sound) is named there by
// an id from this table, never by its address. An object keeps one id for its life;
// the id is taken back when the object is freed, and its generation makes a stale id
// resolve to null instead of to whatever took the slot next.
//
// Ids are non-zero, below 2^31 (never -1): bits 16-30 hold the generation (1..32767),
// bits 0-15 the slot. The table is guarded by a lock so that an upload on another
// thread can register while the main thread resolves.
#pragma once

#include <cstdint>

// How many objects can be registered at once.
constexpr uint32_t kLiveObjectSlots = 65536;

// The id of a new registration of object (null is refused); 0 when the table is full.
uint32_t RegisterLiveObject(void* object);
// The object an id names, or null for 0, a freed slot or a stale generation.
void* ResolveLiveObject(uint32_t id);
// Takes an id back; false when it named nothing live.
bool ReleaseLiveObject(uint32_t id);
