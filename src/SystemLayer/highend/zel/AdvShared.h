// Small routines that every scene manager calls many times a frame: the tween steps over
// the easing record, an intrusive doubly linked list, and the lookups by which a manager
// finds its own child tasks. They keep no state and take no locks (main thread only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "SystemLayer/highend/zel/Easing.h"
#include "SystemLayer/highend/zel/TaskManager.h"

struct Task;

// Tween steps. Times are seconds.

// A linear tween from `from` to `to`; with a duration of 0 or less it stands at `to` at once.
void EaseCurveStart(EaseCurve* curve, float from, float to, float duration);
// A linear tween from wherever the curve last stood, so a moving value turns without a jump.
void EaseCurveRetarget(EaseCurve* curve, float to, float duration);
// Advances by one frame at the device's averaged frame rate (not at all while the rate is
// not positive) and returns the value, which it also keeps in `value`. Time moves only
// while it lies within -10000..10000 s, so an idle curve's clock stops instead of overflowing.
float EaseCurveStep(EaseCurve* curve);
float EaseCurveStepBy(EaseCurve* curve, float deltaSeconds);
// Makes the curve a constant at its end value and returns that value.
float EaseCurveFinish(EaseCurve* curve);

// The intrusive list. A member record begins with its AdvListNode; the node is linked
// while its owner is set.
struct AdvList;

struct AdvListNode {
    AdvListNode* previous;
    AdvListNode* next;
    AdvList* owner;
};

struct AdvList {
    AdvListNode* head;
    AdvListNode* tail;
    uint32_t count;
};

// Appends at the tail; refuses a null node and a node that belongs to a list already.
bool LinkedListAppend(AdvList* list, AdvListNode* node);
// Unlinks the node from its list; false for a node that belongs to none.
bool LinkedListRemove(AdvListNode* node);

// Every manager's and item's work opens with its task handle: the lookups below read it
// through a `const void*`. A module states it of each work it declares with this check.
#define ADV_WORK_OPENS_WITH_TASK(Work)                                                   \
    static_assert(std::is_same_v<decltype(Work::task), Task*> && offsetof(Work, task) == 0, \
                  #Work " must open with its task handle")

// The work record a task keeps in its user data; null for a null task.
template <class Work>
Work* advTaskWork(Task* task) {
    return task != nullptr ? reinterpret_cast<Work*>(GetTaskUserData(task)) : nullptr;
}

// Child lookups. `record` is a manager's work record, whose first word is its task handle;
// children are walked in run order. Every lookup reports nothing for a null record or
// a null task handle.

// The first child whose kind word equals `kind`.
Task* advTaskFindChild(const void* record, uint32_t kind);
// That child's work (its user data).
void* advTaskFindChildWork(const void* record, uint32_t kind);
// The work of the n-th (from 0) child of that kind.
bool advTaskFindNthChildWork(const void* record, uint32_t kind, uint32_t n, void** work);
// The work of the n-th (from 0) child of that kind, or null: the process's managers are
// found this way by their ids.
void* advTaskFindChildById(const void* record, uint32_t kind, uint32_t n);
// Kills every child of the record's task (each child's own children first).
void advTaskKillChildren(const void* record);
// The work of the first child of that kind whose work begins with the text `name`. The walk
// stops at the first child without work.
void* advTaskFindChildByName(const void* record, uint32_t kind, const char* name);
// The first child whose task name is the decimal text of `number`.
Task* advTaskFindChildNamed(const void* record, int32_t number);
uint32_t CountChildTasksOf(const void* record);
