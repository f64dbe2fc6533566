// The novel page: instead of talk windows the whole screen becomes a page onto which
// the message lines are written one under another (or, in vertical layout, one column
// after another from right to left), each line a text block of its own that stays until
// the page is cleared. "AdvNovelManage" holds the page layout, the page cursor (where the
// next block goes) and the blocks as child tasks; like the talk manager it drives its
// blocks through numbered events and replaceable callbacks and answers the same
// completion and wait queries, so the novel process treats both modes alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvHost.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/Easing.h"
#include "SystemLayer/highend/zel/TaskManager.h"

struct TextObject;

// The page layout: fourteen 32-bit words, stored in the state snapshot field by field.
struct AdvNovelLayout {
    uint32_t orientation;    // 0: low byte 0 horizontal lines, 1 vertical columns
    int32_t fontSlot;        // 1
    int32_t glyphHeight;     // 2
    int32_t charsPerColumn;  // 3: vertical page-end offset = chars x glyph height
    int32_t glyphSpacing;    // 4
    int32_t lineSpacing;     // 5
    uint8_t background[4];   // 6: red, green, blue, alpha, 0..255 each
    float originX, originY;  // 7, 8
    float columnWidth;       // 9: vertical
    float lineHeight;        // 10: horizontal
    float columnGap;         // 11: after a column (vertical)
    float paragraphGap;      // 12: after a paragraph (horizontal)
    uint32_t flags;          // 13: kAdvNovelShadow, kAdvNovelNoGap
};
static_assert(sizeof(AdvNovelLayout) == 56);

enum : uint32_t {
    kAdvNovelShadow = 0x1,  // layout flags: a drop shadow under the text
    kAdvNovelNoGap = 0x2,   // no gap after a block
};
enum : uint32_t {
    kAdvNovelHorizontal = 0,
    kAdvNovelVertical = 1,
};
// Page flags: the page is drawn only while both are set.
enum : uint32_t {
    kAdvNovelActive = 0x1,
    kAdvNovelVisible = 0x2,
};

// Block events.
enum : uint32_t {
    kAdvNovelDrawBlock = 1,
    kAdvNovelDrawPageEnd = 2,  // pointers[1]: the layout
    kAdvNovelShowHide = 3,     // word 0: non-zero alpha 1; zero alpha 0 and all revealed
    kAdvNovelDestroyText = 5,
    kAdvNovelTextComplete = 7,
    kAdvNovelShowAll = 8,
    kAdvNovelTickTimers = 9,
    kAdvNovelAutoWaiting = 10,
    kAdvNovelSkipWaiting = 11,
};

using AdvNovelCreateFn = Task* (*)(Task* manager, AdvRequestBlock* params,
                                   const AdvNovelLayout* layout);
using AdvNovelDestroyFn = void (*)(Task* block, uintptr_t reserved);
using AdvNovelEventFn = int32_t (*)(Task* block, uint32_t event, AdvRequestBlock* params,
                                    uintptr_t reserved);

struct AdvNovelState {
    Task* task;
    Task* drawHook;  // "AdvNovel-Draw", registered by the game; killed with the manager
    AdvNovelLayout layout;
    AdvNovelDestroyFn destroy;
    AdvNovelCreateFn create;
    AdvNovelEventFn event;
    float cursorX, cursorY;  // the sum of the sizes of the blocks placed so far
    uint32_t flags;          // kAdvNovelActive, kAdvNovelVisible
};

constexpr size_t kAdvNovelTextSize = 256;
constexpr uint32_t kAdvNovelCaptureBlocks = 16;

// One block's work (task named by the decimal block number).
struct AdvNovelBlock {
    Task* task;
    TextObject* object;            // "ADV_NOVEL_TEXT"
    char text[kAdvNovelTextSize];  // after glossary marking and name expansion
    float bounds[4];               // left, top, right, bottom as laid out
    uint8_t shadow;
    float x, y, width, height;
    float alpha;
    EaseCurve autoWait;
    EaseCurve skipWait;
};

// The engine's layout: everything 0 but the background alpha 127 and 30.0 for the
// four distances.
AdvNovelLayout advNovelDefaultLayout();
void advNovelLayoutWrite(AdvImage& image, size_t offset, const AdvNovelLayout& layout);
AdvNovelLayout advNovelLayoutRead(const AdvImage& image, size_t offset);

Task* advNovelManageCreate(Task* parent, uint32_t id);
AdvNovelState* advNovelManageGetWork();
uint32_t advNovelGetBlockCount();
Task* advNovelFindBlock(int32_t number);
AdvNovelBlock* advNovelGetBlock(Task* block);

// The default create callback: params word 0 the block number, pointers[0] the text.
Task* advNovelCreateBlock(Task* manager, AdvRequestBlock* params, const AdvNovelLayout* layout);
void advNovelDestroyDefault(Task* block, uintptr_t reserved);
int32_t advNovelEventDefault(Task* block, uint32_t event, AdvRequestBlock* params,
                             uintptr_t reserved);
// The game's block events: its own page-end marker, the rest as the default.
int32_t advNovelEventGame(Task* block, uint32_t event, AdvRequestBlock* params, uintptr_t reserved);

// The block with the number, every block for a negative number.
void advNovelDeleteBlock(int32_t number);
void advNovelSetBlockPos(Task* block, float x, float y);
void advNovelSetBlockSize(Task* block, float width, float height);
void advNovelGetBlockPos(Task* block, float* x, float* y);
// The laid-out width and height of the block's text.
void advNovelGetBlockSize(Task* block, float* width, float* height);

void advNovelSetVisible(bool show);  // event 3 to every block; flag 2 set or cleared
void advNovelSendEvent3(int32_t number, int32_t value);
void advNovelTickTimers();
void advNovelShowAllText();
bool advNovelIsTextComplete();  // true without manager or blocks
bool advNovelIsAutoWaiting();   // false without a manager
bool advNovelIsSkipWaiting();

// The wait timers of a new block, in seconds.
float advNovelAutoWaitSeconds(int32_t autoSpeed, int32_t textSpeed, int32_t glyphs);

// Draws the page (flags 1 and 2 set): the background, every block, the page-end marker
// after the last one.
void advNovelDraw();
// The game's layout values, its "AdvNovel-Draw" hook and its block events.
void advNovelHookDraw();

// The snapshot region: up to 16 blocks in child order from byte 22620, the layout at 26972.
void advNovelCaptureState(AdvStateSnapshot* snapshot);
void advNovelRestoreState(AdvStateSnapshot* snapshot);
