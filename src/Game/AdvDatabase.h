// The novel database: what the start-up scripts define about the game's world before
// any scene plays (the script variables with their kinds and defaults, named values,
// characters with their picture files, poses, faces, background and effect pictures
// with their placement, colours and names). The scripts fill it through opcode 820
// while the engine starts; afterwards it is only read, mostly through the host
// callbacks and the screens. It is one block in the interface heap, made once and
// never cleared; the entry counts live beside it and only grow.
#pragma once

#include <cstddef>
#include <cstdint>

struct Stcm2Vm;

constexpr size_t kAdvDbTextSize = 64;  // 63 characters and a terminator

constexpr uint32_t kAdvDbColorCount = 30;
constexpr uint32_t kAdvDbFlagDefCount = 1000;
constexpr uint32_t kAdvDbValueCount = 1000;
constexpr uint32_t kAdvDbCharaCount = 2500;
constexpr uint32_t kAdvDbPoseCount = 1000;
constexpr uint32_t kAdvDbFaceCount = 13000;
constexpr uint32_t kAdvDbPictureCount = 2000;
constexpr uint32_t kAdvDbDefNameCount = 10;
constexpr uint32_t kAdvDbExtraNameCount = 8;
constexpr uint32_t kAdvDbCharaSlotCount = 4;
constexpr uint32_t kAdvDbPoseWordCount = 8;
constexpr uint32_t kAdvDbFaceWordCount = 4;

// The player names at the start of each save image's extra area.
constexpr uint32_t kAdvMyNameCount = 8;
constexpr size_t kAdvMyNameSize = 64;
// The seen list of the system extra area: 512 four-byte entries, the id in the low 16 bits.
constexpr uint32_t kAdvSeenListOffset = 2816;
constexpr uint32_t kAdvSeenListCount = 512;

// Picture kinds.
enum : uint16_t {
    kAdvDbPictureBackground = 0,
    kAdvDbPictureEffect = 1,
};

// The archive every picture comes from.
constexpr uint16_t kAdvDbPictureArchive = 2;

struct AdvDbColor {
    uint16_t id;  // equal to its index once set; 0 before
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

struct AdvDbFlagDef {
    char name[kAdvDbTextSize];
    uint8_t kind;  // kAdvFlagSystemSwitch .. kAdvFlagGameParam
    uint16_t index;  // within its kind
    uint32_t defaultValue;
};

struct AdvDbValue {
    char name[kAdvDbTextSize];
    uint32_t value;
};

struct AdvDbCharaSlot {
    uint16_t word;
    char path[kAdvDbTextSize];
};

// Slot 0 holds the character's texture, slot 1 its container; slots 2 and 3 are kept.
struct AdvDbChara {
    char name[kAdvDbTextSize];
    AdvDbCharaSlot slots[kAdvDbCharaSlotCount];
};

struct AdvDbPose {
    char name[kAdvDbTextSize];
    char alias[kAdvDbTextSize];
    char text[kAdvDbTextSize];
    uint16_t words[kAdvDbPoseWordCount];
    float scale[2];
};

struct AdvDbFace {
    char name[kAdvDbTextSize];
    char group[kAdvDbTextSize];
    uint16_t words[kAdvDbFaceWordCount];
};

struct AdvDbPicture {
    char name[kAdvDbTextSize];
    uint32_t reserved;
    uint16_t x;
    uint16_t y;
    uint16_t width;
    uint16_t height;
    int16_t offsetX;
    int16_t offsetY;
    uint16_t kind;  // kAdvDbPicture*
    uint16_t archive;
    char path[kAdvDbTextSize];
};

struct AdvDbNameRecord {
    uint16_t number;
    char text[kAdvDbTextSize];
};

// A slot with an empty text is free.
struct AdvDbExtraName {
    char text[kAdvDbTextSize];
    uint32_t value;
};

struct ADV_DATABASE {
    AdvDbColor colors[kAdvDbColorCount];
    AdvDbFlagDef flagDefs[kAdvDbFlagDefCount];
    AdvDbValue values[kAdvDbValueCount];
    AdvDbChara charas[kAdvDbCharaCount];
    AdvDbPose poses[kAdvDbPoseCount];
    AdvDbFace faces[kAdvDbFaceCount];
    AdvDbPicture pictures[kAdvDbPictureCount];
    AdvDbNameRecord nameRecord;
    char defNames[kAdvDbDefNameCount][kAdvDbTextSize];
    AdvDbExtraName extraNames[kAdvDbExtraNameCount];
};

// The counts of the appended tables.
struct AdvDbCounts {
    uint32_t flagDefs;
    uint16_t kindIndex[4];  // the next index of each variable kind
    uint32_t values;
    uint32_t charas;
    uint32_t poses;
    uint32_t faces;
    uint32_t pictures;
};

// Makes the block ("ADV_DATABASE" in the interface heap) with the five built-in variable
// definitions, unless it exists; false when it cannot be allocated.
bool advDbCreate();
// Frees the block and forgets every definition, so that advDbCreate starts anew.
void advDbDestroy();
ADV_DATABASE* advDbGet();
const AdvDbCounts* advDbGetCounts();

// Definitions; each does nothing without the block or when its table is full.
void advDbDefineFlag(uint32_t kind, const char* name, uint32_t defaultValue);
void advDbSetValue(const char* name, uint32_t value);
void advDbDefineChara(const char* name, int32_t fileNumber);
void advDbDefinePose(const char* name, const char* alias, const char* text,
                     const uint16_t words[kAdvDbPoseWordCount], float scaleX, float scaleY);
void advDbSetPoseWords45(const char* alias, uint16_t a, uint16_t b);
void advDbSetPoseWords67(const char* alias, uint16_t a, uint16_t b);
void advDbDefineFace(const char* name, const char* group, const uint16_t words[kAdvDbFaceWordCount]);
void advDbDefinePicture(const char* name, uint32_t fileId, uint16_t x, uint16_t y, uint16_t width,
                        uint16_t height, int16_t offsetX, int16_t offsetY);
// A full-screen part of a picture laid out in halves or quarters; nothing when a picture
// of that name and path exists.
void advDbDefinePicturePart(const char* name, uint32_t fileId, int32_t layout, int32_t part);
void advDbSetColor(uint32_t i, uint8_t red, uint8_t green, uint8_t blue);
void advDbSetDefName(uint32_t i, const char* text);
void advDbSetNameRecord(uint16_t number, const char* text);

// The kind, archive and path (size bytes, cut to fit) of a picture file id: ids below
// 100000 are backgrounds (from 50000 on the same files again), the rest effects.
void advDbMakePicturePath(uint32_t fileId, uint16_t* kind, uint16_t* archive, char* path,
                          size_t size);
// The placement of a picture part, (0, 0) for a layout and part without one.
void advDbPicturePartOffset(int32_t layout, int32_t part, int16_t* x, int16_t* y);

// Colours.
AdvDbColor* advDbGetColor(uint32_t i);
uint32_t advDbFindColor(uint32_t id);  // kAdvDbColorCount when none
bool advDbReadColor(const AdvDbColor* entry, uint8_t* red, uint8_t* green, uint8_t* blue);

// Variable definitions.
AdvDbFlagDef* advDbGetFlagDef(uint32_t i);
uint32_t advDbFindFlagDefIndex(const char* name);  // kAdvDbFlagDefCount when none
AdvDbFlagDef* searchAdvDbFlagDef(const char* name);
uint32_t advDbGetFlagDefKind(const AdvDbFlagDef* entry);  // 4 for null
int32_t advDbGetFlagDefIndex(const AdvDbFlagDef* entry);  // -1 for null
uint32_t advDbGetFlagDefault(const AdvDbFlagDef* entry);  // 0 for null
uint32_t advDbFlagDefCapacity();
uint32_t advDbFlagDefCount();

// Named values.
AdvDbValue* advDbGetValueEntry(uint32_t i);
uint32_t advDbFindValue(const char* name);  // kAdvDbValueCount when none

// Characters.
AdvDbChara* advDbGetChara(uint32_t i);
AdvDbChara* advDbFindChara(const char* name, int32_t* index);
const char* advDbGetCharaPath(const AdvDbChara* entry, uint32_t slot);
int32_t advDbGetCharaWord(const AdvDbChara* entry);

// Poses.
AdvDbPose* advDbGetPose(uint32_t i);
AdvDbPose* advDbFindPose(const char* name, const char* alias, int32_t* index);
AdvDbPose* advDbFindPoseByName(const char* name, int32_t* index);
// The alias field of the pose whose name is the record's alias, or null.
const char* advDbFindPoseByAlias(const AdvDbPose* record);
bool advDbReadPoseWords03(const AdvDbPose* entry, uint16_t out[4]);
bool advDbReadPoseWords45(const AdvDbPose* entry, uint16_t* a, uint16_t* b);
bool advDbReadPoseWords67(const AdvDbPose* entry, uint16_t* a, uint16_t* b);
bool advDbReadPoseScale(const AdvDbPose* entry, float* x, float* y);

// Faces.
AdvDbFace* advDbGetFaceEntry(uint32_t i);
AdvDbFace* advDbFindFace(const char* name, int32_t* index);
// With a group, the first face of that group and name, n the faces of the group before
// it (-1 when none); without one, advDbFindFace.
AdvDbFace* advDbFindFaceInGroup(const char* name, const char* group, int32_t* n);
bool advDbReadFaceWords(const AdvDbFace* entry, uint16_t* w0, uint16_t* w1, uint16_t* w2,
                        uint16_t* w3);

// Pictures.
AdvDbPicture* advDbGetBg(uint32_t i);
AdvDbPicture* advDbFindBg(const char* name, int32_t* index);
uint32_t searchAdvDbBgIndex(const char* name, uint32_t n);  // kAdvDbPictureCount when none
AdvDbPicture* advDbFindPicture(const char* name, const char* path);
int32_t advDbGetBgX(const AdvDbPicture* entry);
int32_t advDbGetBgY(const AdvDbPicture* entry);
int32_t advDbGetBgWidth(const AdvDbPicture* entry);
int32_t advDbGetBgHeight(const AdvDbPicture* entry);
bool advDbGetBgOffset(const AdvDbPicture* entry, int16_t* x, int16_t* y);
int32_t advDbGetBgKind(const AdvDbPicture* entry);
int32_t advDbGetBgArchive(const AdvDbPicture* entry);
const char* advDbGetBgPath(const AdvDbPicture* entry);

// Names: the empty text for an index of 10 or more or without the block.
const char* advDbGetDefName(uint32_t i);
bool advDbCompareDefName(uint32_t i, const char* text);
const char* advDbEmptyIfNull(const char* text);

// Player names in the save images' extra areas (null outside 0..7 or without the image).
char* getAdvExSystemMyName(uint32_t i);
char* getAdvExGameMyName(uint32_t i);
void setAdvExSystemMyName(uint32_t i, const char* text);
void setAdvExGameMyName(uint32_t i, const char* text);
// "def_name" is 1 while the player keeps the default name 1.
void advUpdateDefNameFlag();
void advSetScenePlay();
// The seen ids of the system extra area, in order and zero-filled, into out (512 ids);
// false without the system image.
bool advExCopySeenList(uint16_t out[kAdvSeenListCount]);

// Opcode 820: the database definitions of the start-up scripts.
constexpr uint32_t kAdvDbCommand = 820;
uint32_t advDbCommand(Stcm2Vm* vm);
