// The save layer: what the game's screens call (through Game/AppServices.h) to save
// and load. Tasks load or save the game data through the save/load list dialog, a boot
// task loads the system data (asking the first-run questions when there is none) and a
// later task saves it, a routine loads the newest game save for the title's resume, and
// the language code picks the save folders, archives and texts. All of it runs on the
// main thread; the file work is the save-data utility's.
#pragma once

#include "DeviceLayer/SaveLanguage.h"

#include <cstddef>
#include <cstdint>

#include "ApplicationLayer/Win32/SaveDataUtility.h"
#include "Game/AppServices.h"

// The save layer's tasks and queries that the game calls (the game-data and system-data
// tasks, the newest-game load, the save images) are declared, with what each answers,
// in Game/AppServices.h; the layer fills their entries of the game's service table.
void SlFillServices(AppServices* services);

// The language code and the downloadable-script flag: DeviceLayer/SaveLanguage.h.

// Utility-task modes.
constexpr int32_t kSmpModeDialogLoad = 3;
constexpr int32_t kSmpModeDialogSave = 4;

// Starts the list-dialog run of the given mode (ignored while one runs): kind 0
// "SaveData" with 21 slots, kind 1 "SDataBP" with 42. The extra word is not used.
void smpSaveDataUtility(int32_t mode, int32_t startSlot, int32_t kind, int32_t extra);
// True until the running utility task has ended.
bool smpSaveDataUtilityIsRunning();

// The message of a save that could not be written, in the current language: the
// string lists hold none, so the layer has its own.
const char* SlSaveFailedText();
// Reads the system data on the calling thread (the one wait on the main thread)
// and takes it into the system image when a whole valid pair was read; the
// load's result.
int32_t SlSystemDataRead();

// The newest-game buffer that SlLoadNewestGameData fills (the game image's size; the
// caller polls the direct utility) and the slot it was loaded from (-1 before a load).
const uint8_t* SlNewestGameData(uint32_t* size);
int32_t SlNewestGameDataSlot();

// Failed system-data writes after which the boot gives up saving for this run.
constexpr int32_t kSlSystemWriteTries = 3;
