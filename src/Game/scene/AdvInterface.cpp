/*
 * Keeps one container task whose work holds three callbacks, and sends the opening, closing and
 * querying of in-scene screens through them. A screen is a child of the container and is found
 * again by its task kind, so no list of open screens is kept. The order matters:
 * advInterfaceCreate first, then advUiFactoryInstall, which does nothing without a container. The
 * public functions reach the work through the global handle or take it as an argument, and test
 * for a missing container or callback before calling.
 */
#include "Game/scene/AdvInterface.h"

#include <cstring>

#include "DeviceLayer/SaveLanguage.h"
#include "Game/AdvHost.h"
#include "Game/scene/AdvManagerTask.h"
#include "Game/scene/AdvUiDialog.h"
#include "Game/scene/AdvUiSelect.h"
#include "Game/screens/dictionary/AdvUiDictionaryPopUp.h"
#include "Game/screens/menu/AdvCstmUiLog.h"
#include "Game/screens/menu/AdvUiMenu.h"
#include "Game/screens/ui/UiSimple.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"

namespace {

constexpr const char* kInterfaceName = "AdvInterface";

Task* gInterface = nullptr;

AdvInterfaceWork* WorkOf(Task* task) {
    return advTaskWork<AdvInterfaceWork>(task);
}

// Start value of the close callback: kills the task at once and ignores the argument.
void DefaultClose(Task* ui, int32_t) {
    if (ui) KillTask(ui);
}

// Words not named here stay 0, both font words among them. advUiFactoryInstall later replaces the
// two heights with 36, while words 3, 4 and 13 and the replay byte keep the values given here.
void LayoutDefaults(AdvBacklogLayout* layout) {
    std::memset(layout, 0, sizeof *layout);
    layout->word[kAdvLayoutMessageHeight] = 32;
    layout->word[3] = 23;
    layout->word[4] = 3;
    layout->word[kAdvLayoutNameHeight] = 28;
    layout->word[13] = 1;
    layout->replayVoice = 1;
}

// The handle follows the container that steps last: one exists at a time.
uint32_t InterfaceProc(TaskManager*, uint32_t message, Task* task) {
    if (message == kTaskMsgStep) gInterface = task;
    return advManagerTaskProc<AdvInterfaceWork>(message, task, kInterfaceName, &gInterface,
                                                [](AdvInterfaceWork* work) {
                                                    LayoutDefaults(&work->layout);
                                                    // Close is the one callback with a default. Create
                                                    // and query have none until advUiFactoryInstall
                                                    // runs, which is why their callers test them for
                                                    // null.
                                                    work->close = DefaultClose;
                                                });
}

Task* FirstChild(uint32_t kind) {
    AdvInterfaceWork* work = advInterfaceGetWork();
    return work ? advTaskFindChild(work, kind) : nullptr;
}

void CloseFirst(uint32_t kind) {
    AdvInterfaceWork* work = advInterfaceGetWork();
    if (!work || !work->close) return;
    // One child is closed per call; a second one of the same kind would stay open.
    if (Task* child = FirstChild(kind)) work->close(child, 0);
}

// ---- The game's UI factory ----

void FactoryClose(Task* ui, int32_t argument) {
    if (!ui) return;
    // The glossary pop-up is closed by its own function, while the other kinds are simply killed.
    // The choice rests on the task kind that FactoryCreate stored.
    if (GetTaskKind(ui) == kAdvUiGlossaryPopUp)
        advUiDictPopUpClose(ui);
    else
        DefaultClose(ui, argument);
}

Task* FactoryCreate(Task* container, uint32_t kind, AdvRequestBlock* request) {
    // What the first pointer means depends on the kind: the layout block for the backlog, a C
    // string for the simple window, the choice list for the choice menu. The remaining kinds
    // ignore it.
    const void* parameter = request ? request->pointers[0] : nullptr;
    Task* ui = nullptr;
    switch (kind) {
        case kAdvUiMenu:
            ui = advUiMenuCreate(container, kind);
            break;
        case kAdvUiBacklog:
            ui = AdvCstmUiLog(container, kind, static_cast<const AdvBacklogLayout*>(parameter));
            break;
        case kAdvUiSimpleWindow: {
            // The simple window needs a request, whereas the backlog and the choice menu are
            // created with a null parameter when there is none.
            if (!request) return nullptr;
            SimpleParam param;
            simpleParamClearInit(&param);
            ui = simpleOpenTask(container, static_cast<const char*>(parameter), &param);
            break;
        }
        case kAdvUiChoiceMenu:
            ui = AdvUiSelect(container, static_cast<const AdvSelectList*>(parameter));
            break;
        case kAdvUiNameEntry:
            ui = AdvUiNameEntry(container, kind);
            break;
        case kAdvUiGlossaryPopUp:
            ui = advUiDictPopUpCreate(container);
            break;
        default:
            return nullptr;
    }
    // Some of the create functions above are not given the kind, so it is set here for each of
    // them. FirstChild, FactoryClose and FactoryQuery recognise a screen by this value alone.
    if (ui) SetTaskKind(ui, kind);
    return ui;
}

int32_t FactoryQuery(Task* ui, uint32_t what, const int32_t* in, int32_t* out) {
    // A null task becomes kind 0, which matches no screen, so each query falls through to its
    // neutral answer. advInterfaceMenuResult relies on this when no menu is open.
    const uint32_t kind = ui ? GetTaskKind(ui) : 0;
    switch (what) {
        case kAdvUiQueryBusy:
            // These two count as busy for as long as they exist; the pop-up is asked for its own
            // state.
            if (kind == kAdvUiSimpleWindow || kind == kAdvUiNameEntry) return 1;
            if (kind == kAdvUiGlossaryPopUp) return advUiDictPopUpIsBusy(ui) ? 1 : 0;
            return 0;
        case kAdvUiQueryVisibility: {
            // A missing input block counts as inactive.
            const bool active = in && in[0] != 0;
            if (kind == kAdvUiChoiceMenu) advUiSelectSetActive(ui, active);
            if (kind == kAdvUiGlossaryPopUp) advUiDictPopUpSetActive(ui, active);
            return 0;
        }
        case kAdvUiQueryMenuGet:
            // Without a menu both menu queries answer 1, not 0.
            return ui && kind == kAdvUiMenu ? advUiMenuGetResult(ui) : 1;
        case kAdvUiQueryMenuResult:
            return ui && kind == kAdvUiMenu ? advUiMenuApplyResult(ui) : 1;
        case kAdvUiQueryBacklog: {
            if (!ui || kind != kAdvUiBacklog) return 0;
            const int32_t result = advCstmUiLogGetResult(ui);
            if (out) {
                out[0] = result;
                out[1] = advCstmUiLogGetCurrent(ui);
                out[2] = advCstmUiLogGetTarget(ui);
            }
            return result;
        }
        default:
            return 0;
    }
}

}  // namespace

Task* advInterfaceCreate(Task* parent, uint32_t id, int32_t priority) {
    if (!parent) parent = gTaskSystem.workRoot;
    Task* task = CreateTask(parent, 0, kInterfaceName, id, priority, InterfaceProc, 0);
    // A task that came out without its work is reported as a failure.
    return WorkOf(task) ? task : nullptr;
}

AdvInterfaceWork* advInterfaceGetWork() {
    return WorkOf(gInterface);
}

Task* advInterfaceOpenUi(AdvInterfaceWork* work, uint32_t kind, AdvRequestBlock* request) {
    if (!work || !work->create) return nullptr;
    return work->create(work->task, kind, request);
}

Task* advInterfaceOpenMenu() {
    return advInterfaceOpenUi(advInterfaceGetWork(), kAdvUiMenu, nullptr);
}

Task* advInterfaceOpenBacklog() {
    AdvInterfaceWork* work = advInterfaceGetWork();
    if (!work) return nullptr;
    // The request lives on the stack for this call only, but the layout it points to belongs to
    // the work and lasts as long as the container.
    AdvRequestBlock request{};
    request.pointers[0] = &work->layout;
    return advInterfaceOpenUi(work, kAdvUiBacklog, &request);
}

Task* advInterfaceOpenSelect(const void* list) {
    AdvRequestBlock request{};
    request.pointers[0] = list;
    return advInterfaceOpenUi(advInterfaceGetWork(), kAdvUiChoiceMenu, &request);
}

Task* advInterfaceOpenNameEntry(AdvInterfaceWork* work) {
    return advInterfaceOpenUi(work, kAdvUiNameEntry, nullptr);
}

void advInterfaceClosePopUp() {
    CloseFirst(kAdvUiGlossaryPopUp);
}

void advInterfaceCloseBacklog() {
    CloseFirst(kAdvUiBacklog);
}

void advInterfaceCloseSelect() {
    CloseFirst(kAdvUiChoiceMenu);
}

int32_t advInterfaceMenuResult() {
    AdvInterfaceWork* work = advInterfaceGetWork();
    if (!work || !work->query) return 0;
    // FirstChild may give null here, and the game's factory then answers 1. A result of 0 from the
    // check above means that there is no container or no query callback.
    return work->query(FirstChild(kAdvUiMenu), kAdvUiQueryMenuResult, nullptr, nullptr);
}

void advUiFactoryInstall() {
    AdvInterfaceWork* work = advInterfaceGetWork();
    if (!work) return;
    AdvBacklogLayout& layout = work->layout;
    // Stays -1 for a language without a case below, and the font words then keep the values they
    // had.
    int32_t font = -1;
    switch (SlGetLanguage()) {
        case 0: font = 9; break;
        case 1: font = 1; break;
        case 4: font = 6; break;
        default: break;
    }
    if (font >= 0) {
        layout.word[kAdvLayoutMessageFont] = font;
        layout.word[kAdvLayoutNameFont] = font;
    }
    layout.word[kAdvLayoutMessageHeight] = 36;
    layout.word[kAdvLayoutNameHeight] = 36;
    // Glyph -4 is 0xFFFC and line -2 is 0xFFFE, so the word becomes 0xFFFEFFFC. The name font's
    // line spacing of 0 gives 0x0000FFFC.
    layout.word[kAdvLayoutMessageSpacing] = advLayoutSpacing(-4, -2);
    layout.word[kAdvLayoutNameSpacing] = advLayoutSpacing(-4, 0);
    work->close = FactoryClose;
    work->create = FactoryCreate;
    work->query = FactoryQuery;
}
