#include "Game/screens/records/UiRecord.h"

#include <cstring>

#include "DeviceLayer/Format.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDatabase.h"
#include "Game/scene/UiScreenTask.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/parts/PartStory.h"
#include "Game/screens/records/UiRecordPages.h"
#include "Game/screens/records/UiRecordResource.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowList.h"

namespace {

constexpr float kFadeSeconds = 0.25f;
constexpr int32_t kStickModeScreens = 2;
constexpr size_t kLabelSize = 64;  // the start label: 63 characters and a terminator

// Root states.
enum : uint32_t {
    kStart = 0,
    kLoad = 2,
    kCharaOpen = 3,
    kCharaBusy = 4,
    kCharaPoll = 5,
    kTableOpen = 6,
    kTablePoll = 7,
    kSynopsisOpen = 8,
    kSynopsisPoll = 9,
    kFeeling1Open = 10,
    kFeeling1Busy = 11,
    kFeeling1Poll = 12,
    kFeeling2Open = 13,
    kFeeling2Busy = 14,
    kFeeling2Poll = 15,
    kDialogOpen = 16,
    kDialogPoll = 17,
    kApply = 18,
    kFadeOut = 19,
    kEnd = 20,
};

// Game strings of the dialog.
enum : int32_t {
    kStrAsk = 17,
    kStrCharacter = 18,
    kStrChapter = 19,
    kStrFeeling1 = 20,
    kStrFeeling2 = 21,
    kStrFeeling1Low = 22,  // + choice
    kStrFeeling2Low = 24,  // + choice
};

// Words of the yes/no block.
constexpr int kConfAlign = 9;
constexpr int kConfInitialAnswer = 15;
constexpr int kConfCancelAnswer = 16;

// Page tabs of the parts sheet.
constexpr float kTabWidth = 384.0f, kTabHeight = 76.0f;

bool Ended(const EaseCurve& curve) {
    return curve.time >= curve.duration;
}

Task* Child(Task* parent, uint32_t kind) {
    const uint32_t count = CountChildTasks(parent);
    for (uint32_t n = 0; n < count; ++n) {
        Task* child = GetChildTask(parent, n);
        if (child != nullptr && GetTaskKind(child) == kind) return child;
    }
    return nullptr;
}

void KillChild(Task* parent, uint32_t kind) {
    if (Task* child = Child(parent, kind)) KillTask(child);
}

int32_t DrawPriority(const UiRecordWork* work) {
    return work->draw != nullptr ? GetTaskPriority(work->draw) : 0;
}

// The feeling record at index character - 1, as the gauges are set.
const void* FeelingOf(uint32_t character) {
    return character >= 1 ? dbExFeelingGet(character - 1) : nullptr;
}

// Sets the gauges from the choices: a gauge whose page was not enabled, or that the
// record lacks, gets its base value (0 and 1); a choice other than 0 or 1 leaves it.
void ApplyGauges(const UiRecordChoice& choice, bool first, bool second) {
    const void* feeling = FeelingOf(choice.character);
    if (feeling == nullptr) return;
    if (first && dbExFeelingHasGauge1(feeling)) {
        if (choice.feeling1 == 0) dbExFeelingSetGauge1(feeling, 0);
        else if (choice.feeling1 == 1) dbExFeelingSetGauge1(feeling, 100);
    } else {
        dbExFeelingSetGauge1(feeling, 0);
    }
    if (second && dbExFeelingHasGauge2(feeling)) {
        if (choice.feeling2 == 0) dbExFeelingSetGauge2(feeling, 1);
        else if (choice.feeling2 == 1) dbExFeelingSetGauge2(feeling, 3);
    } else {
        dbExFeelingSetGauge2(feeling, 1);
    }
}

// Appends one formatted line (and a line break unless it is the last).
void AppendLine(char* message, uint32_t size, const char* format, const char* argument,
                bool lineBreak) {
    char line[kUiRecordLineSize];
    const char* args[1] = {argument};
    FormatStringsOnly(line, sizeof line, format, args, 1);
    char joined[kUiRecordMessageSize];
    const char* parts[2] = {message, line};
    FormatStringsOnly(joined, sizeof joined, lineBreak ? "%s%s#n" : "%s%s", parts, 2);
    const size_t n = std::strlen(joined);
    const size_t keep = n < size ? n : size - 1;
    std::memcpy(message, joined, keep);
    message[keep] = '\0';
}

void OpenDialog(Task* root, UiRecordWork* work) {
    uiRecordBuildMessage(work->message, sizeof work->message, &work->choice, work->pageFlags);
    ConfParam param;
    confInitParam(&param);
    param.word[kConfAlign] = 0;
    param.word[kConfInitialAnswer] = static_cast<uint32_t>(-1);
    param.word[kConfCancelAnswer] = static_cast<uint32_t>(-1);
    Task* dialog = confTaskCreate(root, kUiRecordKindDialog, work->message, &param);
    if (dialog == nullptr) return;
    confTaskCreateDraw(dialog, DrawPriority(work) - 6);
    confTaskSetAlpha(dialog, 1.0f);
    confTaskSetPos(dialog, wndScreenX(0.5f), wndScreenY(0.7f));
}

// The last enabled page before the dialog, or the record table.
uint32_t LastPage(uint8_t flags) {
    if (flags & kUiRecordFlagFeeling2) return kFeeling2Open;
    if (flags & kUiRecordFlagFeeling1) return kFeeling1Open;
    if (flags & kUiRecordFlagSynopsis) return kSynopsisOpen;
    return kTableOpen;
}

// The first enabled page after the given one (state numbers), or the dialog.
uint32_t NextPage(uint8_t flags, uint32_t after) {
    if (after < kSynopsisOpen && (flags & kUiRecordFlagSynopsis)) return kSynopsisOpen;
    if (after < kFeeling1Open && (flags & kUiRecordFlagFeeling1)) return kFeeling1Open;
    if (after < kFeeling2Open && (flags & kUiRecordFlagFeeling2)) return kFeeling2Open;
    return kDialogOpen;
}

// A page that vanished under the screen: back to the character plates.
void BackToPlates(Task* root, UiRecordWork* work) {
    KillChild(root, kUiRecordKindTable);
    uiCurveSet(&work->panelEase, 0.0f);
    work->page = kUiRecordPageNone;
    uiCurveMoveTo(&work->overlayEase, 1.0f, kFadeSeconds);
    work->state = kCharaOpen;
}

bool TexturesLoading() {
    for (uint32_t i = 0; i < kUiRecordTextures; ++i) {
        if (gptIsTextureLoading(uiRecordResTexture(i))) return true;
    }
    return false;
}

void SetupQuads(UiRecordWork* work) {
    advSpriteInit(&work->filter);
    if (GptTexture* filter = uiRecordResTexture(kUiRecordTexFilter)) {
        advSpriteSetUv(&work->filter, 0, 0, static_cast<int32_t>(gptGetTextureWidth(filter)),
                       static_cast<int32_t>(gptGetTextureHeight(filter)), filter);
    }
    advSpriteSetRect(&work->filter, 0.0f, 0.0f, 0.0f);
    advSpriteInit(&work->panel);
    const int32_t v = SlGetLanguage() == kLanguageEnglish ? 1216 : 1024;
    advSpriteSetUv(&work->panel, 0, v, 1600, 800, uiRecordResTexture(kUiRecordTexParts));
    advSpriteSetRect(&work->panel, 160.0f, 140.0f, 0.0f);
}

// Feeling page helpers by mode: 0 the first page, 1 the second.
Task* CreateFeeling(Task* root, int mode, int32_t priority) {
    return mode == 0 ? uiRecordFeelingCreateGauge1(root, kUiRecordKindFeeling1, priority)
                     : uiRecordFeelingCreateGauge2(root, kUiRecordKindFeeling2, priority);
}

void OpenFeeling(Task* root, UiRecordWork* work, int mode) {
    const uint32_t kind = mode == 0 ? kUiRecordKindFeeling1 : kUiRecordKindFeeling2;
    Task* page = Child(root, kind);
    if (page != nullptr) uiRecordFeelingSetActive(page, true);
    else page = CreateFeeling(root, mode, DrawPriority(work) - 5);
    uiCurveSet(&work->panelEase, 1.0f);
    work->page = mode == 0 ? kUiRecordPageFeeling1 : kUiRecordPageFeeling2;
    const uint32_t busy = mode == 0 ? kFeeling1Busy : kFeeling2Busy;
    work->state = uiRecordFeelingIsLoading(page) ? busy : busy + 1;
}

// Each root state's step, in state order. A step that waits returns with the state
// unchanged; one that moves on stores the next state.

// 0, 1: the shared pictures start loading under a black overlay.
void StartLoading(Task* root, UiRecordWork* work) {
    if (Child(root, kUiRecordKindResource) == nullptr)
        UiRecordResource(root, kUiRecordKindResource);
    uiCurveSet(&work->overlayEase, 1.0f);
    work->overlayValue = 1.0f;
    work->state = kLoad;
}

// 2: once the pictures and both easings are done, the panel is set up and shown.
void AwaitLoading(UiRecordWork* work) {
    if (TexturesLoading() || !Ended(work->overlayEase) || !Ended(work->panelEase)) return;
    SetupQuads(work);
    work->flags |= kUiRecordShown;
    work->state = kCharaOpen;
}

// The character table is ready: the overlay fades away and its result is polled.
void RevealCharaTable(UiRecordWork* work) {
    uiCurveMoveTo(&work->overlayEase, 0.0f, kFadeSeconds);
    work->state = kCharaPoll;
}

// 3: the character table is made (or woken) with its cursor on the current character.
void OpenCharaTable(Task* root, UiRecordWork* work) {
    if (!Ended(work->overlayEase)) return;
    Task* table = Child(root, kUiRecordKindChara);
    if (table != nullptr) uiRecordCharaTableSetActive(table, true);
    else table = UiRecordCharaTable(root, kUiRecordKindChara, DrawPriority(work) - 4);
    uiRecordCharaTableSetCursor(table, work->choice.character);
    work->state = kCharaBusy;
    if (!uiRecordCharaTableIsBusy(table)) RevealCharaTable(work);
}

// 4: waits while the character table loads its plates.
void AwaitCharaTable(Task* root, UiRecordWork* work) {
    if (uiRecordCharaTableIsBusy(Child(root, kUiRecordKindChara))) return;
    RevealCharaTable(work);
}

// 5: a chosen character goes on to the record table; a cancel closes the screen.
void PollCharaTable(Task* root, UiRecordWork* work) {
    if (!Ended(work->overlayEase)) return;
    Task* table = Child(root, kUiRecordKindChara);
    const int32_t result = uiRecordCharaTableGetResult(table, &work->choice);
    if (result == 0) return;
    if (table != nullptr) uiRecordCharaTableSetActive(table, false);
    if (result == 1) {
        uiCurveMoveTo(&work->overlayEase, 1.0f, kFadeSeconds);
        work->state = kTableOpen;
    } else {
        // Cancelled, or no table to ask: the screen closes without a choice.
        work->choice = UiRecordChoice{};
        work->result = kUiRecordClosed;
        work->state = kFadeOut;
    }
}

// 6: the character table goes; the record table is made, or woken on the chosen scene.
void OpenRecordTable(Task* root, UiRecordWork* work) {
    if (!Ended(work->overlayEase)) return;
    KillChild(root, kUiRecordKindChara);
    Task* table = Child(root, kUiRecordKindTable);
    if (table != nullptr) {
        uiRecordTableSelectScene(table, work->choice.sceneId);
        uiRecordTableSetActive(table, true);
    } else {
        UiRecordTable(root, kUiRecordKindTable, DrawPriority(work), work->choice.character);
    }
    uiCurveSet(&work->panelEase, 0.0f);
    work->page = kUiRecordPageNone;
    uiCurveMoveTo(&work->overlayEase, 0.0f, kFadeSeconds);
    work->state = kTablePoll;
}

// 7: a chosen scene leads to its first enabled page; anything else back to the plates.
void PollRecordTable(Task* root, UiRecordWork* work) {
    if (!Ended(work->overlayEase)) return;
    Task* table = Child(root, kUiRecordKindTable);
    const int32_t result = uiRecordTableGetResult(table, &work->choice);
    if (result == 0) return;
    if (table != nullptr) uiRecordTableSetActive(table, false);
    work->flags &= ~kUiRecordShown;
    if (result != 1) {
        uiCurveMoveTo(&work->overlayEase, 1.0f, kFadeSeconds);
        KillChild(root, kUiRecordKindTable);
        work->state = kCharaOpen;
        return;
    }
    work->pageFlags = uiRecordPageFlags(work->choice.sceneId);
    work->state = NextPage(work->pageFlags, kTablePoll);
}

// 8: the synopsis page of the chosen scene, over the panel.
void OpenSynopsis(Task* root, UiRecordWork* work) {
    Task* page = Child(root, kUiRecordKindSynopsis);
    if (page != nullptr) uiRecordSynopsisSetActive(page, true);
    else UiRecordSynopsisTable(root, kUiRecordKindSynopsis, DrawPriority(work) - 3,
                               work->choice.sceneId);
    uiCurveSet(&work->panelEase, 1.0f);
    work->page = kUiRecordPageSynopsis;
    work->state = kSynopsisPoll;
}

// 9: on to the next enabled page, or back to the record table.
void PollSynopsis(Task* root, UiRecordWork* work) {
    Task* page = Child(root, kUiRecordKindSynopsis);
    const int32_t result = uiRecordSynopsisGetResult(page, &work->choice);
    if (result == 0) return;
    if (page != nullptr) KillTask(page);
    work->state = result == 1 ? NextPage(work->pageFlags, kSynopsisOpen) : kTableOpen;
}

// 11, 14: waits while a feeling page loads its pictures.
void AwaitFeeling(Task* root, UiRecordWork* work) {
    const uint32_t kind =
        work->state == kFeeling1Busy ? kUiRecordKindFeeling1 : kUiRecordKindFeeling2;
    if (uiRecordFeelingIsLoading(Child(root, kind))) return;
    ++work->state;
}

// A feeling page's answer (0 while it waits), the page deactivated once it has one. A
// page that is gone sends the screen back to the plates and answers 0.
int32_t TakeFeelingResult(Task* root, UiRecordWork* work, uint32_t kind, Task** page) {
    *page = Child(root, kind);
    if (*page == nullptr) {
        BackToPlates(root, work);
        return 0;
    }
    const int32_t result = uiRecordFeelingGetResult(*page, &work->choice);
    if (result != 0) uiRecordFeelingSetActive(*page, false);
    return result;
}

// 12: on to the second feeling page or the dialog; back to the synopsis or the table.
void PollFeeling1(Task* root, UiRecordWork* work) {
    Task* page = nullptr;
    const int32_t result = TakeFeelingResult(root, work, kUiRecordKindFeeling1, &page);
    if (result == 0) return;
    KillTask(page);
    if (result == 1) work->state = NextPage(work->pageFlags, kFeeling1Open);
    else work->state = (work->pageFlags & kUiRecordFlagSynopsis) ? kSynopsisOpen : kTableOpen;
}

// 15: on to the dialog, or back to the last enabled page before this one.
void PollFeeling2(Task* root, UiRecordWork* work) {
    Task* page = nullptr;
    const int32_t result = TakeFeelingResult(root, work, kUiRecordKindFeeling2, &page);
    if (result == 0) return;
    if (result == 1) {
        work->state = kDialogOpen;  // the page stays drawn behind the dialog
        return;
    }
    KillTask(page);
    if (work->pageFlags & kUiRecordFlagFeeling1) work->state = kFeeling1Open;
    else if (work->pageFlags & kUiRecordFlagSynopsis) work->state = kSynopsisOpen;
    else work->state = kTableOpen;
}

// 16: the yes/no dialog that sums the choices up.
void OpenConfirm(Task* root, UiRecordWork* work) {
    OpenDialog(root, work);
    uiCurveSet(&work->panelEase, 1.0f);
    work->state = kDialogPoll;
}

// 17: yes applies the choice; no goes back to the last enabled page.
void PollConfirm(Task* root, UiRecordWork* work) {
    Task* dialog = Child(root, kUiRecordKindDialog);
    const int32_t answer = confTaskGetResult(dialog);
    if (answer == 0) return;
    if (dialog != nullptr) KillTask(dialog);
    if (answer == 1) {
        work->state = kApply;
    } else if (dialog == nullptr && (work->pageFlags & (kUiRecordFlagSynopsis |
                                                         kUiRecordFlagFeeling1 |
                                                         kUiRecordFlagFeeling2)) == 0) {
        // No dialog and no page to go back to: close rather than loop.
        work->result = kUiRecordClosed;
        work->state = kFadeOut;
    } else {
        work->state = LastPage(work->pageFlags);
    }
}

// 18: the feeling gauges and the character variable take the choice.
void ApplyChoice(UiRecordWork* work) {
    ApplyGauges(work->choice, (work->pageFlags & kUiRecordFlagFeeling1) != 0,
                (work->pageFlags & kUiRecordFlagFeeling2) != 0);
    dbReferFlagSetId2(static_cast<int32_t>(work->choice.character));
    work->result = kUiRecordStart;
    work->state = kFadeOut;
}

// 19: the overlay fades in over the screen; state 20 (Finish) waits for it.
void StartFadeOut(UiRecordWork* work) {
    uiCurveMoveTo(&work->overlayEase, 1.0f, kFadeSeconds);
    work->state = kEnd;
}

void Step(Task* root, UiRecordWork* work) {
    work->panelValue = EaseCurveStep(&work->panelEase);
    work->overlayValue = EaseCurveStep(&work->overlayEase);
    switch (work->state) {
        case kStart:
        case 1: StartLoading(root, work); break;
        case kLoad: AwaitLoading(work); break;
        case kCharaOpen: OpenCharaTable(root, work); break;
        case kCharaBusy: AwaitCharaTable(root, work); break;
        case kCharaPoll: PollCharaTable(root, work); break;
        case kTableOpen: OpenRecordTable(root, work); break;
        case kTablePoll: PollRecordTable(root, work); break;
        case kSynopsisOpen: OpenSynopsis(root, work); break;
        case kSynopsisPoll: PollSynopsis(root, work); break;
        case kFeeling1Open: OpenFeeling(root, work, 0); break;
        case kFeeling1Busy:
        case kFeeling2Busy: AwaitFeeling(root, work); break;
        case kFeeling1Poll: PollFeeling1(root, work); break;
        case kFeeling2Open: OpenFeeling(root, work, 1); break;
        case kFeeling2Poll: PollFeeling2(root, work); break;
        case kDialogOpen: OpenConfirm(root, work); break;
        case kDialogPoll: PollConfirm(root, work); break;
        case kApply: ApplyChoice(work); break;
        default: break;
    }
    // A step that closes the screen fades it out in the same frame.
    if (work->state == kFadeOut) StartFadeOut(work);
}

// True once the screen has faded out and its children are gone.
bool Finish(Task* root, UiRecordWork* work) {
    if (work->state != kEnd || !Ended(work->overlayEase) || !Ended(work->panelEase)) return false;
    while (CountChildTasks(root) > 0)
        KillTask(GetChildTask(root, 0));
    work->flags &= ~kUiRecordShown;
    return true;
}

void DrawQuad(AdvSpriteQuad* quad, float alpha, GptTexture* texture) {
    for (PrimVertex& v : quad->vertices)
        v.a = alpha;
    advSpriteDraw(quad, texture);
}

void DrawTabs(const UiRecordWork* work, GptTexture* parts) {
    static const float kSlots[3] = {1496.0f, 1112.0f, 728.0f};
    int slot = 0;
    for (uint8_t tab = 1; tab <= 3; ++tab) {
        if (!(work->pageFlags & (1u << tab))) continue;
        const bool current = tab == work->page;
        float x = kSlots[slot++];
        float y = 1004.0f;
        if (current) {
            y = tab == 1 ? 1006.0f : tab == 2 ? 1004.0f : 1003.0f;
            if (tab > 1) x -= 2.0f;
        }
        uiDrawSprite(x, y, 0.0f, 1120.0f - kTabWidth * static_cast<float>(tab - 1),
                     current ? 398.0f : 460.0f, kTabWidth, kTabHeight, 1.0f, parts);
    }
}

uint32_t DrawProc(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return 0;
    auto* root = reinterpret_cast<Task*>(GetTaskUserData(task));
    UiRecordWork* work = uiRecordGetWork(root);
    if (work == nullptr) return 0;
    gptBeginScreenDraw();
    GptTexture* parts = uiRecordResTexture(kUiRecordTexParts);
    uiDrawTexture(0.0f, 0.0f, 0.0f, 1.0f, uiRecordResTexture(kUiRecordTexBg));
    if (work->flags & kUiRecordShown || work->state > kLoad) {
        DrawQuad(&work->filter, work->panelValue, uiRecordResTexture(kUiRecordTexFilter));
        DrawQuad(&work->panel, work->panelValue, parts);
    }
    const uint32_t count = CountChildTasks(root);
    for (uint32_t n = 0; n < count; ++n) {
        Task* child = GetChildTask(root, n);
        switch (GetTaskKind(child)) {
            case kUiRecordKindTable:
                if (GetTaskState(child) == 4) uiRecordTableDraw(child, 1.0f);
                break;
            case kUiRecordKindSynopsis:
                uiRecordSynopsisDraw(child, 1.0f);
                break;
            case kUiRecordKindChara:
                uiRecordCharaTableDraw(child, 1.0f);
                break;
            case kUiRecordKindFeeling1:
            case kUiRecordKindFeeling2:
                uiRecordFeelingDraw(child, 1.0f);
                break;
            default:
                break;
        }
    }
    if (work->page > kUiRecordPageNone) DrawTabs(work, parts);
    if (work->overlayValue > 0.0f)
        uiDrawFade(work->overlayColor[0], work->overlayColor[1], work->overlayColor[2],
                   work->overlayValue);
    return 0;
}

bool Open(Task*, UiRecordWork* work) {
    if (MkPadState* pad = MkPadGetState(0)) {
        work->savedStickMode = pad->GetStickDirectionMode();
        work->stickSaved = 1;
        pad->SetStickDirectionMode(kStickModeScreens);
    }
    uiCurveSet(&work->overlayEase, 1.0f);
    uiCurveSet(&work->panelEase, 0.0f);
    work->overlayValue = 1.0f;
    return true;
}

bool Update(Task* task, UiRecordWork* work) {
    Step(task, work);
    return !Finish(task, work);
}

void Release(UiRecordWork* work) {
    if (work->stickSaved)
        if (MkPadState* pad = MkPadGetState(0)) pad->SetStickDirectionMode(work->savedStickMode);
}

constexpr UiScreenTask<UiRecordWork> kScreen = {
    .name = "UiRecord",
    .open = Open,
    .update = Update,
    .release = Release,
    .drawName = "UiRecord-Draw",
    .drawProc = DrawProc,
};

uint32_t RootProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kScreen);
}

}  // namespace

bool UiRecord(Task* parent, uint32_t kind, int32_t drawPriority) {
    Task* task = CreateTask(parent, 0, "UiRecord", kind, 0, RootProc, 0);
    UiRecordWork* work = uiRecordGetWork(task);
    if (work == nullptr) return false;
    UiRecordResource(task, kUiRecordKindResource);
    if (work->draw != nullptr) SetTaskPriority(&gTaskSystem.manager, work->draw, drawPriority);
    return true;
}

UiRecordWork* uiRecordGetWork(Task* task) {
    return advTaskWork<UiRecordWork>(task);
}

int32_t uiRecordGetResult(Task* task, UiRecordChoice* choice) {
    UiRecordWork* work = uiRecordGetWork(task);
    if (work == nullptr) return kUiRecordClosed;
    if (choice != nullptr) *choice = work->choice;
    return work->result;
}

bool uiRecordStartChapter(const UiRecordChoice* choice) {
    if (choice == nullptr) return false;
    const void* scene = dbExRecordGet(dbExRecordIndexById(choice->sceneId));
    if (scene == nullptr) return false;
    char label[kLabelSize] = {};
    if (const char* start = dbExRecordGetLabel(scene)) {
        std::strncpy(label, start, sizeof label - 1);
    }
    const int32_t entry = dbExRecordGetEntryId(scene);
    if (entry < 1) return false;
    partStoryStartScript(entry, label);
    advUpdateDefNameFlag();
    uiRecordApplyChoice(choice);
    return true;
}

void uiRecordApplyChoice(const UiRecordChoice* choice) {
    if (choice == nullptr) return;
    ApplyGauges(*choice, true, true);
    advDataFlagSetByName("play_chara", static_cast<int32_t>(choice->character));
    dbReferFlagSetId2(static_cast<int32_t>(choice->character));
}

const void* uiRecordFeelingFind(uint32_t character) {
    return dbExFeelingGet(dbExFeelingIndexById(character));
}

uint8_t uiRecordPageFlags(uint32_t sceneId) {
    const void* scene = dbExRecordGet(dbExRecordIndexById(sceneId));
    if (scene == nullptr) return 0;
    const int32_t group = dbExRecordGetGroup(scene);
    if (group < 1) return 0;
    const void* info = dbRecordCharaInfoFind(static_cast<uint32_t>(group - 1));
    if (info == nullptr) return 0;
    uint8_t flags = 0;
    if (dbRecordCharaInfoBit0(info)) flags |= kUiRecordFlagSynopsis;
    if (dbRecordCharaInfoBit1(info)) flags |= kUiRecordFlagFeeling1;
    if (dbRecordCharaInfoBit2(info)) flags |= kUiRecordFlagFeeling2;
    return flags;
}

void uiRecordBuildMessage(char* message, uint32_t size, const UiRecordChoice* choice,
                          uint8_t pageFlags) {
    if (message == nullptr || size == 0) return;
    message[0] = '\0';
    if (choice == nullptr) return;
    AppendLine(message, size, "%s", strGameGet(kStrAsk), true);
    if (const void* feeling = uiRecordFeelingFind(choice->character))
        AppendLine(message, size, strGameGet(kStrCharacter), dbGetText4(feeling), true);
    const void* scene = dbExRecordGet(dbExRecordIndexById(choice->sceneId));
    const void* chapter =
        scene != nullptr ? dbExChapterGet(dbExChapterIndexById(dbExRecordGetChapterId(scene)))
                         : nullptr;
    if (chapter != nullptr && (pageFlags & kUiRecordFlagSynopsis))
        AppendLine(message, size, strGameGet(kStrChapter), dbGetText4(chapter), true);
    if (choice->feeling1 <= 1) {
        if (pageFlags & kUiRecordFlagFeeling1)
            AppendLine(message, size, strGameGet(kStrFeeling1),
                       strGameGet(kStrFeeling1Low + choice->feeling1), true);
        if (pageFlags & kUiRecordFlagFeeling2)
            AppendLine(message, size, strGameGet(kStrFeeling2),
                       strGameGet(kStrFeeling2Low + choice->feeling2), false);
    }
}
