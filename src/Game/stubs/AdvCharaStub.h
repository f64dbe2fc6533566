// Stand-in for the characters and their pictures until their manager lands: the
// character root inside the engine's global data with its pools, the per-frame load and
// motion steps, the busy tests, capture, and the executors of batch codes 8, 9 and 10.
// The records are placeholders with the fields the engine reaches; the manager that
// lands replaces them. The pools are small fixed arrays of the stand-in, claimed by name
// and handed out in index order, so a resume can be followed record by record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/AdvEngineParams.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/AdvShared.h"

constexpr uint32_t kAdvCharaTweenCount = 11;
constexpr uint32_t kAdvCharaNameSize = 64;

// Busy bits of the shown characters.
enum : uint32_t {
    kAdvCharaMoving = 2,   // moving or fading
    kAdvCharaLoading = 4,  // a picture still loading
    kAdvCharaMarked = 16,
};

// Character record flag: the incoming slot waits for its picture.
constexpr uint32_t kAdvCharaChangePending = 4;

// Pending bit of a picture record: its load is requested.
constexpr uint32_t kAdvCharaPictureLoadRequested = 4;

// Result codes of advDataCharaFindByName.
enum : int32_t {
    kAdvCharaFound = 0,
    kAdvCharaClaimed = 1,
    kAdvCharaPoolFull = 2,
    kAdvCharaNotFound = 3,
    kAdvCharaNoName = 4,
};

// The records the stand-in's pools hold at most (this game's pool sizes).
constexpr uint32_t kAdvCharaStubRecords = 8;
constexpr uint32_t kAdvCharaStubPictures = 10;

struct AdvCharaTween {
    float current;
    float target;
    EaseCurve curve;
};

// A character picture record of the picture pool.
struct AdvCharaPicture {
    char pictureName[kAdvCharaNameSize];
    char faceName[kAdvCharaNameSize];
    int32_t databaseIds[2];
    uint32_t loadKind;
    void* maInstance;
    const void* faceEntry;
    uint32_t pendingLoad;
};

// A character record of the character pool.
struct AdvCharaRecord {
    AdvListNode node;
    char name[kAdvCharaNameSize];
    uint32_t flags;
    int32_t pictureSlots[2];
    uint32_t kind;  // 2: a front character, whose alpha follows the window
    int32_t priority;
    AdvCharaTween tweens[kAdvCharaTweenCount];
    EaseCurve fades[2];
    Task* drawTask;
    uint32_t faceControl;  // bit 1 stops the blinking; kept in the snapshot
};

// The character root inside the engine's global data.
struct AdvCharaRoot {
    AdvList shown;  // in draw order
    AdvList free;
    AdvCharaPicture* pictures;
    AdvCharaRecord* charas;
    uint16_t pictureCount;
    uint16_t charaCount;  // the size of the character pool
    uint8_t mouthOption;  // from the engine parameters; each voice item replaces it
};

// (Re-)registers the character's draw hook "AdvChara-Draw" with its kind and priority.
void advCharaDrawRegister(AdvCharaRecord* chara, uint32_t kind, int32_t priority);
// Current and target become the value.
void advCharaTweenSetValue(AdvCharaTween* tween, float value);
// Clears the three names of each record of a task-held table.
void advClearNameRecordTable(void* table);
// Every shown character (248 bytes each).
void advDataCharaCaptureState(AdvStateSnapshot* snapshot);
// The two pools from the engine parameters; resets the root.
bool advDataCharaCreatePools(const AdvEngineWork* pools);
// The character record of the name; with create a free record is claimed for a new
// name. Null when none, with the reason in *code (kAdvChara*).
AdvCharaRecord* advDataCharaFindByName(const char* name, bool create, int32_t* code);
// Character record i, or null outside the pool.
AdvCharaRecord* advDataCharaGet(uint32_t i);
// A free picture record and its index, or null and -1 when the pool is full.
AdvCharaPicture* advDataCharaAllocPicture(int32_t* index);
// Picture record i, or null outside the pool.
AdvCharaPicture* advDataCharaGetPicture(uint32_t i);
// A loaded picture record by its two database ids, with its index; null and -1 when none.
AdvCharaPicture* advDataCharaFindPicture(int32_t firstId, int32_t secondId, int32_t* index);
void advDataCharaFinishAll();
void advDataCharaFreePicture(AdvCharaPicture* picture);
void advDataCharaFreeUnusedPictures();
// OR over the shown characters of the busy bits.
uint32_t advDataCharaGetBusyBits();
// The incoming picture slot: 1 when slot 0 is current, 0 when slot 1 is, else -1.
int32_t advDataCharaGetNextSlot(const AdvCharaRecord* chara);
// The character root inside the global data, or null.
AdvCharaRoot* advDataCharaGetRoot();
// Tween channel i (0..10).
AdvCharaTween* advDataCharaGetTween(AdvCharaRecord* chara, uint32_t i);
// A shown character is loading, moving or fading.
bool advDataCharaIsBusy();
void advDataCharaResetAll();
// Clears the record, sets its pattern again and starts loading it.
void advDataCharaRestorePicture(AdvCharaPicture* picture, const char* pattern, const char* chara,
                                int32_t firstId, int32_t secondId);
// The face name and its database entry, marked for loading.
bool advDataCharaSetEmotion(AdvCharaPicture* picture, const char* face);
void advDataCharaSetKind(AdvCharaRecord* chara, uint32_t kind);
void advDataCharaSetPriority(AdvCharaRecord* chara, int32_t priority);
void advDataCharaSetSlotPicture(AdvCharaRecord* chara, uint32_t slot, int32_t picture);
void advDataCharaStopMotion(AdvCharaRecord* chara);
// Per frame: completes picture loads and swaps incoming pictures in.
void advDataCharaUpdateLoad();
// Per frame: blink, mouth and tweens.
void advDataCharaUpdateMotion(uint32_t blackoutBits, uint32_t pictureState);
// Sets a picture's pattern: its ids, its pattern name and the pattern's fields.
void CharaPattern(AdvCharaPicture* picture, const char* pattern, const char* chara, int32_t firstId,
                  int32_t secondId);
// Executor of batch code 8.
bool CharaEntry(Batch_item* item);
// Executor of batch code 9.
bool advDataCharaBatchEmotion(Batch_item* item);
// Executor of batch code 10.
bool CharaBatchMove(Batch_item* item);
