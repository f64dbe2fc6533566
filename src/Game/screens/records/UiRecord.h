// The record screen: the player starts the story again at a scene already reached.
// The root task "UiRecord" runs the pages over its child tasks: the character plates,
// the chosen character's scene list, up to three detail pages (the synopsis and two
// feeling choices, as the character's record info enables them) and a yes/no dialog
// that sums the choices up. On yes it closes with the choice, and its opener starts
// the story at the scene (uiRecordStartChapter). It draws the common background, the
// pages (which have no draw tasks of their own), the page tabs and a black overlay.
#pragma once

#include <cstdint>

#include "Game/scene/AdvTextItem.h"
#include "SystemLayer/highend/zel/Easing.h"

struct Task;

// The choice, copied whole to the opener.
struct UiRecordChoice {
    uint32_t sceneId;    // a scene id of the record table
    uint32_t character;  // a feeling record id: the scene group and the story's character
    uint16_t feeling1;   // 0 or 1
    uint16_t feeling2;   // 0 or 1
};

// Kind words of the root's children.
enum : uint32_t {
    kUiRecordKindResource = 1,
    kUiRecordKindTable = 2,
    kUiRecordKindSynopsis = 3,
    kUiRecordKindChara = 4,
    kUiRecordKindFeeling1 = 5,
    kUiRecordKindFeeling2 = 6,
    kUiRecordKindDialog = 7,
};

// Page bytes and page flags.
enum : uint8_t {
    kUiRecordPageNone = 0,
    kUiRecordPageSynopsis = 1,
    kUiRecordPageFeeling1 = 2,
    kUiRecordPageFeeling2 = 3,
};
enum : uint8_t {
    kUiRecordFlagSynopsis = 0x2,
    kUiRecordFlagFeeling1 = 0x4,
    kUiRecordFlagFeeling2 = 0x8,
};

// Result words.
enum : int32_t {
    kUiRecordOpen = 0,
    kUiRecordStart = 1,      // a chapter is to be started
    kUiRecordClosed = -1,    // closed without a choice
};

constexpr uint32_t kUiRecordMessageSize = 4096;
constexpr uint32_t kUiRecordLineSize = 512;

struct UiRecordWork {
    Task* draw;
    int32_t savedStickMode;
    uint8_t stickSaved;
    AdvSpriteQuad filter;
    AdvSpriteQuad panel;
    EaseCurve panelEase;
    float panelValue;
    uint8_t page;
    uint8_t pageFlags;
    char message[kUiRecordMessageSize];
    EaseCurve overlayEase;
    float overlayValue;
    float overlayColor[3];  // black
    uint32_t flags;         // kUiRecordShown
    UiRecordChoice choice;
    int32_t result;
    uint32_t state;  // 0..20
};

enum : uint32_t {
    kUiRecordShown = 0x1,
};

// Creates "UiRecord" under the parent with the kind; its draw task gets the draw
// priority. True when created.
bool UiRecord(Task* parent, uint32_t kind, int32_t drawPriority);
// -1 without a task or work; otherwise copies the choice out and answers the result.
int32_t uiRecordGetResult(Task* task, UiRecordChoice* choice);
// Starts the story at the choice's scene; false for a scene without a script entry.
bool uiRecordStartChapter(const UiRecordChoice* choice);
// Sets the character's gauges from the feeling choices and the played character.
void uiRecordApplyChoice(const UiRecordChoice* choice);
// The feeling record of the character id, or null.
const void* uiRecordFeelingFind(uint32_t character);

// The page flags the record info of a scene's group enables (kUiRecordFlag*).
uint8_t uiRecordPageFlags(uint32_t sceneId);
// Builds the dialog's message for the choice and page flags into the buffer.
void uiRecordBuildMessage(char* message, uint32_t size, const UiRecordChoice* choice,
                          uint8_t pageFlags);
// The root's work, or null (tests).
UiRecordWork* uiRecordGetWork(Task* task);
