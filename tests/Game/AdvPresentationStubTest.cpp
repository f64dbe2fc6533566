// The scene presentation's stand-ins: every service the novel engine calls is declared
// with its signature (taking each address fails the build when one is missing), and
// the neutral answers let a page of every item code run to its end.
#include <gtest/gtest.h>

#include "AdvTestEngine.h"
#include "Game/scene/AdvBlackout.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvCharaCommand.h"
#include "Game/scene/AdvCharaDraw.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaLoad.h"
#include "Game/scene/AdvEffect.h"
#include "Game/scene/AdvInput.h"
#include "Game/scene/AdvInterface.h"
#include "Game/scene/AdvMovie.h"
#include "Game/scene/AdvPicture.h"
#include "Game/scene/AdvScreenEffect.h"
#include "Game/scene/AdvTalkShake.h"
#include "Game/scene/AdvUiDialog.h"
#include "Game/scene/AdvUiSelect.h"
#include "SystemLayer/highend/zel/AdvShared.h"

namespace {

// Naming the function is what does the work: without a declaration this does not compile, and
// without a definition it does not link. An overloaded name fails too, as the cast gives the
// compiler nothing to choose by.
#define SERVICE(name) reinterpret_cast<const void*>(&name)

// The works the child lookups reach open with their task handles.
ADV_WORK_OPENS_WITH_TASK(AdvBlackoutManageWork);
ADV_WORK_OPENS_WITH_TASK(AdvCameraManageWork);
ADV_WORK_OPENS_WITH_TASK(AdvEffectManage);
ADV_WORK_OPENS_WITH_TASK(AdvInterfaceWork);
ADV_WORK_OPENS_WITH_TASK(AdvScreenEffectManageWork);

// The build is the real check here, since the address of a function is not null once it links. A
// service left out of the list is not covered, so a new one the engine calls has to be added by
// hand.
TEST(PresentationStubs, EveryServiceIsDeclared) {
    const void* services[] = {
        SERVICE(advBlackoutCaptureState),
        SERVICE(advBlackoutFinishAll),
        SERVICE(advBlackoutGetStateBits),
        SERVICE(advBlackoutIsBusy),
        SERVICE(advBlackoutManageCreate),
        SERVICE(advBlackoutManageUpdate),
        SERVICE(advBlackoutResetAll),
        SERVICE(advBlackoutRestoreState),
        SERVICE(advBlackoutStepAll),
        SERVICE(advBlackoutSysFadeDone),
        SERVICE(advBlackoutSysFadeOut),
        SERVICE(advBlackoutSysSetColor),
        SERVICE(advBlackoutSysSetGrid),
        SERVICE(advBlackoutSysSetMode),
        SERVICE(advBlackoutSysSetTiming),
        SERVICE(advBlackoutSysShow),
        SERVICE(advCameraCaptureState),
        SERVICE(advCameraCreate),
        SERVICE(advCameraManageCreate),
        SERVICE(advCameraResetAll),
        SERVICE(advCameraRestoreState),
        SERVICE(advCharaDrawRegister),
        SERVICE(advCharaTweenSetValue),
        SERVICE(advClearNameRecordTable),
        SERVICE(advCstmUiSimpleWait),
        SERVICE(advDataCharaCaptureState),
        SERVICE(advDataCharaCreatePools),
        SERVICE(advDataCharaAllocPicture),
        SERVICE(advDataCharaFindByName),
        SERVICE(advDataCharaFindPicture),
        SERVICE(advDataCharaGet),
        SERVICE(advDataCharaGetPicture),
        SERVICE(advDataCharaFinishAll),
        SERVICE(advDataCharaFreePicture),
        SERVICE(advDataCharaFreeUnusedPictures),
        SERVICE(advDataCharaGetBusyBits),
        SERVICE(advDataCharaGetNextSlot),
        SERVICE(advDataCharaGetRoot),
        SERVICE(advDataCharaGetTween),
        SERVICE(advDataCharaIsBusy),
        SERVICE(advDataCharaResetAll),
        SERVICE(advDataCharaRestorePicture),
        SERVICE(advDataCharaSetEmotion),
        SERVICE(advDataCharaSetKind),
        SERVICE(advDataCharaSetPriority),
        SERVICE(advDataCharaSetSlotPicture),
        SERVICE(advDataCharaStopMotion),
        SERVICE(advDataCharaUpdateLoad),
        SERVICE(advDataCharaUpdateMotion),
        SERVICE(advEffectCaptureState),
        SERVICE(advEffectDeleteAll),
        SERVICE(advEffectFinishFades),
        SERVICE(advEffectIsBusy),
        SERVICE(advEffectManageCreate),
        SERVICE(advEffectReapplyState),
        SERVICE(advEffectRestoreState),
        SERVICE(advInputAdvance),
        SERVICE(advInputCancel),
        SERVICE(advInputOpenBacklog),
        SERVICE(advInputOpenMenu),
        SERVICE(advInputQuickLoad),
        SERVICE(advInputQuickSave),
        SERVICE(advInputToggleAuto),
        SERVICE(advInputToggleSkip),
        SERVICE(advInputToggleSkipMode),
        SERVICE(advInterfaceCloseBacklog),
        SERVICE(advInterfaceClosePopUp),
        SERVICE(advInterfaceCloseSelect),
        SERVICE(advInterfaceCreate),
        SERVICE(advInterfaceGetWork),
        SERVICE(advInterfaceMenuResult),
        SERVICE(advInterfaceOpenBacklog),
        SERVICE(advInterfaceOpenMenu),
        SERVICE(advInterfaceOpenNameEntry),
        SERVICE(advInterfaceOpenUi),
        SERVICE(advKeyBindGetTable),
        SERVICE(advKeyBindInit),
        SERVICE(advMovieIsPlaying),
        SERVICE(advMoviePlay),
        SERVICE(advMovieUpdate),
        SERVICE(advPictureCaptureState),
        SERVICE(advPictureIsLoading),
        SERVICE(advPictureManageGetState),
        SERVICE(advPictureManageCreate),
        SERVICE(advPictureRestoreState),
        SERVICE(advScreenEffectCaptureState),
        SERVICE(advScreenEffectHookDraw),
        SERVICE(advScreenEffectManageCreate),
        SERVICE(advScreenEffectManageUpdate),
        SERVICE(advScreenEffectReset),
        SERVICE(advScreenEffectRestoreState),
        SERVICE(advScreenEffectSetFade),
        SERVICE(advTalkShakeManageCreate),
        SERVICE(advTalkShakeSetTime),
        SERVICE(advTalkShakeSetX),
        SERVICE(advTalkShakeSetY),
        SERVICE(advTalkShakeStartAll),
        SERVICE(advTaskFindChild),
        SERVICE(advTaskFindChildById),
        SERVICE(advTaskFindChildNamed),
        SERVICE(advTaskFindChildWork),
        SERVICE(advTaskKillChildren),
        SERVICE(advTouchCreateTasks),
        SERVICE(advUiCloseWindow),
        SERVICE(advUiConfDefaultCreate),
        SERVICE(advUiConfGetAnswer),
        SERVICE(advUiFactoryInstall),
        SERVICE(advUiSelectOpen),
        SERVICE(advUiSimpleDefaultCreate),
        SERVICE(CharaPattern),
        SERVICE(EaseCurveFinish),
        SERVICE(EaseCurveStep),
        SERVICE(LinkedListAppend),
        SERVICE(LinkedListRemove),
        // The executors of the presentation's batch codes.
        SERVICE(advPictureCommand),
        SERVICE(CharaEntry),
        SERVICE(advDataCharaBatchEmotion),
        SERVICE(CharaBatchMove),
        SERVICE(advBlackoutCommand),
        SERVICE(advCameraCommand),
        SERVICE(advEffectCommand),
    };
    // The sizeof sum after this loop works in the same way: it compiles only if each record is a
    // complete type, so a bare forward declaration stops the build.
    for (const void* service : services)
        EXPECT_NE(service, nullptr);
    // The records the engine reaches.
    EXPECT_GT(sizeof(AdvCharaPicture) + sizeof(AdvCharaRecord) + sizeof(AdvCharaRoot) +
                  sizeof(AdvCameraManageWork) + sizeof(AdvInterfaceWork) + sizeof(AdvEffectManage) +
                  sizeof(AdvPictureRecord) + sizeof(AdvKeyBinding),
              0u);
}

class PresentationRunTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can use the engine's
    // records without checking for them again.
    void SetUp() override { ASSERT_NE(AdvTestEngine(), nullptr); }
};

// A page holding one item of every code 1 to 18.
Batch* PageOfEveryCode() {
    Batch* batch = advDataBatchCreateData();
    // Starts at 1, so code 0 is left out, and stops before kBatchCodeCount. A newly added code
    // joins the page by itself once the count grows.
    for (uint32_t code = 1; code < kBatchCodeCount; ++code)
        advDataBatchSetItemCode(advDataBatchCreateItemData(batch, "item"), code);
    return batch;
}

// The runner's stand-in: each frame runs items from the cursor until one answers
// false; an empty slot counts as done. Answers the frames the page took, or -1.
int RunPage(Batch* batch, int frameLimit) {
    // The cursor lives outside the frame loop, so a page goes on where it stopped. An item that
    // answers false twice and then true is called in frames 1, 2 and 3, and if nothing else waits
    // the page takes 3 frames.
    Batch_item* item = advDataBatchGetFirstItem(batch);
    for (int frame = 1; frame <= frameLimit; ++frame) {
        // The tail item is part of the batch itself and marks the end; it is compared by address
        // and never run.
        while (item != &batch->tailItem) {
            // The code indexes the table directly, so each item on the page must carry a code that
            // the table covers.
            const BatchProc proc = advDataBatchProcTable[item->code];
            // Leaves only the inner loop and does not move the cursor, which makes the same item
            // run again in the next frame.
            if (proc && !proc(item)) break;
            item = item->next;
        }
        // Checked in the same frame that ran the last item, so a page without any wait answers 1,
        // and so does an empty one.
        if (item == &batch->tailItem) return frame;
    }
    return -1;
}

// The limit of 10 only bounds the run. The expected 1 means that no executor answered false, since
// a single wait would already give 2.
TEST_F(PresentationRunTest, APageOfEveryCodeRunsToItsEndInOneFrame) {
    EXPECT_EQ(RunPage(PageOfEveryCode(), 10), 1);
}

TEST_F(PresentationRunTest, NeutralAnswersLetPlayGoOn) {
    EXPECT_FALSE(advDataCharaIsBusy());
    EXPECT_FALSE(advEffectIsBusy(kAdvEffectLoading | kAdvEffectFading));
    EXPECT_FALSE(advMovieIsPlaying());
    // The polarity differs from the checks above: this one asks whether the fade is over, so the
    // neutral answer is true. A false here would keep a caller that waits for the fade waiting.
    EXPECT_TRUE(advBlackoutSysFadeDone());
    // The list takes plain function names, so the actions need one common signature, bool with no
    // arguments; a changed one breaks the build.
    for (bool (*action)() :
         {advInputAdvance, advInputCancel, advInputOpenBacklog, advInputOpenMenu, advInputQuickLoad,
          advInputQuickSave, advInputToggleAuto, advInputToggleSkip, advInputToggleSkipMode})
        EXPECT_FALSE(action());
    // With no window to ask, the answer is -1, which differs from an index of 0 or more.
    EXPECT_EQ(advUiConfGetAnswer(nullptr), -1);
}

// A task procedure without work of its own: whatever the message, it answers that the children are
// to be walked, which suits a parent that exists only to hold them.
uint32_t IdleProc(TaskManager*, uint32_t, Task*) {
    return kTaskStepWalkChildren;
}

TEST_F(PresentationRunTest, ManagersMakeTheirTasksAndWorkRecords) {
    // Stands in as the parent of the three managers, so one kill at the end of the test takes them
    // all down.
    Task* process = CreateTask(nullptr, kTaskOptNoCreateMsg, "AdvProc", 0, 0, IdleProc, 0);
    ASSERT_NE(process, nullptr);
    Task* pictures = advPictureManageCreate(process, 9);
    Task* camera = advCameraManageCreate(process, 7);
    Task* ui = advInterfaceCreate(process, 15, 15);
    ASSERT_TRUE(pictures && camera && ui);
    EXPECT_EQ(advInterfaceGetWork()->task, ui);
    // The lookups take a work record and read the parent task from its first word, so an array
    // holding just the task's address is enough to act as one.
    const uintptr_t processRecord[1] = {reinterpret_cast<uintptr_t>(process)};
    EXPECT_EQ(advTaskFindChild(processRecord, 7), camera);
    auto* cameraWork = static_cast<AdvCameraManageWork*>(advTaskFindChildWork(processRecord, 7));
    ASSERT_NE(cameraWork, nullptr);
    cameraWork->plane = 1;
    // The picture manager's own record serves as the parent for the next lookups, which find the
    // picture records by child ids 0 and 1.
    const void* pictureRecord = AdvStubWorkOf<void>(pictures);
    auto* picture0 = static_cast<AdvPictureRecord*>(advTaskFindChildWork(pictureRecord, 0));
    auto* picture1 = static_cast<AdvPictureRecord*>(advTaskFindChildWork(pictureRecord, 1));
    ASSERT_TRUE(picture0 && picture1);
    EXPECT_EQ(picture0->state, kAdvPictureIdle);
    Task* front = advCameraCreate(camera, kAdvCameraCharaOne);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(AdvStubWorkOf<AdvCameraData>(front)->kind, kAdvCameraCharaOne);
    EXPECT_STREQ(GetTaskName(front), "AdvCamera-CharaOne");
    // A kind the camera manager does not create gives null rather than a task, so a caller has to
    // test the result.
    EXPECT_EQ(advCameraCreate(camera, 4), nullptr);

    // The managers' handles go with their tasks.
    KillTask(process);
    // The handle is checked after one step of the task system following the kill, not straight
    // after it.
    RunTasks(&gTaskSystem.manager, nullptr, kTaskMsgStep);
    EXPECT_EQ(advInterfaceGetWork(), nullptr);
}

TEST_F(PresentationRunTest, TheCharacterRootLivesInTheGlobalData) {
    AdvCharaRoot* root = advDataCharaGetRoot();
    ASSERT_NE(root, nullptr);
    // Comparing addresses shows that the getter hands out the record inside the global data and
    // not a copy, so changes through either one are seen by both.
    EXPECT_EQ(root, &advDataMainGetData()->charaRoot);
    EXPECT_EQ(root->charaCount, 8u);
    EXPECT_EQ(root->pictureCount, 10u);
    EXPECT_EQ(root->mouthOption, 2);
    AdvKeyBinding* table = advKeyBindGetTable();
    ASSERT_NE(table, nullptr);
    // Fills an entry with values other than zero first; otherwise the check below would pass even
    // if advKeyBindInit did nothing. The entry is read again through the same pointer, so the
    // table has to stay where it is.
    table[7] = AdvKeyBinding{1, 1, 0.1f};
    advKeyBindInit();
    EXPECT_EQ(table[7].mode, 0u);
}

}  // namespace
