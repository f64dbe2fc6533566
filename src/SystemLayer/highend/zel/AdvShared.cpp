/*
 * Steps easing records, links and unlinks nodes of intrusive lists, and finds or kills the child
 * tasks of a manager. A tween is started or retargeted first and then stepped, each step moving
 * its clock and storing the new value in the record. The list routines keep head, tail, count and
 * each node's owner in agreement. The child lookups take the task handle from the start of a work
 * record and follow the sibling links from its first child.
 */
#include "SystemLayer/highend/zel/AdvShared.h"

#include <charconv>
#include <cstring>

#include "DeviceLayer/FrameRate.h"
#include "SystemLayer/highend/zel/TaskManager.h"

namespace {

// Bound on a curve's clock, in seconds either side of zero.
constexpr float kTimeLimit = 10000.0f;

// Copies the handle out of the record's first bytes, so any work type that opens with its task
// handle can be passed without the function knowing that type.
Task* TaskOf(const void* record) {
    if (!record) return nullptr;
    Task* task;
    std::memcpy(&task, record, sizeof task);
    return task;
}

Task* FirstChild(const void* record) {
    Task* task = TaskOf(record);
    return task ? task->firstChild : nullptr;
}

void* WorkOf(Task* task) {
    return reinterpret_cast<void*>(GetTaskUserData(task));
}

}  // namespace

void EaseCurveStart(EaseCurve* curve, float from, float to, float duration) {
    curve->type = kEaseLinear;
    curve->time = 0.0f;
    curve->extra = 0.0f;
    curve->to = to;
    // A NaN duration fails this comparison too and takes the instant branch, where from, to and
    // value all become the target.
    if (duration > 0.0f) {
        curve->from = from;
        curve->duration = duration;
        curve->value = from;
    } else {
        curve->from = to;
        curve->duration = 0.0f;
        curve->value = to;
    }
}

void EaseCurveRetarget(EaseCurve* curve, float to, float duration) {
    // The current value is passed by copy before the start overwrites the record: a curve standing
    // at 30 and retargeted to 0 over 2 s runs from 30 to 0 with its clock at zero.
    EaseCurveStart(curve, curve->value, to, duration);
}

float EaseCurveStep(EaseCurve* curve) {
    const float rate = gfxGetFrameRate();
    // At 60 frames per second the step is 1/60 s; at a rate of 0 the step is 0, yet the curve is
    // still evaluated.
    return EaseCurveStepBy(curve, rate > 0.0f ? 1.0f / rate : 0.0f);
}

float EaseCurveStepBy(EaseCurve* curve, float deltaSeconds) {
    // The limit is tested before adding, so the clock may end one step past 10000 and then stays
    // there.
    if (curve->time >= -kTimeLimit && curve->time <= kTimeLimit) curve->time += deltaSeconds;
    curve->value = EaseCurveEvaluate(curve);
    return curve->value;
}

float EaseCurveFinish(EaseCurve* curve) {
    // The end value is taken first, while the curve still has its type and range; the lines after
    // it flatten the record to that constant.
    const float end = EaseCurveEvaluateAt(curve, 1.0f);
    curve->type = kEaseLinear;
    curve->from = end;
    curve->to = end;
    curve->time = 0.0f;
    curve->duration = 0.0f;
    curve->extra = 0.0f;
    curve->value = end;
    return end;
}

bool LinkedListAppend(AdvList* list, AdvListNode* node) {
    // A sole member has no links, so the owner is what shows that it is linked; appending
    // it again would leave its old list pointing at a node it no longer owns.
    if (!list || !node || node->previous || node->next || node->owner) return false;
    if (list->tail) {
        list->tail->next = node;
        node->previous = list->tail;
    } else {
        list->head = node;
        node->previous = nullptr;
    }
    ++list->count;
    list->tail = node;
    node->owner = list;
    return true;
}

bool LinkedListRemove(AdvListNode* node) {
    if (!node || !node->owner) return false;
    AdvList* owner = node->owner;
    // A missing neighbour means the node is at that end, so the list's own head or tail moves
    // instead. Removing the sole member takes both branches and leaves head and tail null.
    if (node->previous) {
        node->previous->next = node->next;
    } else {
        owner->head = node->next;
    }
    if (node->next) {
        node->next->previous = node->previous;
    } else {
        owner->tail = node->previous;
    }
    --owner->count;
    // Cleared links and owner let the node be appended again. A caller that removes while walking
    // must read next beforehand.
    node->previous = nullptr;
    node->next = nullptr;
    node->owner = nullptr;
    return true;
}

Task* advTaskFindChild(const void* record, uint32_t kind) {
    for (Task* child = FirstChild(record); child; child = child->next) {
        if (GetTaskKind(child) == kind) return child;
    }
    return nullptr;
}

void* advTaskFindChildWork(const void* record, uint32_t kind) {
    Task* child = advTaskFindChild(record, kind);
    return child ? WorkOf(child) : nullptr;
}

bool advTaskFindNthChildWork(const void* record, uint32_t kind, uint32_t n, void** work) {
    for (Task* child = FirstChild(record); child; child = child->next) {
        if (GetTaskKind(child) != kind) continue;
        // Only children of the wanted kind count down n: with kinds 5, 7, 5, asking for kind 5 and
        // n = 1 finds the third child.
        if (n-- == 0) {
            if (work) *work = WorkOf(child);
            // A match returns true even if its work is null, a case that advTaskFindChildById
            // reports the same way as no match.
            return true;
        }
    }
    return false;
}

void* advTaskFindChildByName(const void* record, uint32_t kind, const char* name) {
    if (!name) return nullptr;
    for (Task* child = FirstChild(record); child; child = child->next) {
        void* work = WorkOf(child);
        if (!work) return nullptr;
        // The kind is compared first, so only the work of a matching child is read as
        // zero-terminated text.
        if (GetTaskKind(child) == kind && std::strcmp(static_cast<const char*>(work), name) == 0)
            return work;
    }
    return nullptr;
}

void* advTaskFindChildById(const void* record, uint32_t kind, uint32_t n) {
    void* work = nullptr;
    return advTaskFindNthChildWork(record, kind, n, &work) ? work : nullptr;
}

void advTaskKillChildren(const void* record) {
    // A kill unlinks the child (and may take siblings with it), so the walk starts
    // again from the first child after each kill; a child the kill leaves linked (a
    // task without a callback) is passed over, and the walk goes on with its sibling.
    Task* child = FirstChild(record);
    while (child) {
        KillTask(child);
        child = child->prev != nullptr && !(child->flags & kTaskFlagKilled) ? child->next
                                                                            : FirstChild(record);
    }
}

Task* advTaskFindChildNamed(const void* record, int32_t number) {
    char text[16];
    // The longest number, -2147483648, takes 11 characters. One byte is held back because to_chars
    // writes no terminator.
    const auto [end, error] = std::to_chars(text, text + sizeof text - 1, number);
    if (error != std::errc{}) return nullptr;
    *end = '\0';
    for (Task* child = FirstChild(record); child; child = child->next) {
        // The whole text must match, so 7 finds a task named "7" but not "07".
        if (std::strcmp(GetTaskName(child->manager, child), text) == 0) return child;
    }
    return nullptr;
}

uint32_t CountChildTasksOf(const void* record) {
    Task* task = TaskOf(record);
    return task ? CountChildTasks(task) : 0;
}
