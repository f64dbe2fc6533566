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

// System events (slot 6).
enum : uint32_t {
    kAdvEventInitSystemVariables = 0,  // the defaults of kinds 0 and 1 into the system image
    kAdvEventInitGameVariables = 1,    // the defaults of kinds 2 and 3 into the game state
    kAdvEventVariableChanged = 3,      // words[0] kind, words[1] index
    kAdvEventStartupRunning = 4,       // 1 while the start-up scripts run
    kAdvEventSetNameRecord = 5,        // words[0] number, pointers[0] text
    kAdvEventGetPlayerName = 6,        // words[0] 0 system or 1 game, words[1] the name index
    kAdvEventSetPlayerName = 7,        // words[0] index, pointers[0] text: both extra areas
    kAdvEventSetGameName = 8,          // words[0] index, pointers[0] text: game area, name list
    kAdvEventIsDefaultName = 9,        // words[0] index, pointers[0] text
    kAdvEventSetDefNameFlag = 10,      // words[0] flag
    kAdvEventRegisterSeen = 11,        // words[0] sub-code below, words[1] number, pointers[0] name
    kAdvEventIsExtraName = 12,         // pointers[0] text
    kAdvEventExtraNameValue = 13,      // pointers[0] text: answer {value, 100}
    kAdvEventColor = 14,               // words[0] colour id: answer {red, green, blue}
    kAdvEventTextColorSlot = 15,       // words[0] kind
    kAdvEventGlossaryWord = 16,        // words[0] word id, words[1] number, pointers[0] text
    kAdvEventMarkWordSeen = 17,        // words[0] word id
    kAdvEventIsWordSeen = 18,          // words[0] word id
    kAdvEventLoadGlossary = 19,        // known and shown lists from the system extra area
    kAdvEventLoadSeenWords = 20,       // known list only
    kAdvEventLoadSeenWords2 = 21,      // as 20
    kAdvEventRestoreShownWords = 23,   // pointers[0] the snapshot
    kAdvEventStoreShownWords = 24,     // pointers[0] the snapshot
    kAdvEventClearMessageScreen = 25,
    kAdvEventCount = 26,
};

// Sub-codes of kAdvEventRegisterSeen.
enum : int32_t {
    kAdvSeenPicture = 1,
    kAdvSeenMusic = 2,
    kAdvSeenMovie = 3,
};

// Game-state queries (slot 7).
enum : uint32_t {
    kAdvQueryEffectSwitch = 1,  // request words[0] 1: the answer receives configuration byte 272
    kAdvQueryResetKeyAssign = 2,
    kAdvQueryResetConfig = 3,
    kAdvQueryApplyConfig = 4,
    kAdvQueryVoiceEnabled = 5,  // request words[0] voice id
    kAdvQueryVoiceVolume = 6,   // request words[0] voice id: the answer receives the volume
    kAdvQueryCharaDisplay = 7,
};

// Host system texts the engine shows.
enum : int32_t {
    kAdvSystemTextQuickSave = 3,
    kAdvSystemTextQuickLoad = 5,
    kAdvSystemTextNoQuickSave = 6,
    kAdvSystemTextLeaveReplay = 9,
    kAdvSystemTextBacklogJump = 10,
    kAdvSystemTextQuickLoadLine = 12,
    kAdvSystemTextNovelRestore = 13,
    kAdvSystemTextChoiceHeading = 15,
};

// Database entry kinds (slots 3, 4 and 5).
enum : uint32_t {
    kAdvDbKindFlagDefinition = 1,
    kAdvDbKindPicture = 2,
    kAdvDbKindValue = 4,
    kAdvDbKindChara = 5,
    kAdvDbKindPose = 6,
    kAdvDbKindFace = 7,
    kAdvDbKindBlink = 8,
    kAdvDbKindMouth = 9,
    kAdvDbKindLipsync = 10,
    kAdvDbKindEffect = 11,
    kAdvDbKindOptionVoice = 13,
};

// Path kinds of slot 2 (request words[2]).
enum : int32_t {
    kAdvPathPicture = 0,      // 0..2: a picture entry (words[0] its index)
    kAdvPathCharaFile = 3,    // words[0] a character, words[3] its file slot
    kAdvPathEffect = 4,       // "/ADV/EFFECT/%u.CL3"
    kAdvPathMusic = 5,        // "/bgm/BGM%02d.hca"
    kAdvPathSoundEffect = 7,  // "/sse/%d.hca"
    kAdvPathLoopEffect = 8,   // "/loopse/%d.hca"
    kAdvPathVoice = 9,        // words[0] a voice id of 1 or more
    kAdvPathLipsync = 10,     // words[0] a voice id of 1 or more
    kAdvPathMovie = 11,       // pointers[0] the movie's name
    kAdvPathScript = 12,      // words[0] a script entry id
};

// Fields of picture entries (kind 2) the wrappers ask.
enum : uint32_t {
    kAdvPictureFieldKind = 3,    // words[0]: 0 still, 1 animated
    kAdvPictureFieldFile = 4,    // words[0] archive, pointers[0] path
    kAdvPictureFieldRect = 5,    // words[0..3] x, y, width, height
    kAdvPictureFieldOffset = 7,  // words[0..1] x, y
};

// The table inside the engine's global data, or null before the global data exist.
AdvHostCallbacks* advHostGetCallbacks();

// Slot 0 with words[0] = id.
const char* advHostGetSystemText(int32_t id);
// Slot 4 and slot 5.
bool advHostDbFindByName(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer);
bool advHostDbQuery(uint32_t kind, const void* entry, uint32_t field, AdvRequestBlock* request,
                    AdvRequestBlock* answer);

// A picture entry's fields (the entry slot 4 answered for kind 2). The file's path is
// copied into path, cut to size - 1 characters; each answers false (and leaves the outs)
// when the host does not answer.
bool advHostGetPictureFile(const void* entry, uint32_t* archive, char* path, size_t size);
int32_t advHostGetPictureKind(const void* entry);  // 0 without an answer
bool advHostGetPictureOffset(const void* entry, int32_t* x, int32_t* y);
bool advHostGetPictureRect(const void* entry, int32_t* x, int32_t* y, int32_t* width,
                           int32_t* height);

// Slot 6 with the given request (a cleared one when null).
uint32_t advHostSendEvent(uint32_t code, AdvRequestBlock* request, AdvRequestBlock* answer);
void advHostInitSystemVariables();
void advHostInitGameVariables();
// Player name n of the game extra area (event 6, sub 1) into out, cut to size - 1
// characters; an empty text when the host has none.
void advHostGetPlayerName(int32_t n, char* out, size_t size);
void advHostSetPlayerName(int32_t n, const char* text);
bool advHostIsDefaultName(int32_t n, const char* text);
void advHostSetDefNameFlag(bool on);
void advHostRegisterPictureSeen(const char* name);
void advHostRegisterMusicSeen(int32_t id);
void advHostRegisterMovieSeen(const char* name);
bool advHostIsExtraName(const char* name);
uint32_t advHostGetTextColorId(int32_t kind);
void advHostMarkWordSeen(int32_t wordId);
void advHostLoadGlossary();
void advHostLoadSeenWords();

// Slot 7.
void advHostResetKeyAssign();
void advHostResetConfig();
void advHostApplyConfig();
bool advHostIsVoiceEnabled(int32_t voiceId);
// The speaker's volume 0..100 of a voice; 0 when the host has none.
int32_t advHostGetVoiceVolume(int32_t voiceId);
bool advHostGetCharaDisplay();
