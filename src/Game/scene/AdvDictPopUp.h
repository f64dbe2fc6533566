// The glossary words of the scene: the task "AdvDictionaryPopUp" keeps the words that
// the current page announces (in the order the script added them) and two tables of word
// ids, the ones the player already knows and the ones shown so far. Scripts add words
// through the host's glossary command, the page flush records them as shown and tells
// the host, the text windows wrap them in colour tags, and the in-scene pop-up reads the
// list. The list holds one page's words: the novel process clears it when a page ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

constexpr uint32_t kAdvDictIdCount = 512;
constexpr size_t kAdvDictNameSize = 256;  // 255 characters and a terminator
constexpr size_t kAdvDictMarkBufferSize = 4096;
constexpr size_t kAdvDictMarkLimit = 4095;  // the running total that stops appending
// The colour slots the talk windows mark with: back to 7, glossary words in 10.
constexpr int32_t kAdvDictTalkNormalColor = 7;
constexpr int32_t kAdvDictTalkWordColor = 10;

// The "AdvDictionaryPopUp" task (the "gtfWork" root when the parent is null).
Task* advDictionaryPopUpCreate(Task* parent, uint32_t id);
// Adds a word unless it is listed already: a word with the same id and, when a name is
// given, the same name and (number below 1, or the same number). Nothing for id 0 or
// without the task. A number below 1 becomes the stored name's length.
void advDictAddWord(int32_t id, const char* name, int32_t number);
// The i-th word of the list; false past the end. The name stays valid until the list
// is cleared.
bool advDictGetWord(uint32_t i, int32_t* id, const char** name, int32_t* number);
void advDictClearWords();
// The id (its low 16 bits) is in the known or the shown table; a free entry is id 0.
bool advDictIsWordListed(int32_t id);
void advDictSetKnownIds(const uint16_t* ids);  // 512 ids
void advDictSetShownIds(const uint16_t* ids);  // 512 ids
void advDictGetShownIds(uint16_t* ids);        // 512 ids
// Page flush: every listed word is stored in the shown table (the first free entry,
// nothing when it is full) and reported to the host, stored or not.
void advDictShowPending();
// The text with the listed words wrapped in "#Color[glossary]" ... "#Color[normal]".
// Each word is searched after the previous one, in list order; a word not found stops
// the marking. Appends stop once the running total would reach 4095 characters; the
// result is cut to size - 1 bytes on a character boundary and always terminated.
void advDictMarkWords(const char* text, int32_t normal, int32_t glossary, char* out, size_t size);
