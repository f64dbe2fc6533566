// The novel engine's one global block: everything of the engine that no task owns
// (the script positions, the save name and icon, the latest line, the chain of
// batches, the character root, the choice list, the backlog ring control, the load
// block, the sound channels and the host callbacks). It is made once at engine start
// and lives in memory only; stored state goes through the state snapshot instead.
#pragma once

#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/AdvEngineParams.h"
#include "Game/AdvHost.h"
#include "Game/AdvStateSnapshot.h"
#include "Game/scene/AdvChara.h"
#include "Game/scene/AdvSound.h"

struct SclScript;

constexpr uint32_t kAdvSaveNameChars = 256;
constexpr uint32_t kAdvLatestLineSize = 512;
constexpr uint32_t kAdvScriptPathSize = 256;  // 255 characters and a terminator

// Script load flags.
enum : uint32_t {
    kAdvScriptLoadRequested = 1,
    kAdvScriptLoaded = 2,
    kAdvScriptStarted = 4,
};

// What the script-data operations keep of the scene script.
struct AdvScriptData {
    uint32_t loadFlags;                     // kAdvScript*
    uint32_t loadStep;                      // the novel process's step word; cleared by the unload
    SclScript* scriptHandle;                // the script loader's entry, null when none
    int32_t vmThread;                       // -1 when the start failed
    uint32_t threadGeneration;              // of the thread's joint when it was started
    AdvScriptPosition next;                 // the script and label to load next
    AdvScriptPosition current;              // the position of the loaded script
    char resolvedPath[kAdvScriptPathSize];  // what the host answered for the current script
};

constexpr uint32_t kAdvSelectItemCount = 9;
constexpr uint32_t kAdvSelectTextSize = 128;
constexpr uint32_t kAdvSelectNameSize = 64;

struct AdvSelectItem {
    char text[kAdvSelectTextSize];
    int32_t value;
    uint32_t targetScriptId;
    char targetScriptName[kAdvSelectNameSize];
};

struct AdvSelectList {
    AdvSelectItem items[kAdvSelectItemCount];
    char variableName[kAdvSelectNameSize];
    uint32_t count;
    AdvSelectItem timeoutItem;
    uint32_t counter;
    uint32_t timeLimitMs;
};

constexpr int32_t kAdvBackLogCapacity = 400;

struct AdvBackLogRing {
    uint8_t* base;  // BackLog_Total: kAdvBackLogCapacity entries of entrySize bytes
    uint32_t entrySize;
    int32_t openIndex;    // -1 when none is open
    int32_t oldestIndex;  // 0 until the ring is full, then the index the next entry overwrites
    int32_t count;        // at most kAdvBackLogCapacity
    // Which entries had their variables stored (a choice or system line has none); kept
    // beside the ring, never in an entry.
    bool variablesStored[kAdvBackLogCapacity];
};

// Load kinds.
enum : uint32_t {
    kAdvLoadSlot = 0,  // a save slot or the menu
    kAdvLoadQuick = 1,
    kAdvLoadBacklogJump = 2,
};

struct AdvLoadBlock {
    uint8_t* quickSave;  // "BatchData_QuickSave"
    uint8_t* load;       // "BatchData_Load"
    uint32_t kind;
    uint32_t cueingStep;
    uint32_t cueingSubStep;
};

struct AdvEngine_GlobalData {
    AdvScriptData script;
    uint32_t saveIcon;
    char saveName[kAdvSaveNameChars];
    char latestLine[kAdvLatestLineSize];
    uint32_t tint[3];
    Batch headBatch;
    Batch tailBatch;
    Batch* currentBatch;
    int32_t batchCounter;
    int32_t waitCounter;
    int32_t pendingResult;
    AdvCharaRoot charaRoot;
    AdvSelectList select;
    AdvBackLogRing backLog;
    AdvLoadBlock loadBlock;
    AdvSoundBank sound[kAdvSoundBankCount];
    AdvHostCallbacks host;
    // The game's page hook: called by the runner with (batch, 1) at a page's flush and
    // (null, 2) at the end of a page; null when the game installs none.
    void (*pageHook)(Batch* batch, uint32_t stage);
};

// Allocates and clears the block, sets the engine's tint colour, resets the batch chain
// and creates the character pools. False (with the debug message) when the block
// cannot be allocated; a second call keeps the first block.
bool advDataMainCreateData(const AdvEngineWork* pools);
AdvEngine_GlobalData* advDataMainGetData();
