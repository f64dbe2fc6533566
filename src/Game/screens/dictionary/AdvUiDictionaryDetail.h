// The page of one glossary word: its name, its explanation and its picture on a panel
// over the screen. It comes in two forms that share one work and one step: a task with
// its own draw task (the glossary screen's child) and a window of the window system
// (the in-scene pop-up's). Both keep a cache of the pictures of the words the owner may
// step to, read in the background, so a step shows its picture without waiting.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvUtility.h"
#include "Game/scene/AdvTextItem.h"
#include "SystemLayer/highend/zel/AdvShared.h"

struct GptTexture;
struct Task;
struct WindowRecord;

// One cached picture: its number and the read of its file.
struct DictPictureNode {
    AdvListNode link;
    uint16_t number;
    uintptr_t request;  // set while the read is pending
    AdvResourceRecord file;
};

struct DictDetailWork {
    Task* draw;  // task form only
    GptTexture* parts;
    EaseCurve dim;  // the black behind the panel, at half strength
    float dimValue;
    AdvList cache;  // of DictPictureNode
    uint8_t cacheCategory;
    uint16_t wordId;  // 0: none
    uint16_t pictureShown;
    GptTexture* picture;
    AdvTextItem name;
    AdvTextItem explain;
    uint32_t flags;  // bit 0: visible
    EaseCurve panel;
    float panelValue;
    uint32_t state;  // 0..7
};

constexpr uint32_t kDictDetailVisible = 0x1;
constexpr uint32_t kDictDetailShown = 5;  // the state that waits for cancel

// "/DICTIONARY/IMAGE/%03u.tid" with the number, cut to the buffer.
void advUiDictDetailPicturePath(char* out, size_t size, uint32_t number);

// ---- Task form ----
// The "AdvUiDictionaryDetail" task under the parent (the work root when null); the word
// id is kept only when the table has a record for it.
Task* AdvUiDictionaryDetail(Task* parent, uint32_t kind, int32_t drawPriority, uint32_t wordId);
// True while the view is still loading (state below 5); false for a missing task.
bool advUiDictDetailIsBusy(Task* task);
// Shows another word: the view loads it again from state 1.
void advUiDictDetailSetWord(Task* task, uint32_t wordId);
// Rebuilds the cache for the record's category when it holds another one: the record's
// own picture first, then every picture of the category in table order.
void advUiDictDetailCachePictures(Task* task, const void* record);
DictDetailWork* advUiDictDetailGetWork(Task* task);

// ---- Window form ----
WindowRecord* advUiDictDetailWindowOpen(const void* record);
void advUiDictDetailWindowAddPicture(WindowRecord* window, const void* record);
void advUiDictDetailWindowSetWord(WindowRecord* window, const void* record);
void advUiDictDetailWindowSetActive(WindowRecord* window, bool on);
bool advUiDictDetailWindowIsBusy(WindowRecord* window);
uint32_t advUiDictDetailWndProc(WindowRecord* window, uint32_t message, uint32_t a, uintptr_t b);
