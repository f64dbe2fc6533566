#include "Game/stubs/PartStub.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "ApplicationLayer/Win32/Achievements.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "ApplicationLayer/Win32/stubs/CharacterDemoStub.h"
#include "ApplicationLayer/Win32/stubs/DebugPrintStub.h"
#include "ApplicationLayer/Win32/stubs/DemoMenuStub.h"
#include "ApplicationLayer/Win32/stubs/LayoutDemoStub.h"
#include "ApplicationLayer/Win32/stubs/LogoLineStub.h"
#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "Game/AdvEngine.h"
#include "Game/AdvProc.h"
#include "Game/screens/options/UiOption.h"
#include "SystemLayer/highend/loader/DataBaseCore.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/ByteReader.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptDraw.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"

void StartFirstStory();

namespace {
// The menu's "Options" opens the options as the title does (kind 3), under the menu.
void OpenOptions(Task* menu) {
    UiOptionCreate(menu, 3);
}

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
    Task* menu;        // the demo's menu, which lives beside the part under the root
    mmHandle* music;   // the part's own music, stopped with it
    Still still;
    uint32_t step;
};
Task* gLogoTask = nullptr;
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
        if (gPartLogo.menu != nullptr) KillTask(gPartLogo.menu);
        if (gPartLogo.music != nullptr) mmHandleStop(gPartLogo.music);
        if (gLogoTask == task) gLogoTask = nullptr;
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
            gPartLogo.music = mmPlayBGM_DetailedPath(4, "/bgm/BGM01.hca", 0, 1.0f, 1.0f, 0, 0, 0);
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
            gPartLogo.menu = DemoMenuStart(StartFirstStory, OpenOptions);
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
    gLogoTask = CreateTask(gTaskSystem.workRoot, 0, "PartLogo", 0, 0, PartLogoProc, 0);
    return gLogoTask != nullptr;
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

constexpr uint32_t kStartRecordEntry = 4;  // u32: the script entry id
constexpr uint32_t kStartRecordLabel = 8;  // text: the start label

// The story part: it lives as long as its novel process. An exit code of 1 to 3
// resets the scene and ends the process; once it is gone, the logo part comes back
// (the title, with the part chain).
uint32_t PartStoryProc(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return 0;
    if (Task* process = task->firstChild) {
        const int32_t code = advProcGetExitCode(process);
        if (code >= 1 && code <= 3) {
            AdvResetAll();
            KillTask(process);
        }
        return kTaskStepWalkChildren;
    }
    partLogoStart();
    return kTaskStepKill;
}

// The table number of dbStartScript.
uint32_t StartScriptTable() {
    for (uint32_t table = 0; const char* name = dbTableName(table); ++table)
        if (std::string_view(name) == "dbStartScript") return table;
    return UINT32_MAX;
}

}  // namespace

// The menu's "Start": the first start record's script and label, the logo part ended.
void StartFirstStory() {
    const uint32_t table = StartScriptTable();
    const uint32_t size = dbTableRecordSize(table);
    ByteReader record(dbTable(table), dbTableCount(table) > 0 ? size : 0);
    const uint32_t entry = record.u32At(kStartRecordEntry);
    const char* label = dbTableText(table, 0, kStartRecordLabel);
    if (record.failed() || !label) {
        DebugPrint("PartLogo: no start record, the story stays closed\n");
        return;
    }
    if (!partStoryStartScript(static_cast<int32_t>(entry), label)) return;
    if (gLogoTask) KillTask(gLogoTask);
}

bool partStoryStartScript(int32_t scriptEntry, const char* label) {
    StubCall("partStoryStartScript");
    Task* task = CreateTask(gTaskSystem.workRoot, 0, "PartStory", 0, 0, PartStoryProc, 0);
    if (!task) return false;
    const bool started = scriptEntry < 0
                             ? AdvGameResume(task)
                             : AdvGameStart(task, static_cast<uint32_t>(scriptEntry), label, true) !=
                                   nullptr;
    if (!started) DebugPrint("PartStory: the novel process could not start\n");
    return true;
}
