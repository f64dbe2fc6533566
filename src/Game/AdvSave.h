// The two save images of the novel engine and the read-text table inside the second.
// The game image holds one playthrough (the state snapshot of the current page with the
// game variables, and a game extra area); the system image is shared by every
// playthrough (the configuration block, the system variables, the read-text table, a
// system extra area and a tail area). The save layer writes both to storage as they
// are and hands loaded files back through the accept entries, which take a file only
// when it has exactly the layout computed here; every accessor uses that layout, never
// the header words of a file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvStateSnapshot.h"

// Game image header words (little-endian u32 at these offsets).
enum : uint32_t {
    kAdvGameTotalSize = 4,
    kAdvGameExtraSize = 8,
    kAdvGameStateSize = 12,
    kAdvGameExtraOffset = 16,
    kAdvGameStateOffset = 20,
    kAdvGameSwitchCount = 24,
    kAdvGameParamCount = 28,
    kAdvGameSystemSwitchCount = 32,
    kAdvGameSystemParamCount = 36,
    kAdvGameHeaderSize = 40,
};

// System image header words.
enum : uint32_t {
    kAdvSystemTotalSize = 4,
    kAdvSystemVariableSize = 8,
    kAdvSystemTableSize = 12,
    kAdvSystemExtraSize = 16,
    kAdvSystemTailSize = 20,
    kAdvSystemVariableOffset = 24,
    kAdvSystemTableOffset = 28,
    kAdvSystemExtraOffset = 32,
    kAdvSystemTailOffset = 36,
    kAdvSystemSwitchCount = 40,
    kAdvSystemParamCount = 44,
    kAdvSystemEntryCount = 48,
    kAdvSystemConfigOffset = 52,
    kAdvSystemConfigSize = 440,
    kAdvSystemHeaderSize = 492,  // header and configuration block
};

// One read-text entry (72 bytes).
enum : uint32_t {
    kAdvReadScriptId = 0,    // u32; 0 in a free entry
    kAdvReadLabel = 4,       // 60 characters
    kAdvReadSecondKey = 64,  // u8, always 0 here
    kAdvReadTextBlock = 65,  // u8, the first key byte
    kAdvReadPage = 66,       // u16: the highest page read
    kAdvReadChoices = 68,    // u16: the choice bits
    kAdvReadEntrySize = 72,
};

// Bytes of a variable block: the switch words (at least one) and the parameters.
uint64_t AdvVariableBlockSize(uint32_t switchCount, uint32_t paramCount);

// The game image's layout; every size and offset of its header.
struct AdvGameSaveLayout {
    uint32_t totalSize;
    uint32_t extraSize;
    uint32_t stateSize;
    uint32_t extraOffset;
    uint32_t stateOffset;
    uint32_t gameSwitchCount;
    uint32_t gameParamCount;
    uint32_t systemSwitchCount;
    uint32_t systemParamCount;
    uint32_t gameBlockSize;    // inside the state area at byte 28308
    uint32_t systemBlockSize;  // after it
};

struct AdvSystemSaveLayout {
    uint32_t totalSize;
    uint32_t variableSize;
    uint32_t tableSize;
    uint32_t extraSize;
    uint32_t tailSize;
    uint32_t variableOffset;
    uint32_t tableOffset;
    uint32_t extraOffset;
    uint32_t tailOffset;
    uint32_t switchCount;
    uint32_t paramCount;
    uint32_t entryCount;
};

// The layouts from the counts; false when a size does not fit 32 bits.
bool advSaveComputeGameLayout(uint32_t extraSize, uint32_t gameSwitches, uint32_t gameParams,
                              uint32_t systemSwitches, uint32_t systemParams,
                              AdvGameSaveLayout* layout);
bool advSaveComputeSystemLayout(uint32_t extraSize, uint32_t tailSize, uint32_t systemSwitches,
                                uint32_t systemParams, uint32_t entryCount,
                                AdvSystemSaveLayout* layout);

// Compute the layout, allocate the image from the resource heap under its name
// ("SaveData_Game", "SaveData_System"), clear it and write its header. False (with the
// debug message) when the layout or the allocation fails.
bool advSaveCreateGameData(uint32_t extraSize, uint32_t gameSwitches, uint32_t gameParams,
                           uint32_t systemSwitches, uint32_t systemParams);
bool advSaveCreateSystemData(uint32_t extraSize, uint32_t tailSize, uint32_t systemSwitches,
                             uint32_t systemParams, uint32_t entryCount);
// The layouts of the images made, or null before.
const AdvGameSaveLayout* advSaveGetGameLayout();
const AdvSystemSaveLayout* advSaveGetSystemLayout();

// The image and its total size (null and 0 before creation); the save layer copies it
// out for saving.
uint8_t* advSaveGetGameData(uint32_t* size);
uint8_t* advSaveGetSystemData(uint32_t* size);
// A loaded file becomes the image only when its size and every header word equal the
// computed layout; false otherwise (the image stays as it was).
bool advSaveAcceptGameData(const void* bytes, size_t size);
bool advSaveAcceptSystemData(const void* bytes, size_t size);

// Areas inside the images, null before creation.
uint8_t* advSaveGetGameExtra();
uint8_t* advSaveGetSystemExtra();
uint8_t* advSaveGetConfig();
AdvStateSnapshot* advSaveGetGameState();
uint8_t* advSaveGetSystemVariables();
// Copies a complete state area into the game image.
void advSaveStoreGameState(const AdvStateSnapshot* state);
// Zeroes the state area and sends host event 1 (game variables to their defaults).
void advSaveClearGameState();
// Bytes of the state area (the snapshot size), 0 before the game image exists.
uint32_t advSaveGetGameStateSize();
// The game variables (from the state area) and the system variables into the variable
// area of a snapshot; nothing for a snapshot smaller than the state area.
void advSaveCopyVariables(AdvStateSnapshot* snapshot, size_t snapshotSize);
// Copies a backlog line into a snapshot of the state area's size or more: the quick
// save, a load, or the state area itself (a save image's game state). A line that
// carries no variables (the system line written after a quick load, a backlog jump or a
// restored novel page, before the replayed page writes its own) would load with every
// switch and parameter at 0: the copy takes the current variables instead.
void advSaveCopyBackLogLine(AdvStateSnapshot* to, size_t toSize, AdvStateSnapshot* line);

// The read-text table. An entry is a pointer to its 72 bytes inside the system image.
uint8_t* searchAdvDataScriptFile(uint32_t scriptId, const char* name, uint8_t keyByte,
                                 uint8_t secondKey, bool claim);
bool advSaveCheckReadFlag(uint32_t scriptId, const char* name, uint8_t keyByte, uint8_t secondKey,
                          uint32_t page);
void advSaveSetReadFlag(uint32_t scriptId, const char* name, uint8_t keyByte, uint8_t secondKey,
                        uint32_t page);
// With the novel process's text-block number as key byte and second key byte 0.
void advSaveMarkPageRead(uint32_t scriptId, const char* name, uint32_t page);
// The choice bits of the current script position's entry.
bool advSaveCheckSelectFlag(uint32_t bits);
void advSaveSetSelectFlag(uint32_t bits);

// Writes the total-size word (word 1) of an image header; nothing for a null header.
void advSaveSetTotalSize(uint8_t* header, uint32_t size);
