// The resume of a saved state frame by frame: a load snapshot made by hand over a scene
// of hand-built pages, played through the batch runner (and once through the novel
// process) against the presentation stand-ins, which record what the resume reaches.
#include "Game/AdvCueing.h"
#include "support/AdvInputPress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "AdvSaveTestEngine.h"
#include "AdvTestProcess.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvProc.h"
#include "Game/scene/AdvBlackout.h"
#include "Game/scene/AdvCharaCommand.h"
#include "Game/scene/AdvCharaDraw.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaLoad.h"
#include "Game/scene/AdvNovel.h"
#include "Game/scene/AdvPicture.h"
#include "Game/scene/AdvWindow.h"

namespace {

// The debug lines are part of what these tests read.
const bool kDebugOn = setenv("VELMORA_DEBUG", "1", 1) == 0;

constexpr uint32_t kCharaState = 248;

// A load snapshot under construction: a cleared image of one snapshot's size.
class Snapshot {
public:
    Snapshot() : bytes_(advDataGetSnapshotSize(), 0), image_(bytes_.data(), bytes_.size()) {}
    AdvImage& image() { return image_; }
    void Page(uint16_t page) {
        image_.PutU16(AdvSnapOffset(AdvSnapField::ScriptPosition) + kAdvPosPage, page);
    }
    // Character state `slot`: name, pattern, face, kind, priority, the channels from
    // `first` on (first, first + 1, ...), the face control word.
    void Chara(uint32_t slot, const char* name, const char* pattern, int32_t priority = 0,
               float first = 0.0f) {
        const size_t at = AdvSnapOffset(AdvSnapField::Charas) + slot * kCharaState;
        image_.PutText(at, 64, name);
        image_.PutText(at + 64, 64, pattern);
        image_.PutText(at + 128, 64, "smile");
        image_.PutU32(at + 192, 1);
        image_.PutS32(at + 196, priority);
        for (uint32_t i = 0; i < kAdvCharaTweenCount; ++i)
            image_.PutU32(at + 200 + 4 * i, std::bit_cast<uint32_t>(first + static_cast<float>(i)));
        image_.PutU32(at + 244, 2);
    }
    bool Load() { return advDataBatchSetLoad(bytes_.data()); }

private:
    std::vector<uint8_t> bytes_;
    AdvImage image_;
};

// What a recording executor saw: the item's code and the resume step it ran in.
struct Ran {
    uint32_t code;
    uint32_t step;
    bool operator==(const Ran&) const = default;
};
std::vector<Ran> gRan;

// Host answers: characters by pose, their file words, and the events the resume sends.
int gCharaEntry = 0;
std::vector<std::vector<int32_t>> gEvents;  // code, words 0 and 1
std::set<std::string> gOtherNames;          // player names that are not the defaults

bool FindChara(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer) {
    const char* pose = static_cast<const char*>(request->pointers[1]);
    if (kind != kAdvDbKindChara || !pose) return false;
    const std::string name = pose;
    if (name != "aoi_stand" && name != "ren_stand") return false;
    answer->words[0] = name == "aoi_stand" ? 3 : 5;
    answer->pointers[0] = &gCharaEntry;
    return true;
}

bool QueryChara(uint32_t kind, const void*, uint32_t field, AdvRequestBlock*,
                AdvRequestBlock* answer) {
    if (kind != kAdvDbKindChara || field != 1) return false;
    answer->words[0] = 40;
    return true;
}

uint32_t RecordEvent(uint32_t code, AdvRequestBlock* request, AdvRequestBlock*) {
    gEvents.push_back({static_cast<int32_t>(code), request->words[0], request->words[1]});
    if (code == kAdvEventIsDefaultName)
        return gOtherNames.count(static_cast<const char*>(request->pointers[0])) ? 0 : 1;
    return 0;
}

const char* SystemText(AdvRequestBlock* request) {
    return request->words[0] == kAdvSystemTextNovelRestore ? "Page restored." : nullptr;
}

class Cueing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kDebugOn);
        data = AdvSaveTestEngine();
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(AdvTestPageManagers());
        ASSERT_TRUE(advDataCharaCreatePools(&kAdvGameInitParams.pools));
        data->pageHook = nullptr;
        data->host.findByName = FindChara;
        data->host.query = QueryChara;
        data->host.systemEvent = RecordEvent;
        data->host.systemText = SystemText;
        const AdvProcParams params{};
        state = AdvTestSetProcess(&params);
        ASSERT_NE(state, nullptr);
        state->mode = kAdvModeResumePending;  // as a resumed game starts
        data->script.current = AdvScriptPosition{};
        data->script.current.scriptId = 4;
        std::strcpy(data->script.current.label, "scene");
        std::memcpy(saved, advDataBatchProcTable, sizeof saved);
        gRan.clear();
        gEvents.clear();
        gOtherNames.clear();
    }
    void TearDown() override {
        std::memcpy(advDataBatchProcTable, saved, sizeof saved);
        advDataBatchFreeLoad();
        advDataBatchFreeAll();
        AdvTestSetProcess(nullptr);
        if (blackouts) KillTask(blackouts);
    }

    // Every executor records what it ran and answers done.
    static void RecordExecutors() {
        for (uint32_t code = 1; code < kBatchCodeCount; ++code)
            advDataBatchSetProc(code, [](Batch_item* item) {
                gRan.push_back({item->code, advDataBatchGetCueingStep()});
                AdvStubCall("executor");
                return true;
            });
    }

    // `count` pages of a flush each, the first current.
    static void Pages(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            Batch* batch = advDataBatchCreateData();
            batch->pageFlags = kBatchPageMessage;
            advDataBatchSetItemCode(advDataBatchCreateItemData(batch, nullptr), kBatchFlush);
        }
        advDataBatchFirst();
    }

    // One page, current, of a system operation run by `system` and the flush; the
    // other executors record what they ran.
    Batch* SystemThenFlush(BatchProc system) {
        Batch* page = advDataBatchCreateData();
        page->pageFlags = kBatchPageMessage;
        for (uint32_t code : {kBatchSystem, kBatchFlush})
            advDataBatchSetItemCode(advDataBatchCreateItemData(page, nullptr), code);
        advDataBatchFirst();
        RecordExecutors();
        advDataBatchSetProc(kBatchFlush, saved[kBatchFlush]);
        advDataBatchSetProc(kBatchSystem, system);
        return page;
    }

    // Runner frames until the snapshot is gone (at most `limit`): the resume step each
    // frame started in.
    static std::vector<uint32_t> Resume(int limit = 60) {
        std::vector<uint32_t> steps;
        for (int i = 0; i < limit && advDataBatchGetLoad(); ++i) {
            advDataCharaUpdateLoad();  // as the engine's task does first in every frame
            advBlackoutManageUpdate(false);  // and the layers, where a test made them
            for (uint32_t p = 0; p < kAdvPictureCount; ++p)  // and the picture tasks
                advPictureUpdate(advPictureGet(p), p);
            steps.push_back(advDataBatchGetCueingStep());
            EXPECT_EQ(advDataBatchRun(), kAdvRunBusy) << "frame " << i;
        }
        EXPECT_EQ(advDataBatchGetLoad(), nullptr);
        return steps;
    }

    static size_t CountCalls(const char* name) {
        size_t n = 0;
        for (const std::string& call : StubCalls())
            n += call == name;
        return n;
    }
    // Position of the first and the last recorded call of the name, or npos.
    static size_t FirstCall(const char* name) {
        const auto& calls = StubCalls();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == name) return i;
        return std::string::npos;
    }
    static size_t LastCall(const char* name) {
        const auto& calls = StubCalls();
        for (size_t i = calls.size(); i-- > 0;)
            if (calls[i] == name) return i;
        return std::string::npos;
    }

    AdvEngine_GlobalData* data = nullptr;
    AdvProcState* state = nullptr;
    Task* blackouts = nullptr;
    BatchProc saved[kBatchCodeCount];
};

TEST_F(Cueing, WithoutALoadSnapshotThePageDoesNotWait) {
    Pages(1);
    RecordExecutors();
    EXPECT_EQ(cueing(), -1);
    EXPECT_EQ(advDataBatchRun(), kAdvRunWaitClick);
    EXPECT_EQ(gRan, (std::vector<Ran>{{kBatchFlush, 0}}));
}

TEST_F(Cueing, TheSavedPageBecomesCurrentByItsWholeBatchNumber) {
    struct Case {
        uint32_t pages;
        uint16_t saved;
        int32_t current;  // batch number once resumed
        size_t ended;     // pages ended on the way
    } cases[] = {
        {3, 0, 0, 0},        // the first page: nothing skipped
        {5, 2, 2, 2},        //
        {310, 300, 300, 300},  // beyond one byte
        {310, 309, 309, 309},  // the last page
    };
    for (const Case& c : cases) {
        advDataBatchFreeAll();
        Pages(c.pages);
        Snapshot snapshot;
        snapshot.Page(c.saved);
        ASSERT_TRUE(snapshot.Load());
        StubClearCalls();
        advDataBatchRun();
        EXPECT_EQ(data->currentBatch->number, c.current) << c.saved;
        EXPECT_EQ(CountCalls("advDictClearWords"), c.ended) << c.saved;  // once a page end
        EXPECT_EQ(advDataBatchGetCueingStep(), kAdvCueingPictures) << c.saved;
        EXPECT_NE(state->mode & kAdvModeCueing, 0u);
        if (c.pages == 5) {
            EXPECT_TRUE(advSaveCheckReadFlag(4, "scene", 0, 0, 2)) << "skipped pages are read";
            EXPECT_FALSE(advSaveCheckReadFlag(4, "scene", 0, 0, 3)) << "the saved one not yet";
        }
        Resume();
        EXPECT_EQ(data->currentBatch->number, c.current) << c.saved;
    }
}

TEST_F(Cueing, ASnapshotPastTheSceneStartsItFromItsFirstPage) {
    blackouts = advBlackoutManageCreate(nullptr, 3);  // the curtain's real layer
    for (const uint16_t page : {uint16_t{3}, uint16_t{300}}) {
        advDataBatchFreeAll();
        Pages(3);
        Snapshot snapshot;
        snapshot.Page(page);
        ASSERT_TRUE(snapshot.Load());
        state->mode = kAdvModeResumePending;
        StubClearCalls();
        testing::internal::CaptureStderr();
        EXPECT_EQ(advDataBatchRun(), kAdvRunBusy);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "advCueingExecCueing : batch over !\n");
        EXPECT_EQ(advDataBatchGetLoad(), nullptr) << page;
        EXPECT_EQ(data->currentBatch, advDataBatchGetFirst());
        EXPECT_EQ(state->mode & (kAdvModeCueing | kAdvModeResumePending), 0u);
        EXPECT_EQ(CountCalls("advDictClearWords"), 0u) << "no page ended";
        // The curtain went up black and its fade-out is under way.
        const AdvBlackoutLayer* curtain = advBlackoutFindLayer(kAdvBlackoutSystemLayerId);
        ASSERT_NE(curtain, nullptr);
        EXPECT_EQ(curtain->state[0].phase, kAdvBlackoutOut);
        advBlackoutResetAll();  // the fade's frames passed over
        EXPECT_EQ(advDataBatchRun(), kAdvRunWaitClick) << "the first page plays";
    }
}

TEST_F(Cueing, OnlyTheReplayRunsItemsAndTheScreenStaysCoveredUntilTheFade) {
    // Page 0, then the saved page 1 with a wait, a picture, a window, a message, a
    // system operation and the flush.
    Batch* first = advDataBatchCreateData();
    advDataBatchSetItemCode(advDataBatchCreateItemData(first, nullptr), kBatchPicture);
    advDataBatchSetItemCode(advDataBatchCreateItemData(first, nullptr), kBatchFlush);
    Batch* page = advDataBatchCreateData();
    page->pageFlags = kBatchPageMessage;
    for (uint32_t code : {kBatchWait, kBatchPicture, kBatchWindow, kBatchMessage, kBatchSystem,
                          kBatchPicture, kBatchFlush}) {
        Batch_item* item = advDataBatchCreateItemData(page, nullptr);
        advDataBatchSetItemCode(item, code);
        if (code == kBatchWait) advDataBatchSetItemParam(item, 0, 30);
    }
    advDataBatchFirst();
    RecordExecutors();
    advDataBatchSetProc(kBatchWait, saved[kBatchWait]);
    Snapshot snapshot;
    snapshot.Page(1);
    ASSERT_TRUE(snapshot.Load());
    blackouts = advBlackoutManageCreate(nullptr, 3);  // the curtain's real layer
    // Waiting steps hold: the characters until the pictures settle, the end until the
    // curtain's fade is over. The replay goes on at once: no effect file is loading.
    // Each frame notes its step and the phase of the curtain (the real layer).
    std::vector<uint32_t> steps;
    std::vector<int32_t> curtain;
    for (int i = 0; i < 120 && advDataBatchGetLoad(); ++i) {
        advDataCharaUpdateLoad();
        advBlackoutManageUpdate(false);
        for (uint32_t p = 0; p < kAdvPictureCount; ++p)
            advPictureUpdate(advPictureGet(p), p);
        steps.push_back(advDataBatchGetCueingStep());
        EXPECT_EQ(advDataBatchRun(), kAdvRunBusy) << "frame " << i;
        const AdvBlackoutLayer* layer = advBlackoutFindLayer(kAdvBlackoutSystemLayerId);
        curtain.push_back(layer ? layer->state[0].phase : -1);
    }
    ASSERT_EQ(advDataBatchGetLoad(), nullptr);
    // Two pictures, one a frame, and two frames for the second's change to settle
    // (loaded, then completed); eight character slots and a frame to see the last; the
    // rest; the replay; the 32 frames of the fade; the end.
    std::vector<uint32_t> expected = {0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 4};
    expected.insert(expected.end(), 32, 5);
    expected.push_back(6);
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(gRan, (std::vector<Ran>{{kBatchWindow, 4},
                                      {kBatchMessage, 4},
                                      {kBatchSystem, 4},
                                      {kBatchFlush, 4}}));
    EXPECT_EQ(data->waitCounter, 0) << "the wait was passed over";
    EXPECT_EQ(page->cursor, &page->tailItem);
    // Shown black from the first frame while everything comes back and the replay runs;
    // fading out once the replay has run, and off at the end.
    const size_t replay = std::find(steps.begin(), steps.end(), 4u) - steps.begin();
    ASSERT_EQ(curtain.size(), steps.size());
    for (size_t i = 0; i < replay; ++i)
        EXPECT_EQ(curtain[i], kAdvBlackoutOn) << "frame " << i;
    for (size_t i = replay; i + 2 < curtain.size(); ++i)
        EXPECT_EQ(curtain[i], kAdvBlackoutOut) << "frame " << i;
    // Off in the last fade frame's own step, which the end step then sees.
    EXPECT_EQ(curtain[curtain.size() - 2], kAdvBlackoutOff);
    EXPECT_EQ(curtain.back(), kAdvBlackoutOff);
    EXPECT_TRUE(advBlackoutSysFadeDone());
    EXPECT_EQ(state->mode & (kAdvModeCueing | kAdvModeResumePending), 0u);
    // Play goes on at the page's end: nothing runs twice.
    EXPECT_EQ(advDataBatchRun(), kAdvRunWaitClick);
    EXPECT_EQ(gRan.size(), 4u);
}

// The replayed system operation sets the background fading out over ten minutes, which
// nothing here advances (no device gives the frames a length): the replay brings it to
// its end, the picture goes at its next step and the flush puts the page up.
TEST_F(Cueing, APictureThatStaysBusyDoesNotHoldTheReplaysFlush) {
    Batch* page = SystemThenFlush([](Batch_item* item) {
        gRan.push_back({item->code, advDataBatchGetCueingStep()});
        AdvPictureRecord* picture = advPictureGet(0);
        for (AdvPicturePlane& plane : picture->planes) {
            plane.fade.time = 0.0f;
            plane.fade.duration = 600.0f;
        }
        picture->state = kAdvPictureFadingOut;
        return true;
    });
    Snapshot snapshot;
    ASSERT_TRUE(snapshot.Load());
    const std::vector<uint32_t> steps = Resume();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), kAdvCueingReplay), 2) << "one frame held";
    EXPECT_EQ(advPictureGet(0)->state, kAdvPictureIdle);
    EXPECT_EQ(page->cursor, &page->tailItem);
    EXPECT_EQ(gRan, (std::vector<Ran>{{kBatchSystem, kAdvCueingReplay}}));
}

// The replayed system operation starts a wipe of more frames than a frame counter holds:
// the replay ends it, the flush puts the page up, and the curtain's own fade, started
// after it, still takes its frames.
TEST_F(Cueing, AWipeLongerThanAFrameCounterDoesNotHoldTheReplaysFlush) {
    Batch* page = SystemThenFlush([](Batch_item* item) {
        gRan.push_back({item->code, advDataBatchGetCueingStep()});
        AdvBlackoutLayer* layer = advBlackoutGetLayer(5);
        AdvBlackoutState& wipe = layer->state[0];
        wipe.phase = kAdvBlackoutIn;
        wipe.tileWidth = 1;
        wipe.tileHeight = kAdvBlackoutScreenHeight;
        wipe.columns = kAdvBlackoutScreenWidth;
        wipe.rows = 1;
        wipe.tileTime = 1;
        wipe.stagger = 1 << 21;
        layer->edit = 1;  // shown at its end
        EXPECT_GT(advBlackoutWipeLength(wipe), int64_t{INT32_MAX});
        return true;
    });
    blackouts = advBlackoutManageCreate(nullptr, 3);
    Snapshot snapshot;
    ASSERT_TRUE(snapshot.Load());
    const std::vector<uint32_t> steps = Resume();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), kAdvCueingReplay), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), kAdvCueingFadeIn), 32);
    EXPECT_EQ(advBlackoutFindLayer(5)->state[0].phase, kAdvBlackoutOn);
    EXPECT_EQ(page->cursor, &page->tailItem);
    EXPECT_EQ(gRan, (std::vector<Ran>{{kBatchSystem, kAdvCueingReplay}}));
}

TEST_F(Cueing, TheCharactersWaitForThePicturesToSettle) {
    Pages(1);
    Snapshot snapshot;
    ASSERT_TRUE(snapshot.Load());
    AdvPictureRecord* picture = advPictureGet(0);
    ASSERT_NE(picture, nullptr);
    for (const uint8_t changing : {kAdvPictureRequested, kAdvPictureLoading,
                                   kAdvPictureFadingIn, kAdvPictureFadingOut}) {
        advDataBatchFreeLoad();
        ASSERT_TRUE(snapshot.Load());
        picture->state = changing;
        for (int frame = 0; frame < 8; ++frame)
            advDataBatchRun();
        EXPECT_EQ(advDataBatchGetCueingStep(), kAdvCueingPictures) << int{changing};
        EXPECT_EQ(advDataBatchGetCueingSubStep(), kAdvPictureCount);
        picture->state = kAdvPictureShown;
        advPictureGet(1)->state = kAdvPictureShown;  // restored: its change stands settled
        advDataBatchRun();
        EXPECT_EQ(advDataBatchGetCueingStep(), kAdvCueingCharas) << int{changing};
    }
    picture->state = kAdvPictureIdle;
}

// The characters' draw hooks asked of the host (none is made).
uint32_t gDrawRegistrations = 0;
Task* CountDrawRegister(uint32_t, const char*, int32_t, TaskCallback, uintptr_t) {
    ++gDrawRegistrations;
    return nullptr;
}

TEST_F(Cueing, CharactersComeBackLastSlotFirstAndAFailedOneIsLeftOut) {
    data->host.drawRegister = CountDrawRegister;
    gDrawRegistrations = 0;
    Pages(1);
    Snapshot snapshot;
    snapshot.Chara(0, "aoi", "aoi_stand", 20, 100.0f);
    snapshot.Chara(2, "kai", "kai_stand");  // a pose the database lacks
    snapshot.Chara(3, "ren", "ren_stand", 10, 500.0f);
    snapshot.Chara(4, "mio", "aoi_stand", 30);  // Aoi's picture, already loaded by then
    ASSERT_TRUE(snapshot.Load());
    Resume();
    const char* order[] = {"mio", "ren", "kai", "aoi"};
    for (uint32_t i = 0; i < 4; ++i) {
        AdvCharaRecord* chara = advDataCharaGet(i);
        ASSERT_NE(chara, nullptr);
        EXPECT_STREQ(chara->name, order[i]);
    }
    EXPECT_STREQ(advDataCharaGet(4)->name, "");
    // Pictures by the character entry's file word and index: Mio's made first, shared
    // with Aoi; Ren's its own; Kai has none.
    EXPECT_EQ(advDataCharaGet(0)->slotPicture[1], 0);
    EXPECT_EQ(advDataCharaGet(1)->slotPicture[1], 1);
    EXPECT_EQ(advDataCharaGet(2)->slotPicture[1], -1);
    EXPECT_EQ(advDataCharaGet(3)->slotPicture[1], 0);
    const AdvCharaPicture* picture = advDataCharaGetPicture(1);
    EXPECT_EQ(picture->loadKind, 40u);
    EXPECT_EQ(picture->patternEntry, 5u);
    EXPECT_STREQ(picture->patternName, "ren_stand");
    EXPECT_STREQ(picture->faceName, "smile");
    EXPECT_EQ(picture->loadState, 0u) << "load kind 40 names nothing to load";
    EXPECT_EQ(advDataCharaGetPicture(2)->patternName[0], '\0');
    const AdvCharaRecord* ren = advDataCharaGet(1);
    EXPECT_EQ(ren->kind, 1u);
    EXPECT_EQ(ren->priority, 10);
    EXPECT_EQ(ren->faceControl, 2u);
    // Its picture was loaded and swapped in by the frames of the resume.
    EXPECT_EQ(ren->flags & (kAdvCharaChangePending | kAdvCharaShown), kAdvCharaShown);
    EXPECT_EQ(ren->currentSlot, 1);
    for (uint32_t i = 0; i < kAdvCharaTweenCount; ++i) {
        EXPECT_EQ(ren->tweens[i].current, 500.0f + static_cast<float>(i));
        EXPECT_EQ(ren->tweens[i].target, ren->tweens[i].current);
    }
    // Each claim registers the hook, each new priority and each finished character again.
    EXPECT_EQ(gDrawRegistrations, 10u);
    data->host.drawRegister = nullptr;
}

TEST_F(Cueing, OnlyThePoolsCharactersComeBackAndAFullPicturePoolLeavesOneOut) {
    AdvCharaRoot* root = advDataCharaGetRoot();
    root->charaCount = 2;
    root->pictureCount = 1;
    Pages(1);
    Snapshot snapshot;
    snapshot.Chara(0, "aoi", "aoi_stand");
    snapshot.Chara(1, "ren", "ren_stand");
    snapshot.Chara(2, "mio", "aoi_stand");  // past the pool's two records
    ASSERT_TRUE(snapshot.Load());
    testing::internal::CaptureStderr();
    Resume();
    // The suite's database knows no patterns or faces: the restored picture says so.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "advDataCharaFindByName : [ren] claims character record 0\n"
              "Err CharaPattern [ren_stand]\n"
              "Err CharaEmotion [smile]\n"
              "renewAdvCharaMouthParam searchAdvDbCharaMouth( smile);\n"
              "advDataCharaFindByName : [aoi] claims character record 1\n"
              "advCueingReturnChara : picture data full !\n");
    EXPECT_STREQ(advDataCharaGet(0)->name, "ren");
    EXPECT_EQ(advDataCharaGet(0)->slotPicture[1], 0);
    EXPECT_STREQ(advDataCharaGet(1)->name, "aoi");
    EXPECT_EQ(advDataCharaGet(1)->slotPicture[1], -1) << "no picture left for Aoi";
    ASSERT_TRUE(advDataCharaCreatePools(&kAdvGameInitParams.pools));
}

TEST_F(Cueing, TheRestComesBackInItsOrder) {
    Pages(1);
    Snapshot snapshot;
    AdvImage& image = snapshot.image();
    image.PutU32(AdvSnapOffset(AdvSnapField::WindowType), 1);  // a novel page
    image.PutU32(AdvSnapOffset(AdvSnapField::Restriction), kAdvRestrictMenu);
    image.PutU32(AdvSnapOffset(AdvSnapField::ProcWindowType), 1);
    image.PutU32(AdvSnapOffset(AdvSnapField::TextBlock), 3);
    image.PutText(AdvSnapOffset(AdvSnapField::SaveName), 256, "Morning");
    image.PutU16(AdvSnapOffset(AdvSnapField::SaveIcon), 7);
    const size_t slot = AdvSnapOffset(AdvSnapField::TextSlots);
    image.PutText(slot + kAdvSlotText, kAdvSlotTextSize, "Good#nmorning.");
    image.PutText(slot + kAdvSlotName, kAdvSlotNameSize, "Aoi");
    const size_t names = AdvSnapOffset(AdvSnapField::PlayerNames);
    image.PutText(names + 64, 64, "Sora");
    ASSERT_TRUE(snapshot.Load());
    Resume();
    EXPECT_EQ(data->saveIcon, 7u);
    EXPECT_STREQ(data->saveName, "Morning");
    EXPECT_STREQ(data->latestLine, "Aoi\nGood\nmorning.");
    EXPECT_EQ(state->params.restriction, kAdvRestrictMenu);
    EXPECT_EQ(state->params.textBlock, 3u);
    EXPECT_EQ(state->params.windowType, 0u) << "left to the replayed window item";
    EXPECT_STREQ(advDataBackLogGetSlotText(advDataBackLogGetLatest(), 0), "Page restored.");
    // Both pictures were restored: each changed into plane 0 and settled there.
    for (uint32_t i = 0; i < kAdvPictureCount; ++i) {
        const AdvPictureRecord* picture = advPictureGet(i);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->state, kAdvPictureShown) << i;
        EXPECT_EQ(picture->currentPlane, 0u) << i;
    }
    // The novel page came back too: its flags set, no block in an empty region.
    ASSERT_NE(advNovelManageGetWork(), nullptr);
    EXPECT_EQ(advNovelManageGetWork()->flags, kAdvNovelActive | kAdvNovelVisible);
    EXPECT_EQ(advNovelGetBlockCount(), 0u);
    // Names 0..7 set and asked; the flag, then the glossary, last.
    const std::set<int32_t> restoring = {kAdvEventSetPlayerName, kAdvEventIsDefaultName,
                                         kAdvEventSetDefNameFlag, kAdvEventRestoreShownWords};
    std::vector<std::vector<int32_t>> events;
    std::vector<int32_t> codes;
    for (const auto& e : gEvents) {
        if (!restoring.count(e[0])) continue;  // the backlog line's capture asks others
        events.push_back(e);
        codes.push_back(e[0]);
    }
    std::vector<int32_t> expected;
    for (int n = 0; n < 8; ++n) {
        expected.push_back(kAdvEventSetPlayerName);
        expected.push_back(kAdvEventIsDefaultName);
    }
    expected.push_back(kAdvEventSetDefNameFlag);
    expected.push_back(kAdvEventRestoreShownWords);
    ASSERT_EQ(codes, expected);
    EXPECT_EQ(events[2][1], 1) << "name 1 set";
    EXPECT_EQ(events[16][1], 1) << "all eight are the defaults";
}

TEST_F(Cueing, AResumedNovelPageThatSetsItsModeHasOneRestoreLine) {
    // The saved novel page sets the novel mode in its own set-up (window item, mode 1),
    // which the replay runs again after the resume restored the page.
    Batch* page = advDataBatchCreateData();
    page->pageFlags = kBatchPageMessage;
    Batch_item* mode = advDataBatchCreateItemData(page, nullptr);
    advDataBatchSetItemCode(mode, kBatchWindow);
    advDataBatchSetItemParam(mode, 0, 4);  // the window mode
    advDataBatchSetItemParam(mode, 1, 1);  // the novel page
    advDataBatchSetItemCode(advDataBatchCreateItemData(page, nullptr), kBatchFlush);
    advDataBatchFirst();
    Snapshot snapshot;
    snapshot.image().PutU32(AdvSnapOffset(AdvSnapField::WindowType), 1);
    ASSERT_TRUE(snapshot.Load());
    Resume();
    EXPECT_EQ(state->params.windowType, 1u) << "the replayed item set the mode";
    int lines = 0;
    for (int32_t i = 0; i < data->backLog.count; ++i) {
        const char* text = advDataBackLogGetSlotText(advDataBackLogGetRelative(i), 0);
        lines += text && std::strcmp(text, "Page restored.") == 0;
    }
    EXPECT_EQ(lines, 1);
}

TEST_F(Cueing, TheDefaultNameFlagIsSetOnlyWhenAllEightAreDefaults) {
    for (const bool renamed : {false, true}) {
        gEvents.clear();
        gOtherNames.clear();
        if (renamed) gOtherNames.insert("Sora");
        advDataBatchFreeAll();
        Pages(1);
        Snapshot snapshot;
        snapshot.image().PutText(AdvSnapOffset(AdvSnapField::PlayerNames) + 5 * 64, 64, "Sora");
        ASSERT_TRUE(snapshot.Load());
        Resume();
        bool seen = false;
        for (const auto& e : gEvents) {
            if (e[0] != kAdvEventSetDefNameFlag) continue;
            seen = true;
            EXPECT_EQ(e[1], renamed ? 0 : 1);
        }
        EXPECT_TRUE(seen);
    }
}

TEST_F(Cueing, TheProcessComesBackOnTheSavedPageAndPlaysOnFromIt) {
    Pages(6);
    Snapshot snapshot;
    snapshot.Page(2);
    ASSERT_TRUE(snapshot.Load());
    advDataBatchSetLoadKind(kAdvLoadQuick);
    state->mode = 0;  // a quick load sets no resume-pending bit
    state->phase = kAdvPhasePlay;
    bool cueingSeen = false;
    for (int i = 0; i < 60 && advDataBatchGetLoad(); ++i) {
        for (uint32_t p = 0; p < kAdvPictureCount; ++p)
            advPictureUpdate(advPictureGet(p), p);
        AdvProcUpdate(state);
        cueingSeen = cueingSeen || advProcIsCueing();
        EXPECT_EQ(state->lastResult, kAdvRunBusy);
    }
    EXPECT_TRUE(cueingSeen);
    EXPECT_FALSE(advProcIsCueing());
    EXPECT_EQ(data->batchCounter, 2);
    std::strcpy(advWindowGetRecord(0)->text, "line");
    AdvProcUpdate(state);
    EXPECT_EQ(state->lastResult, kAdvRunWaitClick);
    advinput::Press("advInputAdvance");
    AdvProcUpdate(state);
    advinput::Release();
    EXPECT_EQ(data->batchCounter, 3);
}

}  // namespace
