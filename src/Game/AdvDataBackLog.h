// The backlog: a ring of 400 state snapshots in one block. Every page of text opens
// one entry, the message executor writes the page's lines into it, and the page's
// flush closes it by capturing the whole visible state of the scene, so the backlog
// screen can list past lines and a jump can restore the scene of any of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvStateSnapshot.h"

struct AdvScriptPosition;

// Allocates BackLog_Total (400 entries) and clears the ring. False (with the debug
// message) when the block cannot be allocated.
bool advDataBackLogCreate();
// Zeroes all 400 entries; none open, oldest index 0, count 0.
void advDataBackLogClear();
// Bytes of one entry: the fixed part and the two variable blocks.
uint32_t advDataBackLogGetEntrySize();

// The open entry; with create set and none open, the next entry is opened.
AdvStateSnapshot* advDataBackLogGetEntry(bool create);
// Captures the state into the open entry and marks none open.
void advDataBackLogClose();
// The open entry, else the most recently written one; null when the ring is empty.
AdvStateSnapshot* advDataBackLogGetLatest();
// The entry at (oldest index + n) mod 400: 0 is the oldest, 399 the newest of a full ring.
AdvStateSnapshot* advDataBackLogGetRelative(int32_t n);

// Lines of one page.
void advDataBackLogAppendText(AdvStateSnapshot* entry, int32_t windowId, const char* text);
void advDataBackLogSetSlotName(AdvStateSnapshot* entry, int32_t windowId, const char* name);
void advDataBackLogSetSlotAttr(AdvStateSnapshot* entry, int32_t windowId, uint32_t attribute);
void advDataBackLogAddVoice(AdvStateSnapshot* entry, int32_t voiceId);
// The game variables (from the game state) and the system variables into the entry.
void advDataBackLogStoreVariables(AdvStateSnapshot* entry);
// The entry's variables were stored (choice and system lines have none).
bool advDataBackLogHasVariables(AdvStateSnapshot* entry);
void advDataBackLogSetFlags(AdvStateSnapshot* entry, uint32_t flags);  // ORs them in
void advDataBackLogSetWindowType(AdvStateSnapshot* entry, uint32_t windowType);
// A choice line (flags 0x62) or a system line (0x42): open, append to slot 0, close.
void advDataBackLogAddSelectLine(const char* text);
void advDataBackLogAddSystemLine(const char* text);

// Entry readers.
uint32_t advDataBackLogGetFlags(AdvStateSnapshot* entry);
uint32_t advDataBackLogGetWindowType(AdvStateSnapshot* entry);
// By window id; null when no slot has it.
const char* advDataBackLogGetSlotText(AdvStateSnapshot* entry, int32_t windowId);
const char* advDataBackLogGetSlotName(AdvStateSnapshot* entry, int32_t windowId);
uint32_t advDataBackLogGetSlotAttr(AdvStateSnapshot* entry, int32_t windowId);
// Voice id i (0..3); 0 out of range.
int32_t advDataBackLogGetVoice(AdvStateSnapshot* entry, int32_t i);
// Region entry i of the characters (0..7) or blackout layers (0..5); null out of range.
uint8_t* advDataBackLogGetChara(AdvStateSnapshot* entry, int32_t i);
uint8_t* advDataBackLogGetBlackout(AdvStateSnapshot* entry, int32_t i);
uint32_t advDataBackLogGetSaveIcon(AdvStateSnapshot* entry);
// An empty text for a null entry.
const char* advDataBackLogGetSaveName(AdvStateSnapshot* entry);
const char* advDataBackLogGetPlayerName(AdvStateSnapshot* entry, int32_t i);
// The low byte of the batch number the entry was opened in.
uint8_t advDataBackLogGetPage(AdvStateSnapshot* entry);
// The script position the entry was opened at; false for a null entry.
bool advDataBackLogGetScriptPosition(AdvStateSnapshot* entry, AdvScriptPosition* position);

// The line without its mark-up: "#" tags up to their "]" left out, "#n" a newline, at
// most 511 characters of text; with a prefix (the speaker's name) the result is
// prefix, newline, text. Always terminated within size.
void advDataBackLogMakePlainText(const char* text, const char* prefix, char* out, size_t size);
// Host text 15, then each choice text on a new line, at most 2047 characters.
void advDataSelectMakeText(char* out, size_t size);
