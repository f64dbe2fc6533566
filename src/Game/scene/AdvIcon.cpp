/*
 * Draws and times the sign that auto or skip mode is running. The show and hide calls and the draw
 * hook all pass through Send, which hands the event to the function stored in the manager's work,
 * along with the manager's first child. For the game's icon, the task step moves the curves and
 * the draw event reads them. The manager has to exist before advIconTaskCreate, which installs the
 * game's event function together with the task whose work that function expects; without a
 * manager, events are dropped.
 */
#include "Game/scene/AdvIcon.h"

#include <new>

#include "DeviceLayer/SaveLanguage.h"
#include "Game/AdvConfig.h"
#include "Game/scene/AdvManagerTask.h"
#include "Game/scene/AdvSceneResource.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptDraw.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"

namespace {

constexpr char kManageName[] = "AdvIconManage";
constexpr char kDrawName[] = "AdvIconManage-Draw";
constexpr char kIconName[] = "AdvIcon";
constexpr int32_t kDrawPriority = -30000;
constexpr float kScreenWidth = 1920.0f, kScreenHeight = 1080.0f;
constexpr float kShowFadeSeconds = 0.1f;
constexpr float kSkipAtOnceSeconds = 1.0f;
constexpr float kDefaultSkipAtOnceSeconds = 2.0f;

ADV_WORK_OPENS_WITH_TASK(AdvIconManageState);
ADV_WORK_OPENS_WITH_TASK(AdvIconState);
ADV_WORK_OPENS_WITH_TASK(AdvIconDefaultState);

Task* gManage = nullptr;

template <typename Work>
Work* WorkOf(Task* task) {
    return advTaskWork<Work>(task);
}

uint32_t ManageProc(TaskManager*, uint32_t message, Task* task) {
    return advManagerTaskProc<AdvIconManageState>(
        message, task, kManageName, &gManage,
        [](AdvIconManageState* work) { work->event = advIconEventDefault; },
        [](AdvIconManageState* work) {
            // The hook is null when the game never installed its icon, hence the test; otherwise
            // it ends with the manager whose events it sends.
            if (work->drawHook) KillTask(work->drawHook);
        });
}

void Send(uint32_t event) {
    const AdvIconManageState* work = advIconManageGetWork();
    if (!work || !work->event) return;
    // The first child is taken as the icon whatever its work type, so the event function and the
    // child's work must match: AdvIconState for the game's function, AdvIconDefaultState for the
    // default one.
    work->event(gManage->firstChild, event, 0, 0);
}

uint32_t DrawHook(TaskManager*, uint32_t message, Task*) {
    if (message != kTaskMsgStep) return 0;
    gptBeginScreenDraw();
    Send(kAdvIconDraw);
    return 0;
}

// A curve standing at a value (type 1, no time left).
void Constant(EaseCurve* curve, float value) {
    *curve = EaseCurve{};
    curve->type = kEaseLinear;
    curve->from = curve->to = curve->value = value;
}

// A curve set by Constant has duration 0 and so never counts as running; a 0.1 second curve runs
// at time 0.05 and no longer at 0.1.
bool Running(const EaseCurve& curve) {
    return curve.duration > 0.0f && curve.time < curve.duration;
}

// Putting showFade back to 0 matters for the next show, which fades in from the value found there.
void ResetIcon(AdvIconState* icon) {
    icon->kind = kAdvIconKindAuto;
    Constant(&icon->frameFade, 0.0f);
    Constant(&icon->showFade, 0.0f);
    Constant(&icon->hideTimer, 0.0f);
    icon->visible = 0;
}

// With a fade, showFade climbs from its present value, so switching from auto to skip while the
// icon stands at 1 does not dim the frame again. Without one, frameFade is left as it was: 0 after
// a hide, so no frame is drawn, or 1 after an earlier faded show, so the frame stays.
void ShowIcon(AdvIconState* icon, uint32_t kind, bool fade) {
    icon->kind = kind;
    if (fade) {
        Constant(&icon->frameFade, 1.0f);
        EaseCurveStart(&icon->showFade, icon->showFade.value, 1.0f, kShowFadeSeconds);
    } else {
        Constant(&icon->showFade, 1.0f);
    }
    // Cancels a running hide timer; otherwise an icon shown by a later event would vanish when the
    // earlier countdown ended.
    Constant(&icon->hideTimer, 0.0f);
    icon->visible = 1;
}

// The kind the skip mode setting asks for; false for a setting without one.
bool SkipKind(uint32_t* kind) {
    switch (advConfigGetSkipMode()) {
        case 0:
            *kind = kAdvIconKindSkipRead;
            return true;
        case 1:
            *kind = kAdvIconKindSkipAll;
            return true;
        default:
            return false;
    }
}

// The icon picture of a kind and its blinking copy; false for a kind without one.
bool IconPictures(uint32_t kind, bool english, float* u, float* v, float* blinkU, float* blinkV) {
    // The steps between pictures match the sizes in advIconLayoutFor: English ones are 128 high
    // and stacked in v, the others 128 wide and side by side in u. For skip-all, English gives v
    // 1600 with its blinking copy at 1216; otherwise u is 128 with the copy at 512. Both functions
    // must choose by the same language.
    if (english) {
        static constexpr float kV[] = {1728.0f, 1472.0f, 1600.0f};
        if (kind > kAdvIconKindSkipAll) return false;
        *u = 0.0f;
        *v = kV[kind];
        *blinkU = *u;
        *blinkV = *v - 384.0f;
    } else {
        static constexpr float kU[] = {0.0f, 256.0f, 128.0f};
        if (kind > kAdvIconKindSkipAll) return false;
        *u = kU[kind];
        *v = 1088.0f;
        *blinkU = *u + 384.0f;
        *blinkV = *v;
    }
    return true;
}

void DrawIcon(const AdvIconState* icon) {
    if (!icon->visible) return;
    GptTexture* texture = advResourceGetTexture(kAdvTextureIcon);
    // Both factors scale the frame alone: 1 and 0.5 give alpha 0.5, while the icon picture is
    // drawn at full alpha throughout.
    const float frame = icon->frameFade.value * icon->showFade.value;
    if (frame > 0.0f && gptIsTextureReady(texture))
        uiDrawStretch(0.0f, kScreenWidth, 0.0f, kScreenHeight, 0.0f, 0.0f, 0.0f, kScreenWidth,
                      kScreenHeight, frame, texture);
    const int32_t language = SlGetLanguage();
    const AdvIconLayout at = advIconLayoutFor(language);
    float u = 0, v = 0, blinkU = 0, blinkV = 0;
    if (!IconPictures(icon->kind, language == kLanguageEnglish, &u, &v, &blinkU, &blinkV)) return;
    uiDrawSprite(at.x, at.y, 0.0f, u, v, at.width, at.height, 1.0f, texture);
    // The copy goes over the steady picture with the text cursor's alpha, which makes the blink.
    // During the hide countdown it is left out and the picture stays steady.
    if (!Running(icon->hideTimer))
        uiDrawSprite(at.x, at.y, 0.0f, blinkU, blinkV, at.width, at.height, wndCursorAlpha(),
                     texture);
}

uint32_t IconProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvIconState), kIconName);
            if (!block) return 1;
            auto* icon = new (block) AdvIconState{};
            icon->task = task;
            ResetIcon(icon);
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(icon));
            return 0;
        }
        case kTaskMsgKill:
            if (void* work = reinterpret_cast<void*>(GetTaskUserData(task)))
                MemoryAreas::FreeInterface(work);
            SetTaskUserData(task, 0);
            return 0;
        case kTaskMsgStep: {
            AdvIconState* icon = WorkOf<AdvIconState>(task);
            if (!icon) return kTaskStepKill;
            EaseCurveStep(&icon->frameFade);
            EaseCurveStep(&icon->showFade);
            // Tested before and after the step so that the icon hides just on the frame the
            // countdown runs out. A timer set by Constant fails the first test, which keeps icons
            // without a countdown visible. The fade curves keep their values here, unlike in
            // ResetIcon.
            if (Running(icon->hideTimer)) {
                EaseCurveStep(&icon->hideTimer);
                if (!Running(icon->hideTimer)) icon->visible = 0;
            }
            return 0;
        }
        default:
            return 0;
    }
}

}  // namespace

AdvIconLayout advIconLayoutFor(int32_t language) {
    if (language == kLanguageEnglish) return {1638.0f, 16.0f, 256.0f, 128.0f};
    return {1774.0f, 34.0f, 128.0f, 224.0f};
}

Task* advIconManageCreate(Task* parent, uint32_t id) {
    if (!parent) parent = gTaskSystem.workRoot;
    return CreateTask(parent, 0, kManageName, id, 0, ManageProc, 0);
}

AdvIconManageState* advIconManageGetWork() {
    return WorkOf<AdvIconManageState>(gManage);
}

void advIconHide() {
    Send(kAdvIconHide);
}

void advIconShowAuto() {
    Send(kAdvIconAuto);
}

void advIconShowSkip() {
    Send(kAdvIconSkip);
}

void advIconShowSkipAtOnce() {
    Send(kAdvIconSkipAtOnce);
}

bool advIconTaskCreate() {
    AdvIconManageState* work = advIconManageGetWork();
    if (!work) return false;
    // Safe to repeat: an existing hook or child is kept, not doubled. If the child cannot be
    // created the answer is false, but the hook and event function stay installed.
    if (!work->drawHook)
        work->drawHook = RegisterDrawWinFrontTask(kDrawName, kDrawPriority, DrawHook, 0);
    work->event = advIconEventGame;
    if (!gManage->firstChild) CreateTask(gManage, 0, kIconName, 0, 0, IconProc, 0);
    return gManage->firstChild != nullptr;
}

void advIconEventGame(Task* task, uint32_t event, uintptr_t, uintptr_t) {
    AdvIconState* icon = WorkOf<AdvIconState>(task);
    if (!icon) return;
    uint32_t kind = 0;
    switch (event) {
        case kAdvIconDraw:
            DrawIcon(icon);
            break;
        case kAdvIconHide:
            ResetIcon(icon);
            break;
        case kAdvIconAuto:
            ShowIcon(icon, kAdvIconKindAuto, true);
            break;
        case kAdvIconSkip:
            // A skip mode setting without a kind leaves the icon exactly as it was, shown or
            // hidden.
            if (SkipKind(&kind)) ShowIcon(icon, kind, true);
            break;
        case kAdvIconSkipAtOnce:
            if (SkipKind(&kind)) {
                ShowIcon(icon, kind, false);
                // Has to follow ShowIcon, which resets this timer. Its running time is what
                // counts; the value falling from 1 to 0 is not read here.
                EaseCurveStart(&icon->hideTimer, 1.0f, 0.0f, kSkipAtOnceSeconds);
            }
            break;
        default:
            break;
    }
}

void advIconEventDefault(Task* task, uint32_t event, uintptr_t, uintptr_t) {
    AdvIconDefaultState* icon = WorkOf<AdvIconDefaultState>(task);
    if (!icon) return;
    uint32_t kind = 0;
    switch (event) {
        case kAdvIconDraw: {
            if (!icon->visible) return;
            static constexpr float kColours[][3] = {
                {0.0f, 0.8f, 0.0f}, {0.5f, 0.5f, 0.8f}, {0.0f, 0.0f, 0.8f}};
            // Guards the colour table, which has one row per kind: green for auto, pale blue for
            // skip-read, dark blue for skip-all.
            if (icon->kind > kAdvIconKindSkipAll) return;
            GptSprite sprite{};
            gptSpriteInit(&sprite, 100.0f, 50.0f);
            // With the pivot at zero, the 100 by 50 rectangle starts at the screen origin instead
            // of being centred on it.
            sprite.pivotX = sprite.pivotY = 0.0f;
            sprite.r = kColours[icon->kind][0];
            sprite.g = kColours[icon->kind][1];
            sprite.b = kColours[icon->kind][2];
            sprite.a = 1.0f;
            gptDrawSprite(&sprite, 0.0f, 0.0f, 0.0f);
            return;
        }
        case kAdvIconHide:
            icon->kind = kAdvIconKindAuto;
            icon->visible = 0;
            return;
        case kAdvIconAuto:
            icon->kind = kAdvIconKindAuto;
            Constant(&icon->curve, 0.0f);
            icon->visible = 1;
            return;
        case kAdvIconSkip:
        case kAdvIconSkipAtOnce:
            if (!SkipKind(&kind)) return;
            icon->kind = kind;
            Constant(&icon->curve, 0.0f);
            icon->visible = 1;
            if (event == kAdvIconSkipAtOnce)
                EaseCurveStart(&icon->curve, 1.0f, 0.0f, kDefaultSkipAtOnceSeconds);
            return;
        default:
            return;
    }
}
