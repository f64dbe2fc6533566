// Stand-in for the in-scene glossary pop-up until it lands: a task that does nothing
// and ends when it is closed.
#pragma once

#include "SystemLayer/highend/zel/TaskManager.h"

// The "AdvUiDictionaryPopUp" task under the parent (the work root when null).
Task* advUiDictPopUpCreate(Task* parent);
// Puts the pop-up into its closing state; it ends by itself.
void advUiDictPopUpClose(Task* popUp);
// True while its detail window is open or it has a child task.
bool advUiDictPopUpIsBusy(Task* popUp);
void advUiDictPopUpSetActive(Task* popUp, bool active);
