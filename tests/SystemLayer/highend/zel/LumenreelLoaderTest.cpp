// The frame-animation loader over the real file service, the container upload and the
// player: containers written by the container writer hold LRD files written by the LRD
// writer, packed into an archive and loaded frame by frame.
#include "SystemLayer/highend/zel/LumenreelLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/Lumenreel.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "stcm2/Stcm2Runner.h"
#include "support/Cl3Fixtures.h"
#include "support/FileServiceFixtures.h"
#include "support/PackFixtures.h"

namespace {

using testcl3::File;

// The diagnostics go to standard error, where the tests read them.
const bool kDiagnosticsOn = setenv("VELMORA_DEBUG", "1", 1) == 0;

// Parses the text form and builds the binary from it, so a fixture below is changed by editing its
// text.
std::vector<uint8_t> Lrd(const char* text) {
    return lrd::Build(lrd::Parse(text));
}

// "spark" starts by itself and ends after 3 frames; "idle" never starts by itself.
const char* const kEffect = R"(
animation spark flags 9
track 0
key 0 0
key 3 3
animation idle
)";
// Starts by itself and never ends.
const char* const kLoop = "animation loop flags 1\ntrack 0\nkey 0 0\nkey 9 9\n";

// Each test runs between two counts of object ids and named memory, taken before the loader starts
// and again after it shuts down. A test may therefore end with works still held, but whatever the
// loader fails to give back makes that test fail in TearDown.
class LumenreelLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kDiagnosticsOn);
        ASSERT_TRUE(testfso::StartFileService());
        ASSERT_TRUE(stcm2::StartScriptRuntime());
        LumenreelInitSystem();
        // The baseline is taken after the player's system block is set up and before lrlInit, so
        // everything the loader itself registers counts as something it must return.
        ids_ = ObjectIdCount();
        named_ = gMemoryAreas.resourceRegistry.GetCount();
        // Four containers cover the cases: an animation that starts and ends by itself, one that
        // never starts by itself, one that never ends, and a damaged container whose work comes
        // out failed.
        testpack::WritePack(
            folder_ / "EFFECT",
            {{"fx/spark.cl3", testcl3::Build({File("spark.lrd", Lrd(kEffect)),
                                              File("glow.tid", testcl3::Texture())})},
             {"fx/still.cl3", testcl3::Build({File("still.lrd", Lrd("animation idle\n"))})},
             {"fx/loop.cl3", testcl3::Build({File("loop.lrd", Lrd(kLoop))})},
             {"fx/broken.cl3", testcl3::Magic("CL3L", 40)}});
        // The number 6 is what the tests pass to lrlLoad to pick this archive.
        ASSERT_TRUE(fsoEntryArchive(6, (folder_ / "EFFECT.cpk").c_str(), 0, 0, 0));
        ASSERT_TRUE(lrlInit(kLrlWorkCount));
        // A second init is refused while the loader is up, just as the second shutdown in TearDown
        // is refused once it is down.
        EXPECT_FALSE(lrlInit(kLrlWorkCount));
        lrlInitTransformBlock(&block_);
    }
    void TearDown() override {
        // Every work is released at shutdown: ids, named memory and uploads given back.
        EXPECT_TRUE(lrlShutdown());
        EXPECT_FALSE(lrlShutdown());
        // The loader's task is stepped here with the loader already shut down and has to cope with
        // that. The counts follow only after these frames.
        Frames(2);
        EXPECT_EQ(ObjectIdCount(), ids_);
        EXPECT_EQ(gMemoryAreas.resourceRegistry.GetCount(), named_);
        // The player's system goes down after the comparison because it was already up when the
        // baseline was taken.
        LumenreelShutdownSystem();
        testfso::StopFileService();
        stcm2::StopScriptRuntime();
    }
    // One frame: the file service, the loader's task, then every joint of the work's group.
    void Frames(int count, const LrlWork* work = nullptr) {
        for (int frame = 0; frame < count; ++frame) {
            testfso::LoadFrame();
            // The task procedure is called directly with a step message, so a test decides exactly
            // how many loader steps have passed.
            LumenreelLoaderProc(nullptr, kTaskMsgStep, nullptr);
            // Without a work no joint is updated: loading moves on while running animations stand
            // still.
            if (work == nullptr) continue;
            for (int32_t j = 0; j < GetJointCount(); ++j)
                if (IsJointLive(j) && GetJointGroup(j) == static_cast<int32_t>(work->group))
                    UpdateJoint(j);
        }
    }
    // Queues a file and steps the loader until its load is over. A failed load also counts as
    // over, so a caller that needs a usable work has to look at its flags; the damaged container
    // test relies on this.
    LrlWork* LoadReady(const char* path, bool autoRelease = false) {
        LrlWork* work = lrlLoad(6, path, 2, autoRelease, false);
        EXPECT_NE(work, nullptr) << path;
        Frames(2);
        EXPECT_TRUE(lrlIsLoadEnd(work)) << path;
        return work;
    }
    // A work's state is read from the list its node belongs to, by comparing the node's owner with
    // the four lists of the system.
    const char* ListOf(const LrlWork* work) {
        const LrlSystem* s = lrlGetSystem();
        if (work->node.owner == &s->free) return "free";
        if (work->node.owner == &s->loading) return "loading";
        if (work->node.owner == &s->ready) return "ready";
        if (work->node.owner == &s->release) return "release";
        return "none";
    }

    testpack::TempFolder folder_;
    // The owner inside this block is handed to the start calls. As a fixture member it outlives
    // TearDown, so joints still tied to it at shutdown never point at a dead owner.
    LrlTransformBlock block_;
    uint32_t ids_ = 0, named_ = 0;
};

TEST_F(LumenreelLoaderTest, AWorkGoesFromQueuedToReadyToReleasedAndBackToFree) {
    LrlWork* work = lrlLoad(6, "/fx/spark.cl3", 2, false, false);
    ASSERT_NE(work, nullptr);
    std::printf("lrl: queued   %s (list %s, count %d)\n", work->name, ListOf(work), work->refCount);
    // lrlLoad only queues. The name, taken from the path without folder and extension, and the
    // group are nevertheless set before the first frame.
    EXPECT_STREQ(ListOf(work), "loading");
    EXPECT_FALSE(lrlIsLoadEnd(work));
    EXPECT_STREQ(work->name, "spark");
    EXPECT_NE(work->group, 0u);
    // The group number doubles as an object id that resolves back to the work.
    EXPECT_EQ(ObjectResolve(work->group, kObjectLumenreelLoad), work);
    Frames(2);
    std::printf("lrl: ready    %s (list %s, flags 0x%x)\n", work->name, ListOf(work), work->flags);
    EXPECT_STREQ(ListOf(work), "ready");
    EXPECT_EQ(work->flags, kLrlFlagLoaded);
    LR_FileWork* file = lrlGetLrdBlock(work, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->group, work->group);
    EXPECT_EQ(lrlGetLrdBlock(work, "OTHER.LRD"), file);  // the main record comes first

    // Copies: count 2 to 3, then three releases before it is recycled.
    ASSERT_EQ(lrlCopy(work), work);
    // The load holds one reference and each copy adds one: 1 + 2 = 3. A copy returns the same
    // work, not a second one.
    EXPECT_EQ(lrlCopy(work), work);
    EXPECT_EQ(work->refCount, 3);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(lrlRelease(work));
    // Two of three references are gone, and a loader step still leaves the work ready.
    Frames(1);
    EXPECT_STREQ(ListOf(work), "ready");
    EXPECT_TRUE(lrlRelease(work));
    std::printf("lrl: released %s (list %s)\n", work->name, ListOf(work));
    EXPECT_STREQ(ListOf(work), "release");
    // The last release only moves the work to the release list; the next loader step recycles it
    // and clears its upload and group.
    Frames(1);
    std::printf("lrl: recycled (list %s)\n", ListOf(work));
    EXPECT_STREQ(ListOf(work), "free");
    EXPECT_EQ(work->upload, nullptr);
    EXPECT_EQ(work->group, 0u);
    EXPECT_FALSE(lrlRelease(nullptr));
    EXPECT_EQ(lrlCopy(nullptr), nullptr);
    EXPECT_EQ(lrlCopy(work), nullptr);  // count 0

    // A stray release at count 0 is ignored: the work stays free.
    testing::internal::CaptureStderr();
    // The call still returns true, so only the diagnostic tells a stray release from a real one.
    EXPECT_TRUE(lrlRelease(work));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("released already"), std::string::npos);
    EXPECT_STREQ(ListOf(work), "free");
}

TEST_F(LumenreelLoaderTest, AWorkReleasedWhileLoadingIsAbortedAndRecycledWithoutBeingReady) {
    LrlWork* work = lrlLoad(6, "/fx/spark.cl3", 2, false, false);
    ASSERT_NE(work, nullptr);
    EXPECT_NE(work->request, 0u);
    EXPECT_TRUE(lrlRelease(work));
    // The request is dropped within the release call itself, not at the next step.
    EXPECT_EQ(work->request, 0u);
    EXPECT_STREQ(ListOf(work), "release");
    Frames(1);
    EXPECT_STREQ(ListOf(work), "free");
    // More frames pass to show that the aborted read does not bring the work back later.
    Frames(3);
    EXPECT_STREQ(ListOf(work), "free");
    EXPECT_EQ(work->upload, nullptr);
    EXPECT_FALSE(fsoIsAnyLoadPending());
    // Missing and empty files give no work.
    EXPECT_EQ(lrlLoad(6, "/fx/none.cl3", 2, false, false), nullptr);
}

TEST_F(LumenreelLoaderTest, AStartedAutoReleaseWorkFinishesOnceItsGroupIsIdle) {
    LrlWork* work = LoadReady("/fx/spark.cl3", true);
    EXPECT_FALSE(lrlIsFinished(work));  // loaded, not started
    ASSERT_EQ(lrlStartFirst(work, &block_.owner, nullptr), 0);
    EXPECT_EQ(work->startState, kLrlStarted);
    EXPECT_TRUE(lrlHasLiveJoints(&block_.owner));
    // Only "spark" carries flag 0x1 (9 = 0x8 + 0x1), so one joint runs and "idle" gets none.
    EXPECT_EQ(CountGroupJoints(static_cast<int32_t>(work->group)), 1);
    EXPECT_FALSE(lrlIsFinished(work));
    Frames(5, work);  // "spark" ends at its last key
    EXPECT_FALSE(lrlHasLiveJoints(&block_.owner));
    // Asking is what gives an auto-release work back: after a true answer the caller's reference
    // is gone, and no lrlRelease may follow.
    EXPECT_TRUE(lrlIsFinished(work));
    EXPECT_STREQ(ListOf(work), "release");  // released in the same call
    Frames(1);
    EXPECT_STREQ(ListOf(work), "free");
}

TEST_F(LumenreelLoaderTest, StopsKeepTheUploadAndAStoppedWorkStartsAgain) {
    LrlWork* work = LoadReady("/fx/loop.cl3");
    ASSERT_EQ(lrlStart(work, nullptr, &block_.owner, nullptr), 0);
    Frames(3, work);
    EXPECT_TRUE(lrlHasLiveJoints(&block_.owner));
    // The synchronous stop of a group whose joints never end returns.
    lrlStop(work, true);
    EXPECT_FALSE(lrlHasLiveJoints(&block_.owner));
    EXPECT_EQ(work->startState, kLrlStopped);
    // Stopped is not finished, otherwise an auto-release work could be given away before it is
    // started again.
    EXPECT_FALSE(lrlIsFinished(work));
    EXPECT_NE(work->upload, nullptr);
    ASSERT_EQ(lrlStartFirst(work, &block_.owner, nullptr), 0);
    EXPECT_TRUE(lrlHasLiveJoints(&block_.owner));
    // This stop goes by owner instead of by work.
    lrlStopInstance(&block_.owner, true);
    EXPECT_FALSE(lrlHasLiveJoints(&block_.owner));

    // A never-started work whose group a stray joint keeps busy is still recycled: the
    // stop at release kills the group instead of waiting for ever.
    LrlWork* other = LoadReady("/fx/loop.cl3");
    // The joint is put into the group without lrlStart, so the work's start state does not tell
    // that something is running there.
    const int32_t stray = CreateJointInGroup(static_cast<int32_t>(other->group), nullptr);
    ASSERT_GE(stray, 0);
    EXPECT_TRUE(lrlRelease(other));
    Frames(1);
    EXPECT_FALSE(IsJointLive(stray));
    EXPECT_STREQ(ListOf(other), "free");
    EXPECT_TRUE(lrlRelease(work));
}

TEST_F(LumenreelLoaderTest, AFileWithoutAutoStartAnimationsStartsNothingAndFinishesAtOnce) {
    LrlWork* work = LoadReady("/fx/still.cl3");
    // Starting succeeds even when no animation qualifies. The work counts as started with an empty
    // group, which is why it is finished without a single frame.
    ASSERT_EQ(lrlStart(work, nullptr, &block_.owner, nullptr), 0);
    EXPECT_EQ(work->startState, kLrlStarted);
    EXPECT_FALSE(lrlHasLiveJoints(&block_.owner));
    EXPECT_TRUE(lrlIsFinished(work));
    EXPECT_STREQ(ListOf(work), "ready");  // no auto-release
    EXPECT_TRUE(lrlRelease(work));
}

TEST_F(LumenreelLoaderTest, GlobalFlagsAndTheirUnusualIndices) {
    LrlWork* work = LoadReady("/fx/spark.cl3");
    lrlSetGlobalFlag(work, 5, 77);
    EXPECT_EQ(lrlGetGlobalFlag(work, 5), 77u);
    testing::internal::CaptureStderr();
    // Indices run from 0 to 63, so 64 is the first one outside: the read gives 0, the write is
    // dropped, and both report it.
    EXPECT_EQ(lrlGetGlobalFlag(work, 64), 0u);
    lrlSetGlobalFlag(work, 64, 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("lrlGetGlobalFlag Unusual FlagIndex 64/64\n"), std::string::npos);
    EXPECT_NE(said.find("lrlSetGlobalFlag Unusual FlagIndex 64/64\n"), std::string::npos);
    EXPECT_EQ(lrlSetOwnerVar(&block_.owner, 2, 9), 1);
    EXPECT_EQ(block_.owner.variables[2], 9u);
    // Owner variables answer a bad index with -1 and no message is expected.
    EXPECT_EQ(lrlSetOwnerVar(&block_.owner, 4, 9), -1);
    EXPECT_TRUE(lrlRelease(work));
}

TEST_F(LumenreelLoaderTest, ADamagedContainerMarksTheWorkFailed) {
    LrlWork* work = LoadReady("/fx/broken.cl3");
    EXPECT_EQ(work->flags & kLrlFlagFailed, kLrlFlagFailed);
    // A failed work reports both load end and finished, so code polling either one does not wait
    // for ever.
    EXPECT_TRUE(lrlIsLoadEnd(work));
    EXPECT_TRUE(lrlIsFinished(work));
    testing::internal::CaptureStderr();
    EXPECT_EQ(lrlStart(work, nullptr, &block_.owner, nullptr), -1);
    // A refused copy adds no reference, so the single release below is enough.
    EXPECT_EQ(lrlCopy(work), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("lrlStart not USEOK\n"), std::string::npos);
    EXPECT_NE(said.find("lrl Copy invalid res NG\n"), std::string::npos);
    EXPECT_EQ(lrlGetGlobalFlag(work, 0), 0u);
    EXPECT_EQ(lrlStart(nullptr, nullptr, nullptr, nullptr), -1);
    // Failure does not free the work; its holder still has to release it.
    EXPECT_TRUE(lrlRelease(work));
}

TEST_F(LumenreelLoaderTest, WorksStillHeldAtShutdownAreReleased) {
    // Left referenced (one started, one copied, one still loading): the shutdown in
    // TearDown gives everything back.
    LrlWork* started = LoadReady("/fx/loop.cl3");
    ASSERT_EQ(lrlStart(started, nullptr, &block_.owner, nullptr), 0);
    LrlWork* copied = LoadReady("/fx/spark.cl3");
    ASSERT_EQ(lrlCopy(copied), copied);
    // No frame follows, so this work is still on the loading list when TearDown begins.
    EXPECT_NE(lrlLoad(6, "/fx/still.cl3", 2, false, false), nullptr);
}

// As a new user would: lrdtool writes a one-animation file, cl3tool packs it into a
// container, and the loader takes it through the file service; the states are printed.
TEST_F(LumenreelLoaderTest, AContainerMadeWithTheToolsLoadsStartsAndIsReleased) {
    testpack::WriteFile(folder_ / "tools/pop.txt",
                        testpack::Bytes("animation pop flags 9\ntrack 0\nkey 0 0\nkey 2 2\n"));
    testpack::WriteFile(folder_ / "tools/pop.cl3m", testpack::Bytes("file pop.lrd pop.lrd\n"));
    const std::string tools = folder_ / "tools";
    // The container tool reads the file written here, so this step has to succeed first.
    ASSERT_EQ(
        std::system(
            (std::string(LRDTOOL_PATH) + " " + tools + "/pop.txt " + tools + "/pop.lrd").c_str()),
        0);
    ASSERT_EQ(std::system(
                  (std::string(CL3TOOL_PATH) + " pack " + tools + "/pop.cl3 " + tools + "/pop.cl3m")
                      .c_str()),
              0);
    testpack::WritePack(folder_ / "TOOLS",
                        {{"fx/pop.cl3", testpack::ReadFile(tools + "/pop.cl3")}});
    // A second archive gets its own number and stays registered beside 6.
    ASSERT_TRUE(fsoEntryArchive(7, (folder_ / "TOOLS.cpk").c_str(), 0, 0, 0));

    LrlWork* work = lrlLoad(7, "/fx/pop.cl3", 2, true, false);
    ASSERT_NE(work, nullptr);
    std::printf("lrl: %s queued (list %s, %llu bytes)\n", work->name, ListOf(work),
                static_cast<unsigned long long>(work->fileSize));
    Frames(2);
    std::printf("lrl: %s ready (list %s, flags 0x%x)\n", work->name, ListOf(work), work->flags);
    ASSERT_STREQ(ListOf(work), "ready");
    ASSERT_EQ(lrlStartFirst(work, &block_.owner, nullptr), 0);
    std::printf("lrl: %s started (%d joint)\n", work->name,
                CountGroupJoints(static_cast<int32_t>(work->group)));
    // The last key is at frame 2, so four frames carry the animation past its end.
    Frames(4, work);
    EXPECT_TRUE(lrlIsFinished(work));
    std::printf("lrl: %s finished and released (list %s)\n", work->name, ListOf(work));
    EXPECT_STREQ(ListOf(work), "release");
    Frames(1);
    std::printf("lrl: recycled (list %s)\n", ListOf(work));
    EXPECT_STREQ(ListOf(work), "free");
}

// This needs no fixture: the matrix is computed from the block and the parent alone.
TEST(LrlTransformBlockTest, TheOwnerMatrixComesFromTheBlockAndItsParent) {
    LrlTransformBlock block;
    lrlInitTransformBlock(&block);
    lrlInitTransformBlock(nullptr);
    EXPECT_EQ(block.scale[1], 1.0f);
    block.translation[0] = 10.0f;
    block.scale[0] = 2.0f;
    lrlComputeTransform(&block, nullptr, false);
    EXPECT_EQ(block.owner.matrix.m[12], 10.0f);
    EXPECT_EQ(block.owner.matrix.m[0], 2.0f);
    // Bit 0x1 follows the last argument inverted: set for false, cleared for true.
    EXPECT_EQ(block.owner.flags & 1u, 1u);
    Matrix44 parent;
    Matrix44Translation(&parent, 0, 5, 0);
    lrlComputeTransform(&block, &parent, true);  // parent · M
    // The parent moves by (0, 5, 0), so y becomes 0 + 5 while x keeps the block's 10.
    EXPECT_EQ(block.owner.matrix.m[13], 5.0f);
    EXPECT_EQ(block.owner.matrix.m[12], 10.0f);
    EXPECT_EQ(block.owner.flags & 1u, 0u);
    const float three[3] = {3, 3, 3};
    Matrix44Scale(&parent, three);
    lrlComputeTransform(&block, &parent, false);  // M · parent: the translation is not scaled
    EXPECT_EQ(block.owner.matrix.m[12], 10.0f);
    lrlComputeTransform(&block, &parent, true);  // parent · M: it is
    // Each call starts again from the block's own fields, not from the previous matrix: 3 · 10 =
    // 30.
    EXPECT_EQ(block.owner.matrix.m[12], 30.0f);
}

}  // namespace
