// Effects: the effect command against the real manager inside a novel process, with
// effect containers written by the container and LRD writers, packed into an archive and
// loaded through the real file service and frame-animation loader. A frame is one pass of
// loading, the loader's task, every effect task and every live joint.
#include "Game/scene/AdvEffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../AdvSaveTestEngine.h"
#include "Game/AdvConfig.h"
#include "Game/AdvHost.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/Lumenreel.h"
#include "stcm2/Stcm2Runner.h"
#include "support/Cl3Fixtures.h"
#include "support/FileServiceFixtures.h"
#include "support/PackFixtures.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

using testcl3::File;

// The number under which SetUp registers the archive and which EffectPath hands back; the two must
// agree or no effect file is found.
constexpr uint32_t kArchive = 6;
// Byte offset of the effect entries inside a snapshot. Twenty entries of kEntry bytes follow, so
// the region ends at 7860 + 20 x 336 = 14580.
constexpr size_t kRegion = 7860;
constexpr size_t kEntry = 336;
// Resource 1 ends after three frames, 2 never ends, 3 is marked in the effect table
// (and ends like 1); resource 9 has no file.
constexpr uint32_t kShort = 1, kLoop = 2, kMarked = 3, kMissing = 9;

std::vector<uint8_t> Lrd(const char* text) {
    return lrd::Build(lrd::Parse(text));
}

// Answers for effect paths with a positive number and refuses anything else. It does not check
// that the file exists: resource 9 gets a path and fails later, in loading, while resource 0 fails
// here.
bool EffectPath(AdvRequestBlock* request, uint32_t* archive, char* path, size_t size) {
    if (request->words[2] != kAdvPathEffect || request->words[0] <= 0) return false;
    std::snprintf(path, size, "/ADV/EFFECT/%d.cl3", request->words[0]);
    *archive = kArchive;
    return true;
}

// The effect table: one entry per resource number, field 2 the mark.
const uint32_t kTable[] = {kShort, kLoop, kMarked, kMissing};
bool FindEffect(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer) {
    if (kind != kAdvDbKindEffect) return false;
    // The loop variable must be a reference, because its address is handed out as the table entry
    // and read again by EffectField. The address of a copy would be dead by then.
    for (const uint32_t& row : kTable)
        if (static_cast<int32_t>(row) == request->words[0]) {
            answer->pointers[0] = &row;
            return true;
        }
    return false;
}
bool EffectField(uint32_t kind, const void* entry, uint32_t field, AdvRequestBlock*,
                 AdvRequestBlock* answer) {
    // Field 2 is the one field served; it is 1 for resource 3 and 0 for the other rows.
    if (kind != kAdvDbKindEffect || field != 2) return false;
    answer->words[0] = *static_cast<const uint32_t*>(entry) == kMarked ? 1 : 0;
    return true;
}
// Event codes in the order they were sent; SetUp empties the list so that a test sees its own
// events alone.
std::vector<uint32_t> gSent;
uint32_t RecordEvent(uint32_t code, AdvRequestBlock*, AdvRequestBlock*) {
    gSent.push_back(code);
    return 0;
}

// Runs one effect command as a script batch would: the operation first, the effect id second, then
// its arguments, with the rest left at 0. True means the command is done, false that it has to be
// issued again in a later frame.
bool Command(std::vector<int32_t> params) {
    Batch_item item{};
    item.code = kBatchEffect;
    for (size_t i = 0; i < params.size(); ++i)
        item.params[i] = params[i];
    return advEffectCommand(&item);
}

// Heaps, the task manager and the data pools are made once for the suite. The file service, script
// runtime, loader and novel process are started anew for each test, so no effect carries over.
class Effects : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testfso::EngineHeaps());
        ASSERT_GE(CreateTaskManager(&gTaskSystem), 0);
        ASSERT_TRUE(advDataMainCreateData(&kAdvGameInitParams.pools) && AdvMakeSaveImages() &&
                    advDataBackLogCreate());
    }
    void SetUp() override {
        ASSERT_TRUE(testfso::StartFileService());
        ASSERT_TRUE(stcm2::StartScriptRuntime());
        data = advDataMainGetData();
        ASSERT_NE(data, nullptr);
        // Clears every callback before setting the four needed here, since the global data
        // outlives a single test.
        data->host = AdvHostCallbacks{};
        data->host.resourcePath = EffectPath;
        data->host.findByName = FindEffect;
        data->host.query = EffectField;
        data->host.systemEvent = RecordEvent;
        gSent.clear();
        // The switch is a global setting that one of the tests turns off, so each test begins by
        // turning it on.
        advConfigSetEffectSwitch(1);
        LumenreelInitSystem();
        // Entry names have to match what EffectPath prints. Files 1 and 3 carry flags 9 and run
        // out after key 3; file 2 carries flags 1 and keeps going. No file is packed for resource
        // 9.
        testpack::WritePack(
            folder / "GAME",
            {{"ADV/EFFECT/1.cl3",
              testcl3::Build(
                  {File("1.lrd", Lrd("animation rain flags 9\ntrack 0\nkey 0 0\nkey 3 3\n"))})},
             {"ADV/EFFECT/2.cl3",
              testcl3::Build(
                  {File("2.lrd", Lrd("animation loop flags 1\ntrack 0\nkey 0 0\nkey 9 9\n"))})},
             {"ADV/EFFECT/3.cl3",
              testcl3::Build(
                  {File("3.lrd", Lrd("animation spark flags 9\ntrack 0\nkey 0 0\nkey 3 3\n"))})}});
        ASSERT_TRUE(fsoEntryArchive(kArchive, (folder / "GAME.cpk").c_str(), 0, 0, 0));
        ASSERT_TRUE(lrlInit(kLrlWorkCount));
        const AdvProcParams params{};
        // Starting the process is what brings up the effect manager, so the host callbacks, the
        // archive and the loader are set up before it.
        ASSERT_NE(AdvTestSetProcess(&params), nullptr);
        manage = advProcGetEffectManage();
        ASSERT_NE(manage, nullptr);
    }
    void TearDown() override {
        // The process goes first, while the loader and file service still run. The two frames
        // after it give them a chance to settle before the loader is shut down, which has to
        // succeed.
        AdvTestSetProcess(nullptr);
        Frames(2);
        EXPECT_TRUE(lrlShutdown());
        LumenreelShutdownSystem();
        testfso::StopFileService();
        stcm2::StopScriptRuntime();
    }
    // One frame of loading, the loader, every effect task and every live joint.
    void Frames(int count) {
        for (int frame = 0; frame < count; ++frame) {
            testfso::LoadFrame();
            LumenreelLoaderProc(nullptr, kTaskMsgStep, nullptr);
            // After TearDown has ended the process, manage still holds the old address. Asking for
            // the current manager keeps the loop from following it.
            if (manage && advProcGetEffectManage()) {
                for (Task* child = manage->task->firstChild; child;) {
                    // Read before the callback runs, because the child may be unlinked and freed
                    // by KillTask before the loop moves on.
                    Task* next = child->next;
                    if (child->callback(&gTaskSystem.manager, kTaskMsgStep, child) == kTaskStepKill)
                        KillTask(child);
                    child = next;
                }
            }
            // Joints move after the effect tasks, so an animation started by a task in this frame
            // is already advanced in the same frame.
            for (int32_t j = 0; j < GetJointCount(); ++j)
                if (IsJointLive(j)) UpdateJoint(j);
        }
    }
    // Runs the command each frame until it is done; the frames it took, or -1.
    int Until(std::vector<int32_t> params, int limit = 20) {
        // The command is tried before any frame runs, so 0 means done at once. Callers that ask
        // for more than 0 check two things: that the command had to wait, and that it did finish,
        // as giving up returns -1.
        for (int frame = 0; frame <= limit; ++frame) {
            if (Command(params)) return frame;
            Frames(1);
        }
        return -1;
    }
    uint32_t Count() const { return CountChildTasksOf(manage); }

    // The tests count four frames to a second with this device, so a fade of 1000 ms takes four
    // frames.
    velmora::test::RecordingGraphicsDevice device{4.0f, 15.0f};
    testpack::TempFolder folder;
    AdvEngine_GlobalData* data = nullptr;
    AdvEffectManage* manage = nullptr;
};

// Follows one effect through its whole life: made with its file still loading, started, playing,
// run out and gone.
TEST_F(Effects, CreateThenStartWaitsForTheFileThenPlaysAndEndsWithTheAnimation) {
    EXPECT_TRUE(Command({kAdvEffectOpCreate, 4, -1, kShort}));
    AdvEffectRecord* record = advEffectFind(4);
    ASSERT_NE(record, nullptr);
    // The task is named after the effect id in decimal, which lets it be found among the manager's
    // children.
    EXPECT_STREQ(GetTaskName(advTaskFindChild(manage, 4)), "4");
    EXPECT_EQ(record->stored.resource, kShort);
    EXPECT_EQ(record->stored.colour[3], 0.0f);
    EXPECT_TRUE(advEffectIsBusy(kAdvEffectLoading));
    EXPECT_FALSE(advEffectIsBusy(kAdvEffectFading));
    // A second create of the same id changes nothing.
    EXPECT_TRUE(Command({kAdvEffectOpCreate, 4, -1, kLoop}));
    EXPECT_EQ(Count(), 1u);
    // Starting is refused while the file loads, so a script stays on this command until loading
    // ends.
    EXPECT_FALSE(Command({kAdvEffectOpStart, 4}));
    EXPECT_GT(Until({kAdvEffectOpStart, 4}), 0);
    EXPECT_FALSE(advEffectIsBusy(kAdvEffectLoading));
    // A finished start command has only put the effect into its waiting step; the animation begins
    // in the frames that follow, when the colour also goes from transparent to full.
    EXPECT_EQ(record->step, kAdvEffectWaitFile);
    Frames(3);  // the file, the start, the first frame
    EXPECT_EQ(record->step, kAdvEffectPlaying);
    EXPECT_EQ(record->stored.stopped, 0u);
    for (float c : record->stored.colour)
        EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(record->instance.owner.alpha, 1.0f);
    EXPECT_TRUE(lrlHasLiveJoints(&record->instance.owner));
    // The wait is done once the animation has run out, and the task ends with it.
    EXPECT_GT(Until({kAdvEffectOpWait, 4}), 0);
    // The wait ends when the animation has run out, but the task needs one more step to end
    // itself. From then on record points at a freed effect, so the checks look it up by id.
    Frames(1);
    EXPECT_EQ(advEffectFind(4), nullptr);
    EXPECT_EQ(Count(), 0u);
}

// Stopping removes the joints within the command, with no frame needed, and puts the effect back
// to its idle step.
TEST_F(Effects, AStoppedEffectKeepsItsTaskAndRestartsFromTheStart) {
    Command({kAdvEffectOpCreate, 1, -1, kLoop});
    Until({kAdvEffectOpStart, 1});
    Frames(4);
    AdvEffectRecord* record = advEffectFind(1);
    ASSERT_TRUE(lrlHasLiveJoints(&record->instance.owner));
    EXPECT_TRUE(Command({kAdvEffectOpStop, 1}));
    EXPECT_FALSE(lrlHasLiveJoints(&record->instance.owner));
    EXPECT_EQ(record->stored.stopped, 1u);
    EXPECT_EQ(record->step, kAdvEffectIdle);
    // A playing effect ends its task once it has no live joints. An idle one must not, or a
    // stopped effect could not be started again.
    Frames(3);
    EXPECT_EQ(advEffectFind(1), record);
    // Succeeds at the first try, since the file is still loaded from the first start.
    EXPECT_TRUE(Command({kAdvEffectOpStart, 1}));
    Frames(3);
    EXPECT_TRUE(lrlHasLiveJoints(&record->instance.owner));
    EXPECT_EQ(record->stored.stopped, 0u);
}

TEST_F(Effects, AMarkedEffectFollowsTheEffectSwitch) {
    advConfigSetEffectSwitch(0);
    // Reports done although nothing is made, so the script goes on, and the host gets no event
    // either.
    EXPECT_TRUE(Command({kAdvEffectOpCreate, 2, -1, kMarked}));
    EXPECT_EQ(Count(), 0u);
    EXPECT_TRUE(gSent.empty());
    // Its later commands find no effect and are done at once.
    for (int32_t op : {kAdvEffectOpStart, kAdvEffectOpWait, kAdvEffectOpFlag, kAdvEffectOpStop,
                       kAdvEffectOpFade})
        EXPECT_TRUE(Command({op, 2, 1, 1, 1})) << op;
    // An unmarked effect is made with the switch off; a marked one with it on, after the
    // host was told.
    EXPECT_TRUE(Command({kAdvEffectOpCreate, 1, -1, kShort}));
    EXPECT_EQ(Count(), 1u);
    advConfigSetEffectSwitch(1);
    EXPECT_TRUE(Command({kAdvEffectOpCreate, 2, -1, kMarked}));
    EXPECT_EQ(Count(), 2u);
    // One event for two effects made: it belongs to the marked effect, and the unmarked one sends
    // none.
    EXPECT_EQ(gSent, (std::vector<uint32_t>{kAdvEventClearMessageScreen}));
}

TEST_F(Effects, AFailedPathCreatesNothingAndAMissingFileFinishesAtOnce) {
    EXPECT_TRUE(Command({kAdvEffectOpCreate, 1, -1, 0}));  // no path for resource 0
    EXPECT_EQ(Count(), 0u);
    EXPECT_TRUE(Command({kAdvEffectOpCreate, 1, -1, kMissing}));  // a path, but no file
    ASSERT_NE(advEffectFind(1), nullptr);
    // The record exists without an animation. It does not count as loading, so start and wait are
    // done at once instead of holding up the script, and the task then ends by itself.
    EXPECT_EQ(advEffectFind(1)->animation, nullptr);
    EXPECT_FALSE(advEffectIsBusy(kAdvEffectLoading | kAdvEffectFading));
    EXPECT_TRUE(Command({kAdvEffectOpStart, 1}));
    EXPECT_TRUE(Command({kAdvEffectOpWait, 1}));
    Frames(4);
    EXPECT_EQ(Count(), 0u);
}

TEST_F(Effects, DeleteTakesOneEffectOrEveryEffectForANegativeId) {
    for (int32_t id : {1, 2, 3})
        Command({kAdvEffectOpCreate, id, -1, kLoop});
    EXPECT_EQ(Count(), 3u);
    // Deleting takes effect inside the command: the effect is gone from the lookup and the count
    // before any frame has run. An id that is not there is no error.
    EXPECT_TRUE(Command({kAdvEffectOpDelete, 2}));
    EXPECT_EQ(advEffectFind(2), nullptr);
    EXPECT_EQ(Count(), 2u);
    EXPECT_TRUE(Command({kAdvEffectOpDelete, 7}));
    EXPECT_EQ(Count(), 2u);
    EXPECT_TRUE(Command({kAdvEffectOpDelete, -1}));
    EXPECT_EQ(Count(), 0u);
}

TEST_F(Effects, FlagIndicesOutsideTheSixtyFourAreIgnored) {
    Command({kAdvEffectOpCreate, 1, -1, kLoop});
    AdvEffectRecord* record = advEffectFind(1);
    // Before the file has loaded nothing is set either.
    EXPECT_TRUE(Command({kAdvEffectOpFlag, 1, 5, 11, 12}));
    EXPECT_EQ(record->stored.flag[5], 0);
    Frames(2);
    ASSERT_TRUE(lrlIsLoadEnd(record->animation));
    struct Case {
        int32_t index;
        bool taken;
    } cases[] = {{-1, false}, {64, false}, {INT32_MIN, false}, {0, true}, {63, true}};
    // The edges on both sides of 0 to 63, plus the lowest integer. Values 7 and 8 differ so that
    // mixing up the animation's value and the record's would show.
    for (const Case& c : cases) {
        EXPECT_TRUE(Command({kAdvEffectOpFlag, 1, c.index, 7, 8}));
        if (!c.taken) continue;
        // The animation takes P3; the record keeps P4.
        EXPECT_EQ(lrlGetGlobalFlag(record->animation, c.index), 7u) << c.index;
        EXPECT_EQ(record->stored.flag[c.index], 8) << c.index;
    }
    // Counting the filled flags covers the refused indices: only 0 and 63 may be set, so nothing
    // was stored under a wrong index.
    int32_t set = 0;
    for (int32_t value : record->stored.flag)
        set += value != 0;
    EXPECT_EQ(set, 2);
}

TEST_F(Effects, PositionAndFadeDriveTheRecordAndTheBusyTest) {
    Command({kAdvEffectOpCreate, 1, -1, kLoop});
    AdvEffectRecord* record = advEffectFind(1);
    // Position reaches both the stored state, which goes into snapshots, and the running instance,
    // without waiting for a frame.
    EXPECT_TRUE(Command({kAdvEffectOpPosition, 1, 320, -40}));
    EXPECT_EQ(record->stored.position[0], 320.0f);
    EXPECT_EQ(record->stored.position[1], -40.0f);
    EXPECT_EQ(record->instance.translation[0], 320.0f);
    EXPECT_EQ(record->instance.translation[1], -40.0f);
    Until({kAdvEffectOpStart, 1});
    Frames(3);
    EXPECT_TRUE(Command({kAdvEffectOpFade, 1, 1000}));
    EXPECT_TRUE(advEffectIsBusy(kAdvEffectFading));
    EXPECT_FALSE(advEffectIsBusy(kAdvEffectLoading));
    Frames(2);  // half a second at four frames a second
    // Two frames of 0.25 s are half of the 1000 ms, so the fade stands at 0.5 and is still under
    // way; finishing the fades then ends it without another frame.
    EXPECT_NEAR(record->fade.value, 0.5f, 1e-4f);
    EXPECT_TRUE(advEffectIsBusy(kAdvEffectFading));
    advEffectFinishFades();
    EXPECT_FALSE(advEffectIsBusy(kAdvEffectFading));
}

// A fade ends on an effect that is not playing: one never started, and one stopped after
// it played; skipping finishes it at once.
TEST_F(Effects, AFadeEndsOnAnEffectNeverStartedOrStoppedAndSkippingFinishesIt) {
    // Effect 1 is never started and effect 2 is stopped after playing, so both are idle by
    // different routes. A fade that advanced only while playing would keep them busy for good.
    Command({kAdvEffectOpCreate, 1, -1, kLoop});
    Command({kAdvEffectOpCreate, 2, -1, kLoop});
    Until({kAdvEffectOpStart, 2});
    Frames(4);
    ASSERT_EQ(advEffectFind(2)->step, kAdvEffectPlaying);
    ASSERT_TRUE(Command({kAdvEffectOpStop, 2}));
    for (int32_t id : {1, 2}) {
        SCOPED_TRACE(id == 1 ? "never started" : "stopped");
        ASSERT_EQ(advEffectFind(id)->step, kAdvEffectIdle);
        EXPECT_TRUE(Command({kAdvEffectOpFade, id, 1000}));
        Frames(3);  // three quarters of a second at four frames a second
        EXPECT_TRUE(advEffectIsBusy(kAdvEffectFading));
        Frames(1);
        EXPECT_FALSE(advEffectIsBusy(kAdvEffectFading));
        EXPECT_EQ(advEffectFind(id)->fade.value, 0.0f);
    }
    AdvProcState* state = advProcGetState();
    ASSERT_NE(state, nullptr);
    // Kept to be put back at the end, because the setting does not belong to this test's process.
    const int32_t skipMode = static_cast<int32_t>(advConfigGetSkipMode());
    // Skipping is set up in two places here: the mode bit of the process and the skip mode in the
    // configuration.
    state->mode |= kAdvModeSkip;
    advConfigSetSkipMode(1);
    // 60000 ms would take 240 frames at this rate. While skipping, the command still starts the
    // fade and the next frame finishes it.
    EXPECT_TRUE(Command({kAdvEffectOpFade, 1, 60000}));
    EXPECT_TRUE(advEffectIsBusy(kAdvEffectFading));
    Frames(1);
    EXPECT_FALSE(advEffectIsBusy(kAdvEffectFading));
    state->mode &= ~kAdvModeSkip;
    advConfigSetSkipMode(skipMode);
}

TEST_F(Effects, ASnapshotBringsTheEffectBackWithItsFlagsAndOwnerVariables) {
    Command({kAdvEffectOpCreate, 5, -1, kLoop});
    Command({kAdvEffectOpPosition, 5, 100, 200});
    Until({kAdvEffectOpStart, 5});
    Frames(4);
    Command({kAdvEffectOpFlag, 5, 3, 9, 9});
    AdvEffectRecord* record = advEffectFind(5);
    ASSERT_NE(record, nullptr);
    // Set on the running instance and not in the stored record, so the capture has to fetch it
    // from there.
    LumenreelSetOwnerVar(&record->instance.owner, 2, 77);
    // A filler that is neither 0 nor an expected value makes writes outside the region visible,
    // and shows that unused entries inside it are cleared.
    std::vector<uint8_t> image(kAdvSnapshotFixedSize, 0xEE);
    auto* snapshot = reinterpret_cast<AdvStateSnapshot*>(image.data());
    advEffectCaptureState(snapshot);
    auto word = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, &image[at], 4);
        return v;
    };
    EXPECT_EQ(word(kRegion + 0), 5);
    EXPECT_EQ(word(kRegion + 4), static_cast<int32_t>(kLoop));
    // Offsets within an entry: 64 flags of 4 bytes run from 60 to 316, 4 owner variables from
    // there to 332, and the stopped mark fills the last 4 of the 336 bytes.
    EXPECT_EQ(word(kRegion + 60 + 4 * 3), 9);    // flag 3
    EXPECT_EQ(word(kRegion + 316 + 4 * 2), 77);  // owner variable 2
    EXPECT_EQ(word(kRegion + 332), 0);           // started, not stopped
    EXPECT_EQ(word(kRegion + kEntry + 4), 0);    // entry 1 empty
    EXPECT_EQ(image[kRegion - 1], 0xEE);         // nothing outside the region
    EXPECT_EQ(image[kRegion + 20 * kEntry], 0xEE);

    // Everything is removed first, so what is found after the restore can only come from the
    // snapshot. The old record pointer is dead from here and is looked up again.
    advEffectDeleteAll();
    Frames(2);
    EXPECT_EQ(Count(), 0u);
    advEffectRestoreState(snapshot);
    record = advEffectFind(5);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->step, kAdvEffectIdle);
    // Restoring makes the effect and begins loading; flags, variables and position wait for the
    // file. The call has to be repeated each frame until it returns true.
    EXPECT_FALSE(advEffectReapplyState());  // still loading
    int frames = 0;
    while (!advEffectReapplyState() && frames < 10) {
        Frames(1);
        ++frames;
    }
    ASSERT_LT(frames, 10);
    EXPECT_EQ(lrlGetGlobalFlag(record->animation, 3), 9u);
    EXPECT_EQ(record->instance.owner.variables[2], 77u);
    EXPECT_EQ(record->instance.translation[0], 100.0f);
    EXPECT_EQ(record->instance.translation[1], 200.0f);
    // The snapshot said not stopped, so reapplying also starts the effect again, and it passes
    // through the same waiting step as after a start command.
    EXPECT_EQ(record->step, kAdvEffectWaitFile);
    Frames(3);
    EXPECT_TRUE(lrlHasLiveJoints(&record->instance.owner));
    EXPECT_EQ(record->step, kAdvEffectPlaying);
}

}  // namespace
