/*
 * Tests a task manager by giving its tasks a callback that writes each message it receives to a
 * log, then comparing that log with the expected order. The fixture owns one task system; Make
 * ties a task to a Behaviour, Frame walks the whole tree once with the step message, and TakeLog
 * hands over what was logged since the last take. Kill messages arrive inside KillTask, but a dead
 * task's slot becomes free only during a later walk, or at the end of the one in progress. Several
 * tests therefore run a Frame between killing a task and checking its state.
 */
#include "SystemLayer/highend/zel/TaskManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What a test task does, carried in its user data.
struct Behaviour {
    // Filled in by Make; a test that calls CreateTask directly with Logged must set it itself.
    std::vector<std::string>* log = nullptr;
    // Answer to the create message: 0 keeps the task, 1 refuses it.
    uint32_t onCreate = 0;
    uint32_t onStep = kTaskStepWalkChildren;
    Task* killOnStep = nullptr;  // a task this one kills when stepped
};

// Returns an owned string, so log entries stay comparable after the task's slot is reused.
std::string NameOf(TaskManager* manager, Task* task) {
    return GetTaskName(manager, task);
}

uint32_t Logged(TaskManager* manager, uint32_t message, Task* task) {
    auto* behaviour = reinterpret_cast<Behaviour*>(GetTaskUserData(task));
    // Indexed by the message value, so the words must stay in the order create 0, kill 1, step 2.
    static const char* const kWords[] = {"create ", "kill ", "step "};
    behaviour->log->push_back(kWords[message] + NameOf(manager, task));
    if (message == kTaskMsgCreate) return behaviour->onCreate;
    if (message == kTaskMsgStep) {
        // The step is already logged here, and the kill message re-enters this function before
        // KillTask returns, so "step a" stands before "kill b".
        if (behaviour->killOnStep) KillTask(manager, behaviour->killOnStep);
        return behaviour->onStep;
    }
    return 0;
}

class TaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateTaskManager(&system_), 0); }
    void TearDown() override { DestroyTaskManager(&system_); }

    // The task gets the address of the behaviour, not a copy, so a test can change onStep or
    // killOnStep between frames and the next step obeys it. Tasks made here have kind 1.
    Task* Make(Task* parent, const char* name, int32_t priority, Behaviour* behaviour,
               uint32_t options = 0) {
        behaviour->log = &log_;
        return CreateTask(manager(), parent, options, name, 1, priority, Logged,
                          reinterpret_cast<uintptr_t>(behaviour));
    }
    TaskManager* manager() { return &system_.manager; }
    void Frame() { RunTasks(manager(), nullptr, kTaskMsgStep); }
    // Leaves the log empty, so each expectation covers only the messages since the previous call.
    std::vector<std::string> TakeLog() { return std::exchange(log_, {}); }
    // Lists names in walk order; a null parent means the root list, which also holds gtfWork and
    // gtfRender.
    std::vector<std::string> Children(Task* parent) {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < CountChildTasks(manager(), parent); ++i)
            names.push_back(NameOf(manager(), GetChildTask(manager(), parent, i)));
        return names;
    }

    TaskSystem system_{};
    std::vector<std::string> log_;
};

using Names = std::vector<std::string>;

TEST_F(TaskManagerTest, RootsStandInPriorityOrder) {
    EXPECT_EQ(Children(nullptr), (Names{"gtfWork", "gtfRender"}));
    EXPECT_EQ(GetTaskPriority(system_.workRoot), 1);
    EXPECT_EQ(GetTaskKind(system_.renderRoot), kTaskKindRootGroup);
    // A second creation on a system already in use is refused with -1.
    EXPECT_EQ(CreateTaskManager(&system_), -1);
}

TEST_F(TaskManagerTest, FirstStepComesInTheSecondFrameAtRootAndTheThirdUnderWork) {
    Behaviour root, child;
    Make(nullptr, "root", 0, &root);
    Make(system_.workRoot, "child", 0, &child);
    EXPECT_EQ(TakeLog(), (Names{"create root", "create child"}));
    Frame();
    EXPECT_EQ(TakeLog(), Names{});
    Frame();
    EXPECT_EQ(TakeLog(), Names{"step root"});
    Frame();
    // The child comes first because gtfWork, at priority 1, is walked before "root" at 0. It
    // starts a frame later because the pass that first enters gtfWork's list only passes over it.
    EXPECT_EQ(TakeLog(), (Names{"step child", "step root"}));
}

TEST_F(TaskManagerTest, TaskCreatedDuringAPassInAListStillToBeWalkedStepsNextPass) {
    Behaviour a, late;
    Make(nullptr, "a", 5, &a);
    Frame();
    Frame();
    TakeLog();
    // Created in the root list while it is walked; it is marked as stepped already.
    struct Creator {
        static uint32_t Step(TaskManager* manager, uint32_t message, Task* task) {
            if (message == kTaskMsgStep) {
                auto* b = reinterpret_cast<Behaviour*>(GetTaskUserData(task));
                // Priority -10 places the new task behind "a" at 5, in the part of the list this
                // pass has yet to reach.
                CreateTask(manager, nullptr, 0, "late", 1, -10, Logged,
                           reinterpret_cast<uintptr_t>(b));
            }
            return kTaskStepSkipChildren;
        }
    };
    // This behaviour does not go through Make, so its log is set by hand.
    late.log = &log_;
    late.onStep = kTaskStepSkipChildren;
    Task* creator = CreateTask(manager(), nullptr, kTaskOptNoCreateMsg, "creator", 1, 9,
                               Creator::Step, reinterpret_cast<uintptr_t>(&late));
    Frame();  // creator is new: passed over
    EXPECT_EQ(TakeLog(), Names{"step a"});
    Frame();  // creator makes "late" below it in the same list
    EXPECT_EQ(TakeLog(), (Names{"create late", "step a"}));
    // Stops further "late" tasks from being made; the creator's own callback logs nothing, so its
    // kill leaves no trace in the log.
    KillTask(manager(), creator);
    Frame();
    EXPECT_EQ(TakeLog(), (Names{"step a", "step late"}));
}

TEST_F(TaskManagerTest, EqualPrioritiesKeepCreationOrderUnlessInsertedBefore) {
    Behaviour b[4];
    Make(nullptr, "one", 5, &b[0]);
    Make(nullptr, "two", 5, &b[1]);
    Make(nullptr, "three", 5, &b[2]);
    // Made last, yet it stands ahead of the three others of priority 5.
    Make(nullptr, "first", 5, &b[3], kTaskOptBeforeEqual);
    EXPECT_EQ(Children(nullptr), (Names{"first", "one", "two", "three", "gtfWork", "gtfRender"}));
}

TEST_F(TaskManagerTest, SiblingKilledDuringTheWalkRestartsWithoutRepeats) {
    Behaviour a, b, c, d;
    Task* ta = Make(nullptr, "a", 10, &a);
    Task* tb = Make(nullptr, "b", 9, &b);
    Make(nullptr, "c", 8, &c);
    Make(nullptr, "d", 7, &d);
    (void)ta;
    // Two frames take the root tasks past the pass that skips new ones, so all four step in the
    // frames under test.
    Frame();
    Frame();
    TakeLog();
    // "a" kills "b", the sibling that would run next.
    a.killOnStep = tb;
    Frame();
    EXPECT_EQ(TakeLog(), (Names{"step a", "kill b", "step c", "step d"}));
    a.killOnStep = nullptr;
    Frame();
    EXPECT_EQ(TakeLog(), (Names{"step a", "step c", "step d"}));
}

// What a probe task saw of the task in its user data, one entry a step.
std::vector<uint32_t> gProbeStates;

// Runs as a task of its own, so it reads the watched task's state in the middle of a walk, which
// the test body cannot do.
uint32_t ProbeStep(TaskManager*, uint32_t message, Task* task) {
    if (message == kTaskMsgStep)
        gProbeStates.push_back(GetTaskState(reinterpret_cast<Task*>(GetTaskUserData(task))));
    return kTaskStepSkipChildren;
}

TEST_F(TaskManagerTest, StepResultOneKillsChildrenFirstAndFreesTheSlotAfterTheWalk) {
    Behaviour parent, child, grandchild;
    Task* p = Make(nullptr, "parent", 3, &parent);
    Task* c = Make(p, "child", 0, &child);
    Make(c, "grandchild", 0, &grandchild);
    // Steps after the parent in every pass.
    gProbeStates.clear();
    ASSERT_NE(CreateTask(manager(), nullptr, kTaskOptNoCreateMsg, "probe", 1, -5, ProbeStep,
                         reinterpret_cast<uintptr_t>(p)),
              nullptr);
    Frame();
    Frame();
    Frame();
    TakeLog();
    parent.onStep = kTaskStepKill;
    // Drops the entries from the warm-up frames, so the single one left comes from the pass that
    // kills the parent.
    gProbeStates.clear();
    Frame();
    EXPECT_EQ(TakeLog(), (Names{"step parent", "kill grandchild", "kill child", "kill parent"}));
    // Killed in this pass, the slot was still occupied (not state 1, free) while the
    // walk went on.
    ASSERT_EQ(gProbeStates.size(), 1u);
    EXPECT_NE(gProbeStates[0], 1u);
    EXPECT_EQ(GetTaskState(p), 1u);
    EXPECT_EQ(NameOf(manager(), p), "parent");  // readable until the slot is reused
}

// A handle kept past the pass in which its task died names a free slot: a task
// made under it is refused, as when the pool is full, instead of taking that slot
// and becoming its own parent.
TEST_F(TaskManagerTest, AParentWhoseSlotIsFreeIsRefused) {
    Behaviour parent, child;
    Task* p = Make(system_.workRoot, "parent", 0, &parent);
    KillTask(manager(), p);
    Frame();
    ASSERT_EQ(GetTaskState(p), 1u);
    // Compare a parent that is killed but not yet swept, which still accepts a child.
    EXPECT_EQ(Make(p, "orphan", 0, &child), nullptr);
    EXPECT_EQ(GetTaskState(p), 1u);
    TakeLog();
    Frame();
    EXPECT_EQ(TakeLog(), Names{});
}

// A task its kill message makes, under the dying task.
Task* gMadeOnKill = nullptr;

uint32_t MakeChildOnKill(TaskManager* manager, uint32_t message, Task* task) {
    // The child shares this callback and gets a kill message too; without the null check each
    // dying task would make another one below it.
    if (message == kTaskMsgKill && !gMadeOnKill)
        gMadeOnKill =
            CreateTask(manager, task, kTaskOptNoCreateMsg, "late", 1, 0, MakeChildOnKill, 0);
    return 0;
}

// Tasks made while a kill message is delivered, under the dying task, die with it.
TEST_F(TaskManagerTest, ChildrenMadeByAKillMessageDieWithTheirParent) {
    gMadeOnKill = nullptr;
    // With options 0 the create message is sent as well; the callback answers it with 0, so the
    // task is kept.
    Task* p = CreateTask(manager(), system_.workRoot, 0, "maker", 1, 0, MakeChildOnKill, 0);
    ASSERT_NE(p, nullptr);
    KillTask(manager(), p);
    Frame();
    ASSERT_NE(gMadeOnKill, nullptr);
    EXPECT_EQ(GetTaskState(p), 1u);
    EXPECT_EQ(GetTaskState(gMadeOnKill), 1u);
    EXPECT_EQ(CountChildTasks(manager(), system_.workRoot), 0u);
}

TEST_F(TaskManagerTest, AChildCreatedUnderAKilledParentDiesWithItAtTheEndOfTheWalk) {
    Behaviour parent, child;
    Task* p = Make(system_.workRoot, "parent", 0, &parent);
    KillTask(manager(), p);  // the pointer stays valid until the walk ends
    Task* c = Make(p, "child", 0, &child);
    ASSERT_NE(c, nullptr);
    Frame();
    // The child is accepted and gets its create message, but the next walk kills it before it ever
    // steps.
    EXPECT_EQ(TakeLog(), (Names{"create parent", "kill parent", "create child", "kill child"}));
    EXPECT_EQ(GetTaskState(p), 1u);
    EXPECT_EQ(GetTaskState(c), 1u);
}

TEST_F(TaskManagerTest, CreateMessageAnsweringOneRefusesTheTask) {
    Behaviour refused, quiet;
    refused.onCreate = 1;
    quiet.onCreate = 1;
    EXPECT_EQ(Make(nullptr, "refused", 0, &refused), nullptr);
    // A refused task normally gets a kill message after its create message; this option suppresses
    // it, so only "create quiet" is logged.
    EXPECT_EQ(Make(nullptr, "quiet", 0, &quiet, kTaskOptNoKillMsg), nullptr);
    EXPECT_EQ(TakeLog(), (Names{"create refused", "kill refused", "create quiet"}));
    // The two left are gtfWork and gtfRender.
    EXPECT_EQ(CountChildTasks(manager(), nullptr), 2u);
}

TEST_F(TaskManagerTest, PoolExhaustionHoldsUntilTheDeadListIsSwept) {
    Behaviour b;
    b.onCreate = 0;
    // The loop ends at the first refusal, and the two root groups account for the slots missing
    // from the capacity.
    std::vector<Task*> made;
    while (Task* task =
               Make(system_.workRoot, "filler", 0, &b, kTaskOptNoCreateMsg | kTaskOptNoKillMsg))
        made.push_back(task);
    EXPECT_EQ(made.size(), kTaskPoolCapacity - 2);
    KillTask(manager(), made.back());
    EXPECT_EQ(Make(nullptr, "late", 0, &b), nullptr);  // dead, not yet free
    Frame();
    EXPECT_NE(Make(nullptr, "late", 0, &b), nullptr);
}

TEST_F(TaskManagerTest, RefuseDuplicateComparesCallbackKindPriorityAndName) {
    Behaviour b;
    ASSERT_NE(Make(nullptr, "dup", 4, &b, kTaskOptRefuseDuplicate), nullptr);
    EXPECT_EQ(Make(nullptr, "dup", 4, &b, kTaskOptRefuseDuplicate), nullptr);
    EXPECT_NE(Make(nullptr, "other", 4, &b, kTaskOptRefuseDuplicate), nullptr);
    EXPECT_NE(Make(nullptr, "dup", 3, &b, kTaskOptRefuseDuplicate), nullptr);
    // A null name matches whatever name a sibling has: kind, priority 4 and callback equal those
    // of "dup", and that is enough to refuse it.
    EXPECT_EQ(CreateTask(manager(), nullptr, kTaskOptRefuseDuplicate, nullptr, 1, 4, Logged,
                         reinterpret_cast<uintptr_t>(&b)),
              nullptr);
    // The same name, priority and callback are accepted here because only tasks under the same
    // parent are compared.
    EXPECT_NE(Make(system_.workRoot, "dup", 4, &b, kTaskOptRefuseDuplicate), nullptr);
}

TEST_F(TaskManagerTest, PriorityMovesUpBeforeEqualsAndDownAfterThem) {
    Behaviour b[4];
    Task* p = system_.workRoot;
    Make(p, "a", 5, &b[0]);
    Make(p, "b", 3, &b[1]);
    Task* c = Make(p, "c", 3, &b[2]);
    Make(p, "d", 1, &b[3]);
    // Going from 3 up to 5 puts "c" ahead of "a", which already has 5; going down to 1 next puts
    // it behind "d", which has 1.
    ASSERT_TRUE(SetTaskPriority(manager(), c, 5));
    EXPECT_EQ(Children(p), (Names{"c", "a", "b", "d"}));
    ASSERT_TRUE(SetTaskPriority(manager(), c, 1));
    EXPECT_EQ(Children(p), (Names{"a", "b", "d", "c"}));
    // Already last, so the lower priority changes nothing in the order.
    ASSERT_TRUE(SetTaskPriority(manager(), c, 0));
    EXPECT_EQ(Children(p), (Names{"a", "b", "d", "c"}));
    ASSERT_TRUE(SetTaskPriority(manager(), c, 9));
    EXPECT_EQ(Children(p), (Names{"c", "a", "b", "d"}));
    EXPECT_FALSE(SetTaskPriority(manager(), nullptr, 1));
}

TEST_F(TaskManagerTest, PriorityOfAKilledTaskOrAFreeSlotLeavesTheListsAlone) {
    Behaviour b[4];
    Task* p = system_.workRoot;
    Make(p, "a", 5, &b[0]);
    Make(p, "b", 3, &b[1]);
    Task* c = Make(p, "c", 3, &b[2]);
    Make(p, "d", 1, &b[3]);
    KillTask(manager(), c);  // still held: the slot is freed only by the next walk
    // The call still answers true, but "c" has left its parent's list and must not be linked back
    // in.
    EXPECT_TRUE(SetTaskPriority(manager(), c, 9));
    EXPECT_TRUE(SetTaskPriority(manager(), c, -9));
    EXPECT_EQ(Children(p), (Names{"a", "b", "d"}));
    Frame();
    EXPECT_EQ(GetTaskState(c), 1u);
    EXPECT_TRUE(SetTaskPriority(manager(), c, 9));
    EXPECT_EQ(Children(p), (Names{"a", "b", "d"}));
    // The freed slot must not turn up among the roots either.
    EXPECT_EQ(Children(nullptr), (Names{"gtfWork", "gtfRender"}));
}

TEST_F(TaskManagerTest, KillingASubtreeWithACallbacklessTaskEnds) {
    Behaviour parent, grandchild;
    Task* p = Make(system_.workRoot, "parent", 0, &parent);
    Task* bare = CreateTask(manager(), p, 0, "bare", 1, 0, nullptr, 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(GetTaskState(bare), 4u);
    Make(bare, "grandchild", 0, &grandchild);
    TakeLog();
    KillTask(manager(), bare);  // a task without a callback cannot be killed by itself
    EXPECT_EQ(CountChildTasks(manager(), p), 1u);
    KillTask(manager(), p);
    // The bare task dies between these two without a log entry, as it has no callback to receive
    // the message.
    EXPECT_EQ(TakeLog(), (Names{"kill grandchild", "kill parent"}));
    EXPECT_EQ(CountChildTasks(manager(), system_.workRoot), 0u);
    Frame();
    EXPECT_EQ(GetTaskState(bare), 1u);
}

TEST_F(TaskManagerTest, InactiveTasksAndTheirChildrenAreNotStepped) {
    Behaviour p, c;
    Task* parent = Make(nullptr, "p", 0, &p, kTaskOptInactive);
    Make(parent, "c", 0, &c);
    EXPECT_EQ(GetTaskState(parent), 2u);
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(TakeLog(), (Names{"create p", "create c"}));
    ActivateTask(parent);
    Frame();
    // The parent steps in the first frame after activation, but its child's list is entered for
    // the first time here, so "c" is passed over until the next frame.
    EXPECT_EQ(TakeLog(), (Names{"step p"}));
    Frame();
    EXPECT_EQ(TakeLog(), (Names{"step p", "step c"}));
}

}  // namespace
