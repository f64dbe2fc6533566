#include "SystemLayer/highend/loader/ScriptLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "SystemLayer/highend/loader/Cl3Upload.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/FakeTexturePool.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/Stcm2Image.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "stcm2/Stcm2Runner.h"
#include "support/Cl3Fixtures.h"
#include "support/FileServiceFixtures.h"
#include "support/PackFixtures.h"
#include "support/StubLog.h"

namespace {

using testcl3::File;

// The bare script and the container's script, told apart by their sizes.
const std::vector<uint8_t> kScript = testcl3::Script(-1, 300);
const std::vector<uint8_t> kContainerScript = testcl3::Script(1, 200);

// Ends the play of the entry's group, as the VM does when its last thread ends.
void EndPlay(const SclScript* entry) {
    DestroyGroupJoints(static_cast<int32_t>(entry->group));
}

class ScriptLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testfso::StartFileService());
        // The VM with the joint pool: its threads are the script joints of their indices.
        ASSERT_TRUE(stcm2::StartScriptRuntime());
        StubRecordCalls(true);
        StubClearCalls();
        textures_ = FakeLiveTextureCount();
        ids_ = ObjectIdCount();
        named_ = gMemoryAreas.resourceRegistry.GetCount();
        testpack::WritePack(folder_ / "STORY",
                            {{"script/a.scs", kScript},
                             {"script/scene.cl3",
                              testcl3::Build({File("bg.tid", testcl3::Texture()),
                                              File("scene.stcm2", kContainerScript, {{0, 0}})})},
                             {"script/broken.cl3", testcl3::Magic("CL3L", 40)},
                             {"script/text.txt", testpack::Bytes("not a script at all")}});
        ASSERT_TRUE(fsoEntryArchive(5, (folder_ / "STORY.cpk").c_str(), 0, 0, 0));
        ASSERT_TRUE(sclInit(kSclEntryCount, 1));
        EXPECT_FALSE(sclInit(kSclEntryCount, 1));
    }
    void TearDown() override {
        EXPECT_TRUE(sclTerm());
        EXPECT_FALSE(sclTerm());
        Frames(2);
        testfso::StopFileService();
        stcm2::StopScriptRuntime();
        StubRecordCalls(false);
        // Every entry gave back its group id, its named memory and its textures.
        EXPECT_EQ(ObjectIdCount(), ids_);
        EXPECT_EQ(gMemoryAreas.resourceRegistry.GetCount(), named_);
        EXPECT_EQ(FakeLiveTextureCount(), textures_);
    }
    // One frame: the worker, the file service's update, then the "ScriptLoader" task.
    void Frames(int count) {
        for (int frame = 0; frame < count; ++frame) {
            testfso::LoadFrame();
            ScriptLoader(nullptr, kTaskMsgStep, nullptr);
        }
    }
    SclScript* LoadReady(const char* path, uint32_t flags = kSclLoadInlineUpload) {
        SclScript* entry = sclLoadScript(5, path, 2, flags);
        EXPECT_NE(entry, nullptr) << path;
        Frames(2);
        EXPECT_TRUE(sclCheckLoad(entry)) << path;
        return entry;
    }
    bool OnList(const SclScript* entry, const AdvList& list) {
        return entry->node.owner == &list;
    }

    testpack::TempFolder folder_;
    uint32_t textures_ = 0, ids_ = 0, named_ = 0;
};

TEST_F(ScriptLoaderTest, AThreadedUploadRequestLoadsLikeAnInlineOne) {
    SclScript* inline_ = sclLoadScript(5, "/script/a.scs", 2, kSclLoadInlineUpload);
    SclScript* threaded = sclLoadScript(5, "/script/a.scs", 2, kSclLoadThreadUpload);
    ASSERT_NE(inline_, nullptr);
    ASSERT_NE(threaded, nullptr);
    EXPECT_EQ(threaded->flags, inline_->flags);
    EXPECT_FALSE(sclCheckLoad(threaded));
    Frames(2);
    for (SclScript* entry : {inline_, threaded}) {
        EXPECT_TRUE(OnList(entry, sclGetLoader()->ready));
        EXPECT_EQ(entry->flags, kSclFlagInlineUpload | kSclFlagUploaded | kSclFlagReady);
        EXPECT_EQ(entry->loadBuffer, nullptr);
        EXPECT_EQ(entry->scriptSize, kScript.size());
    }
    // A bare script lies in named memory under its group.
    char name[64];
    std::snprintf(name, sizeof name, "STCM2SCRIPT_GROUP%d", static_cast<int32_t>(threaded->group));
    EXPECT_EQ(gMemoryAreas.resourceRegistry.FindByNameAndId(name, threaded->group),
              reinterpret_cast<uintptr_t>(threaded->scriptImage));
    EXPECT_NE(inline_->group, threaded->group);
}

TEST_F(ScriptLoaderTest, UnloadWhileQueuedDropsTheRequestAndFreesTheEntryNextFrame) {
    SclScript* entry = sclLoadScript(5, "/script/a.scs", 2, kSclLoadInlineUpload);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(fsoIsAnyLoadPending());
    EXPECT_TRUE(sclUnloadScript(entry, 0));
    EXPECT_FALSE(fsoIsAnyLoadPending());
    EXPECT_EQ(entry->request, 0u);
    EXPECT_EQ(entry->loadBuffer, nullptr);  // freed with the request (the leak check)
    EXPECT_TRUE(OnList(entry, sclGetLoader()->release));
    Frames(1);
    EXPECT_TRUE(OnList(entry, sclGetLoader()->free));
    EXPECT_FALSE(sclUnloadScript(entry, 0));
    EXPECT_FALSE(sclUnloadScript(nullptr, 0));
}

TEST_F(ScriptLoaderTest, UnloadWhileOnALoaderLetsTheLateCompletionFreeTheBuffer) {
    ASSERT_TRUE(sclTerm());
    ASSERT_TRUE(sclInit(1, 1));  // one entry, so the same one is taken again
    SclScript* entry = sclLoadScript(5, "/script/a.scs", 2, kSclLoadInlineUpload);
    ASSERT_NE(entry, nullptr);
    fsoUpdate();  // on a loader
    EXPECT_TRUE(sclUnloadScript(entry, 0));
    ScriptLoader(nullptr, kTaskMsgStep, nullptr);
    // The entry is taken again before the stopped load's completion comes.
    SclScript* again = sclLoadScript(5, "/script/a.scs", 2, kSclLoadInlineUpload);
    ASSERT_EQ(again, entry);
    Frames(3);
    EXPECT_TRUE(sclCheckLoad(again));
    EXPECT_EQ(again->flags & kSclFlagFailed, 0u);
}

TEST_F(ScriptLoaderTest, AKeptEntryReportsItsEndedPlayWithoutUnloading) {
    SclScript* entry = LoadReady("/script/a.scs", kSclLoadKeep | kSclLoadInlineUpload);
    entry->jointFlags[1] = 3;
    const int32_t thread = sclPlayScript(entry, "main", 0);
    EXPECT_GT(thread, 0);
    EXPECT_EQ(entry->playState, kSclPlaying);
    // The second flag froze the thread's joint; it is still drawn and its script runs.
    ASSERT_TRUE(IsJointLive(thread));
    EXPECT_EQ(GetJoint(thread)->flags, kJointFlagsAll & ~kJointFlagUpdate);
    EXPECT_EQ(GetJointGroup(thread), static_cast<int32_t>(entry->group));
    EXPECT_TRUE(sclIsThreadAlive(entry));
    EXPECT_FALSE(sclCheckThreadEnd(entry));
    EXPECT_FALSE(sclCheckPlayEnd(entry));
    EndPlay(entry);
    EXPECT_TRUE(sclCheckThreadEnd(entry));
    EXPECT_TRUE(sclCheckPlayEnd(entry));
    EXPECT_TRUE(sclCheckPlayEnd(entry));
    EXPECT_TRUE(OnList(entry, sclGetLoader()->ready));

    // Without the keep flag the ended play unloads the entry.
    SclScript* once = LoadReady("/script/a.scs");
    once->jointFlags[0] = 1;
    const int32_t hidden = sclPlayScript(once, "main", 0);
    ASSERT_TRUE(IsJointLive(hidden));
    EXPECT_EQ(GetJoint(hidden)->flags, kJointFlagsAll & ~kJointFlagDraw);
    EndPlay(once);
    EXPECT_TRUE(sclCheckPlayEnd(once));
    EXPECT_TRUE(OnList(once, sclGetLoader()->release));
    EXPECT_TRUE(sclCheckPlayEnd(nullptr));
    EXPECT_TRUE(sclIsThreadAlive(nullptr));
    EXPECT_TRUE(sclCheckThreadEnd(nullptr));
}

TEST_F(ScriptLoaderTest, AContainersScriptIsTheImageAndTheUploadGoesAtTearDown) {
    SclScript* entry = LoadReady("/script/scene.cl3");
    ASSERT_NE(entry->upload, nullptr);
    EXPECT_TRUE(entry->flags & kSclFlagContainer);
    const Cl3UploadRecord* script = Cl3UploadFindRecordByType(entry->upload, kCl3TypeScript, 0);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(entry->scriptImage, script->object);
    EXPECT_EQ(entry->scriptSize, kContainerScript.size());
    EXPECT_EQ(FakeLiveTextureCount(), textures_ + 1);
    // The upload linked the texture into the image that the thread runs.
    const uint8_t* link =
        GetScriptCollectionLink(Stcm2Image{entry->scriptImage, entry->scriptSize}, 0);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(ObjectResolve(testcl3::Word(link + kStcm2LinkWordOffset), kObjectTexture),
              Cl3UploadFindRecordByType(entry->upload, kCl3TypeTexture, 0)->object);
    const int32_t thread = sclPlayScript(entry, "main", 0);
    EXPECT_GT(thread, 0);

    // The play is stopped before anything is freed: the thread's joint is gone by
    // the time the linked texture is released.
    static int32_t playing;
    static int liveAtRelease;
    playing = thread;
    liveAtRelease = -1;
    StubSetCallHook([](const char* name) {
        if (std::string(name) == "gptReleaseTexture" && liveAtRelease < 0)
            liveAtRelease = IsJointLive(playing) ? 1 : 0;
    });
    EXPECT_TRUE(sclUnloadScript(entry, 0));
    Frames(1);
    StubSetCallHook(nullptr);
    EXPECT_TRUE(OnList(entry, sclGetLoader()->free));
    EXPECT_EQ(FakeLiveTextureCount(), textures_);
    EXPECT_EQ(entry->upload, nullptr);
    EXPECT_EQ(liveAtRelease, 0);
    EXPECT_FALSE(IsJointLive(thread));
}

// Files that cannot become a script end as failed loads, never as waits.
TEST_F(ScriptLoaderTest, MissingDamagedAndForeignFilesEndFailed) {
    EXPECT_EQ(sclLoadScript(5, "/script/none.scs", 2, kSclLoadInlineUpload), nullptr);
    EXPECT_EQ(sclLoadScript(9, "/script/a.scs", 2, kSclLoadInlineUpload), nullptr);
    EXPECT_TRUE(sclCheckLoad(nullptr));
    for (const char* path : {"/script/broken.cl3", "/script/text.txt"}) {
        SclScript* entry = LoadReady(path);
        EXPECT_TRUE(entry->flags & kSclFlagFailed) << path;
        EXPECT_TRUE(OnList(entry, sclGetLoader()->ready)) << path;
        EXPECT_EQ(sclPlayScript(entry, "main", 0), -1) << path;
        EXPECT_EQ(entry->playState, kSclPlayFailed);
        EXPECT_TRUE(sclCheckPlayEnd(entry));
    }
    // A script whose thread cannot start: no such export, or the VM refuses it.
    SclScript* entry = LoadReady("/script/a.scs", kSclLoadKeep | kSclLoadInlineUpload);
    EXPECT_EQ(sclPlayScript(entry, "nowhere", 0), -1);
    EXPECT_EQ(entry->playState, kSclPlayFailed);
    entry->scriptImage[kStcm2FormatOffset] = 'X';  // a format the VM does not run
    EXPECT_EQ(sclPlayScript(entry, "main", 0), -1);
    entry->scriptImage[kStcm2FormatOffset] = 'L';
    EXPECT_EQ(entry->playState, kSclPlayFailed);
    EXPECT_TRUE(sclCheckPlayEnd(entry));
}

// All 512 entries taken at once have distinct groups, none of them a pointer; then
// the loader ends with every load still queued or running.
TEST_F(ScriptLoaderTest, EveryEntryHasItsOwnGroupAndTermStopsPendingLoads) {
    std::set<uint32_t> groups;
    for (uint32_t i = 0; i < kSclEntryCount; ++i) {
        SclScript* entry = sclLoadScript(5, "/script/a.scs", 2, kSclLoadInlineUpload);
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_EQ(ObjectResolve(entry->group, kObjectScriptEntry), entry);
        groups.insert(entry->group);
    }
    EXPECT_EQ(groups.size(), kSclEntryCount);
    EXPECT_EQ(groups.count(kObjectNoId), 0u);
    EXPECT_EQ(sclLoadScript(5, "/script/a.scs", 2, kSclLoadInlineUpload), nullptr);  // none free
    fsoUpdate();  // three of them on the loaders
}

TEST(ScriptLoaderPathTest, HelpersGuardTheirSizes) {
    char out[16] = "unchanged";
    sclCopyWithoutExt("dir/file.name.ext", out, 0);
    EXPECT_STREQ(out, "unchanged");
    sclCopyWithoutExt("dir/file.name.ext", out, 1);
    EXPECT_STREQ(out, "");
    sclCopyWithoutExt("dir/file.name.ext", out, sizeof out);
    EXPECT_STREQ(out, "dir/file.name");
    sclCopyWithoutExt("a_long_name_here.tid", out, 8);
    EXPECT_STREQ(out, "a_long_");

    std::strcpy(out, "unchanged");
    sclCopyBaseName("a\\b/c.tid", out, 0);
    EXPECT_STREQ(out, "unchanged");
    sclCopyBaseName("a\\b/c.tid", out, 1);
    EXPECT_STREQ(out, "");
    sclCopyBaseName("a\\b/c.tid", out, sizeof out);
    EXPECT_STREQ(out, "c.tid");
    sclCopyBaseName("a\\bc", out, 3);
    EXPECT_STREQ(out, "bc");

    sclMakeAcbWorkName(out, sizeof out, "voice.acb");
    EXPECT_STREQ(out, "mmMemAcbPlayWor");
    EXPECT_STREQ(sclGetExtension("se.acb"), "acb");
    EXPECT_STREQ(sclGetExtension("plain"), "plain");
    EXPECT_EQ(sclGetExtension("a"), nullptr);
    EXPECT_EQ(sclGetExtension("name."), nullptr);
    char text[] = "Se.Acb1";
    sclToUpper(text);
    EXPECT_STREQ(text, "SE.ACB1");
}

}  // namespace
