// The save/load list dialog: the screen on which the player picks one of 50 save
// slots. A title window ("SAVE" or "LOAD"), a 50-row list with the date of each
// used slot and a detail window with the slot's date, title and text, laid out
// on a 960 x 544 screen. The save-data utility opens it, runs it each frame from
// its dialog callback and closes it.
#pragma once

#include <cstdint>

#include "DeviceLayer/ScreenServices.h"

constexpr int32_t kSaveListRows = 50;
// SaveListUpdate's answers besides a slot number 1..50.
constexpr int32_t kSaveListChoosing = -1;
constexpr int32_t kSaveListCancelled = -2;

// Verifies slots 1 to 50 of the prefix and opens the title, spare and list windows.
void SaveListOpen(bool save, const char* prefix = "SaveData");
// The chosen slot number, kSaveListChoosing while the player chooses, or
// kSaveListCancelled.
int32_t SaveListUpdate();
// Destroys the detail window and closes the others.
void SaveListClose();

// The slot chosen last in this run of the program, -1 before any.
int32_t SaveListLastChosen();
void SaveListResetLastChosen();
