#include "Game/AdvDataScript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AdvSaveTestEngine.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "Game/stubs/AdvResourcePathStub.h"
#include "SystemLayer/highend/loader/stubs/ScriptLoaderCallsStub.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "support/ScriptVmHarness.h"

namespace {

// The host's answer to a path request, and the request it saw.
struct PathAnswer {
    bool ok = true;
    uint32_t archive = 2;
    std::string path = "/X/Y/Z";
    int32_t id = -1;
    int32_t kind = -1;
} gPath;

bool ResolvePath(AdvRequestBlock* request, uint32_t* archive, char* path, size_t size) {
    gPath.id = request->words[0];
    gPath.kind = request->words[2];
    if (!gPath.ok) return false;
    *archive = gPath.archive;
    std::snprintf(path, size, "%s", gPath.path.c_str());
    return true;
}

class AdvDataScript : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = AdvSaveTestEngine();
        ASSERT_NE(data_, nullptr);
        data_->host.resourcePath = ResolvePath;
        data_->script = AdvScriptData{};
        advDataScriptSetPos(&data_->script.next, 31, "scene_start", 0, 0, 0);
        gPath = PathAnswer{};
        SclStub() = SclStubState{};
        StubClearFailures();
    }
    AdvEngine_GlobalData* data_ = nullptr;
};

TEST_F(AdvDataScript, LoadPathGetsTheLanguageFolderAfterTheSecondSlash) {
    struct Case {
        uint32_t archive;
        int32_t language;
        const char* resolved;
        const char* loaded;
    };
    const Case cases[] = {
        {2, 4, "/X/Y/Z", "/X/cn/Y/Z"}, {2, 0, "/X/Y/Z", "/X/jp/Y/Z"}, {2, 1, "/X/Y/Z", "/X/en/Y/Z"},
        {2, 3, "/X/Y/Z", "/X/en/Y/Z"}, {7, 4, "/X/Y/Z", "/X/Y/Z"},    {2, 4, "/X", "/X"},
        {2, 0, "", ""},
    };
    for (const Case& c : cases) {
        data_->script = AdvScriptData{};
        advDataScriptSetPos(&data_->script.next, 31, "scene_start", 0, 0, 0);
        gPath.archive = c.archive;
        gPath.path = c.resolved;
        SlSetLanguage(c.language);
        EXPECT_EQ(advDataScriptLoad(), 1) << c.resolved;
        EXPECT_EQ(SclStub().path, c.loaded) << c.archive << " " << c.language;
        EXPECT_EQ(SclStub().volumeId, static_cast<int32_t>(c.archive));
    }
    EXPECT_EQ(gPath.id, 31);
    EXPECT_EQ(gPath.kind, kAdvPathScript);
    EXPECT_EQ(SclStub().priority, 2);
    EXPECT_EQ(SclStub().loadFlags, 2u);
    EXPECT_STREQ(data_->script.resolvedPath, "");
    SlSetLanguage(1);
}

TEST_F(AdvDataScript, LoadFailuresLeaveTheFlagsClearAndASecondLoadWaits) {
    // A path that no longer fits once the folder is in fails; the one below fits exactly.
    gPath.path = "/X/" + std::string(250, 'a');  // 253 characters, 256 with "en/"
    EXPECT_EQ(advDataScriptLoad(), -1);
    EXPECT_EQ(data_->script.loadFlags, 0u);
    gPath.path = "/X/" + std::string(249, 'a');
    EXPECT_EQ(advDataScriptLoad(), 1);
    EXPECT_EQ(SclStub().path.size(), 255u);

    data_->script = AdvScriptData{};
    gPath.ok = false;
    EXPECT_EQ(advDataScriptLoad(), -1);
    gPath.ok = true;
    StubFailCall("sclLoadScript");
    EXPECT_EQ(advDataScriptLoad(), -1);
    EXPECT_EQ(data_->script.loadFlags, 0u);
    StubClearFailures();

    ASSERT_EQ(advDataScriptLoad(), 1);
    SclStub().path.clear();
    EXPECT_EQ(advDataScriptLoad(), 0);  // pending: nothing is asked again
    EXPECT_EQ(SclStub().path, "");
    EXPECT_EQ(data_->script.loadFlags, uint32_t{kAdvScriptLoadRequested});
}

TEST_F(AdvDataScript, LoadPlayAndUnloadFollowTheFlags) {
    ScriptVmHarness harness;
    const int32_t thread = harness.Spawn(harness.Load("export main\n  return\n"), "main");
    ASSERT_GT(thread, 0);

    EXPECT_EQ(advDataScriptCheckLoad(), -1);
    EXPECT_EQ(advDataScriptPlay(), -1);
    EXPECT_EQ(advDataScriptCheckPlay(), -1);
    AdvProcParams params{0, 0, 0x105};
    AdvProcStubSetParams(&params);
    ASSERT_EQ(advDataScriptLoad(), 1);
    EXPECT_EQ(data_->script.current.scriptId, 31u);
    EXPECT_STREQ(data_->script.current.label, "scene_start");
    EXPECT_EQ(data_->script.current.textBlock, 5);
    EXPECT_STREQ(data_->script.resolvedPath, "/X/Y/Z");

    SclStub().loaded = false;
    EXPECT_EQ(advDataScriptCheckLoad(), 0);
    EXPECT_EQ(advDataScriptPlay(), -1);
    SclStub().loaded = true;
    EXPECT_EQ(advDataScriptCheckLoad(), 1);

    SclStub().thread = -1;
    EXPECT_EQ(advDataScriptPlay(), -1);
    EXPECT_EQ(advDataScriptCheckPlay(), -1);
    SclStub().thread = thread;
    EXPECT_EQ(advDataScriptPlay(), 1);
    EXPECT_EQ(SclStub().label, "scene_start");
    EXPECT_EQ(data_->script.vmThread, thread);
    EXPECT_EQ(data_->script.threadGeneration, GetJointGeneration(thread));
    EXPECT_NE(data_->script.threadGeneration, 0u);
    EXPECT_EQ(advDataScriptCheckPlay(), 0);
    SclStub().playEnded = true;
    EXPECT_EQ(advDataScriptCheckPlay(), 1);

    data_->script.loadStep = 4;
    advDataScriptUnload();
    EXPECT_EQ(data_->script.scriptHandle, nullptr);
    EXPECT_EQ(data_->script.loadFlags, 0u);
    EXPECT_EQ(data_->script.loadStep, 0u);
    EXPECT_EQ(advDataScriptLoad(), 1);
}

// A code-13 item with its operation, value, script id, limit and two texts.
Batch_item* SelectItem(int32_t op, int32_t value, int32_t scriptId, int32_t limit,
                       const char* text, const char* label) {
    Batch_item* item = advDataBatchCreateItemData(advDataBatchGetCurrent(), "select");
    advDataBatchSetItemCode(item, kBatchChoiceList);
    advDataBatchSetItemParam(item, 0, op);
    advDataBatchSetItemParam(item, 1, value);
    advDataBatchSetItemParam(item, 2, scriptId);
    advDataBatchSetItemParam(item, 3, limit);
    if (text) advDataBatchSetItemText(item, 0, text, 0);
    if (label) advDataBatchSetItemText(item, 1, label, 0);
    return item;
}

TEST_F(AdvDataScript, ChoiceListTakesNineItemsAndTheNextScriptForMinusOne) {
    ASSERT_NE(advDataBatchCreateData(), nullptr);
    for (int32_t i = 0; i < 10; ++i) {
        const std::string text = "choice " + std::to_string(i);
        EXPECT_TRUE(advDataSelectProc(SelectItem(kAdvSelectOpAdd, i, i == 1 ? -1 : 40 + i, 0,
                                                 text.c_str(), "target")));
    }
    EXPECT_TRUE(advDataSelectProc(SelectItem(kAdvSelectOpFlagName, 0, 0, 0, "answer", nullptr)));
    EXPECT_TRUE(advDataSelectProc(SelectItem(kAdvSelectOpTimeout, 6, -1, 3000, "ignored", "late")));
    EXPECT_TRUE(advDataSelectProc(SelectItem(9, 0, 0, 0, "other", nullptr)));

    const AdvSelectList* list = advDataSelectGetList();
    EXPECT_EQ(list->count, 9u);
    EXPECT_STREQ(advDataSelectGetItem(8)->text, "choice 8");
    EXPECT_EQ(advDataSelectGetItem(9), nullptr);
    EXPECT_EQ(advDataSelectGetItem(0)->targetScriptId, 40u);
    EXPECT_EQ(advDataSelectGetItem(1)->targetScriptId, 31u);
    EXPECT_EQ(advDataSelectGetItem(1)->value, 1);
    EXPECT_STREQ(advDataSelectGetItem(1)->targetScriptName, "target");
    EXPECT_STREQ(list->variableName, "answer");
    EXPECT_STREQ(list->timeoutItem.text, "");
    EXPECT_EQ(list->timeoutItem.value, 6);
    EXPECT_EQ(list->timeoutItem.targetScriptId, 31u);
    EXPECT_STREQ(list->timeoutItem.targetScriptName, "late");
    EXPECT_EQ(list->timeLimitMs, 3000u);

    advDataSelectClear(advDataSelectGetList());
    EXPECT_EQ(list->count, 0u);
    EXPECT_STREQ(list->variableName, "");
    EXPECT_EQ(list->timeLimitMs, 0u);
}

TEST_F(AdvDataScript, SnapshotBuffersAndLoadCounters) {
    const uint32_t size = advDataGetSnapshotSize();
    ASSERT_GT(size, 0u);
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
    ASSERT_TRUE(advDataBatchSetLoad(snapshot.data()));
    EXPECT_EQ(advDataBatchGetCueingStep(), 0u);
    EXPECT_EQ(advDataBatchGetCueingSubStep(), 0u);
    advDataBatchFreeLoad();
    EXPECT_EQ(advDataBatchGetLoad(), nullptr);
    advDataBatchSetQuickSave(nullptr);  // frees the old copy
    EXPECT_EQ(advDataBatchGetQuickSave(), nullptr);

    advDataBatchSetLoadKind(kAdvLoadBacklogJump);
    advDataBatchSetLoadKind(3);
    EXPECT_EQ(advDataBatchGetLoadKind(), uint32_t{kAdvLoadBacklogJump});

    const AdvGameSaveLayout* layout = advSaveGetGameLayout();
    EXPECT_EQ(size, layout->stateSize);
    EXPECT_EQ(advDataGameVarBlockSize(), layout->gameBlockSize);
    EXPECT_EQ(advDataSystemVarCopySize(), layout->systemBlockSize);
    uint8_t* image = advSaveGetGameData(nullptr);
    EXPECT_EQ(advDataGameVarDescriptor(image), image + 24);
    EXPECT_EQ(advDataSystemVarDescriptor(nullptr), nullptr);
}

}  // namespace
