/*
 * Checks three small helpers: easing curves, intrusive linked lists and lookups among the children
 * of a task. The curve tests set the frame rate on a recording device and step a plain struct,
 * whose time and value show what each call did. The list tests link nodes embedded in records and
 * walk the list in both directions after changes. The lookup tests build a small task tree for
 * each test under a manager task and search it through a work record that holds the task's
 * pointer.
 */
#include "SystemLayer/highend/zel/AdvShared.h"

#include <gtest/gtest.h>

#include <limits>

#include "SystemLayer/highend/zel/TaskManager.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class TweenTest : public ::testing::Test {
protected:
    // A rate of 4 frames a second makes every step a quarter second, exactly.
    void SetUp() override { SetTiming(4.0f, 15.0f); }
    void SetTiming(float rate, float delta) {
        device_.rate = rate;
        device_.delta = delta;
    }

    velmora::test::RecordingGraphicsDevice device_;
};

TEST_F(TweenTest, StartRunsLinearlyAndKeepsTheLastValue) {
    // The fields are filled with other values and a curved type, so that a field Start fails to
    // reset shows up below.
    EaseCurve curve{kEaseSineInOut, 7, 7, 3, 3, 5, 7};
    EaseCurveStart(&curve, 2.0f, 10.0f, 1.0f);
    EXPECT_EQ(curve.type, kEaseLinear);
    EXPECT_EQ(curve.time, 0.0f);
    EXPECT_EQ(curve.extra, 0.0f);
    EXPECT_EQ(curve.value, 2.0f);
    // The value runs from 2 to 10 in one second: 0.25 s gives 4, 0.5 s gives 6, and the extra
    // 0.125 s gives 7.
    EXPECT_EQ(EaseCurveStep(&curve), 4.0f);
    EXPECT_EQ(EaseCurveStep(&curve), 6.0f);
    EXPECT_EQ(curve.value, 6.0f);
    EXPECT_EQ(EaseCurveStepBy(&curve, 0.125f), 7.0f);
    // The clock runs on past the end; the value stays there.
    for (int i = 0; i < 8; ++i)
        EaseCurveStep(&curve);
    EXPECT_EQ(curve.value, 10.0f);
    // The time was 0.625 after the explicit step, and eight quarter seconds bring it to 2.625,
    // well past the duration of 1.
    EXPECT_EQ(curve.time, 2.625f);
}

TEST_F(TweenTest, StartWithoutDurationStandsAtTheEnd) {
    for (float duration : {0.0f, -1.0f}) {
        EaseCurve curve{};
        EaseCurveStart(&curve, 2.0f, 10.0f, duration);
        EXPECT_EQ(curve.value, 10.0f);
        // Both ends now hold the target, so the curve is a constant and its evaluation does not
        // depend on dividing by the zero duration.
        EXPECT_EQ(curve.from, 10.0f);
        EXPECT_EQ(curve.duration, 0.0f);
        SetTiming(0.0f, 0.0f);
        EXPECT_EQ(EaseCurveStep(&curve), 10.0f);
        // Puts the normal timing back for the second duration in the loop.
        SetTiming(4.0f, 15.0f);
    }
}

TEST_F(TweenTest, NoStepWhileTheFrameRateIsNotPositive) {
    // NaN belongs here because it compares false with everything: a test for "rate <= 0" would let
    // it through, one for "rate > 0" does not.
    for (float rate : {0.0f, -30.0f, kNaN}) {
        SetTiming(rate, 0.0f);
        EaseCurve curve{};
        EaseCurveStart(&curve, 0.0f, 8.0f, 1.0f);
        curve.time = 0.5f;
        // A stale value that the curve cannot produce shows that the step evaluates again: half of
        // the way from 0 to 8 is 4.
        curve.value = 123.0f;
        // Not moved, but evaluated again.
        EXPECT_EQ(EaseCurveStep(&curve), 4.0f) << rate;
        EXPECT_EQ(curve.time, 0.5f) << rate;
        EXPECT_EQ(curve.value, 4.0f) << rate;
    }
}

TEST_F(TweenTest, NoStepWhileTheTimeLiesOutsideItsRange) {
    struct Case {
        float time, after, value;
    };
    // The time may move from -10000 to 10000, both included. Beyond that it stands still, but the
    // value is still evaluated and held at the nearer end: 8 after the end, 0 before the start. A
    // quarter second is exactly representable at this size, so the times can be compared for
    // equality.
    const Case cases[] = {
        {10000.5f, 10000.5f, 8.0f},
        {-10000.5f, -10000.5f, 0.0f},
        {10000.0f, 10000.25f, 8.0f},  // the range is closed
        {-10000.0f, -9999.75f, 0.0f},
    };
    for (const Case& c : cases) {
        EaseCurve curve{};
        EaseCurveStart(&curve, 0.0f, 8.0f, 1.0f);
        curve.time = c.time;
        EXPECT_EQ(EaseCurveStep(&curve), c.value) << c.time;
        EXPECT_EQ(curve.time, c.after) << c.time;
    }
}

TEST_F(TweenTest, RetargetTurnsFromTheCurrentValue) {
    EaseCurve curve{};
    EaseCurveStart(&curve, 0.0f, 8.0f, 1.0f);
    EaseCurveStep(&curve);
    EaseCurveStep(&curve);
    ASSERT_EQ(curve.value, 4.0f);
    // Type and extra are changed by hand so that the retarget has something to reset.
    curve.type = kEaseSineOut;
    curve.extra = 3.0f;
    EaseCurveRetarget(&curve, -4.0f, 2.0f);
    EXPECT_EQ(curve.type, kEaseLinear);
    EXPECT_EQ(curve.from, 4.0f);
    EXPECT_EQ(curve.to, -4.0f);
    EXPECT_EQ(curve.duration, 2.0f);
    EXPECT_EQ(curve.time, 0.0f);
    EXPECT_EQ(curve.extra, 0.0f);
    // The new run goes from 4 to -4 in two seconds, so a quarter second covers an eighth of -8 and
    // gives 3.
    EXPECT_EQ(EaseCurveStep(&curve), 3.0f);
}

TEST_F(TweenTest, RetargetWithoutDurationStandsAtTheTarget) {
    EaseCurve curve{};
    EaseCurveStart(&curve, 0.0f, 8.0f, 1.0f);
    EaseCurveStep(&curve);
    EaseCurveRetarget(&curve, 5.0f, 0.0f);
    // One step had brought the value to 2; without a duration the retarget jumps straight to 5 and
    // makes both ends 5, so later steps stay there.
    EXPECT_EQ(curve.value, 5.0f);
    EXPECT_EQ(curve.from, 5.0f);
    EXPECT_EQ(curve.to, 5.0f);
    EXPECT_EQ(curve.duration, 0.0f);
    EXPECT_EQ(EaseCurveStep(&curve), 5.0f);
}

TEST_F(TweenTest, FinishMakesAConstantAtTheEnd) {
    EaseCurve curve{kEaseSineInOut, 1.0f, 9.0f, 0.3f, 2.0f, 4.0f, 2.0f};
    // Finish returns the end value whatever the curve's type and progress were, and leaves both
    // ends equal so that a further step cannot move it.
    EXPECT_EQ(EaseCurveFinish(&curve), 9.0f);
    EXPECT_EQ(curve.type, kEaseLinear);
    EXPECT_EQ(curve.from, 9.0f);
    EXPECT_EQ(curve.to, 9.0f);
    EXPECT_EQ(curve.value, 9.0f);
    EXPECT_EQ(curve.time, 0.0f);
    EXPECT_EQ(curve.duration, 0.0f);
    EXPECT_EQ(curve.extra, 0.0f);
    EXPECT_EQ(EaseCurveStep(&curve), 9.0f);
}

// A member record begins with its node.
struct Member {
    // Has to stay the first field: Walk casts a node's pointer to a Member, which works because
    // both have the same address.
    AdvListNode node;
    int id;
};

// Walks the list by its next links and again by its previous links, and compares both with each
// other and with the count. A removal that mends just one direction is caught that way. The
// backward walk inserts at the front, so both vectors come out in forward order.
std::vector<int> Walk(const AdvList& list) {
    std::vector<int> ids;
    for (AdvListNode* n = list.head; n; n = n->next)
        ids.push_back(reinterpret_cast<Member*>(n)->id);
    std::vector<int> backwards;
    for (AdvListNode* n = list.tail; n; n = n->previous)
        backwards.insert(backwards.begin(), reinterpret_cast<Member*>(n)->id);
    EXPECT_EQ(ids, backwards);
    EXPECT_EQ(ids.size(), list.count);
    return ids;
}

using Ids = std::vector<int>;

TEST(AdvListTest, AppendsInOrderAndRemovesFromAnyPlace) {
    AdvList list{};
    Member m[4] = {{{}, 0}, {{}, 1}, {{}, 2}, {{}, 3}};
    for (Member& member : m)
        ASSERT_TRUE(LinkedListAppend(&list, &member.node));
    EXPECT_EQ(Walk(list), (Ids{0, 1, 2, 3}));
    EXPECT_EQ(m[2].node.owner, &list);

    // The removals cover each position in turn: a middle node, the head, the tail and at last the
    // sole member, after which head and tail must both be null.
    EXPECT_TRUE(LinkedListRemove(&m[1].node));
    EXPECT_EQ(Walk(list), (Ids{0, 2, 3}));
    // A removed node must lose its owner and both links, which is what allows it to be appended
    // again further down.
    EXPECT_EQ(m[1].node.owner, nullptr);
    EXPECT_EQ(m[1].node.previous, nullptr);
    EXPECT_EQ(m[1].node.next, nullptr);
    EXPECT_TRUE(LinkedListRemove(&m[0].node));
    EXPECT_TRUE(LinkedListRemove(&m[3].node));
    EXPECT_EQ(Walk(list), (Ids{2}));
    EXPECT_TRUE(LinkedListRemove(&m[2].node));
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0u);

    // A removed node can be appended again.
    EXPECT_TRUE(LinkedListAppend(&list, &m[1].node));
    EXPECT_EQ(Walk(list), (Ids{1}));
}

TEST(AdvListTest, RefusesANodeThatIsAlreadyLinked) {
    AdvList list{};
    AdvList other{};
    Member m[3] = {{{}, 0}, {{}, 1}, {{}, 2}};
    for (Member& member : m)
        ASSERT_TRUE(LinkedListAppend(&list, &member.node));
    // The three nodes differ in their links: the first has no previous, the last no next, the
    // middle one has both. Each must be refused by its own list and by another one, and neither
    // list may change.
    for (Member& member : m) {
        EXPECT_FALSE(LinkedListAppend(&list, &member.node)) << member.id;
        EXPECT_FALSE(LinkedListAppend(&other, &member.node)) << member.id;
    }
    EXPECT_EQ(Walk(list), (Ids{0, 1, 2}));
    EXPECT_EQ(Walk(other), Ids{});
    EXPECT_FALSE(LinkedListAppend(&list, nullptr));

    // The sole member of a list has no links, but it is linked all the same.
    AdvList single{};
    Member alone{{}, 9};
    ASSERT_TRUE(LinkedListAppend(&single, &alone.node));
    EXPECT_FALSE(LinkedListAppend(&single, &alone.node));
    EXPECT_FALSE(LinkedListAppend(&other, &alone.node));
    EXPECT_EQ(Walk(single), (Ids{9}));
    // The owner is what still marks a sole member as linked, and the refused append to the other
    // list must not have replaced it.
    EXPECT_EQ(alone.node.owner, &single);
}

TEST(AdvListTest, RemovingAnUnlinkedNodeFails) {
    AdvList list{};
    Member linked{{}, 1};
    Member loose{{}, 2};
    ASSERT_TRUE(LinkedListAppend(&list, &linked.node));
    EXPECT_FALSE(LinkedListRemove(&loose.node));
    EXPECT_FALSE(LinkedListRemove(nullptr));
    EXPECT_EQ(Walk(list), (Ids{1}));
    ASSERT_TRUE(LinkedListRemove(&linked.node));
    // A second removal has to fail without touching the count, which is already zero.
    EXPECT_FALSE(LinkedListRemove(&linked.node));
    EXPECT_EQ(list.count, 0u);
}

uint32_t Idle(TaskManager*, uint32_t, Task*) {
    return kTaskStepWalkChildren;
}

// A manager's work record, and the work records of its items, which begin with their name.
struct ManagerWork {
    // The lookups are handed the record's address without knowing this type, so the task pointer
    // must stand at its very start.
    Task* task;
};
struct ItemWork {
    char name[16];
};

class ChildLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateTaskManager(&gTaskSystem), 0);
        manager_.task = CreateTask(gTaskSystem.workRoot, 0, "AdvTestManage", 0, 0, Idle, 0);
        ASSERT_NE(manager_.task, nullptr);
    }
    // Destroys the whole tree, so the tests need not delete the tasks they create.
    void TearDown() override { DestroyTaskManager(&gTaskSystem); }

    Task* Child(const char* taskName, uint32_t kind, ItemWork* work) {
        // The task keeps the work record's address as an integer and the record itself stays with
        // the caller, so it has to live as long as the task.
        return CreateTask(manager_.task, 0, taskName, kind, 0, Idle,
                          reinterpret_cast<uintptr_t>(work));
    }

    ManagerWork manager_{};
    ItemWork alpha_{"alpha"}, beta_{"beta"}, gamma_{"gamma"};
};

TEST_F(ChildLookupTest, FindsChildrenByKind) {
    Task* a = Child("0", 5, &alpha_);
    Child("1", 7, &beta_);
    Task* c = Child("12", 5, &gamma_);
    EXPECT_EQ(advTaskFindChild(&manager_, 5), a);
    EXPECT_EQ(advTaskFindChild(&manager_, 6), nullptr);
    EXPECT_EQ(advTaskFindChildWork(&manager_, 7), &beta_);
    EXPECT_EQ(advTaskFindChildWork(&manager_, 6), nullptr);

    void* work = nullptr;
    // The index counts from zero among children of the wanted kind. Index 1 of kind 5 passes over
    // the kind 7 child in between and reaches gamma.
    EXPECT_TRUE(advTaskFindNthChildWork(&manager_, 5, 1, &work));
    EXPECT_EQ(work, &gamma_);
    EXPECT_TRUE(advTaskFindNthChildWork(&manager_, 5, 0, &work));
    EXPECT_EQ(work, &alpha_);
    EXPECT_FALSE(advTaskFindNthChildWork(&manager_, 5, 2, &work));
    EXPECT_FALSE(advTaskFindNthChildWork(&manager_, 7, 1, &work));

    EXPECT_EQ(advTaskFindChildByName(&manager_, 5, "gamma"), &gamma_);
    EXPECT_EQ(advTaskFindChildByName(&manager_, 7, "gamma"), nullptr);
    // The whole name has to match; a prefix is not enough.
    EXPECT_EQ(advTaskFindChildByName(&manager_, 5, "gam"), nullptr);

    // The number is matched against the task's name as decimal text, so 12 finds the task named
    // "12", while 2 and -12 find nothing.
    EXPECT_EQ(advTaskFindChildNamed(&manager_, 12), c);
    EXPECT_EQ(advTaskFindChildNamed(&manager_, 0), a);
    EXPECT_EQ(advTaskFindChildNamed(&manager_, 2), nullptr);
    EXPECT_EQ(advTaskFindChildNamed(&manager_, -12), nullptr);
    EXPECT_EQ(CountChildTasksOf(&manager_), 3u);
}

TEST_F(ChildLookupTest, ByNameStopsAtAChildWithoutWork) {
    Child("0", 5, &alpha_);
    // This child is of kind 9, not the kind 5 asked for, and still ends the search: alpha before
    // it is found, gamma after it is not.
    Child("1", 9, nullptr);
    Child("2", 5, &gamma_);
    EXPECT_EQ(advTaskFindChildByName(&manager_, 5, "alpha"), &alpha_);
    EXPECT_EQ(advTaskFindChildByName(&manager_, 5, "gamma"), nullptr);
}

TEST_F(ChildLookupTest, ReportNothingWithoutATask) {
    Child("0", 5, &alpha_);
    ManagerWork none{nullptr};
    // Covers both ways of having no task: a record whose pointer is null and no record at all.
    const ManagerWork* records[] = {&none, nullptr};
    for (const ManagerWork* record : records) {
        // Loaded beforehand to show that a failed lookup leaves the output as it was.
        void* work = &beta_;
        EXPECT_EQ(advTaskFindChild(record, 5), nullptr);
        EXPECT_EQ(advTaskFindChildWork(record, 5), nullptr);
        EXPECT_FALSE(advTaskFindNthChildWork(record, 5, 0, &work));
        EXPECT_EQ(work, &beta_);
        EXPECT_EQ(advTaskFindChildByName(record, 5, "alpha"), nullptr);
        EXPECT_EQ(advTaskFindChildNamed(record, 0), nullptr);
        EXPECT_EQ(CountChildTasksOf(record), 0u);
    }
    // A childless task has nothing to find.
    ManagerWork childless{CreateTask(gTaskSystem.workRoot, 0, "Empty", 0, 0, Idle, 0)};
    EXPECT_EQ(advTaskFindChild(&childless, 0), nullptr);
    EXPECT_EQ(CountChildTasksOf(&childless), 0u);
}

TEST_F(ChildLookupTest, FindsTheNthChildOfAKindById) {
    Child("0", 5, &alpha_);
    Child("1", 7, &beta_);
    Child("2", 5, &gamma_);
    EXPECT_EQ(advTaskFindChildById(&manager_, 5, 0), &alpha_);
    // The id is a position among the children of that kind and not the task's name: gamma's task
    // is called "2" but has id 1.
    EXPECT_EQ(advTaskFindChildById(&manager_, 5, 1), &gamma_);
    EXPECT_EQ(advTaskFindChildById(&manager_, 5, 2), nullptr);
    EXPECT_EQ(advTaskFindChildById(&manager_, 7, 0), &beta_);
    EXPECT_EQ(advTaskFindChildById(nullptr, 5, 0), nullptr);
}

int gKills = 0;
uint32_t CountKills(TaskManager*, uint32_t message, Task*) {
    if (message == kTaskMsgKill) ++gKills;
    return kTaskStepWalkChildren;
}

TEST_F(ChildLookupTest, KillingTheChildrenKeepsTheTaskItself) {
    // The counter is global and would carry over if the test were repeated in the same process.
    gKills = 0;
    // A child without a callback, which a kill leaves in place, does not shield the
    // children after it.
    ASSERT_NE(CreateTask(manager_.task, 0, "holder", 3, 0, nullptr, 0), nullptr);
    for (const char* name : {"0", "1", "2"}) {
        Task* child = CreateTask(manager_.task, 0, name, 3, 0, CountKills, 0);
        ASSERT_NE(child, nullptr);
        ASSERT_NE(CreateTask(child, 0, "leaf", 3, 0, CountKills, 0), nullptr);
    }
    advTaskKillChildren(&manager_);
    EXPECT_EQ(CountChildTasksOf(&manager_), 1u);  // the holder alone
    // Three children and one leaf under each make six kill messages, so the kill reaches
    // grandchildren too.
    EXPECT_EQ(gKills, 6);
    EXPECT_EQ(GetTaskState(manager_.task), 4u);
    ManagerWork none{nullptr};
    // Without a task there is nothing to kill, and both calls must simply return.
    advTaskKillChildren(&none);
    advTaskKillChildren(nullptr);
}

}  // namespace
