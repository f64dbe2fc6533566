// The task manager: every piece of game logic is a named task in one tree whose
// callback is called once per frame. Siblings stand in descending priority, so the
// order in which logic runs within a frame is fixed by the priorities creators choose.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/Win32.h"

struct Task;
struct TaskManager;

// Messages sent to a task's callback.
enum : uint32_t {
    kTaskMsgCreate = 0,  // inside CreateTask; result 1 kills the new task at once
    kTaskMsgKill = 1,    // when the task dies; result ignored
    kTaskMsgStep = 2,    // once per pass; see the step results below
};

// Results of the step message.
enum : uint32_t {
    kTaskStepWalkChildren = 0,  // go on and walk the children now
    kTaskStepKill = 1,          // kill this task (children first)
    kTaskStepSkipChildren = 2,  // any other value: stay, but do not walk the children this pass
};

// Task flags.
enum : uint32_t {
    kTaskFlagActive = 1,
    kTaskFlagStepped = 2,         // stepped in this pass; also set at creation
    kTaskFlagChildrenWalked = 4,  // children walked in this pass
    kTaskFlagKilled = 8,          // unlinked, waiting in the dead list
    kTaskFlagNoCreateMsg = 16,
    kTaskFlagNoKillMsg = 32,
};

// Creation options.
enum : uint32_t {
    kTaskOptInactive = 1,
    kTaskOptRefuseDuplicate = 2,  // same callback, kind, priority (and name, if given) under the parent
    kTaskOptBeforeEqual = 4,      // insert before siblings of equal priority
    kTaskOptNoCreateMsg = 8,
    kTaskOptNoKillMsg = 16,
};

using TaskCallback = uint32_t (*)(TaskManager* manager, uint32_t message, Task* task);

struct Task {
    TaskManager* manager;
    Task* prev;  // the first task of a sibling list points to itself; null marks a free slot
    Task* next;  // null at the end of the list; links the dead list once killed
    Task* parent;
    Task* firstChild;
    uint32_t flags;
    uint32_t kind;
    int32_t priority;
    TaskCallback callback;
    uintptr_t userData;
};

constexpr size_t kTaskNameSize = 24;  // 23 characters and a terminator
constexpr uint32_t kTaskPoolCapacity = 512;

struct TaskManager {
    Task* rootHead;
    Task* deadHead;
    Task* tasks;
    char (*names)[kTaskNameSize];
    CRITICAL_SECTION* lock;
    uint32_t capacity;
    uint32_t bytesPerTask;
};

// The process-wide record that CreateTaskManager fills.
struct TaskSystem {
    TaskManager manager;
    Task* workRoot;    // "gtfWork": everything in the system is created below it
    Task* renderRoot;  // "gtfRender"
};

constexpr uint32_t kTaskKindRootGroup = 80000;

extern TaskSystem gTaskSystem;

// 0 on success; -1 when the manager exists already or its pool or a root task cannot be made.
int32_t CreateTaskManager(TaskSystem* system);
// Releases the pool of a manager made by CreateTaskManager; the record can be made again.
void DestroyTaskManager(TaskSystem* system);

Task* CreateTask(TaskManager* manager, Task* parent, uint32_t options, const char* name,
                 uint32_t kind, int32_t priority, TaskCallback callback, uintptr_t userData);
void KillTask(TaskManager* manager, Task* task);
bool RunTasks(TaskManager* manager, Task* task, uint32_t message);

void ActivateTask(Task* task);
void DeactivateTask(Task* task);
bool SetTaskPriority(TaskManager* manager, Task* task, int32_t priority);
bool SetTaskKind(Task* task, uint32_t kind);

const char* GetTaskName(TaskManager* manager, Task* task);
uint32_t GetTaskKind(Task* task);
int32_t GetTaskPriority(Task* task);
uintptr_t GetTaskUserData(Task* task);
void SetTaskUserData(Task* task, uintptr_t value);
// 0 null task, 1 free slot, 4 active, 2 inactive with a callback, 3 inactive without one.
uint32_t GetTaskState(Task* task);
uint32_t CountChildTasks(TaskManager* manager, Task* task);
Task* GetChildTask(TaskManager* manager, Task* task, uint32_t n);

// The same calls on the process-wide manager of gTaskSystem.
Task* CreateTask(Task* parent, uint32_t options, const char* name, uint32_t kind,
                 int32_t priority, TaskCallback callback, uintptr_t userData);
void KillTask(Task* task);
const char* GetTaskName(Task* task);
uint32_t CountChildTasks(Task* task);
Task* GetChildTask(Task* task, uint32_t n);
