// Stand-in for the glossary pop-up of the novel until it lands: the list of words of
// the current line, the known and shown word ids, and the pop-up task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

constexpr uint32_t kAdvDictIdCount = 512;

// Adds a word to the pop-up list unless it is listed already.
void advDictAddWord(int32_t id, const char* name, int32_t number);
void advDictClearWords();
// Copies out the 512 shown ids.
void advDictGetShownIds(uint16_t* ids);
// The i-th word of the pop-up list.
bool advDictGetWord(uint32_t i, int32_t* id, const char** name, int32_t* number);
// The AdvDictionaryPopUp task.
Task* advDictionaryPopUpCreate(Task* parent, uint32_t id);
// The id is in the known or the shown table.
bool advDictIsWordListed(int32_t id);
// Loads the 512 known ids.
void advDictSetKnownIds(const uint16_t* ids);
// Loads the 512 shown ids.
void advDictSetShownIds(const uint16_t* ids);
// On a page flush: records each listed word as shown and asks for its pop-up.
void advDictShowPending();
// Rebuilds the in-scene glossary pop-up window's list from the current line's words.
void advUiDictPopUpRefill();
