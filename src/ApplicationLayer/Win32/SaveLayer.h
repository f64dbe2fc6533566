// The save layer: what the game's screens call to save and load. Tasks load or
// save the game data through the save/load list dialog, a boot task loads the
// system data (asking the first-run questions when there is none) and a later
// task saves it, a routine loads the newest game save for the title's resume, and
// the language code picks the save folders, archives and texts. All of it runs on
// the main thread; the file work is the save-data utility's.
#pragma once

#include "DeviceLayer/SaveLanguage.h"

#include <cstddef>
#include <cstdint>

#include "ApplicationLayer/Win32/SaveDataUtility.h"

struct Task;

// The novel engine's save images as the save layer sees them. The game installs
// them at start-up (the application floor cannot call up into the game); until then the
// layer has no image, and a load or save of one does nothing.
struct SlSaveImages {
    // The image and its size, null without one.
    uint8_t* (*gameData)(uint32_t* size);
    uint8_t* (*systemData)(uint32_t* size);
    // Take a loaded file into the image; false, the image unchanged, when it is not
    // one of the image's layout.
    bool (*acceptGameData)(const void* bytes, size_t size);
    bool (*acceptSystemData)(const void* bytes, size_t size);
    // Configuration bytes of the system image, 0..100: music, sound effects, movie.
    uint32_t (*bgmVolume)();
    uint32_t (*seVolume)();
    uint32_t (*movieVolume)();
};
// Null removes them.
void SlSetSaveImages(const SlSaveImages* images);

// The language code and the downloadable-script flag: DeviceLayer/SaveLanguage.h.

// Utility-task modes.
constexpr int32_t kSmpModeDialogLoad = 3;
constexpr int32_t kSmpModeDialogSave = 4;

// Starts the list-dialog run of the given mode (ignored while one runs): kind 0
// "SaveData" with 21 slots, kind 1 "SDataBP" with 42. The extra word is not used.
void smpSaveDataUtility(int32_t mode, int32_t startSlot, int32_t kind, int32_t extra);
// True until the running utility task has ended.
bool smpSaveDataUtilityIsRunning();

// The game-data tasks. The second argument is both the task's kind and its
// priority; a null parent puts the task at the root.
Task* SlGameDataLoad(Task* parent, int32_t kind);
// The title gets one blank appended; with language 1 every '@' of the detail
// becomes '"'.
Task* SlGameDataSave(Task* parent, int32_t kind, const SaveText* text);
// True until the task has finished (false for a null task).
bool SlGameDataIsBusy(Task* task);
// 0 while running; load: 1 nothing chosen, 2 failed, 3 loaded; save: 1 done
// (also when cancelled), 2 failed; 1 for a null task. A save that was not written
// first shows SlSaveFailedText (and says so on standard error); its result follows.
int32_t SlGameDataGetResult(Task* task);
uint8_t SlGameDataGetFlag(Task* task);

// The system-data tasks: the boot sequence and the later save. The save waits for
// its write: written, it shows "saved" (system text 29); not written, it shows
// SlSaveFailedText instead (and says so on standard error), the files keeping their
// old bytes. Either message stays a second at least before the task ends.
Task* SlSystemDataLoad(Task* parent, int32_t kind);
Task* SlSystemDataSave(Task* parent, int32_t kind);
// True until the task has reached its final state (false for a null task).
bool SlSystemDataIsBusy(Task* task);
// The save's result once it is no longer busy: kSaveResultOk, or the failure code of
// its write; kSaveResultOk for a null task.
int32_t SlSystemDataGetResult(Task* task);
// The message of a save that could not be written, in the current language: the
// string lists hold none, so the layer has its own.
const char* SlSaveFailedText();
// Starts saving the system image without a task and without waiting.
void SlSystemDataWrite();
// Reads the system data on the calling thread (the one wait on the main thread)
// and takes it into the system image when a whole valid pair was read; the
// load's result.
int32_t SlSystemDataRead();

// Starts loading the newest valid game slot (1 to 50) into the newest-game
// buffer; false when no slot is valid or the load cannot start. The caller polls
// the direct utility.
bool SlLoadNewestGameData();
// The newest-game buffer (the game image's size) and the slot it was loaded from
// (-1 before a load).
const uint8_t* SlNewestGameData(uint32_t* size);
int32_t SlNewestGameDataSlot();

// Failed system-data writes after which the boot gives up saving for this run.
constexpr int32_t kSlSystemWriteTries = 3;
