// Stand-in for the game's database accessors and seen lists until the screens' typed
// layer lands: the getters, lookups and field readers the novel engine's game side
// needs, over the database core's loaded tables at the records' fixed offsets, the
// glossary seen list of the system extra area, and recorded stand-ins for the other
// seen registers, the achievement award and the glossary pop-up refill.
//
// A record is a pointer into a loaded table. A table whose records are shorter than
// the fields read here counts as empty, so no getter reads past a record.
#pragma once

#include <cstdint>

// Record sizes of the tables read here.
constexpr uint32_t kDbEntryScriptSize = 12;
constexpr uint32_t kDbEntryEffectSize = 8;
constexpr uint32_t kDbEntryMovieSize = 8;
constexpr uint32_t kDbOptionVoiceSize = 12;
constexpr uint32_t kDbDictionarySize = 20;
constexpr uint32_t kDbLibPictureSize = 32;
constexpr uint32_t kDbAdvCharaBlinkSize = 44;
constexpr uint32_t kDbAdvCharaMouthSize = 24;
constexpr uint32_t kDbAdvLipsyncSize = 16;

// Gets by index: record n, or null when n is not below the count.
const void* dbAdvCharaBlinkGet(uint32_t n);
const void* dbAdvCharaMouthGet(uint32_t n);
const void* dbAdvLipsyncGet(uint32_t n);
const void* dbEntryEffectGet(uint32_t n);
const void* dbOptionVoiceGet(uint32_t n);

// Lookups by the name text at offset 0: the index, or the record count when none.
uint32_t dbAdvCharaBlinkFind(const char* name);
uint32_t dbAdvCharaMouthFind(const char* name);
uint32_t dbAdvLipsyncFind(const char* name);

// True when a lip-sync record names the character and covers the voice: a record with
// both voice ids set covers first..last, any other covers the voice group (id / 10000).
bool dbAdvLipsyncHas(int32_t voiceId, const char* name);

const void* dbEntryEffectFindById(uint32_t id);
// The script record with that id; index (when given) is set to -1 before the scan.
const void* dbEntryScriptFind(uint32_t id, int32_t* index);
const void* dbEntryMovieFind(const char* name);

uint32_t dbOptionVoiceCount();
// The index of the record with that 16-bit voice group id, or the count.
uint32_t dbOptionVoiceFind(uint32_t id);

const void* dbDictionaryFindById(uint32_t id);
// Stores the record's word id in the glossary seen list with its new mark (the first
// free entry; nothing when it is there already or the list is full), then asks for
// award 35. Nothing for a null record.
void dbDictWordRegister(const void* record);
// The word id is in the glossary seen list; false without the system image.
bool dbDictWordSeen(uint32_t id);

const void* dbLibPictureGetByName(const char* name);

// Seen registers of the extras, recorded as "<call> <name or number>".
void dbLibPictureMarkSeen(const char* name);
void dbLibMusicMarkHeard(uint32_t number);
void dbLibMovieMarkSeen(const char* name);
// Recorded as "awardAchievementIf <id>".
void awardAchievementIf(int32_t id);
// Rebuilds the glossary pop-up's list from the current line's words; recorded.
void advUiDictPopUpRefill();

// Field readers shared by several tables; each answers its "none" value for null.
int32_t dbGetField0(const void* record);       // u32 at 0, -1 for none
uint32_t dbGetField4(const void* record);      // u32 at 4, 0 for none
uint16_t dbGetId16(const void* record);        // u16 at 0, 0 for none
const char* dbGetString4(const void* record);  // text at 4, "" for none
const char* dbGetString8(const void* record);  // text at 8, "" for none
