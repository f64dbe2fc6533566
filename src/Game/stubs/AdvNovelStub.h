// Stand-in for the novel page (text blocks laid out page-wise) until it lands: the
// manager's work with the layout fields and block callback that the flush reads, the
// page's text tests, and capture and restore.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvHost.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/TaskManager.h"

struct AdvNovelManageWork {
    Task* task;
    float baseX;
    float baseY;
    float columnWidth;
    float lineHeight;
    float columnGap;
    float lineGap;
    uint32_t layoutFlags;  // bit 2: no gap between blocks
    float cursorX;
    float cursorY;
    uint8_t direction;  // 0 horizontal text, 1 vertical text
    // A new text block for {existing blocks in words[0], the text at pointers[0]}.
    Task* (*createBlock)(Task* manager, AdvRequestBlock* request, void* layout);
    void* layoutBlock;
};

// The page cursor and up to 16 text blocks.
void advNovelCaptureState(AdvStateSnapshot* snapshot);
// The block with the id, or all when negative.
void advNovelDeleteBlock(int32_t id);
// The page's layout constants and its "AdvNovel-Draw" hook.
void advNovelHookDraw();
bool advNovelIsAutoWaiting();
bool advNovelIsSkipWaiting();
bool advNovelIsTextComplete();
Task* advNovelManageCreate(Task* parent, uint32_t id);
// The novel manager's work, or null.
AdvNovelManageWork* advNovelManageGetWork();
void advNovelRestoreState(AdvStateSnapshot* snapshot);
void advNovelSetBlockPos(Task* block, float x, float y);
void advNovelSetBlockSize(Task* block, float width, float height);
void advNovelSetVisible(bool visible);
void advNovelShowAllText();
void advNovelTickTimers();
