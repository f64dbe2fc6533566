// The novel engine for compiling scenes outside the game, shared by the tests, the
// fuzz target and the benchmark of the game's commands: the heaps, the engine's global
// data, both save images of this game's sizes, the variable working set and the novel
// database, and the host answers that the commands ask about the database (variable
// definitions, pictures and characters by name) taken straight from it, the way the
// game's database routing answers them.
#pragma once

#include <cstdint>

struct AdvRequestBlock;

namespace advscene {

// Made once: false when a block cannot be had.
bool StartSceneEngine();
// The answers below into the global data's host table (slots 1, 4 and 5).
void InstallDatabaseHost();

// Slot 1: a database picture by name (the first of that name) for entry kinds 0 to 2;
// its index and kind word (0 background, 1 effect).
bool FindPicture(const char* name, uint32_t kind, int32_t* index, uint32_t* type);
// Slot 4: kind 1 a variable definition by the name in pointers[0]; kind 5 a character,
// by its name in pointers[0] or through the pose named pointers[1] (else aliased
// pointers[2]), whose text names the character. The index in words[0], the entry in
// pointers[0].
bool FindByName(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer);
// Slot 5: kind 1 fields 4 (variable kind) and 5 (index within the kind); kind 5 field
// 1 (the word of the character's first file slot).
bool Query(uint32_t kind, const void* entry, uint32_t field, AdvRequestBlock* request,
           AdvRequestBlock* answer);

}  // namespace advscene
