// The menu a player opens during a scene: save, load, glossary, status, record,
// options and return to the title, laid out on a slant over a dimmed backdrop. Each
// entry opens its screen or dialog as the menu's own child task; the menu ends with one
// of four results, which the interface reads and then destroys the menu.
#pragma once

#include <cstdint>

#include "Game/screens/records/UiRecord.h"
#include "SystemLayer/highend/zel/Easing.h"

struct GptTexture;
struct Task;
struct WindowRecord;

constexpr uint32_t kAdvUiMenuEntries = 7;

enum : uint32_t {
    kAdvUiMenuSave = 0,
    kAdvUiMenuLoad = 1,
    kAdvUiMenuDictionary = 2,
    kAdvUiMenuStatus = 3,
    kAdvUiMenuRecord = 4,
    kAdvUiMenuOptions = 5,
    kAdvUiMenuTitle = 6,
};

// Results: 0 while open.
enum : int32_t {
    kAdvUiMenuClosed = 1,
    kAdvUiMenuLoaded = 2,
    kAdvUiMenuToTitle = 3,
    kAdvUiMenuChapter = 4,
};

// Restriction bits of the scene that grey entries.
constexpr uint32_t kAdvRestrictMenuStatus = 0x4000;
constexpr uint32_t kAdvRestrictMenuRecord = 0x2000;

struct AdvUiMenuCurve {
    EaseCurve curve;
    float value;
};

struct AdvUiMenuPicture {
    int16_t u, v, width, height;
};

struct AdvUiMenuEntry {
    AdvUiMenuPicture cursor;  // drawn for the cursor's entry
    AdvUiMenuPicture other;
    int16_t x, y;  // top centre after the entrance
    int16_t hitWidth, hitHeight;
    uint32_t flags;  // bit 0 greyed
    AdvUiMenuCurve px, py, alpha, delay;
    uint32_t id;
};

struct AdvUiMenuWork {
    Task* task;
    Task* drawBack;
    Task* drawFront;
    int32_t savedStickMode;
    uint8_t restoreStick;
    WindowRecord* confirmation;
    GptTexture* backdrop;  // "/SAVELOAD_BG.tid"
    AdvUiMenuCurve backdropAlpha;
    // The panel.
    AdvUiMenuCurve dim, panelOffset, panelAlpha;
    float panelDelay;
    uint8_t panelVisible;
    // The entries.
    AdvUiMenuEntry entries[kAdvUiMenuEntries];
    uint32_t count;
    uint32_t cursor;
    AdvUiMenuCurve listAlpha;
    float listDelay;
    uint32_t listFlags;  // bit 0 visible
    // The mouse.
    float moveX, moveY, mouseX, mouseY;
    uint8_t mouseUsed, mouseTap;
    uint8_t moveKnown;  // moveX/moveY hold a position the pointer was seen at
    AdvUiMenuCurve fade;
    float fadeColour[3];
    UiRecordChoice recordChoice;
    int32_t recordResult;
    int32_t result;
    uint32_t step;  // 0..7
};

// The "AdvUiMenu" task under the parent (the work root when null) with that kind word.
Task* advUiMenuCreate(Task* parent, uint32_t kind);
AdvUiMenuWork* advUiMenuGetWork(Task* menu);
// 0 while the menu runs, then its result; 1 for a missing task or work.
int32_t advUiMenuGetResult(Task* menu);
// The result, carrying out a chosen chapter jump first: 1 when the record screen did
// not choose or the chapter has no script.
int32_t advUiMenuApplyResult(Task* menu);
// The greyed flag of each entry as the scene's restriction word and the variables
// give it.
bool advUiMenuEntryGreyed(uint32_t id);
