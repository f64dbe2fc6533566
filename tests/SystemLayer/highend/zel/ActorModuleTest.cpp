/*
 * Steps the engine's task tree and compares the log of recorded calls to check how actor scripts
 * are scheduled and drawn. The engine core is built once for the suite, while threads and joints
 * are cleared after each test. The usual test thread loops over a command that logs its run, and
 * its joint carries a renderable that logs its draws. A call of Frame walks the tree once, and the
 * recording device's delta decides how many script passes that walk makes. The order of the logged
 * lines is then the result under test.
 */
#include "SystemLayer/highend/zel/ActorModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceLayer/MkPad.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/Lumenreel.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "stcm2/Stcm2Assembler.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/StubLog.h"

namespace {

using Calls = std::vector<std::string>;

// 1000: notes the running thread, the catch-up flag and the draw bit of the enable
// mask, then yields.
constexpr uint32_t kNote = 1000;
uint32_t Note(Stcm2Vm* vm) {
    // The suffixes appear just for catch-up passes and a cleared draw bit, so an ordinary pass
    // logs the bare text that Run(index) builds and can be compared whole.
    StubCall(("run " + std::to_string(GetOwnScriptIndex(vm)) + (vm->catchUp ? " catch-up" : "") +
              ((GetJointEnableMask() & kJointFlagDraw) != 0 ? "" : " no-draw"))
                 .c_str());
    // Advancing moves the script on to its jump, and ending the slice keeps the endless loop in
    // main to one note per pass.
    return kScriptResultAdvance | kScriptResultEndSlice;
}

// A renderable that notes every draw of its joint.
int32_t NoteDraw(Joint*, JointController* controller, uint32_t message, void*, void*) {
    // The user value is the joint's index, put there by Spawn, so the line names the joint that
    // was drawn.
    if (message == kJointMsgDraw) StubCall(("draw " + std::to_string(controller->user)).c_str());
    return 0;
}

// One engine core for the whole suite, made as start-up makes it, with the real actor
// module behind its phases; frames are whole walks of the task tree.
class ActorModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_GE(MemoryAreas::Initialize(), 0);
        ASSERT_EQ(CreateTaskManager(&gTaskSystem), 0);
        MkPadInitialize();
        ASSERT_TRUE(CreateGameCorePhases());
        StubRecordCalls(true);
        // New tasks are passed over by the first walk of their list, and the draw
        // phases' lists are new in the walk after that.
        for (int i = 0; i < 3; ++i) Frame();
    }
    void SetUp() override {
        vm_ = GetScriptVm();
        ASSERT_NE(vm_, nullptr);
        RegisterScriptCommand(vm_, kNote, Note);
        // Two entry points share the image: main loops for as long as it is run, and ends returns
        // in its first slice.
        image_ = Keep("export main\ntop:\n 1000\n jump @top\nexport ends\n return\n");
        StubClearCalls();
    }
    void TearDown() override {
        // The core outlives the test, so threads and joints left here would run and draw in the
        // next one.
        KillAllScriptThreads(vm_);
        ResetAllJoints();
    }

    static void Frame() { RunTasks(&gTaskSystem.manager, nullptr, kTaskMsgStep); }
    // Only the lines that start with one of the prefixes.
    static Calls Only(std::initializer_list<const char*> prefixes) {
        // Matching lines keep their order in the log, which lets the tests compare sequences and
        // not just contents.
        Calls kept;
        for (const std::string& call : StubCalls())
            for (const char* prefix : prefixes)
                if (call.rfind(prefix, 0) == 0) kept.push_back(call);
        return kept;
    }
    Stcm2Image Keep(const std::string& source) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(stcm2::Assemble(source, &bytes, &error)) << error;
        images_.push_back(std::move(bytes));
        // The image points into the bytes kept in images_. Growing the outer vector moves the
        // inner vectors but not their heap buffers, so images handed out earlier stay valid.
        return {images_.back().data(), images_.back().size()};
    }
    int32_t Spawn(int32_t priority, uint32_t drawLayer = 0, const char* label = "main") {
        const int32_t index = SpawnScriptThread(vm_, image_, label, 1, priority);
        EXPECT_GT(index, 0);
        SetJointDrawLayer(index, drawLayer);
        AttachController(index, 0, 0, kJointControllerRenderable, NoteDraw, static_cast<uint32_t>(index));
        return index;
    }
    static std::string Run(int32_t index) { return "run " + std::to_string(index); }
    static std::string Draw(int32_t index) { return "draw " + std::to_string(index); }

    // Made anew with each fixture, so a delta changed by one test is back at 1.0, one pass per
    // frame, in the next.
    velmora::test::RecordingGraphicsDevice device_{60.0f, 1.0f};
    Stcm2Vm* vm_ = nullptr;
    Stcm2Image image_;
    std::vector<std::vector<uint8_t>> images_;
};

TEST_F(ActorModule, LowerPrioritiesRunFirstAndEqualOnesByDescendingIndexWithLayerZeroUpdatedInTurn) {
    const int32_t late = Spawn(1);
    const int32_t a = Spawn(0);
    const int32_t b = Spawn(0);
    // The expected order is built from the indices themselves, so the test does not depend on
    // which index a spawn hands out.
    const int32_t high = std::max(a, b), low = std::min(a, b);
    Frame();
    EXPECT_EQ(Only({"run", "draw"}),
              (Calls{Run(high), Draw(high), Run(low), Draw(low), Run(late), Draw(late)}));
}

TEST_F(ActorModule, AWholeFrameDeltaRunsCatchUpPassesWithoutDrawingAndAShortOneRunsNothing) {
    const int32_t index = Spawn(0);
    device_.delta = 2.9f;
    Frame();
    // A delta of 2.9 counts as two whole frames: one catch-up pass with drawing masked off, then
    // the ordinary pass that draws.
    EXPECT_EQ(Only({"run", "draw"}), (Calls{Run(index) + " catch-up no-draw", Run(index), Draw(index)}));
    // The mask and the flag must be back to normal after the catch-up passes, or later drawing
    // would stay off.
    EXPECT_EQ(GetJointEnableMask(), kJointFlagsAll);
    EXPECT_EQ(vm_->catchUp, 0);

    // The fraction is not carried over: the 0.9 left from 2.9 plus 0.99 would make a whole frame,
    // yet nothing runs.
    for (const float delta : {0.99f, 0.0f}) {
        StubClearCalls();
        device_.delta = delta;
        Frame();
        EXPECT_EQ(Only({"run", "draw"}), Calls{}) << delta;
    }
    // A delta that is not finite counts as one frame; a huge one is cut at 19 catch-up passes.
    for (const auto& [delta, runs] : {std::pair{std::nanf(""), 1}, std::pair{1e30f, 20}}) {
        StubClearCalls();
        device_.delta = delta;
        Frame();
        // The huge delta gives 19 catch-up passes and the ordinary one, 20 runs in all.
        EXPECT_EQ(Only({"run"}).size(), static_cast<size_t>(runs)) << delta;
    }
}

TEST_F(ActorModule, AJointWithItsScriptBitClearedIsStillDrawnButDoesNotRun) {
    const int32_t index = Spawn(0, 1);
    SetJointActiveFlags(index, false, false, true);
    Frame();
    EXPECT_EQ(Only({"run", "draw"}), Calls{Draw(index)});
}

TEST_F(ActorModule, EachDrawPhaseSelectsItsLayerAndDrawsItsActorLayerBeforeFlushing) {
    struct Phase {
        uint32_t actorLayer;
        const char* mode;
    };
    const Phase phases[] = {{3, "PrimSetMode 1 0"}, {4, "PrimSetMode 0 1"}, {2, "PrimSetMode 0 2"},
                            {1, "PrimSetMode 1 3"}, {6, "PrimSetMode 1 4"}};
    std::vector<int32_t> joints;
    // One joint per phase keeps each draw line directly between its phase's mode call and its
    // flush.
    for (const Phase& phase : phases) joints.push_back(Spawn(0, phase.actorLayer));
    const int32_t layer5 = Spawn(0, 5);
    Frame();
    // The unfiltered log is needed here, because the lines next to each draw are what is checked.
    const Calls calls = StubCalls();
    for (size_t i = 0; i < joints.size(); ++i) {
        auto drawn = std::find(calls.begin(), calls.end(), Draw(joints[i]));
        ASSERT_NE(drawn, calls.end()) << phases[i].mode;
        EXPECT_EQ(*(drawn - 1), phases[i].mode);
        EXPECT_EQ(*(drawn + 1), "gptFlush");
    }
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Draw(layer5)), 0);  // layer 5 has no phase
}

TEST_F(ActorModule, AFirstDrawnAnimationIsUpdatedBeforeTheRestOfItsLayer) {
    const int32_t a = Spawn(0, 2), b = Spawn(0, 2), c = Spawn(0, 2);
    // Threads of equal priority run by descending index, so the lowest index is queued last and
    // would be drawn last without the rule under test.
    const int32_t queuedLast = std::min({a, b, c});
    // A frame-animation updater holding "moya" (without a file it stands still).
    AttachController(queuedLast, 1, 1, kJointControllerUpdater, UpdateLumenreel, 0);
    auto* playing = GetControllerPayload<LumenreelPayload>(GetJointController(queuedLast, 1, 1));
    playing->joint = queuedLast;
    playing->state.inUse = 1;
    std::strcpy(playing->state.animation.name, "moya");
    Frame();
    const Calls draws = Only({"draw"});
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0], Draw(queuedLast));
    EXPECT_TRUE(IsFirstDrawJoint(vm_, queuedLast));
    // Picks a joint other than queuedLast: b if a is the one holding the animation, otherwise a.
    EXPECT_FALSE(IsFirstDrawJoint(vm_, a == queuedLast ? b : a));
}

TEST_F(ActorModule, AThreadEndingInItsSliceLosesItsJointAndIsNotQueued) {
    const int32_t index = SpawnScriptThread(vm_, image_, "ends", 1, 0);
    ASSERT_GT(index, 0);
    // Layer 1 is drawn from a queue in a later phase, unlike layer 0, so a wrongly queued joint
    // could show up in that layer's count.
    SetJointDrawLayer(index, 1);
    Frame();
    EXPECT_FALSE(IsJointLive(index));
    EXPECT_EQ(vm_->layerCounts[1], 0u);
}

}  // namespace
