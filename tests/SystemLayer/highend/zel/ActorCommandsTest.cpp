// The actor commands in scripts assembled by stcm2asm and run by the actor scheduler.
#include "SystemLayer/highend/zel/ActorCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "SystemLayer/highend/zel/JointRenderables.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/Lumenreel.h"
#include "SystemLayer/highend/zel/SoundEmitters.h"
#include "SystemLayer/highend/zel/Updaters.h"
#include "lrd/LrdWriter.h"
#include "support/FakeSoundPlayers.h"
#include "support/ScriptVmHarness.h"

namespace {

// Registers hold raw 32-bit words, so a float result is recovered by copying its bits. A cast
// would convert the integer's value instead, and reading through a float pointer would break the
// aliasing rules.
float FloatOf(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Runs main of the source to its end (at most 50 passes); the thread's index.
int32_t RunToEnd(ScriptVmHarness& vm, const std::string& source, int32_t* passes = nullptr) {
    const int32_t index = vm.Spawn(vm.Load(source), "main");
    int32_t n = 0;
    // The pass that returns zero ends the loop and is not counted. A script that never returns
    // leaves the loop at n = 50 without failing here, so the caller's own checks have to notice
    // it.
    while (n < 50 && vm.Pass() > 0)
        ++n;
    if (passes != nullptr) *passes = n;
    return index;
}

TEST(ActorCommands, JointMinusOneIsTheThreadsOwnJointAndChannelsRoundTrip) {
    ScriptVmHarness vm;
    RunToEnd(vm, R"(export main
    set_channel -1, 2, 1, 5.0, 6.0, 7.0
    set_channel -1, 3, 2, 90.0, -45.0, 30.0
    get_channel -1, 3, 2, r4, r5, r6
    get_channel -1, 3, 5, r0, r1, r2
    set r7, 3.5
    get_channel -1, 3, 9, r7, r7, r7
    return
)");
    // The script has returned by now, so its registers are read from Ended(); tests whose script
    // is still alive use Thread(index) instead.
    const Stcm2Thread& ended = vm.Ended();
    EXPECT_NEAR(FloatOf(ended.registers[4]), 90.0f, 1e-4f);
    EXPECT_NEAR(FloatOf(ended.registers[5]), -45.0f, 1e-4f);
    EXPECT_NEAR(FloatOf(ended.registers[6]), 30.0f, 1e-4f);
    EXPECT_FLOAT_EQ(FloatOf(ended.registers[7]), 3.5f);  // channel 9 writes nothing
}

TEST(ActorCommands, ParentMinusOneMakesTheJointItsOwnParent) {
    ScriptVmHarness vm;
    const int32_t index =
        vm.Spawn(vm.Load("export main\n    parent -1, -1, 0\n    yield\n    return\n"), "main");
    // The script stops at its yield, which keeps the thread's joint in place while parent and
    // parentLayer are looked at.
    vm.Pass();
    EXPECT_EQ(GetJoint(index)->parent, index);
    EXPECT_EQ(GetJoint(index)->parentLayer, 0);
    vm.Pass();  // its composition repeats its own layer up to the step limit and ends
}

TEST(ActorCommands, AllSwitchesOffStopTheJointUntilAnAttachBringsItBack) {
    ScriptVmHarness vm;
    const int32_t index = vm.Spawn(vm.Load(R"(export main
    joint_flags -1, 0, 0, 0, 0, 0, 0
    set r0, 1
    yield
    set r0, 2
    yield
    return
)"),
                                   "main");
    vm.Pass();
    // Bits 1 to 7 are clear, while bit 0 and bits 8 to 31 stay set.
    EXPECT_EQ(GetJoint(index)->flags, 0xFFFFFF01u);
    vm.Pass();
    vm.Pass();
    // Two more passes went by without the script getting past its first yield; otherwise r0 would
    // hold 2.
    EXPECT_EQ(vm.Thread(index).registers[0], 1u);  // its script does not run
    // The attach alone must switch the script on again: the next pass goes on after the first
    // yield and sets r0 to 2.
    ASSERT_EQ(AttachSpriteQuad(index, 0, nullptr, 0, 0, 0, 1, 1), 1);
    vm.Pass();
    EXPECT_EQ(vm.Thread(index).registers[0], 2u);
}

// A renderable that asks for its release at the n-th sync.
int32_t EndsAfter(Joint*, JointController* controller, uint32_t message, void*, void*) {
    // The controller's user value is the countdown, seeded by the last argument of
    // AttachController. The message is tested first, so other messages leave the count alone.
    // Seeded with 3, the syncs take it to 2, 1 and 0, and the third returns 1.
    return message == kJointMsgSync && --controller->user == 0 ? 1 : 0;
}

TEST(ActorCommands, WaitingForARenderableResumesInTheFrameAfterItsRelease) {
    ScriptVmHarness vm;
    const std::string source =
        "export main\n    wait_renderable -1, 4\n    set r0, 9\n    yield\n    return\n";
    // Nothing is attached to layer 4 here, so the wait falls through and r0 is set within the
    // first pass.
    const int32_t free = vm.Spawn(vm.Load(source), "main");
    vm.Pass();
    EXPECT_EQ(vm.Thread(free).registers[0], 9u);  // nothing to wait for

    ScriptVmHarness again;
    const int32_t index = again.Spawn(again.Load(source), "main");
    // The renderable has to sit on layer 4 of the thread's own joint, the one the script waits
    // for, and be there before the first pass.
    ASSERT_GE(AttachController(index, 4, 0, kJointControllerRenderable, EndsAfter, 3), 0);
    int32_t frames = 0;
    // The limit of 10 turns a wait that never ends into a wrong frame count instead of a hanging
    // test.
    while (again.Thread(index).registers[0] != 9u && frames < 10) {
        again.Pass();
        ++frames;
    }
    EXPECT_EQ(frames, 4);  // released during frame 3's update, resumed in frame 4
}

TEST(ActorCommands, ARotationTweenKeepsItsUnchangedSentinel) {
    ScriptVmHarness vm;
    const int32_t index =
        vm.Spawn(vm.Load("export main\n    tween -1, 0, 2, 0, 1, 90.0, 900000.0, 180.0, 2\n    "
                         "yield\n    yield\n    yield\n    yield\n    return\n"),
                 "main");
    // The second component of the tween is 900000.0, the sentinel for "leave this one as it is". A
    // start value other than zero is put there first, so that a tween that cleared the component
    // would be caught.
    GetJointLayer(index, 0)->rotation[1] = 0.25f;
    for (int i = 0; i < 3; ++i)
        vm.Pass();  // attached in the first; two frames to its end
    const JointLayer* layer = GetJointLayer(index, 0);
    // The script gives degrees and the layer holds radians: 90 becomes pi / 2 and 180 becomes pi.
    // The sentinel component must be neither converted nor interpolated, so it is still 0.25.
    EXPECT_NEAR(layer->rotation[0], 3.14159f / 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(layer->rotation[1], 0.25f);
    EXPECT_NEAR(layer->rotation[2], 3.14159f, 1e-4f);
}

TEST(ActorCommands, AFailedSoundStartWritesZeroAndAMissingChildLeavesMinusOne) {
    ScriptVmHarness vm;
    // Each output register is first loaded with 5, which makes a written 0 or -1 distinguishable
    // from a register that was left alone.
    RunToEnd(vm, R"(export main
    set r0, 5
    play_se 0, 1, 0, 0, r0
    set r1, 5
    find_child_joint -1, 0, "a", 0, r1
    set r2, 5
    find_child_joint 5000, 0, "a", 0, r2
    set r3, 5
    has_renderable 5000, 0, r3
    return
)");
    const Stcm2Thread& ended = vm.Ended();
    EXPECT_EQ(ended.registers[0], 0u);
    EXPECT_EQ(static_cast<int32_t>(ended.registers[1]), -1);
    EXPECT_EQ(static_cast<int32_t>(ended.registers[2]), -1);
    EXPECT_EQ(ended.registers[3], 0u);
}

TEST(ActorCommands, AStartedSoundBecomesAnEmitterOfTheThreadOrLeavesItsOutAlone) {
    // The checks in the callback gather their failures as text, because the outcome comes back as
    // an exit code and an output string. An empty output means that each check held.
    const testchild::Result result = fakesound::RunWithSound([](fakesound::Players&) {
        std::string failures;
        const std::string source =
            "export main\n    set r0, 5\n    play_se 1, 3, 1, 1, r0\n    return\n";
        {
            ScriptVmHarness vm;  // no emitter table: the emitter cannot be registered
            RunToEnd(vm, source);
            // The 5 must survive: a sound that starts but gets no emitter leaves the register
            // alone, unlike a failed start, which writes 0.
            if (vm.Ended().registers[0] != 5u) failures += "out written without an emitter\n";
        }
        InitSoundEmitters(kEmitterEntrySize, kEmitterRequestedCount);
        ScriptVmHarness vm;
        const int32_t index = RunToEnd(vm, source);
        const uint32_t handle = vm.Ended().registers[0];
        const SoundEmitter* emitter = FindEmitter(handle);
        // A handle of 0 would mean a failed start and 5 an output that was not written, so both
        // are ruled out besides the failed lookup.
        if (handle == 0 || handle == 5u || emitter == nullptr) {
            failures += "no emitter for the handle\n";
        } else {
            if (emitter->joint != index) failures += "emitter joint\n";
            // The comparison is for equality, so an extra kind bit fails as well as a missing one.
            if (emitter->kind != (kEmitterSoundEffect | kEmitterPositional | kEmitterFollowsJoint))
                failures += "emitter kind\n";
        }
        ShutdownSoundEmitters();
        return failures;
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
}

TEST(ActorCommands, TheChildCommandsReachTheJointsOfAFrameAnimationChild) {
    ScriptVmHarness vm;
    LumenreelInitSystem();
    const std::vector<uint8_t> bytes =
        lrd::Build(lrd::Parse("animation spin flags 1\ntrack 9\nkey 0\nkey 100\n"));
    // One buffer holds the work record at its front and the file image right behind it. It has to
    // outlive the child that plays from it, so the system is shut down at the end of the test
    // while the vector still exists.
    std::vector<uint8_t> block(kLrpFileWorkBytes + bytes.size() + 64);
    auto* work = reinterpret_cast<LR_FileWork*>(block.data());
    std::memcpy(block.data() + kLrpFileWorkBytes, bytes.data(), bytes.size());
    work->imageSize = bytes.size();
    LumenreelInitFileWork(LumenreelGetSystem(), work, block.data() + kLrpFileWorkBytes, 3);
    const int32_t index = vm.Spawn(vm.Load(R"(export main
    yield
    set_child_owner_var -1, 2, 1, 44
    get_child_owner_var -1, 2, 1, r0
    find_child_joint -1, 2, "spin", 0, r1
    find_child_joint -1, 2, "spin", 1, r2
    child_real_time -1, 2, 1
    child_instance_var -1, 2, 3, 12
    get_instance_var r1, 3, r3
    has_renderable -1, 2, r4
    wait 100
    return
)"),
                                   "main");
    // The child is attached before the first pass; the script's opening yield then puts its child
    // commands into the second.
    ASSERT_EQ(AttachLumenreelChild(index, 2, work, 3), 1);
    // The expected joint is found through the layer's owner, independently of the find_child_joint
    // command under test.
    const int32_t child = GetOwnerFirstJoint(GetLayerChildOwner(index, 2));
    ASSERT_GE(child, 0);
    for (int i = 0; i < 3; ++i)
        vm.Pass();
    const Stcm2Thread& ended = vm.Thread(index);
    EXPECT_EQ(ended.registers[0], 44u);
    EXPECT_EQ(static_cast<int32_t>(ended.registers[1]), child);
    // Index 1 asks for a second joint named "spin"; there is one, so the search reports -1.
    EXPECT_EQ(static_cast<int32_t>(ended.registers[2]), -1);
    // The 12 was stored through the parent's layer and read back through r1, the joint found by
    // name, so both routes must lead to the same child.
    EXPECT_EQ(ended.registers[3], 12u);
    EXPECT_EQ(ended.registers[4], 1u);
    EXPECT_EQ(GetJoint(child)->realTime, 1u);
    LumenreelShutdownSystem();
}

TEST(ActorCommands, ValuesOutsideTheirRangesDoNothing) {
    // One row per family: each runs on a joint, layer, slot, channel or variable outside
    // its range; the thread goes on to its end and its joint is untouched.
    const char* const rows[] = {
        "kill_layer 5000, 0",
        "kill_layer -1, 8",
        "kill_slot -1, 0, 7",
        "joint_flags 5000, 1, 1, 1, 1, 1, 1",
        "set_channel -1, 9, 1, 1.0, 2.0, 3.0",
        "set_channel -5, 0, 1, 1.0, 2.0, 3.0",
        "copy_channel -1, 0, 5000, 0, 1",
        "render_state -1, 8, 7",
        "layer_mode 5000, 0, 1",
        "parent -1, 5000, 0",
        "world_position -1, 8, r0, r1, r2",
        "rect 5000, 0, 0.0, 0.0, 0, 1.0, 1.0, 0, 0, 0.0, 0.0, 1.0, 1.0",
        "sprite -1, 9, 0, 0, 0.0, 0.0, 1.0, 1.0",
        "tween -1, 0, 7, 0, 1, 1.0, 1.0, 1.0, 3",
        "oscillate -1, 8, 1, 0, 1.0, 1.0, 1.0, 2.0, 2.0, 2.0, 3",
        "advance -1, 0, 8, 1.0, 1.0, 3",
        "draw_layer -1, 7",
        "real_time 5000, 1",
        "set_instance_var -1, 16, 1",
        "get_instance_var -1, 99, r0",
        "child_instance_var -1, 0, 16, 1",
        "set_child_owner_var -1, 0, 4, 1",
        "child_real_time 5000, 0, 1",
        "emitter_volume 0, 1.0, 0",
        "actor_nop 1, 2, 3, 4",
    };
    for (const char* row : rows) {
        // A new harness for each row keeps the effects of one command from reaching the next.
        ScriptVmHarness vm;
        int32_t passes = 0;
        const int32_t index = RunToEnd(
            vm, std::string("export main\n    ") + row + "\n    set r3, 77\n    return\n", &passes);
        // The set follows the tested command, so 77 proves that the thread got past it.
        EXPECT_EQ(vm.Ended().registers[3], 77u) << row;
        EXPECT_EQ(GetJoint(index)->drawLayer, 0u) << row;
        EXPECT_EQ(GetJoint(index)->parent, -1) << row;
    }
}

}  // namespace
