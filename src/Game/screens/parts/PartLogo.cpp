#include "Game/screens/parts/PartLogo.h"

#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/MovieLow.h"
#include "Game/AdvEngine.h"
#include "Game/AppServices.h"
#include "Game/screens/parts/PartTask.h"
#include "Game/screens/parts/PartTitle.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptDraw.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"
#include "platform/ffmpeg/FfmpegLibrary.h"

namespace {

constexpr char kTaskName[] = "PartLogo";
constexpr char kDrawName[] = "PartLogo-DrawFront";
constexpr int32_t kStillArchive = 2;

struct Still {
    GptTexture* texture;
    float hold;  // seconds left of the hold
    EaseCurve fade;
    float fadeValue;
    uint8_t visible;
};

struct PartLogoWork {
    Task* draw;
    Still stills[2];
    uint32_t step;
};

Task* gTask = nullptr;

PartLogoWork* Work(Task* task) {
    return partWork<PartLogoWork>(task);
}

// A texture that could not be made, or whose load failed, counts as loaded: its
// still is never drawn, and its timers run all the same.
bool StillLoading(const Still& still) {
    return still.texture != nullptr && !gptIsTextureReady(still.texture) &&
           !gptIsTextureFailed(still.texture);
}

bool FadeEnded(const Still& still) {
    return still.fade.time >= still.fade.duration;
}

// A new press of decide or the skip bit, or of the left mouse button.
bool SkipPressed() {
    const MkPadState* pad = MkPadGetState(0);
    if (pad != nullptr && pad->IsTriggered(MkPadDecideMask | kPartLogoSkipButton) != 0) return true;
    const TouchEmulation* touch = MkPadGetTouchEmulation();
    return touch != nullptr && touch->MouseTriggered(kMouseLeft) != 0;
}

void ShowStill(Still* still, float hold) {
    still->visible = 1;
    still->hold = hold;
    EaseCurveRetarget(&still->fade, 1.0f, kPartLogoFade);
}

// The hold: once faded in, until its time runs out or the player presses.
bool HoldOver(const Still& still) {
    return FadeEnded(still) && (still.hold <= 0.0f || SkipPressed());
}

// The first movie handle's player has stopped (or there is none).
bool MoviePlayerStopped() {
    const mmMOVIEHandle* handles = mmGetMovieHandles();
    if (handles == nullptr) return true;
    const auto* player = static_cast<const mmLowMoviePlayer*>(handles[0].head.moviePlayer);
    return player == nullptr || player->status == kMmLowMovieStopped;
}

void DrawStill(const Still& still) {
    if (!still.visible || !gptIsTextureReady(still.texture) || still.fadeValue <= 0.0f) return;
    gptBeginScreenDraw();
    uiDrawTexture(0.0f, 0.0f, 0.0f, still.fadeValue, still.texture);
}

uint32_t DrawProc(TaskManager*, uint32_t message, Task*) {
    if (message != kTaskMsgStep) return 0;
    if (const PartLogoWork* work = Work(gTask)) {
        DrawStill(work->stills[0]);
        DrawStill(work->stills[1]);
    }
    UtilMovieDraw();
    return 0;
}

// One frame of the machine; true once the part has ended.
bool Step(PartLogoWork* work) {
    // While a movie plays (and until it has faded out) nothing else runs; decide, the
    // skip bit or a click cut it short.
    if (UtilMovieUpdate(MkPadDecideMask | kPartLogoSkipButton)) return false;
    const float dt = partFrameSeconds();
    for (Still& still : work->stills) {
        if (still.hold > 0.0f) still.hold -= dt;
        still.fadeValue = EaseCurveStepBy(&still.fade, dt);
    }
    Still& a = work->stills[0];
    Still& b = work->stills[1];
    switch (work->step) {
        case kPartLogoWaitStartup:
            if (advEngineIsStartupRunning()) break;
            if (a.texture == nullptr)
                a.texture = gptCreateTextureLoadTid(kStillArchive, kPartLogoStillA, nullptr, 2, 0, 1);
            if (b.texture == nullptr)
                b.texture = gptCreateTextureLoadTid(kStillArchive, kPartLogoStillB, nullptr, 2, 0, 1);
            work->step = kPartLogoWaitStillA;
            break;
        case kPartLogoWaitStillA:
            if (StillLoading(a)) break;
            ShowStill(&a, kPartLogoHoldA);
            work->step = kPartLogoHoldStillA;
            break;
        case kPartLogoHoldStillA:
            if (!HoldOver(a)) break;
            EaseCurveRetarget(&a.fade, 0.0f, kPartLogoFade);
            work->step = kPartLogoFadeStillA;
            break;
        case kPartLogoFadeStillA:
            if (!FadeEnded(a)) break;
            a.visible = 0;
            // A movie that cannot be opened ends its step at once.
            UtilMovieStart(kPartLogoMovie1);
            work->step = kPartLogoAfterMovie1;
            break;
        case kPartLogoAfterMovie1:
            if (!MoviePlayerStopped()) break;
            UtilMovieStart(kPartLogoMovie2);
            work->step = kPartLogoWaitStillB;
            break;
        case kPartLogoWaitStillB:
            if (StillLoading(b)) break;
            ShowStill(&b, kPartLogoHoldB);
            work->step = kPartLogoHoldStillB;
            break;
        case kPartLogoHoldStillB:
            if (!HoldOver(b)) break;
            EaseCurveRetarget(&b.fade, 0.0f, kPartLogoFade);
            work->step = kPartLogoFadeStillB;
            break;
        case kPartLogoFadeStillB:
            if (!FadeEnded(b)) break;
            b.visible = 0;
            UtilMovieStart(kPartLogoMovie3);
            work->step = kPartLogoAfterMovie3;
            break;
        case kPartLogoAfterMovie3:
            a.visible = b.visible = 0;
            work->step = kPartLogoEnd;
            break;
        default:
            break;
    }
    return work->step == kPartLogoEnd;
}

void Open(PartLogoWork* work) {
    for (Still& still : work->stills)
        EaseCurveStart(&still.fade, 0.0f, 0.0f, 0.0f);
    SlLoadNewestGameData();
    // The logo movies are the first the game plays: the movie libraries load beside the
    // still before them, not at the start, where the boot and its questions never use
    // them (their data and relocations are 3.5 MB of resident memory). A movie opened
    // before the load ends waits for it.
    FfmpegLoadInBackground();
    work->draw = RegisterDrawScreenTask(kDrawName, -1, DrawProc, 0);
}

void Release(PartLogoWork* work) {
    if (work->draw != nullptr) KillTask(work->draw);
    for (Still& still : work->stills)
        if (still.texture != nullptr) gptReleaseTexture(still.texture);
}

void StartTitle() {
    partTitleStart(0);
}

constexpr PartTask<PartLogoWork> kPart = {kTaskName, Open, Step, Release, StartTitle};

uint32_t PartLogoProc(TaskManager*, uint32_t message, Task* task) {
    return partTaskProc(message, task, kPart, &gTask);
}

}  // namespace

bool partLogoStart() {
    return CreateTask(gTaskSystem.workRoot, 0, kTaskName, 0, 0, PartLogoProc, 0) != nullptr;
}

float partLogoStillFade(int32_t still) {
    const PartLogoWork* work = Work(gTask);
    if (work == nullptr || still < 0 || still > 1 || !work->stills[still].visible) return -1.0f;
    return work->stills[still].fadeValue;
}

int32_t partLogoStep() {
    const PartLogoWork* work = Work(gTask);
    return work != nullptr ? static_cast<int32_t>(work->step) : -1;
}
