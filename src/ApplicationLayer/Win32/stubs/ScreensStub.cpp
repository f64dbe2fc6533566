#include "ApplicationLayer/Win32/stubs/ScreensStub.h"

#include <cstdio>

#include "ApplicationLayer/Win32/Achievements.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "ApplicationLayer/Win32/stubs/CharacterDemoStub.h"
#include "ApplicationLayer/Win32/stubs/DemoMenuStub.h"
#include "ApplicationLayer/Win32/stubs/DebugPrintStub.h"
#include "ApplicationLayer/Win32/stubs/LayoutDemoStub.h"
#include "ApplicationLayer/Win32/stubs/LogoLineStub.h"
#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptDraw.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"

namespace {
// What the first part does until the screens land: it brings up the achievement
// manager, runs the boot load of the system data, and then hands over to the logo
// part (the loading animation and the content notice come with their subsystems).
struct PartStartWork {
    uint32_t step;
    Task* load;
};
PartStartWork gPartStart;

uint32_t PartStartProc(TaskManager*, uint32_t message, Task*) {
    if (message == kTaskMsgCreate) gPartStart = PartStartWork{};
    if (message == kTaskMsgKill && gPartStart.load != nullptr) {
        KillTask(gPartStart.load);
        gPartStart.load = nullptr;
    }
    if (message != kTaskMsgStep) return 0;
    switch (gPartStart.step) {
        case 0:
        case 1:
            CreateAchievementManager(0, 0);
            ++gPartStart.step;
            break;
        case 2:
            if (IsAchievementManagerReady()) gPartStart.step = 6;
            break;
        case 6:
            gPartStart.load = SlSystemDataLoad(gTaskSystem.workRoot, 0);
            gPartStart.step = 7;
            break;
        case 7:
            if (SlSystemDataIsBusy(gPartStart.load)) break;
            KillTask(gPartStart.load);
            gPartStart.load = nullptr;
            partLogoStart();
            return kTaskStepKill;
        default:
            break;
    }
    return 0;
}

// What the logo part does until the title lands: the opening movie plays (ended by
// its end, decide, cancel or a click); then its first still, the rating mark, is
// loaded with the music, fades in once ready and then stays on screen.
enum : uint32_t { kLogoMovie, kLogoMoviePlaying, kLogoRequest, kLogoWaitReady, kLogoFadeIn, kLogoHold };
constexpr char kOpeningMovie[] = "movie/OP.mkv";
constexpr float kStillFadeSeconds = 0.2f;

struct Still {
    GptTexture* texture;
    EaseCurve fade;
    float fadeValue;
    bool visible;
};

struct PartLogoWork {
    Task* draw;
    Still still;
    uint32_t step;
};
PartLogoWork gPartLogo;

// Draws a still 1:1 at the top-left corner with its fade as alpha, in the render
// state the screens draw with (the draw phase's own state is gone once an earlier
// draw task of the phase has flushed).
void DrawStill(const Still& still) {
    if (!still.visible || !gptIsTextureReady(still.texture) || still.fadeValue <= 0.0f) return;
    gptResetViewMatrix();
    gptSetCullMode(kPrimCullOff);
    gptSetDepthState(kPrimDepthLessEqual, 1);
    gptSetBlendMode(kPrimBlendMix);
    const auto width = static_cast<int32_t>(gptGetTextureWidth(still.texture));
    const auto height = static_cast<int32_t>(gptGetTextureHeight(still.texture));
    GptQuad quad;
    gptQuadInit(&quad, width, height);
    gptQuadSetDstRect(&quad, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    gptQuadSetSrcRect(&quad, 0, 0, width, height);
    gptQuadSetAlpha(&quad, still.fadeValue);
    gptQuadDraw(&quad, still.texture, 0);
}

uint32_t PartLogoDrawProc(TaskManager*, uint32_t message, Task*) {
    if (message != kTaskMsgStep) return 0;
    UtilMovieDraw();
    DrawStill(gPartLogo.still);
    LogoLineDraw();
    return 0;
}

uint32_t PartLogoProc(TaskManager*, uint32_t message, Task* task) {
    Still& still = gPartLogo.still;
    if (message == kTaskMsgCreate) {
        gPartLogo = PartLogoWork{};
        EaseCurveStart(&still.fade, 0.0f, 0.0f, 0.0f);
        SlLoadNewestGameData();
        LogoLineStart();
        gPartLogo.draw = RegisterDrawScreenTask("PartLogo-DrawFront", -1, PartLogoDrawProc, 0);
        return 0;
    }
    if (message == kTaskMsgKill) {
        if (gPartLogo.draw != nullptr) KillTask(gPartLogo.draw);
        gptReleaseTexture(still.texture);
        LogoLineEnd();
        gPartLogo = PartLogoWork{};
        return 0;
    }
    if (message != kTaskMsgStep) return 0;
    // The fade advances at the device's frame rate.
    still.fadeValue = EaseCurveStep(&still.fade);
    switch (gPartLogo.step) {
        case kLogoMovie:
            gPartLogo.step = UtilMovieStart(kOpeningMovie) ? kLogoMoviePlaying : kLogoRequest;
            break;
        case kLogoMoviePlaying:
            if (!UtilMovieUpdate(UtilMovieDefaultMask())) gPartLogo.step = kLogoRequest;
            break;
        case kLogoRequest:
            // The demo's music, streamed from the sound archive's volume, as the start
            // part will when its still appears.
            mmPlayBGM_DetailedPath(4, "/bgm/BGM01.hca", 0, 1.0f, 1.0f, 0, 0, 0);
            if (still.texture == nullptr)
                still.texture = gptCreateTextureLoadTid(2, "/CESA.tid", nullptr, 2, 0, 1);
            gPartLogo.step = kLogoWaitReady;
            break;
        case kLogoWaitReady:
            // A texture that could not be made, or whose load failed, counts as
            // loaded: its still is never drawn, and its timers run all the same.
            if (still.texture != nullptr && !gptIsTextureReady(still.texture) &&
                !gptIsTextureFailed(still.texture))
                break;
            still.visible = true;
            EaseCurveRetarget(&still.fade, 1.0f, kStillFadeSeconds);
            DebugPrint("PartLogo: the rating still fades in\n");
            gPartLogo.step = kLogoFadeIn;
            break;
        case kLogoFadeIn:
            if (still.fade.time < still.fade.duration) break;
            // The character code's stand-in shows the demo's character over the still,
            // the demo's menu window comes beside it and its layout in the corner.
            CharacterDemoStart(task);
            DemoMenuStart();
            LayoutDemoStart(task);
            gPartLogo.step = kLogoHold;
            break;
        default:
            break;
    }
    // Once the still has faded in, the line under it types itself out.
    LogoLineUpdate(gPartLogo.step == kLogoHold);
    return 0;
}
}  // namespace

bool partLogoStart() {
    StubCall("partLogoStart");
    return CreateTask(gTaskSystem.workRoot, 0, "PartLogo", 0, 0, PartLogoProc, 0) != nullptr;
}

float StubLogoStillFade() {
    return gPartLogo.still.visible ? gPartLogo.still.fadeValue : -1.0f;
}

bool partStartStart() {
    StubCall("partStartStart");
    CreateTask(gTaskSystem.workRoot, 0, "PartStart", 0, 0, PartStartProc, 0);
    DebugPrint("PartStart: the first part of the game has begun\n");
    return true;
}

namespace {
// Until the yes/no screens land nobody can answer their windows, so the stand-in
// takes the first button (a first start's boot questions go through); tests set the
// answer they need.
int32_t gConfAnswer = 1;
ConfParam gConfParam = {};
char gConfMessage[256];

WindowRecord* OpenStubWindow(const char* name, const char* text) {
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = name;
    WindowRecord* window = wndCreate(&descriptor);
    wndSetText(window, text);
    return window;
}
}  // namespace

void confTextParam(ConfParam* param) {
    for (int i = 0; i < 14; ++i) param->word[i] = 0x7E570000u + static_cast<uint32_t>(i);
}

void confOpenWindowAltOnce(WindowRecord** slot, const char* message, const ConfParam* param) {
    StubCall("confOpenWindowAltOnce");
    if (*slot) return;
    gConfParam = *param;
    std::snprintf(gConfMessage, sizeof gConfMessage, "%s", message ? message : "");
    *slot = OpenStubWindow("uiConfWnd", message);
}

int32_t confGetResult(WindowRecord* window) {
    return window != nullptr && wndInDrawList(window) && !(window->state & kWndStateClosing)
               ? gConfAnswer
               : 0;
}

void StubConfSetAnswer(int32_t answer) {
    gConfAnswer = answer;
}
const ConfParam& StubConfLastParam() {
    return gConfParam;
}
const char* StubConfLastMessage() {
    return gConfMessage;
}

namespace {
void RecordOpen(const char* call, const char* text) {
    char line[320];
    std::snprintf(line, sizeof line, "%s %s", call, text ? text : "");
    StubCall(line);
}
}  // namespace

void confOpenWindowLowOnce(WindowRecord** slot, const char* message, const ConfParam* param) {
    if (*slot) return;
    RecordOpen("confOpenWindowLowOnce", message);
    gConfParam = *param;
    *slot = OpenStubWindow("uiConfWnd", message);
}

WindowRecord* confOpenWindowLow(const char* message, const ConfParam* param, const char* first,
                                const char* second) {
    char text[256];
    std::snprintf(text, sizeof text, "%s [%s|%s]", message ? message : "", first ? first : "",
                  second ? second : "");
    RecordOpen("confOpenWindowLow", text);
    gConfParam = *param;
    return OpenStubWindow("uiConfWnd", message);
}
