// Stand-in for the novel's interface container and its UI windows until they land:
// the AdvInterface task with the callbacks the engine calls, the in-game menu, the
// backlog screen, the choice menu, name entry, the glossary pop-up and the dialogs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

// Children of the interface, by task id.
enum : uint32_t {
    kAdvUiMenu = 1,
    kAdvUiBacklog = 2,
    kAdvUiSimpleWindow = 3,
    kAdvUiChoiceMenu = 5,
    kAdvUiNameEntry = 6,
    kAdvUiGlossaryPopUp = 7,
    kAdvUiMessageDialog = 16,
    kAdvUiConfirmDialog = 17,
};

// Query messages to an interface child.
enum : uint32_t {
    kAdvUiQueryBusy = 1,        // a positive answer
    kAdvUiQueryVisibility = 2,  // {visible}
    kAdvUiQueryDialog = 3,      // {0 or 1}
    kAdvUiQueryMenuResult = 5,
    kAdvUiQueryBacklog = 6,  // {result, -, entry index}
};

constexpr uint32_t kAdvUiLayoutWords = 16;
constexpr uint32_t kAdvUiConfParamWords = 34;
// Words of the default confirmation's parameter block after its two 64-byte labels.
constexpr uint32_t kAdvUiConfCancelAnswer = 32;   // the answer cancel gives; 0 ignores cancel
constexpr uint32_t kAdvUiConfInitialChoice = 33;  // 1 yes, -1 no, 0 none

struct AdvInterfaceWork {
    Task* task;
    int32_t layout[kAdvUiLayoutWords];
    void (*close)(Task* child, int32_t argument);
    Task* (*create)(uint32_t kind, intptr_t parameter);  // a number or a text
    int32_t (*query)(Task* child, uint32_t message, const int32_t* in, int32_t* out);
};

void advInterfaceCloseBacklog();
void advInterfaceClosePopUp();
void advInterfaceCloseSelect();
// The AdvInterface task.
Task* advInterfaceCreate(Task* parent, uint32_t id);
// The work of the AdvInterface task, or null.
AdvInterfaceWork* advInterfaceGetWork();
// Query 5 on the menu child.
int32_t advInterfaceMenuResult();
Task* advInterfaceOpenBacklog();
Task* advInterfaceOpenMenu();
Task* advInterfaceOpenNameEntry();
// A UI window of a kind through the create callback; the parameter is a number or,
// for the simple message window (kind 3), its text.
Task* advInterfaceOpenUi(uint32_t kind, intptr_t parameter);
// Polls an AdvCstmUiSimple task's message window: 1 when it has closed.
int32_t advCstmUiSimpleWait(Task* simple);
// Closes the window widget a UI task holds.
void advUiCloseWindow(void* uiWork);
// An AdvUiConfDefault confirmation task (34 parameter words).
Task* advUiConfDefaultCreate(Task* parent, const char* question, const int32_t* parameters);
// The parameter block the last advUiConfDefaultCreate was given (zero when none was).
const int32_t* AdvStubConfParameters();
// The answer of an AdvUiConf task, or -1.
int32_t advUiConfGetAnswer(Task* conf);
// Fills the interface's layout constants and installs the UI factory's callbacks.
void advUiFactoryInstall();
// Opens the choice menu on the choice list.
bool advUiSelectOpen();
// An AdvUiSimpleDefault message-window task.
Task* advUiSimpleDefaultCreate(Task* parent, const char* text);
