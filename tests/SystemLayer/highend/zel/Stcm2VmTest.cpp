#include "SystemLayer/highend/zel/Stcm2Vm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "stcm2/Stcm2Assembler.h"
#include "stcm2/Stcm2Fuzz.h"
#include "support/ScriptVmHarness.h"

namespace {

// Test commands, numbered above the VM's own.
enum : uint32_t { kPark = 1000, kScripted = 1001, kDeclare = 1002, kKillSelf = 1003, kObject = 1004, kProbe = 1005 };

// 1000: keeps the thread where it is, so that its registers can be read.
uint32_t Park(Stcm2Vm*) { return kScriptResultEndSlice; }

// 1002: declares local storage as the built-in set does (float marker p0, p1 words).
uint32_t Declare(Stcm2Vm* vm) {
    Stcm2Thread* t = vm->currentThread;
    const int32_t size = GetCommandParamInt(vm, 1);
    if (t->freeWords - size <= t->localCount + 1) return kScriptResultAdvance;
    t->freeWords -= size;
    std::memset(&t->locals[t->freeWords], 0, sizeof(uint32_t) * static_cast<size_t>(size));
    t->locals[t->localCount++] = Stcm2LocalDescriptor(GetCommandParamInt(vm, 0) != 0 ? 1 : 0,
                                                      static_cast<uint32_t>(size), static_cast<uint32_t>(t->freeWords));
    return kScriptResultAdvance;
}

class ScriptVm : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterScriptCommand(vm(), kPark, Park);
        RegisterScriptCommand(vm(), kDeclare, Declare);
    }
    Stcm2Vm* vm() { return harness_.vm(); }

    // Starts main of the source, runs one pass and answers the thread.
    int32_t RunMain(const std::string& source) {
        const int32_t index = harness_.Spawn(harness_.Load(source), "main");
        EXPECT_GT(index, 0);
        harness_.Pass();
        return index;
    }
    int32_t Reg(int32_t index, int n) { return static_cast<int32_t>(harness_.Thread(index).registers[n]); }
    float RegF(int32_t index, int n) {
        float value;
        std::memcpy(&value, &harness_.Thread(index).registers[n], 4);
        return value;
    }

    ScriptVmHarness harness_;
};

TEST_F(ScriptVm, FormatLetterAndStartWordGateTheThreads) {
    const Stcm2Image other = harness_.Load(".format X\nexport main\n  set r0, 1\n  1000\n");
    EXPECT_NE(FindScriptExport(other, "main"), nullptr);
    EXPECT_EQ(harness_.Spawn(other, "main"), -1);

    const int32_t index = harness_.Spawn(harness_.Load(".start 2\nexport main\n  set r0, 1\n  1000\n"), "main", 5);
    ASSERT_GT(index, 0);
    EXPECT_TRUE(IsScriptJointLive(vm(), index));
    EXPECT_EQ(GetJointGroup(index), 5);
    EXPECT_EQ(harness_.Thread(index).image.bytes, nullptr);
    EXPECT_EQ(RunScriptThread(vm(), &harness_.Thread(index), index), kScriptRunNoImage);
    harness_.Pass();
    EXPECT_TRUE(IsScriptJointLive(vm(), index));  // skipped, never run, until it is killed
    EXPECT_EQ(KillScriptThread(vm(), index), 1);
}

struct ArithmeticCase {
    const char* code;
    int reg;  // r0..r3 read as integers, r4..r7 as floats
    double expected;
};

const ArithmeticCase kArithmetic[] = {
    {"add r0, 7, 5", 0, 12},
    {"sub r0, 7, 12", 0, -5},
    {"set r0, 0x7FFFFFFF\n set_add r0, 1", 0, INT_MIN},  // wraps
    {"mul r0, 65536, 65536", 0, 0},
    {"div r0, 7, 0", 0, 0},
    {"mod r0, 7, 0", 0, 0},
    {"set r0, 9\n set_div r0, 0", 0, 0},
    {"div r0, -7, 2", 0, -3},
    {"mod r0, -7, 2", 0, -1},
    {"div r0, -2147483648, -1", 0, INT_MIN},
    {"mod r0, -2147483648, -1", 0, 0},
    {"shl r0, 1, 33", 0, 2},
    {"shr r0, -8, 33", 0, -4},
    {"set r0, -8\n set_shr r0, 1", 0, -4},
    {"and r0, 12, 10", 0, 8},
    {"xor r0, 12, 10", 0, 6},
    {"or r0, 12, 10", 0, 14},
    {"add r0, 1.75, 1", 0, 2},               // a float operand truncates for an integer destination
    {"set r0, 3e9", 0, INT_MAX},             // saturates
    {"set r0, -3e9", 0, INT_MIN},
    {"div r4, 1.0, 0.0", 4, 0},
    {"div r4, 7, 2", 4, 3.5},
    {"set r4, 2.5\n mod r4, 7, 2", 4, 2.5},  // a float destination ignores these
    {"set r4, 2.5\n shl r4, 1, 2", 4, 2.5},
    {"set r4, 2.5\n set_and r4, 1", 4, 2.5},
    {"set r4, 2.5\n set_xor r4, 1", 4, 2.5},
    {"set r4, 2.5\n set_mul r4, 4", 4, 10},
    // Locals that hold floats, in operators that otherwise take integers.
    {"1002 1, 1\n set local0[0], 2.5\n add r0, local0[0], 1", 0, 3},
    {"1002 1, 1\n set local0[0], 1.5\n set_add local0[0], 2\n set r4, local0[0]", 4, 3.5},
    {"1002 0, 1\n set local0[0], 7\n set_div local0[0], 2\n set r0, local0[0]", 0, 3},
};

TEST_F(ScriptVm, OperatorsAndAssignmentsWithoutUndefinedBehaviour) {
    for (const ArithmeticCase& c : kArithmetic) {
        // The action after the operator runs (r1 = 1): every operator advances.
        const int32_t index = RunMain(std::string("export main\n ") + c.code + "\n set r1, 1\n 1000\n");
        const double got = c.reg < 4 ? static_cast<double>(Reg(index, c.reg)) : static_cast<double>(RegF(index, c.reg));
        EXPECT_EQ(got, c.expected) << c.code;
        EXPECT_EQ(Reg(index, 1), 1) << c.code;
        KillScriptThread(vm(), index);
    }
}

TEST_F(ScriptVm, CallAndReturnReachTheCallersParameters) {
    // arg0 has type 5: as an index it is masked to 30 bits (0x40000001 gives 1).
    const int32_t index = RunMain(
        "export main\n  set r3, 4\n  call f, $five, r3, 20\n  set r0, 1\n  1000\n"
        "f:\n  set $tab[arg0], arg2\n  set_add arg1, 5\n  add r2, arg1, arg2\n  return\n"
        ".global five 5 1 0x40000001\n.global tab int 4 0 0 0 0\n");
    EXPECT_EQ(Reg(index, 0), 1);    // back after the call
    EXPECT_EQ(Reg(index, 3), 9);    // written through the caller's reference
    EXPECT_EQ(Reg(index, 2), 29);
    EXPECT_EQ(harness_.Thread(index).depth, 0);
    const Stcm2Thread& t = harness_.Thread(index);
    const uint8_t* code = t.image.bytes;
    Stcm2Header header;
    ASSERT_EQ(ReadStcm2Header(t.image, &header), Stcm2Fault::None);
    // tab (16 + 4 x 4 bytes) ends the items (no literal goes to the pool): element 1 holds 20.
    uint32_t element;
    std::memcpy(&element, code + header.exportOffset - 32 + 16 + 4, 4);
    EXPECT_EQ(element, 20u);
}

// 1001: answers from a script of results, recording what it saw at each run.
struct Seen {
    uint32_t repeat, work;
    void* param;
};
std::vector<uint32_t> gAnswers;
std::vector<Seen> gSeen;
uint32_t Scripted(Stcm2Vm* vm) {
    gSeen.push_back({vm->currentThread->repeatCount, *GetCommandWorkWord(vm), GetCommandParam(vm, 0)});
    ++*GetCommandWorkWord(vm);
    ++vm->currentThread->registers[0];  // would move $tab[r0] if it were decoded again
    const uint32_t answer = gSeen.size() <= gAnswers.size() ? gAnswers[gSeen.size() - 1] : kScriptResultAdvance;
    return answer;
}

TEST_F(ScriptVm, HandlerResultsRepeatWaitYieldAndEnd) {
    RegisterScriptCommand(vm(), kScripted, Scripted);
    const Stcm2Image image = harness_.Load(
        "export main\n  1001 $tab[r0]\n  set r1, 7\n  1000\n.global tab int 4 0 0 0 0\n");

    // 0 runs again at once, without decoding again, with the repeat count and work word.
    gAnswers = {0, 0, kScriptResultAdvance};
    gSeen.clear();
    int32_t index = harness_.Spawn(image, "main");
    harness_.Pass();
    ASSERT_EQ(gSeen.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(gSeen[i].repeat, i);
        EXPECT_EQ(gSeen[i].work, i);
        EXPECT_EQ(gSeen[i].param, gSeen[0].param);
    }
    EXPECT_EQ(Reg(index, 1), 7);
    EXPECT_EQ(harness_.Thread(index).workWord, 0u);  // cleared when the position moved
    KillScriptThread(vm(), index);

    // 2 waits for the next pass; 3 advances and yields.
    gAnswers = {kScriptResultEndSlice, kScriptResultAdvance | kScriptResultEndSlice};
    gSeen.clear();
    index = harness_.Spawn(image, "main");
    harness_.Pass();
    EXPECT_EQ(gSeen.size(), 1u);
    harness_.Pass();
    EXPECT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[1].repeat, 1u);
    EXPECT_EQ(Reg(index, 1), 0);  // yielded before the next action
    harness_.Pass();
    EXPECT_EQ(Reg(index, 1), 7);
    KillScriptThread(vm(), index);

    // 4 ends the thread; the runner then destroys its joint.
    gAnswers = {kScriptResultEndThread};
    gSeen.clear();
    index = harness_.Spawn(image, "main");
    EXPECT_EQ(RunScriptThread(vm(), &harness_.Thread(index), index), kScriptRunEnded);
    EXPECT_EQ(harness_.Thread(index).image.bytes, nullptr);
}

// 1005: records what the accessors answer.
struct Probe {
    void* params[18];
    int32_t types[18];
    const char* text;
    uint8_t* output[3];
    size_t extent;
    void* object;
    const uint8_t* label;
    int32_t raw[3];
} gProbe;
uint32_t ProbeParams(Stcm2Vm* vm) {
    for (uint32_t n = 0; n < 18; ++n) {
        gProbe.params[n] = GetCommandParam(vm, n);
        gProbe.types[n] = GetCommandParamType(vm, n);
    }
    gProbe.text = GetCommandParamText(vm, 0);
    for (uint32_t n = 0; n < 3; ++n) gProbe.output[n] = GetCommandParamOutput(vm, n);
    gProbe.extent = GetCommandParamExtent(vm, 1);
    gProbe.object = GetCommandParamObject(vm, 2);
    gProbe.label = GetCommandParamLabel(vm, 0);
    for (uint32_t n = 0; n < 3; ++n) gProbe.raw[n] = GetCommandParamRaw(vm, n);
    return kScriptResultEndSlice;
}

TEST_F(ScriptVm, CheckedParameterAccess) {
    RegisterScriptCommand(vm(), kProbe, ProbeParams);
    const int32_t index =
        RunMain(".links 1\nexport main\n  1002 0, 8\n  1005 \"text\", local0[5], link0\n");
    EXPECT_NE(gProbe.params[1], nullptr);
    EXPECT_EQ(gProbe.types[2], kStcm2TypeLinked);
    for (uint32_t n = 3; n < 18; ++n) {  // beyond the action's count, not only from 16 on
        EXPECT_EQ(gProbe.params[n], nullptr) << n;
        EXPECT_EQ(gProbe.types[n], -1) << n;
    }
    EXPECT_STREQ(gProbe.text, "text");
    EXPECT_EQ(gProbe.types[0], kStcm2TypeText);
    EXPECT_EQ(gProbe.output[0], nullptr);  // image data
    EXPECT_NE(gProbe.output[1], nullptr);  // a local
    EXPECT_EQ(gProbe.output[2], nullptr);  // a linked object
    EXPECT_EQ(gProbe.extent, 3u * 4);      // elements 5, 6, 7 of the local
    EXPECT_EQ(gProbe.object, nullptr);     // link word 0
    EXPECT_EQ(gProbe.label, nullptr);      // a text is no action
    EXPECT_EQ(GetCommandParam(vm(), 0), nullptr);  // no action outside a slice
    KillScriptThread(vm(), index);

    // Raw values keep a float's bits; a linked object and an absent parameter read 0.
    RunMain(".links 1\nexport main\n  1005 -2.5, link0\n");
    float real = -2.5f;
    int32_t bits;
    std::memcpy(&bits, &real, 4);
    EXPECT_EQ(gProbe.raw[0], bits);
    EXPECT_EQ(gProbe.raw[1], 0);
    EXPECT_EQ(gProbe.raw[2], 0);
}

TEST_F(ScriptVm, LinkedParametersResolveThroughTheRegistry) {
    RegisterScriptCommand(vm(), kProbe, ProbeParams);
    const Stcm2Image image = harness_.Load(".links 2\nexport main\n  1005 0, 0, link1\n  jump @main\n");
    int object = 0;
    const uint32_t id = ObjectIdFor(&object, kObjectTexture);
    ASSERT_NE(id, 0u);
    std::memcpy(GetScriptCollectionLink(image, 1) + kStcm2LinkWordOffset, &id, 4);
    const int32_t index = harness_.Spawn(image, "main");
    harness_.Pass();
    EXPECT_EQ(gProbe.object, &object);
    EXPECT_EQ(gProbe.types[2], kStcm2TypeLinked);
    ObjectIdRelease(&object);
    harness_.Thread(index).repeatCount = 0;  // decode again
    harness_.Pass();
    EXPECT_EQ(gProbe.object, nullptr);
    KillScriptThread(vm(), index);
}

// A script may write into its own code through a global element that lies on an
// action: the next run of that action sees the new bytes. The write below is
// patched to take the block at "target", whose element 6 is the add's immediate.
TEST_F(ScriptVm, AnActionRewrittenByItsScriptRunsAsRewritten) {
    const Stcm2Image image = harness_.Load(
        ".global g int 1 0 0 0 0 0 0 0\n"
        "export main\n  mul r2, 0x20000000, 2\n  add r2, r2, 9\n"
        "export target\n  add r0, r0, 5\n  set $g[6], r2\n  add r1, r1, 1\n  branch r1, 2, 2, @target\n  1000\n");
    uint8_t* target = const_cast<uint8_t*>(FindScriptExport(image, "target"));
    ASSERT_NE(target, nullptr);
    uint32_t length = 0, offset = static_cast<uint32_t>(target - image.bytes);
    std::memcpy(&length, target + 12, 4);
    std::memcpy(target + length + kStcm2ActionHeaderSize, &offset, 4);  // the set's block
    const int32_t index = harness_.Spawn(image, "main");
    harness_.Pass();
    EXPECT_EQ(Reg(index, 1), 2);
    EXPECT_EQ(Reg(index, 0), 5 + 9);  // the second add read its new immediate
    KillScriptThread(vm(), index);
}

// 1006: p0 = p1 through the checked output.
uint32_t WriteOutput(Stcm2Vm* vm) {
    SetCommandParamInt(vm, 0, GetCommandParamInt(vm, 1));
    return kScriptResultAdvance;
}

// A handler writes over code as well: through a parameter's output, and a text through
// its extent (strcpy writes 09 00 over the immediate 5, which becomes 9).
TEST_F(ScriptVm, AnActionRewrittenByAHandlerRunsAsRewritten) {
    RegisterScriptCommand(vm(), 1006, WriteOutput);
    for (const char* write : {"1006 $g[6], r2", "strcpy $g[6], \"\\t\""}) {
        const Stcm2Image image = harness_.Load(std::string(
            ".global g int 1 0 0 0 0 0 0 0\n"
            "export main\n  mul r2, 0x20000000, 2\n  add r2, r2, 9\n"
            "export target\n  add r0, r0, 5\n  ") + write + "\n  add r1, r1, 1\n  branch r1, 2, 2, @target\n  1000\n");
        uint8_t* target = const_cast<uint8_t*>(FindScriptExport(image, "target"));
        ASSERT_NE(target, nullptr);
        uint32_t length = 0, offset = static_cast<uint32_t>(target - image.bytes);
        std::memcpy(&length, target + 12, 4);
        std::memcpy(target + length + kStcm2ActionHeaderSize, &offset, 4);  // the write's block
        const int32_t index = harness_.Spawn(image, "main");
        harness_.Pass();
        EXPECT_EQ(Reg(index, 1), 2) << write;
        EXPECT_EQ(Reg(index, 0), 5 + 9) << write;
        KillScriptThread(vm(), index);
    }
}

// The container upload stores a link word where a crafted image lays its link table
// over an action (here over the add's immediate) and tells the VM.
TEST_F(ScriptVm, ALinkPatchedOverAnActionRunsAsPatched) {
    const Stcm2Image image = harness_.Load(".links 1\nexport main\n  add r0, r0, 5\n  yield\n  jump @main\n");
    const uint32_t add = static_cast<uint32_t>(FindScriptExport(image, "main") - image.bytes);
    const uint32_t immediate = add + kStcm2ActionHeaderSize + 2 * kStcm2ParamSize;
    uint32_t table = 0;
    std::memcpy(&table, image.bytes + kStcm2LinkTableField, 4);
    const uint32_t entries = immediate - kStcm2LinkWordOffset;
    std::memcpy(image.bytes + table + 4, &entries, 4);
    ASSERT_EQ(GetScriptCollectionLink(image, 0), image.bytes + entries);

    const int32_t index = harness_.Spawn(image, "main");
    harness_.Pass();
    EXPECT_EQ(Reg(index, 0), 5);
    const uint32_t word = 0x40000009;  // the immediate 9
    std::memcpy(GetScriptCollectionLink(image, 0) + kStcm2LinkWordOffset, &word, 4);
    ScriptImageWritten(image.bytes, immediate, 4);
    harness_.Pass();
    EXPECT_EQ(Reg(index, 0), 5 + 9);
    KillScriptThread(vm(), index);
}

// Another image loaded where a released one lay runs as itself: after the script
// loader let the first one's threads go, and after its only thread ended.
TEST_F(ScriptVm, AnotherImageAtTheSameAddressRunsItsOwnActions) {
    std::vector<uint8_t> first, second;
    std::string error;
    for (bool released : {true, false}) {
        const char* end = released ? "1000" : "return";
        ASSERT_TRUE(stcm2::Assemble(std::string("export main\n  add r0, r0, 5\n  ") + end + "\n", &first, &error));
        ASSERT_TRUE(stcm2::Assemble(std::string("export main\n  add r0, r0, 7\n  ") + end + "\n", &second, &error));
        ASSERT_EQ(first.size(), second.size());
        const Stcm2Image image = harness_.Keep(first);
        for (const std::vector<uint8_t>* loaded : {&first, &second}) {
            std::memcpy(image.bytes, loaded->data(), loaded->size());
            const int32_t index = harness_.Spawn(image, "main");
            harness_.Pass();
            const int32_t expected = loaded == &first ? 5 : 7;
            if (released) {
                EXPECT_EQ(Reg(index, 0), expected);
                EXPECT_EQ(KillScriptFileThreads(vm(), image.bytes), 1);
            } else {
                EXPECT_EQ(static_cast<int32_t>(harness_.Ended().registers[0]), expected);
            }
        }
    }
}

// 1007: stands in for the jump, counting its calls.
int gJumps = 0;
uint32_t CountJump(Stcm2Vm*) {
    ++gJumps;
    return kScriptResultAdvance;
}

// The VM runs control flow itself only while its own handlers stand in the table.
TEST_F(ScriptVm, ControlFlowCommandsOfAnotherTableAreCalled) {
    ClearCommandTable(vm());
    RegisterScriptCommand(vm(), kPark, Park);
    RegisterScriptCommand(vm(), 6, CountJump);
    gJumps = 0;
    const int32_t index = RunMain("export main\n  jump @main\n  set r0, 1\n  1000\n");
    EXPECT_EQ(gJumps, 1);
    EXPECT_EQ(Reg(index, 0), 1);
}

TEST_F(ScriptVm, RegistrationKeepsTheFirstHandler) {
    EXPECT_EQ(RegisterScriptCommand(vm(), kPark, Declare), 1u);
    EXPECT_EQ(vm()->commands[kPark], Park);
    EXPECT_EQ(RegisterScriptCommand(vm(), 4095, Park), 0u);
    EXPECT_EQ(RegisterScriptCommand(vm(), 4096, Park), 1u);
}

TEST_F(ScriptVm, RingRunsFullAtTheLastIndexAndNeverGivesZero) {
    const Stcm2Image image = harness_.Load("export main\n  1000\n");
    std::vector<bool> seen(vm()->threadCount, false);
    for (int32_t i = 1; i < vm()->threadCount; ++i) {
        const int32_t index = harness_.Spawn(image, "main");
        ASSERT_GT(index, 0);
        EXPECT_FALSE(seen[index]);
        seen[index] = true;
    }
    EXPECT_EQ(AllocScriptThreadIndex(vm()), -1);
    EXPECT_EQ(harness_.Spawn(image, "main"), -1);
    EXPECT_EQ(KillScriptThread(vm(), 0), 0);
    EXPECT_EQ(KillScriptThread(vm(), 700), 1);
    EXPECT_EQ(harness_.Spawn(image, "main"), 700);
}

TEST_F(ScriptVm, FailedSpawnGivesItsIndexBack) {
    const Stcm2Image image = harness_.Load("export main\n  1000\n");
    for (int i = 0; i < 5000; ++i) EXPECT_EQ(harness_.Spawn(image, "missing"), -1);
    int32_t started = 0;
    while (harness_.Spawn(image, "main") > 0) ++started;
    EXPECT_EQ(started, vm()->threadCount - 1);
}

TEST_F(ScriptVm, GroupsCountJointsWithoutThreads) {
    const int32_t script = harness_.Spawn(harness_.Load("export main\n  1000\n"), "main", 7);
    const int32_t animation = CreateJointInGroup(7, nullptr);  // a frame-animation joint
    ASSERT_GE(animation, 0);
    ASSERT_NE(animation, script);
    EXPECT_FALSE(IsScriptGroupIdle(vm(), 7));
    EXPECT_TRUE(IsScriptGroupIdle(vm(), 8));
    EXPECT_EQ(KillScriptGroup(vm(), 7), 2);
    EXPECT_TRUE(IsScriptGroupIdle(vm(), 7));
    EXPECT_FALSE(IsJointLive(animation));
}

int32_t EndItsJoint(int32_t, JointController*, const Matrix44*, JointLayer*) { return kUpdaterDestroyJoint; }

// Threads started, killed, and ended by an updater that destroys their joint, with
// frame-animation joints on free indices killed as well, in random order: the ring
// holds every index that is not running exactly once, and no running index.
TEST_F(ScriptVm, RandomSpawnsKillsAndDestroyedJointsKeepTheFreeCountExact) {
    const Stcm2Image image = harness_.Load("export main\n  1000\n");
    const int32_t count = vm()->threadCount;
    std::mt19937 random(20261219);
    std::vector<int32_t> running;
    const auto takeRunning = [&] {
        const size_t at = random() % running.size();
        const int32_t index = running[at];
        running[at] = running.back();
        running.pop_back();
        return index;
    };
    const auto expectRing = [&](int cycle) {
        std::vector<int> seen(count, 0);
        int32_t free = 0;
        for (int32_t at = 0; at < count; ++at) {
            const int32_t index = vm()->ring[at];
            if (index < 1) continue;
            ++free;
            ASSERT_LT(index, count);
            ASSERT_EQ(++seen[index], 1) << "index " << index << " twice, cycle " << cycle;
        }
        ASSERT_EQ(free, count - 1 - static_cast<int32_t>(running.size())) << "cycle " << cycle;
        for (int32_t index : running) ASSERT_EQ(seen[index], 0) << "running " << index;
    };
    for (int cycle = 0; cycle < 100000; ++cycle) {
        const uint32_t action = running.empty() ? 0 : random() % 8;
        if (action < 4) {
            const int32_t index = harness_.Spawn(image, "main");
            if (index < 0) {
                ASSERT_EQ(static_cast<int32_t>(running.size()), count - 1);
                continue;
            }
            ASSERT_TRUE(std::find(running.begin(), running.end(), index) == running.end()) << index;
            running.push_back(index);
        } else if (action < 6) {
            ASSERT_EQ(KillScriptThread(vm(), takeRunning()), 1);
        } else if (action == 6) {
            const int32_t index = takeRunning();
            ASSERT_GE(AttachController(index, 1, 1, kJointControllerUpdater, EndItsJoint, 0), 0);
            ASSERT_EQ(UpdateJoint(index), 2);
            ASSERT_FALSE(IsJointLive(index));
            ASSERT_EQ(harness_.Thread(index).image.bytes, nullptr);
        } else {
            // A frame-animation joint claims a free index directly and is killed with
            // its group; its index never left the ring.
            const int32_t animation = CreateJointInGroup(9, nullptr);
            ASSERT_GE(animation, 0);
            ASSERT_EQ(KillScriptGroup(vm(), 9), 1);
        }
        if (cycle % 1000 == 999) expectRing(cycle);
    }
    expectRing(100000);
}

uint32_t gKillAnswer = 0;
uint32_t KillSelf(Stcm2Vm* vm) {
    if (gKillAnswer != kScriptResultKilled) KillScriptThread(vm, static_cast<int32_t>(GetOwnScriptIndex(vm)));
    return gKillAnswer;
}

TEST_F(ScriptVm, HandlerThatKillsItsOwnThreadStopsTheSliceOnce) {
    RegisterScriptCommand(vm(), kKillSelf, KillSelf);
    const Stcm2Image image = harness_.Load("export main\n  1003\n  set r0, 1\n  1000\n");
    // Killed by the handler (answering 1 or 8), or the kill done for an answer of 8.
    for (uint32_t answer : {1u, 9u, 8u}) {  // advance, killed and advance, killed
        gKillAnswer = answer;
        const int32_t index = harness_.Spawn(image, "main");
        ASSERT_GT(index, 0);
        EXPECT_EQ(RunScriptThread(vm(), &harness_.Thread(index), index), kScriptRunKilled);
        EXPECT_FALSE(IsJointLive(index));
        EXPECT_EQ(harness_.Thread(index).registers[0], 0u);  // nothing ran after the kill
        EXPECT_EQ(std::count(vm()->ring, vm()->ring + vm()->threadCount, index), 1) << answer;
        EXPECT_EQ(vm()->currentThread, nullptr);
    }
    // The runner leaves a killed thread alone.
    gKillAnswer = kScriptResultAdvance;
    const int32_t index = harness_.Spawn(image, "main");
    harness_.Pass();
    EXPECT_EQ(std::count(vm()->ring, vm()->ring + vm()->threadCount, index), 1);
}

struct FaultCase {
    const char* source;
    const char* reason;
};

const FaultCase kFaults[] = {
    {"export main\n  set local0, 1\n", "local index not below the local count"},
    {"export main\n  1002 0, 4\n  set local0[4], 1\n", "element outside its local"},
    {"export main\n  1002 0, 4\n  set local0[r0], 1\n  set r0, -1\n  jump @main\n", "element outside its local"},
    {"export main\n  set r0, arg0\n", "caller parameter without such a caller parameter"},
    {"export main\n  call f, 1\nf:\n  set r0, arg1\n", "caller parameter without such a caller parameter"},
    {"export main\n  call main\n", "call depth above 8"},
    {"export main\n  set $t[200], 1\n.global t int 2 0 0\n", "global element outside the image"},
    {"export main\n  set $t[0, -1], 1\n.global t int 2 0 0\n", "global element outside the image"},
    {"export main\n  set $t[0, 1], 1\n.global t int 0x7FFFFFFF 0\n", "global element outside the image"},
    {"export main\n  999\n", "opcode is neither an operator nor a registered command"},
    {"export main\n  jump @t\n.text t \"no code\"\n", "jump to a label that is not an action"},
    {"export main\n  jump @main\n", "the slice ran past its budget of actions (an endless loop?)"},
    {"export main\n  add r0, r0\n", "operator with too few parameters"},
    {"export main\n  set r0, raw(0xFFFFFF40, 0x7FFFFFFF, 0)\n", "text or data reference past the end of the image"},
};

TEST_F(ScriptVm, DamagedScriptDataEndsItsThreadWithOneLine) {
    vm()->sliceBudget = 10000;
    for (const FaultCase& c : kFaults) {
        testing::internal::CaptureStderr();
        const int32_t index = harness_.Spawn(harness_.Load(c.source), "main", 3);
        ASSERT_GT(index, 0) << c.source;
        harness_.Pass();
        const std::string output = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(IsJointLive(index)) << c.source;
        EXPECT_NE(output.find(std::string(c.reason) + "; the thread ends"), std::string::npos) << c.source << output;
        EXPECT_NE(output.find("group 3, thread " + std::to_string(index)), std::string::npos) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
    // One line per image: a second damaged thread of the same image stays quiet.
    const Stcm2Image image = harness_.Load("export main\n  999\n");
    testing::internal::CaptureStderr();
    harness_.Spawn(image, "main");
    harness_.Spawn(image, "main");
    harness_.Pass();
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

TEST_F(ScriptVm, FuzzEntryHoldsOnCutAndFlippedSamples) {
    std::vector<uint8_t> sample;
    std::string error;
    ASSERT_TRUE(stcm2::Assemble(
        ".links 2\nexport main\n  1002 1, 4\n  set local0[r1], 1.5\n  call f, r0, \"t\", link1\n  loop @main, r1, 3\n"
        "  return\nexport f\n  add r0, arg0, $g[arg0, 1]\n  set_mul r4, arg0\n  branch r0, 1, 10, @f\n  return\n"
        ".global g int 2 1 2 3 4\n",
        &sample, &error))
        << error;
    testing::internal::CaptureStderr();
    for (size_t size = 0; size <= sample.size(); size += 3) FuzzStcm2Vm(sample.data(), size);
    for (size_t at = kStcm2HeaderSize; at < sample.size(); ++at) {
        std::vector<uint8_t> flipped = sample;
        flipped[at] ^= 0x41;
        FuzzStcm2Vm(flipped.data(), flipped.size());
    }
    testing::internal::GetCapturedStderr();
}

}  // namespace
