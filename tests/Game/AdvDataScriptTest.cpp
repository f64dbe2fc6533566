/*
 * Runs the script record of the engine against the real file service, loader and VM, with a small
 * host that turns a script id into an archive and a path. A load asks the host, puts the language
 * folder into the path and hands it to the loader; frames then bring the data in, play starts a VM
 * thread at a label, and unload clears the record. The calls must come in that order, and the
 * flags in the record refuse those that come too early. The last tests cover the choice list,
 * which takes its default script from the same record, and the snapshot copies.
 */
#include "AdvTestProcess.h"
#include "Game/AdvDataScript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AdvSaveTestEngine.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/LkFs.h"
#include "DeviceLayer/ProcessLocks.h"
#include "Game/scene/AdvResource.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/loader/ScriptLoader.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "stcm2/Stcm2Runner.h"
#include "support/Cl3Fixtures.h"
#include "support/PackFixtures.h"

namespace {

// The host's answer to a path request, and the request it saw.
struct PathAnswer {
    // When false, the host refuses the request, though it still records what was asked.
    bool ok = true;
    uint32_t archive = 2;
    std::string path = "/X/Y/Z";
    // No request uses -1 here, so a test can put it back to find out whether the host was asked
    // again.
    int32_t id = -1;
    int32_t kind = -1;
} gPath;

// Notes the script id and the path kind before it may refuse, so a failed load can be examined
// too.
bool ResolvePath(AdvRequestBlock* request, uint32_t* archive, char* path, size_t size) {
    gPath.id = request->words[0];
    gPath.kind = request->words[2];
    if (!gPath.ok) return false;
    *archive = gPath.archive;
    // Cuts the path to the caller's buffer and ends it with a zero.
    std::snprintf(path, size, "%s", gPath.path.c_str());
    return true;
}

// The engine's records with the real file service, script loader and VM: archive 2 holds
// the scene script only in its Chinese folder, archive 7 without a folder.
class AdvDataScript : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = AdvSaveTestEngine();
        ASSERT_NE(data_, nullptr);
        // The locks and the thread factory are set up before the services that follow.
        InitializeProcessLocks();
        ASSERT_TRUE(InitThreadFactory());
        // With the manual worker, files move on when Frames runs its passes, so a test decides
        // when a load completes.
        LkFsSetManualWorker(true);
        const FsoThreadParam param = {{172, 0, 155, 0}};
        ASSERT_TRUE(fsoInit(&param, 0));
        ASSERT_TRUE(stcm2::StartScriptRuntime());
        testpack::WritePack(folder_ / "GAME", {{"X/cn/Y/Z", testcl3::Script()}});
        testpack::WritePack(folder_ / "DLC", {{"X/Y/Z", testcl3::Script()}});
        ASSERT_TRUE(fsoEntryArchive(2, (folder_ / "GAME.cpk").c_str(), 0, 0, 0));
        ASSERT_TRUE(fsoEntryArchive(7, (folder_ / "DLC.cpk").c_str(), 0, 0, 0));
        ASSERT_TRUE(sclInit(kSclEntryCount, 1));

        data_->host.resourcePath = ResolvePath;
        // Empties the record so that no load flag of an earlier test is left.
        data_->script = AdvScriptData{};
        // Load takes its script from this next position: id 31, label "main".
        advDataScriptSetPos(&data_->script.next, 31, "main", 0, 0, 0);
        gPath = PathAnswer{};
        // Language 4 selects the "cn" folder, the one that the first pack contains.
        SlSetLanguage(4);
    }
    // Takes the services down from the top: script, loader, file service, then the VM runtime. The
    // language goes back to 1 because it is shared by the whole process.
    void TearDown() override {
        advDataScriptUnload();
        EXPECT_TRUE(sclTerm());
        // The file service is still up here, so work left over from the loader can run out before
        // the shutdown.
        Frames(2);
        fsoShutdown();
        LkFsSetManualWorker(false);
        stcm2::StopScriptRuntime();
        SlSetLanguage(1);
    }
    // Frames of loading and of the "ScriptLoader" task.
    void Frames(int count) {
        // One frame runs the file worker, then the file service, then the loader, so that data
        // read in a frame can reach the loader in the same frame.
        for (int frame = 0; frame < count; ++frame) {
            // The limit of 100 passes keeps a worker that never runs dry from hanging the test.
            for (int pass = 0; pass < 100 && LkFsRunWorkerPass(); ++pass) {
            }
            fsoUpdate();
            // Calls the task function directly with a step message, without a running task
            // manager.
            ScriptLoader(nullptr, kTaskMsgStep, nullptr);
        }
    }
    AdvEngine_GlobalData* data_ = nullptr;
    testpack::TempFolder folder_;
};

TEST(AdvDataScriptPath, LanguageFolderGoesAfterTheSecondSlash) {
    struct Case {
        uint32_t archive;
        int32_t language;
        const char* resolved;
        const char* loaded;
    };
    // Languages 0 and 4 have folders of their own, while 1 and 3 both use "en". Archive 7 and a
    // path with fewer than two slashes stay unchanged. In "X/Y/Z" the second slash follows Y, so
    // the folder lands before Z.
    const Case cases[] = {
        {2, 4, "/X/Y/Z", "/X/cn/Y/Z"}, {2, 0, "/X/Y/Z", "/X/jp/Y/Z"}, {2, 1, "/X/Y/Z", "/X/en/Y/Z"},
        {2, 3, "/X/Y/Z", "/X/en/Y/Z"}, {7, 4, "/X/Y/Z", "/X/Y/Z"},    {2, 4, "/X", "/X"},
        {2, 4, "X/Y/Z", "X/Y/cn/Z"},   {2, 0, "", ""},
    };
    for (const Case& c : cases) {
        // The old content shows that the buffer is written even when the path is empty.
        char out[kAdvScriptPathSize] = "junk";
        EXPECT_TRUE(advDataScriptMakeLoadPath(c.resolved, c.archive, c.language, out, sizeof out));
        EXPECT_STREQ(out, c.loaded) << c.archive << " " << c.language << " " << c.resolved;
    }
    // 255 characters fit the buffer; one more fails rather than naming a cut path.
    char out[kAdvScriptPathSize];
    // "/X/" has 3 characters, the folder "en/" adds 3 and the name 249, which makes 255 and leaves
    // one byte for the final zero.
    EXPECT_TRUE(advDataScriptMakeLoadPath(("/X/" + std::string(249, 'a')).c_str(), 2, 1, out, sizeof out));
    EXPECT_EQ(std::strlen(out), 255u);
    EXPECT_FALSE(advDataScriptMakeLoadPath(("/X/" + std::string(250, 'a')).c_str(), 2, 1, out, sizeof out));
}

TEST_F(AdvDataScript, LoadsFromTheLanguageFolderOrUnchangedForDownloadedContent) {
    // A result of 1 means that the load was started, not that the script is ready.
    ASSERT_EQ(advDataScriptLoad(), 1);
    EXPECT_EQ(gPath.id, 31);
    EXPECT_EQ(gPath.kind, kAdvPathScript);
    EXPECT_NE(data_->script.scriptHandle, nullptr);
    advDataScriptUnload();

    SlSetLanguage(1);  // only the Chinese file exists in archive 2
    // A missing file is reported by the load call itself, with no frame in between.
    EXPECT_EQ(advDataScriptLoad(), -1);
    EXPECT_EQ(data_->script.loadFlags, 0u);

    gPath.archive = kAdvArchiveDlc;
    EXPECT_EQ(advDataScriptLoad(), 1);
}

TEST_F(AdvDataScript, LoadFailuresLeaveTheFlagsClearAndASecondLoadWaits) {
    gPath.path = "/X/" + std::string(250, 'a');  // 256 characters with "cn/"
    EXPECT_EQ(advDataScriptLoad(), -1);
    EXPECT_EQ(data_->script.loadFlags, 0u);
    gPath.ok = false;
    EXPECT_EQ(advDataScriptLoad(), -1);
    EXPECT_EQ(data_->script.loadFlags, 0u);

    gPath = PathAnswer{};
    ASSERT_EQ(advDataScriptLoad(), 1);
    SclScript* first = data_->script.scriptHandle;
    // If the second load asked the host, this would become 31 again.
    gPath.id = -1;
    EXPECT_EQ(advDataScriptLoad(), 0);  // pending: nothing is asked again
    EXPECT_EQ(gPath.id, -1);
    EXPECT_EQ(data_->script.scriptHandle, first);
    // Equality, not a bit test: no other flag may be set while the load is pending.
    EXPECT_EQ(data_->script.loadFlags, uint32_t{kAdvScriptLoadRequested});
}

TEST_F(AdvDataScript, LoadPlayAndUnloadFollowTheFlags) {
    // With nothing loaded, all three calls give -1, which sets this state apart from 0 for still
    // busy.
    EXPECT_EQ(advDataScriptCheckLoad(), -1);
    EXPECT_EQ(advDataScriptPlay(), -1);
    EXPECT_EQ(advDataScriptCheckPlay(), -1);
    // The third value reaches the record as text block 5: the bit 0x100 is dropped.
    AdvProcParams params{0, 0, 0x105};
    AdvTestSetProcess(&params);
    ASSERT_EQ(advDataScriptLoad(), 1);
    EXPECT_EQ(data_->script.current.scriptId, 31u);
    EXPECT_STREQ(data_->script.current.label, "main");
    EXPECT_EQ(data_->script.current.textBlock, 5);
    // The record keeps the path as the host gave it; the folder "cn" is put in just for loading.
    EXPECT_STREQ(data_->script.resolvedPath, "/X/Y/Z");

    EXPECT_EQ(advDataScriptCheckLoad(), 0);
    // The script has been requested but has not arrived, so play refuses to start it.
    EXPECT_EQ(advDataScriptPlay(), -1);
    Frames(2);
    EXPECT_EQ(advDataScriptCheckLoad(), 1);

    ASSERT_EQ(advDataScriptPlay(), 1);
    const int32_t thread = data_->script.vmThread;
    EXPECT_GE(thread, 0);
    // The generation is stored beside the thread number, and both must describe the same joint.
    EXPECT_EQ(data_->script.threadGeneration, GetJointGeneration(thread));
    EXPECT_NE(data_->script.threadGeneration, 0u);
    EXPECT_EQ(advDataScriptCheckPlay(), 0);
    // Runs the VM until a pass reports no more work. With at most ten passes, a script that does
    // not end fails the check below instead of hanging.
    for (int pass = 0; pass < 10 && stcm2::RunScriptPass(GetScriptVm()) > 0; ++pass) {
    }
    EXPECT_EQ(advDataScriptCheckPlay(), 1);

    // Set by hand, so that the 0 after the unload comes from the unload.
    data_->script.loadStep = 4;
    advDataScriptUnload();
    EXPECT_EQ(data_->script.scriptHandle, nullptr);
    EXPECT_EQ(data_->script.loadFlags, 0u);
    EXPECT_EQ(data_->script.loadStep, 0u);
    Frames(1);

    // A label the script does not export does not start.
    advDataScriptSetPos(&data_->script.next, 31, "nowhere", 0, 0, 0);
    ASSERT_EQ(advDataScriptLoad(), 1);
    Frames(2);
    ASSERT_EQ(advDataScriptCheckLoad(), 1);
    // The script itself is loaded and ready; it is the label that makes play fail, and the started
    // flag must stay clear.
    EXPECT_EQ(advDataScriptPlay(), -1);
    EXPECT_EQ(data_->script.loadFlags & kAdvScriptStarted, 0u);
}

// A code-13 item with its operation, value, script id, limit and two texts.
Batch_item* SelectItem(int32_t op, int32_t value, int32_t scriptId, int32_t limit,
                       const char* text, const char* label) {
    // Needs a current batch, since without one no item is created; the caller makes it first.
    Batch_item* item = advDataBatchCreateItemData(advDataBatchGetCurrent(), "select");
    advDataBatchSetItemCode(item, kBatchChoiceList);
    advDataBatchSetItemParam(item, 0, op);
    advDataBatchSetItemParam(item, 1, value);
    advDataBatchSetItemParam(item, 2, scriptId);
    advDataBatchSetItemParam(item, 3, limit);
    // A null text leaves its slot unset, as for an item that has no label.
    if (text) advDataBatchSetItemText(item, 0, text, 0);
    if (label) advDataBatchSetItemText(item, 1, label, 0);
    return item;
}

TEST_F(AdvDataScript, ChoiceListTakesNineItemsAndTheNextScriptForMinusOne) {
    ASSERT_NE(advDataBatchCreateData(), nullptr);
    // One item more than the list can hold. The tenth also returns true, so a full list does not
    // stop the batch.
    for (int32_t i = 0; i < 10; ++i) {
        const std::string text = "choice " + std::to_string(i);
        EXPECT_TRUE(advDataSelectProc(SelectItem(kAdvSelectOpAdd, i, i == 1 ? -1 : 40 + i, 0,
                                                 text.c_str(), "target")));
    }
    EXPECT_TRUE(advDataSelectProc(SelectItem(kAdvSelectOpFlagName, 0, 0, 0, "answer", nullptr)));
    // The timeout has its own record outside the nine choices. It takes the value, target and
    // label, sets the time limit, and leaves its text empty.
    EXPECT_TRUE(advDataSelectProc(SelectItem(kAdvSelectOpTimeout, 6, -1, 3000, "ignored", "late")));
    // An unknown operation counts as handled and changes nothing in the list.
    EXPECT_TRUE(advDataSelectProc(SelectItem(9, 0, 0, 0, "other", nullptr)));

    const AdvSelectList* list = advDataSelectGetList();
    EXPECT_EQ(list->count, 9u);
    EXPECT_STREQ(advDataSelectGetItem(8)->text, "choice 8");
    EXPECT_EQ(advDataSelectGetItem(9), nullptr);
    EXPECT_EQ(advDataSelectGetItem(0)->targetScriptId, 40u);
    // The item carried -1, which is replaced by the id of the next script, 31 from SetUp; the
    // others keep 40 + i.
    EXPECT_EQ(advDataSelectGetItem(1)->targetScriptId, 31u);
    EXPECT_EQ(advDataSelectGetItem(1)->value, 1);
    EXPECT_STREQ(advDataSelectGetItem(1)->targetScriptName, "target");
    EXPECT_STREQ(list->variableName, "answer");
    EXPECT_STREQ(list->timeoutItem.text, "");
    EXPECT_EQ(list->timeoutItem.value, 6);
    EXPECT_EQ(list->timeoutItem.targetScriptId, 31u);
    EXPECT_STREQ(list->timeoutItem.targetScriptName, "late");
    EXPECT_EQ(list->timeLimitMs, 3000u);

    // Clears the list in place, so the pointer taken earlier may still be read.
    advDataSelectClear(advDataSelectGetList());
    EXPECT_EQ(list->count, 0u);
    EXPECT_STREQ(list->variableName, "");
    EXPECT_EQ(list->timeLimitMs, 0u);
}

TEST_F(AdvDataScript, SnapshotBuffersAndLoadCounters) {
    const uint32_t size = advDataGetSnapshotSize();
    ASSERT_GT(size, 0u);
    // A fill pattern other than 0 tells copied bytes from cleared memory.
    std::vector<uint8_t> snapshot(size, 0x5A);
    EXPECT_FALSE(advDataBatchSetQuickSave(nullptr));
    EXPECT_EQ(advDataBatchGetQuickSave(), nullptr);
    ASSERT_TRUE(advDataBatchSetQuickSave(snapshot.data()));
    ASSERT_NE(advDataBatchGetQuickSave(), nullptr);
    EXPECT_EQ(std::memcmp(advDataBatchGetQuickSave(), snapshot.data(), size), 0);

    advDataBatchNextCueingStep();
    advDataBatchNextCueingSubStep();
    advDataBatchNextCueingSubStep();
    EXPECT_EQ(advDataBatchGetCueingStep(), 1u);
    EXPECT_EQ(advDataBatchGetCueingSubStep(), 2u);
    // Setting a load snapshot starts the cueing over: step 1 and sub-step 2 both go back to 0.
    ASSERT_TRUE(advDataBatchSetLoad(snapshot.data()));
    EXPECT_EQ(advDataBatchGetCueingStep(), 0u);
    EXPECT_EQ(advDataBatchGetCueingSubStep(), 0u);
    advDataBatchFreeLoad();
    EXPECT_EQ(advDataBatchGetLoad(), nullptr);
    advDataBatchSetQuickSave(nullptr);  // frees the old copy
    EXPECT_EQ(advDataBatchGetQuickSave(), nullptr);

    advDataBatchSetLoadKind(kAdvLoadBacklogJump);
    // A kind of 3 is out of range and leaves the earlier choice in place.
    advDataBatchSetLoadKind(3);
    EXPECT_EQ(advDataBatchGetLoadKind(), uint32_t{kAdvLoadBacklogJump});

    const AdvGameSaveLayout* layout = advSaveGetGameLayout();
    EXPECT_EQ(size, layout->stateSize);
    EXPECT_EQ(advDataGameVarBlockSize(), layout->gameBlockSize);
    EXPECT_EQ(advDataSystemVarCopySize(), layout->systemBlockSize);
    uint8_t* image = advSaveGetGameData(nullptr);
    // The descriptor starts 24 bytes into the game image.
    EXPECT_EQ(advDataGameVarDescriptor(image), image + 24);
    EXPECT_EQ(advDataSystemVarDescriptor(nullptr), nullptr);
}

}  // namespace
