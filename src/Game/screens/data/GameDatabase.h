// The typed layer over the game database's twenty tables, and the four seen lists of
// the system save's extra area. Screens and the novel engine's game side read the
// fixed content lists (scripts, effects, movies, voiced characters, story flags,
// glossary, gallery, music, blink and lip-sync data, records, start scripts,
// downloadable scenarios) only through these getters, lookups and field readers,
// never through record bytes; the seen lists keep what the player has met and back
// the three completion awards. Main thread only; nothing here allocates.
//
// A record is a pointer into a loaded table, valid while the database is loaded.
// Integer fields are read at their fixed offsets in host order; text fields are
// resolved on each access through the database core. A table that did not load, or
// whose records are shorter than the fields read here, has no records: gets answer
// null, lookups "not found", counts 0. Null records and names are accepted
// everywhere and give each operation's "none" value. Indexes are unsigned, so -1 is
// past the end.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of a record of each table as read here.
constexpr uint32_t kDbEntryScriptSize = 12;
constexpr uint32_t kDbEntryEffectSize = 8;
constexpr uint32_t kDbEntryMovieSize = 8;
constexpr uint32_t kDbOptionVoiceSize = 12;
constexpr uint32_t kDbReferFlagSize = 8;
constexpr uint32_t kDbDictionarySize = 20;
constexpr uint32_t kDbLibPictureSize = 32;
constexpr uint32_t kDbLibMovieSize = 8;
constexpr uint32_t kDbLibMusicSize = 12;
constexpr uint32_t kDbLibMusicTitlePicSize = 12;
constexpr uint32_t kDbAdvCharaBlinkSize = 44;
constexpr uint32_t kDbAdvCharaMouthSize = 24;
constexpr uint32_t kDbAdvLipsyncSize = 16;
constexpr uint32_t kDbExFeelingSize = 40;
constexpr uint32_t kDbExRecordSize = 36;
constexpr uint32_t kDbExChapterSize = 8;
constexpr uint32_t kDbStartScriptSize = 12;
constexpr uint32_t kDbRecordCharaInfoSize = 8;
constexpr uint32_t kDbDlcScriptSize = 16;

// Values with a meaning of their own.
constexpr uint8_t kDbPictureOutsideSets = 100;     // character byte of pictures outside the sets
constexpr uint32_t kDbLibMovieCountedType = 2;     // movies that count for the completion
constexpr uint16_t kDbFeelingAlwaysShown = 11;     // the feeling shown without its variable
constexpr uint16_t kDbReferFlagTitle = 1;          // the variable the title tests
constexpr uint16_t kDbReferFlagPlayedChara = 2;    // receives the played character
constexpr const char* kDbBonusPictureName = "ev213300";
constexpr uint32_t kDbGameArchive = 2;  // where gallery thumbnails live

// The seen lists in the system save's extra area: offset, entries, bytes an entry.
// 0 marks a free entry; entries are never removed or compacted, a value is stored
// at most once. An entry that does not lie wholly inside the extra area of the
// image's layout is not used (a short area holds fewer).
constexpr uint32_t kDbSeenPictureOffset = 512;   // u32 picture keys
constexpr uint32_t kDbSeenPictureCount = 512;
constexpr uint32_t kDbSeenMusicOffset = 2560;    // u16 music numbers
constexpr uint32_t kDbSeenMusicCount = 64;
constexpr uint32_t kDbSeenMovieOffset = 2688;    // u16 movie id + 1
constexpr uint32_t kDbSeenMovieCount = 64;
constexpr uint32_t kDbSeenGlossaryOffset = 2816;  // u16 word id, u16 flags
constexpr uint32_t kDbSeenGlossaryCount = 512;
constexpr uint16_t kDbGlossaryNewMark = 1;        // flag bit 0: not read yet

// ---- Gets by index: record n, or null when n is not below the count ----
const void* dbAdvCharaBlinkGet(uint32_t n);
const void* dbAdvCharaMouthGet(uint32_t n);
const void* dbAdvLipsyncGet(uint32_t n);
const void* dbEntryEffectGet(uint32_t n);
const void* dbOptionVoiceGet(uint32_t n);
const void* dbReferFlagGet(uint32_t n);
const void* dbDictionaryGet(uint32_t n);
const void* dbLibPictureGet(uint32_t n);
const void* dbLibMovieGet(uint32_t n);
const void* dbLibMusicGet(uint32_t n);
const void* dbExFeelingGet(uint32_t n);
const void* dbExRecordGet(uint32_t n);
const void* dbExChapterGet(uint32_t n);
const void* dbDlcScriptGet(uint32_t n);

// ---- Counts ----
uint32_t dbOptionVoiceCount();
uint32_t dbDictionaryCount();
uint32_t dbLibMovieCount();
uint32_t dbLibMusicCount();
uint32_t dbExRecordCount();
uint32_t dbDictionaryCountInCategory(uint8_t category);
uint32_t dbLibPictureCountChara(uint8_t character);
uint32_t dbExRecordCountInGroup(uint32_t group);

// ---- Lookups: the first match from record 0; names compared byte for byte ----
// The index of the record whose name (text at 0) equals name, or the count.
uint32_t dbAdvCharaBlinkFind(const char* name);
uint32_t dbAdvCharaMouthFind(const char* name);
uint32_t dbAdvLipsyncFind(const char* name);
uint32_t dbEntryMovieIndex(const char* name);
const void* dbEntryMovieFind(const char* name);
// By the name at 4: the record, or null.
const void* dbLibMovieFind(const char* name);
// By the key name at 4: the index, or -1.
int32_t dbLibPictureFind(const char* name);
const void* dbLibPictureGetByName(const char* name);
// By the character, page and index bytes: the index, or -1.
int32_t dbLibPictureIndexByKey(uint8_t character, uint8_t page, uint8_t index);
// The script record with that id; index (when given) is set to -1 before the scan
// and to the record's index when found.
const void* dbEntryScriptFind(uint32_t id, int32_t* index);
const void* dbEntryEffectFindById(uint32_t id);
const void* dbDictionaryFindById(uint32_t id);
const void* dbRecordCharaInfoFind(uint32_t id);
const void* dbStartScriptFind(uint32_t character);
// By id: the index, or the count.
uint32_t dbOptionVoiceFind(uint32_t id);
uint32_t dbReferFlagIndexById(uint32_t id);
uint32_t dbExFeelingIndexById(uint32_t id);
uint32_t dbExChapterIndexById(uint32_t id);
uint32_t dbExRecordIndexById(uint32_t id);
const void* dbReferFlagGetById(uint32_t id);
// The title placement of a music number: true with the sheet (u32 at 4) and the two
// values (u16 at 8 and 10); false, the outs untouched, when none has it.
bool dbLibMusicTitlePicFind(uint32_t music, uint32_t* sheet, uint16_t* first, uint16_t* second);

// ---- Field readers: each gives its "none" value for a null record ----
// Shared by several tables (the reader knows only the offset); a field the record's
// table does not hold gives "none" too. Texts named "String" give "" for none, the
// "Text" halves of the word getters give null.
int32_t dbGetField0(const void* record);          // u32 at 0, -1
uint16_t dbGetId16(const void* record);           // u16 at 0, 0
uint32_t dbGetField4(const void* record);         // u32 at 4, 0
const char* dbGetText4(const void* record);       // text at 4, null
int32_t dbGetField4OrNone(const void* record);    // u32 at 4, -1 (dbDlcScript kind)
const char* dbGetString4(const void* record);     // text at 4, ""
const char* dbGetString8(const void* record);     // text at 8, ""
int32_t dbGetField8(const void* record);          // u32 at 8, -1 (dbDlcScript entry id)
uint32_t dbGetField12(const void* record);        // u32 at 12, 0 (dbExRecord image number)
const char* dbGetText12(const void* record);      // text at 12, null (labels, second texts)
const char* dbGetString16(const void* record);    // text at 16, ""
uint32_t dbGetField24(const void* record);        // u32 at 24, 0
const char* dbGetText24(const void* record);      // text at 24, null (replay label)
uint16_t dbLibMusicGetId(const void* record);         // u16 at 0
uint16_t dbLibMusicGetField2(const void* record);     // u16 at 2: image number
uint8_t dbDictionaryGetCategory(const void* record);  // u8 at 2
uint16_t dbDictionaryGetImageNo(const void* record);  // u16 at 6
const char* dbOptionVoiceGetName(const void* record);  // text at 4, ""
const char* dbLibMovieGetName(const void* record);     // text at 4, ""
const char* dbLibPictureGetName(const void* record);   // text at 4, ""
uint16_t dbExRecordGetChapterId(const void* record);   // u16 at 4
uint16_t dbExRecordGetGroup(const void* record);       // u16 at 16
uint16_t dbLibPictureGetEntryId(const void* record);   // u16 at 20
uint16_t dbExRecordGetEntryId(const void* record);     // u16 at 24
const char* dbExRecordGetLabel(const void* record);    // text at 28, null
const char* dbExRecordGetSynopsis(const void* record); // text at 32, null
bool dbRecordCharaInfoBit0(const void* record);        // bits of the u8 at 4
bool dbRecordCharaInfoBit1(const void* record);
bool dbRecordCharaInfoBit2(const void* record);

// ---- Other record operations ----
// The viewer's two sizes (u16 at 16 and 18); false for a null record.
bool dbLibPictureGetViewSize(const void* record, uint16_t* first, uint16_t* second);
// The picture's character, page and index bytes (0..2); false for a record not of the
// table (the outputs then untouched).
bool dbLibPictureGetKey(const void* record, uint8_t* character, uint8_t* page, uint8_t* index);
// "/EXTRA/GALLERY/THUMBNAIL/<key name>.tid" (cut to size) and archive 2; false for a
// null record.
bool dbLibPictureThumbnailPath(const void* record, uint32_t* archive, char* buffer, size_t size);
// The smallest and largest character byte of the pictures inside the sets; an empty
// table leaves INT32_MAX and 0 (smallest above largest: no cards).
void dbLibPictureCharaRange(int32_t* smallest, int32_t* largest);
// The first scene of the group at or after *index, *index moved past it; null, the
// index unchanged, when none is left.
const void* dbExRecordNextInGroup(uint32_t group, uint32_t* index);
// The group's n-th scene from 0, or null.
const void* dbExRecordNthInGroup(uint32_t group, uint32_t n);
// How many of the group's scenes stand before the scene with that id; the group's
// count when none of them has it.
uint32_t dbExRecordPosInGroup(uint32_t group, uint32_t sceneId);
// The scene's variable (at 20) is named and above 0.
bool dbExRecordIsOpen(const void* record);
// 0 for null, 1 for the feeling always shown, else the value of the variable at 16.
int32_t dbExFeelingIsShown(const void* record);
// Any of the thresholds at 20 / at 32 is not zero.
bool dbExFeelingHasGauge1(const void* record);
bool dbExFeelingHasGauge2(const void* record);
// The gauge's level from its variable (at 8 / at 12) and its thresholds: 0..5 / 0..3.
uint32_t dbExFeelingGaugeLevel1(const void* record);
uint32_t dbExFeelingGaugeLevel2(const void* record);
// Sets the gauge's variable; nothing for a null record or no name.
void dbExFeelingSetGauge1(const void* record, int32_t value);
void dbExFeelingSetGauge2(const void* record, int32_t value);
// A track with no variable opens once heard; one with a variable when it is above 0.
bool dbLibMusicIsOpen(const void* record);
// The value of the variable named at 4; 0 for null, no name or an unknown variable.
int32_t dbReferFlagValue(const void* record);
// Sets the variable of the story flag with id 2; nothing when there is none.
void dbReferFlagSetId2(int32_t value);
// A lip-sync record names the character and covers the voice: one with both voice
// ids set covers first..last, any other covers the voice group (id / 10000).
bool dbAdvLipsyncHas(int32_t voiceId, const char* name);

// ---- Seen lists: without the system save every registration does nothing and
// every test answers false; a full list takes no more ----
void dbLibPictureRegister(const void* record);
void dbLibPictureMarkSeen(const char* name);
bool dbLibPictureIsSeen(const void* record);
void dbLibMusicMarkRecord(const void* record);
void dbLibMusicMarkHeard(uint32_t number);
// Registers the movie with that name; a movie of the counted type then asks for
// award 33, also when it was registered already.
void dbLibMovieMarkSeen(const char* name);
bool dbLibMovieIsSeen(const void* record);
// Registers the word with its new mark, then asks for award 35 (also when it was
// there already or the list is full); nothing for a null record.
void dbDictWordRegister(const void* record);
bool dbDictWordSeen(uint32_t id);
bool dbDictRecordSeen(const void* record);
bool dbDictWordIsNew(const void* record);
void dbDictWordClearNew(uint32_t id);

// ---- Completion tests behind the awards ----
bool dbLibMovieAllSeen();
bool dbLibPictureAllSeen();
bool dbDictAllWordsSeen();
// The gallery's bonus picture: its record when this call unlocked it, else null.
const void* dbLibPictureUnlockBonus();
