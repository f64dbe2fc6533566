/*
 * Runs the downloadable-scenario screen as one task whose step message advances the fade and then
 * one state of a step machine, while a separate screen task draws from the same work block.
 * Control goes from an optional name entry through loading to the plate menu, and from there to a
 * scenario, a picture, the name entry or the title. Sub-activities run as child tasks and are told
 * apart by task kind, always through child slot 0, so one must be gone before the next begins. A
 * scenario costs the menu its pictures and leads through save and notice to a rebuild; the other
 * children return to the loaded menu.
 */
#include "Game/screens/parts/PartDlcScript.h"

#include <cstdio>
#include <cstring>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvEngine.h"
#include "Game/AdvProc.h"
#include "Game/AdvSave.h"
#include "Game/AppServices.h"
#include "Game/scene/AdvSound.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/extras/UiExtraGalleryView.h"
#include "Game/screens/parts/PartTitle.h"
#include "Game/screens/ui/UiDraw.h"
#include "Game/screens/ui/UiNameEntryOsk.h"
#include "Game/screens/ui/UiSimple.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowInput.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr const char* kBackgroundPath = "/DLC/bg.tid";
constexpr const char* kIconPath = "/DLC/icon.tid";
constexpr const char* kPlateFormat = "/DLC/plate_%02u.tid";
constexpr int32_t kDlcArchive = 7;  // the downloadable content's volume
constexpr float kFadeTime = 0.25f;
constexpr uint32_t kPadLeft = 0x4, kPadRight = 0x8, kNameButton = 0x8000;
constexpr float kPlateW = 256.0f, kPlateH = 864.0f;

// kStepStart has to stay 0: the work block is zeroed on creation and nothing else sets the first
// step. Values without a name fall to the default case in Update, which leaves the step as it is.
enum : uint32_t {
    kStepStart = 0,
    kStepOpenName = 4,
    kStepRunName = 8,
    kStepBuild = 9,
    kStepWaitLoad = 10,
    kStepMenu = 11,
    kStepStartScenario = 12,
    kStepChangeName = 13,
    kStepOpenPicture = 14,
    kStepChild = 15,
    kStepRunChild = 16,
    kStepLeave = 17,
    kStepSave = 18,
    kStepWaitSave = 19,
    kStepNotice = 20,
    kStepWaitNotice = 21,
};

DlcScriptWork* WorkOf(Task* task) {
    return advTaskWork<DlcScriptWork>(task);
}

// The system extra area's byte, or null where the area does not hold it.
uint8_t* SystemByte(uint32_t offset) {
    const AdvSystemSaveLayout* layout = advSaveGetSystemLayout();
    uint8_t* extra = advSaveGetSystemExtra();
    // The offset must lie below the area's size, so the notice byte at 70936 needs an area of at
    // least 70937 bytes.
    if (extra == nullptr || layout == nullptr || offset >= layout->extraSize) return nullptr;
    return extra + offset;
}

// Scenarios count from 1 while plates count from 0. A mark the system data cannot supply reads as
// not cleared, which keeps the bonus plate locked.
bool AllCleared() {
    for (uint32_t n = 1; n <= kDlcScenarios; ++n)
        if (!dlcScenarioCleared(n)) return false;
    return true;
}

// Can run more than once for the same work: StepLeave calls it and FreeWork calls it again when
// the task is killed. Clearing the draw pointer keeps the second call from killing that task
// twice.
void ReleaseMenu(DlcScriptWork* work) {
    for (DlcPlate& plate : work->plates)
        uiExtraReleaseTexture(&plate.texture);
    uiExtraReleaseTexture(&work->background);
    uiExtraReleaseTexture(&work->icon);
    if (work->draw != nullptr) KillTask(work->draw);
    work->draw = nullptr;
}

bool MenuLoading(const DlcScriptWork* work) {
    if (uiExtraTextureLoading(work->background) || uiExtraTextureLoading(work->icon)) return true;
    for (const DlcPlate& plate : work->plates)
        if (uiExtraTextureLoading(plate.texture)) return true;
    return false;
}

// Draws back to front: background, plates with their cleared icons, the fade, then the viewer.
void DrawMenu(DlcScriptWork* work) {
    uiDrawSprite(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1920.0f, 1088.0f, 1.0f, work->background);
    for (uint32_t i = 0; i < kDlcPlates; ++i) {
        const DlcPlate& plate = work->plates[i];
        const float shade = dlcPlateLocked(work, i) ? 0.5f : 1.0f;
        // A plate texture holds two pictures side by side: the one at u = 0 for the plate under
        // the cursor, the one at u = 256 for the others.
        const float u = i == work->cursor ? 0.0f : kPlateW;
        uiDrawSpriteColor(plate.x, plate.y, 0.0f, u, 0.0f, kPlateW, kPlateH, shade, shade, shade,
                          1.0f, plate.texture);
        if (i >= kDlcScenarios || plate.kind != 0 || !dlcScenarioCleared(i + 1)) continue;
        // Half the icon's size is subtracted to centre it on a point 80 right and 818 down from
        // the plate's corner. For plate 0 at (1388, 154) the centre is (1468, 972), so a 40 by 40
        // icon would start at (1448, 952).
        const float w = static_cast<float>(gptGetTextureWidth(work->icon));
        const float h = static_cast<float>(gptGetTextureHeight(work->icon));
        uiDrawSprite(plate.x + 80.0f - w / 2.0f, plate.y + 818.0f - h / 2.0f, 0.0f, 0.0f, 0.0f, w, h,
                     1.0f, work->icon);
    }
    if (work->fadeValue > 0.0f)
        uiDrawFade(work->fadeColor[0], work->fadeColor[1], work->fadeColor[2], work->fadeValue);
    // The viewer comes after the fade because Activate sets the fade to full for a picture; drawn
    // earlier, it would be covered.
    Task* child = GetChildTask(work->task, 0);
    if (child != nullptr && GetTaskKind(child) == kDlcViewerKind) UiExtraGalleryViewDraw(child, 1.0f);
}

uint32_t DrawProc(TaskManager*, uint32_t message, Task* draw) {
    if (message != kTaskMsgStep) return 0;
    // The draw task holds a bare pointer to the work, so it has to be killed before the work is
    // freed.
    DlcScriptWork* work = reinterpret_cast<DlcScriptWork*>(GetTaskUserData(draw));
    if (work == nullptr) return 0;
    gptBeginScreenDraw();
    DrawMenu(work);
    return 0;
}

void BuildMenu(DlcScriptWork* work) {
    for (uint32_t i = 0; i < kDlcPlates; ++i) {
        DlcPlate& plate = work->plates[i];
        const void* record = dbDlcScriptGet(i);
        plate.kind = 0;
        plate.x = plate.y = 0.0f;
        if (record == nullptr) continue;
        plate.kind = dbGetField4OrNone(record);
        // Plates run from right to left: plate 0 at x = 1388, plate 6 at 1388 - 6 * 226 = 32. The
        // spacing is 30 less than the plate width, so neighbours overlap and the higher index is
        // drawn on top.
        plate.x = 1388.0f - 226.0f * static_cast<float>(i);
        plate.y = 154.0f;
        char path[32];
        // File numbers start at 1, so plate 0 loads plate_01.
        std::snprintf(path, sizeof path, kPlateFormat, i + 1);
        uiExtraLoadInto(&plate.texture, kDlcArchive, path);
    }
    uiExtraLoadInto(&work->background, kDlcArchive, kBackgroundPath);
    uiExtraLoadInto(&work->icon, kDlcArchive, kIconPath);
    if (work->draw == nullptr)
        work->draw = RegisterDrawScreenTask("PartDLC-DrawScreen", 0, DrawProc,
                                            reinterpret_cast<uintptr_t>(work));
}

// Any early return leaves no child task. StepRunChild then finds none and sends the part back to
// the menu, which fades in again.
void StartScenario(DlcScriptWork* work) {
    const void* record = dbDlcScriptGet(work->cursor);
    if (record == nullptr) return;
    const int32_t id = dbGetField8(record);
    const char* label = dbGetText12(record);
    if (id < 0) return;
    Task* process = AdvGameStart(work->task, static_cast<uint32_t>(id), label != nullptr ? label : "",
                                 false);
    if (process == nullptr) return;
    // StepChild and StepRunChild recognise the scenario by this kind; without it the menu would
    // not be released and the exit code would not be checked.
    SetTaskKind(process, kDlcScenarioKind);
    advUpdateDefNameFlag();
    advSetScenePlay();
    const AdvGameSaveLayout* layout = advSaveGetGameLayout();
    uint8_t* extra = advSaveGetGameExtra();
    if (extra != nullptr && layout != nullptr && layout->extraSize > kDlcOriginByte)
        extra[kDlcOriginByte] = 1;
}

// A name with no matching picture creates no viewer, and the step machine returns to the menu as
// it does for a scenario that could not start.
void OpenPicture(DlcScriptWork* work) {
    const void* picture = dbLibPictureGetByName(dbGetText12(dbDlcScriptGet(work->cursor)));
    if (picture == nullptr) return;
    Task* viewer = UiExtraGalleryViewCreate(work->task, kDlcViewerKind);
    UiExtraGalleryViewSetPicture(viewer, picture);
    UiExtraGalleryViewSetGuide(viewer, true);
    UiExtraGalleryViewSetGuideBits(viewer, 1);
}

// Acts on the plate under the cursor; a kind other than 0 or 1 does nothing and the menu stays.
void Activate(DlcScriptWork* work) {
    const int32_t kind = work->plates[work->cursor].kind;
    if (kind == 0) {
        uiCurveMoveTo(&work->fade, 1.0f, kFadeTime);
        wndPlaySe(0);
        work->step = kStepStartScenario;
    } else if (kind == 1) {
        uiCurveSet(&work->fade, 1.0f);
        // Update has already stepped the curve for this frame, so the value the draw task reads is
        // set by hand; otherwise the old value would show for one more frame.
        work->fadeValue = 1.0f;
        wndPlaySe(0);
        work->step = kStepOpenPicture;
    }
}

void MenuInput(DlcScriptWork* work) {
    const MkPadState* pad = MkPadGetState(0);
    const TouchEmulation* mouse = GetTouchEmulation();
    bool activated = false;
    if (mouse->MouseMoved() || mouse->MouseTriggered(kMouseLeft)) {
        for (uint32_t i = 0; i < kDlcPlates; ++i) {
            // The mouse can neither select nor click the last plate while it is locked; the keys
            // get the same rule from dlcMoveCursor.
            if (i == kDlcPlates - 1 && dlcPlateLocked(work, i)) continue;
            // The hit area starts 16 right of the plate's corner and is as wide as the spacing, so
            // areas meet without overlapping: plate 0 spans 1404 to 1630, plate 1 spans 1178 to
            // 1404.
            const int32_t left = 1404 - 226 * static_cast<int32_t>(i);
            if (!MouseInRect(left, 168, left + 226, 1006)) continue;
            if (i != work->cursor) {
                wndPlaySe(3);
                work->cursor = i;
            }
            if (mouse->MouseTriggered(kMouseLeft)) activated = true;
        }
    }
    if (pad != nullptr) {
        bool moved = false;
        // Left raises the index because higher plates stand further left. A new press also counts
        // as fresh, which lets the cursor wrap round the ends.
        if (pad->IsRepeated(kPadLeft)) moved = dlcMoveCursor(work, +1, pad->IsTriggered(kPadLeft) != 0);
        else if (pad->IsRepeated(kPadRight)) moved = dlcMoveCursor(work, -1, pad->IsTriggered(kPadRight) != 0);
        if (moved) wndPlaySe(3);
    }
    // Checked after the cursor has moved, so a click or press acts on the new plate. Returning
    // here makes decide win over cancel when both are pressed in one frame.
    if (activated || (pad != nullptr && pad->IsTriggered(MkPadDecideMask))) {
        Activate(work);
        return;
    }
    if (pad != nullptr && pad->IsTriggered(MkPadCancelMask)) {
        uiCurveMoveTo(&work->fade, 1.0f, kFadeTime);
        wndPlaySe(2);
        work->step = kStepLeave;
        return;
    }
    if (pad != nullptr && pad->IsTriggered(kNameButton)) {
        wndPlaySe(0);
        work->step = kStepChangeName;
    }
}

// The steps, one a function, in step order. A step that waits returns with the step
// unchanged; where a step goes on in the same frame it calls the next one itself.

// 0: marks the part opened and fades out; the name entry first when there is no name.
void StepStart(DlcScriptWork* work) {
    uint8_t* opened = SystemByte(kDlcOpenedByte);
    if (opened == nullptr) {
        work->step = kStepLeave;
        return;
    }
    *opened = 1;
    // The fade starts on both routes and keeps running under the name entry; StepBuild is where it
    // is waited for.
    uiCurveMoveTo(&work->fade, 1.0f, kFadeTime);
    const char* name = getAdvExSystemMyName(1);
    work->step = name == nullptr || name[0] == '\0' ? kStepOpenName : kStepBuild;
}

// 4: opens the name-entry window.
void StepOpenName(DlcScriptWork* work) {
    work->window = nameEntryOskOpenWindow(0);
    work->step = kStepRunName;
}

// 8: runs the name entry; a confirmed name goes on to the menu, anything else leaves.
void StepRunName(DlcScriptWork* work) {
    if (work->window != nullptr && !wndIsFinished(work->window)) {
        wndUpdate(work->window, nullptr);
        if (!wndIsFinished(work->window)) return;
    }
    // The result is read before the window is closed.
    const int32_t result = nameEntryOskResult(work->window);
    if (work->window != nullptr) wndClose(work->window);
    work->window = nullptr;
    work->step = result == 2 ? kStepBuild : kStepLeave;
}

// 10: once the menu's pictures are in, the music starts and the menu fades in.
void StepWaitLoad(DlcScriptWork* work) {
    // Also the way back from the viewer and the name entry. Their return finds the pictures still
    // held, so the wait normally ends at once and the music and fade-in are requested again.
    if (MenuLoading(work)) return;
    advSoundPlayBgm(1, 0.0f, 0);
    dbLibMusicMarkHeard(1);
    uiCurveMoveTo(&work->fade, 0.0f, kFadeTime);
    work->step = kStepMenu;
}

// 9: after the fade, the plates, background, icon and draw task are set up.
void StepBuild(DlcScriptWork* work) {
    if (!uiExtraCurveDone(&work->fade)) return;
    BuildMenu(work);
    work->step = kStepWaitLoad;
    StepWaitLoad(work);
}

// 11: the plate menu takes input once it has faded in.
void StepMenu(DlcScriptWork* work) {
    // Input is ignored during a fade, so a choice cannot be made on a menu that is still
    // appearing.
    if (uiExtraCurveDone(&work->fade)) MenuInput(work);
}

// 12: after the fade, the cursor's scenario starts.
void StepStartScenario(DlcScriptWork* work) {
    if (!uiExtraCurveDone(&work->fade)) return;
    StartScenario(work);
    work->step = kStepChild;
}

// 13: after the fade, the name entry opens over the menu.
void StepChangeName(DlcScriptWork* work) {
    // The menu is at rest when this step is chosen and no new fade is started, so it stays visible
    // behind the name entry.
    if (!uiExtraCurveDone(&work->fade)) return;
    nameEntryOskTaskCreate(work->task, kDlcNameEntryKind, 0);
    work->step = kStepChild;
}

// 15: a scenario frees the menu and stops the music; a viewer is waited for while it opens.
void StepChild(DlcScriptWork* work) {
    Task* child = GetChildTask(work->task, 0);
    if (child != nullptr && GetTaskKind(child) == kDlcScenarioKind) {
        // Releasing also ends the draw task, so the plates are not drawn over the scenario. The
        // name entry and the viewer skip this and keep the menu's pictures.
        ReleaseMenu(work);
        advSoundStopBgm(0.0f, 0);
    } else if (child != nullptr && GetTaskKind(child) == kDlcViewerKind &&
               UiExtraGalleryViewIsOpening(child)) {
        return;
    }
    work->step = kStepRunChild;
}

// 14: after the fade, the cursor's picture opens in the viewer.
void StepOpenPicture(DlcScriptWork* work) {
    if (!uiExtraCurveDone(&work->fade)) return;
    OpenPicture(work);
    work->step = kStepChild;
    StepChild(work);
}

// 16: runs the child until it is gone (the menu returns) or the scenario has ended.
void StepRunChild(DlcScriptWork* work) {
    Task* child = GetChildTask(work->task, 0);
    if (child == nullptr) {
        work->step = kStepWaitLoad;
        return;
    }
    if (GetTaskKind(child) == kDlcScenarioKind) {
        // Exit code 0 means the scenario is still running.
        if (advProcGetExitCode(child) == 0) return;
        uiCurveSet(&work->fade, 1.0f);
        work->fadeValue = 1.0f;
        // A script's own end leaves its scene standing (pages, characters and their
        // pictures): it goes with the process, as at the end of the story.
        AdvResetAll();
        // The scenario has to leave child slot 0 before the save starts, since StepWaitSave takes
        // whatever is in that slot for the save task.
        KillTask(child);
        work->step = kStepSave;
    } else if (GetTaskKind(child) == kDlcViewerKind) {
        UiExtraGalleryViewInput(child);
    }
}

// 17: after the fade, back to the title; false: the part ends.
bool StepLeave(DlcScriptWork* work) {
    if (!uiExtraCurveDone(&work->fade)) return true;
    ReleaseMenu(work);
    partTitleStart(1);
    return false;
}

// 18: the system data is saved after a scenario.
void StepSave(DlcScriptWork* work) {
    SlSystemDataSave(work->task, 0);
    work->step = kStepWaitSave;
}

// 21: waits for the notice to be closed, then the menu is built again.
void StepWaitNotice(DlcScriptWork* work) {
    if (work->window != nullptr) {
        if (!simpleWait(work->window, MkPadDecideMask | MkPadCancelMask, 0)) return;
        wndClose(work->window);
        work->window = nullptr;
    }
    work->step = kStepBuild;
}

// 20: the one-time notice once every scenario has been cleared.
void StepNotice(DlcScriptWork* work) {
    uint8_t* notice = SystemByte(kDlcNoticeByte);
    // Without the byte there is no notice, because nothing could record that it was shown. With no
    // window open, StepWaitNotice goes straight on to the rebuild.
    if (notice != nullptr && *notice == 0 && AllCleared()) {
        *notice = 1;
        const char* text = strSystemGet(kDlcNoticeText);
        work->window = simpleOpenWindow(text != nullptr ? text : "", nullptr);
    }
    work->step = kStepWaitNotice;
    StepWaitNotice(work);
}

// 19: waits for the save to end.
void StepWaitSave(DlcScriptWork* work) {
    Task* save = GetChildTask(work->task, 0);
    if (save != nullptr && SlSystemDataIsBusy(save)) return;
    // The finished save task is removed so that slot 0 is free for the next child.
    if (save != nullptr) KillTask(save);
    work->step = kStepNotice;
    StepNotice(work);
}

// The step machine; false once the part has ended.
bool Update(DlcScriptWork* work) {
    // Stepped once per update, before the dispatch, so steps that call the next one directly do
    // not advance the fade twice.
    work->fadeValue = uiExtraStepCurve(&work->fade);
    switch (work->step) {
        case kStepStart: StepStart(work); break;
        case kStepOpenName: StepOpenName(work); break;
        case kStepRunName: StepRunName(work); break;
        case kStepBuild: StepBuild(work); break;
        case kStepWaitLoad: StepWaitLoad(work); break;
        case kStepMenu: StepMenu(work); break;
        case kStepStartScenario: StepStartScenario(work); break;
        case kStepChangeName: StepChangeName(work); break;
        case kStepOpenPicture: StepOpenPicture(work); break;
        case kStepChild: StepChild(work); break;
        case kStepRunChild: StepRunChild(work); break;
        case kStepLeave: return StepLeave(work);
        case kStepSave: StepSave(work); break;
        case kStepWaitSave: StepWaitSave(work); break;
        case kStepNotice: StepNotice(work); break;
        case kStepWaitNotice: StepWaitNotice(work); break;
        default: break;
    }
    return true;
}

void FreeWork(DlcScriptWork* work) {
    if (work == nullptr) return;
    // Comes before the work is freed because it kills the draw task that still points to it.
    ReleaseMenu(work);
    if (work->window != nullptr) wndClose(work->window);
    MemoryAreas::FreeResource(work);
}

uint32_t PartProc(TaskManager*, uint32_t message, Task* task) {
    DlcScriptWork* work = WorkOf(task);
    switch (message) {
        case kTaskMsgCreate:
            if (work != nullptr) return 0;
            // Set before the first step runs, since the menu's records are read from the tables
            // this switches to.
            SlSetDlcScriptActive(true);
            work = static_cast<DlcScriptWork*>(
                MemoryAreas::AllocResourceLow(sizeof(DlcScriptWork), "PART_DLC_SCRIPT"));
            if (work == nullptr) return 1;
            // Zeroing gives the first step, cursor 0, a black fade colour and null pointers, which
            // the release code relies on if the part ends early.
            std::memset(work, 0, sizeof *work);
            work->task = task;
            work->fade.type = kEaseLinear;
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
            return 0;
        case kTaskMsgKill:
            SlSetDlcScriptActive(false);
            // Cleared before the work is freed, so a lookup through the task cannot return a
            // dangling pointer.
            SetTaskUserData(task, 0);
            FreeWork(work);
            return 0;
        case kTaskMsgStep:
            if (work == nullptr || !Update(work)) return kTaskStepKill;
            return 0;
        default:
            return 0;
    }
}

}  // namespace

bool partDlcScriptStart() {
    return CreateTask(gTaskSystem.workRoot, 0, "PartDlcScript", 0, 0, PartProc, 0) != nullptr;
}

DlcScriptWork* partDlcScriptGetWork(Task* task) {
    return WorkOf(task);
}

bool dlcScenarioCleared(uint32_t n) {
    if (n < 1 || n > kDlcScenarios) return false;
    // Scenario 1 uses byte 70928 and scenario 6 byte 70933.
    const uint8_t* mark = SystemByte(kDlcClearedByte + n - 1);
    return mark != nullptr && *mark != 0;
}

bool dlcPlateLocked(const DlcScriptWork* work, uint32_t plate) {
    return plate < kDlcPlates && work->plates[plate].kind != 0 && !AllCleared();
}

// Walks in direction d, skipping locked plates, for at most one full round. With plate 6 locked, a
// fresh step of -1 from plate 0 wraps to 6, skips it and lands on 5. A held step of +1 from 5
// skips 6, runs past the end and returns false with the cursor unchanged.
bool dlcMoveCursor(DlcScriptWork* work, int32_t d, bool fresh) {
    const int32_t start = static_cast<int32_t>(work->cursor);
    int32_t i = start;
    for (uint32_t step = 0; step < kDlcPlates; ++step) {
        i += d;
        if (i < 0 || i >= static_cast<int32_t>(kDlcPlates)) {
            if (!fresh) return false;  // a held key stops at the end
            i = i < 0 ? static_cast<int32_t>(kDlcPlates) - 1 : 0;
        }
        // Back at the starting plate: no other plate is unlocked, so nothing moved and no sound is
        // played.
        if (i == start) return false;
        if (dlcPlateLocked(work, static_cast<uint32_t>(i))) continue;
        work->cursor = static_cast<uint32_t>(i);
        return true;
    }
    return false;
}
