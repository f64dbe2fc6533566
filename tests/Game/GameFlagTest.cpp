/*
 * Checks the progress flag operations against the block that the database core holds, and the draw
 * registration against the engine's task tree. Each flag test starts from a newly created core and
 * reaches its block in two ways: directly through work_, to plant or inspect state, and through
 * Run, which packs operands into a record for GameFlagRun. Conditions are judged by their return
 * value, actions by what they leave in the block. The draw test needs no database core, only the
 * task tree and the phases made on it.
 */
#include "Game/GameFlag.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "Game/AdvGameHost.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"

namespace {

// The heaps and the task tree, once per process.
bool EngineOnce() {
    // The heaps come first, and the task manager is tried only if they succeed. The static also
    // remembers a failure, so later callers get false without a second attempt.
    static const bool made = MemoryAreas::Initialize() >= 0 && CreateTaskManager(&gTaskSystem) == 0;
    return made;
}

// The database core without tables (no file service runs here): its block holds the
// progress regions, cleared for every test.
class GameFlag : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EngineOnce());
        ASSERT_TRUE(dbCoreCreate());
        work_ = GameFlagGetWork();
        ASSERT_NE(work_, nullptr);
    }
    void TearDown() override { dbCoreDestroy(); }

    // The op travels beside the record. The record's first word is filler that matches none of the
    // numbered ops used here, and operands start at the second word.
    static bool Run(uint32_t op, uint32_t w1, uint32_t w2 = 0, uint32_t w3 = 0, uint32_t w4 = 0) {
        const GameFlagRecord record{0xDEAD, w1, w2, w3, w4};
        return GameFlagRun(op, &record);
    }

    // Points into the core's block, so it dangles after dbCoreDestroy and must be fetched again
    // once a core is recreated.
    DbProgressWork* work_ = nullptr;
};

TEST_F(GameFlag, BitOperationsStayInsideTheirWords) {
    // Bit 2047 is word 63, bit 31 (63 * 32 + 31), hence 0x80000000 in flags1[63]. Bit 2048 would
    // fall in word 64, past the set, and is refused for reading and writing alike.
    EXPECT_FALSE(GameFlagBitOp(kGameFlagTest, 2048, work_->flags1, kDbProgressFlags1Words));
    EXPECT_FALSE(GameFlagBitOp(kGameFlagSet, 2048, work_->flags1, kDbProgressFlags1Words));
    EXPECT_TRUE(GameFlagBitOp(kGameFlagSet, 2047, work_->flags1, kDbProgressFlags1Words));
    EXPECT_EQ(work_->flags1[63], 0x80000000u);
    EXPECT_TRUE(GameFlagBitOp(kGameFlagTest, 2047, work_->flags1, kDbProgressFlags1Words));
    // The bit is set at this point, so false comes from the unknown operation and not from the
    // flag.
    EXPECT_FALSE(GameFlagBitOp(3, 2047, work_->flags1, kDbProgressFlags1Words));
    EXPECT_TRUE(GameFlagBitOp(kGameFlagClear, 2047, work_->flags1, kDbProgressFlags1Words));
    EXPECT_EQ(work_->flags1[63], 0u);
    // Each set has its own size.
    EXPECT_TRUE(GameFlag3Set(255));
    EXPECT_FALSE(GameFlag3Set(256));
    EXPECT_EQ(work_->flags3[7], 0x80000000u);
    work_->flags2[255] = 0x80000000u;
    EXPECT_TRUE(GameFlag2Test(8191));
    EXPECT_FALSE(GameFlag2Test(8192));
}

TEST_F(GameFlag, ConditionsCompareByOperator) {
    work_->params[4] = -1;
    work_->byteValues[9] = 200;
    work_->values[2] = -7;
    struct Case {
        uint32_t op, w1, w2, w3;
        bool result;
    };
    // Rows give op, index, operator, right-hand value and result. Operator 1 passes on equal, 2 on
    // at most, 3 on at least. Parameter 4 holds -1: it passes "at most 0" and fails "at least 1",
    // and both would flip if it were read as 0xFFFFFFFF.
    const Case cases[] = {
        // Parameters compare signed.
        {3, 4, 1, static_cast<uint32_t>(-1), true},
        {3, 4, 1, 0, false},
        {3, 4, 2, 0, true},
        {3, 4, 3, static_cast<uint32_t>(-1), true},
        {3, 4, 3, 1, false},
        {3, 4, 4, 12345, true},  // any other operator
        {3, 300, 3, 0, true},    // past the parameters: 0
        // Byte values compare unsigned.
        {5, 9, 1, 200, true},
        {5, 9, 2, 199, false},
        {5, 9, 1, static_cast<uint32_t>(-1), false},
        {5, 8192, 3, 0, true},
        // Values compare signed; past the five values the condition fails.
        {11, 2, 2, static_cast<uint32_t>(-7), true},
        {11, 2, 1, 0, false},
        {11, 5, 4, 0, false},
        {7, 0, 3, 0, true},
        {7, 0, 1, 1, false},
        {8, 3, 3, 0, true},  // the short entries always read 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.op, c.w1, c.w2, c.w3), c.result)
            << c.op << " " << c.w1 << " " << c.w2 << " " << c.w3;
    for (uint32_t op : {0u, 16u, 17u})
        EXPECT_TRUE(Run(op, 0)) << op;
    EXPECT_FALSE(Run(12, 0));
    EXPECT_FALSE(Run(kGameFlagOpCount, 0));
    // Op 0 answered true above, so false here is due to the null record.
    EXPECT_FALSE(GameFlagRun(0, nullptr));
}

TEST_F(GameFlag, FlagConditionsAndActions) {
    struct Case {
        uint32_t condition, action;
    };
    // Each pair is a condition and the action that changes what it reads. Flag 17 starts clear, so
    // wanting 0 holds and wanting 1 fails; once set, any nonzero wanted state tried here, 1 or 5,
    // holds.
    for (const Case& c : {Case{1, 13}, Case{6, 20}, Case{2, 14}}) {
        EXPECT_TRUE(Run(c.condition, 17, 0)) << c.condition;
        EXPECT_FALSE(Run(c.condition, 17, 1)) << c.condition;
        EXPECT_FALSE(Run(c.action, 17, 1)) << c.action;  // actions answer false
        EXPECT_TRUE(Run(c.condition, 17, 1)) << c.condition;
        EXPECT_TRUE(Run(c.condition, 17, 5)) << c.condition;
        Run(c.action, 17, 5);  // neither set nor clear
        EXPECT_TRUE(Run(c.condition, 17, 1)) << c.condition;
        Run(c.action, 17, 0);
        EXPECT_TRUE(Run(c.condition, 17, 0)) << c.condition;
    }
    work_->flags2[0] = 1;
    EXPECT_TRUE(Run(4, 0, 1));
    EXPECT_TRUE(Run(4, 1, 0));
}

TEST_F(GameFlag, CountersWithinARange) {
    // The loop crosses both ends of the range, which are inclusive: 4 and 11 fail, 5 and 10 pass.
    // Both counters get the same value so that one expectation serves both ops.
    for (int32_t counter = 3; counter <= 12; ++counter) {
        work_->counters[0] = counter;
        work_->counters[1] = counter;
        const bool inside = counter >= 5 && counter <= 10;
        EXPECT_EQ(Run(9, 1, 5, 2, 10), inside) << counter;
        EXPECT_EQ(Run(10, 1, 5, 2, 10), inside) << counter;
    }
}

TEST_F(GameFlag, ParameterActionsAndRecords) {
    // A last operand of 0 stores the value and 1 adds it: 10 is stored, then -3 is added to give
    // 7.
    EXPECT_FALSE(Run(15, 4, 10, 0));
    EXPECT_EQ(GameFlagGetParam(4), 10);
    Run(15, 4, static_cast<uint32_t>(-3), 1);
    EXPECT_EQ(GameFlagGetParam(4), 7);
    GameFlagSetParam(4, INT_MAX);
    Run(15, 4, 1, 1);
    EXPECT_EQ(GameFlagGetParam(4), INT_MIN);  // wraps
    Run(15, 256, 1, 0);                       // past the parameters: nothing
    EXPECT_EQ(GameFlagGetParam(256), 0);

    EXPECT_FALSE(Run(18, 3));
    EXPECT_EQ(work_->records[3].words[1], 2u);
    EXPECT_TRUE(GameFlag1Test(3));
    EXPECT_TRUE(GameFlag1Test(43));
    // A record number past the table (it comes from data) changes nothing.
    const DbProgressWork before = *work_;
    // The first number is one past the last record; the second would slip under an upper bound
    // compared as signed, being -1. Comparing the whole block also catches stray writes outside
    // the table.
    Run(18, kDbProgressRecords);
    Run(18, 0xFFFFFFFFu);
    EXPECT_EQ(std::memcmp(&before, work_, sizeof before), 0);
    EXPECT_EQ(GameFlagGetRecord(kDbProgressRecords), nullptr);
}

TEST_F(GameFlag, TheOnceActionAnswersOnce) {
    EXPECT_TRUE(Run(19, 0));
    EXPECT_FALSE(Run(19, 0));
    EXPECT_TRUE(GameFlag1Test(2));
}

TEST_F(GameFlag, NothingBeforeTheCoreExists) {
    // Planted so that a read reaching the old block would give 5 instead of 0.
    work_->params[1] = 5;
    dbCoreDestroy();
    EXPECT_EQ(GameFlagGetWork(), nullptr);
    EXPECT_EQ(GameFlagGetParam(1), 0);
    EXPECT_FALSE(GameFlag1Set(1));
    EXPECT_FALSE(Run(19, 0));
    EXPECT_FALSE(Run(1, 1, 1));
    Run(18, 1);
    Run(15, 1, 1, 1);
    // A new core must come up cleared, showing neither the old 5 nor the add attempted without a
    // core. It also gives TearDown a core to destroy.
    ASSERT_TRUE(dbCoreCreate());
    work_ = GameFlagGetWork();
    EXPECT_EQ(work_->params[1], 0);
}

// Draw registration through the host, into the engine core's phases.
TEST(AdvGameDraw, KindsGoToTheirPhases) {
    ASSERT_TRUE(EngineOnce());
    ASSERT_TRUE(CreateGameCorePhases());
    struct Case {
        uint32_t kind;
        int32_t priority;
        const char* phase;
        int32_t stored;
    };
    // Kind 4 picks its phase by priority, so its rows sit on both sides of each limit: 2000 stays
    // in DrawScreen while 2001 moves to DrawSolidBG as -1, and -9999 is raised to 1 while -10000
    // moves to DrawWinFront as 10000.
    const Case cases[] = {
        {1, -40, "DrawSolidBG", -40}, {2, 30, "DrawScreen", 30},
        {2, -40, "DrawScreen", 1},    {3, 500, "DrawWinFront", 1},
        {4, 2001, "DrawSolidBG", -1}, {4, 2000, "DrawScreen", 2000},
        {4, -9999, "DrawScreen", 1},  {4, -10000, "DrawWinFront", 10000},
        {5, 7, "DrawSolidBG", 3000},  {6, 7, "DrawScreen", 1},
    };
    for (const Case& c : cases) {
        Task* task = AdvGameDrawRegister(c.kind, "HostDraw", c.priority, nullptr, 9);
        ASSERT_NE(task, nullptr) << c.kind << " " << c.priority;
        EXPECT_STREQ(GetTaskName(task->parent), c.phase) << c.kind << " " << c.priority;
        EXPECT_EQ(GetTaskPriority(task), c.stored) << c.kind << " " << c.priority;
        EXPECT_EQ(GetTaskUserData(task), 9u);
        // Removed before the next row registers a task under the same name.
        KillTask(task);
    }
    // Kinds 0 and 7 lie just outside the valid 1 to 6 and yield no task, so there is nothing to
    // kill.
    EXPECT_EQ(AdvGameDrawRegister(0, "HostDraw", 1, nullptr, 0), nullptr);
    EXPECT_EQ(AdvGameDrawRegister(7, "HostDraw", 1, nullptr, 0), nullptr);
}

}  // namespace
