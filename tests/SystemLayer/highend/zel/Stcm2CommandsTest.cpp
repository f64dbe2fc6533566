/*
 * Runs small script sources on the script VM and checks what their commands leave in registers,
 * locals, text buffers and the joint pool. The harness loads a source into an image, Spawn starts
 * a thread at an exported label, and passes advance it until its joint is no longer live, which
 * marks the thread as ended. Tests of a single thread mostly read the final state through
 * RunToEnd, while those about several threads call RunActorScheduler themselves and look at the
 * threads between passes. Game speed is process-wide and scales some waits, so it is reset around
 * each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "SystemLayer/highend/zel/ActorModule.h"
#include "SystemLayer/highend/zel/GameSpeed.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/Random.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "support/ScriptVmHarness.h"

namespace {

class ScriptCommands : public ::testing::Test {
protected:
    void SetUp() override { InitGameSpeed(1.0f); }
    void TearDown() override { InitGameSpeed(1.0f); }

    // Runs main of the source until it ends (at most passes) and answers its final
    // state; the test fails when it does not end.
    const Stcm2Thread& RunToEnd(const std::string& source, int passes = 8) {
        // A live joint at the returned index stands for a running thread, so the loop stops early
        // once the script ends. The reference comes from the harness; the tests here finish
        // reading one result before they run another source.
        const int32_t index = harness_.Spawn(harness_.Load(source), "main");
        EXPECT_GT(index, 0);
        for (int i = 0; i < passes && IsJointLive(index); ++i) harness_.Pass();
        EXPECT_FALSE(IsJointLive(index)) << source;
        return harness_.Ended();
    }
    static int32_t Reg(const Stcm2Thread& t, int n) { return static_cast<int32_t>(t.registers[n]); }

    ScriptVmHarness harness_;
};

// A condition that holds goes on to the next action and leaves 1 in r0; one that fails jumps to
// the label and leaves 2.
TEST_F(ScriptCommands, CompareAndBranchGoOnOrJumpByTheirCondition) {
    struct Case {
        const char* command;
        const char* a;
        int code;
        const char* b;
        bool goesOn;
    };
    // The $nan operand is a global holding the bits of a float NaN. It fails code 4 even against
    // itself and passes code 5 against 1.0, as IEEE comparison has it. Codes 6 and 99 take the
    // jump.
    const Case cases[] = {
        {"branch", "5", 0, "3", true},   {"branch", "3", 0, "5", false}, {"branch", "-3", 1, "5", true},
        {"branch", "5", 2, "5", true},   {"branch", "6", 3, "5", false}, {"branch", "5", 4, "5", true},
        {"branch", "5", 5, "5", false},  {"branch", "1", 6, "1", false}, {"branch", "1", 99, "2", false},
        {"branchf", "1.5", 0, "1.25", true}, {"branchf", "$nan", 0, "1.0", false},
        {"branchf", "$nan", 4, "$nan", false}, {"branchf", "$nan", 5, "1.0", true},
        {"branchf", "1.0", 6, "1.0", false},
    };
    for (const Case& c : cases) {
        const std::string source = std::string("export main\n ") + c.command + " " + c.a + ", " +
                                   std::to_string(c.code) + ", " + c.b +
                                   ", @no\n set r0, 1\n return\nno:\n set r0, 2\n return\n"
                                   ".global nan float 1 0x7FC00000\n";
        EXPECT_EQ(Reg(RunToEnd(source), 0), c.goesOn ? 1 : 2) << c.command << " " << c.a << " " << c.code;
    }
}

// The counter is raised and stored before the test: 9 becomes 10, reaches the limit and goes on,
// while 0 becomes 1 and jumps back.
TEST_F(ScriptCommands, LoopCountsAndJumpsUntilTheLimitAndBadTargetsEndTheThread) {
    for (const auto& [start, stored, goesOn] : {std::tuple{9, 10, true}, std::tuple{0, 1, false}}) {
        const Stcm2Thread& t = RunToEnd("export main\n set r0, " + std::to_string(start) +
                                        "\n loop @back, r0, 10\n set r1, 1\n return\nback:\n set r1, 2\n return\n");
        EXPECT_EQ(Reg(t, 0), stored);
        EXPECT_EQ(Reg(t, 1), goesOn ? 1 : 2);
    }
    // A jump into the middle of an action ends the thread before the next action.
    const Stcm2Thread& t = RunToEnd("export main\n jump raw(0xFFFFFF40, 52, 0)\n set r0, 1\n return\n");
    EXPECT_EQ(Reg(t, 0), 0);
}

// A wait of 3 keeps the thread live through three passes, and the fourth runs both the set and the
// return. Counts of 0 or less do not hold the thread at all, which is why the last script must end
// within a single pass.
TEST_F(ScriptCommands, WaitAdvancesOnTheVisitAfterItsCountAndGoesOnInThatFrame) {
    const int32_t index = harness_.Spawn(harness_.Load("export main\n wait 3\n set r0, 1\n return\n"), "main");
    for (int pass = 1; pass <= 3; ++pass) {
        harness_.Pass();
        EXPECT_TRUE(IsJointLive(index)) << pass;
    }
    harness_.Pass();
    EXPECT_FALSE(IsJointLive(index));
    EXPECT_EQ(Reg(harness_.Ended(), 0), 1);
    EXPECT_EQ(Reg(RunToEnd("export main\n wait -2\n wait_scaled 0\n set r0, 1\n return\n", 1), 0), 1);
}

// The work word holds the frames counted so far. At speed 0 it stays at 0 through five passes.
TEST_F(ScriptCommands, ScaledWaitStandsStillAtSpeedZeroAndRescalesAfterASpeedChange) {
    const Stcm2Image image = harness_.Load("export main\n wait_scaled 100\n return\n");
    GetGameSpeed()->factor = 0.0f;
    const int32_t still = harness_.Spawn(image, "main");
    for (int i = 0; i < 5; ++i) harness_.Pass();
    EXPECT_EQ(harness_.Thread(still).workWord, 0u);
    KillScriptThread(harness_.vm(), still);

    struct Case {
        bool catchUp;
        uint32_t after;
    };
    // After ten passes the count is 10. Doubling the speed gives 5 + 1 = 6 when the count is
    // rescaled and 10 + 1 = 11 when catchUp is set. The wait of 100 is still pending, so each
    // round kills its thread.
    for (const Case c : {Case{false, 6}, Case{true, 11}}) {
        InitGameSpeed(1.0f);
        const int32_t index = harness_.Spawn(image, "main");
        for (int i = 0; i < 10; ++i) harness_.Pass();
        ASSERT_EQ(harness_.Thread(index).workWord, 10u);
        GameSpeed* speed = GetGameSpeed();
        speed->previous = 1.0f;
        speed->factor = 2.0f;
        speed->state = kGameSpeedChanged;
        harness_.vm()->catchUp = c.catchUp ? 1 : 0;
        harness_.Pass();  // 10 x 1 / 2 = 5, then counted on unless catch-up keeps the count
        harness_.vm()->catchUp = 0;
        EXPECT_EQ(harness_.Thread(index).workWord, c.after) << c.catchUp;
        KillScriptThread(harness_.vm(), index);
    }
}

// Locals are taken from the top of 256 words downwards. Sizes of 300, 0 and -4 are refused and
// leave the full space free.
TEST_F(ScriptCommands, LocalsAreDeclaredOnlyWhenTheyFitAndDroppedNewestFirst) {
    const Stcm2Thread& refused = RunToEnd("export main\n local 0, 300\n local 0, 0\n local 0, -4\n return\n");
    EXPECT_EQ(refused.localCount, 0);
    EXPECT_EQ(refused.freeWords, 256);
    // The 4-word local starts at 256 - 4 = 252 and the 2-word one at 250. Dropping the newer makes
    // local0 name the older again, so local0[3] is word 255.
    const Stcm2Thread& kept =
        RunToEnd("export main\n local 1, 4\n local 0, 2\n drop_local\n set local0[3], 2.5\n return\n");
    EXPECT_EQ(kept.localCount, 1);
    EXPECT_EQ(kept.freeWords, 252);
    float value = 0;
    std::memcpy(&value, &kept.locals[252 + 3], 4);
    EXPECT_FLOAT_EQ(value, 2.5f);
    EXPECT_EQ(RunToEnd("export main\n drop_local\n return\n").localCount, 0);
}

// Mode 2 appends -15 as three two-byte characters, mode 3 adds nothing, mode 0 writes 12 plainly
// and mode 1 pads 5 to four places.
TEST_F(ScriptCommands, TextsAreCopiedAppendedAndFormattedWithinTheirBuffer) {
    const Stcm2Image image = harness_.Load(
        "export main\n strcpy $buf, \"ab\"\n strcat $buf, \"cd\"\n numcat $buf, 2, -15\n numcat $buf, 3, 7\n"
        " numcat $buf, 0, 12\n numcat $buf, 1, 5\n return\n.global buf int 8 0x58585858 0 0 0 0 0 0 0\n");
    const int32_t index = harness_.Spawn(image, "main");
    harness_.Pass();
    EXPECT_FALSE(IsJointLive(index));
    const std::string expected = std::string("abcd\x81\x7C\x82\x50\x82\x54") + "12   5";
    // The global lives in the image, so its text can be read after the thread has ended. The
    // literals are "ab" and "cd", so "abcd" exists only where they were joined.
    const uint8_t* at = static_cast<const uint8_t*>(memmem(image.bytes, image.size, "abcd", 4));
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(at)), expected);

    // A local holds 4 bytes a word: the copy is cut and terminated inside it.
    const Stcm2Thread& t = RunToEnd("export main\n local 0, 2\n strcpy local0, \"0123456789\"\n"
                                    " strcat local0, \"x\"\n return\n");
    // Two words hold 8 bytes: seven characters and the terminator. The strcat that follows finds
    // no room and changes nothing.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&t.locals[254]), 8), std::string("0123456\0", 8));
}

TEST_F(ScriptCommands, RandomCommandsDrawInTheirOrderAndStayInRange) {
    RandomSeed(7);
    const Stcm2Thread& t = RunToEnd("export main\n rand_mod r0, 1\n rand_int r1, 5, 5\n rand_int r2, 7, 3\n"
                                    " rand_int r3, -2147483648, 2147483647\n return\n");
    // Seeding with 7 again replays the sequence the script drew from, so the expected values come
    // from the same numbers.
    RandomSeed(7);
    RandomNext();
    RandomNext();
    const int32_t r = RandomNext();
    EXPECT_EQ(Reg(t, 0), 0);
    EXPECT_EQ(Reg(t, 1), 5);                  // drawn nothing: the third number went to 7..3
    // Bounds given in reverse are put in order: 3 to 7 spans 5 values, added to the lower bound 3.
    EXPECT_EQ(Reg(t, 2), 3 + r % 5);
    EXPECT_EQ(Reg(t, 3), INT32_MIN + RandomNext());  // the span 2^32 computed in 64 bits
}

// Index -1 means the calling thread. Priority 5000 is capped at 1999 and -3 raised to 0. The 77 in
// r2 survives every read from an invalid thread or register, and set_ireg reaches register 3 but
// not 4.
TEST_F(ScriptCommands, ThreadNumbersPrioritiesAndRegistersOutOfRangeChangeNothing) {
    const Stcm2Thread& t = RunToEnd(
        "export main\n set_priority -1, 5000\n get_priority -1, r0\n set_priority -1, -3\n get_priority -1, r1\n"
        " set r2, 77\n get_priority 0, r2\n get_priority 1600, r2\n set_priority 1600, 5\n"
        " set_ireg -1, 4, 9\n set_freg -1, 3, 9\n set_ireg -1, 3, 9\n get_ireg -1, 7, r2\n"
        " own_index r7\n kill 1600\n kill_group 12345\n return\n");
    EXPECT_EQ(Reg(t, 0), 1999);
    EXPECT_EQ(Reg(t, 1), 0);
    EXPECT_EQ(Reg(t, 2), 77);
    EXPECT_EQ(Reg(t, 3), 9);
    EXPECT_EQ(t.registers[4], 0u);
}

// The child is live at once but first runs in the next pass, so the 42 that main writes into its
// r1 is there when it copies r1 to r2.
TEST_F(ScriptCommands, AStartedThreadRunsFromTheNextPassAndAGroupIsWalkedInIndexOrder) {
    Stcm2Vm* vm = harness_.vm();
    const Stcm2Image image = harness_.Load(
        "export main\n thread @child, 5, r0\n set_ireg r0, 1, 42\n wait 1\n return\n"
        "child:\n set r2, r1\n wait 1\n return\n"
        "export walker\n set r0, -1\n next_in_group 5, r0\n set r1, r0\n next_in_group 5, r0\n set r2, r0\n"
        " next_in_group 5, r0\n set r3, r0\n set r0, 2147483647\n next_in_group 5, r0\n wait 1\n return\n");
    const int32_t main = harness_.Spawn(image, "main", 5);
    RunActorScheduler(vm);
    const int32_t child = static_cast<int32_t>(harness_.Thread(main).registers[0]);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(IsJointLive(child));
    EXPECT_EQ(GetJointGroup(child), 5);
    EXPECT_EQ(harness_.Thread(child).registers[1], 42u);
    EXPECT_EQ(harness_.Thread(child).registers[2], 0u);  // not run in the pass that made it
    // The walker sits in group 6 to stay out of the group 5 it walks. Each next_in_group replaces
    // r0 with the next higher index, or -1 when none is left.
    const int32_t walker = harness_.Spawn(image, "walker", 6);
    RunActorScheduler(vm);
    EXPECT_EQ(harness_.Thread(child).registers[2], 42u);
    std::vector<int32_t> group = {main, child};
    std::sort(group.begin(), group.end());
    EXPECT_EQ(Reg(harness_.Thread(walker), 1), group[0]);
    EXPECT_EQ(Reg(harness_.Thread(walker), 2), group[1]);
    EXPECT_EQ(Reg(harness_.Thread(walker), 3), -1);
    EXPECT_EQ(Reg(harness_.Thread(walker), 0), -1);  // after the largest integer
}

// Covers a plain return, a kill of the thread itself and a kill of its own group. In the last two,
// r0 staying 0 shows that no action after the kill runs.
TEST_F(ScriptCommands, AThreadEndingOrKillingItselfLosesItsJointInThatPass) {
    Stcm2Vm* vm = harness_.vm();
    const Stcm2Image image =
        harness_.Load("export ends\n return\nexport killed\n kill -1\n set r0, 1\n return\n"
                      "export group\n kill_group -1\n set r0, 1\n return\n");
    const int32_t ends = harness_.Spawn(image, "ends");
    const int32_t killed = harness_.Spawn(image, "killed");
    const int32_t group = harness_.Spawn(image, "group", 9);
    RunActorScheduler(vm);
    for (int32_t index : {ends, killed, group}) {
        EXPECT_FALSE(IsJointLive(index)) << index;
        EXPECT_EQ(vm->threads[index].registers[0], 0u);
    }
    // Each index went back to the ring once: three new threads take three distinct ones.
    std::vector<int32_t> again;
    // An index given back twice could be handed out twice here; sorting puts equal ones side by
    // side, where std::unique finds them.
    for (int i = 0; i < 3; ++i) again.push_back(AllocScriptThreadIndex(vm));
    std::sort(again.begin(), again.end());
    EXPECT_EQ(std::unique(again.begin(), again.end()), again.end());
}

}  // namespace
