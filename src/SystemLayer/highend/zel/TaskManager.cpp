#include "SystemLayer/highend/zel/TaskManager.h"

#include <cstdlib>
#include <cstring>

TaskSystem gTaskSystem;

namespace {

constexpr size_t AlignUp(size_t value, size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// The pool is one block: the lock, then the task records, then their names.
constexpr size_t kPoolTasksOffset = AlignUp(sizeof(CRITICAL_SECTION), alignof(Task));

size_t PoolNamesOffset(uint32_t capacity) {
    return kPoolTasksOffset + sizeof(Task) * capacity;
}

uint32_t RootStep(TaskManager*, uint32_t, Task*) {
    return kTaskStepWalkChildren;
}

Task** ListHeadOf(TaskManager* manager, Task* parent) {
    return parent ? &parent->firstChild : &manager->rootHead;
}

bool IsTaskOf(TaskManager* manager, const Task* task) {
    return task >= manager->tasks && task < manager->tasks + manager->capacity;
}

void Unlink(TaskManager* manager, Task* task) {
    Task** head = ListHeadOf(manager, task->parent);
    if (*head == task) {
        *head = task->next;
        if (task->next) task->next->prev = task->next;
    } else {
        task->prev->next = task->next;
        if (task->next) task->next->prev = task->prev;
    }
    task->next = nullptr;
}

// Links the task into its parent's list before `before`, or at the end when null.
void LinkBefore(TaskManager* manager, Task* task, Task* before) {
    Task** head = ListHeadOf(manager, task->parent);
    if (!*head) {
        *head = task;
        task->prev = task;
        task->next = nullptr;
        return;
    }
    if (before == *head) {
        task->prev = task;
        task->next = before;
        before->prev = task;
        *head = task;
        return;
    }
    if (before) {
        task->prev = before->prev;
        task->next = before;
        before->prev->next = task;
        before->prev = task;
        return;
    }
    Task* last = *head;
    while (last->next)
        last = last->next;
    last->next = task;
    task->prev = last;
    task->next = nullptr;
}

// Post-order: the children (each with its own subtree) first, then the task itself.
// A child without a callback is unlinked without any message.
void KillStep(TaskManager* manager, Task* task) {
    while (task->firstChild)
        KillStep(manager, task->firstChild);
    task->flags |= kTaskFlagKilled;
    TaskCallback callback = task->callback;
    task->callback = nullptr;
    if (callback && !(task->flags & kTaskFlagNoKillMsg)) callback(manager, kTaskMsgKill, task);
    // The kill message may have created children under the dying task; they die with it.
    while (task->firstChild)
        KillStep(manager, task->firstChild);
    Unlink(manager, task);
    task->next = manager->deadHead;
    manager->deadHead = task;
}

void SweepDeadList(TaskManager* manager) {
    // A task created under a parent that was already killed in this pass hangs below
    // that dead parent, out of the tree: it would never be stepped nor killed and its
    // slot would never come back. It dies with its parent here (kill message included);
    // the kill step puts it at the head of the dead list, so the loop below frees it too.
    for (Task* dead = manager->deadHead; dead; dead = dead->next)
        while (dead->firstChild)
            KillStep(manager, dead->firstChild);
    Task* task = manager->deadHead;
    while (task) {
        Task* next = task->next;
        TaskManager* owner = task->manager;
        std::memset(task, 0, sizeof(Task));
        task->manager = owner;
        task = next;
    }
    manager->deadHead = nullptr;
}

bool IsDuplicate(TaskManager* manager, Task* parent, const char* name, uint32_t kind,
                 int32_t priority, TaskCallback callback) {
    for (Task* sibling = *ListHeadOf(manager, parent); sibling; sibling = sibling->next) {
        if (sibling->callback != callback || sibling->kind != kind || sibling->priority != priority)
            continue;
        if (name && std::strncmp(GetTaskName(manager, sibling), name, kTaskNameSize - 1) != 0)
            continue;
        return true;
    }
    return false;
}

}  // namespace

int32_t CreateTaskManager(TaskSystem* system) {
    TaskManager* manager = &system->manager;
    if (manager->tasks) return -1;

    const uint32_t capacity = kTaskPoolCapacity;
    void* block = std::calloc(1, PoolNamesOffset(capacity) + kTaskNameSize * capacity);
    if (!block) return -1;
    auto* bytes = static_cast<unsigned char*>(block);

    *manager = TaskManager{};
    manager->lock = reinterpret_cast<CRITICAL_SECTION*>(bytes);
    InitializeCriticalSection(manager->lock);
    manager->tasks = reinterpret_cast<Task*>(bytes + kPoolTasksOffset);
    manager->names = reinterpret_cast<char(*)[kTaskNameSize]>(bytes + PoolNamesOffset(capacity));
    manager->capacity = capacity;
    manager->bytesPerTask = sizeof(Task) + kTaskNameSize;
    for (uint32_t i = 0; i < capacity; ++i)
        manager->tasks[i].manager = manager;

    system->workRoot =
        CreateTask(manager, nullptr, 0, "gtfWork", kTaskKindRootGroup, 1, RootStep, 0);
    system->renderRoot =
        CreateTask(manager, nullptr, 0, "gtfRender", kTaskKindRootGroup, -1, RootStep, 0);
    if (!system->workRoot || !system->renderRoot) {
        DestroyTaskManager(system);
        return -1;
    }
    return 0;
}

void DestroyTaskManager(TaskSystem* system) {
    TaskManager* manager = &system->manager;
    if (!manager->tasks) return;
    DeleteCriticalSection(manager->lock);
    std::free(manager->lock);
    *manager = TaskManager{};
    system->workRoot = nullptr;
    system->renderRoot = nullptr;
}

Task* CreateTask(TaskManager* manager, Task* parent, uint32_t options, const char* name,
                 uint32_t kind, int32_t priority, TaskCallback callback, uintptr_t userData) {
    if (!manager || !manager->tasks) return nullptr;

    Task* task = nullptr;
    {
        CriticalSectionGuard guard(manager->lock);
        if ((options & kTaskOptRefuseDuplicate) &&
            IsDuplicate(manager, parent, name, kind, priority, callback))
            return nullptr;

        // A parent whose slot is free (a handle kept past the pass in which its task
        // died) is refused like a full pool: the new task could take that very slot
        // and become its own parent.
        if (parent && !parent->prev) return nullptr;

        uint32_t slot = 0;
        while (slot < manager->capacity && manager->tasks[slot].prev)
            ++slot;
        if (slot == manager->capacity) return nullptr;
        task = &manager->tasks[slot];

        *task = Task{};
        task->manager = manager;
        std::strncpy(manager->names[slot], name ? name : "noName", kTaskNameSize - 1);
        manager->names[slot][kTaskNameSize - 1] = '\0';
        task->kind = kind;
        task->priority = priority;
        task->callback = callback;
        task->userData = userData;
        task->parent = parent;

        // Descending priority; ties in creation order, or newest first with the option.
        const bool beforeEqual = options & kTaskOptBeforeEqual;
        Task* before = *ListHeadOf(manager, parent);
        while (before &&
               !(before->priority < priority || (beforeEqual && before->priority == priority)))
            before = before->next;
        LinkBefore(manager, task, before);

        if (options & kTaskOptNoCreateMsg) task->flags |= kTaskFlagNoCreateMsg;
        if (options & kTaskOptNoKillMsg) task->flags |= kTaskFlagNoKillMsg;
        if (!(options & kTaskOptInactive)) task->flags |= kTaskFlagActive;
        if (!callback) return task;
    }

    // Marked as stepped, so the next walk of its list passes the new task over.
    task->flags |= kTaskFlagStepped;
    if (!(task->flags & kTaskFlagNoCreateMsg) && callback(manager, kTaskMsgCreate, task) == 1) {
        CriticalSectionGuard guard(manager->lock);
        if (!(task->flags & kTaskFlagKilled)) KillStep(manager, task);
        return nullptr;
    }
    return task;
}

void KillTask(TaskManager* manager, Task* task) {
    if (!manager || !task || !task->prev || !task->callback) return;
    CriticalSectionGuard guard(manager->lock);
    KillStep(manager, task);
}

bool RunTasks(TaskManager* manager, Task* task, uint32_t message) {
    if (task) {
        if (task->flags & kTaskFlagChildrenWalked) return true;
        task->flags |= kTaskFlagChildrenWalked;
        if (!task->firstChild) return false;
    }
    if (message < kTaskMsgStep) return false;

    CriticalSectionGuard guard(manager->lock);
    Task** head = ListHeadOf(manager, task);
    Task* current = *head;
    while (current) {
        if (current->flags & kTaskFlagKilled) {
            // Killed while the walk still held it: start again; the stepped flag keeps
            // every task that already ran from running twice.
            current = *head;
            continue;
        }
        if (!(current->flags & kTaskFlagActive) || (current->flags & kTaskFlagStepped)) {
            current = current->next;
            continue;
        }
        Task* next = current->next;
        if (current->callback) {
            current->flags |= kTaskFlagStepped;
            const uint32_t result = current->callback(manager, message, current);
            if (result == kTaskStepWalkChildren) {
                RunTasks(manager, current, message);
            } else if (result == kTaskStepKill) {
                if (!(current->flags & kTaskFlagKilled)) KillStep(manager, current);
            }
        }
        current = next;
    }
    for (Task* sibling = *head; sibling; sibling = sibling->next)
        sibling->flags &= ~(kTaskFlagStepped | kTaskFlagChildrenWalked);

    if (!task) SweepDeadList(manager);
    return true;
}

void ActivateTask(Task* task) {
    if (task) task->flags |= kTaskFlagActive;
}

void DeactivateTask(Task* task) {
    if (task) task->flags &= ~kTaskFlagActive;
}

bool SetTaskPriority(TaskManager* manager, Task* task, int32_t priority) {
    if (!task) return false;
    CriticalSectionGuard guard(manager->lock);
    // A free slot or a killed task stands in no sibling list: its links are stale (a
    // killed task's next already links the dead list), so moving it would cut its old
    // siblings' list.
    if (!task->prev || (task->flags & kTaskFlagKilled)) return true;
    const int32_t old = task->priority;
    if (priority == old) return true;
    task->priority = priority;
    Task* head = *ListHeadOf(manager, task->parent);
    if (priority > old) {
        // Back past every earlier sibling of lower or equal priority.
        Task* before = task;
        while (before != head && before->prev->priority <= priority)
            before = before->prev;
        if (before != task) {
            Unlink(manager, task);
            LinkBefore(manager, task, before);
        }
    } else {
        // Forward past every later sibling of higher or equal priority.
        Task* after = task->next;
        while (after && after->priority >= priority)
            after = after->next;
        if (after != task->next) {
            Unlink(manager, task);
            LinkBefore(manager, task, after);
        }
    }
    return true;
}

bool SetTaskKind(Task* task, uint32_t kind) {
    if (!task) return false;
    task->kind = kind;
    return true;
}

const char* GetTaskName(TaskManager* manager, Task* task) {
    if (!manager || !task || !IsTaskOf(manager, task)) return "";
    return manager->names[task - manager->tasks];
}

uint32_t GetTaskKind(Task* task) {
    return task ? task->kind : 0;
}

int32_t GetTaskPriority(Task* task) {
    return task ? task->priority : 0;
}

uintptr_t GetTaskUserData(Task* task) {
    return task ? task->userData : 0;
}

void SetTaskUserData(Task* task, uintptr_t value) {
    if (task) task->userData = value;
}

uint32_t GetTaskState(Task* task) {
    if (!task) return 0;
    if (!task->prev) return 1;
    if (task->flags & kTaskFlagActive) return 4;
    return task->callback ? 2 : 3;
}

uint32_t CountChildTasks(TaskManager* manager, Task* task) {
    uint32_t count = 0;
    for (Task* child = *ListHeadOf(manager, task); child; child = child->next)
        ++count;
    return count;
}

Task* GetChildTask(TaskManager* manager, Task* task, uint32_t n) {
    Task* child = *ListHeadOf(manager, task);
    while (child && n--)
        child = child->next;
    return child;
}

Task* CreateTask(Task* parent, uint32_t options, const char* name, uint32_t kind, int32_t priority,
                 TaskCallback callback, uintptr_t userData) {
    return CreateTask(&gTaskSystem.manager, parent, options, name, kind, priority, callback,
                      userData);
}

void KillTask(Task* task) {
    KillTask(&gTaskSystem.manager, task);
}

const char* GetTaskName(Task* task) {
    return GetTaskName(&gTaskSystem.manager, task);
}

uint32_t CountChildTasks(Task* task) {
    return CountChildTasks(&gTaskSystem.manager, task);
}

Task* GetChildTask(Task* task, uint32_t n) {
    return GetChildTask(&gTaskSystem.manager, task, n);
}
