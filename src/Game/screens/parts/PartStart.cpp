/*
 * Brings the game up one state per frame and then passes control to the logo part. kPart hands
 * Open, Step, Release and StartLogo to the shared part task code, which drives them through
 * PartStartProc. Step holds the whole sequence: manager, shared loads, animation, system data,
 * notice. The notice comes after the load because its flag lives inside the loaded system data.
 * Calls that leave the part go through gHooks, so a test can run the same machine with its own
 * answers.
 */
#include "Game/screens/parts/PartStart.h"

#include <cstring>

#include "DeviceLayer/Achievements.h"
#include "DeviceLayer/MkPad.h"
#include "Game/AdvSave.h"
#include "Game/AppServices.h"
#include "Game/screens/data/GameGlobal.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/parts/PartLogo.h"
#include "Game/screens/parts/PartTask.h"
#include "Game/screens/ui/UiSimple.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "platform/base/ByteReader.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr char kTaskName[] = "PartStart";
constexpr size_t kNoticeBufferSize = 1024;

// Open sets nothing but the fade curve, so the machine relies on this work starting zeroed: step 0
// and no load, animation or notice. A null pointer means that nothing is held, which is what
// Release tests.
struct PartStartWork {
    Task* load;               // "SlSystemData-Load" while it runs
    LrlWork* animation;       // our reference to the shared loading animation
    LrlTransformBlock transform;
    EaseCurve fade;
    // Written to every colour channel of the animation, so it acts as brightness while alpha stays
    // at 1.
    float fadeValue;
    float countdown;          // seconds the animation must still show
    uint32_t step;
    WindowRecord* notice;
};

Task* gTask = nullptr;

void DefaultCreateManager() { CreateAchievementManager(0, 0); }
Task* DefaultLoadSystem(Task* parent) { return SlSystemDataLoad(parent, 0); }
// Presence is judged by size, so an empty marker file counts as absent.
bool DefaultMarkerPresent() {
    return fsoGetFileSize(kPartStartMarkerVolume, kPartStartMarker, 0) > 0;
}
constexpr PartStartHooks kDefaultHooks = {DefaultCreateManager, IsAchievementManagerReady,
                                          DefaultLoadSystem, SlSystemDataIsBusy,
                                          DefaultMarkerPresent};
// The live table that Step calls through; it differs from the defaults only after
// partStartSetHooksForTest.
PartStartHooks gHooks = kDefaultHooks;

PartStartWork* Work(Task* task) {
    return partWork<PartStartWork>(task);
}

// The shared loads the animation waits for: the common texture while it exists and
// loads, and the animation itself.
bool SharedLoading() {
    if (gptIsTextureLoading(gameGlobalTexture(kGameGlobalCommon))) return true;
    LrlWork* animation = gameGlobalLoadingAnim(0);
    // A missing animation counts as loaded, otherwise the part would wait here forever.
    return animation != nullptr && !lrlIsLoadEnd(animation);
}

// The fade and the countdown start even without an animation, so the steps after this one take the
// same time either way.
void ShowAnimation(PartStartWork* work) {
    work->animation = lrlCopy(gameGlobalLoadingAnim(0));
    if (work->animation != nullptr) {
        lrlInitTransformBlock(&work->transform);
        work->transform.owner.alpha = 1.0f;
        lrlStartFirst(work->animation, &work->transform.owner, nullptr);
    }
    EaseCurveStart(&work->fade, 0.0f, 1.0f, kPartStartFadeIn);
    work->fadeValue = 0.0f;
    work->countdown = kPartStartMinimumShow;
    // The start-up's first picture (bench_startup waits for this line).
    DebugPrint("PartStart: loading animation %s\n",
               work->animation != nullptr ? "shown" : "absent, its time runs on a black screen");
}

void HideAnimation(PartStartWork* work) {
    if (work->animation == nullptr) return;
    // The instance is stopped before the reference behind it is given back; clearing the pointer
    // makes a second call from Release harmless.
    lrlStopInstance(&work->transform.owner, true);
    lrlRelease(work->animation);
    work->animation = nullptr;
}

// The size of the system image's extra area, from its header; 0 without an image.
uint32_t SystemExtraSize() {
    uint32_t size = 0;
    const uint8_t* image = advSaveGetSystemData(&size);
    if (image == nullptr) return 0;
    ByteReader header(image, size);
    const uint32_t extraSize = header.u32At(kAdvSystemExtraSize);
    // A header too short to hold the field reads as size 0, which partStartNoticeFlag then treats
    // as having no flag.
    return header.failed() ? 0 : extraSize;
}

// Opens the notice when the rule asks for one; false when there is nothing to tell.
bool OpenNotice(PartStartWork* work) {
    uint8_t* flag = partStartNoticeFlag();
    // Without a flag byte there is nowhere to remember that the player was told, so no notice is
    // shown at all.
    if (flag == nullptr) return false;
    const int32_t text = partStartNoticeText(gHooks.markerPresent(), flag);
    if (text == 0) return false;
    // The zero fill and the copy limit of one byte less than the buffer keep the text terminated,
    // even when the source is longer than 1023 bytes.
    char message[kNoticeBufferSize] = {};
    if (const char* source = strSystemGet(text)) std::strncpy(message, source, sizeof message - 1);
    SimpleParam param;
    advUiDialogParamInit(&param);
    param.timeout = kPartStartNoticeClose;
    work->notice = simpleOpenWindow(message, &param);
    return work->notice != nullptr;
}

// One frame of the machine; true once the part has ended.
bool Step(PartStartWork* work) {
    const float dt = partFrameSeconds();
    work->fadeValue = EaseCurveStepBy(&work->fade, dt);
    // It can end slightly below zero, which the test in the showing step accepts as run out.
    if (work->countdown > 0.0f) work->countdown -= dt;
    if (work->animation != nullptr) {
        for (float& colour : work->transform.owner.colour) colour = work->fadeValue;
        lrlComputeTransform(&work->transform, nullptr, false);
    }
    switch (work->step) {
        case 0:
        case 1:
            gHooks.createManager();
            // Relies on the step numbers being adjacent: 0 becomes 1, then 1 becomes
            // kPartStartWaitManager, so the manager is requested in two frames and first polled in
            // the third.
            ++work->step;
            break;
        case kPartStartWaitManager:
            if (gHooks.managerReady()) work->step = kPartStartWaitShared;
            break;
        case kPartStartWaitShared:
            if (SharedLoading()) break;
            ShowAnimation(work);
            work->step = kPartStartShowing;
            break;
        case kPartStartShowing:
            if (work->countdown > 0.0f) break;
            // The fade-out begins only once the countdown is over, so an animation stays up about
            // 3.2 seconds in total, its fade-in included.
            EaseCurveRetarget(&work->fade, 0.0f, kPartStartFadeOut);
            work->step = kPartStartFadingOut;
            break;
        case kPartStartFadingOut:
            if (work->fade.time < work->fade.duration) break;
            HideAnimation(work);
            work->step = kPartStartLoadSystem;
            break;
        case kPartStartLoadSystem:
            // The load hangs under the work root and not under this task, so the part has to kill
            // it itself, here after it finishes or in Release if the part ends early.
            work->load = gHooks.loadSystem(gTaskSystem.workRoot);
            work->step = kPartStartWaitSystem;
            break;
        case kPartStartWaitSystem:
            if (gHooks.loadBusy(work->load)) break;
            if (work->load != nullptr) KillTask(work->load);
            work->load = nullptr;
            work->step = kPartStartNotice;
            break;
        case kPartStartNotice:
            work->step = OpenNotice(work) ? kPartStartWaitNotice : kPartStartEnd;
            break;
        case kPartStartWaitNotice:
            if (!simpleWait(work->notice, MkPadDecideMask | MkPadCancelMask, 1)) break;
            wndClose(work->notice);
            work->notice = nullptr;
            work->step = kPartStartEnd;
            break;
        default:
            return true;
    }
    // Reports the end in the same frame that reached kPartStartEnd, without spending another frame
    // on the default case.
    return work->step == kPartStartEnd;
}

void Open(PartStartWork* work) {
    // Step advances the curve from its first frame, long before ShowAnimation starts the real
    // fade; this one simply rests at 0.
    EaseCurveStart(&work->fade, 0.0f, 0.0f, 0.0f);
}

void Release(PartStartWork* work) {
    if (work->load != nullptr) KillTask(work->load);
    // The notice is the part's own window: it goes with the part.
    if (work->notice != nullptr) wndClose(work->notice);
    HideAnimation(work);
}

void StartLogo() {
    partLogoStart();
}

// Without its work the part has nothing to show and goes straight on.
constexpr PartTask<PartStartWork> kPart = {kTaskName, Open, Step, Release, StartLogo};

uint32_t PartStartProc(TaskManager*, uint32_t message, Task* task) {
    return partTaskProc(message, task, kPart, &gTask);
}

}  // namespace

bool partStartStart() {
    CreateTask(gTaskSystem.workRoot, 0, kTaskName, 0, 0, PartStartProc, 0);
    return true;
}

uint8_t* partStartNoticeFlag() {
    uint8_t* extra = advSaveGetSystemExtra();
    // The offset must lie strictly inside the area: a size of 71827 ends just before the flag and
    // gives null, 71828 is the smallest that holds it.
    if (extra == nullptr || SystemExtraSize() <= kPartStartNoticeFlag) return nullptr;
    return extra + kPartStartNoticeFlag;
}

// The flag must not be null. With the marker present and the flag 0, the first call returns 65 and
// sets the flag to 1; the next call finds them in agreement and returns 0.
int32_t partStartNoticeText(bool markerPresent, uint8_t* flag) {
    if (markerPresent && *flag == 0) {
        *flag = 1;
        return kPartStartTextAdded;
    }
    if (!markerPresent && *flag == 1) {
        *flag = 0;
        return kPartStartTextRemoved;
    }
    return 0;
}

void partStartSetHooksForTest(const PartStartHooks* hooks) {
    // Starting from the defaults drops whatever an earlier test had replaced. The members are
    // copied, so the caller's struct need not outlive the call.
    gHooks = kDefaultHooks;
    if (hooks == nullptr) return;
    if (hooks->createManager) gHooks.createManager = hooks->createManager;
    if (hooks->managerReady) gHooks.managerReady = hooks->managerReady;
    if (hooks->loadSystem) gHooks.loadSystem = hooks->loadSystem;
    if (hooks->loadBusy) gHooks.loadBusy = hooks->loadBusy;
    if (hooks->markerPresent) gHooks.markerPresent = hooks->markerPresent;
}

int32_t partStartStep() {
    if (gTask == nullptr) return -1;
    const PartStartWork* work = Work(gTask);
    return work != nullptr ? static_cast<int32_t>(work->step) : -1;
}
