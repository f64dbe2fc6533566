// The record screen's pages as its root drives them: the character plates, the scene
// list, the synopsis and the two feeling choices. Each is a child task of the root
// without a draw task of its own; the root polls its result word and draws it.
#pragma once

#include <cstdint>

#include "DeviceLayer/MkPad.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

struct AdvTextParam;
struct UiRecordChoice;

// The pages' text: colour 7, the font of the running language, lines 7 pixels closer;
// English left-aligned at 48 pixels, the vertical layout top-aligned at verticalSize.
void uiRecordPageTextStyle(AdvTextParam* param, int32_t verticalSize);

// What every page does alike. A page woken again starts with its result cleared; true
// when the page went to sleep (nothing without a result word).
inline bool uiRecordPageSetActive(Task* task, int32_t* result, bool active) {
    if (result == nullptr) return false;
    if (active) {
        ActivateTask(task);
        *result = 0;
        return false;
    }
    DeactivateTask(task);
    return true;
}
// A fresh cancel press: the cancel sound, and the page's result -1.
inline bool uiRecordPageCancelled(const MkPadState* pad, int32_t* result) {
    if (!pad->IsTriggered(MkPadCancelMask)) return false;
    wndPlaySe(2);
    *result = -1;
    return true;
}

// ---- Character plates ----
Task* UiRecordCharaTable(Task* parent, uint32_t kind, int32_t drawPriority);
// The result word (-1 without task or work); writes the cursor plate's character.
int32_t uiRecordCharaTableGetResult(Task* task, UiRecordChoice* choice);
// True while the plates load.
bool uiRecordCharaTableIsBusy(Task* task);
// Inactive: deactivated and stepped once more; active again: the result cleared.
void uiRecordCharaTableSetActive(Task* task, bool active);
void uiRecordCharaTableSetCursor(Task* task, uint32_t character);
void uiRecordCharaTableDraw(Task* task, float alpha);

// ---- Synopsis ----
void UiRecordSynopsisTable(Task* parent, uint32_t kind, int32_t drawPriority, uint32_t sceneId);
// The result word (-1 without task or work); writes the shown scene and its group.
int32_t uiRecordSynopsisGetResult(Task* task, UiRecordChoice* choice);
void uiRecordSynopsisSetActive(Task* task, bool active);
void uiRecordSynopsisDraw(Task* task, float alpha);

// ---- Scene list ----
bool UiRecordTable(Task* parent, uint32_t kind, int32_t drawPriority, uint32_t character);
// The result word (-1 without task or work); writes the chosen scene id.
int32_t uiRecordTableGetResult(Task* task, UiRecordChoice* choice);
void uiRecordTableSetActive(Task* task, bool active);
void uiRecordTableSelectScene(Task* task, uint32_t sceneId);
void uiRecordTableDraw(Task* task, float alpha);

// ---- Feeling choices ----
Task* uiRecordFeelingCreateGauge1(Task* parent, uint32_t kind, int32_t drawPriority);
Task* uiRecordFeelingCreateGauge2(Task* parent, uint32_t kind, int32_t drawPriority);
// The result word (-1 without task or work); writes the chosen option into the
// choice's first (gauge 1) or second (gauge 2) feeling choice.
int32_t uiRecordFeelingGetResult(Task* task, UiRecordChoice* choice);
bool uiRecordFeelingIsLoading(Task* task);
void uiRecordFeelingSetActive(Task* task, bool active);
void uiRecordFeelingDraw(Task* task, float alpha);
