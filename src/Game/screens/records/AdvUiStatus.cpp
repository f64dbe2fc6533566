/*
 * Runs a full-screen status display as a small step machine whose task hands out one shared work
 * block. Open registers two draw tasks on that block and starts the fade to black, and Update then
 * calls Step once per frame. Step moves the fade curve, requests the pictures under black and
 * waits for cancel. DrawScreen paints the pictures and DrawFront lays the black over them, both
 * reading what Step left in the block. The same curve serves every fade, so a step that starts a
 * move hands over to one that waits for its end.
 */
#include "Game/screens/records/AdvUiStatus.h"

#include <cstring>

#include "DeviceLayer/Format.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/AdvDataFlag.h"
#include "Game/scene/UiScreenTask.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/records/UiRecord.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr int32_t kArchive = 2;
constexpr float kFadeSeconds = 0.25f;
constexpr size_t kPathSize = 64;

enum : uint32_t { kToBlack = 0, kLoading = 1, kShown = 2, kClosing = 3, kUncover = 4, kEnd = 5 };

bool Ended(const EaseCurve& curve) {
    return curve.time >= curve.duration;
}

const void* Feeling() {
    return uiRecordFeelingFind(static_cast<uint32_t>(advDataFlagGetByName("play_chara")));
}

GptTexture* Load(const char* path) {
    return gptCreateTextureLoadTid(kArchive, path, nullptr, 2, 0, 1);
}

void RequestTextures(AdvUiStatusWork* work, const void* feeling) {
    char path[kPathSize];
    // The file size is asked first, so a combination without a picture makes no load request;
    // DrawScreen then leaves the character out.
    if (advUiStatusCharaPath(path, sizeof path, feeling, advDataFlagGetByName("play_chara")) &&
        fsoGetFileSize(kArchive, path, 0) > 0)
        work->character = Load(path);
    // File numbers start at 1 while levels start at 0: level 2 asks for FEELING_BG_RANK03.tid.
    FormatText(path, sizeof path, "/FEELING/FEELING_BG_RANK%02u.tid",
               dbExFeelingGaugeLevel1(feeling) + 1);
    work->rank = Load(path);
    work->parts = Load("/FEELING/FEELING_PARTS.tid");
}

void FadeTo(AdvUiStatusWork* work, float value) {
    uiCurveMoveTo(&work->fade, value, kFadeSeconds);
}

// One frame; true once the screen has ended.
bool Step(AdvUiStatusWork* work) {
    // The curve moves before the switch, so each step tests this frame's fade and DrawFront gets
    // the same value.
    work->fadeValue = EaseCurveStep(&work->fade);
    switch (work->step) {
        case kToBlack: {
            if (!Ended(work->fade)) return false;
            const void* feeling = Feeling();
            // Without a feeling record there is nothing to load or show, so the screen ends here.
            if (feeling == nullptr) return true;
            RequestTextures(work, feeling);
            work->step = kLoading;
            return false;
        }
        case kLoading:
            // This tests only that loading has stopped; whether a picture can be used is checked
            // again at drawing time.
            if (gptIsTextureLoading(work->character) || gptIsTextureLoading(work->rank) ||
                gptIsTextureLoading(work->parts))
                return false;
            FadeTo(work, 0.0f);
            work->step = kShown;
            return false;
        case kShown: {
            const MkPadState* pad = MkPadGetState(0);
            // Cancel counts only after the black has cleared, so a press during the fade-in is
            // ignored.
            if (!Ended(work->fade) || pad == nullptr || !pad->IsTriggered(MkPadCancelMask)) return false;
            FadeTo(work, 1.0f);
            wndPlaySe(2);
            work->step = kClosing;
            return false;
        }
        case kClosing:
            if (!Ended(work->fade)) return false;
            FadeTo(work, 0.0f);
            // From this step on DrawScreen paints nothing. The switch happens under full black,
            // and the fade back to 0 uncovers whatever lies beneath.
            work->step = kUncover;
            return false;
        case kUncover:
            return Ended(work->fade);
        default:
            return true;
    }
}

// Draws a texture region at its own size, with (u, v) as its top left corner in texture pixels.
void Sprite(float x, float y, float width, float height, float u, float v, GptTexture* texture) {
    uiDrawStretch(x, x + width, y, y + height, 0.0f, u, v, width, height, 1.0f, texture);
}

uint32_t DrawScreen(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return 0;
    auto* work = reinterpret_cast<AdvUiStatusWork*>(GetTaskUserData(task));
    if (work == nullptr) return 0;
    gptBeginScreenDraw();
    const void* feeling = Feeling();
    // The background and parts sheets are required, while the character picture is optional and
    // tested separately below.
    if (!gptIsTextureReady(work->rank) || !gptIsTextureReady(work->parts) ||
        work->step >= kUncover || feeling == nullptr)
        return 0;
    // The 1088 rows of the picture are squeezed into the 1080 of the screen.
    uiDrawStretch(0.0f, 1920.0f, 0.0f, 1080.0f, 0.0f, 0.0f, 0.0f, 1920.0f, 1088.0f, 1.0f, work->rank);
    Sprite(0.0f, 0.0f, 1920.0f, 1088.0f, 0.0f, 1056.0f, work->parts);
    if (gptIsTextureReady(work->character))
        Sprite(800.0f, -8.0f, 1120.0f, 1088.0f, 0.0f, 0.0f, work->character);
    const float level1 = static_cast<float>(dbExFeelingGaugeLevel1(feeling));
    // Level cells lie side by side, 240 wide: level 2 reads from u = 480.
    Sprite(0.0f, 64.0f, 240.0f, 224.0f, 240.0f * level1, 384.0f, work->parts);
    if (dbExFeelingHasGauge2(feeling)) {
        const float level2 = static_cast<float>(dbExFeelingGaugeLevel2(feeling));
        Sprite(64.0f, 608.0f, 416.0f, 448.0f, 416.0f * level2, 608.0f, work->parts);
    }
    const int32_t id = dbGetId16(feeling);
    if (SlGetLanguage() == kLanguageEnglish) {
        // English plates are packed in blocks of six, three columns of two, with blocks 2208
        // apart. Id 4 gives n = 3, so u = 160 and v = 384; id 8 gives n = 7, so u = 0 and v = 2208
        // + 384 = 2592. The integer division must come before the cast, or two plates would not
        // share a column.
        const int32_t n = id - 1 < 0 ? 0 : id - 1;
        const float u = 160.0f * static_cast<float>((n % 6) / 2);
        const float v = 2208.0f * static_cast<float>(n / 6) + 384.0f * static_cast<float>(n % 2);
        Sprite(680.0f, 336.0f, 160.0f, 384.0f, u, v, work->parts);
    } else {
        // Here the plates form a single row, so id 3 reads from u = 320.
        Sprite(1440.0f, 672.0f, 160.0f, 384.0f, 160.0f * static_cast<float>(id - 1), 0.0f, work->parts);
    }
    // The back icon at (1796, 872); language 1's icon is 256 wide, not 96, and from
    // there would run 132 pixels past the right edge, so it ends where the narrow one
    // ends (x 1892) instead.
    const float backX = SlGetLanguage() == kLanguageEnglish ? 1796.0f + 96.0f - 256.0f : 1796.0f;
    uiDrawButtonIcon(2, backX, 872.0f, 0.0f, 1.0f);
    return 0;
}

// Kept apart from DrawScreen because the black must still be drawn during kUncover, when that one
// returns early.
uint32_t DrawFront(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return 0;
    auto* work = reinterpret_cast<AdvUiStatusWork*>(GetTaskUserData(task));
    if (work == nullptr || !(work->fadeValue > 0.0f)) return 0;
    gptBeginScreenDraw();
    uiDrawFade(0.0f, 0.0f, 0.0f, work->fadeValue);
    return 0;
}

bool Open(Task*, AdvUiStatusWork* work) {
    // Its draw tasks hold the work itself, not the task.
    work->drawScreen = RegisterDrawScreenTask("taskAdvUiStatusDrawScreen", 0, DrawScreen,
                                              reinterpret_cast<uintptr_t>(work));
    work->drawFront = RegisterDrawWinFrontTask("taskAdvUiStatusDraw", -1, DrawFront,
                                               reinterpret_cast<uintptr_t>(work));
    // Starting from 0 makes the first move darken the picture already on screen instead of cutting
    // to black.
    uiCurveSet(&work->fade, 0.0f);
    FadeTo(work, 1.0f);
    return true;
}

// Step's answer is inverted: true keeps the screen running.
bool Update(Task*, AdvUiStatusWork* work) {
    if (!Step(work)) return true;
    work->step = kEnd;
    return false;
}

// The draw tasks go first, since they read the work and its textures. Pictures never requested are
// still null and are skipped.
void Release(AdvUiStatusWork* work) {
    if (work->drawScreen != nullptr) KillTask(work->drawScreen);
    if (work->drawFront != nullptr) KillTask(work->drawFront);
    for (GptTexture* texture : {work->character, work->rank, work->parts})
        if (texture != nullptr) gptReleaseTexture(texture);
}

constexpr UiScreenTask<AdvUiStatusWork> kScreen = {
    .name = "ADV_UI_STATUS",
    .open = Open,
    .update = Update,
    .release = Release,
};

uint32_t StatusProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kScreen);
}

}  // namespace

Task* AdvUiStatus(Task* parent, uint32_t kind, int32_t priority) {
    Task* task = CreateTask(parent, 0, "AdvUiStatus", kind, 0, StatusProc, 0);
    AdvUiStatusWork* work = advUiStatusGetWork(task);
    if (work == nullptr) return nullptr;
    // Only the picture task takes the caller's priority; the fade keeps the -1 it was registered
    // with.
    if (work->drawScreen != nullptr) SetTaskPriority(&gTaskSystem.manager, work->drawScreen, priority);
    return task;
}

AdvUiStatusWork* advUiStatusGetWork(Task* task) {
    return advTaskWork<AdvUiStatusWork>(task);
}

// The path is emptied before the checks, so a refusal leaves an empty string in a usable buffer.
// Character 3 with shown value 0 and level 1 gives "/FEELING/FEELING_CHARA/030102.tid".
bool advUiStatusCharaPath(char* path, size_t size, const void* feeling, int32_t playChara) {
    if (path == nullptr || size == 0) return false;
    path[0] = '\0';
    if (feeling == nullptr || playChara < 0) return false;
    const int32_t shown = dbExFeelingIsShown(feeling);
    if (shown < 0) return false;
    const int32_t level = static_cast<int32_t>(dbExFeelingGaugeLevel2(feeling));
    FormatText(path, size, "/FEELING/FEELING_CHARA/%02d%02d%02d.tid", playChara, shown + 1,
               level + 1);
    return true;
}
