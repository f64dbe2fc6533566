// The table through which the novel engine asks the game for what it does not know
// itself: system texts, resource paths, database entries, system events, game-state
// queries and draw registration. The game fills the nine slots at start-up; an empty
// slot makes every request through it answer 0, false or null.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

// A request or answer of the host callbacks, cleared before each request: numbers in
// the first words (an id, a kind, a sub-code, an extra value), a text or record at
// `pointers[0]` and further texts after it. It lives in memory only.
struct AdvRequestBlock {
    int32_t words[32];
    const void* pointers[3];
};

struct AdvHostCallbacks {
    // 0: the system text of id words[0], or null.
    const char* (*systemText)(AdvRequestBlock* request);
    // 1: a picture entry by name and entry kind: its index and type.
    bool (*findPicture)(const char* name, uint32_t kind, int32_t* index, uint32_t* type);
    // 2: the archive and path of a resource (words[0] id, words[2] path kind, words[3]
    // extra, pointers[0] a name).
    bool (*resourcePath)(AdvRequestBlock* request, uint32_t* archive, char* path, size_t size);
    // 3: a database entry of a kind by index (words[0]); the entry at answer pointers[0].
    bool (*findByIndex)(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer);
    // 4: a database entry of a kind by the names in pointers[0..2] (and a number in
    // words[0]); the index in answer words[0], the entry at answer pointers[0].
    bool (*findByName)(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer);
    // 5: field `field` of a database entry; the values in the answer.
    bool (*query)(uint32_t kind, const void* entry, uint32_t field, AdvRequestBlock* request,
                  AdvRequestBlock* answer);
    // 6: system event `code` (0..25); the answer block may be null.
    uint32_t (*systemEvent)(uint32_t code, AdvRequestBlock* request, AdvRequestBlock* answer);
    // 7: game-state query `code` (1..7); request and answer may be null.
    uint32_t (*gameQuery)(uint32_t code, AdvRequestBlock* request, void* answer);
    // 8: a draw task of kind 1..6, or 0.
    Task* (*drawRegister)(uint32_t kind, const char* name, int32_t priority, TaskCallback draw,
                          uintptr_t user);
};

// System events the engine sends.
enum : uint32_t {
    kAdvEventInitSystemVariables = 0,
    kAdvEventInitGameVariables = 1,
    kAdvEventVariableChanged = 3,   // words[0] kind, words[1] index
    kAdvEventGetPlayerName = 6,       // words[0] 0 system or 1 game, words[1] the name index
    kAdvEventMarkSeen = 11,      // words[0] 1 picture, 2 music, 3 movie; words[1] the
                                 // music number, pointers[0] the picture or movie name
    kAdvEventGlossaryWord = 16,  // words[0] = words[1] the word id, pointers[0] its text
    kAdvEventRestoreShownWords = 23,  // pointers[0] the snapshot
    kAdvEventStoreShownWords = 24,    // pointers[0] the snapshot
};

// Host system texts the engine shows.
enum : int32_t {
    kAdvSystemTextChoiceHeading = 15,
};

// Database entry kinds asked by name.
enum : uint32_t {
    kAdvDbKindFlagDefinition = 1,
};

// The table inside the engine's global data, or null before the global data exist.
AdvHostCallbacks* advHostGetCallbacks();

// Slot 0 with words[0] = id.
const char* advHostGetSystemText(int32_t id);
// Slot 4 and slot 5.
bool advHostDbFindByName(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer);
bool advHostDbQuery(uint32_t kind, const void* entry, uint32_t field, AdvRequestBlock* request,
                    AdvRequestBlock* answer);
// Slot 6 with the given request (a cleared one when null).
uint32_t advHostSendEvent(uint32_t code, AdvRequestBlock* request, AdvRequestBlock* answer);
// Player name n of the game extra area (event 6, sub 1) into out, cut to size - 1
// characters; an empty text when the host has none.
void advHostGetPlayerName(int32_t n, char* out, size_t size);
